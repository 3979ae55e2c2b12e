/*
 * Runs the distance window's statements on a shared Db. It lists origins and destination places,
 * adds, changes and deletes Distancias rows, and reads and writes the Estado flag.
 */
#include "tables/distanciasstore.h"

namespace tolvex
{

Rows DistanciasStore::procedencias()
{
    return db_.query(QStringLiteral("SELECT * FROM Procedencias ORDER BY ProcedenciaDireccion"));
}

Rows DistanciasStore::lugaresDestino()
{
    return db_.query(QStringLiteral("SELECT * FROM LugaresDestino ORDER BY LugarDestinoNombre"));
}

qint64 DistanciasStore::agregar(const QVariant &procedenciaID, const DatosDistancia &d)
{
    // The km text is trimmed and then converted. Text that is not a whole number converts to 0: "
    // 120 " gives 120, while "12a" gives 0.
    db_.exec(QStringLiteral("INSERT INTO Distancias (DistanciaProcedenciaID, DistanciaLugarDestinoID, DistanciaKm, "
                            "DistanciaObservaciones) VALUES (?,?,?,?)"),
             {procedenciaID, d.destinoID, d.km.trimmed().toLongLong(), d.observaciones});
    // The id that this insert just made.
    return db_.lastInsertId();
}

void DistanciasStore::modificar(const QVariant &distanciaID, const DatosDistancia &d)
{
    db_.exec(QStringLiteral("UPDATE Distancias SET DistanciaLugarDestinoID=?, DistanciaKm=?, DistanciaObservaciones=? "
                            "WHERE DistanciaID=?"),
             {d.destinoID, d.km.trimmed().toLongLong(), d.observaciones, distanciaID});
}

void DistanciasStore::eliminar(const QVariant &distanciaID)
{
    db_.exec(QStringLiteral("DELETE FROM Distancias WHERE DistanciaID=?"), {distanciaID});
}

bool DistanciasStore::usarTablaDistancias()
{
    // Only the first Estado row is read. With no row the value is invalid and toBool gives false.
    return db_.scalar(QStringLiteral("SELECT EstadoDistancias FROM Estado LIMIT 1")).toBool();
}

void DistanciasStore::setUsarTablaDistancias(bool usar)
{
    // There is no WHERE, so every Estado row gets the flag.
    db_.exec(QStringLiteral("UPDATE Estado SET EstadoDistancias=?"), {usar ? 1 : 0});
}

} // namespace tolvex
