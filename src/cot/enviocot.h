#pragma once
// The upload of a COT request file to ARBA: one HTTPS POST of a multipart form with the parts
// filename, file (the file as an upload), user and password. The server's certificate is
// verified (TLS settings of the program); the password travels only in the request body.
#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

namespace tolvex
{

class Config;

// The upload address: setting ARBA/COT; its default is the production address, or the test
// environment's when ARBA/Homologacion is 1 (over https as well: the password never travels in
// clear).
QString urlCOT(const Config &config);
// Seconds the upload may take: setting ARBA/TimeOut, 60 by default.
int segundosCOT(const Config &config);

struct EnvioCOT {
    QString url;
    QString usuario;
    QString clave;
    QString nombreArchivo;
    QByteArray archivo;
    int segundos = 60;
    QSslConfiguration tls;
};

struct ResultadoEnvioCOT {
    QByteArray respuesta;   // the body as it came back; empty when nothing came back
    QString falla;          // the transfer's own error when no answer came back (never the password)
    bool noLlego = false;   // the request never reached the server (host, connection, TLS or proxy refused)
    bool noEnviado = false; // refused before sending: the address is not https nor this machine
    bool excedida = false;  // the answer passed 32 MB and was dropped unread
};

// Waits in a local event loop until the answer, a transfer error or the time-out. An address that
// is neither https nor this machine is refused before anything is sent (falla says why).
ResultadoEnvioCOT enviarCOT(const EnvioCOT &e);

// The request as the diagnostic trace shows it, the password masked.
QString descripcionEnvioCOT(const EnvioCOT &e, const QString &rutaArchivo);

} // namespace tolvex
