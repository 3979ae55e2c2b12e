#pragma once
// The cryptographic steps of a holder's certificates, in process, producing the same texts the
// openssl tool prints: the traditional RSA key PEM, the MD5 of the modulus line, the CSR, and the
// public-key digests that compare the four stored artefacts.
#include <QByteArray>
#include <QString>

namespace tolvex::certificados
{

// A new 2048-bit RSA key as a "-----BEGIN RSA PRIVATE KEY-----" block; empty on failure.
QByteArray generarLlave();

// 32 lower-case hex digits: MD5 of "Modulus=" + upper-case hex modulus + line feed, of a key (any
// PEM form) or of a certificate. Empty when the text holds neither.
QString md5Modulo(const QByteArray &pem);

// Certificate signing request, PEM, subject /C=AR/O=<o>/CN=<cn>/serialNumber=CUIT <serial>,
// SHA-256. Empty when the key cannot be read or a field is refused.
QByteArray generarCSR(const QByteArray &llavePem, const QString &o, const QString &cn, const QString &serial);

// The subject's O: the first 64 characters of the holder's name.
QString organizacion(const QString &nombre);

// Common name of a generation. First generation (or a stored CN not ending in three digits): the
// first 61 of the first 64 characters of the name, blanks as "_", + "001". Regeneration: the
// stored CN (at most its first 61 characters) without its last three, + the number after them
// ("%.3d", so 999 gives "1000").
struct NombreComun {
    QString cn;
    QString numero; // the suffix, also the CSR file's
};
NombreComun calcularCN(const QString &nombre, const QString &cnGuardado, bool regenerar);

// MD5 (32 hex digits) of the public key's PEM text ("-----BEGIN PUBLIC KEY-----") of a
// certificate (first one of the text), a CSR or a private key; empty when unreadable.
enum class Artefacto { Certificado, CSR, Llave };
QString md5ClavePublica(const QByteArray &texto, Artefacto tipo);

// The subject of a CSR in the slash form; empty when unreadable.
QString subjectCSR(const QByteArray &csrPem);

// "notAfter=Jan 12 04:33:45 2027 GMT" of the first certificate of the text; empty when unreadable.
QString lineaVencimiento(const QByteArray &texto);

} // namespace tolvex::certificados
