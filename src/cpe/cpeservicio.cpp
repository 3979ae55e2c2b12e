/*
 * Implements the client for the agency's WSCPE SOAP service and the date and error helpers it
 * needs. Each operation builds an envelope whose request element is named after the operation,
 * keeps a copy with the credentials masked, posts it and parses the body into the operation's
 * answer type. SOAP faults become readable Errors, with an expired ticket thrown as
 * TicketVencidoCPE so GestorCPE::conTicket can renew it and retry once. An answer that cannot be
 * read as the operation's type becomes SinRespuesta, which callers treat as an unknown outcome.
 * Dates are written and, when they carry no zone, read in Argentine time, a fixed UTC-3.
 */
#include "cpe/cpeservicio.h"

#include "afip/direccionesafip.h"
#include "afip/soap.h"
#include "cpe/cpexml.h"

#include <QRegularExpression>

namespace tolvex::cpe
{

// Passed to llamarSoap with the operation name appended to it.
const QString kNamespaceCPE = QStringLiteral("https://serviciosjava.afip.gob.ar/wscpe/");

namespace
{

// -10800 seconds; a fixed offset, so daylight saving is never applied.
constexpr int kOffsetArgentina = -3 * 3600;

// The request element of an operation: "autorizarCPEAutomotor" -> "AutorizarCPEAutomotorReq".
QString elementoPedido(const QString &op) { return op.left(1).toUpper() + op.mid(1) + QStringLiteral("Req"); }

// Plain words for the service's faults; the agency's own text is kept at the end.
[[noreturn]] void fallaCPE(const SoapFault &f)
{
    // Matched by substring, case-insensitively. The expired-ticket test comes first because only
    // that type triggers the renew-and-retry in conTicket.
    const QString t = f.message();
    if (t.contains(QLatin1String("Token Vencido"), Qt::CaseInsensitive))
        throw TicketVencidoCPE(QStringLiteral("El ticket de acceso de la AFIP para la Carta de Porte Electrónica "
                                              "está vencido.\r\n(") +
                               t + QLatin1Char(')'));
    if (t.contains(QLatin1String("validacion del esquema"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("La AFIP rechazó el pedido porque no respeta el formato del servicio de Carta de "
                                   "Porte Electrónica: falta un dato obligatorio o un valor está fuera de lo "
                                   "admitido.\r\nRevise los datos cargados.\r\n(") +
                    t + QLatin1Char(')'));
    if (t.contains(QLatin1String("autenticacion"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("La AFIP no aceptó el ticket de acceso para la Carta de Porte Electrónica.\r\n(") +
                    t + QLatin1Char(')'));
    throw Error(QStringLiteral("El servicio de Carta de Porte Electrónica de la AFIP respondió con un error:\r\n") + t);
}

} // namespace

void respuestaInvalida(const QString &elemento)
{
    throw Error(QStringLiteral("La respuesta del servicio de Carta de Porte Electrónica no es válida (elemento ") +
                elemento + QStringLiteral(")."));
}

QDateTime horaArgentina(const QDateTime &d) { return d.toOffsetFromUtc(kOffsetArgentina); }

// No offset is written, so the text is always Argentine time: 10:30:00Z becomes "…T07:30:00".
QString textoFechaHora(const QDateTime &d) { return horaArgentina(d).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QDateTime leerFechaHora(const QString &texto)
{
    // A fractional part is accepted but dropped. Anything else gives an invalid QDateTime.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = re.match(texto.trimmed());
    if (!m.hasMatch())
        return {};
    QDateTime d = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!d.isValid())
        return {};
    const QString zona = m.captured(3);
    // Without a zone, the text is taken as Argentine time.
    int offset = kOffsetArgentina;
    if (zona == QLatin1String("Z")) {
        offset = 0;
    } else if (!zona.isEmpty()) {
        const QString z = QString(zona).remove(QLatin1Char(':'));
        // "+05:30" becomes "+0530", giving (5*3600 + 30*60) * 1 = 19800. "-0300" gives -10800. A
        // colon is optional.
        offset = (z.mid(1, 2).toInt() * 3600 + z.mid(3, 2).toInt() * 60) * (z.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    d.setOffsetFromUtc(offset);
    return d;
}

CpePortType::CpePortType(const Config &config, const QUrl &direccion)
    : config_(config), url_(direccion.isEmpty() ? direccionWSCPE(config) : direccion)
{
    // A value of zero, a negative value or non-numeric text (toInt gives 0) leaves timeoutMs as it
    // was.
    const int t = config.value(QStringLiteral("CPE/Timeout"), QStringLiteral("60000")).toInt();
    if (t > 0)
        timeoutMs = t;
}

template <class Resp, class Sol> Resp CpePortType::llamar(const char *operacion, const Sol *s, bool conAuth)
{
    const QString op = QLatin1String(operacion);
    const QByteArray sobre = sobreSoap([&](QXmlStreamWriter &w) {
        // With neither authentication nor a request, nothing is written inside the Body.
        if (!conAuth && !s) // dummy: its request message has no parts, the Body stays empty
            return;
        escribirOperacion(w, elementoPedido(op), conAuth ? &auth : nullptr, s);
    });
    // The backreference makes the closing tag match the opening one. Only the element contents are
    // replaced, so the kept request can be stored without credentials.
    static const QRegularExpression secreto(QStringLiteral("(<(token|sign)>)[^<]*(</\\2>)"));
    ultimoPedido = QString::fromUtf8(sobre).replace(secreto, QStringLiteral("\\1********\\3")).toUtf8();
    // Cleared first so that a failed call never leaves the previous answer in place.
    ultimaRespuesta.clear();
    try {
        const SoapRespuesta r = llamarSoap(config_, url_, (kNamespaceCPE + op).toUtf8(), sobre, timeoutMs);
        // Stored before parsing, so the raw answer is still there when parsing throws.
        ultimaRespuesta = r.crudo;
        try {
            // SinRespuesta passes through unchanged. Any other Error from parsing is turned into
            // one, because a misfitting answer does not show whether the agency acted.
            return leerRespuesta<Resp>(r.cuerpo);
        } catch (const SinRespuesta &) {
            throw;
        } catch (const Error &e) {
            // An answer that does not fit the operation says nothing about what the agency did.
            throw SinRespuesta(e.message());
        }
    } catch (const SoapFault &f) {
        // fallaCPE always throws, so control never reaches the end of the function without a
        // return.
        fallaCPE(f);
    }
}

// Auth fills only the request-type parameter. With a null request and no authentication, the Body
// stays empty.
DummyRespuesta CpePortType::dummy() { return llamar<DummyRespuesta, Auth>("dummy", nullptr, false); }

// The operation sent is the method's own name through #nombre, so each method name must equal the
// service's operation name.
#define CPE_OP(Resp, nombre, Sol)                                                                                      \
    Resp CpePortType::nombre(const Sol &s) { return llamar<Resp>(#nombre, &s); }

CPE_OP(UltNroOrdenRespuesta, consultarUltNroOrden, ConsultarUltNroOrdenSolicitud)
CPE_OP(DetalleAutomotorRespuesta, autorizarCPEAutomotor, AutorizarAutomotorSolicitud)
CPE_OP(DetalleAutomotorRespuesta, consultarCPEAutomotor, ConsultarAutomotorSolicitud)
CPE_OP(CartaPorteRespuesta, anularCPE, AnularCPESolicitud)
CPE_OP(CartaPorteRespuesta, confirmarArriboCPE, SolicitanteCartaPorte)
CPE_OP(CartaPorteRespuesta, descargadoDestinoCPE, SolicitanteCartaPorte)
CPE_OP(CartaPorteRespuesta, confirmacionDefinitivaCPEAutomotor, ConfirmacionAutomotorSolicitud)
CPE_OP(CartaPorteRespuesta, rechazoCPE, RechazoSolicitud)
CPE_OP(CartaPorteRespuesta, informarContingencia, InformarContingenciaSolicitud)
CPE_OP(CartaPorteRespuesta, cerrarContingenciaCPE, CerrarContingenciaSolicitud)
CPE_OP(CartaPorteRespuesta, desvioCPEAutomotor, DesvioAutomotorSolicitud)
CPE_OP(CartaPorteRespuesta, regresoOrigenCPEAutomotor, RegresoOrigenSolicitud)
CPE_OP(CartaPorteRespuesta, nuevoDestinoDestinatarioCPEAutomotor, NuevoDestinoDestinatarioSolicitud)
CPE_OP(CartaPorteRespuesta, editarCPEAutomotor, EditarAutomotorSolicitud)
CPE_OP(PlantasRespuesta, consultarPlantas, ConsultarPlantasSolicitud)
CPE_OP(LocalidadesRespuesta, consultarLocalidadesPorProvincia, ConsultarLocalidadesPorProvinciaSolicitud)
CPE_OP(LocalidadesRespuesta, consultarLocalidadesProductor, ConsultarLocalidadesProductorSolicitud)

#undef CPE_OP

ProvinciasRespuesta CpePortType::consultarProvincias()
{
    return llamar<ProvinciasRespuesta, Auth>("consultarProvincias", nullptr);
}

TiposGranoRespuesta CpePortType::consultarTiposGrano()
{
    return llamar<TiposGranoRespuesta, Auth>("consultarTiposGrano", nullptr);
}

PorDestinoRespuesta CpePortType::consultarCPEPorDestino(const ConsultarCPEPorDestinoSolicitud &s)
{
    // Checked before anything is sent: both dates must be valid, in order and at most 3 days
    // apart. From the 1st, the 4th passes and the 5th is refused.
    if (!s.fechaPartidaDesde.isValid() || !s.fechaPartidaHasta.isValid() || s.fechaPartidaDesde > s.fechaPartidaHasta ||
        s.fechaPartidaDesde.daysTo(s.fechaPartidaHasta) > 3)
        throw Error(QStringLiteral("La consulta por destino admite un período de hasta 3 días."));
    return llamar<PorDestinoRespuesta>("consultarCPEPorDestino", &s);
}

Auth autenticacion(const QString &token, const QString &sign, const QString &cuitRepresentada)
{
    Auth a;
    a.token = token;
    a.sign = sign;
    // Dashes are removed before conversion. Text that still is not a number gives 0.
    a.cuitRepresentada = QString(cuitRepresentada).remove(QLatin1Char('-')).toLongLong();
    return a;
}

QString textoErrores(const QList<ErrorCPE> &errores)
{
    QStringList l;
    // One line per error: "code: description", or only the description when the code is blank.
    // Lines are joined with CRLF.
    for (const ErrorCPE &e : errores)
        l << (e.codigo.trimmed().isEmpty() ? e.descripcion.trimmed()
                                           : e.codigo.trimmed() + QStringLiteral(": ") + e.descripcion.trimmed());
    return l.join(QStringLiteral("\r\n"));
}

} // namespace tolvex::cpe
