#pragma once
// Local stand-ins for the tax agency in client tests: an SNTP server on 127.0.0.1 that answers
// with a chosen time (or stays silent), and the answer shapes the agency's SOAP services send.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace tolvex::test
{

class SntpPrueba : public QObject
{
    Q_OBJECT
  public:
    explicit SntpPrueba(QObject *parent = nullptr);
    QString hostPort() const;
    QDateTime hora; // the time answered (UTC); invalid: stay silent
    // Valid: each answer is preceded by a stray one with this time and another originate time
    // (as an answer to some other request).
    QDateTime horaAjena;
    int pedidos = 0;

  private:
    void onReadyRead();
    QUdpSocket *sock_;
};

// A SOAP 1.1 envelope whose body holds `cuerpo` as given.
QByteArray sobreRespuesta(const QByteArray &cuerpo);
// A SOAP fault as WSAA's Axis server writes it (faultcode with the ns1 prefix).
QByteArray faultSoap(const QString &code, const QString &text);
// loginCms answer carrying a login ticket response.
QByteArray respuestaLoginCms(const QString &token, const QString &sign, const QDateTime &generation,
                             const QDateTime &expiration);

} // namespace tolvex::test
