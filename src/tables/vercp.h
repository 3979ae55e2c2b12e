#pragma once
// The blanks of one imported file as the file viewer (TFVerCP) lists them, and the change of a
// blank's state (voided, expired, lost, or none).
#include "store/db.h"

namespace tolvex
{

// CPxArchivoID, NumeroCP, CEE, Vencimiento, CPxArchivoEstado, Observaciones, Emitida ("Si"/"No"),
// Estado ("Anulada", "Vencida", "Extraviada" or empty).
Rows blancosDelArchivo(Db &db, qint64 archivoCPId);

// Stores the state (-1 none, 0 "Anulada", 1 "Vencida", 2 "Extraviada") and the observations.
void cambiarEstadoBlanco(Db &db, qint64 cpxArchivoId, int estado, const QString &observaciones);

} // namespace tolvex
