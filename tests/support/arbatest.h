#pragma once
// ARBA's COT upload played by a local HTTPS server, with the answer shapes the agency sends, and
// a store holding one waybill ready for a COT request.
#include "support/testenv.h"
#include "support/tlstestserver.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tolvex::test
{

// The recorded answer shapes.
QByteArray respuestaOtorgada(const QString &numeroUnico, qint32 comprobante = 91248293,
                             const QString &integridad = QStringLiteral("15cdd26deef17cb36465252fb5165087"));
QByteArray respuestaRechazada();     // procesado NO with errors 7 and 22
QByteArray respuestaClaveInvalida(); // TBError 02
QByteArray paginaHTML();

struct ParteForm {
    QString nombre;
    QString archivo; // filename attribute, empty when not a file upload
    QByteArray cuerpo;
};
// The parts of a multipart/form-data request, in order; empty when the body is not one.
QList<ParteForm> partesForm(const TlsTestServer::Request &r);

// The valid CUITs the fixture uses.
inline const QString kCuitTitular = QStringLiteral("30-71234567-1");
inline const QString kCuitDestinatario = QStringLiteral("30-50000000-3");
inline const QString kCuitTransportista = QStringLiteral("20-12345678-6");
inline const QString kClave = QStringLiteral("s3creta-ARBA!");

// A store with one holder (with its ARBA password), places with postal codes and ARBA province
// codes, a grain with its ARBA code, and a waybill loaded today; plus the server.
struct ArbaFixture {
    TestEnv env;
    TlsTestServer server;
    qint64 titular = -1, cpid = -1, archivo = -1, blanco = -1;
    qint64 destinatario = -1, transportista = -1, procedencia = -1, destino = -1, grano = -1;

    ArbaFixture();
    ~ArbaFixture();
    // Another waybill on a new blank, with the columns given over the defaults.
    qint64 otraCP(const QString &numero, const QVariantMap &cols = {});
    // The server's answer to every upload. ARBA names the file it processed: the recorded file
    // name in it stands for the one uploaded.
    void responder(const QByteArray &cuerpo, int status = 200);
    // Every text the program wrote to LOG and TEMP, joined.
    QString textoEscrito() const;
};

} // namespace tolvex::test
