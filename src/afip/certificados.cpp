/*
 * Produces and inspects the RSA material used to sign requests to the agency. It creates 2048-bit
 * keys in PEM and signed CSRs whose subject holds C=AR, O, CN and "CUIT" plus the serial, derives
 * the CN with a three-digit counter, and fingerprints keys, certificates and CSRs with MD5. One
 * fingerprint hashes the modulus as BN_print writes it; the other hashes the PEM public key, so a
 * key and its certificate or CSR compare equal only under the same method. Failures return empty
 * values rather than throwing, and the BIOs and requests created here are freed by unique_ptr
 * deleters.
 */
#include "afip/certificados.h"

#include "afip/firmadigital.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace tolvex::certificados
{

namespace
{

struct LiberarBio {
    void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, LiberarBio>;
struct LiberarReq {
    void operator()(X509_REQ *r) const { X509_REQ_free(r); }
};
using Req = std::unique_ptr<X509_REQ, LiberarReq>;

// Copies whatever the memory BIO holds; an empty BIO gives an empty array.
QByteArray texto(BIO *b)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    return n > 0 ? QByteArray(data, int(n)) : QByteArray();
}

QString md5(const QByteArray &t)
{
    return QString::fromLatin1(QCryptographicHash::hash(t, QCryptographicHash::Md5).toHex());
}

// Empty input returns a null Req without calling OpenSSL.
Req leerCSR(const QByteArray &pem)
{
    if (pem.isEmpty())
        return {};
    Bio b(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Req(PEM_read_bio_X509_REQ(b.get(), nullptr, nullptr, nullptr));
}

// "Modulus=" + the modulus as BN_print writes it + line feed, hashed.
QString md5DeLlavePublica(EVP_PKEY *k)
{
    // Only RSA keys have a modulus here; null or other key types give an empty string.
    if (!k || EVP_PKEY_get_base_id(k) != EVP_PKEY_RSA)
        return {};
    BIGNUM *n = nullptr;
    if (!EVP_PKEY_get_bn_param(k, OSSL_PKEY_PARAM_RSA_N, &n))
        return {};
    Bio b(BIO_new(BIO_s_mem()));
    BIO_puts(b.get(), "Modulus=");
    BN_print(b.get(), n);
    BIO_puts(b.get(), "\n");
    // EVP_PKEY_get_bn_param hands back a BIGNUM the caller owns, so it is freed once printed.
    BN_free(n);
    return md5(texto(b.get()));
}

// Location -1 appends the entry at the end of the name and set 0 starts a new RDN, so fields keep
// the order of the calls.
bool agregar(X509_NAME *name, const char *campo, const QString &valor)
{
    const QByteArray v = valor.toUtf8();
    return X509_NAME_add_entry_by_txt(name, campo, MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>(v.constData()), int(v.size()), -1,
                                      0) == 1;
}

} // namespace

QByteArray generarLlave()
{
    EVP_PKEY *k = EVP_RSA_gen(2048);
    if (!k)
        return {};
    firmadigital::Llave llave(k);
    Bio b(BIO_new(BIO_s_mem()));
    // The traditional form ("RSA PRIVATE KEY"), not PKCS#8.
    if (!PEM_write_bio_PrivateKey_traditional(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr))
        return {};
    return texto(b.get());
}

QString md5Modulo(const QByteArray &pem)
{
    // The marker matches both "RSA PRIVATE KEY" and "PRIVATE KEY" headers; any other text is
    // parsed as a certificate.
    if (pem.contains("PRIVATE KEY-----")) {
        firmadigital::Llave k = firmadigital::leerLlave(pem);
        return md5DeLlavePublica(k.get());
    }
    firmadigital::Certificado c = firmadigital::leerCertificado(pem);
    return c ? md5DeLlavePublica(X509_get0_pubkey(c.get())) : QString();
}

QByteArray generarCSR(const QByteArray &llavePem, const QString &o, const QString &cn, const QString &serial)
{
    firmadigital::Llave k = firmadigital::leerLlave(llavePem);
    if (!k)
        return {};
    Req req(X509_REQ_new());
    X509_NAME *name = X509_REQ_get_subject_name(req.get());
    // Subject order is C, O, CN, serialNumber; the first entry that fails to add aborts with an
    // empty result.
    if (!agregar(name, "C", QStringLiteral("AR")) || !agregar(name, "O", o) || !agregar(name, "CN", cn) ||
        !agregar(name, "serialNumber", QStringLiteral("CUIT ") + serial))
        return {};
    // Version 0 is the CSR's v1 encoding; the request is signed with SHA-256 by the key whose
    // public half it carries.
    if (!X509_REQ_set_version(req.get(), 0) || !X509_REQ_set_pubkey(req.get(), k.get()) ||
        X509_REQ_sign(req.get(), k.get(), EVP_sha256()) <= 0)
        return {};
    Bio b(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509_REQ(b.get(), req.get()))
        return {};
    return texto(b.get());
}

// organizationName is limited to 64 characters in X.509, so longer names are cut.
QString organizacion(const QString &nombre) { return nombre.left(64); }

// Example: stored "ACME_SA007" with regenerar gives "ACME_SA008" and "008"; without regenerar, or
// when the last three characters are not all digits, "Acme SA" gives "Acme_SA001". The base is cut
// to 61 characters so the CN fits in 64.
NombreComun calcularCN(const QString &nombre, const QString &cnGuardado, bool regenerar)
{
    const QString ultimos = cnGuardado.right(3);
    bool digitos = ultimos.size() == 3;
    for (const QChar c : ultimos)
        digitos = digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (regenerar && digitos) {
        // From 999 the counter becomes "1000", four digits, since the width of 3 is only a
        // minimum.
        const QString numero = QStringLiteral("%1").arg(ultimos.toInt() + 1, 3, 10, QLatin1Char('0'));
        return {cnGuardado.left(cnGuardado.size() - 3).left(61) + numero, numero};
    }
    QString base = nombre.left(64).left(61);
    base.replace(QLatin1Char(' '), QLatin1Char('_'));
    return {base + QStringLiteral("001"), QStringLiteral("001")};
}

// This fingerprint hashes the PEM SubjectPublicKeyInfo, a different text from md5Modulo's, so
// values from the two functions are not comparable.
QString md5ClavePublica(const QByteArray &t, Artefacto tipo)
{
    EVP_PKEY *pub = nullptr;
    // c, r and k are declared outside the switch because pub borrows from whichever one was filled
    // and must stay valid until the PEM write.
    firmadigital::Llave k;
    firmadigital::Certificado c;
    Req r;
    switch (tipo) {
    case Artefacto::Certificado:
        c = firmadigital::leerCertificado(firmadigital::bloquePem(t, "CERTIFICATE"));
        pub = c ? X509_get0_pubkey(c.get()) : nullptr;
        break;
    case Artefacto::CSR:
        r = leerCSR(t);
        pub = r ? X509_REQ_get0_pubkey(r.get()) : nullptr;
        break;
    case Artefacto::Llave:
        k = firmadigital::leerLlave(t);
        pub = k.get();
        break;
    }
    if (!pub)
        return {};
    Bio b(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PUBKEY(b.get(), pub))
        return {};
    return md5(texto(b.get()));
}

QString subjectCSR(const QByteArray &csrPem)
{
    Req r = leerCSR(csrPem);
    if (!r)
        return {};
    // With a null buffer OpenSSL allocates the slash-separated subject line, which must be
    // released with OPENSSL_free.
    char *s = X509_NAME_oneline(X509_REQ_get_subject_name(r.get()), nullptr, 0);
    const QString out = s ? QString::fromLatin1(s) : QString();
    OPENSSL_free(s);
    return out;
}

QString lineaVencimiento(const QByteArray &t)
{
    firmadigital::Certificado c = firmadigital::leerCertificado(firmadigital::bloquePem(t, "CERTIFICATE"));
    if (!c)
        return {};
    Bio b(BIO_new(BIO_s_mem()));
    BIO_puts(b.get(), "notAfter=");
    // The result is "notAfter=" followed by OpenSSL's printed form of the expiry time.
    ASN1_TIME_print(b.get(), X509_get0_notAfter(c.get()));
    return QString::fromLatin1(texto(b.get()));
}

} // namespace tolvex::certificados
