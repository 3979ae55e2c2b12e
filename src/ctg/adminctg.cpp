/*
 * Turns the agency's CTG answers into rows of one fixed table whose columns follow camposDataAFIP,
 * copies a CTG detail into a row in one of four modes, and formats values for the grid and for
 * scripts. It also reads holders and pick lists from the database. enSegundoPlano runs a call on a
 * private thread pool and hands its outcome back through a queued call on the application object,
 * dropping it when the context object is gone. DetallesCTG walks a list of CTGs with at most
 * `simultaneas` requests in flight, refilling free slots from each answer's callback. A shared
 * generation pointer makes answers of a stopped or restarted run fall through unused.
 */
#include "ctg/adminctg.h"

#include "afip/soap.h"
#include "ctg/ctgservicio.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

namespace tolvex
{

namespace
{

// The CTG calls' own threads (the global pool is sized to the cores, and these mostly wait).
QThreadPool *poolCTG()
{
    // Initialised once, even with concurrent first calls. Parenting the pool to the application
    // deletes it with the application, and its 16 threads match the upper bound of
    // consultasSimultaneas.
    static QThreadPool *p = [] {
        auto *pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(16);
        return pool;
    }();
    return p;
}

// A column is the field's position in camposDataAFIP, so row cells, titles and export columns all
// line up by that one order.
int columna(const QString &campo) { return int(camposDataAFIP().indexOf(campo)); }

// Writes into a row that must already exist with one slot per field, as nuevaFila makes it.
void poner(Rows &t, int fila, const char *campo, const QVariant &v) { t.rows[fila][columna(QLatin1String(campo))] = v; }

// An absent optional becomes an empty string value rather than a null QVariant (establecimiento,
// by contrast, is left null when absent).
QVariant texto(const std::optional<QString> &s) { return s ? QVariant(*s) : QVariant(QString()); }

} // namespace

// Index i here is titled by index i of titulosDataAFIP, so a field added or moved must be added or
// moved in both lists.
const QStringList &camposDataAFIP()
{
    static const QStringList c{QStringLiteral("ctg"),
                               QStringLiteral("cartaPorte"),
                               QStringLiteral("cosecha"),
                               QStringLiteral("especie"),
                               QStringLiteral("pesoNetoCarga"),
                               QStringLiteral("estado"),
                               QStringLiteral("fechaEmision"),
                               QStringLiteral("fechaVigenciaDesde"),
                               QStringLiteral("fechaVigenciaHasta"),
                               QStringLiteral("cuitDestino"),
                               QStringLiteral("turno"),
                               QStringLiteral("cuitDestinatario"),
                               QStringLiteral("establecimiento"),
                               QStringLiteral("cuitTransportista"),
                               QStringLiteral("cuitCanjeador"),
                               QStringLiteral("localidadOrigen"),
                               QStringLiteral("localidadDestino"),
                               QStringLiteral("cantidadHoras"),
                               QStringLiteral("patenteVehiculo"),
                               QStringLiteral("kmRecorrido"),
                               QStringLiteral("tarifaReferencia"),
                               QStringLiteral("observaciones")};
    return c;
}

const QStringList &titulosDataAFIP()
{
    static const QStringList t{QStringLiteral("CTG"),
                               QStringLiteral("CP"),
                               QStringLiteral("Cosecha"),
                               QStringLiteral("Especie"),
                               QStringLiteral("Peso neto carga"),
                               QStringLiteral("Estado"),
                               QStringLiteral("Emisión"),
                               QStringLiteral("Vigencia desde"),
                               QStringLiteral("Vigencia hasta"),
                               QStringLiteral("Destino"),
                               QStringLiteral("Turno"),
                               QStringLiteral("Destinatario"),
                               QStringLiteral("Establecimiento"),
                               QStringLiteral("Transportista"),
                               QStringLiteral("Canjeador"),
                               QStringLiteral("Localidad origen"),
                               QStringLiteral("Localidad destino"),
                               QStringLiteral("Horas partida"),
                               QStringLiteral("Patente"),
                               QStringLiteral("km a recorrer"),
                               QStringLiteral("Tarifa de referencia"),
                               QStringLiteral("Observaciones")};
    return t;
}

// Columns set and no rows; every list builder starts from this.
Rows tablaDataAFIP()
{
    Rows t;
    t.columns = camposDataAFIP();
    return t;
}

// Appends a row of null QVariants, one per field, and returns its index so poner can fill it.
static int nuevaFila(Rows &t)
{
    t.rows.append(QVariantList(camposDataAFIP().size()));
    return t.rows.size() - 1;
}

// The fields above the switch are copied in every mode. The mode then decides what else is taken
// and what a missing rate becomes.
void llenarDetalle(Rows &t, int fila, const ctg::consultarDetalleCTGDatosReturnType &d, ModoDetalle modo)
{
    poner(t, fila, "fechaVigenciaDesde", d.fechaVigenciaDesde);
    poner(t, fila, "fechaVigenciaHasta", d.fechaVigenciaHasta);
    poner(t, fila, "cuitCanjeador", texto(d.cuitCanjeador));
    poner(t, fila, "cuitDestino", d.cuitDestino);
    poner(t, fila, "cuitDestinatario", d.cuitDestinatario);
    poner(t, fila, "establecimiento", d.establecimiento ? QVariant(*d.establecimiento) : QVariant());
    poner(t, fila, "localidadOrigen", d.localidadOrigen);
    poner(t, fila, "localidadDestino", d.localidadDestino);
    poner(t, fila, "cosecha", d.cosecha);
    poner(t, fila, "cuitTransportista", texto(d.cuitTransportista));
    poner(t, fila, "cantidadHoras", d.cantidadHoras);
    poner(t, fila, "patenteVehiculo", d.patenteVehiculo);
    poner(t, fila, "pesoNetoCarga", d.pesoNetoCarga);
    poner(t, fila, "kmRecorrido", qint64(d.kmARecorrer));
    poner(t, fila, "especie", d.especie);
    // Without a rate, Consulta stores 0.0 (which textoDataAFIP shows blank) while the other modes
    // store null.
    if (d.tarifaReferencia)
        poner(t, fila, "tarifaReferencia", *d.tarifaReferencia);
    else
        poner(t, fila, "tarifaReferencia", modo == ModoDetalle::Consulta ? QVariant(0.0) : QVariant());
    switch (modo) {
    case ModoDetalle::Detalle:
        // Detalle is the only mode that takes CTG and CP from the detail, written as text, since
        // its table has no list row to supply them.
        poner(t, fila, "ctg", QString::number(d.ctg));
        poner(t, fila, "cartaPorte", QString::number(d.cartaPorte));
        poner(t, fila, "estado", d.estado);
        poner(t, fila, "fechaEmision", d.fechaEmision);
        break;
    // The consultation list already gave CTG, CP, state and date, so only the shift is added.
    case ModoDetalle::Consulta:
        poner(t, fila, "turno", texto(d.turno));
        break;
    // State and emission date from the detail overwrite those the plate list put in the row.
    case ModoDetalle::Patente:
        poner(t, fila, "estado", d.estado);
        poner(t, fila, "fechaEmision", d.fechaEmision);
        break;
    // Adds nothing, so the observaciones built by filasRechazados stay.
    case ModoDetalle::Rechazados:
        break;
    }
}

Rows filasConsultaCTG(const ctg::consultarCTGReturnType &r)
{
    Rows t = tablaDataAFIP();
    for (const auto &d : r.arrayDatosConsultarCTG) {
        const int f = nuevaFila(t);
        poner(t, f, "cartaPorte", d.cartaPorte);
        poner(t, f, "ctg", d.ctg);
        poner(t, f, "estado", d.estado);
        // The request date of the list goes into the emission-date column.
        poner(t, f, "fechaEmision", d.fechaSolicitud);
    }
    return t;
}

Rows filasRechazados(const ctg::consultarCTGRechazadosReturnType &r)
{
    Rows t = tablaDataAFIP();
    for (const auto &d : r.arrayConsultarCTGRechazados) {
        const int f = nuevaFila(t);
        poner(t, f, "cartaPorte", d.cartaPorte);
        poner(t, f, "ctg", d.ctg);
        poner(t, f, "cuitDestino", d.destino);
        poner(t, f, "cuitDestinatario", d.destinatario);
        // Date and reason share one cell because the table has no column for either.
        poner(t, f, "observaciones",
              QStringLiteral("Fecha de rechazo: ") + d.fechaRechazo + QStringLiteral(" // Motivo: ") + d.observaciones);
    }
    return t;
}

Rows filasPatente(const ctg::consultarCTGActivosPorPatenteReturnType &r)
{
    Rows t = tablaDataAFIP();
    for (const auto &d : r.arrayConsultarCTGActivosPorPatenteResponse) {
        const int f = nuevaFila(t);
        poner(t, f, "cartaPorte", d.cartaPorte);
        poner(t, f, "ctg", d.ctg);
        poner(t, f, "fechaEmision", d.fechaEmision);
        poner(t, f, "patenteVehiculo", d.patente);
        // The weight arrives as text: "30.000 Kgs." loses " Kgs.", then its dots, giving "30000"
        // and 30000. Text that still does not parse leaves the cell null.
        QString peso = d.pesoNeto;
        peso.remove(QStringLiteral(" Kgs.")).remove(QLatin1Char('.'));
        peso = peso.trimmed();
        bool ok = false;
        const qint64 n = peso.toLongLong(&ok);
        poner(t, f, "pesoNetoCarga", ok ? QVariant(n) : QVariant());
        // The expiry date goes into the valid-until column.
        poner(t, f, "fechaVigenciaHasta", d.fechaVencimiento);
    }
    return t;
}

// With no detail in the answer the table keeps its columns and has no rows.
Rows filaDetalleCTG(const ctg::consultarDetalleCTGReturnType &r)
{
    Rows t = tablaDataAFIP();
    if (r.consultarDetalleCTGDatos)
        llenarDetalle(t, nuevaFila(t), *r.consultarDetalleCTGDatos, ModoDetalle::Detalle);
    return t;
}

QString textoDataAFIP(const QString &campo, const QVariant &v)
{
    // Null and invalid values show blank, whatever the field.
    if (v.isNull() || !v.isValid())
        return {};
    const QLocale l = QLocale::system();
    // Weights carry the thousands point of every grid, whatever the desktop's language.
    if (campo == QLatin1String("pesoNetoCarga"))
        return v.toLongLong() == 0 ? QString() : QLocale(QLocale::Spanish, QLocale::Argentina).toString(v.toLongLong());
    if (campo == QLatin1String("tarifaReferencia"))
        return v.toDouble() == 0 ? QString() : l.toString(v.toDouble(), 'f', 2);
    return v.toString();
}

QString textoPlanoDataAFIP(const QString &campo, const QVariant &v)
{
    // Same rules as textoDataAFIP, but with no grouping and "." as decimal point, e.g. 30000 →
    // "30000" and 12.5 → "12.50".
    if (v.isNull() || !v.isValid())
        return {};
    if (campo == QLatin1String("pesoNetoCarga"))
        return v.toLongLong() == 0 ? QString() : QString::number(v.toLongLong());
    if (campo == QLatin1String("tarifaReferencia"))
        return v.toDouble() == 0 ? QString() : QString::number(v.toDouble(), 'f', 2);
    QString s = v.toString();
    // Tabs and line breaks become spaces and CRs are dropped, so each row stays one tab-separated
    // line.
    s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.remove(QLatin1Char('\r'));
}

// "12.345.678" gives 12345678. Text that still is not a number gives 0 (toLongLong's value on
// failure).
qint64 numeroSinPuntos(const QString &texto) { return QString(texto).remove(QLatin1Char('.')).trimmed().toLongLong(); }

QString mensajeOperacionCTG(const QString &titulo, const ctg::datosOperacionCTGResponseType &d)
{
    // Lines are joined with CRLF; the command line turns them into plain newlines before printing.
    return titulo + QStringLiteral("\r\nCP: ") + QString::number(d.cartaPorte) + QStringLiteral("\r\nCTG: ") +
           QString::number(d.ctg) + QStringLiteral("\r\nFecha: ") + d.fechaHora + QStringLiteral("\r\nCod.Op.: ") +
           QString::number(d.codigoOperacion);
}

QString errorOperacionCTG(const QString &de, const ctg::operacionCTGReturnType &r)
{
    // Only the first error is shown. A blank one counts as none, so the fallback message warns to
    // check the CTG before retrying an operation that may already be done.
    const QString e = ctg::conSaltos(r.arrayErrores.value(0));
    if (!e.trimmed().isEmpty())
        return e;
    return QStringLiteral("AFIP no informó el resultado ") + de +
           QStringLiteral(" ni un error: su respuesta llegó vacía.\r\nConsulte el CTG para saber si la operación se "
                          "realizó antes de volver a intentarla.");
}

// Cells are read by position, in the SELECT's order: name, CUIT, signature. No row leaves
// encontrado false.
static TitularCTG titularDe(const Rows &r)
{
    TitularCTG t;
    if (r.isEmpty())
        return t;
    t.encontrado = true;
    t.nombre = r.rows[0][0].toString();
    t.cuit = r.rows[0][1].toString();
    t.firma = r.rows[0][2].toString();
    return t;
}

TitularCTG titularActualCTG(Db &db)
{
    const QString nombre = db.scalar(QStringLiteral("SELECT EstadoTitular FROM Estado LIMIT 1")).toString();
    // When several holders share the name, the one with the lowest TitularID is taken.
    return titularDe(db.query(QStringLiteral("SELECT TitularNombre, TitularCUIT, TitularFirmaDigital FROM Titulares "
                                             "WHERE TitularNombre=? ORDER BY TitularID LIMIT 1"),
                              {nombre}));
}

TitularCTG titularPorCUIT(Db &db, const QString &cuit)
{
    const QString digitos = QString(cuit).remove(QLatin1Char('-')).trimmed();
    // Dashes are stripped on both sides, so "20-12345678-9" and "20123456789" find the same
    // holder.
    return titularDe(db.query(QStringLiteral("SELECT TitularNombre, TitularCUIT, TitularFirmaDigital FROM Titulares "
                                             "WHERE replace(TitularCUIT, '-', '')=? ORDER BY TitularID LIMIT 1"),
                              {digitos}));
}

Rows destinosCTG(Db &db)
{
    return db.query(QStringLiteral("SELECT DestinoCUIT, DestinoCUIT || ' - ' || DestinoNombre AS Texto FROM Destinos "
                                   "ORDER BY DestinoNombre"));
}

Rows destinatariosCTG(Db &db)
{
    return db.query(QStringLiteral("SELECT DestinatarioCUIT, DestinatarioCUIT || ' - ' || DestinatarioNombre AS Texto "
                                   "FROM Destinatarios ORDER BY DestinatarioNombre"));
}

// Text that is not a number gives 4; numbers out of range are clamped, e.g. 0 → 1 and 40 → 16.
int consultasSimultaneas(const Config &config)
{
    bool ok = false;
    const int n = config.value(QStringLiteral("AFIP/ConsultasSimultaneas"), QStringLiteral("4")).toInt(&ok);
    return ok ? qBound(1, n, 16) : 4;
}

void enSegundoPlano(QObject *contexto, std::function<void()> trabajo,
                    std::function<void(const std::optional<FallaCTG> &)> listo)
{
    // The QPointer is read only on the application's thread, inside the queued call, to skip listo
    // when contexto was destroyed meanwhile.
    QPointer<QObject> ctx(contexto);
    QObject *app = QCoreApplication::instance();
    // trabajo runs on a pool thread, so it must use only what it captured, never contexto's
    // members.
    poolCTG()->start([ctx, app, trabajo = std::move(trabajo), listo = std::move(listo)] {
        std::optional<FallaCTG> falla;
        try {
            trabajo();
        } catch (const SoapFault &e) {
            falla = FallaCTG{e.message(), false};
        } catch (const NoEnviado &e) {
            falla = FallaCTG{e.message(), true, true, false};
        } catch (const SinRespuesta &e) {
            falla = FallaCTG{e.message(), true, false, true};
        } catch (const Error &e) {
            falla = FallaCTG{e.message(), true};
        } catch (const std::exception &e) {
            falla = FallaCTG{QString::fromLocal8Bit(e.what()), false};
        }
        // Queued onto the application object, listo runs on its thread, with the failure copied
        // into the call.
        QMetaObject::invokeMethod(
            app,
            [ctx, listo, falla] {
                if (ctx)
                    listo(falla);
            },
            Qt::QueuedConnection);
    });
}

// A simultaneity below 1 is raised to 1, so lanzar always has at least one slot.
DetallesCTG::DetallesCTG(const Config &config, const ctg::authType &auth, int simultaneas, QObject *parent)
    : QObject(parent), config_(config), auth_(auth), simultaneas_(qMax(1, simultaneas)),
      generacion_(std::make_shared<int>(0))
{
}

DetallesCTG::~DetallesCTG() = default;

void DetallesCTG::iniciar(const QStringList &ctgs)
{
    ctgs_ = ctgs;
    siguiente_ = 0;
    enVuelo_ = 0;
    activo_ = true;
    // A fresh generation makes callbacks of any earlier run compare unequal and drop out.
    generacion_ = std::make_shared<int>(0);
    // An empty list ends at once, emitting terminado(false) before iniciar returns; callers check
    // activo() to know whether to wait.
    if (ctgs_.isEmpty()) {
        cerrar(false);
        return;
    }
    lanzar();
}

void DetallesCTG::lanzar()
{
    // Fills free slots: with simultaneas 4 and 10 CTGs the first call sends 0–3, and each answer's
    // callback calls lanzar again to send the next.
    while (activo_ && enVuelo_ < simultaneas_ && siguiente_ < ctgs_.size()) {
        const int i = siguiente_++;
        ++enVuelo_;
        emit consultando(i);
        // A slot connected to consultando may have stopped the run, so nothing is sent after that.
        if (!activo_)
            return;
        const auto gen = generacion_;
        auto res = std::make_shared<ctg::consultarDetalleCTGReturnType>();
        // Config and auth are copied so the worker thread never reads this object's members; res
        // is shared by the worker, which fills it, and the callback, which reads it.
        const Config cfg = config_;
        const ctg::authType auth = auth_;
        const qint64 numero = numeroSinPuntos(ctgs_[i]);
        enSegundoPlano(
            this,
            [cfg, auth, numero, res] {
                ctg::CTGServicePortType cliente(cfg);
                ctg::consultarDetalleCTGRequestType r;
                r.auth = auth;
                r.ctg = numero;
                *res = cliente.consultarDetalleCTG(r);
            },
            [this, gen, i, res](const std::optional<FallaCTG> &f) {
                // A stale answer, from a run closed or restarted since, returns before touching
                // enVuelo_ or the counters of the current run.
                if (gen != generacion_ || !activo_)
                    return;
                --enVuelo_;
                // The first failure ends the whole run: cerrar replaces the generation, so the
                // answers still in flight are dropped and the rest of the list is never sent.
                if (f) {
                    emit fallo(i, *f);
                    cerrar(false);
                    return;
                }
                emit detalle(i, *res);
                // A slot connected to detalle may have stopped the run.
                if (!activo_)
                    return;
                // The run ends once nothing is in flight and every index has been sent.
                if (enVuelo_ == 0 && siguiente_ >= ctgs_.size())
                    cerrar(false);
                else
                    lanzar();
            });
    }
}

void DetallesCTG::cerrar(bool detenido)
{
    activo_ = false;
    // Replacing the generation invalidates every pending callback; terminado is emitted
    // synchronously.
    generacion_ = std::make_shared<int>(0);
    emit terminado(detenido);
}

void DetallesCTG::detener()
{
    // Only an active run is closed, so repeated calls emit terminado once.
    if (activo_)
        cerrar(true);
}

} // namespace tolvex
