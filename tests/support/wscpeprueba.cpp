/*
 * Answers the WSAA and WSCPE SOAP calls of waybill tests as the handler of a TlsTestServer.
 * atender() sends LoginCms paths to a ticket answer. For any other path it parses the envelope and
 * takes the Body's first element as the operation, recording it, the raw body and the token. It
 * then checks the SOAPAction, applies the one-shot knobs and validates the element against
 * esquema() through valida() before choosing an answer. Authorisations are stored in cpes under
 * the (sucursal, nroOrden) key, and later state changes edit those entries through the cambios
 * table.
 */
#include "support/wscpeprueba.h"

#include "afip/soap.h"
#include "support/agenciaprueba.h"

#include <QList>

namespace tolvex::test
{

namespace
{

// The service namespace, used for the ns2 prefix of every answer and as the prefix that each
// expected SOAPAction must carry.
const QByteArray kNs = "https://serviciosjava.afip.gob.ar/wscpe/";

// The service's sequences, written from its published description: element, min, max and the
// sequence of a complex child (empty for a simple value).
struct Campo {
    const char *nombre;
    int min;
    int max;
    // Key of another sequence in esquema() for a complex child; an empty string marks a simple
    // value, which valida() requires to carry text.
    const char *tipo;
};

// Built once on first use and shared by every call. Keys are request body elements ("...Req") and
// the sequence names that Campo::tipo refers to. "dummy" has an empty sequence, so only a node
// without children passes it.
const QMap<QString, QList<Campo>> &esquema()
{
    static const QMap<QString, QList<Campo>> e{
        {"auth", {{"token", 1, 1, ""}, {"sign", 1, 1, ""}, {"cuitRepresentada", 1, 1, ""}}},
        {"cartaPorte", {{"tipoCPE", 1, 1, ""}, {"sucursal", 1, 1, ""}, {"nroOrden", 1, 1, ""}}},
        {"ConsultarUltNroOrdenReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "ultimo"}}},
        {"ultimo", {{"sucursal", 1, 1, ""}, {"tipoCPE", 1, 1, ""}}},
        {"AutorizarCPEAutomotorReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "autorizar"}}},
        {"autorizar",
         {{"cabecera", 1, 1, "cabecera"},
          {"origen", 1, 1, "origen"},
          {"correspondeRetiroProductor", 1, 1, ""},
          {"esSolicitanteCampo", 1, 1, ""},
          {"retiroProductor", 0, 1, "retiro"},
          {"intervinientes", 0, 1, "intervinientes"},
          {"datosCarga", 1, 1, "datosCarga"},
          {"destino", 1, 1, "destino"},
          {"destinatario", 1, 1, "destinatario"},
          {"transporte", 1, 1, "transporte"},
          {"observaciones", 0, 1, ""}}},
        {"cabecera",
         {{"tipoCP", 1, 1, ""}, {"cuitSolicitante", 1, 1, ""}, {"sucursal", 1, 1, ""}, {"nroOrden", 1, 1, ""}}},
        {"origen", {{"operador", 0, 1, "operador"}, {"productor", 0, 1, "productor"}}},
        {"operador", {{"codProvincia", 1, 1, ""}, {"codLocalidad", 1, 1, ""}, {"planta", 1, 1, ""}}},
        {"productor",
         {{"codProvincia", 1, 1, ""},
          {"codLocalidad", 1, 1, ""},
          {"nroRenspa", 0, 1, ""},
          {"coordenadasGPS", 0, 1, ""}}},
        {"retiro", {{"cuitRemitenteComercialProductor", 1, 1, ""}}},
        {"intervinientes",
         {{"cuitRemitenteComercialVentaPrimaria", 0, 1, ""},
          {"cuitRemitenteComercialVentaSecundaria", 0, 1, ""},
          {"cuitRemitenteComercialVentaSecundaria2", 0, 1, ""},
          {"cuitMercadoATermino", 0, 1, ""},
          {"cuitCorredorVentaPrimaria", 0, 1, ""},
          {"cuitCorredorVentaSecundaria", 0, 1, ""},
          {"cuitRepresentanteEntregador", 0, 1, ""},
          {"cuitRepresentanteRecibidor", 0, 1, ""}}},
        {"datosCarga",
         {{"codGrano", 1, 1, ""},
          {"cosecha", 1, 1, ""},
          {"semilla", 0, 1, ""},
          {"pesoBruto", 1, 1, ""},
          {"pesoTara", 1, 1, ""}}},
        {"destino",
         {{"cuit", 1, 1, ""},
          {"esDestinoCampo", 1, 1, ""},
          {"codProvincia", 1, 1, ""},
          {"codLocalidad", 1, 1, ""},
          {"planta", 0, 1, ""}}},
        {"destinatario", {{"cuit", 1, 1, ""}}},
        {"transporte",
         {{"cuitTransportista", 1, 1, ""},
          {"dominio", 1, 9, ""},
          {"fechaHoraPartida", 1, 1, ""},
          {"kmRecorrer", 1, 1, ""},
          {"codigoTurno", 0, 1, ""},
          {"cuitChofer", 1, 1, ""},
          {"tarifa", 0, 1, ""},
          {"cuitPagadorFlete", 1, 1, ""},
          {"cuitIntermediarioFlete", 0, 1, ""},
          {"mercaderiaFumigada", 1, 1, ""}}},
        {"ConsultarCPEAutomotorReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "consultar"}}},
        {"consultar", {{"cuitSolicitante", 0, 1, ""}, {"cartaPorte", 0, 1, "cartaPorte"}, {"nroCTG", 0, 1, ""}}},
        {"AnularCPEReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "anular"}}},
        {"anular",
         {{"cartaPorte", 1, 1, "cartaPorte"}, {"anulacionMotivo", 0, 1, ""}, {"anulacionObservaciones", 0, 1, ""}}},
        {"ConfirmarArriboCPEReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "solicitante"}}},
        {"DescargadoDestinoCPEReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "solicitante"}}},
        {"solicitante", {{"cuitSolicitante", 1, 1, ""}, {"cartaPorte", 1, 1, "cartaPorte"}}},
        {"ConfirmacionDefinitivaCPEAutomotorReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "confirmacion"}}},
        {"confirmacion",
         {{"cuitSolicitante", 1, 1, ""},
          {"cartaPorte", 1, 1, "cartaPorte"},
          {"intervinientes", 0, 1, ""},
          {"pesoBrutoDescarga", 1, 1, ""},
          {"pesoTaraDescarga", 1, 1, ""}}},
        {"InformarContingenciaReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "informar"}}},
        {"informar", {{"cartaPorte", 1, 1, "cartaPorte"}, {"contingencia", 1, 1, "contingencia"}}},
        {"contingencia", {{"concepto", 1, 1, ""}, {"descripcion", 0, 1, ""}}},
        {"CerrarContingenciaCPEReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "cerrar"}}},
        {"cerrar",
         {{"cartaPorte", 1, 1, "cartaPorte"},
          {"concepto", 1, 1, ""},
          {"reactivacionDestino", 0, 1, ""},
          {"motivoDesactivacionCP", 0, 1, "contingencia"}}},
        {"RechazoCPEReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "rechazo"}}},
        {"rechazo",
         {{"cuitSolicitante", 1, 1, ""},
          {"cartaPorte", 1, 1, "cartaPorte"},
          {"rechazoMotivo", 0, 1, ""},
          {"rechazoObservaciones", 0, 1, ""}}},
        {"DesvioCPEAutomotorReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "desvio"}}},
        {"desvio",
         {{"cuitSolicitante", 1, 1, ""},
          {"cartaPorte", 1, 1, "cartaPorte"},
          {"destino", 1, 1, "destinoDesvio"},
          {"transporte", 1, 1, "transporteCambio"}}},
        {"destinoDesvio",
         {{"cuit", 1, 1, ""},
          {"codProvincia", 1, 1, ""},
          {"codLocalidad", 1, 1, ""},
          {"planta", 1, 1, ""},
          {"esDestinoCampo", 1, 1, ""}}},
        {"transporteCambio", {{"fechaHoraPartida", 1, 1, ""}, {"kmRecorrer", 1, 1, ""}, {"codigoTurno", 0, 1, ""}}},
        {"RegresoOrigenCPEAutomotorReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "regreso"}}},
        {"regreso", {{"cartaPorte", 1, 1, "cartaPorte"}, {"transporte", 1, 1, "transporteCambio"}}},
        {"NuevoDestinoDestinatarioCPEAutomotorReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "nuevoDestino"}}},
        {"nuevoDestino",
         {{"cartaPorte", 1, 1, "cartaPorte"},
          {"destino", 1, 1, "destino"},
          {"destinatario", 0, 1, "destinatario"},
          {"transporte", 1, 1, "transporteCambio"}}},
        {"EditarCPEAutomotorReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "editar"}}},
        {"editar",
         {{"nroCTG", 1, 1, ""},
          {"cuitRemitenteComercialVentaPrimaria", 0, 1, ""},
          {"cuitRemitenteComercialVentaSecundaria", 0, 1, ""},
          {"cuitRemitenteComercialVentaSecundaria2", 0, 1, ""},
          {"cuitCorredorVentaPrimaria", 0, 1, ""},
          {"cuitCorredorVentaSecundaria", 0, 1, ""},
          {"cuitDestinatario", 1, 1, ""},
          {"cuitChofer", 1, 1, ""},
          {"cuitTransportista", 1, 1, ""},
          {"destino", 1, 1, "destino"},
          {"cosecha", 0, 1, ""},
          {"pesoBruto", 1, 1, ""},
          {"codGrano", 1, 1, ""},
          {"dominio", 0, 9, ""},
          {"kmRecorrer", 0, 1, ""},
          {"tarifa", 0, 1, ""},
          {"observaciones", 0, 1, ""}}},
        {"ConsultarPlantasReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "plantas"}}},
        {"plantas", {{"cuit", 1, 1, ""}}},
        {"ConsultarLocalidadesPorProvinciaReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "localidades"}}},
        {"localidades", {{"codProvincia", 1, 1, ""}}},
        {"ConsultarCPEPorDestinoReq", {{"auth", 1, 1, "auth"}, {"solicitud", 1, 1, "porDestino"}}},
        {"porDestino",
         {{"planta", 1, 1, ""},
          {"fechaPartidaDesde", 1, 1, ""},
          {"fechaPartidaHasta", 1, 1, ""},
          {"tipoCartaPorte", 0, 1, ""}}},
        {"ConsultarProvinciasReq", {{"auth", 1, 1, "auth"}}},
        {"dummy", {}},
    };
    return e;
}

// Walks n's children once, in order, matching each Campo in turn against a run of same-named
// children of at most max length, and recursing for complex types. An unknown tipo fails. Example:
// token, sign, cuitRepresentada passes "auth"; sign before token fails, because token then matches
// zero times against a min of 1.
bool valida(const XmlNodo &n, const QString &tipo)
{
    const auto it = esquema().find(tipo);
    if (it == esquema().end())
        return false;
    int i = 0;
    for (const Campo &c : *it) {
        int k = 0;
        // The match is greedy with no backtracking: a run of one name is taken for the first Campo
        // of that name, up to its max.
        while (i < n.hijos.size() && n.hijos[i].nombre == QLatin1String(c.nombre) && k < c.max) {
            const QString sub = QString::fromLatin1(c.tipo);
            if (!sub.isEmpty() && !valida(n.hijos[i], sub))
                return false;
            // A simple element with neither children nor non-blank text is refused, except
            // directly under a "cerrar" node.
            if (sub.isEmpty() && n.hijos[i].hijos.isEmpty() && n.hijos[i].texto.trimmed().isEmpty() &&
                tipo != QLatin1String("cerrar"))
                return false; // a simple value sent empty
            ++i;
            ++k;
        }
        if (k < c.min)
            return false;
    }
    // Every child must have been consumed, so an unknown, repeated or misplaced element fails even
    // when all required fields were found.
    return i == n.hijos.size();
}

// Builds a SOAP 1.1 Client fault with the escaped text as faultstring and passes it to
// sobreRespuesta.
QByteArray fault(const QString &texto)
{
    return sobreRespuesta("<soap:Fault xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><faultcode>soap:Client"
                          "</faultcode><faultstring>" +
                          texto.toHtmlEscaped().toUtf8() + "</faultstring></soap:Fault>");
}

// Renders the time at a fixed UTC−3 offset with no zone suffix; for example 15:00:00 UTC is
// written as 12:00:00 on the same date.
QByteArray fecha(const QDateTime &d)
{
    return d.toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
}

// Wraps the value in the element without escaping it, so callers escape free text themselves, as
// errores() does for the description.
QByteArray el(const char *n, const QByteArray &v) { return QByteArray("<") + n + '>' + v + "</" + n + '>'; }
QByteArray el(const char *n, qint64 v) { return el(n, QByteArray::number(v)); }

// Tail appended after an answer's content: an empty errores element followed by fixed metadata.
const QByteArray kFin = "<errores/><metadata><servidor>vivaldi</servidor><fechaHora>2021-11-28T23:14:28</fechaHora>"
                        "</metadata>";

// Used instead of kFin when an answer carries an error: one error with the given code and the
// escaped description, followed by the same metadata as kFin.
QByteArray errores(const QString &codigo, const QString &descripcion)
{
    return "<errores><error>" + el("codigo", codigo.toUtf8()) +
           el("descripcion", descripcion.toHtmlEscaped().toUtf8()) +
           "</error></errores><metadata><servidor>vivaldi</servidor><fechaHora>2021-11-28T23:14:28</fechaHora>"
           "</metadata>";
}

// Null-tolerant: a null node or a missing child gives an empty QString, which then converts to 0
// through toInt and toLongLong.
QString texto(const XmlNodo *n, QStringView hijo)
{
    const XmlNodo *h = n ? n->buscar(hijo) : nullptr;
    return h ? h->texto.trimmed() : QString();
}

} // namespace

// op is the operation without "Req"; for example "AutorizarCPEAutomotor" yields an
// ns2:AutorizarCPEAutomotorResp element that holds respuesta.
QByteArray respuestaCPE(const QString &op, const QByteArray &respuesta)
{
    const QByteArray nombre = op.toUtf8();
    return sobreRespuesta("<ns2:" + nombre + "Resp xmlns:ns2=\"" + kNs + "\"><respuesta>" + respuesta +
                          "</respuesta></ns2:" + nombre + "Resp>");
}

// The PDF holds every one of the 256 byte values between its header and trailer, so base64 answers
// carry all byte values. The handler captures this, and server is a member, so the server never
// outlives the object it calls back into.
WscpePrueba::WscpePrueba()
{
    pdf = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    for (int i = 0; i < 256; ++i)
        pdf.append(char(i));
    pdf += "\nCarta de Porte Electronica\n%%EOF\n";
    sntp.hora = QDateTime::currentDateTimeUtc();
    server.setHandler([this](const TlsTestServer::Request &r) { return atender(r); });
}

// The variables are set for the whole process, so they affect every later read of them until
// changed; the timeout values are written as strings.
void WscpePrueba::apuntar() const
{
    qputenv("TOLVEX_AFIP_WSAA", ("https://" + server.hostPort() + "/ws/services/LoginCms").toUtf8());
    qputenv("TOLVEX_AFIP_WSCPE", ("https://" + server.hostPort() + "/wscpe/services/soap").toUtf8());
    qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
    qputenv("TOLVEX_AFIP_SNTP", sntp.hostPort().toUtf8());
    qputenv("TOLVEX_AFIP_SNTPTIMEOUT", "1000");
    qputenv("TOLVEX_CPE_TIMEOUT", "1500");
}

// Searches from the newest entry backwards. operaciones and cuerpos are appended together in
// atender(), so their indexes match. An operation never received gives an empty QByteArray.
QByteArray WscpePrueba::ultimo_pedido(const QString &elemento) const
{
    for (int i = operaciones.size() - 1; i >= 0; --i)
        if (operaciones[i] == elemento)
            return cuerpos[i];
    return {};
}

TlsTestServer::Response WscpePrueba::atender(const TlsTestServer::Request &r)
{
    const QByteArray xml = "text/xml;charset=UTF-8";
    // Ticket requests are matched by path before any parsing and are not recorded in operaciones.
    // Each one raises tickets, so the token and sign are numbered per ticket, valid from a minute
    // ago to twelve hours ahead.
    if (r.path.endsWith(QLatin1String("LoginCms"))) {
        ++tickets;
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        return {200, xml,
                respuestaLoginCms(QStringLiteral("TOKEN%1").arg(tickets), QStringLiteral("SIGN%1").arg(tickets),
                                  ahora.addSecs(-60), ahora.addSecs(12 * 3600))};
    }
    XmlNodo env;
    const XmlNodo *cuerpo = nullptr;
    // True only when the body parses as XML and has a Body child.
    const bool sobre = leerXml(r.body, env) && env.hijo(u"Body");
    if (sobre && !env.hijo(u"Body")->hijos.isEmpty())
        cuerpo = &env.hijo(u"Body")->hijos.first();
    // dummy's request message has no parts (an empty Body); SOAPAction names it.
    const XmlNodo vacio{QStringLiteral("dummy"), {}, {}};
    const bool accionDummy = QString::fromUtf8(r.headers.value("soapaction")).remove(QLatin1Char('"')) ==
                             QString::fromUtf8(kNs) + QLatin1String("dummy");
    // An empty Body counts as dummy only when the unquoted SOAPAction names dummy; an explicit
    // <dummy> element in the Body is refused, because the dummy request message has no parts.
    if (sobre && !cuerpo && accionDummy)
        cuerpo = &vacio;
    else if (cuerpo && cuerpo->nombre == QLatin1String("dummy"))
        cuerpo = nullptr;
    // Requests without a body element get a schema fault and are not recorded.
    if (!cuerpo)
        return {500, xml, fault(QStringLiteral("Error en la validacion del esquema XML"))};
    const QString elemento = cuerpo->nombre;
    // Recorded before any knob or check, so refused calls still appear. tokens gets an empty entry
    // when the element has no auth child, as with dummy.
    operaciones << elemento;
    cuerpos << r.body;
    tokens << texto(cuerpo->hijo(u"auth"), u"token");
    // Status 0 makes TlsTestServer hold the connection without answering; this knob stays set
    // until the test clears it.
    if (callarTodo)
        return {0, xml, {}};

    // SOAPAction: the namespace and the operation's name.
    QString op = elemento;
    if (op.endsWith(QLatin1String("Req")))
        op.chop(3);
    // Example: "AutorizarCPEAutomotorReq" is chopped to "AutorizarCPEAutomotor", and the expected
    // action is kNs followed by "autorizarCPEAutomotor".
    const QString accion = QString::fromUtf8(kNs) + op.left(1).toLower() + op.mid(1);
    if (QString::fromUtf8(r.headers.value("soapaction")).remove(QLatin1Char('"')) != accion)
        return {500, xml, fault(QStringLiteral("Error en la autenticacion: operacion no reconocida"))};
    // One-shot, cleared as it fires, and checked before schema validation. It never fires on
    // dummy, so a dummy call leaves it pending.
    if (vencerToken && elemento != QLatin1String("dummy")) {
        vencerToken = false;
        return {500, xml,
                fault(QStringLiteral("Error en la autenticacion: Token Vencido. Fecha y Hora de Vencimiento del Token "
                                     "Enviado: 08-11-2021 22:20:45  - Fecha y Hora Actual del Servidor: 11-11-2021 "
                                     "00:29:01"))};
    }
    // Runs after the SOAPAction check. It guarantees that every required child exists, which lets
    // the branches below dereference sol and its required children.
    if (!valida(*cuerpo, elemento))
        return {500, xml, fault(QStringLiteral("Error en la validacion del esquema XML"))};
    if (elemento == QLatin1String("dummy"))
        return {200, xml,
                sobreRespuesta("<ns2:DummyResp xmlns:ns2=\"" + kNs +
                               "\"><respuesta><appserver>Ok</appserver><authserver>Ok</authserver><dbserver>Ok"
                               "</dbserver></respuesta></ns2:DummyResp>")};

    // Null for ConsultarProvinciasReq, whose sequence has no solicitud; that branch never reads
    // it.
    const XmlNodo *sol = cuerpo->hijo(u"solicitud");
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    // tipoCartaPorte is fixed. fechaVencimiento is written only while the CPE holds a valid
    // expiry, which the state changes below set or clear.
    const auto cabecera = [&](const Cpe &c) {
        QByteArray x = "<cabecera>" + el("tipoCartaPorte", 74) + el("sucursal", c.sucursal) +
                       el("nroOrden", c.nroOrden) + el("nroCTG", c.ctg) + el("fechaEmision", fecha(c.emision)) +
                       el("estado", c.estado.toUtf8()) + el("fechaInicioEstado", fecha(c.inicioEstado));
        if (c.vencimiento.isValid())
            x += el("fechaVencimiento", fecha(c.vencimiento));
        return x + "</cabecera>";
    };
    // Fixed parties and locations around the CPE's own weights, plates, departure time and PDF.
    // Discharge weights appear only once brutoDescarga is nonzero, which happens when a CPE
    // reaches CN.
    const auto detalle = [&](const Cpe &c) {
        QByteArray d = cabecera(c) +
                       "<origen><cuit>20123456786</cuit><codProvincia>12</codProvincia>"
                       "<codLocalidad>14310</codLocalidad></origen>"
                       "<correspondeRetiroProductor>false</correspondeRetiroProductor><retiroProductor/>"
                       "<datosCarga><codGrano>23</codGrano>" +
                       el("pesoBruto", c.bruto) + el("pesoTara", c.tara) + "<cosecha>2526</cosecha>";
        if (c.brutoDescarga)
            d += el("pesoBrutoDescarga", c.brutoDescarga) + el("pesoTaraDescarga", c.taraDescarga);
        d += "</datosCarga><destino><cuit>30500000003</cuit><codProvincia>12</codProvincia><codLocalidad>14310"
             "</codLocalidad><planta>1938</planta></destino><destinatario><cuit>30500000003</cuit></destinatario>"
             "<transporte><cuitTransportista>20120372913</cuitTransportista>";
        for (const QString &dom : c.dominios)
            d += el("dominio", dom.toUtf8());
        d += el("fechaHoraPartida", fecha(c.partida)) +
             "<kmRecorrer>500</kmRecorrer><cuitChofer>20333333334</cuitChofer><tarifaReferencia>539.6"
             "</tarifaReferencia><mercaderiaFumigada>true</mercaderiaFumigada></transporte>";
        return d + el("pdf", pdf.toBase64()) + kFin;
    };
    // A write that was done, answered the way the knob says.
    const auto responder = [&](const QByteArray &cuerpoBueno, const Cpe &c) -> TlsTestServer::Response {
        const QString falla = fallaEscritura;
        fallaEscritura.clear();
        const QByteArray bueno = respuestaCPE(op, cuerpoBueno);
        if (falla == QLatin1String("504"))
            return {504, "text/html", "<html><body><h1>504 Gateway Time-out</h1></body></html>"};
        if (falla == QLatin1String("cortada"))
            return {200, xml, bueno, int(bueno.size() / 2)};
        if (falla == QLatin1String("reset"))
            return {-1, xml, {}};
        if (falla == QLatin1String("otra")) {
            Cpe otra = c;
            otra.nroOrden = c.nroOrden + 5;
            otra.ctg = c.ctg + 5;
            // Numbers the answer after a CPE whose order number and CTG are each 5 higher, and
            // sends only the header.
            return {200, xml, respuestaCPE(op, cabecera(otra) + kFin)};
        }
        if (falla == QLatin1String("tipo")) {
            QByteArray x = bueno;
            // Replaces the text of the exact nroOrden element; if the answer has no such element,
            // it goes out unchanged.
            x.replace("<nroOrden>" + QByteArray::number(c.nroOrden) + "</nroOrden>", "<nroOrden>cuarenta</nroOrden>");
            return {200, xml, x};
        }
        return {200, xml, bueno};
    };
    // Key into cpes from a cartaPorte node; a null node or missing fields give (0, 0).
    const auto clave = [&](const XmlNodo *cp) {
        return qMakePair(texto(cp, u"sucursal").toInt(), texto(cp, u"nroOrden").toLongLong());
    };

    if (elemento == QLatin1String("ConsultarUltNroOrdenReq"))
        return {200, xml, respuestaCPE(op, el("nroOrden", ultimo.value(texto(sol, u"sucursal").toInt())) + kFin)};
    if (elemento == QLatin1String("ConsultarProvinciasReq"))
        return {200, xml,
                respuestaCPE(op, "<provincia><codigo>1</codigo><descripcion>BUENOS AIRES</descripcion></provincia>"
                                 "<provincia><codigo>12</codigo><descripcion>SANTA FE</descripcion></provincia>" +
                                     kFin)};
    if (elemento == QLatin1String("ConsultarPlantasReq"))
        return {200, xml,
                respuestaCPE(op, "<planta><nroPlanta>1938</nroPlanta><codProvincia>12</codProvincia><codLocalidad>14310"
                                 "</codLocalidad><latitud>-33.74</latitud><longitud>-61.96</longitud></planta>"
                                 "<planta><nroPlanta>20455</nroPlanta><codProvincia>1</codProvincia><codLocalidad>"
                                 "6504</codLocalidad></planta>" +
                                     kFin)};
    if (elemento == QLatin1String("ConsultarLocalidadesPorProvinciaReq"))
        return {200, xml,
                respuestaCPE(op, texto(sol, u"codProvincia") == QLatin1String("12")
                                     ? "<localidad><codigo>14310</codigo><descripcion>VENADO TUERTO</descripcion>"
                                       "</localidad><localidad><codigo>14320</codigo><descripcion>ROSARIO"
                                       "</descripcion></localidad>" +
                                           kFin
                                     : kFin)};
    // Matches only when the requested plant text equals "1938" and the departure date, taken at
    // UTC−3, falls between desde and hasta inclusive. No match gives error 800.
    if (elemento == QLatin1String("ConsultarCPEPorDestinoReq")) {
        // The stored CPEs all go to plant 1938.
        const QDate desde = QDate::fromString(texto(sol, u"fechaPartidaDesde"), Qt::ISODate);
        const QDate hasta = QDate::fromString(texto(sol, u"fechaPartidaHasta"), Qt::ISODate);
        QByteArray lista;
        for (const Cpe &c : cpes) {
            const QDate d = c.partida.toOffsetFromUtc(-3 * 3600).date();
            if (texto(sol, u"planta") == QLatin1String("1938") && d >= desde && d <= hasta)
                lista += "<cartaPorte>" + el("tipoCartaPorte", 74) + el("nroCTG", c.ctg) +
                         el("fechaPartida", fecha(c.partida)) + el("estado", c.estado.toUtf8()) +
                         el("fechaUltimaModificacion", fecha(c.inicioEstado)) + "</cartaPorte>";
        }
        if (lista.isEmpty())
            return {200, xml,
                    respuestaCPE(op, errores(QStringLiteral("800"),
                                             QStringLiteral("No existen solicitudes para los parámetros indicados.")))};
        return {200, xml, respuestaCPE(op, lista + kFin)};
    }
    if (elemento == QLatin1String("AutorizarCPEAutomotorReq")) {
        // One-shot refusal checked before anything is stored, so a refused authorisation leaves
        // cpes and ultimo unchanged.
        if (!errorCodigo.isEmpty()) {
            const QByteArray e = errores(errorCodigo, errorDescripcion);
            errorCodigo.clear();
            return {200, xml, respuestaCPE(op, e)};
        }
        if (fallaEscritura == QLatin1String("perdida")) {
            // Lost before the agency acted on it.
            fallaEscritura.clear();
            return {504, "text/html", "<html><body><h1>504 Gateway Time-out</h1></body></html>"};
        }
        const XmlNodo *cab = sol->hijo(u"cabecera");
        Cpe c;
        c.sucursal = texto(cab, u"sucursal").toInt();
        c.nroOrden = texto(cab, u"nroOrden").toLongLong();
        // A branch and order number already stored is refused with error 2003, without touching
        // the stored CPE.
        if (cpes.contains({c.sucursal, c.nroOrden}))
            return {200, xml,
                    respuestaCPE(op, errores(QStringLiteral("2003"),
                                             QStringLiteral("Ya existe una carta de porte con ese número de orden.")))};
        // The schema allows an origen with neither child; such a CPE is treated as from an
        // operador.
        const bool campo = sol->hijo(u"origen")->hijo(u"productor") != nullptr;
        c.origen = campo ? QStringLiteral("productor") : QStringLiteral("operador");
        // The CTG is a base chosen by origin plus the number of CPEs stored before this one; for
        // example, a productor CPE added when one CPE is already stored gets base + 1.
        c.ctg = (campo ? 10100006840LL : 10200006231LL) + cpes.size();
        c.estado = QStringLiteral("AC");
        c.emision = ahora;
        c.inicioEstado = ahora;
        const XmlNodo *tr = sol->hijo(u"transporte");
        c.partida = QDateTime::fromString(texto(tr, u"fechaHoraPartida"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // The departure is parsed without an offset and then re-read as UTC−3 wall time. Its
        // expiry is twelve hours after departure.
        c.partida.setOffsetFromUtc(-3 * 3600);
        c.vencimiento = c.partida.addSecs(12 * 3600);
        for (const XmlNodo *d : tr->hijosLlamados(u"dominio"))
            c.dominios << d->texto;
        c.bruto = texto(sol->hijo(u"datosCarga"), u"pesoBruto").toInt();
        c.tara = texto(sol->hijo(u"datosCarga"), u"pesoTara").toInt();
        // Stored before the silence knob and before responder(), so a write that goes unanswered
        // or is answered badly still exists for later queries.
        cpes.insert({c.sucursal, c.nroOrden}, c);
        // qMax keeps ultimo from going down when a lower order number is authorised later.
        ultimo[c.sucursal] = qMax(ultimo.value(c.sucursal), c.nroOrden);
        if (callarAutorizar) {
            callarAutorizar = false;
            return {0, xml, {}};
        }
        return responder(detalle(c), c);
    }
    if (elemento == QLatin1String("ConsultarCPEAutomotorReq")) {
        // Unlike the write knobs, this one is not cleared: every query gets the 504 page while it
        // is set.
        if (rechazarConsultas)
            return {504, "text/html", "<html><body><h1>504 Gateway Time-out</h1></body></html>"};
        const XmlNodo *cp = sol->hijo(u"cartaPorte");
        const Cpe *c = nullptr;
        // Looks up by the cartaPorte key when one is given, otherwise by nroCTG. The loop keeps
        // the last CPE in key order whose CTG matches.
        if (cp) {
            const auto it = cpes.constFind(clave(cp));
            c = it == cpes.constEnd() ? nullptr : &*it;
        } else {
            for (const Cpe &x : cpes)
                if (x.ctg == texto(sol, u"nroCTG").toLongLong())
                    c = &x;
        }
        if (!c)
            return {200, xml,
                    respuestaCPE(op, errores(QStringLiteral("800"),
                                             QStringLiteral("No existen solicitudes para los parámetros indicados.")))};
        return {200, xml, respuestaCPE(op, detalle(*c))};
    }

    // State changes: from which states each one goes, and where to.
    struct Cambio {
        const char *elemento;
        QStringList desde;
        const char *hacia;
    };
    const Cambio cambios[] = {
        {"AnularCPEReq", {"AC"}, "AN"},
        {"ConfirmarArriboCPEReq", {"AC"}, "CF"},
        {"DescargadoDestinoCPEReq", {"AC", "CF"}, "DD"},
        {"ConfirmacionDefinitivaCPEAutomotorReq", {"DD", "CF"}, "CN"},
        {"InformarContingenciaReq", {"AC"}, "CO"},
        {"CerrarContingenciaCPEReq", {"CO"}, "AC"},
        {"RechazoCPEReq", {"CF"}, "RE"},
        {"DesvioCPEAutomotorReq", {"AC"}, "AC"},
        {"RegresoOrigenCPEAutomotorReq", {"AC", "RE"}, "AC"},
        {"NuevoDestinoDestinatarioCPEAutomotorReq", {"RE"}, "AC"},
        {"EditarCPEAutomotorReq", {"AC"}, "AC"},
    };
    for (const Cambio &k : cambios) {
        if (elemento != QLatin1String(k.elemento))
            continue;
        // One-shot refusal checked before the CPE is looked up, so the stored state is left
        // unchanged.
        if (!errorCodigo.isEmpty()) {
            const QByteArray e = errores(errorCodigo, errorDescripcion);
            errorCodigo.clear();
            return {200, xml, respuestaCPE(op, e)};
        }
        auto it = cpes.find(clave(sol->hijo(u"cartaPorte")));
        // EditarCPEAutomotorReq has no cartaPorte, so the key lookup above finds nothing useful,
        // and the CPE is searched for by nroCTG instead.
        if (elemento == QLatin1String("EditarCPEAutomotorReq"))
            for (it = cpes.begin(); it != cpes.end() && it->ctg != texto(sol, u"nroCTG").toLongLong(); ++it) {
            }
        if (it == cpes.end())
            return {200, xml,
                    respuestaCPE(op, errores(QStringLiteral("800"),
                                             QStringLiteral("No existen solicitudes para los parámetros indicados.")))};
        // A state not in desde gets error 2034 naming the current and target states; the CPE is
        // left unchanged.
        if (!k.desde.contains(it->estado))
            return {200, xml,
                    respuestaCPE(op, errores(QStringLiteral("2034"),
                                             QStringLiteral("La transición desde el estado %1 hacia el estado %2 es "
                                                            "inválida")
                                                 .arg(it->estado, QLatin1String(k.hacia))))};
        it->estado = QLatin1String(k.hacia);
        it->inicioEstado = ahora;
        // CF expires three days after the change and CO five days after it; any other state clears
        // the expiry, so cabecera() omits fechaVencimiento.
        it->vencimiento = it->estado == QLatin1String("CF")   ? ahora.addDays(3)
                          : it->estado == QLatin1String("CO") ? ahora.addDays(5)
                                                              : QDateTime();
        // Only the CN change records discharge weights; detalle() shows them from then on.
        if (it->estado == QLatin1String("CN")) {
            it->brutoDescarga = texto(sol, u"pesoBrutoDescarga").toInt();
            it->taraDescarga = texto(sol, u"pesoTaraDescarga").toInt();
        }
        // The recorded cancellation carried no PDF.
        const QByteArray conPdf = it->estado == QLatin1String("AN") ? QByteArray() : el("pdf", pdf.toBase64());
        // The change is already applied when responder() runs, so a fallaEscritura failure affects
        // only the answer, not the stored state.
        return responder(cabecera(*it) + conPdf + kFin, *it);
    }
    // Reached by any element that passed the checks above but matches no branch.
    return {500, xml, fault(QStringLiteral("Error en la validacion del esquema XML"))};
}

} // namespace tolvex::test
