#include "support/tlstestserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace tolvex::test
{

namespace
{

EVP_PKEY *nuevaClave()
{
    EVP_PKEY *k = EVP_EC_gen("P-256");
    if (!k)
        throw std::runtime_error("EC key generation failed");
    return k;
}

// Issuer and subject go into the context so values such as hash and keyid:always can be computed
// from their keys. X509_add_ext stores a copy, so the extension is freed here.
void agregarExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("bad certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Version 2 is X.509 v3 (the field is zero-based). Validity starts one hour back, so a certificate
// checked right after creation is already valid, and ends after 7 days. Only CN is set; the issuer
// and the signature are left to the caller.
X509 *nuevoCertificado(EVP_PKEY *key, const QString &cn, long serial)
{
    X509 *c = X509_new();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7L * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME *name = X509_get_subject_name(c);
    const QByteArray cnUtf8 = cn.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cnUtf8.constData()),
                               -1, -1, 0);
    return c;
}

// The memory BIO owns data, so the bytes are copied into out before BIO_free.
QByteArray pemCert(X509 *c)
{
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    char *data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    QByteArray out(data, int(n));
    BIO_free(b);
    return out;
}

QByteArray pemKey(EVP_PKEY *k)
{
    BIO *b = BIO_new(BIO_s_mem());
    // The key is written as unencrypted PEM.
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    QByteArray out(data, int(n));
    BIO_free(b);
    return out;
}

// Statuses not listed get the phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestCA::TestCA(const QString &commonName)
{
    EVP_PKEY *k = nuevaClave();
    X509 *c = nuevoCertificado(k, commonName, 1);
    // Self-signed: the issuer is its own subject, and it is signed with its own key after all
    // extensions are added.
    X509_set_issuer_name(c, X509_get_subject_name(c));
    agregarExtension(c, c, NID_basic_constraints, "critical,CA:TRUE");
    agregarExtension(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
    agregarExtension(c, c, NID_subject_key_identifier, "hash");
    X509_sign(c, k, EVP_sha256());
    key_ = k;
    cert_ = c;
    certPem_ = pemCert(c);
}

TestCA::~TestCA()
{
    X509_free(static_cast<X509 *>(cert_));
    EVP_PKEY_free(static_cast<EVP_PKEY *>(key_));
}

// serial is static, so it is shared by every TestCA in the process: 101, 102 and so on. The new
// certificate is signed with the authority's key; the key and certificate are freed once copied to
// PEM.
PemPair TestCA::issueServer(const QString &commonName) const
{
    auto *caCert = static_cast<X509 *>(cert_);
    EVP_PKEY *k = nuevaClave();
    static long serial = 100;
    X509 *c = nuevoCertificado(k, commonName, ++serial);
    X509_set_issuer_name(c, X509_get_subject_name(caCert));
    agregarExtension(c, caCert, NID_basic_constraints, "critical,CA:FALSE");
    agregarExtension(c, caCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    agregarExtension(c, caCert, NID_ext_key_usage, "serverAuth");
    // The certificate names both ways a client may address the server; hostPort uses 127.0.0.1.
    agregarExtension(c, caCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    agregarExtension(c, caCert, NID_authority_key_identifier, "keyid:always");
    X509_sign(c, static_cast<EVP_PKEY *>(key_), EVP_sha256());
    PemPair p{pemKey(k), pemCert(c)};
    X509_free(c);
    EVP_PKEY_free(k);
    return p;
}

TlsTestServer::TlsTestServer(QObject *parent) : QObject(parent), server_(new QSslServer(this))
{
    caFile_ = dir_.filePath(QStringLiteral("ca.pem"));
    QFile f(caFile_);
    if (f.open(QIODevice::WriteOnly))
        f.write(ca_.certPem());
    f.close();

    const PemPair pair = ca_.issueServer();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(pair.cert, QSsl::Pem));
    conf.setPrivateKey(QSslKey(pair.key, QSsl::Ec, QSsl::Pem));
    // VerifyNone: no client certificate is requested.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(conf);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &TlsTestServer::onConnection);
}

TlsTestServer::~TlsTestServer() = default;

// Port 0 lets the system choose a free port, which port() then reports.
bool TlsTestServer::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

// Listens again on the same port after dropping held connections and aborting every open socket.
// held_ is emptied, so answerHeld indices start again at 0.
bool TlsTestServer::reiniciar()
{
    const quint16 p = port();
    server_->close();
    held_.clear();
    for (QTcpSocket *s : buffers_.keys())
        s->abort();
    return server_->listen(QHostAddress::LocalHost, p);
}

quint16 TlsTestServer::port() const { return server_->serverPort(); }

QString TlsTestServer::hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void TlsTestServer::answer(int status, const QByteArray &body, const QByteArray &contentType)
{
    // The values are captured by copy, so the handler keeps answering the same response after the
    // arguments are gone.
    setHandler([=](const Request &) { return Response{status, contentType, body}; });
}

void TlsTestServer::onConnection()
{
    // Each socket gets an empty buffer. On disconnect its held slot is set to null rather than
    // removed, which keeps the other answerHeld indices valid.
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        buffers_.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            buffers_.remove(s);
            const int h = int(held_.indexOf(s));
            if (h >= 0)
                held_[h] = nullptr;
            s->deleteLater();
        });
        // Bytes already waiting when the socket is handed over are read now rather than waiting
        // for a later readyRead.
        if (s->bytesAvailable() > 0)
            onReadyRead(s);
    }
}

void TlsTestServer::onReadyRead(QTcpSocket *s)
{
    QByteArray &buf = buffers_[s];
    buf += s->readAll();
    // Nothing is parsed until the blank line ending the headers arrives; each call appends the new
    // bytes and tries again.
    const int end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request r;
    // trimmed() drops the '\r' left by splitting on '\n'. Header names are lowercased so the
    // content-length lookup does not depend on case.
    const QList<QByteArray> lines = buf.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    const QByteArray target = first.value(1);
    const int q = target.indexOf('?');
    r.path = QString::fromUtf8(q < 0 ? target : target.left(q));
    if (q >= 0)
        r.query = QUrlQuery(QString::fromUtf8(target.mid(q + 1)));
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length means no body. With headers ending at 100 and a length of 20, the
    // buffer needs 124 bytes before the request is taken.
    const int length = r.headers.value("content-length", "0").toInt();
    if (buf.size() < end + 4 + length)
        return;
    r.body = buf.mid(end + 4, length);
    buf.clear();
    requests.append(r);

    // Without a handler every request gets a 404.
    const Response resp = handler_ ? handler_(r) : Response{404, "text/plain", "no handler"};
    if (resp.status == 0) {
        // The held index is the count held before it, so the first held request is 0.
        held_.append(s);
        return;
    }
    if (resp.status < 0) {
        s->abort();
        return;
    }
    reply(s, resp);
}

void TlsTestServer::answerHeld(int i, const Response &r)
{
    // An index out of range, or a held socket that has since disconnected, is ignored.
    if (i >= 0 && i < held_.size() && held_[i])
        reply(held_[i], r);
}

void TlsTestServer::reply(QTcpSocket *s, const Response &resp)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reasonPhrase(resp.status) + "\r\n";
    out += "Content-Type: " + resp.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // With cortarEn >= 0 the header still announces the full size but only the first cortarEn
    // bytes are sent. For a 100-byte body with cortarEn 10, the header says 100 and 10 bytes go
    // out.
    out += resp.cortarEn >= 0 ? resp.body.left(resp.cortarEn) : resp.body;
    s->write(out);
    s->disconnectFromHost();
}

} // namespace tolvex::test
