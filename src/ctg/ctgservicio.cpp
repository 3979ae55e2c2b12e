/*
 * Implements the CTG client by sending every operation through the llamar template. llamar writes
 * the request's SOAP envelope, keeps a copy with the sign masked in ultimoPedido, posts it with a
 * SOAPAction of kNamespaceCTG plus the operation name, stores the raw answer in ultimaRespuesta
 * and reads the named answer element into the response type. A macro generates the per-operation
 * methods and uses each method's name as the operation name. Only consultarProvincias names an
 * answer element other than the default "response". Small helpers build an authType from ticket
 * texts, turn the answer's "<br>" into line breaks and print decimals without trailing zeros.
 */
#include "ctg/ctgservicio.h"

#include "afip/direccionesafip.h"
#include "afip/soap.h"
#include "ctg/ctgxml.h"

#include <QRegularExpression>

namespace tolvex::ctg
{

// Prefix of every SOAPAction: llamar appends the operation name, so "dummy" is sent as this text
// followed by "dummy".
const QString kNamespaceCTG = QStringLiteral("http://impl.service.wsctg.afip.gov.ar/CTGService_v4.0/");

// Always throws; the message names the element that could not be read.
void respuestaInvalida(const QString &elemento)
{
    throw Error(QStringLiteral("La respuesta del servicio de CTG no es válida (elemento ") + elemento +
                QStringLiteral(")."));
}

// Prints six decimals, then drops trailing zeros and a bare trailing dot. 12.5 gives "12.500000"
// and then "12.5", and 10.0 gives "10.000000" and then "10". The loop stops at the dot, so the
// zeros of the integer part survive. A tiny negative such as -0.0000001 rounds to "-0.000000",
// which trims to "-0" and is returned as "0".
QString decimalATexto(double d)
{
    QString t = QString::number(d, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

CTGServicePortType::CTGServicePortType(const Config &config, const QUrl &direccion)
    : config_(config), url_(direccion.isEmpty() ? direccionWSCTG(config) : direccion)
{
    // Text in CTG/Timeout that is not a number makes toInt return 0.
    timeoutMs = config.value(QStringLiteral("CTG/Timeout"), QStringLiteral("60000")).toInt();
}

// Runs one operation synchronously. ultimaRespuesta is cleared before the call, so if llamarSoap
// throws, it stays empty while ultimoPedido still holds this request's envelope.
template <class Resp, class Req>
Resp CTGServicePortType::llamar(const char *operacion, const Req *req, const char *elemento)
{
    const QString op = QLatin1String(operacion);
    const QByteArray sobre = sobreSoap([&](QXmlStreamWriter &w) { escribirOperacion(w, op, req); });
    // Compiled once and shared by every call. The groups keep the opening and closing tags, so
    // "<sign>abc</sign>" is recorded as "<sign>********</sign>". Only a sign whose text holds no
    // '<' is matched.
    static const QRegularExpression sign(QStringLiteral("(<sign>)[^<]*(</sign>)"));
    ultimoPedido = QString::fromUtf8(sobre).replace(sign, QStringLiteral("\\1********\\2")).toUtf8();
    ultimaRespuesta.clear();
    const SoapRespuesta r = llamarSoap(config_, url_, (kNamespaceCTG + op).toUtf8(), sobre, timeoutMs);
    ultimaRespuesta = r.crudo;
    try {
        // SinRespuesta is caught first and rethrown as is, so only other Errors from reading the
        // answer are rewrapped.
        return leerRespuesta<Resp>(r.cuerpo, QLatin1String(elemento));
    } catch (const SinRespuesta &) {
        throw;
    } catch (const Error &e) {
        // An answer that does not fit the operation says nothing about what the service did.
        throw SinRespuesta(e.message());
    }
}

// Sends no request object: Req is authType only to instantiate the template, and the pointer is
// null.
dummyReturnType CTGServicePortType::dummy() { return llamar<dummyReturnType, authType>("dummy", nullptr); }

// #nombre makes the method name the operation name on the wire, so a method must be named exactly
// as the service's operation. elemento keeps its default "response".
#define TOLVEX_OP(Resp, nombre, Req)                                                                                   \
    Resp CTGServicePortType::nombre(const Req &r) { return llamar<Resp>(#nombre, &r); }

TOLVEX_OP(solicitarCTGReturnType, solicitarCTGInicial, solicitarCTGInicialRequestType)
TOLVEX_OP(solicitarCTGReturnType, solicitarCTGDatoPendiente, solicitarCTGDatoPendienteRequestType)
TOLVEX_OP(operacionCTGReturnType, anularCTG, anularCTGRequestType)
TOLVEX_OP(operacionCTGReturnType, confirmarArribo, confirmarArriboRequestType)
TOLVEX_OP(operacionCTGReturnType, desviarCTGAOtroEstablecimiento, desviarCTGAOtroEstablecimientoRequestType)
TOLVEX_OP(operacionCTGReturnType, desviarCTGAOtroDestino, desviarCTGAOtroDestinoRequestType)
TOLVEX_OP(operacionCTGReturnType, rechazarCTG, rechazarCTGRequestType)
TOLVEX_OP(confirmarDefinitivoReturnType, confirmarDefinitivo, confirmarDefinitivoRequestType)
TOLVEX_OP(consultarCTGReturnType, consultarCTG, consultarCTGRequestType)
TOLVEX_OP(consultarCTGRechazadosReturnType, consultarCTGRechazados, consultarCTGRechazadosRequestType)
TOLVEX_OP(consultarCTGActivosPorPatenteReturnType, consultarCTGActivosPorPatente,
          consultarCTGActivosPorPatenteRequestType)
TOLVEX_OP(consultarConstanciaCTGPDFReturnType, consultarConstanciaCTGPDF, consultarConstanciaCTGPDFRequestType)
TOLVEX_OP(consultarEstablecimientosReturnType, consultarEstablecimientos, consultarEstablecimientosRequestType)
TOLVEX_OP(consultarCosechasReturnType, consultarCosechas, consultarCosechasRequestType)
TOLVEX_OP(consultarLocalidadesPorProvinciaReturnType, consultarLocalidadesPorProvincia,
          consultarLocalidadesPorProvinciaRequestType)
TOLVEX_OP(consultarEspeciesReturnType, consultarEspecies, consultarEspeciesRequestType)
TOLVEX_OP(consultarDetalleCTGReturnType, consultarDetalleCTG, consultarDetalleCTGRequestType)
TOLVEX_OP(consultarCTGExcelReturnType, consultarCTGExcel, consultarCTGRequestType)
TOLVEX_OP(operacionCTGReturnType, regresarAOrigenCTGRechazado, regresarAOrigenCTGRechazadoRequestType)
TOLVEX_OP(operacionCTGReturnType, cambiarDestinoDestinatarioCTGRechazado,
          cambiarDestinoDestinatarioCTGRechazadoRequestType)
TOLVEX_OP(CTGsPendientesResolucionReturnType, CTGsPendientesResolucion, ctgsPendientesResolucionRequestType)
TOLVEX_OP(modificarRemitenteComercialReturnType, modificarRemitenteComercial, modificarRemitenteComercialRequestType)

#undef TOLVEX_OP

consultarProvinciasReturnType CTGServicePortType::consultarProvincias(const consultarProvinciasRequestType &r)
{
    // The one operation whose answer is read from "consultarProvinciasResponse" instead of
    // "response".
    return llamar<consultarProvinciasReturnType>("consultarProvincias", &r, "consultarProvinciasResponse");
}

authType autenticacion(const QString &token, const QString &sign, const QString &cuitRepresentado)
{
    authType a;
    a.token = token;
    a.sign = sign;
    // Dashes are removed before the conversion, so "20-11111111-2" becomes 20111111112. Any other
    // non-digit left in the text makes toLongLong return 0.
    a.cuitRepresentado = QString(cuitRepresentado).remove(QLatin1Char('-')).toLongLong();
    return a;
}

QString conSaltos(const QString &texto)
{
    QString t = texto;
    // Works on a copy, so the caller's text is unchanged. "<BR>" is also replaced, but "<br/>" is
    // not.
    return t.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
}

} // namespace tolvex::ctg
