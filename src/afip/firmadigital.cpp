#include "afip/firmadigital.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace tolvex::firmadigital
{

void LiberarLlave::operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
void LiberarCertificado::operator()(X509 *c) const { X509_free(c); }

namespace
{

struct LiberarBio {
    void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, LiberarBio>;

QByteArray leerBio(BIO *b)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    return n > 0 ? QByteArray(data, int(n)) : QByteArray();
}

// "73 A6 ... 2D " as the tool prints a localKeyID: upper-case pairs, each followed by a blank.
QByteArray idLlave(X509 *cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!X509_digest(cert, EVP_sha1(), md, &n))
        return {};
    QByteArray out;
    for (unsigned int i = 0; i < n; ++i)
        out += QByteArray::number(md[i], 16).rightJustified(2, '0').toUpper() + ' ';
    return out;
}

} // namespace

QByteArray bloquePem(const QByteArray &texto, const char *etiqueta)
{
    const QByteArray begin = QByteArray("-----BEGIN ") + etiqueta + "-----";
    const QByteArray end = QByteArray("-----END ") + etiqueta + "-----";
    int from = 0;
    while (true) {
        const int b = texto.indexOf(begin, from);
        if (b < 0)
            return {};
        // "BEGIN PRIVATE KEY" must not match inside "BEGIN RSA PRIVATE KEY" and the like.
        if (b > 0 && texto.at(b - 1) != '\n' && texto.at(b - 1) != '\r') {
            from = b + 1;
            continue;
        }
        const int e = texto.indexOf(end, b);
        if (e < 0)
            return {};
        QByteArray block = texto.mid(b, e + end.size() - b);
        block.replace("\r\n", "\n");
        return block + '\n';
    }
}

QByteArray llavePem(const QString &firma)
{
    const QByteArray t = firma.toLatin1();
    QByteArray k = bloquePem(t, "PRIVATE KEY");
    if (k.isEmpty())
        k = bloquePem(t, "RSA PRIVATE KEY");
    return k;
}

QByteArray certificadoPem(const QString &firma) { return bloquePem(firma.toLatin1(), "CERTIFICATE"); }

Llave leerLlave(const QByteArray &pem)
{
    if (pem.isEmpty())
        return {};
    Bio b(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    // No pass phrase: an encrypted key is refused instead of prompting on the terminal.
    return Llave(PEM_read_bio_PrivateKey(
        b.get(), nullptr, [](char *, int, int, void *) { return 0; }, nullptr));
}

Certificado leerCertificado(const QByteArray &pem)
{
    if (pem.isEmpty())
        return {};
    Bio b(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Certificado(PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr));
}

Llave llave(const QString &firma) { return leerLlave(llavePem(firma)); }
Certificado certificado(const QString &firma) { return leerCertificado(certificadoPem(firma)); }

QString lineaSubject(const QString &firma)
{
    static const QRegularExpression re(QStringLiteral("^subject=(.*?)\\r?$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(firma);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QMap<QString, QString> camposSubject(const QString &subject)
{
    QMap<QString, QString> out;
    const QString s = subject.trimmed();
    const bool barras = s.startsWith(QLatin1Char('/'));
    // A field begins where a key and its "=" follow the separator of the form.
    static const QRegularExpression reBarras(QStringLiteral("/([A-Za-z][A-Za-z0-9.]*)="));
    static const QRegularExpression reComas(QStringLiteral("(?:^|, )([A-Za-z][A-Za-z0-9.]*) = "));
    const QRegularExpression &re = barras ? reBarras : reComas;
    QList<QRegularExpressionMatch> ms;
    for (auto it = re.globalMatch(s); it.hasNext();)
        ms << it.next();
    for (int i = 0; i < ms.size(); ++i) {
        const int from = ms[i].capturedEnd(0);
        const int to = i + 1 < ms.size() ? ms[i + 1].capturedStart(0) : s.size();
        QString v = s.mid(from, to - from);
        if (!barras)
            v.replace(QLatin1String("\\,"), QLatin1String(","));
        out.insert(ms[i].captured(1), v);
    }
    return out;
}

QString cuitFirma(const QString &firma)
{
    const QString serial = camposSubject(lineaSubject(firma)).value(QStringLiteral("serialNumber"));
    static const QRegularExpression re(QStringLiteral("^CUIT (\\d{11})$"));
    const QRegularExpressionMatch m = re.match(serial.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString nombreBarras(X509 *cert, bool issuer)
{
    char *s = X509_NAME_oneline(issuer ? X509_get_issuer_name(cert) : X509_get_subject_name(cert), nullptr, 0);
    if (!s)
        return {};
    const QString out = QString::fromLatin1(s);
    OPENSSL_free(s);
    return out;
}

bool corresponde(EVP_PKEY *llave, X509 *cert)
{
    if (!llave || !cert)
        return false;
    EVP_PKEY *pub = X509_get0_pubkey(cert);
    return pub && EVP_PKEY_eq(llave, pub) == 1;
}

QString armar(const QByteArray &llaveTexto, const QByteArray &certTexto)
{
    Llave k = leerLlave(llaveTexto);
    Certificado c = leerCertificado(certTexto);
    if (!k || !c || !corresponde(k.get(), c.get()))
        return {};
    Bio cb(BIO_new(BIO_s_mem())), kb(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509(cb.get(), c.get()) ||
        !PEM_write_bio_PrivateKey(kb.get(), k.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return {};
    const QByteArray id = idLlave(c.get());
    QByteArray out;
    out += "Bag Attributes\n    localKeyID: " + id + "\n";
    out += "subject=" + nombreBarras(c.get(), false).toLatin1() + "\n";
    out += "issuer=" + nombreBarras(c.get(), true).toLatin1() + "\n";
    out += leerBio(cb.get());
    out += "Bag Attributes\n    localKeyID: " + id + "\n";
    out += "Key Attributes: <No Attributes>\n";
    out += leerBio(kb.get());
    return QString::fromLatin1(out);
}

QDateTime vencimiento(X509 *cert)
{
    if (!cert)
        return {};
    struct tm t = {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &t) != 1)
        return {};
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
}

} // namespace tolvex::firmadigital
