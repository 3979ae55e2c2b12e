// The trip's CTG asked for from the waybill editor, through the button and the dialogs it opens,
// against a local server playing the agency's CTG service: the request for each answer to the
// sender and broker questions, a grant saved with its dates and rate, a refusal, the locality
// fix-up and the checks that stop before any request.
#include "support/agenciaprueba.h"
#include "support/entrada.h"
#include "support/firmaprueba.h"
#include "support/testenv.h"
#include "support/tlstestserver.h"

#include "tables/mainstore.h"
#include "waybill/editorcp.h"
#include "waybill/solicitudctg.h"
#include "waybill/ui/tfnuevacp.h"
#include "waybill/ui/tfnuevacpnueva.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Namespace of the CTG service, used in the answer envelopes built here and in the SOAPAction
// header that pedido expects the client to send (quoted namespace plus operation name), so both
// sides must agree on this exact value.
const QByteArray kNs = "http://impl.service.wsctg.afip.gov.ar/CTGService_v4.0/";

// Wraps the given XML in a SOAP envelope as a solicitarCTGInicialResponse with one response
// element. An empty argument still gives a well-formed envelope with an empty response, which
// rechazado treats as a refusal; the token refusal in the server handler uses this wrapper too.
QByteArray respuesta(const QByteArray &contenido)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns2:solicitarCTGInicialResponse "
           "xmlns:ns2=\"" +
           kNs + "\"><response>" + contenido +
           "</response></ns2:solicitarCTGInicialResponse></soap:Body></soap:Envelope>";
}

// A granted answer whose values are checked throughout: CTG 10200345 in the editor and the CPCTG
// column, rate 1234.5, and the emission and validity dates in the message and the stored columns.
// otorgado derives a variant from it by removing the rate element and renumbering the CTG.
const QByteArray kOtorgado = "<datosSolicitarCTGResponse><cartaPorte>12345678</cartaPorte><datosSolicitarCTG>"
                             "<ctg>10200345</ctg><fechaEmision>10/03/2021 10:15:00</fechaEmision>"
                             "<fechaVigenciaDesde>10/03/2021</fechaVigenciaDesde>"
                             "<fechaVigenciaHasta>12/03/2021 10:15:00</fechaVigenciaHasta>"
                             "<tarifaReferencia>1234.5</tarifaReferencia></datosSolicitarCTG>"
                             "</datosSolicitarCTGResponse>";

// The value of one element of the request, or "(ausente)".
QString elemento(const QByteArray &xml, const QString &nombre)
{
    // Matches either an element with text, capturing the text, or a self-closing element, where
    // captured(1) comes back empty. That is why an empty optional plate compares to an empty
    // string and not to "(ausente)". Only the first occurrence counts, and the text may not
    // contain a tag. For example "<turno>T-77</turno>" gives "T-77", and a body without turno
    // gives "(ausente)".
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>|<%1/>").arg(nombre));
    const auto m = re.match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(ausente)");
}

// Finds a descendant of type T by objectName, searching recursively. qFatal aborts the whole run
// instead of failing one check, so a renamed control shows up at once with its name.
template <typename T> T *w(QWidget *p, const char *name)
{
    T *x = p->findChild<T *>(QLatin1String(name));
    if (!x)
        qFatal("missing control %s", name);
    return x;
}

// Acts on the modal windows as they open, in order, each one known by its objectName.
struct Modales {
    // Steps as (objectName, action) pairs. Only the first step is awaited, and it is removed once
    // its window is handled. vistos records the names acted on, in order, so a test can prove
    // which listed dialogs appeared, as horasConEscape does.
    QList<QPair<QString, std::function<void(QWidget *)>>> pasos;
    QStringList vistos;
    // Time each window is awaited, counted afresh once one is answered: a loaded machine slows
    // the polling down, so a count of attempts would run out too early.
    QDeadlineTimer limite{60000};
};

// Polls every 5 ms with single-shot timers. These fire from whatever event loop is running,
// including a modal dialog's own loop, so callers arm this before clicking the button that opens
// the dialogs. The lambda holds the shared pointer, so the state lives as long as polling goes on.
// When the deadline passes without the expected window, polling stops and the step stays
// unhandled.
void atender(const std::shared_ptr<Modales> &m)
{
    QTimer::singleShot(5, [m] {
        if (m->pasos.isEmpty())
            return;
        QWidget *d = QApplication::activeModalWidget();
        // A window is taken only if it is the active modal widget, carries the first step's name
        // and is visible. A dialog with another name is left alone, so steps listed out of order
        // just wait out the deadline.
        if (!d || d->objectName() != m->pasos.first().first || !d->isVisible()) {
            if (!m->limite.hasExpired())
                atender(m);
            return;
        }
        // The deadline is renewed before acting, so the next window gets the full 60 seconds
        // however long this one took.
        m->limite.setRemainingTime(60000);
        // The step leaves the list before its action runs, so anything the action sets off sees
        // the following step as the first.
        auto f = m->pasos.takeFirst().second;
        m->vistos << d->objectName();
        f(d);
        // Rearms to wait for the next window in the list.
        atender(m);
    });
}

// With an empty horas the combo keeps its preset choice, which the pedido rows show goes out as
// cantHoras 24. If clicEnLista fails, QVERIFY returns from this helper only, so OK is not pressed.
void aceptarHoras(QWidget *d, const QString &horas)
{
    if (!horas.isEmpty())
        QVERIFY(clicEnLista(w<QComboBox>(d, "cmbHorasSalida"), horas));
    QTest::mouseClick(w<QPushButton>(d, "butOK"), Qt::LeftButton);
}

// keyClicks types the turn exactly, spaces included. The two editors differ here: the newer one
// sends "  T-77 " as "T-77", while modeloAnterior expects " T12 " untouched.
void aceptarTurno(QWidget *d, const QString &turno)
{
    QTest::keyClicks(w<QLineEdit>(d, "edtTurnoSTOP"), turno);
    QTest::mouseClick(w<QPushButton>(d, "butOK"), Qt::LeftButton);
}

// Builds one holder with its signature, a file holding one waybill blank, and a CP row that
// references a field, a port, three parties and soybeans. Each id stays -1 until its row is
// inserted.
struct Fixture {
    TestEnv env;
    qint64 titular = -1, archivo = -1, blanco = -1, cp = -1;
    qint64 campo = -1, puerto = -1, remitente = -1, corredor = -1;
    qint64 locCodigo = -1, locSinCodigo = -1;
    QString nombreLocCodigo;

    explicit Fixture(const QString &firma)
    {
        // If the environment does not open, the constructor stops here and every id keeps -1.
        if (!env.open())
            return;
        Db &db = env.db();
        titular = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        // The signature text passed in is stored on the holder. sinPedido uses an empty text, an
        // unreadable one and an expired one to reach the checks that run before any request.
        db.exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularID=?"), {firma, titular});
        MainStore(db).guardarFiltros(QStringLiteral("Agro Sur SA"), QString());
        env.ctx.nTitular = titular;
        // A ticket already held: the request needs no ticket service.
        env.ctx.ticket.token = QStringLiteral("T0K3N");
        // A long, distinctive sign lets pedido check that the trace shows only its first six
        // characters ("S1GN4T...") and never the rest.
        env.ctx.ticket.sign = QStringLiteral("S1GN4TUR4-SECRETA-0123456789");
        env.ctx.ticket.cuitRepresentado = QStringLiteral("30700000007");
        // Valid for another hour, so the held ticket is used as is. pedido expects exactly one
        // request and no LoginCms unless the agency refuses the token.
        env.ctx.ticket.expirationTime = QDateTime::currentDateTime().addSecs(3600);

        // modeloAnterior empties ArchivoCPModelo for this file when it drives the earlier editor.
        db.exec(QStringLiteral(
                    "INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) "
                    "VALUES ('lote.pdf', '2021-05-01', ?, '201707')"),
                {titular});
        archivo = db.lastInsertId();
        // The blank's twelve-digit number appears in full in the trace, while pedido expects the
        // request's cartaPorte as 12345678, without the leading zeros.
        db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, "
                               "CPxArchivoVENC, CPxArchivoEstablecimiento) "
                               "VALUES (?, '000012345678', '71234567890123', '31/12/2021', '0')"),
                {archivo});
        blanco = db.lastInsertId();
        // Takes the alphabetically first locality of province 1 with a positive agency code.
        // rows[0] relies on the seeded tables holding at least one such locality.
        const Rows loc =
            db.query(QStringLiteral("SELECT LocalidadID, LocalidadNombre FROM Localidades WHERE "
                                    "LocalidadProvinciaID=1 AND LocalidadAFIPID>0 ORDER BY LocalidadNombre "
                                    "LIMIT 1"));
        locCodigo = loc.rows[0][0].toLongLong();
        nombreLocCodigo = loc.rows[0][1].toString();
        // A locality with agency code 0, which localidadSinCodigo uses as the one without a code.
        // The address dialog must not offer it.
        db.exec(QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID, LocalidadAFIPID) "
                               "VALUES ('PARAJE SIN CODIGO', 1, 0)"));
        locSinCodigo = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID, "
                               "ProcedenciaEstablecimiento) VALUES ('Campo La Loma', ?, '123')"),
                {locCodigo});
        campo = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID) VALUES "
                               "('Puerto Quequen', ?)"),
                {locCodigo});
        puerto = db.lastInsertId();
        // The CUITs are stored with hyphens. The request must carry digits only, so 20-11111111-2
        // goes out as 20111111112.
        db.exec(QStringLiteral("INSERT INTO RemitentesComerciales (RemitenteNombre, RemitenteCUIT) VALUES ('Canje SA', "
                               "'20-11111111-2')"));
        remitente = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO Corredores (CorredorNombre, CorredorCUIT) VALUES ('Corre SRL', "
                               "'20-33333333-4')"));
        corredor = db.lastInsertId();
        // Inserts into a table whose columns are <nombre>Nombre and <nombre>CUIT, naming the party
        // "<nombre> Uno". For example, ("Destinatarios", "Destinatario", "30-50000123-4") stores
        // Destinatario Uno with that CUIT, which pedido expects as cuitDestinatario 30500001234.
        auto parte = [&](const char *tabla, const char *nombre, const char *cuit) {
            db.exec(QStringLiteral("INSERT INTO %1 (%2Nombre, %2CUIT) VALUES (?, ?)")
                        .arg(QLatin1String(tabla), QLatin1String(nombre)),
                    {QString::fromLatin1(nombre) + QStringLiteral(" Uno"), QString::fromLatin1(cuit)});
            return db.lastInsertId();
        };
        const qint64 destinatario = parte("Destinatarios", "Destinatario", "30-50000123-4");
        const qint64 destino = parte("Destinos", "Destino", "30-71234567-1");
        const qint64 transportista = parte("Transportistas", "Transportista", "30-44444444-5");
        const qint64 soja =
            db.scalar(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoNombre='Soja'")).toLongLong();
        // Gross 45000 minus tare 15000 gives the net 30000 sent as pesoNeto and shown in lblKGs.
        // Harvest "2020/2021" goes out as codigoCosecha 2021. The rate 99.5 is what stays when a
        // grant carries no rate. No sender or broker is set, so no questions are asked until
        // conRemitenteYCorredor.
        db.exec(QStringLiteral("INSERT INTO CP (CPArchivoID, CPTitularID, CPNumero, CPCosecha, CPGranoID, CPBruto, "
                               "CPTara, CPNeto, CPProcedenciaID, CPLugarDestinoID, CPKm, CPCamionID, CPDestinatarioID, "
                               "CPDestinoID, CPTransportistaID, CPTarifaReferencia) VALUES (?, ?, '000012345678', "
                               "'2020/2021', ?, 45000, 15000, 30000, ?, ?, 250, 'AB123CD', ?, ?, ?, 99.5)"),
                {blanco, titular, soja, campo, puerto, destinatario, destino, transportista});
        cp = db.lastInsertId();
    }

    // Setting the sender and broker is what makes the editor ask the yes/no questions that
    // pedido's rows answer.
    void conRemitenteYCorredor()
    {
        env.db().exec(QStringLiteral("UPDATE CP SET CPRemitenteID=?, CPCorredorID=? WHERE CPID=?"),
                      {remitente, corredor, cp});
    }

    // Opens the newer editor on this fixture's blank, correcting its CP row. The calls run in the
    // same order (setBlancos, setCorreccion, FormShow, show) that modeloAnterior uses for the
    // earlier editor.
    std::unique_ptr<TFNuevaCPNueva> editor()
    {
        auto ed = std::make_unique<TFNuevaCPNueva>(env.ctx);
        ed->setBlancos(blancoPorId(env.db(), blanco));
        ed->setCorreccion(cp);
        ed->FormShow();
        ed->show();
        return ed;
    }

    // Reads one column of this fixture's CP row. The column name is pasted into the SQL, so only
    // literal names are passed.
    QVariant columna(const char *c)
    {
        return env.db().scalar(QStringLiteral("SELECT %1 FROM CP WHERE CPID=?").arg(QLatin1String(c)), {cp});
    }
};

} // namespace

// One local TLS server serves every test. Its handler's behaviour is chosen by the fields below,
// which init() resets before each test.
class TestCtgEditor : public QObject
{
    Q_OBJECT

    TlsTestServer server;
    // Body returned for ordinary service calls. perder turns only solicitarCTGInicial into a 504
    // page, tokenRechazado refuses requests carrying that token, and tickets counts LoginCms
    // calls.
    QByteArray contestar = respuesta(kOtorgado);
    bool perder = false; // solicitarCTGInicial answered with a gateway error page
    std::unique_ptr<FirmaPrueba> firma;
    // Its hora is set to the current UTC time in init(), and its address reaches the code under
    // test through TOLVEX_AFIP_SNTP.
    SntpPrueba sntp;
    QByteArray tokenRechazado; // the agency refuses requests with this token
    int tickets = 0;

    // Presses "Solicitar" and answers the dialogs: hours, turn and the confirmation (Aceptar).
    // The confirmation's labels are returned by name.
    QMap<QString, QString> solicitar(TFNuevaCPNueva &ed, const QString &horas = {}, const QString &turno = {},
                                     bool aceptar = true, std::function<void(QWidget *)> localidad = {})
    {
        // The confirmation step writes these by reference. They are filled only if that step runs
        // before the click at 244 returns.
        QMap<QString, QString> etiquetas;
        auto m = std::make_shared<Modales>();
        // The address dialog comes first because the locality fix-up happens before the hours
        // dialog opens.
        if (localidad)
            m->pasos << qMakePair(QStringLiteral("FAgregaDireccion"), localidad);
        m->pasos << qMakePair(QStringLiteral("FHorasSalida"),
                              std::function<void(QWidget *)>([horas](QWidget *d) { aceptarHoras(d, horas); }));
        m->pasos << qMakePair(QStringLiteral("FTurnoSTOP"),
                              std::function<void(QWidget *)>([turno](QWidget *d) { aceptarTurno(d, turno); }));
        m->pasos << qMakePair(
            QStringLiteral("FMuestraDatosCTG"), std::function<void(QWidget *)>([&etiquetas, aceptar](QWidget *d) {
                // Records each named label of the confirmation. A hidden label becomes "(oculto)",
                // as lblCanjeador does when no sender is included.
                for (QLabel *l : d->findChildren<QLabel *>())
                    if (!l->objectName().isEmpty())
                        etiquetas[l->objectName()] = l->isVisibleTo(d) ? l->text() : QStringLiteral("(oculto)");
                // Cancelling at the confirmation leaves nothing sent; localidadSinCodigo and the
                // unreadable-signature case rely on this to stop before the server.
                QTest::mouseClick(w<QPushButton>(d, aceptar ? "butAceptar" : "butCancelar"), Qt::LeftButton);
            }));
        atender(m);
        // The click returns only after the modal dialogs it opens have closed, because their loops
        // run inside it.
        QTest::mouseClick(w<QPushButton>(&ed, "butCTG"), Qt::LeftButton);
        // Steps never reached are dropped, so a poll still pending after this returns finds the
        // list empty and cannot touch etiquetas.
        m->pasos.clear();
        return etiquetas;
    }

  private slots:
    void initTestCase()
    {
        // The default signature used by most tests. It must build, or the whole run stops here.
        firma = std::make_unique<FirmaPrueba>();
        QVERIFY2(firma->ok(), qPrintable(firma->error));
        QVERIFY(server.listen());
        // Order matters: the 504 page is checked first, then consultarCTG, then LoginCms, then the
        // refused token, with contestar as the fallback. As a result the token refusal only
        // reaches solicitarCTGInicial.
        server.setHandler([this](const TlsTestServer::Request &r) {
            if (perder && r.headers.value("soapaction").contains("solicitarCTGInicial"))
                return TlsTestServer::Response{504, "text/html", "<html><h1>504 Gateway Time-out</h1></html>"};
            if (r.headers.value("soapaction").contains("consultarCTG")) {
                // The service's list for the waybill asked: the CTG granted to the lost request.
                const QByteArray cp = elemento(r.body, QStringLiteral("cartaPorte")).toUtf8();
                return TlsTestServer::Response{
                    200, "text/xml;charset=UTF-8",
                    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                    "<ns2:consultarCTGResponse xmlns:ns2=\"" +
                        kNs +
                        "\"><response><arrayDatosConsultarCTG><datosConsultarCTG><fechaSolicitud>10/03/2021"
                        "</fechaSolicitud><ctg>10200777</ctg><cartaPorte>" +
                        cp +
                        "</cartaPorte><estado>Otorgado</estado></datosConsultarCTG></arrayDatosConsultarCTG>"
                        "</response></ns2:consultarCTGResponse></soap:Body></soap:Envelope>"};
            }
            if (r.path.endsWith(QLatin1String("/LoginCms"))) {
                ++tickets;
                const QDateTime ahora = QDateTime::currentDateTime();
                // A new ticket valid from a minute ago to twelve hours ahead, so it covers the
                // current time. ticketRechazado expects its token NUEVO to replace the held one.
                return TlsTestServer::Response{200, "text/xml",
                                               respuestaLoginCms(QStringLiteral("NUEVO"), QStringLiteral("S1GN-NUEVO"),
                                                                 ahora.addSecs(-60), ahora.addSecs(12 * 3600))};
            }
            // Compares the request's token element against the refused value; an empty
            // tokenRechazado disables the check.
            if (!tokenRechazado.isEmpty() && elemento(r.body, QStringLiteral("token")).toLatin1() == tokenRechazado)
                return TlsTestServer::Response{
                    200, "text/xml", respuesta("<arrayErrores><error>Token o Sign invalidos</error></arrayErrores>")};
            return TlsTestServer::Response{200, "text/xml;charset=UTF-8", contestar};
        });
        // Points the service, ticket and SNTP endpoints of the code under test at the local
        // servers and trusts the test server's CA file. The SNTP timeout is kept short.
        qputenv("TOLVEX_AFIP_WSCTG", ("https://" + server.hostPort() + "/wsctg/services/CTGService_v4.0").toUtf8());
        qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
        qputenv("TOLVEX_AFIP_WSAA", ("https://" + server.hostPort() + "/ws/services/LoginCms").toUtf8());
        qputenv("TOLVEX_AFIP_SNTP", sntp.hostPort().toUtf8());
        qputenv("TOLVEX_AFIP_SNTPTIMEOUT", "400");
    }
    void init()
    {
        // Clears all handler state, so a flag, answer or count from one test does not carry into
        // the next.
        server.requests.clear();
        contestar = respuesta(kOtorgado);
        perder = false;
        tokenRechazado.clear();
        tickets = 0;
        sntp.hora = QDateTime::currentDateTimeUtc();
    }

    // The agency no longer knows the held ticket ("Token o Sign invalidos"): it is dropped, one
    // new ticket is asked for and the request is sent again with it; the CTG is granted.
    void ticketRechazado()
    {
        // A signature of the holder's own CUIT, for the ticket service.
        FirmaPrueba propia(QStringLiteral("30700000007"), QStringLiteral("Agro Sur SA"), QStringLiteral("agrosur"));
        QVERIFY2(propia.ok(), qPrintable(propia.error));
        // The held ticket T0K3N is refused, so the first request fails and a new ticket must be
        // fetched.
        tokenRechazado = "T0K3N";
        Fixture f(propia.texto);
        auto ed = f.editor();
        solicitar(*ed);
        // Exactly one LoginCms call, followed by the retried request.
        QCOMPARE(tickets, 1);
        QStringList tokens;
        for (const auto &r : server.requests)
            if (!r.path.endsWith(QLatin1String("/LoginCms")))
                tokens << elemento(r.body, QStringLiteral("token"));
        // The two service requests in order: first with the held token, then with the new one.
        QCOMPARE(tokens, (QStringList{QStringLiteral("T0K3N"), QStringLiteral("NUEVO")}));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtCTG")->text(), QStringLiteral("10200345"));
        QCOMPARE(f.columna("CPCTG").toString(), QStringLiteral("10200345"));
        // The new ticket replaces the held one in the shared context.
        QCOMPARE(f.env.ctx.ticket.token, QStringLiteral("NUEVO"));

        // Refused again with the new ticket: reported once, no third request, no further ticket.
        tokenRechazado = "NUEVO";
        server.requests.clear();
        Fixture g(propia.texto);
        g.env.ctx.ticket.token = QStringLiteral("NUEVO");
        auto ed2 = g.editor();
        // The count is reset only after the second fixture and editor are built, so it counts this
        // request alone.
        tickets = 0;
        solicitar(*ed2);
        QCOMPARE(tickets, 1);
        // Exactly three requests: the first request, the ticket, and the retry. The second refusal
        // is not retried.
        QCOMPARE(server.requests.size(), 3); // request, ticket, request
        // The agency's text reaches the user, and the CP row keeps no CTG.
        QVERIFY(g.env.prompts.lastText().contains(QStringLiteral("Token o Sign invalidos")));
        QVERIFY(g.columna("CPCTG").isNull());
    }

    // Escape in "Horas a la salida" cancels the request: nothing is sent.
    void horasConEscape()
    {
        Fixture f(firma->texto);
        auto ed = f.editor();
        auto m = std::make_shared<Modales>();
        // Escape on the combo closes the hours dialog. Since this is the only step, vistos shows
        // whether anything later opened.
        m->pasos << qMakePair(QStringLiteral("FHorasSalida"), std::function<void(QWidget *)>([](QWidget *d) {
                                  QTest::keyClick(w<QComboBox>(d, "cmbHorasSalida"), Qt::Key_Escape);
                              }));
        atender(m);
        QTest::mouseClick(w<QPushButton>(ed.get(), "butCTG"), Qt::LeftButton);
        // Only the hours dialog appeared: no turn or confirmation dialog followed the cancel.
        QCOMPARE(m->vistos, QStringList{QStringLiteral("FHorasSalida")});
        QVERIFY(server.requests.isEmpty());
        QCOMPARE(w<QLineEdit>(ed.get(), "edtCTG")->text(), QString());
        QVERIFY(f.columna("CPCTG").isNull());
    }

    // The sender and broker questions, the hours and the turn, as the request carries them.
    void pedido_data()
    {
        // Each row gives whether sender and broker are set, the Productor No flag, the queued
        // yes/no answers in order, the hours and turn typed, the six request elements expected,
        // the lblCanjeador text, and the questions expected in order.
        QTest::addColumn<bool>("conPartes");
        QTest::addColumn<bool>("productorNo");
        QTest::addColumn<QVariantList>("respuestas");
        QTest::addColumn<QString>("horas");
        QTest::addColumn<QString>("turno");
        QTest::addColumn<QStringList>("esperado"); // cuitCanjeador, comoCanjeador, comoProductor, cuitCorredor,
                                                   // cantHoras, turno
        QTest::addColumn<QString>("lblCanjeador");
        QTest::addColumn<QStringList>("preguntas");

        const QString incluir = QStringLiteral("¿Desea incluir el Remitente Comercial Canje SA 20-11111111-2 para la "
                                               "obtención del CTG?");
        const QString canje = QStringLiteral("¿El Remitente Comercial actúa como canjeador?");
        const QString prod = QStringLiteral("¿El Remitente Comercial actúa como productor?");
        const QString corr = QStringLiteral("¿Desea incluir el CUIT del corredor Corre SRL 20-33333333-4 en la "
                                            "solicitud del CTG?");
        const QString a = QStringLiteral("(ausente)");
        // With no sender or broker no question is asked, the four party elements are absent, and
        // the preset 24 hours goes out.
        QTest::newRow("no sender: no questions, nothing sent; preset 24 hours")
            << false << false << QVariantList{} << QString() << QString()
            << QStringList{a, a, a, a, QStringLiteral("24"), a} << QStringLiteral("(oculto)") << QStringList{};
        // Refusing the sender skips the exchanger and producer questions. The next answer, yes,
        // adds the broker's CUIT in digits.
        QTest::newRow("sender left out, broker in, 0 hours, turn trimmed")
            << true << true << QVariantList{false, true} << QStringLiteral("0") << QStringLiteral("  T-77 ")
            << QStringList{a, a, a, QStringLiteral("20333333334"), QStringLiteral("0"), QStringLiteral("T-77")}
            << QStringLiteral("(oculto)") << QStringList{incluir, corr};
        // A yes to the exchanger question skips the producer question, so three answers cover
        // three questions and the producer element stays absent.
        QTest::newRow("sender as exchanger")
            << true << true << QVariantList{true, true, false} << QString() << QString()
            << QStringList{QStringLiteral("20111111112"), QStringLiteral("S"), a, a, QStringLiteral("24"), a}
            << QStringLiteral("Canjeador: SI") << QStringList{incluir, canje, corr};
        // Answers yes, no, yes, no give cuitCanjeador, comoCanjeador N and comoProductor S with no
        // broker, and the label shows "Productor: SI".
        QTest::newRow("sender as producer")
            << true << false << QVariantList{true, false, true, false} << QString() << QString()
            << QStringList{QStringLiteral("20111111112"), QStringLiteral("N"),
                           QStringLiteral("S"),           a,
                           QStringLiteral("24"),          a}
            << QStringLiteral("Productor: SI") << QStringList{incluir, canje, prod, corr};
        // Compared with the next row, Productor No on sends comoProductor N, while off leaves the
        // element out even though the question was asked and answered no.
        QTest::newRow("sender neither, Productor No on")
            << true << true << QVariantList{true, false, false, false} << QString() << QString()
            << QStringList{QStringLiteral("20111111112"), QStringLiteral("N"),
                           QStringLiteral("N"),           a,
                           QStringLiteral("24"),          a}
            << QStringLiteral("Canjeador: NO") << QStringList{incluir, canje, prod, corr};
        QTest::newRow("sender neither, Productor No off")
            << true << false << QVariantList{true, false, false, false} << QString() << QString()
            << QStringList{QStringLiteral("20111111112"), QStringLiteral("N"), a, a, QStringLiteral("24"), a}
            << QStringLiteral("Canjeador: NO") << QStringList{incluir, canje, prod, corr};
    }
    void pedido()
    {
        QFETCH(bool, conPartes);
        QFETCH(bool, productorNo);
        QFETCH(QVariantList, respuestas);
        QFETCH(QString, horas);
        QFETCH(QString, turno);
        QFETCH(QStringList, esperado);
        QFETCH(QString, lblCanjeador);
        QFETCH(QStringList, preguntas);

        Fixture f(firma->texto);
        if (conPartes)
            f.conRemitenteYCorredor();
        // Turns the trace on, so the mWS panel is filled and checked at the end.
        f.env.ctx.trazaWS = true;
        auto ed = f.editor();
        // Set after the editor is built, and the 389/395 rows still differ, so the flag is read
        // when the request is made.
        f.env.ctx.editor.bProductorNo = productorNo;
        // Queued in order, one per yes/no prompt.
        for (const QVariant &r : respuestas)
            f.env.prompts.answer(r);
        const auto lbl = solicitar(*ed, horas, turno);

        QCOMPARE(server.requests.size(), 1);
        const QByteArray body = server.requests.first().body;
        // The SOAPAction header is the quoted namespace plus the operation name.
        QCOMPARE(server.requests.first().headers.value("soapaction"), "\"" + kNs + "solicitarCTGInicial\"");
        const QStringList nombres{QStringLiteral("cuitCanjeador"),
                                  QStringLiteral("remitenteComercialComoCanjeador"),
                                  QStringLiteral("remitenteComercialcomoProductor"),
                                  QStringLiteral("cuitCorredor"),
                                  QStringLiteral("cantHoras"),
                                  QStringLiteral("turno")};
        QStringList dado;
        for (const QString &n : nombres)
            dado << elemento(body, n);
        QCOMPARE(dado, esperado);
        // The fixed part of the mapping.
        QCOMPARE(elemento(body, QStringLiteral("cartaPorte")), QStringLiteral("12345678"));
        // The harvest "2020/2021" goes out as the last two digits of each year, 20 and 21, giving
        // 2021.
        QCOMPARE(elemento(body, QStringLiteral("codigoCosecha")), QStringLiteral("2021"));
        QCOMPARE(elemento(body, QStringLiteral("pesoNeto")), QStringLiteral("30000"));
        QCOMPARE(elemento(body, QStringLiteral("cuitDestino")), QStringLiteral("30712345671"));
        QCOMPARE(elemento(body, QStringLiteral("cuitDestinatario")), QStringLiteral("30500001234"));
        QCOMPARE(elemento(body, QStringLiteral("cuitTransportista")), QStringLiteral("30444444445"));
        QCOMPARE(elemento(body, QStringLiteral("patente")), QStringLiteral("AB123CD"));
        QCOMPARE(elemento(body, QStringLiteral("kmARecorrer")), QStringLiteral("250"));
        // An optional plate goes out as an empty or self-closing element, which reads as an empty
        // string and not as absent.
        QCOMPARE(elemento(body, QStringLiteral("patenteOpcionalUno")), QString());
        QCOMPARE(elemento(body, QStringLiteral("patenteOpcionalDos")), QString());
        // The species code is read from Granos rather than fixed here, so the test follows the
        // seeded table.
        const QString soja =
            f.env.db().scalar(QStringLiteral("SELECT GranoAFIPID FROM Granos WHERE GranoNombre='Soja'")).toString();
        QCOMPARE(elemento(body, QStringLiteral("codigoEspecie")), soja);
        QCOMPARE(elemento(body, QStringLiteral("token")), QStringLiteral("T0K3N"));

        // The questions asked, in order, and the confirmation.
        QStringList hechas;
        // Only the yes/no prompts count as questions; the final information message is left out.
        for (const Shown &s : f.env.prompts.shown)
            if (s.kind == QLatin1String("yesno"))
                hechas << s.text;
        QCOMPARE(hechas, preguntas);
        QCOMPARE(lbl.value(QStringLiteral("lblCanjeador")), lblCanjeador);
        QCOMPARE(lbl.value(QStringLiteral("lblCUITsolicitante")), QStringLiteral("30-70000000-7"));
        QCOMPARE(lbl.value(QStringLiteral("lblKGs")), QStringLiteral("30000"));
        QCOMPARE(lbl.value(QStringLiteral("lblLocalidadOrigen")), f.nombreLocCodigo);
        QCOMPARE(lbl.value(QStringLiteral("lblCosecha")), QStringLiteral("2020/2021"));

        // The trace: the request's lines, the sign never in full.
        const QString traza = w<QPlainTextEdit>(ed.get(), "mWS")->toPlainText();
        // The sign is shown as its first six characters followed by "..."; the full value never
        // appears.
        QVERIFY(traza.contains(QStringLiteral("Token: T0K3N\nSignature: S1GN4T...")));
        QVERIFY(!traza.contains(QStringLiteral("S1GN4TUR4-SECRETA")));
        QVERIFY(traza.contains(QStringLiteral("Carta de porte: 000012345678\n")));
        QVERIFY(traza.contains(QStringLiteral("\nDatos del CTG otorgado:\nCTG: 10200345\n")));
        // The exchange itself, between the request's lines and the grant's: the envelope as it went
        // out with the sign masked, and the answer as it came.
        const qsizetype enviado = traza.indexOf(QStringLiteral("\nXML enviado:\n<?xml"));
        const qsizetype recibido = traza.indexOf(QStringLiteral("\nXML recibido:\n") + QString::fromUtf8(contestar));
        QVERIFY(traza.indexOf(QStringLiteral("Productor: ")) < enviado);
        QVERIFY(enviado < recibido);
        QVERIFY(recibido < traza.indexOf(QStringLiteral("Datos del CTG otorgado:")));
        const QString sobre = traza.mid(enviado, recibido - enviado);
        // Inside the traced envelope the sign element reads as eight asterisks, while the waybill
        // number is kept.
        QVERIFY(sobre.contains(QStringLiteral("<sign>********</sign>")));
        QVERIFY(sobre.contains(QStringLiteral("<cartaPorte>12345678</cartaPorte>")));
        QVERIFY(!traza.contains(QStringLiteral("PRIVATE KEY")));
    }

    // A grant: into the editor, the message, and saved with its dates and rate.
    void otorgado()
    {
        Fixture f(firma->texto);
        auto ed = f.editor();
        // The number and its button make the group "CTG".
        auto *grupo = qobject_cast<QGroupBox *>(w<QPushButton>(ed.get(), "butCTG")->parentWidget());
        QVERIFY(grupo);
        QCOMPARE(grupo->title(), QStringLiteral("CTG"));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtCTG")->parentWidget(), grupo);
        solicitar(*ed);
        QCOMPARE(w<QLineEdit>(ed.get(), "edtCTG")->text(), QStringLiteral("10200345"));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtTarRef")->text(), QStringLiteral("1234.5"));
        const Shown &m = f.env.prompts.shown.last();
        QCOMPARE(m.title, QStringLiteral("Información"));
        QCOMPARE(m.icon, Icon::Information);
        // Lines are joined by \r\n, and validity reads "from a to", using the two dates exactly as
        // the service gave them.
        QCOMPARE(m.text, QStringLiteral("Datos del CTG otorgado:\r\nCTG: 10200345\r\nFecha de emisión: 10/03/2021 "
                                        "10:15:00\r\nVigencia: 10/03/2021 a 12/03/2021 10:15:00\r\nTarifa de "
                                        "referencia: 1234.5"));
        QCOMPARE(f.columna("CPCTG").toString(), QStringLiteral("10200345"));
        QCOMPARE(f.columna("CPTarifaReferencia").toDouble(), 1234.5);
        QCOMPARE(f.columna("CPCTGFechaEmision").toString(), QStringLiteral("10/03/2021 10:15:00"));
        QCOMPARE(f.columna("CPCTGFechaVigenciaDesde").toString(), QStringLiteral("10/03/2021"));
        QCOMPARE(f.columna("CPCTGFechaVigenciaHasta").toString(), QStringLiteral("12/03/2021 10:15:00"));
        // Every busy state opened during the request has been closed again.
        QCOMPARE(f.env.prompts.busyDepth, 0);

        // Without a rate the box and the stored rate stay as they were.
        contestar = respuesta(QByteArray(kOtorgado)
                                  .replace("<tarifaReferencia>1234.5</tarifaReferencia>", "")
                                  .replace("10200345", "10200999"));
        Fixture g(firma->texto);
        auto ed2 = g.editor();
        const QString antes = w<QLineEdit>(ed2.get(), "edtTarRef")->text();
        // The editor shows the stored rate 99.5 before the request, and the grant without a rate
        // must leave it unchanged.
        QVERIFY(!antes.isEmpty());
        solicitar(*ed2);
        QCOMPARE(w<QLineEdit>(ed2.get(), "edtCTG")->text(), QStringLiteral("10200999"));
        QCOMPARE(w<QLineEdit>(ed2.get(), "edtTarRef")->text(), antes);
        QCOMPARE(g.columna("CPCTG").toString(), QStringLiteral("10200999"));
        QCOMPARE(g.columna("CPTarifaReferencia").toDouble(), 99.5);
        // The message still has its rate line, ending empty.
        QVERIFY(g.env.prompts.lastText().endsWith(QStringLiteral("Tarifa de referencia: ")));
    }

    // A request whose answer is an error page is not sent again: the waybill is looked up and the
    // CTG the service holds for it is taken and saved.
    void perdido()
    {
        // The request gets a 504 page. The code must then look the waybill up with consultarCTG
        // and must not send the request again.
        perder = true;
        Fixture f(firma->texto);
        auto ed = f.editor();
        solicitar(*ed);
        int pedidos = 0, consultas = 0;
        for (const auto &r : server.requests) {
            pedidos += r.headers.value("soapaction").contains("solicitarCTGInicial");
            consultas += r.headers.value("soapaction").contains("consultarCTG");
        }
        QCOMPARE(pedidos, 1);
        QCOMPARE(consultas, 1);
        QCOMPARE(w<QLineEdit>(ed.get(), "edtCTG")->text(), QStringLiteral("10200777"));
        QCOMPARE(f.columna("CPCTG").toString(), QStringLiteral("10200777"));
        // Reads without a WHERE clause, so the fixture's single recorded exchange is expected to
        // be marked Consultado.
        QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(),
                 QStringLiteral("Consultado"));
    }

    // A refusal: the agency's texts with line breaks, nothing written.
    void rechazado()
    {
        // The observation carries an escaped <BR>, which must become a line break. The two
        // controls, the error and the missing grant make this a refusal.
        contestar = respuesta("<observacion>Solicitud rechazada&lt;BR&gt;revise los datos</observacion>"
                              "<datosSolicitarCTGResponse><cartaPorte>12345678</cartaPorte><arrayControles>"
                              "<control><tipo>C1</tipo><descripcion>Patente inválida</descripcion></control>"
                              "<control><tipo>C2</tipo><descripcion>Km excesivos</descripcion></control>"
                              "</arrayControles></datosSolicitarCTGResponse>"
                              "<arrayErrores><error>Error uno</error></arrayErrores>");
        Fixture f(firma->texto);
        f.env.ctx.trazaWS = true;
        auto ed = f.editor();
        solicitar(*ed);
        const Shown &m = f.env.prompts.shown.last();
        QCOMPARE(m.title, QStringLiteral("Atención"));
        QCOMPARE(m.icon, Icon::Warning);
        // The order is header, observation lines, errors, then the controls as "type :
        // description" with no separator between them.
        const QString esperado = QStringLiteral("Se ha producido un inconveniente obteniendo el CTG\r\nSolicitud "
                                                "rechazada\r\nrevise los datos\r\nError uno\r\nC1 : Patente inválidaC2 "
                                                ": Km excesivos");
        QCOMPARE(m.text, esperado);
        QCOMPARE(w<QLineEdit>(ed.get(), "edtCTG")->text(), QString());
        QVERIFY(f.columna("CPCTG").isNull());
        // The trace marks the failure with an ERRORES line.
        QVERIFY(w<QPlainTextEdit>(ed.get(), "mWS")->toPlainText().contains(QStringLiteral("ERRORES: Se ha producido")));

        // An answer with nothing in it is a refusal too.
        contestar = respuesta("");
        f.env.prompts.clear();
        solicitar(*ed);
        QCOMPARE(f.env.prompts.lastText(),
                 QStringLiteral("Se ha producido un inconveniente obteniendo el CTG\r\n\r\n"));
        QVERIFY(f.columna("CPCTG").isNull());
    }

    // A place whose locality has no agency code: corrected through the address dialog, stored
    // even though the request is then cancelled; refusing to choose stops with the message.
    void localidadSinCodigo()
    {
        Fixture f(firma->texto);
        // Moves the field onto the locality without a code, so the fix-up dialog opens before the
        // hours dialog.
        f.env.db().exec(QStringLiteral("UPDATE Procedencias SET ProcedenciaLocalidadID=? WHERE ProcedenciaID=?"),
                        {f.locSinCodigo, f.campo});
        auto ed = f.editor();
        QString titulo;
        bool direccionHabilitada = true;
        QStringList localidades;
        // Cancels at the confirmation, so only the locality change is stored.
        solicitar(*ed, {}, {}, false, [&](QWidget *d) {
            titulo = d->windowTitle();
            // Only the locality can be chosen: the address field is disabled and the list holds
            // only localities with a code.
            direccionHabilitada = w<QWidget>(d, "edtDireccion")->isEnabled();
            auto *loc = w<QComboBox>(d, "cmbLocalidad");
            for (int i = 0; i < loc->count(); ++i)
                localidades << loc->itemText(i);
            QVERIFY(clicEnLista(loc, f.nombreLocCodigo));
            // Button1 accepts the chosen locality.
            QTest::mouseClick(w<QPushButton>(d, "Button1"), Qt::LeftButton);
        });
        // The explanation is shown before the address dialog opens.
        QCOMPARE(f.env.prompts.shown.first().text,
                 QStringLiteral("Falta actualizar la localidad de la procedencia Campo La Loma con el codigo necesario "
                                "para el CTG. Por favor elija la localidad y acepte"));
        QCOMPARE(titulo, QStringLiteral("Seleccione la localidad"));
        QVERIFY(!direccionHabilitada);
        QVERIFY(!localidades.contains(QStringLiteral("PARAJE SIN CODIGO")));
        QVERIFY(localidades.contains(f.nombreLocCodigo));
        // Nothing was sent, yet the field row and the editor's field already carry the chosen
        // locality.
        QCOMPARE(server.requests.size(), 0); // cancelled at the confirmation
        QCOMPARE(f.env.db()
                     .scalar(QStringLiteral("SELECT ProcedenciaLocalidadID FROM Procedencias WHERE ProcedenciaID=?"),
                             {f.campo})
                     .toLongLong(),
                 f.locCodigo);
        QCOMPARE(w<QLineEdit>(ed.get(), "edtProcedenciaLocalidad")->text(), f.nombreLocCodigo);

        // The destination without a code, and the dialog cancelled.
        f.env.db().exec(QStringLiteral("UPDATE LugaresDestino SET LugarDestinoLocalidadID=? WHERE LugarDestinoID=?"),
                        {f.locSinCodigo, f.puerto});
        f.env.prompts.clear();
        // Only the address step is listed, so vistos proves that no hours dialog followed the
        // cancel.
        auto m = std::make_shared<Modales>();
        m->pasos << qMakePair(QStringLiteral("FAgregaDireccion"),
                              std::function<void(QWidget *)>([](QWidget *d) { QTest::keyClick(d, Qt::Key_Escape); }));
        atender(m);
        QTest::mouseClick(w<QPushButton>(ed.get(), "butCTG"), Qt::LeftButton);
        QCOMPARE(m->vistos, QStringList{QStringLiteral("FAgregaDireccion")});
        // Two messages: the explanation for the destination, then an error that the process is
        // cancelled.
        QCOMPARE(f.env.prompts.texts(),
                 (QStringList{QStringLiteral("Falta actualizar la localidad del destino de los granos Puerto Quequen "
                                             "con el codigo necesario para el CTG. Por favor elija la localidad y "
                                             "acepte"),
                              QStringLiteral("Sin actualizar la localidad de procedencia de los granos no se puede "
                                             "obtener el CTG, proceso cancelado.")}));
        QCOMPARE(f.env.prompts.shown.last().icon, Icon::Error);
        QCOMPARE(server.requests.size(), 0);
    }

    // Checks that stop before anything is asked of the agency.
    void sinPedido()
    {
        // No digital signature.
        {
            // An empty signature stops with one error before any dialog opens. Each block uses its
            // own fixture.
            Fixture f{QString()};
            auto ed = f.editor();
            QTest::mouseClick(w<QPushButton>(ed.get(), "butCTG"), Qt::LeftButton);
            QCOMPARE(f.env.prompts.texts(),
                     QStringList{QStringLiteral("No es posible obtener un CTG sin los certificados digitales "
                                                "correspondientes.\r\nConsulte el manual de usuario para conocer la "
                                                "forma de generarlos.\r\nProceso cancelado.")});
            QCOMPARE(f.env.prompts.shown.first().title, QStringLiteral("Error"));
        }
        // An unreadable signature: told, and the request goes on (cancelled here at the confirmation).
        {
            // A text that is not a certificate is reported, and the request goes on to the
            // dialogs.
            Fixture f(QStringLiteral("no es un certificado"));
            auto ed = f.editor();
            solicitar(*ed, {}, {}, false);
            QCOMPARE(f.env.prompts.texts().value(0),
                     QStringLiteral("No es posible comprobar la fecha de vencimiento del certificado."));
        }
        // An expired signature: the two messages, and the editor closes.
        {
            // Built so that the code treats it as expired, as the message below shows.
            FirmaPrueba vencida(QStringLiteral("20123456786"), QStringLiteral("Agro Uno SA"), QStringLiteral("agrouno"),
                                -1);
            QVERIFY2(vencida.ok(), qPrintable(vencida.error));
            Fixture f(vencida.texto);
            auto ed = f.editor();
            QTest::mouseClick(w<QPushButton>(ed.get(), "butCTG"), Qt::LeftButton);
            const QStringList t = f.env.prompts.texts();
            QCOMPARE(t.size(), 2);
            // Matched as a pattern because the expiry date depends on when the certificate was
            // made. Its format is dd/MM/yyyy hh:mm:ss.
            QVERIFY2(QRegularExpression(QStringLiteral("^La firma digital expiró el \\d\\d/\\d\\d/\\d{4} "
                                                       "\\d\\d:\\d\\d:\\d\\d\r\nDeberá renovarla siguiendo las "
                                                       "instrucciones del manual del usuario, sección 6$"))
                         .match(t[0])
                         .hasMatch(),
                     qPrintable(t[0]));
            QCOMPARE(t[1], QStringLiteral("No es posible proseguir."));
            QCOMPARE(f.env.prompts.shown[1].icon, Icon::Error);
            // The editor closes itself with Rejected.
            QVERIFY(!ed->isVisible());
            QCOMPARE(ed->result(), int(QDialog::Rejected));
        }
        // No number chosen.
        {
            Fixture f(firma->texto);
            // An editor with no blanks and no row under correction, so there is no waybill number
            // to ask about.
            auto ed = std::make_unique<TFNuevaCPNueva>(f.env.ctx);
            ed->setBlancos(Rows{});
            ed->FormShow();
            ed->show();
            QTest::mouseClick(w<QPushButton>(ed.get(), "butCTG"), Qt::LeftButton);
            QCOMPARE(f.env.prompts.texts(), QStringList{QStringLiteral("Por favor seleccione una carta de porte")});
            QCOMPARE(f.env.prompts.shown.first().icon, Icon::Information);
        }
        // server.requests is never cleared between the four blocks, so zero proves none of them
        // reached the server.
        QCOMPARE(server.requests.size(), 0);
    }

    // The earlier form's editor: no expiry check (an expired signature goes on), the turn as
    // typed, no trace panel, and the grant shown and kept in the editor but not stored.
    void modeloAnterior()
    {
        FirmaPrueba vencida(QStringLiteral("20123456786"), QStringLiteral("Agro Uno SA"), QStringLiteral("agrouno"),
                            -1);
        QVERIFY2(vencida.ok(), qPrintable(vencida.error));
        Fixture f(vencida.texto);
        // Empties the form model of every file before opening the earlier editor.
        f.env.db().exec(QStringLiteral("UPDATE ArchivosCP SET ArchivoCPModelo=''"));
        f.env.ctx.trazaWS = true;
        auto ed = std::make_unique<TFNuevaCP>(f.env.ctx);
        ed->setBlancos(blancoPorId(f.env.db(), f.blanco));
        ed->setCorreccion(f.cp);
        ed->FormShow();
        ed->show();
        // The turn goes out with its spaces, unlike in the newer editor.
        solicitar(*ed, {}, QStringLiteral(" T12 "));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(elemento(server.requests[0].body, QStringLiteral("turno")), QStringLiteral(" T12 "));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtCTG")->text(), QStringLiteral("10200345"));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtTarRef")->text(), QStringLiteral("1234.5"));
        // One prompt only, the grant: the expired signature brings no warning here.
        QCOMPARE(f.env.prompts.texts().size(), 1);
        QVERIFY(f.env.prompts.lastText().startsWith(QStringLiteral("Datos del CTG otorgado:\r\nCTG: 10200345")));
        // The grant's dates are kept in the context's editor data but never reach the CP row.
        QCOMPARE(f.env.ctx.editor.sCTGFechaEmision, QStringLiteral("10/03/2021 10:15:00"));
        QVERIFY(f.columna("CPCTG").isNull());
        // No trace panel even with trazaWS on, and the editor stays open.
        QVERIFY(!ed->findChild<QPlainTextEdit *>(QStringLiteral("mWS")));
        QVERIFY(ed->isVisible());
    }

    // The refusal text and the harvest code without the window.
    void textos()
    {
        // Takes the last two digits of each year, "2021-2022" giving "2122", the same rule that
        // turns "2020/2021" into 2021 in pedido.
        QCOMPARE(codigoCosechaCTG(QStringLiteral("2021-2022")), QStringLiteral("2122"));
        // A three-character value becomes four asterisks, keeping none of its characters.
        QCOMPARE(firmaEnmascarada(QStringLiteral("abc")), QStringLiteral("****"));
    }
};

// QTEST_MAIN creates the application object and runs the private slots. The moc include is needed
// because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestCtgEditor)
#include "test_ctg_editor.moc"
