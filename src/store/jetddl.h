#pragma once
// Column types of the earlier database engine and what stands for them here.
#include <QString>

namespace tolvex
{

// "LONG" -> "INTEGER", "TEXT(20)" -> "TEXT(20) COLLATE JET", "MEMO" -> "TEXT COLLATE JET",
// "YESNO" -> "BOOLEAN NOT NULL DEFAULT 0", "DOUBLE" -> "DOUBLE", "DATE" -> "DATE",
// "LONGBINARY" -> "BLOB", "COUNTER PRIMARY KEY" -> "INTEGER PRIMARY KEY AUTOINCREMENT".
// Text widths stay in the declared type, where the upgrade reads them back.
QString sqliteType(const QString &jetType);

// Width of a declared text type ("TEXT(6) COLLATE JET" -> 6), 0 when none.
int textWidth(const QString &declaredType);

} // namespace tolvex
