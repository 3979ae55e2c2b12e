/*
 * Converts the system's pipe-separated file filter to Qt's form: "A (*.a)|*.a" becomes "A (*.a)",
 * and text without a pipe is kept whole.
 */
#include "base/prompts.h"

namespace tolvex
{

QString qtFilter(const QString &systemFilter)
{
    const QStringList parts = systemFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    if (out.isEmpty() && !systemFilter.isEmpty())
        out << systemFilter;
    return out.join(QStringLiteral(";;"));
}

} // namespace tolvex
