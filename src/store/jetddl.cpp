/*
 * Maps the earlier engine's column type names to sqlite column declarations, and reads a text
 * width back out of such a declaration.
 */
#include "store/jetddl.h"

#include <QRegularExpression>

namespace tolvex
{

QString sqliteType(const QString &jetType)
{
    const QString t = jetType.trimmed().toUpper();
    if (t == QLatin1String("COUNTER PRIMARY KEY") || t == QLatin1String("COUNTER"))
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    if (t == QLatin1String("LONG"))
        return QStringLiteral("INTEGER");
    if (t == QLatin1String("LONG PRIMARY KEY"))
        return QStringLiteral("INTEGER PRIMARY KEY");
    // "TEXT (20)" becomes "TEXT(20) COLLATE JET", because spaces after TEXT are dropped. A bare
    // TEXT becomes "TEXT COLLATE JET".
    if (t.startsWith(QLatin1String("TEXT")))
        return QStringLiteral("TEXT") + t.mid(4).remove(QLatin1Char(' ')) + QStringLiteral(" COLLATE JET");
    if (t == QLatin1String("MEMO"))
        return QStringLiteral("TEXT COLLATE JET");
    if (t == QLatin1String("YESNO"))
        return QStringLiteral("BOOLEAN NOT NULL DEFAULT 0");
    if (t == QLatin1String("LONGBINARY"))
        return QStringLiteral("BLOB");
    // Any other name passes through trimmed and upper-cased.
    return t; // DOUBLE, DATE
}

int textWidth(const QString &declaredType)
{
    // Built once. It matches only at the start of the string, ignores case and allows spaces
    // around the parentheses.
    static const QRegularExpression re(QStringLiteral("^\\s*TEXT\\s*\\(\\s*(\\d+)\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declaredType);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace tolvex
