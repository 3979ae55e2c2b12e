#pragma once
// The ticket request (TRA) and its CMS signature, made in process with libcrypto. The holder's
// digital signature text (TitularFirmaDigital) holds bag-attribute lines, a subject line, the
// certificate and the unencrypted private key, all PEM; the key never leaves memory.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tolvex
{

// What the ticket request needs from a holder's signature text.
struct IdentidadFirma {
    QString source; // the subject's components in reverse order joined with ", "
    QString serial; // the serialNumber component ("CUIT 20123456786")
};

// Reads the last line containing "subject", in the slash form ("subject=/C=AR/O=X/CN=Y/
// serialNumber=CUIT n") or the comma form ("subject=C = AR, O = X, CN = Y, serialNumber = CUIT n").
// Both fields are empty when there is no such line.
IdentidadFirma leerIdentidadFirma(const QString &firma);

// The TRA lines for the service: generation time five minutes before t, expiration ten minutes
// after, both written in Argentine time (UTC-3) whatever the machine's zone; the destination
// names the agency's environment asked (wsaahomo for homologación, wsaa for production).
QStringList lineasTRA(const QString &source, int uniqueId, const QDateTime &t,
                      const QString &servicio = QStringLiteral("wsctg"), bool homologacion = false);
// The lines joined with CR LF, ending with CR LF, UTF-8.
QByteArray textoTRA(const QStringList &lineas);

// Signs the TRA as CMS SignedData with the content attached (what `openssl cms -sign -nodetach
// -outform PEM` makes with the certificate and key of the signature text) and returns the PEM
// body without its armour lines, lines joined with CR LF and ending with CR LF.
// Throws Error("Se ha producido un error: \r\n" + the library's reason) when the signature text
// holds no usable certificate and key.
QByteArray firmarTRA(const QByteArray &tra, const QString &firma);

// The CMS PEM with the armour lines removed when they are the first and the last line.
QByteArray cuerpoCMS(const QByteArray &pem);

// Expiry (notAfter) of the first certificate of a PEM text, in Argentine time; 01/01/1990
// 12:00:00 when there is none or it cannot be read.
QDateTime vencimientoCertificadoPem(const QByteArray &pem);
// FechaVencimientoCertificado: the same for a PEM file.
QDateTime FechaVencimientoCertificado(const QString &archivo);
QDateTime fechaIlegible();

// Argentine time (UTC-3) of an instant.
QDateTime horaArgentina(const QDateTime &t);

} // namespace tolvex
