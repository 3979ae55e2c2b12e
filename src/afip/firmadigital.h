#pragma once
// The holder's digital signature (Titulares.TitularFirmaDigital): the text a PKCS#12 file of the
// holder's key and certificate reads back as without encryption, one certificate only:
//
//   Bag Attributes
//       localKeyID: 73 A6 ... 2D
//   subject=/C=AR/O=<name>/CN=<cn>/serialNumber=CUIT <11 digits>
//   issuer=/C=AR/O=AFIP/...
//   -----BEGIN CERTIFICATE-----  ...  -----END CERTIFICATE-----
//   Bag Attributes
//       localKeyID: 73 A6 ... 2D
//   Key Attributes: <No Attributes>
//   -----BEGIN PRIVATE KEY-----  ...  -----END PRIVATE KEY-----
//
// Texts made elsewhere may carry the subject in the comma form ("subject=C = AR, O = ..."); the
// readers below accept both. The text holds the private key: never log or show it.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace tolvex::firmadigital
{

struct LiberarLlave {
    void operator()(EVP_PKEY *k) const;
};
struct LiberarCertificado {
    void operator()(X509 *c) const;
};
using Llave = std::unique_ptr<EVP_PKEY, LiberarLlave>;
using Certificado = std::unique_ptr<X509, LiberarCertificado>;

// The first PEM block with that label ("CERTIFICATE", "PRIVATE KEY", ...), from its BEGIN line to
// its END line and a line feed; empty when the text has none. Line ends may be LF or CR LF.
QByteArray bloquePem(const QByteArray &texto, const char *etiqueta);

// The key block of a signature: "PRIVATE KEY", or the traditional "RSA PRIVATE KEY".
QByteArray llavePem(const QString &firma);
// The certificate block of a signature.
QByteArray certificadoPem(const QString &firma);

// The signature's key and certificate as objects; null when absent or unreadable.
Llave llave(const QString &firma);
Certificado certificado(const QString &firma);

// Readers of any PEM text of one object (key in either form, certificate); null when unreadable.
Llave leerLlave(const QByteArray &pem);
Certificado leerCertificado(const QByteArray &pem);

// The text after "subject=" of the signature's first subject line; empty when there is none.
QString lineaSubject(const QString &firma);
// The fields of a subject line in either form: "/C=AR/O=X/CN=Y/serialNumber=CUIT n" or
// "C = AR, O = X, CN = Y, serialNumber = CUIT n". Keys as written (C, O, CN, serialNumber).
QMap<QString, QString> camposSubject(const QString &subject);
// The eleven digits of the subject's "serialNumber=CUIT nnnnnnnnnnn"; empty when absent.
QString cuitFirma(const QString &firma);

// A name in the slash form of the subject line.
QString nombreBarras(X509 *cert, bool issuer);

// Builds the signature text of a key (any PEM form) and its certificate. Empty when either cannot
// be read or the certificate is not the key's.
QString armar(const QByteArray &llavePem, const QByteArray &certificadoPem);

// Does the certificate carry the key's public key?
bool corresponde(EVP_PKEY *llave, X509 *cert);

// The certificate's notAfter (UTC); invalid when unreadable.
QDateTime vencimiento(X509 *cert);

} // namespace tolvex::firmadigital
