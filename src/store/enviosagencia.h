#pragma once
// The record of every write sent to an agency (a CPE, a COT upload, a CTG request): stored and
// committed on its own before the request leaves, so that a crash, a lost answer or a store that
// fails after the agency's yes never leaves a granted code unknown. A record stays "Pendiente"
// until the agency's answer (or a look-up at the agency) settles it; while it is pending the same
// request is never sent again.
#include <QDateTime>
#include <QList>
#include <QString>

namespace tolvex
{

class Db;

struct EnvioAgencia {
    qint64 id = -1;
    QString agencia;   // "CPE", "COT", "CTG"
    QString operacion; // the service's operation ("autorizarCPEAutomotor", "presentarRemitos", ...)
    qint64 titularID = -1;
    int sucursal = 0;    // CPE branch
    qint64 nroOrden = 0; // CPE order number
    QString referencia;  // what the answer must name: CPE number, CTG, COT file name
    qint64 cpeID = -1;   // the stored CPE the write is about (-1: none yet)
    qint64 cpID = -1;    // the paper waybill (CTG, COT)
    QString resumen;     // what was asked, in words
    QDateTime fecha;     // when it was asked
    QString estado;      // one of the kEnvio* values
    QDateTime fechaResultado;
    QString resultado; // how it was settled, in words
};

// States of a record.
inline const QString kEnvioPendiente = QStringLiteral("Pendiente");    // outcome unknown: look it up
inline const QString kEnvioHecho = QStringLiteral("Hecho");            // the agency said yes; stored
inline const QString kEnvioRechazado = QStringLiteral("Rechazado");    // the agency said no
inline const QString kEnvioNoEnviado = QStringLiteral("No enviado");   // it never reached the agency
inline const QString kEnvioNoOtorgado = QStringLiteral("No otorgado"); // the look-up: the agency lacks it
inline const QString kEnvioConsultado = QStringLiteral("Consultado");  // the look-up: stored what it holds

namespace envios
{

// Stores the record as pending and commits it; its id. Must not run inside a transaction. Throws
// DbError when it cannot be stored: then the request must not be sent.
qint64 registrar(Db &db, EnvioAgencia e);
// Stores the record as pending in the caller's transaction; its id.
qint64 insertar(Db &db, EnvioAgencia e);
// Settles a record (in the caller's transaction when there is one).
void cerrar(Db &db, qint64 id, const QString &estado, const QString &resultado, qint64 cpeID = -1);
// Settles it in a transaction of its own; a failure to store is swallowed (the record stays
// pending, which only asks for one more look-up).
void cerrarAparte(Db &db, qint64 id, const QString &estado, const QString &resultado) noexcept;
// Pending records of an agency for a holder (every holder when titularID < 0), oldest first.
QList<EnvioAgencia> pendientes(Db &db, const QString &agencia, qint64 titularID = -1);
EnvioAgencia leer(Db &db, qint64 id);

} // namespace envios

} // namespace tolvex
