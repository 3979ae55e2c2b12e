// "tolvex ctg": the administrator's operations run as the real program against a local server
// playing the agency's CTG service; the holder's ticket comes from TEMP/tra.ini.
#include "support/testenv.h"
#include "support/tlstestserver.h"
#include "version.h"

#include "afip/tracache.h"
#include "tables/mainstore.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Namespace shared by the server's replies and request matching: the handler strips it from the
// quoted SOAPAction header to get the operation name, and pedidos() matches requests against the
// quoted namespace followed by the operation.
const QByteArray kNs = "http://impl.service.wsctg.afip.gov.ar/CTGService_v4.0/";

// Wraps contenido in a SOAP envelope as the reply to op; for example, op "anularCTG" yields a body
// holding an ns2:anularCTGResponse element whose response child carries contenido.
QByteArray respuesta(const QByteArray &op, const QByteArray &contenido)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns2:" +
           op + "Response xmlns:ns2=\"" + kNs + "\"><response>" + contenido + "</response></ns2:" + op +
           "Response></soap:Body></soap:Envelope>";
}

// Returns the text of the first element named nombre, accepting only text with no '<' inside, so
// nested elements do not match; a missing element gives "(ausente)", which makes a comparison fail
// visibly instead of matching an empty expected value.
QString elemento(const QByteArray &xml, const QString &nombre)
{
    const auto m = QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(nombre)).match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(ausente)");
}

// Result of one run of the program: exit code, standard output and standard error, with codigo
// left at -1 unless the code below sets it.
struct Salida {
    int codigo = -1;
    QString out, err;
};

// Tab-separated header of 22 columns, expected as the first line of tabular CTG output; the row
// checks below count their fields against it, and empty columns still keep their tab.
const QString kTitulos = QStringLiteral(
    "CTG\tCP\tCosecha\tEspecie\tPeso neto carga\tEstado\tEmisión\tVigencia desde\tVigencia hasta\tDestino\tTurno\t"
    "Destinatario\tEstablecimiento\tTransportista\tCanjeador\tLocalidad origen\tLocalidad destino\tHoras partida\t"
    "Patente\tkm a recorrer\tTarifa de referencia\tObservaciones");

} // namespace

class TestCtgCli : public QObject
{
    Q_OBJECT

    TlsTestServer server;
    // Canned reply per operation name, set by each test before running the program and cleared in
    // init(); an operation with no entry gets a non-SOAP HTML body.
    QMap<QString, QByteArray> respuestas;
    QString fallaAnular; // "504", "reset", "cortada": how the next anularCTG is answered (done all the same)
    // Rebuilt in init() for every test, so each run starts from its own data directory and
    // database.
    std::unique_ptr<TestEnv> env;

    // Runs the real binary as "tolvex ctg <args>", pointing TOLVEX_DATA_DIR at this test's data
    // directory; the service URL and CA file reach the child because initTestCase() put them in
    // this process's environment, which systemEnvironment() copies.
    Salida ctg(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TOLVEX_DATA_DIR"), env->dataDir());
        p.setProcessEnvironment(e);
        // Waits in an event loop rather than blocking, so this process keeps handling events until
        // the child's finished signal quits the loop.
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        p.start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"), QStringList{QStringLiteral("ctg")} + args);
        // The loop is entered only after a successful start, because a process that never starts
        // emits no finished signal and the loop would never quit.
        if (p.waitForStarted())
            loop.exec();
        // The exit code counts only on a normal exit; a crash is reported as -1, a value no test
        // expects.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Bodies of the requests received for operation op, in arrival order, used both to count calls
    // and to read the fields the program sent.
    QList<QByteArray> pedidos(const char *op) const
    {
        QList<QByteArray> l;
        for (const auto &r : server.requests)
            if (r.headers.value("soapaction") == "\"" + kNs + op + "\"")
                l << r.body;
        return l;
    }

  private slots:
    void initTestCase()
    {
        // One server serves the whole run; init() only clears its recorded requests between tests.
        QVERIFY(server.listen());
        server.setHandler([this](const TlsTestServer::Request &r) {
            QByteArray accion = r.headers.value("soapaction");
            // The header value is quoted: mid(1, size-2) drops the quotes and the next mid drops
            // the namespace, so a header carrying the namespace plus "anularCTG" gives
            // "anularCTG".
            const QString op = QString::fromLatin1(accion.mid(1, accion.size() - 2).mid(kNs.size()));
            // Detail lookups are answered from the requested CTG itself: CTG n gets carta de porte
            // "7"+n and turno "T"+n, so CTG 101 becomes CP 7101 and CTG 555 becomes CP 7555, and
            // each output row shows which CTG was asked for.
            if (op == QLatin1String("consultarDetalleCTG")) {
                const QByteArray n = elemento(r.body, QStringLiteral("ctg")).toUtf8();
                return TlsTestServer::Response{
                    200, "text/xml",
                    respuesta("consultarDetalleCTG",
                              "<consultarDetalleCTGDatos><ctg>" + n + "</ctg><cartaPorte>7" + n +
                                  "</cartaPorte><estado>Otorgado</estado><especie>MAIZ</especie><pesoNetoCarga>28000"
                                  "</pesoNetoCarga><kmARecorrer>90</kmARecorrer><tarifaReferencia>1500.5"
                                  "</tarifaReferencia><turno>T" +
                                  n + "</turno></consultarDetalleCTGDatos>")};
            }
            // The failure mode is used once: it is cleared before replying, so the follow-up
            // detail lookup and any later call get normal answers.
            if (op == QLatin1String("anularCTG") && !fallaAnular.isEmpty()) {
                const QString f = fallaAnular;
                fallaAnular.clear();
                const QByteArray bueno = respuestas.value(op);
                if (f == QLatin1String("504"))
                    return TlsTestServer::Response{504, "text/html", "<html><h1>504 Gateway Time-out</h1></html>"};
                if (f == QLatin1String("reset"))
                    return TlsTestServer::Response{-1, "text/xml", {}};
                // The "cortada" case sends the good reply with half its size as the fourth
                // Response field; the program is then expected to report that the answer "llegó
                // incompleta".
                return TlsTestServer::Response{200, "text/xml", bueno, int(bueno.size() / 2)};
            }
            return TlsTestServer::Response{200, "text/xml", respuestas.value(op, "<html>?</html>")};
        });
        // Points the program at the local server over HTTPS, with the server's own CA file so its
        // certificate is accepted.
        qputenv("TOLVEX_AFIP_WSCTG", ("https://" + server.hostPort() + "/wsctg/services/CTGService_v4.0").toUtf8());
        qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
    }
    void init()
    {
        server.requests.clear();
        respuestas.clear();
        env = std::make_unique<TestEnv>();
        QVERIFY(env->open());
        // Registers the holder with CUIT 20-12345678-6 and a non-empty digital signature field;
        // the tests refer to it both with and without hyphens.
        const qint64 t = addTitular(env->db(), QStringLiteral("Agro Sur SA"), QStringLiteral("20-12345678-6"));
        env->db().exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital='firma' WHERE TitularID=?"), {t});
        const QDateTime ahora = QDateTime::currentDateTime();
        QDir().mkpath(env->ctx.folders.temp);
        // Stores a ticket for this CUIT that is valid from now for 3600 seconds, so it stays
        // current through any test; consultarConDetalle checks that its token T0K3N is sent and
        // that its sign S1GN is never printed.
        guardarTraIni(env->ctx.folders.temp + QStringLiteral("tra.ini"), claveTra(QStringLiteral("20123456786")),
                      TraEntry{QStringLiteral("T0K3N"), QStringLiteral("S1GN"), QStringLiteral("20123456786"), ahora,
                               ahora.addSecs(3600)});
    }

    // Each row is an invalid command line together with the start of the usage text that the
    // program must print for it.
    void argumentos_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("uso");
        const QString t = QStringLiteral("--titular"), c = QStringLiteral("20-12345678-6");
        // With no operation at all, the expected text is the usage line for consultar.
        QTest::newRow("no operation") << QStringList{} << QStringLiteral("Uso: tolvex ctg consultar");
        QTest::newRow("no holder") << QStringList{QStringLiteral("rechazados")}
                                   << QStringLiteral("Uso: tolvex ctg rechazados");
        QTest::newRow("consultar without date")
            << QStringList{QStringLiteral("consultar"), t, c} << QStringLiteral("Uso: tolvex ctg consultar");
        // 31/02/2021 is a well-formed date that does not exist, so it must be rejected like a
        // missing one.
        QTest::newRow("bad date") << QStringList{QStringLiteral("consultar"), t, c, QStringLiteral("--desde"),
                                                 QStringLiteral("31/02/2021")}
                                  << QStringLiteral("Uso: tolvex ctg consultar");
        QTest::newRow("patente without plate")
            << QStringList{QStringLiteral("patente"), t, c} << QStringLiteral("Uso: tolvex ctg patente");
        QTest::newRow("anular without cp") << QStringList{QStringLiteral("anular"), t, c, QStringLiteral("101")}
                                           << QStringLiteral("Uso: tolvex ctg anular");
        QTest::newRow("constancia without output")
            << QStringList{QStringLiteral("constancia"), t, c, QStringLiteral("101")}
            << QStringLiteral("Uso: tolvex ctg constancia");
        QTest::newRow("cambiar without locality") << QStringList{QStringLiteral("cambiar-destino"),
                                                                 t,
                                                                 c,
                                                                 QStringLiteral("101"),
                                                                 QStringLiteral("--cp"),
                                                                 QStringLiteral("5")}
                                                  << QStringLiteral("Uso: tolvex ctg cambiar-destino");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("rechazados"), t, c, QStringLiteral("--todo")}
                                        << QStringLiteral("Uso: tolvex ctg rechazados");
    }
    // Bad arguments must end with exit code 2 and usage text on standard error, before any request
    // reaches the server.
    void argumentos()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, uso);
        const Salida s = ctg(args);
        QCOMPARE(s.codigo, 2);
        QVERIFY2(s.err.contains(uso), qPrintable(s.err));
        QVERIFY(server.requests.isEmpty());
    }

    // The list holds two CTGs, so --detalle must make one detail lookup per CTG and print a header
    // plus two rows.
    void consultarConDetalle()
    {
        respuestas[QStringLiteral("consultarCTG")] = respuesta(
            "consultarCTG", "<arrayDatosConsultarCTG><datosConsultarCTG><fechaSolicitud>01/03/2021</fechaSolicitud>"
                            "<ctg>101</ctg><cartaPorte>11</cartaPorte><estado>Otorgado</estado></datosConsultarCTG>"
                            "<datosConsultarCTG><fechaSolicitud>02/03/2021</fechaSolicitud><ctg>102</ctg><cartaPorte>"
                            "12</cartaPorte><estado>Confirmado</estado></datosConsultarCTG></arrayDatosConsultarCTG>");
        const Salida s = ctg({QStringLiteral("consultar"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                              QStringLiteral("--desde"), QStringLiteral("01/03/2021"), QStringLiteral("--detalle")});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        const QStringList lineas = s.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lineas.size(), 3);
        QCOMPARE(lineas[0], kTitulos);
        // The row merges both sources: Emisión 01/03/2021 comes from the list's fechaSolicitud,
        // while species, weight, km and turno come from the detail reply; 1500.5 is printed as
        // 1500.50, and Horas partida shows 0 although the reply has no value for it.
        QCOMPARE(lineas[1],
                 QStringLiteral("101\t11\t\tMAIZ\t28000\tOtorgado\t01/03/2021\t\t\t\tT101\t\t\t\t\t\t\t0\t\t90\t"
                                "1500.50\t"));
        QVERIFY(lineas[2].startsWith(QStringLiteral("102\t12\t")));
        // The --desde date is sent unchanged as fechaEmisionDesde, and the cached ticket's token
        // goes with the request.
        QCOMPARE(elemento(pedidos("consultarCTG").value(0), QStringLiteral("fechaEmisionDesde")),
                 QStringLiteral("01/03/2021"));
        QCOMPARE(elemento(pedidos("consultarCTG").value(0), QStringLiteral("token")), QStringLiteral("T0K3N"));
        QCOMPARE(pedidos("consultarDetalleCTG").size(), 2);
        QVERIFY(!s.out.contains(QStringLiteral("S1GN")) && !s.err.contains(QStringLiteral("S1GN")));

        // The same list to a workbook.
        const QString xlsx = env->dataDir() + QStringLiteral("/ctg.xlsx");
        const Salida x = ctg({QStringLiteral("consultar"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                              QStringLiteral("--desde"), QStringLiteral("01/03/2021"), QStringLiteral("--xlsx"), xlsx});
        QCOMPARE(x.codigo, 0);
        QFile f(xlsx);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An xlsx workbook is a ZIP archive, so only the "PK" signature of the file is checked,
        // not its content.
        QVERIFY(f.read(2) == "PK");
    }

    void refusalsAndUnknownHolder()
    {
        // The error text carries an escaped <br>, which must reach standard error as a CRLF line
        // break; an error reply means exit code 1 and nothing on standard output.
        respuestas[QStringLiteral("consultarCTGRechazados")] = respuesta(
            "consultarCTGRechazados", "<arrayErrores><error>No hay CTG rechazados&lt;br&gt;para el CUIT</error>"
                                      "</arrayErrores>");
        Salida s = ctg({QStringLiteral("rechazados"), QStringLiteral("--titular"), QStringLiteral("20-12345678-6")});
        QCOMPARE(s.codigo, 1);
        QVERIFY(s.out.isEmpty());
        QVERIFY2(s.err.contains(QStringLiteral("No hay CTG rechazados\r\npara el CUIT")), qPrintable(s.err));

        // A CUIT with no registered holder fails with exit code 1 and its own message.
        s = ctg({QStringLiteral("rechazados"), QStringLiteral("--titular"), QStringLiteral("30-71234567-1")});
        QCOMPARE(s.codigo, 1);
        QVERIFY(s.err.contains(QStringLiteral("No hay titulares registrados para ese CUIT.")));
    }

    void anularConYSinConfirmacion()
    {
        respuestas[QStringLiteral("anularCTG")] = respuesta(
            "anularCTG", "<datosResponse><cartaPorte>5</cartaPorte><ctg>101</ctg><fechaHora>05/03/2021</fechaHora>"
                         "<codigoOperacion>9</codigoOperacion></datosResponse>");
        const QStringList args{QStringLiteral("anular"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                               QStringLiteral("101"),    QStringLiteral("--cp"),      QStringLiteral("5")};
        // Without --si the confirmation is answered "No" by itself: exit code 1 and no request is
        // sent.
        Salida s = ctg(args);
        QCOMPARE(s.codigo, 1);
        QVERIFY(s.err.contains(QStringLiteral("¿Confirma la anulación del CTG 101? No")));
        QVERIFY(server.requests.isEmpty());
        s = ctg(args + QStringList{QStringLiteral("--si")});
        QCOMPARE(s.codigo, 0);
        QCOMPARE(s.out, QStringLiteral("Resultado de la anulación de CTG:\nCP: 5\nCTG: 101\nFecha: 05/03/2021\n"
                                       "Cod.Op.: 9\n"));
        // An error list in place of datosResponse makes the same confirmed command fail with the
        // agency's message.
        respuestas[QStringLiteral("anularCTG")] =
            respuesta("anularCTG", "<arrayErrores><error>CTG inexistente</error></arrayErrores>");
        s = ctg(args + QStringList{QStringLiteral("--si")});
        QCOMPARE(s.codigo, 1);
        QVERIFY(s.err.contains(QStringLiteral("CTG inexistente")));
    }

    // A cancellation answered badly is looked up, never sent again; an answer for another CTG is
    // not taken for this one.
    void anularIncierto_data()
    {
        QTest::addColumn<QString>("falla");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("504") << "504"
                             << "El servidor 127.0.0.1 respondió con el error HTTP 504.";
        QTest::newRow("reset") << "reset"
                               << "127.0.0.1";
        QTest::newRow("cortada") << "cortada"
                                 << "llegó incompleta";
        QTest::newRow("otro CTG") << "otra"
                                  << "La respuesta de la AFIP es para el CTG 102 (carta de porte 5) y no para el CTG "
                                     "101 (carta de porte 5) pedido: no se tomó nada de ella.";
    }
    void anularIncierto()
    {
        QFETCH(QString, falla);
        QFETCH(QString, motivo);
        // The "otra" row gets a normal reply that names CTG 102 while CTG 101 was asked for; the
        // other rows name 101 but are spoiled on the way by fallaAnular.
        respuestas[QStringLiteral("anularCTG")] =
            respuesta("anularCTG", "<datosResponse><cartaPorte>5</cartaPorte><ctg>" +
                                       QByteArray(falla == QLatin1String("otra") ? "102" : "101") +
                                       "</ctg><fechaHora>05/03/2021</fechaHora><codigoOperacion>9</codigoOperacion>"
                                       "</datosResponse>");
        if (falla != QLatin1String("otra"))
            fallaAnular = falla;
        const Salida s =
            ctg({QStringLiteral("anular"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                 QStringLiteral("101"), QStringLiteral("--cp"), QStringLiteral("5"), QStringLiteral("--si")});
        // In every case the outcome is unknown: exit code 1, the cause plus a pending notice with
        // the state found by the lookup, exactly one cancellation sent, exactly one detail lookup,
        // and the stored send marked "Consultado".
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(motivo), qPrintable(s.err));
        QVERIFY2(s.err.contains(QStringLiteral("No se sabe si la AFIP registró el pedido (CTG 101): quedó pendiente. "
                                               "Consúltelo antes de repetirlo.\r\nSegún la AFIP el CTG 101 está ahora "
                                               "Otorgado.")),
                 qPrintable(s.err));
        QVERIFY(s.out.isEmpty());
        QCOMPARE(pedidos("anularCTG").size(), 1);
        QCOMPARE(pedidos("consultarDetalleCTG").size(), 1);
        // The database is new for each test, so this send is the only row in EnviosAgencia.
        QCOMPARE(env->db().scalar(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(),
                 QStringLiteral("Consultado"));
    }

    void cambiarDestino()
    {
        respuestas[QStringLiteral("cambiarDestinoDestinatarioCTGRechazado")] = respuesta(
            "cambiarDestinoDestinatarioCTGRechazado",
            "<datosResponse><cartaPorte>5</cartaPorte><ctg>101</ctg><fechaHora>x</fechaHora><codigoOperacion>3"
            "</codigoOperacion></datosResponse>");
        const Salida s =
            ctg({QStringLiteral("cambiar-destino"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                 QStringLiteral("101"), QStringLiteral("--cp"), QStringLiteral("5"), QStringLiteral("--localidad"),
                 QStringLiteral("1234"), QStringLiteral("--cuit-destino"), QStringLiteral("30-71234567-1"),
                 QStringLiteral("--cuit-destinatario"), QStringLiteral("20123456786"), QStringLiteral("--si")});
        // The CUIT given with hyphens must be sent as its 11 digits, and kmARecorrer is sent as 0
        // when no distance is given on the command line.
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        const QByteArray b = pedidos("cambiarDestinoDestinatarioCTGRechazado").value(0);
        QCOMPARE(elemento(b, QStringLiteral("codigoLocalidadDestino")), QStringLiteral("1234"));
        QCOMPARE(elemento(b, QStringLiteral("cuitDestino")), QStringLiteral("30712345671"));
        QCOMPARE(elemento(b, QStringLiteral("kmARecorrer")), QStringLiteral("0"));
        QVERIFY(s.out.startsWith(QStringLiteral("Resultado del cambio de Destino y Destintatario a CTG rechazado:\n")));
    }

    void constanciaYDetalle()
    {
        // After the header come all 256 byte values in falling order, so the comparison checks
        // that any byte survives base64 decoding and writing the file.
        QByteArray pdf("%PDF-1.4\n");
        for (int i = 0; i < 256; ++i)
            pdf += char(255 - i);
        respuestas[QStringLiteral("consultarConstanciaCTGPDF")] =
            respuesta("consultarConstanciaCTGPDF", "<archivo>" + pdf.toBase64() + "</archivo>");
        const QString salida = env->dataDir() + QStringLiteral("/c.pdf");
        const QStringList args{QStringLiteral("constancia"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                               QStringLiteral("10.100.001"), QStringLiteral("--salida"),  salida};
        QCOMPARE(ctg(args).codigo, 0);
        // The CTG given as "10.100.001" must be sent without its dots, as 10100001.
        QCOMPARE(elemento(pedidos("consultarConstanciaCTGPDF").value(0), QStringLiteral("ctg")),
                 QStringLiteral("10100001"));
        QFile f(salida);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
        f.close();
        // An existing file is kept unless --si.
        respuestas[QStringLiteral("consultarConstanciaCTGPDF")] =
            respuesta("consultarConstanciaCTGPDF", "<archivo>" + QByteArray("x").toBase64() + "</archivo>");
        // A second run without --si must refuse to overwrite the existing file, leaving the first
        // PDF byte for byte.
        const Salida s = ctg(args);
        QCOMPARE(s.codigo, 1);
        QVERIFY(s.err.contains(QStringLiteral("ya existe, desea reemplazarlo? No")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
        f.close();

        const Salida d = ctg({QStringLiteral("detalle"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                              QStringLiteral("555")});
        QCOMPARE(d.codigo, 0);
        QCOMPARE(d.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1),
                 QStringLiteral("555\t7555\t\tMAIZ\t28000\tOtorgado\t\t\t\t\t\t\t\t\t\t\t\t0\t\t90\t1500.50\t"));
    }
};

QTEST_MAIN(TestCtgCli)
#include "test_ctg_cli.moc"
