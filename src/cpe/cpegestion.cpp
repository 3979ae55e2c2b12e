/*
 * Keeps one holder's electronic waybills in step with the agency's web service, writing each one
 * to the CPE and CPEEventos tables. GestorCPE loads the holder's CUIT, signature and branch once.
 * Every write (authorize, cancel, confirm, detour, edit…) follows the same order: refuse if an
 * earlier send for that number is still open, get a ticket, record the send as pending, call the
 * service, then close the record by the outcome. When the answer is lost or cannot be kept, the
 * CPE is looked up rather than sent again. The same look-up, through actualizar, consultar or
 * resolver, settles sends that were left pending.
 */
#include "cpe/cpegestion.h"

#include "afip/soap.h"
#include "afip/tracache.h"
#include "afip/wsaa.h"
#include "base/prompts.h"
#include "cpe/cpedesdecp.h"
#include "cpe/cpexml.h"
#include "store/db.h"
#include "store/enviosagencia.h"
#include "store/td.h"
#include "tables/partes.h"

#include <QRegularExpression>

namespace tolvex::cpe
{

namespace
{

// The one text format for every stored date. fechaBD writes it and leerFechaBD reads it, so the
// two must change together.
const QString kFormatoBD = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// An invalid date is stored as NULL. A valid one is first passed through horaArgentina, so the
// stored wall-clock text is what leerFechaBD reads back.
QVariant fechaBD(const QDateTime &d)
{
    return d.isValid() ? QVariant(horaArgentina(d).toString(kFormatoBD)) : QVariant();
}

// Text that does not parse gives an invalid date, which fechaCPE and fila show as empty.
QDateTime leerFechaBD(const QVariant &v)
{
    QDateTime d = QDateTime::fromString(v.toString(), kFormatoBD);
    if (!d.isValid())
        return {};
    // setOffsetFromUtc keeps the parsed date and time fields and only labels them as three hours
    // behind UTC. So "2025-03-01 10:00:00" reads back as 10:00 at that offset and is not shifted.
    d.setOffsetFromUtc(-3 * 3600);
    return d;
}

// An absent or non-positive CUIT becomes NULL. Otherwise the digits are split 2, 8 and the rest:
// 20123456786 gives "20", "12345678" and "6", so "20-12345678-6".
QVariant cuitTexto(std::optional<qint64> c)
{
    if (!c || *c <= 0)
        return QVariant();
    const QString d = QString::number(*c);
    return d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.mid(10);
}

// The stored copy of an answer leaves out the PDF, which is kept apart.
QString sinPdf(const QByteArray &crudo)
{
    // Keeps both tags and empties what lies between them, so "<pdf>abc</pdf>" becomes
    // "<pdf></pdf>". guardarDetalle stores the PDF in its own column.
    static const QRegularExpression pdf(QStringLiteral("(<pdf>)[^<]*(</pdf>)"));
    return QString::fromUtf8(crudo).replace(pdf, QStringLiteral("\\1\\2"));
}

QVariant id(qint64 v) { return QVariant(v); }

} // namespace

// The agency tag on every send row of this module. pendientes filters by it, so sends for other
// agencies never block or settle a CPE.
const QString kAgenciaCPE = QStringLiteral("CPE");
// The operation name of an authorization. comprobarSinPendientes and cerrarPendientes compare
// against it to tell authorizations from every other operation.
const char *const kAutorizar = "autorizarCPEAutomotor";

// An empty list gives a fixed message instead of the agency's errors. That is the case when
// actualizar or consultar get an answer without errors and without a CPE.
RechazoCPE::RechazoCPE(const QList<ErrorCPE> &e)
    : Error(QStringLiteral("La AFIP rechazó el pedido:\r\n") +
            (e.isEmpty() ? QStringLiteral("(la respuesta no trae la Carta de Porte Electrónica)") : textoErrores(e))),
      errores(e)
{
}

// Compares each code after trimming, with an exact match. Callers use it with "800" to learn that
// the agency does not have the CPE.
bool RechazoCPE::tiene(const QString &codigo) const
{
    for (const ErrorCPE &e : errores)
        if (e.codigo.trimmed() == codigo)
            return true;
    return false;
}

// Zero-pads the branch to 5 digits and the order to 8: (3, 42) gives "00003-00000042". This
// matches the printf in consultaCPEs, so texts built here and texts from the list agree.
QString numeroCPE(int sucursal, qint64 nroOrden)
{
    return QStringLiteral("%1-%2").arg(sucursal, 5, 10, QLatin1Char('0')).arg(nroOrden, 8, 10, QLatin1Char('0'));
}

// Accepts 1 to 5 and 1 to 8 digits around a dash, with blanks allowed at both ends: " 3-42 " gives
// 3 and 42. For "0-0" both outputs are still written, but the call returns false because order
// zero is not a CPE.
bool leerNumeroCPE(const QString &texto, int &sucursal, qint64 &nroOrden)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,5})-(\\d{1,8})\\s*$"));
    const QRegularExpressionMatch m = re.match(texto);
    if (!m.hasMatch())
        return false;
    sucursal = m.captured(1).toInt();
    nroOrden = m.captured(2).toLongLong();
    return nroOrden >= 1;
}

// A code missing from the table comes back unchanged. An empty code, which is what a row the
// agency never answered holds, reads "Sin respuesta".
QString nombreEstado(const QString &estado)
{
    static const QHash<QString, QString> nombres{
        {QStringLiteral("AC"), QStringLiteral("Activa")},
        {QStringLiteral("AN"), QStringLiteral("Anulada")},
        {QStringLiteral("BR"), QStringLiteral("Borrador")},
        {QStringLiteral("CF"), QStringLiteral("Activa con confirmación de arribo")},
        {QStringLiteral("CN"), QStringLiteral("Confirmada")},
        {QStringLiteral("CO"), QStringLiteral("Activa con contingencia")},
        {QStringLiteral("DE"), QStringLiteral("Desactivada")},
        {QStringLiteral("RE"), QStringLiteral("Rechazada")},
        {QStringLiteral("PA"), QStringLiteral("Pendiente de aceptación por el productor")},
        {QStringLiteral("AP"), QStringLiteral("Anulación por el productor")},
        {QStringLiteral("DD"), QStringLiteral("Descargada en destino")},
        {QStringLiteral("NA"), QStringLiteral("No autorizada")},
    };
    if (estado.isEmpty())
        return QStringLiteral("Sin respuesta");
    return nombres.value(estado, estado);
}

Rows consultaCPEs(Db &db, qint64 titularID)
{
    // EstadoNombre is selected as an empty placeholder and filled row by row below, because the
    // names come from nombreEstado and not from the database. Rows come newest number first.
    Rows r = db.query(
        QStringLiteral("SELECT CPE.CPEID, printf('%05d-%08d', CPE.CPESucursal, CPE.CPENroOrden) AS Numero, "
                       "CPE.CPECTG AS CTG, CPE.CPEEstado AS Estado, '' AS EstadoNombre, "
                       "CPE.CPEFechaEmision AS Emision, CPE.CPEFechaInicioEstado AS InicioEstado, "
                       "CPE.CPEFechaVencimiento AS Vencimiento, CPE.CPEFechaPartida AS Partida, "
                       "Granos.GranoNombre AS Grano, Destinatarios.DestinatarioNombre AS Destinatario, "
                       "Destinos.DestinoNombre AS Destino, Transportistas.TransportistaNombre AS Transportista, "
                       "CPE.CPECamion AS Camion, CPE.CPEBruto AS Bruto, CPE.CPETara AS Tara, "
                       "CPE.CPEBrutoDescarga AS BrutoDescarga, CPE.CPETaraDescarga AS TaraDescarga "
                       "FROM CPE LEFT JOIN Granos ON CPE.CPEGranoID=Granos.GranoID "
                       "LEFT JOIN Destinatarios ON CPE.CPEDestinatarioID=Destinatarios.DestinatarioID "
                       "LEFT JOIN Destinos ON CPE.CPEDestinoID=Destinos.DestinoID "
                       "LEFT JOIN Transportistas ON CPE.CPETransportistaID=Transportistas.TransportistaID "
                       "WHERE CPE.CPETitularID=? ORDER BY CPE.CPESucursal DESC, CPE.CPENroOrden DESC"),
        {titularID});
    // Column positions are found by alias, so the select list can be reordered without touching
    // the loop.
    const int e = r.column(QStringLiteral("Estado")), n = r.column(QStringLiteral("EstadoNombre"));
    for (QVariantList &x : r.rows)
        x[n] = nombreEstado(x[e].toString());
    return r;
}

// An unparsable or NULL value gives an empty string, not a placeholder date.
QString fechaCPE(const QVariant &almacenada)
{
    const QDateTime d = leerFechaBD(almacenada);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

// Reads the holder once and throws when the id has no row. The bare CUIT is the dashed one without
// dashes. A NULL branch means branch 1.
GestorCPE::GestorCPE(AppContext &ctx, qint64 titularID) : ctx_(ctx), titularID_(titularID)
{
    const Rows r = ctx_.td->db().query(QStringLiteral("SELECT TitularCUIT, TitularFirmaDigital, TitularCPESucursal "
                                                      "FROM Titulares WHERE TitularID=?"),
                                       {titularID});
    if (r.isEmpty())
        throw Error(QStringLiteral("No hay titulares registrados para ese CUIT."));
    cuitConGuiones_ = r.value(0, QStringLiteral("TitularCUIT")).toString();
    cuit_ = QString(cuitConGuiones_).remove(QLatin1Char('-')).trimmed();
    firma_ = r.value(0, QStringLiteral("TitularFirmaDigital")).toString();
    const QVariant suc = r.value(0, QStringLiteral("TitularCPESucursal"));
    sucursal_ = suc.isNull() ? 1 : suc.toInt();
    // The client gets its credentials only from prepararTicket, so every service call here is
    // preceded by it, directly or through the callers.
    cliente_ = std::make_unique<CpePortType>(ctx_.config);
}

GestorCPE::~GestorCPE() = default;

// Without a stored signature the user is told and the operation is cancelled, before anything is
// recorded.
void GestorCPE::prepararTicket(bool renovar)
{
    if (firma_.isEmpty()) {
        ctx_.prompts->message(QStringLiteral("Atención"),
                              QStringLiteral("No es posible operar con la Carta de Porte Electrónica sin los "
                                             "certificados digitales correspondientes.\r\nConsulte el manual de "
                                             "usuario para conocer la forma de generarlos.\r\nProceso cancelado."),
                              Icon::Error);
        throw Cancelado();
    }
    // The cached ticket is cleared, and the tra.ini entry for this CUIT and service is dated one
    // second in the past. AdquirirTicket then cannot reuse the refused ticket from either place.
    // The entry is kept, only made stale.
    if (renovar) {
        // The service refused the ticket: it is not used again, here nor from tra.ini.
        ctx_.ticket = Ticket{};
        const QString ini = ctx_.folders.temp + QStringLiteral("tra.ini");
        const QString clave = claveTra(cuit_, QStringLiteral("wscpe"));
        TraEntry e;
        if (leerTraIni(ini, clave, e)) {
            e.expira = QDateTime::currentDateTime().addSecs(-1);
            guardarTraIni(ini, clave, e);
        }
    }
    // An invalid ticket cancels the operation. Callers treat Cancelado as a request that never
    // left.
    const Ticket t = AdquirirTicket(ctx_, cuitConGuiones_, firma_, QStringLiteral("wscpe"));
    if (!t.isValid())
        throw Cancelado();
    // Token, sign and the bare CUIT go on the client and are sent with every later call.
    cliente_->auth = autenticacion(t.token, t.sign, cuit_);
}

// The last order number the agency holds for the branch. Errors become RechazoCPE, and no number
// gives 0, so the next order would be 1.
qint64 GestorCPE::ultimoNroOrden(int sucursal)
{
    ConsultarUltNroOrdenSolicitud s;
    s.sucursal = sucursal;
    const UltNroOrdenRespuesta r = conTicket([&](CpePortType &c) { return c.consultarUltNroOrden(s); });
    if (!r.errores.isEmpty())
        throw RechazoCPE(r.errores);
    return r.nroOrden.value_or(0);
}

// Points the user at the list's button or at the command line, with the holder's bare CUIT and the
// CPE number filled in.
QString GestorCPE::comoResolver(const QString &numero) const
{
    return QStringLiteral("Resuélvala desde la lista de Cartas de Porte Electrónicas (botón \"Resolver pendientes\") "
                          "o con \"tolvex cpe resolver --titular ") +
           cuit_ + QLatin1Char(' ') + numero + QStringLiteral("\".");
}

// Open sends of this holder tagged for this module, read fresh from the database on each call.
QList<EnvioAgencia> GestorCPE::pendientes() { return envios::pendientes(ctx_.td->db(), kAgenciaCPE, titularID_); }

// A pending authorization anywhere in the branch blocks a new one, whatever its number. Other
// pending operations in the branch do not block.
void GestorCPE::comprobarSinPendientes(int sucursal)
{
    for (const EnvioAgencia &p : pendientes())
        if (p.operacion == QLatin1String(kAutorizar) && p.sucursal == sucursal)
            throw Error(QStringLiteral("No se puede emitir otra Carta de Porte Electrónica de la sucursal ") +
                        QString::number(sucursal) + QStringLiteral(": la ") + p.referencia +
                        QStringLiteral(" quedó pendiente y no se sabe si la AFIP la autorizó.\r\n") +
                        comoResolver(p.referencia));
}

// Any pending operation of any kind on this exact number blocks another write to it.
void GestorCPE::comprobarSinPendientes(int sucursal, qint64 nroOrden)
{
    for (const EnvioAgencia &p : pendientes())
        if (p.sucursal == sucursal && p.nroOrden == nroOrden)
            throw Error(QStringLiteral("La Carta de Porte Electrónica ") + p.referencia +
                        QStringLiteral(" tiene una operación pendiente (") + p.operacion +
                        QStringLiteral(") de la que no se sabe si la AFIP la registró: no se envía otra.\r\n") +
                        comoResolver(p.referencia));
}

// Issues a new CPE. Checks for pending sends in the branch, gets a ticket, commits the row and its
// pending send, calls the service, and settles the send by the outcome. When the outcome is
// unknown it asks the agency about that number. Returns the row id only when the CPE was stored
// with an answer.
qint64 GestorCPE::autorizar(const AutorizarAutomotorSolicitud &s, const ReferenciasCPE &refs)
{
    const int suc = s.cabecera.sucursal;
    const qint64 nro = s.cabecera.nroOrden;
    const QString numero = numeroCPE(suc, nro);
    // The check and the ticket come before anything is written, so a refused or cancelled start
    // leaves no row and no send.
    comprobarSinPendientes(suc);
    // A ticket first: nothing is recorded for a request that cannot leave.
    prepararTicket(false);

    // The request and its CPE row (without state) are stored and committed before it leaves.
    Db &db = ctx_.td->db();
    // The CPE row, holding the request XML but no state, and its send record are committed
    // together before the call. If the program stops during the call, the pending send remains for
    // resolver to settle.
    qint64 cpeID = -1, envio = -1;
    {
        Transaction t(db);
        DetalleAutomotorRespuesta vacia;
        cpeID = insertarCPE(vacia, &s, &refs, xmlOperacion(QStringLiteral("AutorizarCPEAutomotorReq"), nullptr, &s));
        EnvioAgencia e;
        e.agencia = kAgenciaCPE;
        e.operacion = QLatin1String(kAutorizar);
        e.titularID = titularID_;
        e.sucursal = suc;
        e.nroOrden = nro;
        e.referencia = numero;
        e.cpeID = cpeID;
        e.cpID = refs.cpID;
        // The summary joins the vehicle domains with "/", truck then trailer, and shows gross
        // kilos and departure time.
        e.resumen = QStringLiteral("Autorización de la Carta de Porte Electrónica %1: %2, %3 kg brutos, partida %4")
                        .arg(numero, s.transporte.dominio.join(QLatin1Char('/')))
                        .arg(s.datosCarga.pesoBruto)
                        .arg(horaArgentina(s.transporte.fechaHoraPartida).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        envio = envios::insertar(db, e);
        t.commit();
    }
    // Nothing of it was granted: the row goes, the record says why.
    const auto descartar = [&](const QString &estado, const QString &texto) {
        try {
            Transaction t(db);
            db.exec(QStringLiteral("DELETE FROM CPEEventos WHERE CPEEventoCPEID=?"), {cpeID});
            db.exec(QStringLiteral("DELETE FROM CPE WHERE CPEID=?"), {cpeID});
            envios::cerrar(db, envio, estado, texto);
            t.commit();
        } catch (const Error &) {
            // Left pending: a look-up settles it later.
        }
    };

    DetalleAutomotorRespuesta r;
    QString motivo;
    try {
        r = conTicket([&](CpePortType &c) {
            DetalleAutomotorRespuesta x = c.autorizarCPEAutomotor(s);
            // The header is checked inside the call, so an answer for another number raises
            // SinRespuesta and is handled as an unknown outcome instead of being stored. The CTG
            // is 0 because a new CPE has none yet.
            comprobarCabecera(x.cabecera, suc, nro, 0);
            return x;
        });
        // The agency refused: the row is discarded here. The RechazoCPE clause below only
        // rethrows, so that clause must stay ahead of the one for Error, which RechazoCPE derives
        // from.
        if (!r.errores.isEmpty()) {
            descartar(kEnvioRechazado, textoErrores(r.errores));
            throw RechazoCPE(r.errores);
        }
        // No errors and no CPE means the outcome is unknown. It falls through to the look-up
        // below.
        if (!r.cabecera)
            throw SinRespuesta(QStringLiteral("La respuesta de la AFIP no trae la Carta de Porte Electrónica."));
        // Stores state, CTG, dates and PDF, and closes the pending send as done.
        return guardarDetalle(cpeID, r, QLatin1String(kAutorizar), &s, &refs, {});
    } catch (const NoEnviado &e) {
        descartar(kEnvioNoEnviado, e.message());
        throw Error(e.message() + QStringLiteral("\r\nEl pedido no llegó a la AFIP: la Carta de Porte Electrónica ") +
                    numero + QStringLiteral(" no fue autorizada y puede emitirla nuevamente."));
    } catch (const SinRespuesta &e) {
        motivo = e.message();
    } catch (const RechazoCPE &) {
        throw;
    } catch (const Cancelado &) {
        descartar(kEnvioNoEnviado, QStringLiteral("Sin ticket de acceso"));
        throw;
    } catch (const DbError &e) {
        // The agency said yes and the book could not keep it.
        motivo = QStringLiteral("La AFIP autorizó la Carta de Porte Electrónica ") + numero +
                 QStringLiteral(" pero no se pudo guardar su respuesta:\r\n") + e.message();
    } catch (const Error &e) {
        // The service's own fault: it refused the request.
        descartar(kEnvioRechazado, e.message());
        throw;
    }

    // Outcome unknown: ask the agency for that number, never send the request again.
    QString estado;
    // On code 800 with a row that has no state, actualizar itself marks the row "NA" and closes
    // the send before it throws.
    try {
        actualizar(cpeID);
    } catch (const Cancelado &) {
        throw Error(motivo + QStringLiteral("\r\nNo se sabe si la AFIP autorizó la Carta de Porte Electrónica ") +
                    numero + QStringLiteral(": quedó pendiente. No la emita de nuevo.\r\n") + comoResolver(numero));
    } catch (const RechazoCPE &e) {
        // Code 800 is the agency saying it does not have this number, so the message allows
        // issuing it again. Any other rejection leaves the outcome open.
        if (e.tiene(QStringLiteral("800")))
            throw Error(motivo + QStringLiteral("\r\nLa AFIP no tiene la Carta de Porte Electrónica ") + numero +
                        QStringLiteral(": no fue autorizada. Puede emitirla nuevamente."));
        throw Error(motivo + QStringLiteral("\r\nNo se sabe si la AFIP autorizó la Carta de Porte Electrónica ") +
                    numero + QStringLiteral(" (la consulta fue rechazada: ") + e.message() +
                    QStringLiteral(").\r\nQuedó pendiente. No la emita de nuevo.\r\n") + comoResolver(numero));
    } catch (const Error &e) {
        throw Error(motivo + QStringLiteral("\r\nNo se sabe si la AFIP autorizó la Carta de Porte Electrónica ") +
                    numero + QStringLiteral(" y no se pudo consultar (") + e.message() +
                    QStringLiteral(").\r\nQuedó pendiente. No la emita de nuevo.\r\n") + comoResolver(numero));
    }
    // Reached only when the look-up succeeded and the agency's state is now in the row.
    return cpeID;
}

// Builds the INSERT from a list of column and value pairs. With a request the values come from
// what was asked. Without one they come from the agency's answer, for a CPE found there that has
// no row yet. Returns the new row's id.
qint64 GestorCPE::insertarCPE(const DetalleAutomotorRespuesta &r, const AutorizarAutomotorSolicitud *s,
                              const ReferenciasCPE *refs, const QByteArray &pedido)
{
    Db &db = ctx_.td->db();
    // What was asked for (or, for a CPE the program did not have, what the agency holds).
    const ReferenciasCPE ref = refs ? *refs : ReferenciasCPE{};
    QList<QPair<const char *, QVariant>> v;
    const auto poner = [&](const char *c, const QVariant &x) { v.append({c, x}); };
    poner("CPETitularID", titularID_);
    poner("CPETipo", kTipoAutomotor);
    poner("CPECPID", id(ref.cpID));
    poner("CPEGranoID", id(ref.granoID));
    poner("CPECosecha", ref.cosecha);
    poner("CPEProcedenciaID", id(ref.procedenciaID));
    poner("CPELugarDestinoID", id(ref.lugarDestinoID));
    poner("CPEIntermediarioID", id(ref.intermediarioID));
    poner("CPERemitenteID", id(ref.remitenteID));
    poner("CPEMercadoID", id(ref.mercadoID));
    poner("CPECorredorID", id(ref.corredorID));
    poner("CPECorredorVendedorID", id(ref.corredorVendedorID));
    poner("CPERepresentanteID", id(ref.representanteID));
    poner("CPEDestinatarioID", id(ref.destinatarioID));
    poner("CPEDestinoID", id(ref.destinoID));
    poner("CPETransportistaID", id(ref.transportistaID));
    poner("CPEChoferID", id(ref.choferID));
    poner("CPEIntermediarioFleteID", id(ref.intermediarioFleteID));
    if (s) {
        poner("CPESucursal", s->cabecera.sucursal);
        poner("CPENroOrden", s->cabecera.nroOrden);
        // A plant origin stores plant, province and locality. A field origin stores only province
        // and locality. With neither, those columns are left out of the INSERT.
        if (s->origen.operador) {
            poner("CPEProcedenciaPlanta", s->origen.operador->planta);
            poner("CPEProcedenciaProvincia", s->origen.operador->codProvincia);
            poner("CPEProcedenciaLocalidad", s->origen.operador->codLocalidad);
        } else if (s->origen.productor) {
            poner("CPEProcedenciaProvincia", s->origen.productor->codProvincia);
            poner("CPEProcedenciaLocalidad", s->origen.productor->codLocalidad);
        }
        poner("CPERetiroProductor", s->correspondeRetiroProductor);
        if (s->retiroProductor)
            poner("CPEProductorCUIT", cuitTexto(s->retiroProductor->cuitRemitenteComercialProductor));
        if (s->intervinientes) {
            poner("CPERemitenteSecundario2CUIT", cuitTexto(s->intervinientes->cuitRemitenteComercialVentaSecundaria2));
            poner("CPERecibidorCUIT", cuitTexto(s->intervinientes->cuitRepresentanteRecibidor));
        }
        poner("CPELugarDestinoPlanta", s->destino.planta ? QVariant(*s->destino.planta) : QVariant());
        poner("CPEPagadorFleteCUIT", cuitTexto(s->transporte.cuitPagadorFlete));
        poner("CPEBruto", s->datosCarga.pesoBruto);
        poner("CPETara", s->datosCarga.pesoTara);
        poner("CPECamion", s->transporte.dominio.value(0));
        poner("CPEAcoplado", s->transporte.dominio.value(1));
        poner("CPEKm", s->transporte.kmRecorrer);
        poner("CPETurno", s->transporte.codigoTurno.value_or(QString()));
        poner("CPEFumigada", s->transporte.mercaderiaFumigada);
        poner("CPEFechaPartida", fechaBD(s->transporte.fechaHoraPartida));
        poner("CPEObservaciones", s->observaciones.value_or(QString()));
    } else {
        // An answer without a header stores branch and order as 0.
        poner("CPESucursal", r.cabecera ? r.cabecera->sucursal : 0);
        poner("CPENroOrden", r.cabecera ? r.cabecera->nroOrden : 0);
        // A plant of 0 or less in the answer is stored as NULL, so a field is not recorded as
        // plant 0.
        poner("CPEProcedenciaPlanta", r.origen.planta > 0 ? QVariant(r.origen.planta) : QVariant());
        poner("CPEProcedenciaProvincia", r.origen.codProvincia);
        poner("CPEProcedenciaLocalidad", r.origen.codLocalidad);
        poner("CPERetiroProductor", r.correspondeRetiroProductor);
        poner("CPEProductorCUIT", cuitTexto(r.retiroProductor.cuitRemitenteComercialProductor));
        poner("CPERemitenteSecundario2CUIT", cuitTexto(r.intervinientes.cuitRemitenteComercialVentaSecundaria2));
        poner("CPERecibidorCUIT", cuitTexto(r.intervinientes.cuitRepresentanteRecibidor));
        poner("CPELugarDestinoPlanta", r.destino.planta > 0 ? QVariant(r.destino.planta) : QVariant());
        poner("CPEPagadorFleteCUIT", cuitTexto(r.transporte.cuitPagadorFlete));
        poner("CPEBruto", r.datosCarga.pesoBruto);
        poner("CPETara", r.datosCarga.pesoTara);
        poner("CPECamion", r.transporte.dominio.value(0));
        poner("CPEAcoplado", r.transporte.dominio.value(1));
        poner("CPEKm", r.transporte.kmRecorrer);
        poner("CPETurno", r.transporte.codigoTurno);
        poner("CPEFumigada", r.transporte.mercaderiaFumigada);
        poner("CPEFechaPartida", fechaBD(r.transporte.fechaHoraPartida));
        poner("CPEObservaciones", r.cabecera ? r.cabecera->observaciones : QString());
    }
    // The request XML is stored as text. Look-ups pass an empty array, so they store an empty
    // string.
    poner("CPEPedido", QString::fromUtf8(pedido));
    QStringList cols, marcas;
    Params ps;
    for (const auto &[c, x] : v) {
        cols << QLatin1String(c);
        marcas << QStringLiteral("?");
        ps << x;
    }
    // Three pairs give "INSERT INTO CPE (A,B,C) VALUES (?,?,?)", with the values bound in the same
    // order.
    db.exec(QStringLiteral("INSERT INTO CPE (%1) VALUES (%2)").arg(cols.join(u','), marcas.join(u',')), ps);
    return db.lastInsertId();
}

// Saves an agency answer in one transaction. A negative id inserts a new row first. Otherwise the
// previous state is read so that the change can be logged. Returns the row id.
qint64 GestorCPE::guardarDetalle(qint64 cpeID, const DetalleAutomotorRespuesta &r, const QString &operacion,
                                 const AutorizarAutomotorSolicitud *s, const ReferenciasCPE *refs,
                                 const QByteArray &pedido)
{
    Db &db = ctx_.td->db();
    Transaction t(db);
    QString anterior;
    if (cpeID < 0)
        cpeID = insertarCPE(r, s, refs, pedido);
    else
        anterior = db.scalar(QStringLiteral("SELECT CPEEstado FROM CPE WHERE CPEID=?"), {cpeID}).toString();
    if (r.cabecera) {
        const CabeceraRespuesta &c = *r.cabecera;
        db.exec(QStringLiteral("UPDATE CPE SET CPECTG=?, CPEEstado=?, CPEFechaEmision=?, CPEFechaInicioEstado=?, "
                               "CPEFechaVencimiento=?, CPERespuesta=? WHERE CPEID=?"),
                {c.nroCTG > 0 ? QVariant(QString::number(c.nroCTG)) : QVariant(), c.estado, fechaBD(c.fechaEmision),
                 fechaBD(c.fechaInicioEstado), fechaBD(c.fechaVencimiento), sinPdf(cliente_->ultimaRespuesta), cpeID});
        // Discharge kilos are written only when the answer carries them, so an answer without them
        // does not erase values already kept.
        if (r.datosCarga.pesoBrutoDescarga > 0)
            db.exec(QStringLiteral("UPDATE CPE SET CPEBrutoDescarga=?, CPETaraDescarga=? WHERE CPEID=?"),
                    {r.datosCarga.pesoBrutoDescarga, r.datosCarga.pesoTaraDescarga, cpeID});
        if (!r.pdf.isEmpty())
            db.exec(QStringLiteral("UPDATE CPE SET CPEPDF=? WHERE CPEID=?"), {r.pdf, cpeID});
        // Only a change of state adds an event, so repeated look-ups that find the same state add
        // none.
        if (c.estado != anterior)
            evento(cpeID, operacion, anterior, c.estado, c.observaciones);
        // Plants are remembered only when the request and references are known, which is the
        // authorization path. Look-ups pass null.
        if (s && refs)
            recordarPlantas(*s, *refs);
        // What the agency holds now settles every write of this CPE whose outcome was unknown.
        cerrarPendientes(c.sucursal, c.nroOrden, cpeID,
                         QStringLiteral("Estado según la AFIP: ") + nombreEstado(c.estado) +
                             (c.nroCTG > 0 ? QStringLiteral(", CTG ") + QString::number(c.nroCTG) : QString()),
                         false);
    } else if (anterior.isEmpty()) {
        evento(cpeID, operacion, QString(), QString(), QStringLiteral("Sin respuesta de la AFIP"));
    }
    t.commit();
    return cpeID;
}

// Closes every open send of this number. It runs inside the caller's transaction and takes the
// list fresh from the database.
void GestorCPE::cerrarPendientes(int sucursal, qint64 nroOrden, qint64 cpeID, const QString &texto, bool noOtorgada)
{
    Db &db = ctx_.td->db();
    for (const EnvioAgencia &p : pendientes()) {
        if (p.sucursal != sucursal || p.nroOrden != nroOrden)
            continue;
        const bool autorizacion = p.operacion == QLatin1String(kAutorizar);
        // noOtorgada marks all of them as not granted. Otherwise an authorization closes as done
        // and any other operation as settled by a look-up.
        const QString estado = noOtorgada ? kEnvioNoOtorgado : autorizacion ? kEnvioHecho : kEnvioConsultado;
        envios::cerrar(db, p.id, estado, texto, cpeID);
    }
}

// Returns silently when there is no header, leaving that case to the caller. A header numbered 0-0
// counts as carrying no number. The CTG is compared only when both sides know one. Example: asked
// for 00003-00000042 and answered for 00003-00000043, this throws SinRespuesta and nothing is
// stored.
void GestorCPE::comprobarCabecera(const std::optional<CabeceraRespuesta> &c, int sucursal, qint64 nroOrden,
                                  qint64 ctg) const
{
    if (!c)
        return;
    const bool otroNumero =
        (c->sucursal != 0 || c->nroOrden != 0) && (c->sucursal != sucursal || c->nroOrden != nroOrden);
    const bool otroCtg = ctg > 0 && c->nroCTG > 0 && c->nroCTG != ctg;
    if (otroNumero || otroCtg)
        throw SinRespuesta(
            QStringLiteral("La respuesta de la AFIP es para la Carta de Porte Electrónica ") +
            numeroCPE(c->sucursal, c->nroOrden) +
            (c->nroCTG > 0 ? QStringLiteral(" (CTG ") + QString::number(c->nroCTG) + QLatin1Char(')') : QString()) +
            QStringLiteral(" y no para la ") + numeroCPE(sucursal, nroOrden) +
            (ctg > 0 ? QStringLiteral(" (CTG ") + QString::number(ctg) + QLatin1Char(')') : QString()) +
            QStringLiteral(" pedida: no se guardó nada de ella."));
}

// Only positive plants and non-negative place ids are written back.
void GestorCPE::recordarPlantas(const AutorizarAutomotorSolicitud &s, const ReferenciasCPE &refs)
{
    // The agency accepted these plant numbers for the places: the places keep them for the next CPE.
    Db &db = ctx_.td->db();
    if (s.origen.operador && s.origen.operador->planta > 0 && refs.procedenciaID >= 0)
        db.exec(QStringLiteral("UPDATE Procedencias SET ProcedenciaPlanta=? WHERE ProcedenciaID=?"),
                {s.origen.operador->planta, refs.procedenciaID});
    if (s.destino.planta && *s.destino.planta > 0 && refs.lugarDestinoID >= 0)
        db.exec(QStringLiteral("UPDATE LugaresDestino SET LugarDestinoPlanta=? WHERE LugarDestinoID=?"),
                {*s.destino.planta, refs.lugarDestinoID});
}

// The event time is the current moment, stored through fechaBD. Empty states become NULL, so "no
// state" reads the same as in CPE.
void GestorCPE::evento(qint64 cpeID, const QString &operacion, const QString &anterior, const QString &estado,
                       const QString &texto)
{
    ctx_.td->db().exec(QStringLiteral("INSERT INTO CPEEventos (CPEEventoCPEID, CPEEventoFecha, CPEEventoOperacion, "
                                      "CPEEventoEstadoAnterior, CPEEventoEstado, CPEEventoTexto) VALUES (?,?,?,?,?,?)"),
                       {cpeID, fechaBD(QDateTime::currentDateTimeUtc()), operacion,
                        anterior.isEmpty() ? QVariant() : QVariant(anterior),
                        estado.isEmpty() ? QVariant() : QVariant(estado), texto});
}

// The row must belong to this holder, so another holder's id throws instead of reaching the
// service.
CartaPorte GestorCPE::cartaPorte(qint64 cpeID)
{
    const Rows r = ctx_.td->db().query(
        QStringLiteral("SELECT CPETipo, CPESucursal, CPENroOrden FROM CPE WHERE CPEID=? AND CPETitularID=?"),
        {cpeID, titularID_});
    if (r.isEmpty())
        throw Error(QStringLiteral("No existe esa Carta de Porte Electrónica."));
    CartaPorte c;
    c.tipoCPE = r.rows[0][0].toInt();
    c.sucursal = r.rows[0][1].toInt();
    c.nroOrden = r.rows[0][2].toLongLong();
    return c;
}

// Asks the agency for the row's current data and stores it. The stored CTG is also checked against
// the answer. An empty CTG turns into 0, and then only the number is compared.
void GestorCPE::actualizar(qint64 cpeID)
{
    const CartaPorte cp = cartaPorte(cpeID);
    ConsultarAutomotorSolicitud q;
    q.cuitSolicitante = cuit_.toLongLong();
    q.cartaPorte = cp;
    const FilaCPE f = fila(cpeID);
    const DetalleAutomotorRespuesta r = conTicket([&](CpePortType &c) {
        DetalleAutomotorRespuesta x = c.consultarCPEAutomotor(q);
        comprobarCabecera(x.cabecera, cp.sucursal, cp.nroOrden, f.ctg.toLongLong());
        return x;
    });
    // Errors, or an answer without the CPE, end in RechazoCPE. With no errors its message is the
    // fixed "not in the answer" text.
    if (!r.errores.isEmpty() || !r.cabecera) {
        RechazoCPE e(r.errores);
        // Only a row with no state, one whose authorization never got an answer, becomes "NA" on
        // code 800. A row that already had a state keeps it.
        if (e.tiene(QStringLiteral("800")) && f.estado.isEmpty()) {
            // A request whose outcome was unknown, and the agency's own word that it does not have it.
            Transaction t(ctx_.td->db());
            ctx_.td->db().exec(QStringLiteral("UPDATE CPE SET CPEEstado='NA' WHERE CPEID=?"), {cpeID});
            evento(cpeID, QStringLiteral("consultarCPEAutomotor"), QString(), QStringLiteral("NA"),
                   textoErrores(r.errores));
            cerrarPendientes(cp.sucursal, cp.nroOrden, cpeID,
                             QStringLiteral("La AFIP no la tiene: ") + textoErrores(r.errores), true);
            t.commit();
        }
        // Thrown after the commit, so callers see the rejection while the "NA" state stays
        // written.
        throw e;
    }
    guardarDetalle(cpeID, r, QStringLiteral("consultarCPEAutomotor"), nullptr, nullptr, {});
}

// A number this holder already has is refreshed in its row. Otherwise the agency's copy is stored
// as a new row with no references. Returns the row id.
qint64 GestorCPE::consultar(int sucursal, qint64 nroOrden)
{
    const qint64 propia = buscar(sucursal, nroOrden);
    if (propia >= 0) {
        actualizar(propia);
        return propia;
    }
    ConsultarAutomotorSolicitud q;
    q.cuitSolicitante = cuit_.toLongLong();
    q.cartaPorte = CartaPorte{kTipoAutomotor, sucursal, nroOrden};
    const DetalleAutomotorRespuesta r = conTicket([&](CpePortType &c) {
        DetalleAutomotorRespuesta x = c.consultarCPEAutomotor(q);
        comprobarCabecera(x.cabecera, sucursal, nroOrden, 0);
        return x;
    });
    if (!r.errores.isEmpty() || !r.cabecera)
        throw RechazoCPE(r.errores);
    return guardarDetalle(-1, r, QStringLiteral("consultarCPEAutomotor"), nullptr, nullptr, {});
}

// Looks a CPE up by CTG alone. The answer's own number is passed as the expected one, so only the
// CTG can fail the check. buscar then reuses an existing row, or gives -1 and a new row is
// inserted.
qint64 GestorCPE::consultarCTG(qint64 ctg)
{
    ConsultarAutomotorSolicitud q;
    q.cuitSolicitante = cuit_.toLongLong();
    q.nroCTG = ctg;
    const DetalleAutomotorRespuesta r = conTicket([&](CpePortType &c) {
        DetalleAutomotorRespuesta x = c.consultarCPEAutomotor(q);
        if (x.cabecera)
            comprobarCabecera(x.cabecera, x.cabecera->sucursal, x.cabecera->nroOrden, ctg);
        return x;
    });
    if (!r.errores.isEmpty() || !r.cabecera)
        throw RechazoCPE(r.errores);
    return guardarDetalle(buscar(r.cabecera->sucursal, r.cabecera->nroOrden), r,
                          QStringLiteral("consultarCPEAutomotor"), nullptr, nullptr, {});
}

// The common path of every state change after authorization. llamada builds and sends the request.
// ademas writes local changes in the same transaction as the new state. texto goes into the
// summary and the event.
void GestorCPE::cambioEstado(qint64 cpeID, const char *operacion,
                             const std::function<CartaPorteRespuesta(CpePortType &, const CartaPorte &)> &llamada,
                             const std::function<void(Db &)> &ademas, const QString &texto)
{
    const CartaPorte cp = cartaPorte(cpeID);
    const FilaCPE f = fila(cpeID);
    const QString numero = f.numero();
    // Any open send for this number blocks, and so does a missing ticket, before the send is
    // recorded.
    comprobarSinPendientes(cp.sucursal, cp.nroOrden);
    prepararTicket(false);
    Db &db = ctx_.td->db();
    EnvioAgencia e;
    e.agencia = kAgenciaCPE;
    e.operacion = QLatin1String(operacion);
    e.titularID = titularID_;
    e.sucursal = cp.sucursal;
    e.nroOrden = cp.nroOrden;
    e.referencia = numero;
    e.cpeID = cpeID;
    e.resumen = QLatin1String(operacion) + QStringLiteral(" de la Carta de Porte Electrónica ") + numero +
                (texto.isEmpty() ? QString() : QStringLiteral(": ") + texto);
    // Unlike autorizar, no row is created here. The CPE already exists, and only the send is
    // recorded before the call.
    const qint64 envio = envios::registrar(db, e);

    CartaPorteRespuesta r;
    QString motivo;
    try {
        r = conTicket([&](CpePortType &c) {
            CartaPorteRespuesta x = llamada(c, cp);
            comprobarCabecera(x.cabecera, cp.sucursal, cp.nroOrden, f.ctg.toLongLong());
            return x;
        });
        // Rejected: the send is closed and the row keeps its old state.
        if (!r.errores.isEmpty()) {
            envios::cerrarAparte(db, envio, kEnvioRechazado, textoErrores(r.errores));
            throw RechazoCPE(r.errores);
        }
        if (!r.cabecera)
            throw SinRespuesta(QStringLiteral("La respuesta de la AFIP no trae la Carta de Porte Electrónica."));
        Transaction t(db);
        const QString anterior =
            db.scalar(QStringLiteral("SELECT CPEEstado FROM CPE WHERE CPEID=?"), {cpeID}).toString();
        const CabeceraRespuesta &c = *r.cabecera;
        // coalesce keeps the earlier start date when the answer has none, because fechaBD turns an
        // invalid date into NULL.
        db.exec(QStringLiteral("UPDATE CPE SET CPEEstado=?, CPEFechaInicioEstado=coalesce(?, CPEFechaInicioEstado), "
                               "CPEFechaVencimiento=?, CPERespuesta=? WHERE CPEID=?"),
                {c.estado, fechaBD(c.fechaInicioEstado), fechaBD(c.fechaVencimiento), sinPdf(cliente_->ultimaRespuesta),
                 cpeID});
        // The CTG is overwritten only by a positive one.
        if (c.nroCTG > 0)
            db.exec(QStringLiteral("UPDATE CPE SET CPECTG=? WHERE CPEID=?"), {QString::number(c.nroCTG), cpeID});
        if (!r.pdf.isEmpty())
            db.exec(QStringLiteral("UPDATE CPE SET CPEPDF=? WHERE CPEID=?"), {r.pdf, cpeID});
        if (ademas)
            ademas(db);
        // The event holds the caller's text, or the agency's observations when the caller gave
        // none.
        evento(cpeID, QLatin1String(operacion), anterior, c.estado, texto.isEmpty() ? c.observaciones : texto);
        envios::cerrar(db, envio, kEnvioHecho, QStringLiteral("Estado según la AFIP: ") + nombreEstado(c.estado),
                       cpeID);
        t.commit();
        return;
    } catch (const NoEnviado &x) {
        envios::cerrarAparte(db, envio, kEnvioNoEnviado, x.message());
        throw Error(x.message() + QStringLiteral("\r\nEl pedido no llegó a la AFIP: puede repetir la operación."));
    } catch (const SinRespuesta &x) {
        motivo = x.message();
    } catch (const RechazoCPE &) {
        throw;
    } catch (const Cancelado &) {
        envios::cerrarAparte(db, envio, kEnvioNoEnviado, QStringLiteral("Sin ticket de acceso"));
        throw;
    } catch (const DbError &x) {
        motivo = QStringLiteral("La AFIP respondió pero no se pudo guardar su respuesta:\r\n") + x.message();
    } catch (const Error &x) {
        // The service's own fault: it refused the request.
        envios::cerrarAparte(db, envio, kEnvioRechazado, x.message());
        throw;
    }

    // Outcome unknown: what the agency holds now tells whether it was done; never sent twice.
    QString estado;
    try {
        actualizar(cpeID);
        estado = QStringLiteral("\r\nSegún la AFIP la Carta de Porte Electrónica ") + numero +
                 QStringLiteral(" está ahora ") + nombreEstado(fila(cpeID).estado) + QLatin1Char('.');
    } catch (const Error &x) {
        estado = QStringLiteral("\r\nNo se sabe si la AFIP registró la operación y no se pudo consultar el estado de "
                                "la Carta de Porte Electrónica ") +
                 numero + (x.message().isEmpty() ? QString() : QStringLiteral(" (") + x.message() + QLatin1Char(')')) +
                 QStringLiteral(".\r\nQuedó pendiente: no la repita. ") + comoResolver(numero);
    }
    // Every path that reaches here throws. Only the successful branch above returns.
    throw Error(motivo + estado);
}

void GestorCPE::anular(qint64 cpeID)
{
    cambioEstado(cpeID, "anularCPE", [](CpePortType &c, const CartaPorte &cp) {
        AnularCPESolicitud s;
        s.cartaPorte = cp;
        return c.anularCPE(s);
    });
}

void GestorCPE::confirmarArribo(qint64 cpeID)
{
    // Captures this for the holder's bare CUIT.
    cambioEstado(cpeID, "confirmarArriboCPE", [this](CpePortType &c, const CartaPorte &cp) {
        return c.confirmarArriboCPE(SolicitanteCartaPorte{cuit_.toLongLong(), cp});
    });
}

void GestorCPE::descargadoDestino(qint64 cpeID)
{
    cambioEstado(cpeID, "descargadoDestinoCPE", [this](CpePortType &c, const CartaPorte &cp) {
        return c.descargadoDestinoCPE(SolicitanteCartaPorte{cuit_.toLongLong(), cp});
    });
}

// The kilos are checked before any send is recorded. Bruto 30000 with tara 12000 passes. Tara
// 30000 with bruto 30000 fails because tara must be smaller.
void GestorCPE::confirmacionDefinitiva(qint64 cpeID, int bruto, int tara)
{
    if (bruto < 1 || bruto > 88000 || tara < 1 || tara > 88000 || tara >= bruto)
        throw Error(QStringLiteral("Los kilos de descarga no son válidos: el bruto y la tara van de 1 a 88.000 kg y "
                                   "la tara debe ser menor que el bruto."));
    cambioEstado(
        cpeID, "confirmacionDefinitivaCPEAutomotor",
        [&](CpePortType &c, const CartaPorte &cp) {
            ConfirmacionAutomotorSolicitud s;
            s.cuitSolicitante = cuit_.toLongLong();
            s.cartaPorte = cp;
            s.pesoBrutoDescarga = bruto;
            s.pesoTaraDescarga = tara;
            return c.confirmacionDefinitivaCPEAutomotor(s);
        },
        [&](Db &db) {
            db.exec(QStringLiteral("UPDATE CPE SET CPEBrutoDescarga=?, CPETaraDescarga=? WHERE CPEID=?"),
                    {bruto, tara, cpeID});
        });
}

void GestorCPE::informarContingencia(qint64 cpeID, const QString &concepto, const QString &descripcion)
{
    cambioEstado(cpeID, "informarContingencia", [&](CpePortType &c, const CartaPorte &cp) {
        InformarContingenciaSolicitud s;
        s.cartaPorte = cp;
        s.contingencia.concepto = concepto;
        // A blank description is omitted. Otherwise it is trimmed and cut to 140 characters.
        if (!descripcion.trimmed().isEmpty())
            s.contingencia.descripcion = descripcion.trimmed().left(140);
        return c.informarContingencia(s);
    });
}

void GestorCPE::cerrarContingencia(qint64 cpeID, const QString &concepto, const QString &descripcion)
{
    cambioEstado(cpeID, "cerrarContingenciaCPE", [&](CpePortType &c, const CartaPorte &cp) {
        CerrarContingenciaSolicitud s;
        s.cartaPorte = cp;
        s.concepto = concepto;
        // Concept "A" adds an empty reactivation and "C" adds a deactivation reason with the
        // trimmed description, or none. Any other concept sends neither.
        if (concepto == QLatin1String("A"))
            s.reactivacionDestino = ReactivacionDestino{};
        else if (concepto == QLatin1String("C"))
            s.motivoDesactivacionCP = Contingencia{
                QStringLiteral("C"), descripcion.trimmed().isEmpty() ? std::optional<QString>()
                                                                     : std::optional<QString>(descripcion.trimmed())};
        return c.cerrarContingenciaCPE(s);
    });
}

void GestorCPE::rechazo(qint64 cpeID, const QString &observaciones)
{
    // Trimmed and cut to 100 characters once, so the request and the event text agree. When it is
    // empty, no observations are sent and the event takes the agency's.
    const QString obs = observaciones.trimmed().left(100);
    cambioEstado(
        cpeID, "rechazoCPE",
        [&](CpePortType &c, const CartaPorte &cp) {
            RechazoSolicitud s;
            s.cuitSolicitante = cuit_.toLongLong();
            s.cartaPorte = cp;
            if (!obs.isEmpty())
                s.rechazoObservaciones = obs;
            return c.rechazoCPE(s);
        },
        {}, obs);
}

// Negative ids are stored as NULL. The recipient changes only when one was chosen. Departure, km
// and turn follow the new trip, and the accepted plant stays with the place.
void GestorCPE::guardarDestino(Db &db, qint64 cpeID, const CambioDestinoCPE &c, const DestinoSolicitud &d)
{
    db.exec(QStringLiteral("UPDATE CPE SET CPEDestinoID=?, CPELugarDestinoID=?, CPELugarDestinoPlanta=? WHERE CPEID=?"),
            {c.destinoID >= 0 ? QVariant(c.destinoID) : QVariant(),
             c.lugarDestinoID >= 0 ? QVariant(c.lugarDestinoID) : QVariant(),
             d.planta ? QVariant(*d.planta) : QVariant(), cpeID});
    if (c.destinatarioID >= 0)
        db.exec(QStringLiteral("UPDATE CPE SET CPEDestinatarioID=? WHERE CPEID=?"), {c.destinatarioID, cpeID});
    db.exec(QStringLiteral("UPDATE CPE SET CPEFechaPartida=?, CPEKm=?, CPETurno=? WHERE CPEID=?"),
            {fechaBD(c.transporte.fechaHoraPartida), c.transporte.kmRecorrer,
             c.transporte.codigoTurno.value_or(QString()), cpeID});
    // The plant the agency accepted stays with the place.
    if (d.planta && c.lugarDestinoID >= 0)
        db.exec(QStringLiteral("UPDATE LugaresDestino SET LugarDestinoPlanta=? WHERE LugarDestinoID=?"),
                {*d.planta, c.lugarDestinoID});
}

namespace
{

// Example: plant 12, locality 5, province 1, 300 km gives "Planta 12, localidad 5 (provincia 1),
// 300 km". Without a plant it starts with "Campo".
QString textoDestino(const DestinoSolicitud &d, const TransporteCambio &t)
{
    return (d.planta ? QStringLiteral("Planta %1").arg(*d.planta) : QStringLiteral("Campo")) +
           QStringLiteral(", localidad %1 (provincia %2), %3 km")
               .arg(d.codLocalidad)
               .arg(d.codProvincia)
               .arg(t.kmRecorrer);
}

} // namespace

void GestorCPE::desvio(qint64 cpeID, const CambioDestinoCPE &c)
{
    // The destination is built from the tables before cambioEstado. It is shared by the request
    // and by guardarDestino, so both use the same plant.
    const DestinoSolicitud d = destinoCambio(ctx_.td->db(), c);
    cambioEstado(
        cpeID, "desvioCPEAutomotor",
        [&](CpePortType &cl, const CartaPorte &cp) {
            DesvioAutomotorSolicitud s;
            s.cuitSolicitante = cuit_.toLongLong();
            s.cartaPorte = cp;
            // A missing plant is sent as 0.
            s.destino = DestinoDesvio{d.cuit, d.codProvincia, d.codLocalidad, d.planta.value_or(0), d.esDestinoCampo};
            s.transporte = c.transporte;
            return cl.desvioCPEAutomotor(s);
        },
        [&](Db &db) { guardarDestino(db, cpeID, c, d); }, textoDestino(d, c.transporte));
}

void GestorCPE::regresoOrigen(qint64 cpeID, const TransporteCambio &t)
{
    cambioEstado(
        cpeID, "regresoOrigenCPEAutomotor",
        [&](CpePortType &cl, const CartaPorte &cp) {
            // The new trip's departure, km and turn are stored with the new state.
            return cl.regresoOrigenCPEAutomotor(RegresoOrigenSolicitud{cp, t});
        },
        [&](Db &db) {
            db.exec(QStringLiteral("UPDATE CPE SET CPEFechaPartida=?, CPEKm=?, CPETurno=? WHERE CPEID=?"),
                    {fechaBD(t.fechaHoraPartida), t.kmRecorrer, t.codigoTurno.value_or(QString()), cpeID});
        },
        QStringLiteral("Regreso a origen, %1 km").arg(t.kmRecorrer));
}

void GestorCPE::nuevoDestinoDestinatario(qint64 cpeID, const CambioDestinoCPE &c)
{
    const DestinoSolicitud d = destinoCambio(ctx_.td->db(), c);
    const DefParte &dd = defParte(Parte::Destinatario);
    // The recipient's CUIT is looked up from its parts table. When it is 0, because none was
    // chosen or its CUIT is not valid, the request leaves the recipient out.
    const qint64 destinatario = cuitParte(ctx_.td->db(), dd.tabla, dd.cuit, dd.id, c.destinatarioID);
    cambioEstado(
        cpeID, "nuevoDestinoDestinatarioCPEAutomotor",
        [&](CpePortType &cl, const CartaPorte &cp) {
            NuevoDestinoDestinatarioSolicitud s;
            s.cartaPorte = cp;
            s.destino = d;
            if (destinatario > 0)
                s.destinatario = Cuit{destinatario};
            s.transporte = c.transporte;
            return cl.nuevoDestinoDestinatarioCPEAutomotor(s);
        },
        [&](Db &db) { guardarDestino(db, cpeID, c, d); }, textoDestino(d, c.transporte));
}

void GestorCPE::editar(qint64 cpeID, const EditarAutomotorSolicitud &s, const ReferenciasCPE &refs)
{
    // An edit needs the CTG already stored. A row that was never answered must be refreshed first.
    const QString ctg = fila(cpeID).ctg;
    if (ctg.toLongLong() <= 0)
        throw Error(QStringLiteral("La Carta de Porte Electrónica no tiene CTG: actualícela antes de modificarla."));
    // A copy is made so the stored CTG can be set without touching the caller's request.
    EditarAutomotorSolicitud e = s;
    e.nroCTG = ctg.toLongLong();
    cambioEstado(
        cpeID, "editarCPEAutomotor", [&](CpePortType &cl, const CartaPorte &) { return cl.editarCPEAutomotor(e); },
        [&](Db &db) {
            // Negative ids become NULL. Every listed column is overwritten, so the references must
            // describe the whole CPE and not only what changed.
            const auto idv = [](qint64 v) { return v >= 0 ? QVariant(v) : QVariant(); };
            db.exec(QStringLiteral("UPDATE CPE SET CPEIntermediarioID=?, CPERemitenteID=?, CPECorredorID=?, "
                                   "CPECorredorVendedorID=?, CPEDestinatarioID=?, CPEChoferID=?, CPETransportistaID=?, "
                                   "CPEDestinoID=?, CPELugarDestinoID=?, CPELugarDestinoPlanta=?, CPEGranoID=?, "
                                   "CPECosecha=?, CPEBruto=?, CPECamion=?, CPEAcoplado=?, CPEKm=?, CPEObservaciones=?, "
                                   "CPERemitenteSecundario2CUIT=? WHERE CPEID=?"),
                    {idv(refs.intermediarioID), idv(refs.remitenteID), idv(refs.corredorID),
                     idv(refs.corredorVendedorID), idv(refs.destinatarioID), idv(refs.choferID),
                     idv(refs.transportistaID), idv(refs.destinoID), idv(refs.lugarDestinoID),
                     e.destino.planta ? QVariant(*e.destino.planta) : QVariant(), idv(refs.granoID), refs.cosecha,
                     e.pesoBruto, e.dominio.value(0), e.dominio.value(1),
                     e.kmRecorrer ? QVariant(*e.kmRecorrer) : QVariant(), e.observaciones.value_or(QString()),
                     cuitTexto(e.cuitRemitenteComercialVentaSecundaria2), cpeID});
            if (e.destino.planta && refs.lugarDestinoID >= 0)
                db.exec(QStringLiteral("UPDATE LugaresDestino SET LugarDestinoPlanta=? WHERE LugarDestinoID=?"),
                        {*e.destino.planta, refs.lugarDestinoID});
        },
        QStringLiteral("Datos modificados"));
}

// Settles open sends of one number. An existing row is refreshed, and otherwise the agency's copy
// is fetched and stored. Returns a message for the user and throws when nothing is pending.
QString GestorCPE::resolver(int sucursal, qint64 nroOrden)
{
    const QString numero = numeroCPE(sucursal, nroOrden);
    const auto pendiente = [&] {
        for (const EnvioAgencia &p : pendientes())
            if (p.sucursal == sucursal && p.nroOrden == nroOrden)
                return true;
        return false;
    };
    if (!pendiente())
        throw Error(QStringLiteral("La Carta de Porte Electrónica ") + numero +
                    QStringLiteral(" no tiene operaciones pendientes con la AFIP."));
    qint64 id = buscar(sucursal, nroOrden);
    try {
        if (id >= 0)
            actualizar(id);
        else
            id = consultar(sucursal, nroOrden);
    } catch (const RechazoCPE &e) {
        if (!e.tiene(QStringLiteral("800")))
            throw;
        // With no row, actualizar could not close the sends, so they are closed here as not
        // granted.
        if (id < 0) {
            Transaction t(ctx_.td->db());
            cerrarPendientes(sucursal, nroOrden, -1, QStringLiteral("La AFIP no la tiene: ") + textoErrores(e.errores),
                             true);
            t.commit();
        }
        // Still pending means actualizar found a row that already had a state and did not close
        // its sends. The rejection is passed on.
        if (pendiente())
            throw;
        return QStringLiteral("La AFIP no tiene la Carta de Porte Electrónica ") + numero +
               QStringLiteral(": no fue autorizada.");
    }
    const FilaCPE f = fila(id);
    return QStringLiteral("La Carta de Porte Electrónica ") + numero + QStringLiteral(" está en la AFIP: ") +
           nombreEstado(f.estado) + (f.ctg.isEmpty() ? QString() : QStringLiteral(", CTG ") + f.ctg) +
           QStringLiteral(". Quedó guardada.");
}

// The newest row wins when several share the number. The result is -1 when the query gives no
// value.
qint64 GestorCPE::buscar(int sucursal, qint64 nroOrden)
{
    const QVariant v = ctx_.td->db().scalar(QStringLiteral("SELECT CPEID FROM CPE WHERE CPETitularID=? AND "
                                                           "CPESucursal=? AND CPENroOrden=? ORDER BY CPEID DESC"),
                                            {titularID_, sucursal, nroOrden});
    return v.isValid() ? v.toLongLong() : -1;
}

// An id with no row gives a default FilaCPE, with an empty state and CTG.
FilaCPE GestorCPE::fila(qint64 cpeID)
{
    const Rows r = ctx_.td->db().query(
        QStringLiteral("SELECT CPEID, CPESucursal, CPENroOrden, CPECTG, CPEEstado, CPEFechaEmision, "
                       "CPEFechaInicioEstado, CPEFechaVencimiento, CPEFechaPartida FROM CPE WHERE CPEID=?"),
        {cpeID});
    FilaCPE f;
    if (r.isEmpty())
        return f;
    const QVariantList &x = r.rows[0];
    f.id = x[0].toLongLong();
    f.sucursal = x[1].toInt();
    f.nroOrden = x[2].toLongLong();
    f.ctg = x[3].toString();
    f.estado = x[4].toString();
    f.emision = leerFechaBD(x[5]);
    f.inicioEstado = leerFechaBD(x[6]);
    f.vencimiento = leerFechaBD(x[7]);
    f.partida = leerFechaBD(x[8]);
    return f;
}

// A NULL or missing PDF gives an empty array.
QByteArray GestorCPE::pdf(qint64 cpeID)
{
    return ctx_.td->db().scalar(QStringLiteral("SELECT CPEPDF FROM CPE WHERE CPEID=?"), {cpeID}).toByteArray();
}

QList<FilaCPE> GestorCPE::listar(const QString &estado)
{
    // An empty estado lists every state. The same value is bound twice, once for the test and once
    // for the comparison.
    const Rows r =
        ctx_.td->db().query(QStringLiteral("SELECT CPEID FROM CPE WHERE CPETitularID=? AND (?='' OR CPEEstado=?) "
                                           "ORDER BY CPESucursal DESC, CPENroOrden DESC, CPEID DESC"),
                            {titularID_, estado, estado});
    QList<FilaCPE> out;
    // Each row is read again through fila, one query per CPE, so list and detail share the same
    // conversion.
    for (const QVariantList &x : r.rows)
        out << fila(x[0].toLongLong());
    return out;
}

} // namespace tolvex::cpe
