#pragma once
// Statements over CP and its LEFT JOINs that walk only the joins they need. The engine walks
// every join of a view (or of a FROM clause) for every row, even when no column of it is used;
// a list of 100,000 waybills that needs two of them should not pay for twenty.
#include <QString>
#include <QVector>

namespace tolvex
{

struct UnionCP {
    QString tabla; // the name the statement gives it ("Localidades_1")
    QString sql;   // "LEFT JOIN Localidades AS Localidades_1 ON ..."
};

// "FROM CP " followed by the joins (kept in their order) whose tables the given SQL names as
// "Tabla.Columna", with the joins those joins' own conditions need; every join when todas.
QString desdeCP(const QVector<UnionCP> &uniones, const QString &sqlUsado, bool todas = false);

} // namespace tolvex
