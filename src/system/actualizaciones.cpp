/*
 * Fetches version.txt and then novedades.txt from a base address, one request after the other.
 * iniciar starts the first request. versionRecibida compares the announced text with the program's
 * version and chains the second request. novedadesRecibidas reports the notes. Each reply goes to
 * the member function that was passed to pedir. terminar sets the finished flag and signals the
 * end, either after the notes or after a failed first request.
 */
#include "system/actualizaciones.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace tolvex
{

namespace
{

// The body of a successful answer; false on a network error or an HTTP error status.
bool cuerpo(QNetworkReply *r, QByteArray &out)
{
    if (r->error() != QNetworkReply::NoError)
        return false;
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means the reply carries no HTTP status attribute, and it is accepted.
    // Otherwise only a 2xx status counts, so an error page such as a 404 is never read as a
    // version.
    if (status != 0 && (status < 200 || status >= 300))
        return false;
    out = r->readAll();
    return true;
}

} // namespace

ComprobadorActualizaciones::ComprobadorActualizaciones(const QString &baseUrl, const QString &versionPrograma,
                                                       QObject *parent)
    : QObject(parent), red_(new QNetworkAccessManager(this)), base_(baseUrl), version_(versionPrograma)
{
}

void ComprobadorActualizaciones::iniciar()
{
    terminado_ = false;
    pedir(QStringLiteral("version.txt"), &ComprobadorActualizaciones::versionRecibida);
}

void ComprobadorActualizaciones::pedir(const QString &archivo, void (ComprobadorActualizaciones::*fin)(QNetworkReply *))
{
    QNetworkRequest req(QUrl(base_ + archivo));
    req.setTransferTimeout(timeout_);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *r = red_->get(req);
    connect(r, &QNetworkReply::finished, this, [this, r, fin] {
        // deleteLater only schedules the deletion, so the reply is still valid while the handler
        // below reads it.
        r->deleteLater();
        (this->*fin)(r);
    });
}

void ComprobadorActualizaciones::versionRecibida(QNetworkReply *r)
{
    QByteArray data;
    QString anunciada;
    if (cuerpo(r, data)) {
        anunciada = QString::fromUtf8(data);
        anunciada.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    }
    // An empty answer announces nothing: it counts as a failed request.
    if (anunciada.isEmpty()) {
        terminar();
        return;
    }
    if (anunciada != version_)
        emit versionDistinta(anunciada);
    // The notes are asked for even when the versions match, so finalizado only comes after both
    // answers.
    pedir(QStringLiteral("novedades.txt"), &ComprobadorActualizaciones::novedadesRecibidas);
}

void ComprobadorActualizaciones::novedadesRecibidas(QNetworkReply *r)
{
    QByteArray data;
    const bool ok = cuerpo(r, data);
    const QString texto = ok ? QString::fromUtf8(data) : QString();
    emit novedades(texto, ok && !texto.isEmpty());
    terminar();
}

void ComprobadorActualizaciones::terminar()
{
    terminado_ = true;
    emit finalizado();
}

} // namespace tolvex
