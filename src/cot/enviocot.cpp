/*
 * Builds and posts the COT request to ARBA and reads the settings for its address and time-out.
 * enviarCOT checks the address, writes the multipart form in memory, posts it once through a body
 * that cannot be rewound and waits in a local event loop bounded by two time-outs. The result
 * tells an answer apart from a request that never arrived or was refused before sending.
 */
#include "cot/enviocot.h"

#include "base/config.h"
#include "base/cuerpounavez.h"
#include "base/limitesred.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

namespace tolvex
{

QString urlCOT(const Config &config)
{
    // Only the exact text "1", after trimming, selects the test default; an explicit ARBA/COT
    // overrides both addresses.
    const bool homologacion = config.value(QStringLiteral("ARBA/Homologacion")).trimmed() == QLatin1String("1");
    return config.value(
        QStringLiteral("ARBA/COT"),
        homologacion
            ? QStringLiteral("https://cot.test.arba.gov.ar/TransporteBienes/SeguridadCliente/presentarRemitos.do")
            : QStringLiteral("https://cot.arba.gov.ar/TransporteBienes/SeguridadCliente/presentarRemitos.do"));
}

int segundosCOT(const Config &config)
{
    bool ok = false;
    const int s = config.value(QStringLiteral("ARBA/TimeOut"), QStringLiteral("60")).toInt(&ok);
    // A non-numeric, zero or negative setting falls back to 60: "0" and "abc" both give 60.
    return ok && s > 0 ? s : 60;
}

namespace
{

// One part of a multipart/form-data body.
QByteArray parte(const QByteArray &limite, const QByteArray &disposicion, const QByteArray &valor,
                 const QByteArray &tipo = {})
{
    // Each part is the boundary line, an optional Content-Type, the disposition, a blank line and
    // the value.
    QByteArray p = "--" + limite + "\r\n";
    if (!tipo.isEmpty())
        p += "Content-Type: " + tipo + "\r\n";
    return p + "Content-Disposition: " + disposicion + "\r\n\r\n" + valor + "\r\n";
}

} // namespace

ResultadoEnvioCOT enviarCOT(const EnvioCOT &e)
{
    ResultadoEnvioCOT r;
    if (!direccionSegura(QUrl(e.url))) {
        // Both flags are set because nothing left the machine.
        r.noEnviado = r.noLlego = true;
        r.falla = mensajeDireccionInsegura(QUrl(e.url));
        return r;
    }
    // The form is written here and posted from a body that cannot be read twice: the network
    // layer never sends the upload again on its own.
    const QByteArray frontera = "boundary_.oOo._" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray form = parte(frontera, "form-data; name=\"filename\"", e.nombreArchivo.toUtf8());
    form += parte(frontera, "form-data; name=\"file\"; filename=\"" + e.nombreArchivo.toUtf8() + '"', e.archivo,
                  "text/plain");
    form += parte(frontera, "form-data; name=\"user\"", e.usuario.toUtf8());
    form += parte(frontera, "form-data; name=\"password\"", e.clave.toUtf8());
    // The closing boundary ends in two dashes.
    form += "--" + frontera + "--\r\n";

    CuerpoUnaVez cuerpo(form); // outlives the manager and its reply
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(e.url)};
    req.setSslConfiguration(e.tls);
    req.setTransferTimeout(e.segundos * 1000);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=\"" + frontera + '"');
    // The length comes from the finished form because the body is streamed without buffering.
    req.setHeader(QNetworkRequest::ContentLengthHeader, form.size());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply *reply = nam.post(req, &cuerpo);
    limitarRespuesta(reply, &r.excedida);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, reply, &QNetworkReply::abort);
    // One second past the transfer time-out the timer aborts the reply, so the loop always ends.
    limite.start(e.segundos * 1000 + 1000);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Like the agency's clients always did, any answer the server sent counts, whatever its
    // status; only a transfer that brought nothing back is a failure of access.
    const bool huboRespuesta = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    r.respuesta = huboRespuesta && !r.excedida ? reply->readAll() : QByteArray();
    if (r.excedida) {
        r.falla = mensajeRespuestaExcedida(QStringLiteral("ARBA"));
    } else if (!huboRespuesta) {
        r.falla = reply->errorString();
        // Only errors meaning the server was never reached set noLlego; a time-out or abort leaves
        // it false, since the request may have arrived.
        switch (reply->error()) {
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::ProtocolUnknownError:
            r.noLlego = true;
            break;
        default:
            break;
        }
    }
    return r;
}

QString descripcionEnvioCOT(const EnvioCOT &e, const QString &rutaArchivo)
{
    return QStringLiteral("POST ") + e.url + QStringLiteral(" filename=") + e.nombreArchivo +
           QStringLiteral(" file=@") + rutaArchivo + QStringLiteral(" user=") + e.usuario +
           QStringLiteral(" password=****");
}

} // namespace tolvex
