#pragma once
// Storing a waybill of the current form model in table CP and marking its blank used.
#include "waybill/valorescp.h"

#include <QString>

namespace tolvex {

class Db;
class Prompts;
struct EditorState;

// ID column of the first row of tabla whose campo equals texto; -1 when none or texto is empty.
// tabla, campo and campoID are names fixed in the code, never user input.
qint64 BuscarID(Db &db, const QString &texto, const QString &tabla, const QString &campo, const QString &campoID);

// Stores the waybill: a new row while st.nCPActual is -1, otherwise the row st.nCPActual; sets
// st.nCPActual to the row's CPID and marks the blank v.cpxArchivoID used, all in one
// transaction. Returns false, after telling the user, when a rate or number cannot be read
// (nothing written) or when the row to update is gone (nothing written).
bool GrabarCP(Db &db, Prompts &prompts, EditorState &st, const ValoresCP &v);

} // namespace tolvex
