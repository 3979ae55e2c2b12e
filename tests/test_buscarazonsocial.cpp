// The business-name lookup against a local HTTPS server signed by a test authority.
#include "support/testenv.h"
#include "support/tlstestserver.h"
#include "tables/buscarazonsocial.h"

#include <QTcpServer>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{
// The exact texts the lookup shows; the tests compare against them.
const QString kSinConexion = QStringLiteral("No es posible consultar los datos. Revise su conexión a Internet");
const QString kInvalida = QStringLiteral("La respuesta del servicio de consulta de CUIT no es válida");
} // namespace

class TestBuscaRazonSocial : public QObject
{
    Q_OBJECT

    TlsTestServer server;

    // The lookup reads the host and the CA file from the environment; certificadoNoConfiable
    // removes the CA file, so init() sets both again before every test.
    void apuntarAlServidor()
    {
        qputenv("TOLVEX_PADRON_HOST", server.hostPort().toUtf8());
        qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
    }

  private slots:
    // The server is started once and serves every test function.
    void initTestCase() { QVERIFY(server.listen()); }
    // Runs before each test function and each data row: restores the environment and forgets
    // earlier requests.
    void init()
    {
        apuntarAlServidor();
        server.requests.clear();
    }

    void nombreEncontrado_data()
    {
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<QString>("enviado");
        // Dashes are dropped: 13 characters become the 11 digits sent.
        QTest::newRow("con guiones") << "20-12345678-6"
                                     << "20123456786";
        // Only dashes are dropped, spaces stay: "20" + "1234    " + " " gives the 11 characters
        // "201234     ".
        QTest::newRow("incompleto: los espacios quedan") << "20-1234    - "
                                                         << "201234     ";
    }
    void nombreEncontrado()
    {
        QFETCH(QString, cuit);
        QFETCH(QString, enviado);
        // The next request gets this status and body.
        server.answer(200, R"({"errorGetData":false,"Contribuyente":{"nombre":"ACOPIO DEL SUR SA","idPersona":1}})");
        TestEnv env;
        QCOMPARE(BuscaRazonSocial(env.prompts, env.ctx.config, cuit), QStringLiteral("ACOPIO DEL SUR SA"));
        QVERIFY(env.prompts.shown.isEmpty());
        // Whatever busy indicator the lookup raises is lowered again by the time it returns.
        QCOMPARE(env.prompts.busyDepth, 0);
        QCOMPARE(server.requests.size(), 1);
        const TlsTestServer::Request &r = server.requests.first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/Rest/GetContribuyenteFull"));
        // The query holds only the cuit item, and no authorization header is sent.
        QCOMPARE(r.query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(r.query.queryItemValue(QStringLiteral("cuit"), QUrl::FullyDecoded), enviado);
        QVERIFY(!r.headers.contains("authorization"));
    }

    // The body is read whatever the HTTP status.
    void errorDelServicio_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("500") << 500;
    }
    void errorDelServicio()
    {
        QFETCH(int, status);
        // An errorGetData object with mensaje gives an empty result and the message "Error en los
        // datos:" followed by CR LF and the text, whatever the status.
        server.answer(status, R"({"errorGetData":{"mensaje":"No existe persona con ese Id"},"Contribuyente":null})");
        TestEnv env;
        QCOMPARE(BuscaRazonSocial(env.prompts, env.ctx.config, QStringLiteral("20-12345678-6")), QString());
        QCOMPARE(env.prompts.texts(),
                 QStringList{QStringLiteral("Error en los datos:\r\nNo existe persona con ese Id")});
        QCOMPARE(env.prompts.busyDepth, 0);
    }

    void sinNombre()
    {
        // An empty name is a valid answer: an empty result and no message, unlike the malformed
        // shapes below.
        server.answer(200, R"({"errorGetData":false,"Contribuyente":{"nombre":""}})");
        TestEnv env;
        QCOMPARE(BuscaRazonSocial(env.prompts, env.ctx.config, QStringLiteral("20-12345678-6")), QString());
        QVERIFY(env.prompts.shown.isEmpty());
    }

    void respuestaInvalida_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Each of these bodies yields the invalid-response message: not JSON, empty, not an
        // object, a key missing or null, or errorGetData true without mensaje.
        QTest::newRow("no es JSON") << 200 << QByteArray("<html>Service Unavailable</html>");
        QTest::newRow("vacía") << 503 << QByteArray();
        QTest::newRow("arreglo") << 200 << QByteArray(R"([{"nombre":"X"}])");
        QTest::newRow("sin errorGetData") << 200 << QByteArray(R"({"Contribuyente":{"nombre":"X"}})");
        QTest::newRow("sin Contribuyente") << 200 << QByteArray(R"({"errorGetData":false})");
        QTest::newRow("Contribuyente nulo") << 200 << QByteArray(R"({"errorGetData":false,"Contribuyente":null})");
        QTest::newRow("sin nombre") << 200 << QByteArray(R"({"errorGetData":false,"Contribuyente":{"apellido":"X"}})");
        QTest::newRow("error sin mensaje") << 200 << QByteArray(R"({"errorGetData":true})");
    }
    void respuestaInvalida()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server.answer(status, body);
        TestEnv env;
        QCOMPARE(BuscaRazonSocial(env.prompts, env.ctx.config, QStringLiteral("20-12345678-6")), QString());
        QCOMPARE(env.prompts.texts(), QStringList{kInvalida});
    }

    void sinServidor()
    {
        QTcpServer reservado; // a port that was free a moment ago and is closed now
        QVERIFY(reservado.listen(QHostAddress::LocalHost, 0));
        const quint16 puerto = reservado.serverPort();
        reservado.close();
        // The CA file from init() stays set, so only the refused connection can cause the failure.
        qputenv("TOLVEX_PADRON_HOST", QByteArray("127.0.0.1:") + QByteArray::number(puerto));
        TestEnv env;
        QCOMPARE(BuscaRazonSocial(env.prompts, env.ctx.config, QStringLiteral("20-12345678-6")), QString());
        QCOMPARE(env.prompts.texts(), QStringList{kSinConexion});
        QCOMPARE(env.prompts.busyDepth, 0);
    }

    // Without the test authority the server's certificate is not trusted: nothing is read.
    void certificadoNoConfiable()
    {
        // Without the test authority the TLS handshake is not trusted, and that is reported with
        // the same message as no connection.
        qunsetenv("TOLVEX_TLS_CAFILE");
        server.answer(200, R"({"errorGetData":false,"Contribuyente":{"nombre":"NO DEBE LEERSE"}})");
        TestEnv env;
        QCOMPARE(BuscaRazonSocial(env.prompts, env.ctx.config, QStringLiteral("20-12345678-6")), QString());
        QCOMPARE(env.prompts.texts(), QStringList{kSinConexion});
    }

    // Leaves the environment as it was for anything run later in the same process.
    void cleanupTestCase()
    {
        qunsetenv("TOLVEX_PADRON_HOST");
        qunsetenv("TOLVEX_TLS_CAFILE");
    }
};

QTEST_GUILESS_MAIN(TestBuscaRazonSocial)
#include "test_buscarazonsocial.moc"
