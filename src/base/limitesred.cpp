/*
 * Checks outgoing addresses and caps incoming answers: direccionSegura is asked before anything is
 * sent, limitarRespuesta watches a reply's download and aborts it past kRespuestaMaxima by setting
 * a flag the caller owns, and the two message functions word each refusal.
 */
#include "base/limitesred.h"

#include <QHostAddress>
#include <QNetworkReply>

namespace tolvex
{

bool direccionSegura(const QUrl &url)
{
    const QString esquema = url.scheme().toLower();
    // An https address with an empty host is refused, as is any scheme other than https or http.
    if (esquema == QLatin1String("https"))
        return !url.host().isEmpty();
    if (esquema != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress a(host);
    return a == QHostAddress(QHostAddress::LocalHost) || a == QHostAddress(QHostAddress::LocalHostIPv6);
}

QString mensajeDireccionInsegura(const QUrl &url)
{
    return QStringLiteral("La dirección %1 no es segura: los datos y las claves sólo se envían por https (o por "
                          "http a este mismo equipo). No se envió nada.")
        .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

void limitarRespuesta(QNetworkReply *reply, bool *excedida)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, excedida](qint64 recibidos, qint64 total) {
        // total is -1 while the size is unknown, which never trips the check; once the flag is
        // set, later signals return at once, so abort runs a single time.
        if (*excedida || (recibidos <= kRespuestaMaxima && total <= kRespuestaMaxima))
            return;
        *excedida = true;
        reply->abort();
    });
}

QString mensajeRespuestaExcedida(const QString &servicio)
{
    return QStringLiteral("La respuesta de %1 supera los 32 MB y fue descartada sin leerla.").arg(servicio);
}

} // namespace tolvex
