#include "cot/enviocot.h"

#include "base/config.h"
#include "base/limitesred.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tolvex
{

QString urlCOT(const Config &config)
{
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
    return ok && s > 0 ? s : 60;
}

namespace
{

QHttpPart parteTexto(const QByteArray &nombre, const QByteArray &valor)
{
    QHttpPart p;
    p.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + nombre + '"');
    p.setBody(valor);
    return p;
}

} // namespace

ResultadoEnvioCOT enviarCOT(const EnvioCOT &e)
{
    ResultadoEnvioCOT r;
    if (!direccionSegura(QUrl(e.url))) {
        r.noEnviado = true;
        r.falla = mensajeDireccionInsegura(QUrl(e.url));
        return r;
    }
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(parteTexto("filename", e.nombreArchivo.toUtf8()));
    QHttpPart archivo;
    archivo.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    archivo.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QByteArray("form-data; name=\"file\"; filename=\"") + e.nombreArchivo.toUtf8() + '"');
    archivo.setBody(e.archivo);
    form->append(archivo);
    form->append(parteTexto("user", e.usuario.toUtf8()));
    form->append(parteTexto("password", e.clave.toUtf8()));

    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(e.url)};
    req.setSslConfiguration(e.tls);
    req.setTransferTimeout(e.segundos * 1000);
    QNetworkReply *reply = nam.post(req, form);
    form->setParent(reply);
    limitarRespuesta(reply, &r.excedida);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, reply, &QNetworkReply::abort);
    limite.start(e.segundos * 1000 + 1000);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Like the agency's clients always did, any answer the server sent counts, whatever its
    // status; only a transfer that brought nothing back is a failure of access.
    const bool huboRespuesta = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    r.respuesta = huboRespuesta && !r.excedida ? reply->readAll() : QByteArray();
    if (r.excedida)
        r.falla = mensajeRespuestaExcedida(QStringLiteral("ARBA"));
    else if (!huboRespuesta)
        r.falla = reply->errorString();
    return r;
}

QString descripcionEnvioCOT(const EnvioCOT &e, const QString &rutaArchivo)
{
    return QStringLiteral("POST ") + e.url + QStringLiteral(" filename=") + e.nombreArchivo +
           QStringLiteral(" file=@") + rutaArchivo + QStringLiteral(" user=") + e.usuario +
           QStringLiteral(" password=****");
}

} // namespace tolvex
