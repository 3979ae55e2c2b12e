// "tolvex cpe": the electronic waybill verbs run as the real program against a local server
// playing WSAA and WSCPE, on a data folder with a stored paper-form waybill.
#include "store/db.h"
#include "support/firmaprueba.h"
#include "support/testenv.h"
#include "support/wscpeprueba.h"
#include "version.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Outcome of one run of the program: the exit code, or -1 when the process did not end with a
// normal exit, plus its standard output and standard error decoded as UTF-8.
struct Salida {
    int codigo = -1;
    QString out, err;
};

// Runs the insert and returns db.lastInsertId(), so fixture rows can be chained by id. No other
// statement may run on the same Db between the two calls, or the id returned would belong to that
// statement.
qint64 insertar(Db &db, const QString &sql, const Params &p)
{
    db.exec(sql, p);
    return db.lastInsertId();
}

} // namespace

// The fake agency and the signature are built once per class in initTestCase, while a new data
// folder is opened before each test and dropped after it. Tests run the real binary through
// tolvex(), then check its exit code and texts, the requests the agency recorded and the rows left
// in the database.
class TestCPECLI : public QObject
{
    Q_OBJECT

    FirmaPrueba firma;
    // Tests steer its answers through fields such as ultimo, fallaEscritura, rechazarConsultas and
    // errorCodigo, and read back what the program sent through operaciones and ultimo_pedido().
    WscpePrueba agencia;
    // Created in init and reset in cleanup, so tolvex(), filas() and cargarDatos() dereference it
    // and may run only inside a test slot.
    std::unique_ptr<TestEnv> env;

    // Starts the built binary with "cpe" put before args, and with TOLVEX_DATA_DIR pointing at
    // this test's folder. It waits in a local QEventLoop until finished, not in a blocking call,
    // so this process keeps handling events during the run, including those of the agency server
    // it listens with.
    Salida tolvex(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TOLVEX_DATA_DIR"), env->dataDir());
        p.setProcessEnvironment(e);
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        p.start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"), QStringList{QStringLiteral("cpe")} + args);
        // The loop runs only when the start succeeded; otherwise no finished signal would quit it
        // and exec() would wait for ever.
        if (p.waitForStarted())
            loop.exec();
        // Output is read only after the process ended, so all of it is captured at once. Example:
        // a normal exit with code 2 gives codigo 2, and a crash gives -1.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // The table name is concatenated into the SQL text, so only the fixed literal names the tests
    // pass belong here.
    int filas(const char *tabla)
    {
        return env->db().scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(tabla)).toInt();
    }

    // A holder with its signature and the stored waybill 000112345678 made from the tables: a
    // field origin, a plant destination, intermediary and broker, truck and trailer.
    void cargarDatos(bool conChofer = true)
    {
        Db &db = env->db();
        // The CUIT is stored with dashes, while the commands give it both as 20-12345678-6 and as
        // 20123456786, so both forms must find this holder.
        const qint64 t = addTitular(db, QStringLiteral("Agro Uno SA"), QStringLiteral("20-12345678-6"));
        db.exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularID=?"), {firma.texto, t});
        // The locality comes from the lowest-id row with an AFIP code in whatever the freshly
        // opened database already holds, so the fixture depends on that table being filled.
        const Rows loc = db.query(QStringLiteral("SELECT LocalidadID, LocalidadAFIPID, LocalidadProvinciaID FROM "
                                                 "Localidades WHERE LocalidadAFIPID > 0 ORDER BY LocalidadID LIMIT 1"));
        // A failing QVERIFY only returns from cargarDatos; the test that called it carries on with
        // a partial fixture.
        QVERIFY(!loc.isEmpty());
        const qint64 localidad = loc.rows[0][0].toLongLong();
        const qint64 proc = insertar(
            db, QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID) VALUES (?,?)"),
            {QStringLiteral("Campo La Loma"), localidad});
        // The plant number 1938 reappears as <planta>1938</planta> in the authorisation, detour
        // and edit requests checked later.
        const qint64 lugar = insertar(db,
                                      QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, "
                                                     "LugarDestinoLocalidadID, LugarDestinoPlanta) VALUES (?,?,?)"),
                                      {QStringLiteral("Terminal Sur"), localidad, 1938});
        // Inserts a party with name "X" and the given CUIT into the named table and columns, and
        // returns the new id.
        const auto parte = [&](const char *tabla, const char *nombre, const char *cuitCol, const QString &cuit) {
            return insertar(db,
                            QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?,?)")
                                .arg(QLatin1String(tabla), QLatin1String(nombre), QLatin1String(cuitCol)),
                            {QStringLiteral("X"), cuit});
        };
        // CUITs are stored with dashes and travel as eleven digits: 27-00000001-4 is expected as
        // 27000000014 in cuitRemitenteComercialVentaPrimaria.
        const qint64 inter = parte("Intermediarios", "IntermediarioNombre", "IntermediarioCUIT", "27-00000001-4");
        const qint64 corr = parte("Corredores", "CorredorNombre", "CorredorCUIT", "20-40000000-0");
        const qint64 dest = parte("Destinos", "DestinoNombre", "DestinoCUIT", "30-50000000-3");
        const qint64 desti = parte("Destinatarios", "DestinatarioNombre", "DestinatarioCUIT", "30-71111111-1");
        const qint64 trans = parte("Transportistas", "TransportistaNombre", "TransportistaCUIT", "20-12037291-3");
        const qint64 chofer = parte("Choferes", "ChoferNombre", "ChoferCUIT", "20-33333333-4");
        // Looks up the grain by AFIP code 23, which the request must carry as codGrano 23; a
        // missing row gives a null value, which toLongLong turns into 0.
        const qint64 grano =
            db.scalar(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoAFIPID=23 LIMIT 1")).toLongLong();
        // The fixed -1 and 0 in VALUES fill CPRemitenteID and CPTarifa. The values traced in the
        // request checks: gross 30000, tare 12000, 120 km, harvest 2025/2026 expected as cosecha
        // 2526, and trailer "AC 456 EF" expected as AC456EF. With conChofer false, CPChoferID is
        // -1.
        db.exec(QStringLiteral(
                    "INSERT INTO CP (CPNumero, CPTitularID, CPCosecha, CPGranoID, CPProcedenciaID, CPLugarDestinoID, "
                    "CPBruto, CPTara, CPKm, CPCamionID, CPAcopladoID, CPIntermediarioID, CPRemitenteID, CPCorredorID, "
                    "CPDestinatarioID, CPDestinoID, CPTransportistaID, CPChoferID, CPTarifa, CPObservaciones) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,-1,?,?,?,?,?,0,?)"),
                {QStringLiteral("000112345678"), t, QStringLiteral("2025/2026"), grano, proc, lugar, 30000, 12000, 120,
                 QStringLiteral("AB123CD"), QStringLiteral("AC 456 EF"), inter, corr, desti, dest, trans,
                 conChofer ? chofer : -1, QStringLiteral("Sin novedad")});
    }

  private slots:
    // Runs once per class: the signature must have been built, with its error text shown
    // otherwise, and the agency keeps listening for every test.
    void initTestCase()
    {
        QVERIFY2(firma.ok(), qPrintable(firma.error));
        QVERIFY(agencia.listen());
    }
    // Each test starts with a new data folder and with the agency's stored CPEs, last numbers,
    // recorded operations, bodies and fault switches emptied.
    void init()
    {
        agencia.apuntar();
        env = std::make_unique<TestEnv>();
        QVERIFY(env->open());
        agencia.cpes.clear();
        agencia.ultimo.clear();
        agencia.operaciones.clear();
        agencia.cuerpos.clear();
        agencia.fallaEscritura.clear();
        agencia.rechazarConsultas = false;
    }
    void cleanup() { env.reset(); }

    // Each row is a command line the program must refuse as a usage error.
    void argumentos_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("sin verbo") << QStringList{};
        QTest::newRow("verbo desconocido") << QStringList{"emitir", "--titular", "20-12345678-6"};
        QTest::newRow("sin titular") << QStringList{"ultimo"};
        QTest::newRow("autorizar sin carta") << QStringList{"autorizar", "--titular", "20123456786"};
        QTest::newRow("partida mal") << QStringList{"autorizar", "--titular", "20123456786", "--desde-cp",
                                                    "1",         "--partida", "mañana"};
        QTest::newRow("consultar con los dos")
            << QStringList{"consultar", "--titular", "20123456786", "--ctg", "1", "--numero", "00001-00000001"};
        QTest::newRow("anular sin número") << QStringList{"anular", "--titular", "20123456786", "--si"};
        QTest::newRow("número mal") << QStringList{"arribo", "--titular", "20123456786", "1-0"};
        QTest::newRow("confirmar sin kilos") << QStringList{"confirmar", "--titular", "20123456786", "00001-00000001"};
        // Branches print with five digits (SSSSS in the usage line), and 100000 has six.
        QTest::newRow("sucursal mal") << QStringList{"ultimo", "--titular", "20123456786", "--sucursal", "100000"};
        // It differs from the holder's accepted CUIT only in its last digit.
        QTest::newRow("CUIT mal") << QStringList{"ultimo", "--titular", "20-12345678-0"};
        QTest::newRow("resolver sin número") << QStringList{"resolver", "--titular", "20123456786"};
        QTest::newRow("pendientes con número") << QStringList{"pendientes", "--titular", "20123456786", "1-1"};
    }
    // Exit 2 marks a usage error, and an empty operaciones shows the agency was never contacted.
    // The usage text is checked for every row except the one with the CUIT 20-12345678-0.
    void argumentos()
    {
        QFETCH(QStringList, args);
        const Salida s = tolvex(args);
        QCOMPARE(s.codigo, 2);
        QVERIFY(agencia.operaciones.isEmpty());
        if (!args.contains(QStringLiteral("20-12345678-0")))
            QVERIFY2(s.err.contains(QStringLiteral("Uso: tolvex cpe ultimo --titular CUIT")), qPrintable(s.err));
    }

    // From a stored paper-form waybill to a confirmed CPE, with the outputs a script reads.
    void circuito()
    {
        cargarDatos();
        // With 52 as the last order number of branch 1, the next number is 53, printed as
        // 00001-00000053: the branch padded to five digits and the order to eight.
        agencia.ultimo[1] = 52;
        Salida s = tolvex({"ultimo", "--titular", "20-12345678-6"});
        QCOMPARE(s.codigo, 0);
        QCOMPARE(s.out, QStringLiteral("Sucursal: 1\nÚltimo número de orden: 52\nPróximo número: 00001-00000053\n"));

        // Asked and not confirmed: nothing sent.
        s = tolvex(
            {"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--partida", "15/03/2026 07:30"});
        // Without --si the confirmation question is printed on stderr, answered No, the run exits
        // 1 and no authorisation request goes out.
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("¿Confirma la emisión de la Carta de Porte Electrónica 00001-00000053 "
                                               "con los datos de la carta de porte 000112345678? No")),
                 qPrintable(s.err));
        QVERIFY(!agencia.operaciones.contains(QStringLiteral("AutorizarCPEAutomotorReq")));

        // The temporary folder, and the PDF in it, are removed when the test ends.
        const QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cpe.pdf"));
        s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--partida",
                    "15/03/2026 07:30", "--si", "--pdf", pdf});
        QCOMPARE(s.codigo, 0);
        // The CTG 10100006840 and the state AC come from the fake agency's answer.
        QVERIFY2(s.out.startsWith(QStringLiteral("Número: 00001-00000053\nCTG: 10100006840\nEstado: AC (Activa)\n")),
                 qPrintable(s.out));
        // The expiry it prints, 19:30, is twelve hours after the departure of 07:30 given with
        // --partida.
        QVERIFY(s.out.contains(QStringLiteral("Vencimiento: 15/03/2026 19:30:00\n")));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The saved PDF must match, byte for byte, the document the agency served.
        QCOMPARE(f.readAll(), agencia.pdf);

        // The paper form's values in the request: field origin, plant destination, interveners,
        // the holder as freight payer, both plates.
        const QString pedido = QString::fromUtf8(agencia.ultimo_pedido(QStringLiteral("AutorizarCPEAutomotorReq")));
        // Each fragment must appear as written in the last authorisation request. The departure
        // 15/03/2026 07:30 becomes 2026-03-15T07:30:00, the plates lose their spaces, and because
        // no --pagador-flete was given the holder's CUIT is sent as freight payer.
        for (const char *parte :
             {"<productor><codProvincia>", "<esSolicitanteCampo>true</esSolicitanteCampo>",
              "<intervinientes><cuitRemitenteComercialVentaPrimaria>27000000014</cuitRemitenteComercialVentaPrimaria>"
              "<cuitCorredorVentaPrimaria>20400000000</cuitCorredorVentaPrimaria></intervinientes>",
              "<datosCarga><codGrano>23</codGrano><cosecha>2526</cosecha><pesoBruto>30000</pesoBruto><pesoTara>12000"
              "</pesoTara></datosCarga>",
              "<destino><cuit>30500000003</cuit><esDestinoCampo>false</esDestinoCampo>", "<planta>1938</planta>",
              "<destinatario><cuit>30711111111</cuit></destinatario>",
              "<dominio>AB123CD</dominio><dominio>AC456EF</dominio><fechaHoraPartida>2026-03-15T07:30:00"
              "</fechaHoraPartida><kmRecorrer>120</kmRecorrer><cuitChofer>20333333334</cuitChofer>"
              "<cuitPagadorFlete>20123456786</cuitPagadorFlete>",
              "<observaciones>Sin novedad</observaciones>"})
            QVERIFY2(pedido.contains(QLatin1String(parte)), parte);
        // The stored CPE row points back at the paper-form row it was built from.
        QCOMPARE(env->db().scalar(QStringLiteral("SELECT CPECPID FROM CPE")).toLongLong(),
                 env->db().scalar(QStringLiteral("SELECT CPID FROM CP")).toLongLong());

        s = tolvex({"consultar", "--titular", "20123456786", "--numero", "00001-00000053"});
        QCOMPARE(s.codigo, 0);
        QVERIFY(s.out.startsWith(QStringLiteral("Número: 00001-00000053\nCTG: 10100006840\n")));

        s = tolvex({"descargado", "--titular", "20123456786", "00001-00000053", "--si"});
        QCOMPARE(s.codigo, 0);
        QVERIFY(s.out.contains(QStringLiteral("Estado: DD (Descargada en destino)")));
        s = tolvex(
            {"confirmar", "--titular", "20123456786", "00001-00000053", "--bruto", "29950", "--tara", "11990", "--si"});
        QCOMPARE(s.codigo, 0);
        QVERIFY(s.out.contains(QStringLiteral("Estado: CN (Confirmada)")));
        // A change the state does not allow: the agency's words, exit 1.
        s = tolvex({"anular", "--titular", "20123456786", "00001-00000053", "--si"});
        // After confirmation the agency refuses the cancellation with code 2034; its words are
        // passed on to stderr, and the exit is 1, not 2.
        QCOMPARE(s.codigo, 1);
        QVERIFY2(
            s.err.contains(QStringLiteral("2034: La transición desde el estado CN hacia el estado AN es inválida")),
            qPrintable(s.err));

        s = tolvex({"listar", "--titular", "20123456786"});
        QCOMPARE(s.codigo, 0);
        // listar prints a tab-separated header and one line per CPE; the line starts with number,
        // CTG and state CN and ends with the departure time.
        const QStringList lineas = s.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lineas.size(), 2);
        QCOMPARE(lineas[0], QStringLiteral("Número\tCTG\tEstado\tEmisión\tVencimiento\tPartida"));
        QVERIFY(lineas[1].startsWith(QStringLiteral("00001-00000053\t10100006840\tCN\t")));
        QVERIFY(lineas[1].endsWith(QStringLiteral("\t15/03/2026 07:30:00")));
        s = tolvex({"listar", "--titular", "20123456786", "--estado", "AC"});
        // A single newline means only the header is printed, since the one CPE is in state CN, not
        // AC.
        QCOMPARE(s.out.count(QLatin1Char('\n')), 1);
    }

    // An authorisation whose outcome stays unknown: pending, no second CPE of the branch, listed
    // and resolved by querying the agency.
    void pendienteYResolver()
    {
        cargarDatos();
        // Write calls fail with "504" and queries are refused, so the program cannot learn whether
        // the authorisation was accepted.
        agencia.fallaEscritura = QStringLiteral("504");
        agencia.rechazarConsultas = true;
        Salida s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--si"});
        // With no last number scripted for the branch, the order number used is 00001-00000001.
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("No se sabe si la AFIP autorizó la Carta de Porte Electrónica "
                                               "00001-00000001")),
                 qPrintable(s.err));
        QVERIFY2(s.err.contains(QStringLiteral("tolvex cpe resolver --titular 20123456786 00001-00000001")),
                 qPrintable(s.err));

        // The pending operation is listed under the operation name autorizarCPEAutomotor, and the
        // holder is found by either CUIT form.
        s = tolvex({"pendientes", "--titular", "20-12345678-6"});
        QCOMPARE(s.codigo, 0);
        const QStringList lineas = s.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lineas.size(), 2);
        QCOMPARE(lineas[0], QStringLiteral("Número\tOperación\tFecha\tPedido"));
        QVERIFY2(lineas[1].startsWith(QStringLiteral("00001-00000001\tautorizarCPEAutomotor\t")), qPrintable(s.out));

        // Refused before anything is asked of the agency.
        agencia.operaciones.clear();
        s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("No se puede emitir otra Carta de Porte Electrónica de la sucursal 1: "
                                               "la 00001-00000001 quedó pendiente")),
                 qPrintable(s.err));
        // No recorded operation whose name contains "CPE" appears: the second emission is refused
        // locally while the first is pending.
        QVERIFY(agencia.operaciones.filter(QStringLiteral("CPE")).isEmpty());

        s = tolvex({"resolver", "--titular", "20123456786", "00001-00000001"});
        // While queries are still refused, resolving fails with exit 1 and the operation stays
        // pending.
        QCOMPARE(s.codigo, 1);
        agencia.rechazarConsultas = false;
        s = tolvex({"resolver", "--titular", "20123456786", "00001-00000001"});
        QCOMPARE(s.codigo, 0);
        QCOMPARE(s.out, QStringLiteral("La Carta de Porte Electrónica 00001-00000001 está en la AFIP: Activa, CTG "
                                       "10100006840. Quedó guardada.\n"));
        // Resolving only queries the agency; the authorisation is never sent again.
        QCOMPARE(agencia.operaciones.count(QStringLiteral("AutorizarCPEAutomotorReq")), 0);
        QCOMPARE(env->db().scalar(QStringLiteral("SELECT CPEEstado FROM CPE")).toString(), QStringLiteral("AC"));
        QCOMPARE(filas("CPE"), 1);
        s = tolvex({"pendientes", "--titular", "20123456786"});
        QCOMPARE(s.codigo, 0);
        QVERIFY(s.out.isEmpty());
        // With nothing pending, stdout is empty and the message goes to stderr, with exit 0.
        QVERIFY2(s.err.contains(QStringLiteral("No hay operaciones pendientes con la AFIP.")), qPrintable(s.err));
    }

    // The destination's rejection and the return to origin, each with its event row.
    void rechazoYRegreso()
    {
        cargarDatos();
        Salida s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--si"});
        QCOMPARE(s.codigo, 0);
        s = tolvex({"arribo", "--titular", "20123456786", "00001-00000001", "--si"});
        // Arrival is needed first so that the rejection below is accepted.
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        s = tolvex({"regreso", "--titular", "20123456786", "00001-00000001", "--si"});
        // A return without --km and --partida ends with exit 2, the code the usage errors give.
        QCOMPARE(s.codigo, 2);
        s = tolvex({"rechazar", "--titular", "20123456786", "00001-00000001", "--observaciones", "Humedad", "--si"});
        QCOMPARE(s.codigo, 0);
        QVERIFY2(
            s.err.contains(QStringLiteral("¿Confirma el rechazo de la Carta de Porte Electrónica 00001-00000001?")),
            qPrintable(s.err));
        QVERIFY(s.out.contains(QStringLiteral("Estado: RE (Rechazada)")));
        // The --observaciones text is sent as rechazoObservaciones.
        QVERIFY(agencia.ultimo_pedido(QStringLiteral("RechazoCPEReq"))
                    .contains("<rechazoObservaciones>Humedad</rechazoObservaciones>"));
        s = tolvex({"regreso", "--titular", "20123456786", "00001-00000001", "--km", "130", "--partida",
                    "16/03/2026 08:00", "--turno", "T9", "--si"});
        QCOMPARE(s.codigo, 0);
        QVERIFY(s.out.contains(QStringLiteral("Estado: AC (Activa)")));
        QVERIFY2(agencia.ultimo_pedido(QStringLiteral("RegresoOrigenCPEAutomotorReq"))
                     .contains("</cartaPorte><transporte><fechaHoraPartida>2026-03-16T08:00:00</fechaHoraPartida>"
                               "<kmRecorrer>130</kmRecorrer><codigoTurno>T9</codigoTurno></transporte>"),
                 agencia.ultimo_pedido(QStringLiteral("RegresoOrigenCPEAutomotorReq")).constData());
        const Rows r = env->db().query(QStringLiteral("SELECT CPEEventoOperacion, CPEEventoEstado FROM CPEEventos "
                                                      "ORDER BY CPEEventoID"));
        // There are four event rows, one for each accepted change; each of the last two is checked
        // as its operation name followed by the state it left.
        QCOMPARE(r.size(), 4);
        QCOMPARE(r.rows[2][0].toString() + r.rows[2][1].toString(), QStringLiteral("rechazoCPERE"));
        QCOMPARE(r.rows[3][0].toString() + r.rows[3][1].toString(), QStringLiteral("regresoOrigenCPEAutomotorAC"));
    }

    void cambiosArgumentos_data()
    {
        // These run without fixture data, so each refusal comes from checking the arguments alone.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desvio sin número") << QStringList{"desvio", "--titular", "20123456786", "--km", "10"};
        QTest::newRow("desvio km no numérico")
            << QStringList{"desvio", "--titular", "20123456786", "00001-00000001", "--km", "mucho"};
        // --bruto is an option of modificar, not of desvio.
        QTest::newRow("desvio con opción de la edición")
            << QStringList{"desvio", "--titular", "20123456786", "00001-00000001", "--bruto", "3"};
        QTest::newRow("nuevo destino partida mal")
            << QStringList{"nuevo-destino", "--titular", "20123456786", "00001-00000001", "--partida", "ayer"};
        QTest::newRow("modificar planta fuera de rango")
            << QStringList{"modificar", "--titular", "20123456786", "00001-00000001", "--planta", "1000000"};
        QTest::newRow("modificar con turno")
            << QStringList{"modificar", "--titular", "20123456786", "00001-00000001", "--turno", "T1"};
    }
    void cambiosArgumentos()
    {
        QFETCH(QStringList, args);
        const Salida s = tolvex(args);
        // Every row, whatever its verb, must print the desvio usage line and send nothing.
        QCOMPARE(s.codigo, 2);
        QVERIFY(agencia.operaciones.isEmpty());
        QVERIFY2(s.err.contains(QStringLiteral("Uso: tolvex cpe desvio --titular CUIT SSSSS-NNNNNNNN")),
                 qPrintable(s.err));
    }

    // The detour and the new destination with the windows' checks and question; the request
    // carries the place's plant and the typed trip.
    void desvioYNuevoDestino()
    {
        cargarDatos();
        Salida s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--si"});
        QCOMPARE(s.codigo, 0);
        // Number and holder shared by every change command below.
        const QStringList base{"--titular", "20123456786", "00001-00000001"};

        // Missing values: listed as the window lists them, nothing sent.
        s = tolvex(QStringList{"desvio"} + base + QStringList{"--si"});
        // The missing values are listed in one message joined by \r\n lines, and nothing is sent.
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Faltan datos para el desvío:\r\n- Lugar de destino: provincia y "
                                               "localidad\r\n- Planta de destino\r\n- Kilómetros a recorrer")),
                 qPrintable(s.err));
        // Values the tables do not hold.
        s = tolvex(QStringList{"desvio"} + base + QStringList{"--lugar-destino", "Puerto Nada", "--km", "80", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("No hay un lugar de destino llamado Puerto Nada.")), qPrintable(s.err));
        s = tolvex(QStringList{"desvio"} + base +
                   QStringList{"--destino", "30-70000000-8", "--lugar-destino", "Terminal Sur", "--km", "80", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("No hay un destino con CUIT 30-70000000-8 en la tabla Destinos.")),
                 qPrintable(s.err));
        // Asked and not confirmed.
        s = tolvex(QStringList{"desvio"} + base + QStringList{"--lugar-destino", "terminal sur", "--km", "80"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(
            s.err.contains(QStringLiteral("¿Confirma el desvío de la Carta de Porte Electrónica 00001-00000001? No")),
            qPrintable(s.err));
        QVERIFY(!agencia.operaciones.contains(QStringLiteral("DesvioCPEAutomotorReq")));

        s = tolvex(QStringList{"desvio"} + base +
                   QStringList{"--lugar-destino", "Terminal Sur", "--km", "80", "--partida", "16/03/2026 09:15",
                               "--turno", "T4", "--si"});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        QVERIFY(s.out.contains(QStringLiteral("Estado: AC (Activa)")));
        const QByteArray desvio = agencia.ultimo_pedido(QStringLiteral("DesvioCPEAutomotorReq"));
        // The request carries the stored destination CUIT 30500000003, the plant 1938 of the place
        // Terminal Sur, and the typed departure, km and turn.
        for (const char *parte : {"<cuit>30500000003</cuit>", "<planta>1938</planta>",
                                  "<fechaHoraPartida>2026-03-16T09:15:00</fechaHoraPartida><kmRecorrer>80</kmRecorrer>"
                                  "<codigoTurno>T4</codigoTurno>"})
            QVERIFY2(desvio.contains(parte), desvio.constData());
        // Exactly one detour request shows that every refused attempt above sent nothing.
        QCOMPARE(agencia.operaciones.count(QStringLiteral("DesvioCPEAutomotorReq")), 1);

        // Rejected at destination, then sent to another recipient.
        QCOMPARE(tolvex({"arribo", "--titular", "20123456786", "00001-00000001", "--si"}).codigo, 0);
        QCOMPARE(tolvex({"rechazar", "--titular", "20123456786", "00001-00000001", "--si"}).codigo, 0);
        // The new recipient is stored with dashes and given below as 30700000008.
        insertar(env->db(),
                 QStringLiteral("INSERT INTO Destinatarios (DestinatarioNombre, DestinatarioCUIT) VALUES (?,?)"),
                 {QStringLiteral("Otro SA"), QStringLiteral("30-70000000-8")});
        s = tolvex(QStringList{"nuevo-destino"} + base + QStringList{"--km", "45", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Faltan datos para el nuevo destino:\r\n- Lugar de destino: "
                                               "provincia y localidad")),
                 qPrintable(s.err));
        // With plant 0 the new-destination request is expected with esDestinoCampo true, while the
        // authorisation, with plant 1938, sent false.
        s = tolvex(QStringList{"nuevo-destino"} + base +
                   QStringList{"--lugar-destino", "Terminal Sur", "--planta", "0", "--destinatario", "30700000008",
                               "--km", "45", "--si"});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        QVERIFY2(s.err.contains(QStringLiteral("¿Confirma el nuevo destino de la Carta de Porte Electrónica "
                                               "00001-00000001?")),
                 qPrintable(s.err));
        const QByteArray nuevo = agencia.ultimo_pedido(QStringLiteral("NuevoDestinoDestinatarioCPEAutomotorReq"));
        QVERIFY2(nuevo.contains("30700000008") && nuevo.contains("<esDestinoCampo>true</esDestinoCampo>") &&
                     nuevo.contains("<kmRecorrer>45</kmRecorrer>"),
                 nuevo.constData());
        QVERIFY(s.out.contains(QStringLiteral("Estado: AC (Activa)")));
    }

    // The edit starts from what the CPE holds; only what is given changes.
    void modificar()
    {
        cargarDatos();
        QCOMPARE(tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--si"}).codigo, 0);
        const QStringList base{"modificar", "--titular", "20123456786", "00001-00000001"};
        // Gross 0 and plate X1 fail the checks of the window, with the allowed ranges shown: 1 to
        // 88.000 kg, and 6 or 7 letters and digits, where X1 has two.
        Salida s = tolvex(base + QStringList{"--bruto", "0", "--camion", "X1", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Faltan datos para modificar la Carta de Porte Electrónica:\r\n- Peso "
                                               "bruto (1 a 88.000 kg)\r\n- Patente del camión (6 o 7 letras y "
                                               "números)")),
                 qPrintable(s.err));
        // The grain name must exist in Granos, or the run stops before the edit request.
        s = tolvex(base + QStringList{"--grano", "Cebada Imaginaria", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("No hay un grano llamado Cebada Imaginaria.")), qPrintable(s.err));
        QVERIFY(!agencia.operaciones.contains(QStringLiteral("EditarCPEAutomotorReq")));

        // The two literals join into "Cambio de camión"; the plate "aa 111 bb" is expected as
        // AA111BB.
        s = tolvex(base + QStringList{"--bruto", "31000", "--camion", "aa 111 bb", "--observaciones",
                                      "Cambio de "
                                      "camión",
                                      "--si"});
        QVERIFY2(s.codigo == 0, qPrintable(s.err));
        QVERIFY2(s.err.contains(QStringLiteral("¿Confirma la modificación de la Carta de Porte Electrónica "
                                               "00001-00000001?")),
                 qPrintable(s.err));
        const QByteArray editar = agencia.ultimo_pedido(QStringLiteral("EditarCPEAutomotorReq"));
        // Values that were not given are taken from the stored CPE: CTG, recipient, driver, plant,
        // grain and trailer.
        for (const char *parte :
             {"<nroCTG>10100006840</nroCTG>", "<cuitDestinatario>30711111111</cuitDestinatario>",
              "<cuitChofer>20333333334</cuitChofer>", "<planta>1938</planta>", "<pesoBruto>31000</pesoBruto>",
              "<codGrano>23</codGrano>", "<dominio>AA111BB</dominio><dominio>AC456EF</dominio>",
              "<observaciones>Cambio de camión</observaciones>"})
            QVERIFY2(editar.contains(parte), editar.constData());
    }

    // Missing values listed before anything is sent; the agency's refusal; a freight payer given.
    void rechazos()
    {
        // Without a driver the authorisation stops at the missing-data list before any request.
        cargarDatos(false);
        Salida s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Faltan datos para emitir la Carta de Porte Electrónica:\r\n- CUIT del "
                                               "chofer")),
                 qPrintable(s.err));
        QVERIFY(agencia.operaciones.isEmpty());

        // Gives the waybill the driver made by cargarDatos, the only row in Choferes.
        env->db().exec(QStringLiteral("UPDATE CP SET CPChoferID=(SELECT max(ChoferID) FROM Choferes)"));
        // Scripts the agency's refusal code and text for the next write call.
        agencia.errorCodigo = QStringLiteral("2002");
        agencia.errorDescripcion =
            QStringLiteral("No es posible guardar la solicitud si posee cartas de porte vencidas.");
        s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "000112345678", "--pagador-flete",
                    "30-70000000-8", "--si"});
        QCOMPARE(s.codigo, 1);
        // The refusal is shown after "La AFIP rechazó el pedido:", the exit is 1 and no CPE row is
        // stored.
        QVERIFY2(s.err.contains(QStringLiteral("La AFIP rechazó el pedido:\r\n2002: No es posible guardar la solicitud "
                                               "si posee cartas de porte vencidas.")),
                 qPrintable(s.err));
        // The given --pagador-flete replaces the holder as freight payer, sent as eleven digits.
        QVERIFY(agencia.ultimo_pedido(QStringLiteral("AutorizarCPEAutomotorReq"))
                    .contains("<cuitPagadorFlete>30700000008</cuitPagadorFlete>"));
        QCOMPARE(filas("CPE"), 0);

        // Number 999 matches no stored paper form of this holder.
        s = tolvex({"autorizar", "--titular", "20123456786", "--desde-cp", "999", "--si"});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(
            s.err.contains(QStringLiteral("No hay una carta de porte emitida con el número 999 para ese titular.")),
            qPrintable(s.err));
        // A well-formed CUIT with no holder row ends with exit 1, not 2.
        s = tolvex({"listar", "--titular", "30-70000000-8"});
        QCOMPARE(s.codigo, 1);
        QVERIFY(s.err.contains(QStringLiteral("No hay titulares registrados para ese CUIT.")));
    }
};

// QTEST_MAIN creates the application object that the QProcess and the event loop need, and the moc
// include supplies the Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(TestCPECLI)
#include "test_cpe_cli.moc"
