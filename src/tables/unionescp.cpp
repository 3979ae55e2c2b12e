/*
 * Builds a FROM clause over CP that keeps only the joins a statement needs. It finds them from the
 * "Tabla." prefixes in the statement's text.
 */
#include "tables/unionescp.h"

#include <QRegularExpression>
#include <QSet>

namespace tolvex
{

namespace
{

void tablasNombradas(const QString &sql, QSet<QString> &tablas)
{
    // Any word before a dot counts as a table name and is compared lower-case; a number such as
    // 1.5 only adds a name that matches no join.
    static const QRegularExpression re(QStringLiteral("\\b(\\w+)\\."));
    auto it = re.globalMatch(sql);
    while (it.hasNext())
        tablas.insert(it.next().captured(1).toLower());
}

} // namespace

QString desdeCP(const QVector<UnionCP> &uniones, const QString &sqlUsado, bool todas)
{
    QSet<QString> usadas;
    tablasNombradas(sqlUsado, usadas);
    // A join needs the tables its own condition names, which come before it: one walk backwards.
    QVector<bool> incluir(uniones.size(), todas);
    // Walking from last to first works because a join's condition names only earlier joins. For
    // example, if join 3 names join 1's table, marking join 3 adds that table to usadas before i
    // reaches 1.
    for (int i = int(uniones.size()) - 1; i >= 0; --i)
        if (todas || usadas.contains(uniones[i].tabla.toLower())) {
            incluir[i] = true;
            tablasNombradas(uniones[i].sql, usadas);
        }
    QString sql = QStringLiteral("FROM CP ");
    for (int i = 0; i < uniones.size(); ++i)
        if (incluir[i])
            sql += uniones[i].sql + QLatin1Char(' ');
    return sql;
}

} // namespace tolvex
