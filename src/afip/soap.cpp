/*
 * Builds SOAP 1.1 envelopes, posts them while blocking on a local event loop, and turns the reply
 * into an XmlNodo tree or one of three exceptions. llamarSoap checks the address and sends through
 * enviar. When the handshake fails on a small DH key for an agency host, it retries once with the
 * lowered TLS level. It then sorts the outcome by transport error, incomplete body, SOAP fault and
 * HTTP status, in that order. The set of hosts that needed the lowered level is shared by the
 * whole process and guarded by a mutex, so later calls from any thread start at the lowered level.
 * leerXml and leerElemento build the tree recursively, keeping local names and concatenated text
 * and dropping attributes.
 */
#include "afip/soap.h"

#include "base/config.h"
#include "base/cuerpounavez.h"
#include "base/limitesred.h"
#include "base/tlsconfig.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tolvex
{

namespace
{

const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Used when the caller passes 0 or a negative time-out; Qt's transfer time-out aborts when no
// bytes move for this long, not when the whole exchange takes longer.
constexpr int kTimeoutPorDefecto = 60000;

// Hosts of the agency that offered only a Diffie-Hellman group below OpenSSL's default security
// level. Only these get the lowered level; certificates are verified all the same. The detail
// threads of the CPE list call the service at once, hence the lock.
class HostsDhDebil
{
  public:
    // Lookups lock too, because agregar may insert from another thread while this one reads.
    bool contiene(const QString &host)
    {
        QMutexLocker l(&m_);
        return hosts_.contains(host);
    }
    // False when the host was already there (another thread got there first) or is not the agency's.
    bool agregar(const QString &host)
    {
        // The domain check runs before the lock, so hosts outside the agency never enter the set
        // and always keep the default level.
        if (!admiteDhDebil(host))
            return false;
        QMutexLocker l(&m_);
        if (hosts_.contains(host))
            return false;
        hosts_.insert(host);
        return true;
    }

  private:
    QMutex m_;
    QSet<QString> hosts_;
};

// A function-local static is built on the first call, once even when several threads arrive
// together, and then shared by every call in the process.
HostsDhDebil &hostsDhDebil()
{
    static HostsDhDebil hosts;
    return hosts;
}

// Expects the reader to sit on a StartElement and reads through its matching EndElement, recursing
// once per child. Text pieces, including the whitespace between children, are appended to texto in
// order, so callers trim. Returns false when the stream ends or fails before the closing tag, as
// with a truncated body.
bool leerElemento(QXmlStreamReader &r, XmlNodo &n)
{
    n.nombre = r.name().toString();
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlNodo h;
            if (!leerElemento(r, h))
                return false;
            n.hijos.append(std::move(h));
            break;
        }
        case QXmlStreamReader::Characters:
            n.texto += r.text();
            break;
        case QXmlStreamReader::EndElement:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Result of one POST; a status of 0 means no HTTP status arrived, and llamarSoap treats that as a
// transport failure.
struct Envio {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QByteArray body;
    bool excedida = false; // the answer passed kRespuestaMaxima and was dropped
};

// Blocks the calling thread in its own event loop until the reply finishes. A new
// QNetworkAccessManager is created for each call, so it belongs to whichever thread calls.
Envio enviar(const Config &config, const QUrl &url, const QByteArray &soapAction, const QByteArray &sobre,
             int timeoutMs, bool dhDebil)
{
    QNetworkRequest req(url);
    QSslConfiguration tls = tlsConfiguration(config);
    if (dhDebil)
        tls.setBackendConfigurationOption(QByteArrayLiteral("CipherString"), QByteArrayLiteral("DEFAULT:@SECLEVEL=1"));
    req.setSslConfiguration(tls);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    // SOAP 1.1 requires the SOAPAction header value to be enclosed in double quotes.
    req.setRawHeader("SOAPAction", '"' + soapAction + '"');
    req.setTransferTimeout(timeoutMs > 0 ? timeoutMs : kTimeoutPorDefecto);

    // With DoNotBufferUploadData set, Qt does not buffer the body to measure it, so the length is
    // given explicitly from the envelope.
    req.setHeader(QNetworkRequest::ContentLengthHeader, sobre.size());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);

    CuerpoUnaVez cuerpo(sobre); // outlives the manager and its reply
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.post(req, &cuerpo);
    Envio e;
    // Hooked up right after post and before the event loop runs, so the limit is in place before
    // any data is delivered.
    limitarRespuesta(reply, &e.excedida);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished again, so the wait is skipped in
    // that case. ExcludeUserInputEvents keeps clicks and keystrokes unprocessed during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    e.error = reply->error();
    e.errorText = reply->errorString();
    const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    e.status = st.isValid() ? st.toInt() : 0;
    // The body is read only when a status arrived and the size limit was not hit; otherwise it
    // stays empty.
    if (e.status != 0 && !e.excedida)
        e.body = reply->readAll();
    reply->deleteLater();
    return e;
}

// Only the host name; every user-facing message names the service this way.
QString servicio(const QUrl &url) { return url.host(); }

} // namespace

// Case-insensitive match on the exact domain or any subdomain. The dot required before the suffix
// keeps a host such as "xafip.gov.ar" out.
bool admiteDhDebil(const QString &host)
{
    const QString h = host.toLower();
    for (const char *dominio : {"afip.gov.ar", "afip.gob.ar"})
        if (h == QLatin1String(dominio) || h.endsWith(QLatin1Char('.') + QLatin1String(dominio)))
            return true;
    return false;
}

// Names are compared exactly and case-sensitively against the stored local names.
const XmlNodo *XmlNodo::hijo(QStringView n) const
{
    for (const XmlNodo &h : hijos)
        if (h.nombre == n)
            return &h;
    return nullptr;
}

QList<const XmlNodo *> XmlNodo::hijosLlamados(QStringView n) const
{
    QList<const XmlNodo *> out;
    for (const XmlNodo &h : hijos)
        if (h.nombre == n)
            out.append(&h);
    return out;
}

// Pre-order: each child is tested before its own descendants, and earlier siblings' subtrees
// before later ones, so the first match in document order wins.
const XmlNodo *XmlNodo::buscar(QStringView n) const
{
    for (const XmlNodo &h : hijos) {
        if (h.nombre == n)
            return &h;
        if (const XmlNodo *x = h.buscar(n))
            return x;
    }
    return nullptr;
}

// Skips anything before the first start element, such as the declaration or comments, and reads
// that element as the root. It then reads to the end, so a second top-level element or malformed
// trailing data becomes an error. raiz is assigned only on success.
bool leerXml(const QByteArray &xml, XmlNodo &raiz, QString *error)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) {
            XmlNodo n;
            if (!leerElemento(r, n))
                break;
            // Nothing but comments and blanks may follow the root element.
            while (!r.atEnd() && !r.hasError())
                if (r.readNext() == QXmlStreamReader::StartElement)
                    r.raiseError(QStringLiteral("Extra content at end of document"));
            if (r.hasError())
                break;
            raiz = std::move(n);
            return true;
        }
    }
    if (error)
        *error = r.hasError() ? r.errorString() : QStringLiteral("Empty document");
    return false;
}

// The envelope namespace is declared once on the root with the prefix soapenv, and Header is
// written empty. cuerpo writes inside Body. The two writeEndElement calls close Body and then
// Envelope.
QByteArray sobreSoap(const std::function<void(QXmlStreamWriter &)> &cuerpo)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("soapenv"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeEmptyElement(kSoapNs, QStringLiteral("Header"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    cuerpo(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

SoapRespuesta llamarSoap(const Config &config, const QUrl &url, const QByteArray &soapAction, const QByteArray &sobre,
                         int timeoutMs)
{
    // Checked before anything is sent, so this refusal is NoEnviado.
    if (!direccionSegura(url))
        throw NoEnviado(mensajeDireccionInsegura(url));
    const QString host = url.host();
    // Hosts already known to need the lowered level get it on the first attempt and skip a failing
    // handshake.
    const bool dhDebil = hostsDhDebil().contiene(host);
    Envio e = enviar(config, url, soapAction, sobre, timeoutMs, dhDebil);
    // A retry happens only for a handshake failure whose message mentions the small DH key, and
    // only for agency hosts. Sending the same envelope again is acceptable because the handshake
    // failed before the request went out. The result of agregar is ignored; the retry happens
    // either way.
    if (!dhDebil && e.error == QNetworkReply::SslHandshakeFailedError &&
        e.errorText.contains(QLatin1String("dh key too small")) && admiteDhDebil(host)) {
        hostsDhDebil().agregar(host);
        e = enviar(config, url, soapAction, sobre, timeoutMs, true);
    }
    // Checked before the status, so a partial oversized answer is never parsed.
    if (e.excedida)
        throw SinRespuesta(mensajeRespuestaExcedida(servicio(url)));

    if (e.status == 0) {
        switch (e.error) {
        case QNetworkReply::SslHandshakeFailedError:
            throw NoEnviado(QStringLiteral("No se pudo establecer una conexión segura con ") + servicio(url) +
                            QStringLiteral(": el servidor no pudo ser verificado.\r\n") + e.errorText);
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::ProtocolUnknownError:
            // The request never left this machine.
            throw NoEnviado(QStringLiteral("No es posible conectarse con ") + servicio(url) +
                            QStringLiteral(". Revise su conexión a Internet.\r\n") + e.errorText);
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            throw SinRespuesta(QStringLiteral("El servidor ") + servicio(url) +
                               QStringLiteral(" no respondió a tiempo."));
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ContentReSendError:
            throw SinRespuesta(QStringLiteral("El servidor ") + servicio(url) +
                               QStringLiteral(" cerró la conexión sin responder."));
        default:
            // The request may have left before the connection failed.
            throw SinRespuesta(QStringLiteral("Se perdió la conexión con ") + servicio(url) +
                               QStringLiteral(" sin recibir la respuesta.\r\n") + e.errorText);
        }
    }
    // A 2xx status together with an error means the body stopped partway, so it is not parsed.
    if (e.error != QNetworkReply::NoError && e.status >= 200 && e.status <= 299)
        throw SinRespuesta(QStringLiteral("La respuesta de ") + servicio(url) +
                           QStringLiteral(" llegó incompleta.\r\n") + e.errorText);

    SoapRespuesta out;
    out.crudo = e.body;
    XmlNodo env;
    const XmlNodo *body = nullptr;
    // Faults are looked for before the HTTP status is checked, because SOAP 1.1 services send
    // faults with an error status such as 500.
    if (leerXml(e.body, env) && env.nombre == QLatin1String("Envelope"))
        body = env.hijo(u"Body");
    if (body) {
        if (const XmlNodo *fault = body->hijo(u"Fault")) {
            QString code = fault->hijo(u"faultcode") ? fault->hijo(u"faultcode")->texto.trimmed() : QString();
            // Keeps the part after the last colon: "soap:Server" gives "Server". With no colon,
            // lastIndexOf returns -1 and mid(0) keeps the whole code.
            code = code.mid(code.lastIndexOf(QLatin1Char(':')) + 1);
            const QString text = fault->hijo(u"faultstring") ? fault->hijo(u"faultstring")->texto.trimmed() : QString();
            // An empty faultstring falls back to the code, so the message is empty only when both
            // are empty.
            throw SoapFault(code, text.isEmpty() ? code : text);
        }
    }
    if (e.status < 200 || e.status > 299)
        throw SinRespuesta(QStringLiteral("El servidor ") + servicio(url) +
                           QStringLiteral(" respondió con el error HTTP ") + QString::number(e.status) +
                           QStringLiteral("."));
    if (!body || body->hijos.isEmpty())
        throw SinRespuesta(QStringLiteral("La respuesta de ") + servicio(url) + QStringLiteral(" no es válida."));
    // Copies the first element out of the local tree, which ends with this function.
    out.cuerpo = body->hijos.first();
    return out;
}

} // namespace tolvex
