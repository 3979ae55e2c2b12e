/*
 * Looks up a CUIT's business name at a web service over HTTPS and reads it from a JSON answer. The
 * request uses the configured host and timeout, goes out through a local network manager, and is
 * awaited in a nested event loop while the busy pointer shows; a size limit guards the body. The
 * answer is then checked in order: oversized, no HTTP answer, not a JSON object with errorGetData,
 * errorGetData other than false, no Contribuyente.nombre. Each failure shows one warning and
 * returns an empty text.
 */
#include "tables/buscarazonsocial.h"

#include "base/config.h"
#include "base/limitesred.h"
#include "base/prompts.h"
#include "base/tlsconfig.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

namespace tolvex
{

namespace
{

const QString kTitulo = QStringLiteral("Atención");

// Numbers print with up to 15 significant digits, so an 11-digit value such as 20123456789 keeps
// every digit instead of taking exponent form. Null, arrays, objects and missing values give an
// empty text.
QString textoJson(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

void respuestaInvalida(Prompts &prompts)
{
    prompts.message(kTitulo, QStringLiteral("La respuesta del servicio de consulta de CUIT no es válida"),
                    Icon::Warning);
}

} // namespace

QString hostPadron(const Config &config)
{
    // The default host is used when the setting is absent.
    return config.value(QStringLiteral("Padron/Host"), QStringLiteral("soa.afip.gob.ar"));
}

QString BuscaRazonSocial(Prompts &prompts, const Config &config, const QString &cuit)
{
    BusyCursor busy(prompts);

    QUrl url(QStringLiteral("https://") + hostPadron(config) + QStringLiteral("/Rest/GetContribuyenteFull"));
    QUrlQuery q;
    // Dashes are dropped, so a typed 20-12345678-9 is sent as cuit=20123456789.
    q.addQueryItem(QStringLiteral("cuit"), QString(cuit).remove(QLatin1Char('-')));
    url.setQuery(q);

    QNetworkRequest req(url);
    req.setSslConfiguration(tlsConfiguration(config));
    // The setting is in milliseconds, with a default of 30 seconds. Text that is not a number
    // reads as 0, which leaves the transfer without a timeout.
    req.setTransferTimeout(config.value(QStringLiteral("Padron/Timeout"), QStringLiteral("30000")).toInt());

    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(req);
    bool excedida = false;
    limitarRespuesta(reply, &excedida);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop runs only if the reply has not finished yet; otherwise it would wait for a signal
    // that has already passed. User input is held back meanwhile.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // An HTTP status means the service answered: its body is read whatever the status. Errors
    // below 200 are those of the connection itself (refused, TLS, timeout, cut on the way).
    const QNetworkReply::NetworkError err = reply->error();
    // Network errors from 200 up are the HTTP-level ones, so a 404 or 500 that carries a status
    // still counts as answered and its body is parsed.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                          (err == QNetworkReply::NoError || err >= 200);
    const QByteArray body = answered && !excedida ? reply->readAll() : QByteArray();
    reply->deleteLater();
    // The size limit is checked first, so an oversized reply is reported as such even when the
    // service answered.
    if (excedida) {
        prompts.message(kTitulo, mensajeRespuestaExcedida(QStringLiteral("el servicio de consulta de CUIT")),
                        Icon::Warning);
        return {};
    }
    if (!answered) {
        prompts.message(kTitulo, QStringLiteral("No es posible consultar los datos. Revise su conexión a Internet"),
                        Icon::Warning);
        return {};
    }

    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Every accepted answer carries errorGetData, success included.
    if (!doc.isObject() || !doc.object().contains(QStringLiteral("errorGetData"))) {
        respuestaInvalida(prompts);
        return {};
    }
    const QJsonObject o = doc.object();
    const QJsonValue error = o.value(QStringLiteral("errorGetData"));
    // Only a boolean false means success. True or an object counts as an error, and without a
    // mensaje inside it the answer is called invalid; a plain true has no mensaje.
    if (!(error.isBool() && !error.toBool())) {
        const QJsonValue mensaje = error.toObject().value(QStringLiteral("mensaje"));
        if (mensaje.isUndefined()) {
            respuestaInvalida(prompts);
            return {};
        }
        prompts.message(kTitulo, QStringLiteral("Error en los datos:\r\n") + textoJson(mensaje), Icon::Warning);
        return {};
    }
    // A nombre that is present but null, an object or an array gives an empty result with no
    // message.
    const QJsonValue nombre = o.value(QStringLiteral("Contribuyente")).toObject().value(QStringLiteral("nombre"));
    if (nombre.isUndefined()) {
        respuestaInvalida(prompts);
        return {};
    }
    return textoJson(nombre);
}

} // namespace tolvex
