// "tolvex cot": the request and the reprint of the receipt from the command line, run as the
// real program against a local server playing ARBA.
#include "support/arbatest.h"
#include "support/pdftexto.h"
#include "version.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Captured result of one run of the program; codigo stays -1 unless the child exits normally, so a
// crash never passes for a real exit code.
struct Salida {
    int codigo = -1;
    QString out, err;
};

// Runs the program while this thread keeps serving the local agency.
Salida tolvexCot(const ArbaFixture &f, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child at the fixture's data directory, so it works on the same database that the
    // tests query after it exits.
    env.insert(QStringLiteral("TOLVEX_DATA_DIR"), f.env.dataDir());
    p.setProcessEnvironment(env);
    QEventLoop loop;
    // An event loop is used instead of waitForFinished so that this thread keeps answering the
    // fake agency while the child waits on its HTTP calls.
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"), QStringList{QStringLiteral("cot")} + args);
    // If the program cannot be started the loop is skipped rather than waiting forever for a
    // finished signal that never comes.
    if (p.waitForStarted())
        loop.exec();
    // Output is read only after exit, so both streams hold everything the child wrote.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// QTest runs each private slot as a test, and argumentos_data feeds argumentos one row at a time;
// each test builds its own fixture and database.
class TestCOTCLI : public QObject
{
    Q_OBJECT
  private slots:
    void argumentos_data();
    void argumentos();
    void solicitarYReimprimir();
    void rechazado();
};

// Every row is an invocation the command line must reject before any network traffic.
void TestCOTCLI::argumentos_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("sin verbo") << QStringList{};
    QTest::newRow("sin numero") << QStringList{QStringLiteral("solicitar"), QStringLiteral("--si")};
    QTest::newRow("tenedor mal") << QStringList{QStringLiteral("solicitar"), QStringLiteral("000112345678"),
                                                QStringLiteral("--emisor-tenedor"), QStringLiteral("quizas")};
    // Consumer-final and a recipient-holder flag together form a rejected combination.
    QTest::newRow("consumidor final tenedor") << QStringList{
        QStringLiteral("solicitar"), QStringLiteral("000112345678"), QStringLiteral("--consumidor-final"),
        QStringLiteral("--destinatario-tenedor"), QStringLiteral("si")};
    // Reprinting a receipt requires --salida to name the output file.
    QTest::newRow("comprobante sin salida")
        << QStringList{QStringLiteral("comprobante"), QStringLiteral("000112345678")};
}

void TestCOTCLI::argumentos()
{
    QFETCH(QStringList, args);
    ArbaFixture f;
    const Salida s = tolvexCot(f, args);
    // Usage errors exit with 2, unlike the 1 used for refused or failed operations, and print the
    // usage text on stderr.
    QCOMPARE(s.codigo, 2);
    QVERIFY2(s.err.contains(QStringLiteral("Uso: tolvex cot solicitar NUMERO")), qPrintable(s.err));
    QVERIFY(f.server.requests.isEmpty());
}

void TestCOTCLI::solicitarYReimprimir()
{
    ArbaFixture f;
    f.responder(respuestaOtorgada(QStringLiteral("0740000112345678")));

    // Without --si the confirmation is answered No.
    Salida s = tolvexCot(f, {QStringLiteral("solicitar"), QStringLiteral("000112345678")});
    // Cancelling at the prompt exits with 1 and sends nothing to the server.
    QCOMPARE(s.codigo, 1);
    QVERIFY(s.err.contains(QStringLiteral("Atención: ¿Confirma la operación? No\n")));
    QVERIFY(s.err.contains(QStringLiteral("Pedido cancelado.")));
    QVERIFY(f.server.requests.isEmpty());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Remito.pdf"));
    s = tolvexCot(f, {QStringLiteral("solicitar"), QStringLiteral("000112345678"), QStringLiteral("--importe"),
                      QStringLiteral("1500,50"), QStringLiteral("--entrega-origen"), QStringLiteral("si"),
                      QStringLiteral("--emisor-tenedor"), QStringLiteral("no"), QStringLiteral("--si"),
                      QStringLiteral("--comprobante"), pdf});
    QCOMPARE(s.codigo, 0);
    QVERIFY2(s.err.contains(QStringLiteral("La Carta de Porte 0001-12345678 ha sido procesado sin inconvenientes.")),
             qPrintable(s.err));
    // Only the receipt data and the PDF path go to stdout, while status messages go to stderr. The
    // number 000112345678 is shown as its first four digits, a dash, then the last eight.
    QCOMPARE(s.out, QStringLiteral("Código único: 0740000112345678\nNúmero comprobante: 91248293\n"
                                   "Código de integridad: 15CDD26DEEF17CB36465252FB5165087\n"
                                   "Carta de Porte: 0001-12345678\n") +
                        pdf + QLatin1Char('\n'));
    // The value must reach the form in part 3 but never be echoed in either stream.
    QVERIFY(!(s.out + s.err).contains(kClave));
    const QList<ParteForm> partes = partesForm(f.server.requests.value(0));
    QCOMPARE(partes.value(3).cuerpo, kClave.toUtf8());
    QVERIFY(partes.value(1).cuerpo.contains("|SI|30712345671|AgroSur SA|0|"));
    // The amount given as 1500,50 is sent as 150050, with the decimal comma removed.
    QVERIFY(partes.value(1).cuerpo.contains("|0|150050\r\n"));
    QVERIFY(leerPdfArchivo(pdf).textos.value(0).contains(QStringLiteral("0001-12345678")));
    // A positive CPCOTID shows the granted COT was linked to the fixture's Carta de Porte row.
    QVERIFY(f.env.db().scalar(QStringLiteral("SELECT CPCOTID FROM CP WHERE CPID=?"), {f.cpid}).toLongLong() > 0);

    // A second request is refused; the receipt can be printed again.
    s = tolvexCot(f, {QStringLiteral("solicitar"), QStringLiteral("000112345678"), QStringLiteral("--si")});
    // A second request for a Carta de Porte that already has a COT is refused locally. The request
    // count staying at 1 proves the server was not contacted.
    QCOMPARE(s.codigo, 1);
    QVERIFY(
        s.err.contains(QStringLiteral("La Carta de Porte 000112345678 ya tiene COT otorgado (comprobante 91248293).")));
    QCOMPARE(f.server.requests.size(), 1);
    const QString otra = dir.filePath(QStringLiteral("Otra.pdf"));
    // Reprinting uses the stored receipt and makes no new request.
    s = tolvexCot(f, {QStringLiteral("comprobante"), QStringLiteral("000112345678"), QStringLiteral("--salida"), otra});
    QCOMPARE(s.codigo, 0);
    QVERIFY(s.out.startsWith(QStringLiteral("Código único: 0740000112345678\n")));
    const QString texto = leerPdfArchivo(otra).textos.value(0).simplified();
    QVERIFY2(texto.contains(QStringLiteral("Carta de Porte: 0001-12345678")), qPrintable(texto));

    s = tolvexCot(f, {QStringLiteral("comprobante"), QStringLiteral("999912345678"), QStringLiteral("--salida"), otra});
    QCOMPARE(s.codigo, 1);
    QVERIFY(s.err.contains(QStringLiteral("No existe una Carta de Porte con el número 999912345678.")));
    // Adds a second Carta de Porte that never got a COT, to reach the "no COT" branch.
    f.otraCP(QStringLiteral("000187654321"));
    s = tolvexCot(f, {QStringLiteral("comprobante"), QStringLiteral("000187654321"), QStringLiteral("--salida"), otra});
    QCOMPARE(s.codigo, 1);
    QVERIFY(s.err.contains(QStringLiteral("La Carta de Porte 000187654321 no tiene COT otorgado.")));
}

void TestCOTCLI::rechazado()
{
    ArbaFixture f;
    f.responder(respuestaClaveInvalida());
    // The server answers with an invalid-credentials rejection.
    const Salida s =
        tolvexCot(f, {QStringLiteral("solicitar"), QStringLiteral("000112345678"), QStringLiteral("--si")});
    QCOMPARE(s.codigo, 1);
    // The agency's message is passed through as received, including its CRLF line breaks.
    QVERIFY(
        s.err.contains(QStringLiteral("El COT no ha sido procesado por los siguientes motivos:\r\n\r\n02 - El usuario "
                                      "ingresado y / o la contraseña son inválidos.")));
    QVERIFY(s.out.isEmpty());
    QVERIFY(!s.err.contains(kClave));
    // A rejected request leaves no row in RegistroCOT and prints nothing on stdout.
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);
}

QTEST_MAIN(TestCOTCLI)
#include "test_cot_cli.moc"
