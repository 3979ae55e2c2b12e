/*
 * Stores and reads agency request records in the EnviosAgencia table, with every value bound
 * through Db. Dates are stored as text at a fixed UTC offset of minus three hours, and ids of -1
 * become SQL NULL, then read back as -1. registrar commits a new pending record on its own, while
 * insertar joins the caller's transaction. cerrar and cerrarAparte settle a record, and pendientes
 * and leer map rows back through one shared column list.
 */
#include "store/enviosagencia.h"

#include "store/db.h"

namespace tolvex::envios
{

namespace
{

// Writing and reading use this one format, so stored text sorts in time order and parses back
// exactly.
const QString kFormato = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QVariant fechaBD(const QDateTime &d)
{
    // An invalid date is stored as NULL. A valid one is first shifted to the fixed -3 h offset, so
    // 15:00 UTC is written as 12:00.
    return d.isValid() ? QVariant(d.toOffsetFromUtc(-3 * 3600).toString(kFormato)) : QVariant();
}

QDateTime leerFecha(const QVariant &v)
{
    // fromString yields a local time. setOffsetFromUtc then keeps the same wall-clock reading but
    // marks it as -3 h, which undoes fechaBD. NULL or unparsable text gives an invalid date.
    QDateTime d = QDateTime::fromString(v.toString(), kFormato);
    if (d.isValid())
        d.setOffsetFromUtc(-3 * 3600);
    return d;
}

// Negative ids mean none and are bound as NULL.
QVariant opcional(qint64 v) { return v >= 0 ? QVariant(v) : QVariant(); }

// This order fixes the indexes deFila reads: x[0] is EnvioID and x[13] is EnvioResultado.
const QString kColumnas = QStringLiteral(
    "EnvioID, EnvioAgencia, EnvioOperacion, EnvioTitularID, EnvioSucursal, EnvioNroOrden, EnvioReferencia, "
    "EnvioCPEID, EnvioCPID, EnvioResumen, EnvioFecha, EnvioEstado, EnvioFechaResultado, EnvioResultado");

EnvioAgencia deFila(const QVariantList &x)
{
    EnvioAgencia e;
    e.id = x[0].toLongLong();
    e.agencia = x[1].toString();
    e.operacion = x[2].toString();
    e.titularID = x[3].isNull() ? -1 : x[3].toLongLong();
    e.sucursal = x[4].toInt();
    e.nroOrden = x[5].toLongLong();
    e.referencia = x[6].toString();
    e.cpeID = x[7].isNull() ? -1 : x[7].toLongLong();
    e.cpID = x[8].isNull() ? -1 : x[8].toLongLong();
    e.resumen = x[9].toString();
    e.fecha = leerFecha(x[10]);
    e.estado = x[11].toString();
    e.fechaResultado = leerFecha(x[12]);
    e.resultado = x[13].toString();
    return e;
}

} // namespace

// The commit happens before the caller sends the request. If insertar throws, the Transaction
// destructor rolls back and the DbError reaches the caller.
qint64 registrar(Db &db, EnvioAgencia e)
{
    Transaction t(db);
    const qint64 id = insertar(db, std::move(e));
    t.commit();
    return id;
}

qint64 insertar(Db &db, EnvioAgencia e)
{
    if (!e.fecha.isValid())
        e.fecha = QDateTime::currentDateTimeUtc();
    db.exec(QStringLiteral("INSERT INTO EnviosAgencia (EnvioAgencia, EnvioOperacion, EnvioTitularID, EnvioSucursal, "
                           "EnvioNroOrden, EnvioReferencia, EnvioCPEID, EnvioCPID, EnvioResumen, EnvioFecha, "
                           "EnvioEstado) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
            {e.agencia, e.operacion, opcional(e.titularID), e.sucursal, e.nroOrden, e.referencia, opcional(e.cpeID),
             opcional(e.cpID), e.resumen, fechaBD(e.fecha), kEnvioPendiente});
    return db.lastInsertId();
}

void cerrar(Db &db, qint64 id, const QString &estado, const QString &resultado, qint64 cpeID)
{
    if (id < 0)
        return;
    // A negative cpeID binds NULL, and coalesce then keeps the stored EnvioCPEID instead of
    // clearing it.
    db.exec(QStringLiteral("UPDATE EnviosAgencia SET EnvioEstado=?, EnvioFechaResultado=?, EnvioResultado=?, "
                           "EnvioCPEID=coalesce(?, EnvioCPEID) WHERE EnvioID=?"),
            {estado, fechaBD(QDateTime::currentDateTimeUtc()), resultado, opcional(cpeID), id});
}

void cerrarAparte(Db &db, qint64 id, const QString &estado, const QString &resultado) noexcept
{
    try {
        Transaction t(db);
        cerrar(db, id, estado, resultado);
        t.commit();
    } catch (...) {
    }
}

// titularID is bound twice: once for the '? < 0' test that opens the filter to every holder, and
// once for the match itself.
QList<EnvioAgencia> pendientes(Db &db, const QString &agencia, qint64 titularID)
{
    const Rows r = db.query(QStringLiteral("SELECT ") + kColumnas +
                                QStringLiteral(" FROM EnviosAgencia WHERE EnvioEstado=? AND EnvioAgencia=? AND "
                                               "(? < 0 OR EnvioTitularID=?) ORDER BY EnvioID"),
                            {kEnvioPendiente, agencia, titularID, titularID});
    QList<EnvioAgencia> out;
    for (const QVariantList &x : r.rows)
        out << deFila(x);
    return out;
}

EnvioAgencia leer(Db &db, qint64 id)
{
    const Rows r =
        db.query(QStringLiteral("SELECT ") + kColumnas + QStringLiteral(" FROM EnviosAgencia WHERE EnvioID=?"), {id});
    // A missing id gives a default record, whose id is -1.
    return r.isEmpty() ? EnvioAgencia{} : deFila(r.rows[0]);
}

} // namespace tolvex::envios
