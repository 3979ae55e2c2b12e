/*
 * Reads the blanks of an imported file from CPxArchivo and updates a blank's state and
 * observations.
 */
#include "tables/vercp.h"

namespace tolvex
{

Rows blancosDelArchivo(Db &db, qint64 archivoCPId)
{
    // Emitida is "Si" when a CP row points at the blank through CPArchivoID. Estado maps 0 to 2 to
    // names and any other value, including -1, to empty text.
    return db.query(
        QStringLiteral(
            "SELECT CPxArchivo.CPxArchivoID, CPxArchivo.CPxArchivoCP AS NumeroCP, CPxArchivo.CPxArchivoCEE AS CEE, "
            "CPxArchivo.CPxArchivoVENC AS Vencimiento, CPxArchivo.CPxArchivoEstado, "
            "CPxArchivo.CPxArchivoObservaciones AS Observaciones, "
            "CASE WHEN CPID IS NULL THEN 'No' ELSE 'Si' END AS Emitida, "
            "CASE CPxArchivoEstado WHEN 0 THEN 'Anulada' WHEN 1 THEN 'Vencida' WHEN 2 THEN 'Extraviada' "
            "ELSE '' END AS Estado "
            "FROM CPxArchivo LEFT JOIN CP ON CPxArchivo.CPxArchivoID = CP.CPArchivoID "
            "WHERE CPxArchivoArchivoCPID=?"),
        {archivoCPId});
}

void cambiarEstadoBlanco(Db &db, qint64 cpxArchivoId, int estado, const QString &observaciones)
{
    db.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoEstado=?, CPxArchivoObservaciones=? WHERE CPxArchivoID=?"),
            {estado, observaciones, cpxArchivoId});
}

} // namespace tolvex
