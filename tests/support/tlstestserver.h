#pragma once
// A local HTTPS server for client tests. At construction it makes a throw-away certificate
// authority and a server certificate for 127.0.0.1 / localhost signed by it (libcrypto); the
// client trusts the authority through the TLS/CAFile setting (caFile()). Requests are answered
// by a handler on the test's own thread, so a client that waits in a local event loop is served.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <functional>

class QSslServer;
class QTcpSocket;

namespace tolvex::test
{

// A key and certificate pair in PEM.
struct PemPair {
    QByteArray key;
    QByteArray cert;
};

// A certificate authority made for one test run.
class TestCA
{
  public:
    explicit TestCA(const QString &commonName = QStringLiteral("Tolvex Test CA"));
    ~TestCA();
    TestCA(const TestCA &) = delete;
    TestCA &operator=(const TestCA &) = delete;

    QByteArray certPem() const { return certPem_; }
    // A server certificate for 127.0.0.1 and localhost, signed by this authority.
    PemPair issueServer(const QString &commonName = QStringLiteral("127.0.0.1")) const;

  private:
    void *key_ = nullptr;  // EVP_PKEY
    void *cert_ = nullptr; // X509
    QByteArray certPem_;
};

class TlsTestServer : public QObject
{
    Q_OBJECT
  public:
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200; // 0: never answer (the connection stays open); -1: reset the connection
        QByteArray contentType = "application/json";
        QByteArray body;
        int cortarEn = -1; // >= 0: announce the whole body, send that many bytes of it and close
    };
    using Handler = std::function<Response(const Request &)>;

    explicit TlsTestServer(QObject *parent = nullptr);
    ~TlsTestServer() override;

    bool listen(); // on 127.0.0.1, a free port
    // Stops and listens again on the same port, as a restarted server does: open connections
    // and held requests are dropped.
    bool reiniciar();
    quint16 port() const;
    QString hostPort() const; // "127.0.0.1:port"
    // PEM file of the authority that signed the server certificate (for the TLS/CAFile setting).
    QString caFile() const { return caFile_; }
    const TestCA &ca() const { return ca_; }

    void setHandler(Handler h) { handler_ = std::move(h); }
    // Answers every request with this status and body.
    void answer(int status, const QByteArray &body, const QByteArray &contentType = "application/json");

    QList<Request> requests;

    // A handler answering status 0 holds the request: the connection stays open until
    // answerHeld() answers it (requests in flight at the same time, answers in any order).
    int heldCount() const { return int(held_.size()); }
    void answerHeld(int i, const Response &r);
    void forgetHeld() { held_.clear(); }

  private:
    void onConnection();
    void onReadyRead(QTcpSocket *s);

    TestCA ca_;
    QTemporaryDir dir_;
    QString caFile_;
    QSslServer *server_;
    Handler handler_;
    QMap<QTcpSocket *, QByteArray> buffers_;
    QList<QTcpSocket *> held_;
    void reply(QTcpSocket *s, const Response &r);
};

} // namespace tolvex::test
