// The electronic waybill windows through a clerk's input: "Emitir CPE" from the main window,
// the look-ups chosen with the mouse, the missing values listed, the CPE issued against a local
// WSAA/WSCPE and its PDF opened; the list window's state changes and their questions.
#include "cpe/cpegestion.h"
#include "cpe/ui/tfcpes.h"
#include "shell/ui/tfmain.h"
#include "store/db.h"
#include "support/entrada.h"
#include "support/firmaprueba.h"
#include "support/testenv.h"
#include "support/wscpeprueba.h"
#include "version.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tolvex;
using namespace tolvex::cpe;
using namespace tolvex::test;

namespace
{

// Looks up a descendant widget by object name and type, and logs the missing name when the lookup
// fails, so a failed step points at the widget the test expected.
template <class W> W *hijo(QWidget *p, const char *name)
{
    W *w = p->findChild<W *>(QLatin1String(name));
    if (!w)
        qWarning() << "falta" << name;
    return w;
}

// QTest::mouseClick with no position clicks the widget's centre. When the click opens a modal
// window, this call does not return until that window closes, so any alAbrir for that window must
// be armed before the click.
void clic(QWidget *p, const char *name) { QTest::mouseClick(hijo<QWidget>(p, name), Qt::LeftButton); }

// Replaces a number box's value the way a person types it.
void escribir(QSpinBox *s, const QString &texto)
{
    // Focus comes first and all text is selected so the typed digits replace the value instead of
    // joining it: with 1938 shown, typing "2001" leaves 2001, not a longer number that the box
    // would refuse.
    s->setFocus();
    s->selectAll();
    QTest::keyClicks(s, texto);
}

// Runs f on the modal window with that name as soon as it is open.
void alAbrir(const QString &name, std::function<void(QWidget *)> f)
{
    // A parentless polling timer, every 10 ms, that runs inside the modal window's own event loop
    // once the blocking click starts it. Modal windows with another object name leave it running,
    // so the callback runs only against the window it was armed for.
    auto *t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, name, f] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->objectName() != name)
            return;
        // Stopped before f runs, because f can click buttons that open further modal loops in
        // which the timer would fire again. deleteLater waits until the event loop regains
        // control, since this lambda is still running inside t.
        t->stop();
        t->deleteLater();
        f(w);
    });
    t->start();
}

// Runs one parameterised statement and returns the row id it created; most callers here ignore the
// id.
qint64 insertar(Db &db, const QString &sql, const Params &p)
{
    db.exec(sql, p);
    return db.lastInsertId();
}

// Builds the query from the shared prefix: %1 is the column prefix and %2 the table, so idDe(db,
// "Choferes", "Chofer", v) runs "SELECT ChoferID FROM Choferes WHERE ChoferNombre=?". Only the
// value is bound; table and prefix come from literals in this file.
qint64 idDe(Db &db, const char *tabla, const char *nombre, const QString &valor)
{
    const QString t = QLatin1String(tabla);
    return db.scalar(QStringLiteral("SELECT %1ID FROM %2 WHERE %1Nombre=?").arg(QLatin1String(nombre), t), {valor})
        .toLongLong();
}

// Clicks the tab with that caption.
void pestana(QWidget *w, const QString &caption)
{
    // Uses the first QTabWidget found under w and clicks the centre of the tab with that caption,
    // switching pages as a user would. A caption that matches no tab clicks nothing.
    auto *tabs = w->findChild<QTabWidget *>();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption)
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
}

// The events stored for a CPE: "operation anterior>estado texto", oldest first.
QStringList eventos(Db &db, qint64 id)
{
    // Joins each row as "operación anterior>estado texto". Ordering by CPEEventoID makes index 0
    // the authorisation's event, which is why the tests read later steps at indexes 1, 2, 3 and 4,
    // for example "rechazoCPE CF>RE Humedad excesiva".
    QStringList out;
    const Rows r = db.query(QStringLiteral("SELECT CPEEventoOperacion, CPEEventoEstadoAnterior, CPEEventoEstado, "
                                           "CPEEventoTexto FROM CPEEventos WHERE CPEEventoCPEID=? ORDER BY "
                                           "CPEEventoID"),
                            {id});
    for (const QVariantList &x : r.rows)
        out << x[0].toString() + QLatin1Char(' ') + x[1].toString() + QLatin1Char('>') + x[2].toString() +
                   QLatin1Char(' ') + x[3].toString();
    return out;
}

} // namespace

// firma and agencia live for the whole run and the local agency's recorded requests are wiped in
// init; env and titular are rebuilt for every test, so each test starts with an empty database
// holding only the rows init inserts.
class TestCPEUI : public QObject
{
    Q_OBJECT

    FirmaPrueba firma;
    // The local agency the windows talk to. It keeps the requests it received (operaciones,
    // ultimo_pedido) and the switches that make it fail or refuse, which the tests set and then
    // inspect.
    WscpePrueba agencia;
    std::unique_ptr<TestEnv> env;
    // Id of the holder that init creates; it is also stored in env->ctx.nTitular and passed to
    // each GestorCPE the tests build.
    qint64 titular = -1;

  private slots:
    // Runs once. A signature that fails to load, or an agency that cannot listen, fails here with
    // the signature's error text instead of in every test.
    void initTestCase()
    {
        QVERIFY2(firma.ok(), qPrintable(firma.error));
        QVERIFY(agencia.listen());
    }
    // agencia.apuntar() runs before TestEnv is created, then the holder gets the test signature
    // text so that authorisation requests can be signed.
    void init()
    {
        agencia.apuntar();
        env = std::make_unique<TestEnv>();
        QVERIFY(env->open());
        Db &db = env->db();
        titular = addTitular(db, QStringLiteral("Agro Uno SA"), QStringLiteral("20-12345678-6"));
        db.exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularID=?"), {firma.texto, titular});
        env->ctx.nTitular = titular;
        // Takes the first locality with a positive LocalidadAFIPID. Both the origin and the
        // destination place use it, which is why the requests are matched with \d+ for province
        // and locality codes instead of fixed numbers.
        const qint64 localidad =
            db.scalar(QStringLiteral("SELECT LocalidadID FROM Localidades WHERE LocalidadAFIPID > 0 "
                                     "ORDER BY LocalidadID LIMIT 1"))
                .toLongLong();
        insertar(db,
                 QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID) VALUES (?,?)"),
                 {QStringLiteral("Campo La Loma"), localidad});
        // The destination place starts with plant 1938. emitirDesdeLaVentana expects the form to
        // propose this value when the place is chosen, and catalogo expects it among the holder's
        // plants.
        insertar(db,
                 QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID, "
                                "LugarDestinoPlanta) VALUES (?,?,?)"),
                 {QStringLiteral("Terminal Sur"), localidad, 1938});
        // One row per party table: table name, name column, CUIT column, and the values. The loop
        // below builds the same INSERT for each of the four tables from these literals.
        const struct {
            const char *tabla, *nombre, *cuit;
            const char *valor, *cuitValor;
        } partes[] = {{"Intermediarios", "IntermediarioNombre", "IntermediarioCUIT", "Inter SA", "27-00000001-4"},
                      {"Destinos", "DestinoNombre", "DestinoCUIT", "Puerto SA", "30-50000000-3"},
                      {"Destinatarios", "DestinatarioNombre", "DestinatarioCUIT", "Exporta SA", "30-71111111-1"},
                      {"Transportistas", "TransportistaNombre", "TransportistaCUIT", "Fletes SRL", "20-12037291-3"}};
        for (const auto &p : partes)
            insertar(db,
                     QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?,?)")
                         .arg(QLatin1String(p.tabla), QLatin1String(p.nombre), QLatin1String(p.cuit)),
                     {QString::fromUtf8(p.valor), QString::fromUtf8(p.cuitValor)});
        insertar(db,
                 QStringLiteral("INSERT INTO Choferes (ChoferNombre, ChoferCUIT, ChoferCamion, ChoferAcoplado) VALUES "
                                "(?,?,?,?)"),
                 {QStringLiteral("Juan Perez"), QStringLiteral("20-33333333-4"), QStringLiteral("AB123CD"),
                  QStringLiteral("AC456EF")});
        // agencia outlives each test, so its recorded numbers, operations, bodies and failure
        // switches are reset here. Without this, counts such as the single
        // AutorizarCPEAutomotorReq checked in pendientesEnLaLista would include requests from
        // earlier tests.
        agencia.cpes.clear();
        agencia.ultimo.clear();
        agencia.operaciones.clear();
        agencia.cuerpos.clear();
        agencia.fallaEscritura.clear();
        agencia.rechazarConsultas = false;
    }
    void cleanup() { env.reset(); }

    // An authorisation whose outcome stayed unknown: the list names it and resolves it by asking
    // the agency, only when the user clicks.
    void pendientesEnLaLista()
    {
        // The same request that emitir() builds, sent with empty references so only the request
        // data reaches the stored CPE.
        AutorizarAutomotorSolicitud s;
        s.cabecera = {74, 20123456786, 1, 1};
        s.origen.productor = OrigenProductor{12, 14310, {}};
        s.esSolicitanteCampo = true;
        s.datosCarga = {23, 2526, 30000, 12000};
        s.destino = {30500000003, false, 12, 14310, 1938};
        s.destinatario.cuit = 30711111111;
        s.transporte.cuitTransportista = 20120372913;
        s.transporte.dominio = {QStringLiteral("AB123CD")};
        s.transporte.fechaHoraPartida = QDateTime::currentDateTimeUtc();
        s.transporte.kmRecorrer = 120;
        s.transporte.cuitChofer = 20333333334;
        s.transporte.cuitPagadorFlete = 20123456786;
        // The write answers with a failure and every query is refused, so autorizar throws Error.
        // The list window then shows the stored CPE as one row with no response from the agency.
        agencia.fallaEscritura = QStringLiteral("504");
        agencia.rechazarConsultas = true;
        QVERIFY_THROWS_EXCEPTION(Error, GestorCPE(env->ctx, titular).autorizar(s, {}));

        TFCPEs w(env->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *g = hijo<DbGrid>(&w, "dbgCPE");
        QCOMPARE(g->rowCount(), 1);
        // The label names each pending CPE by its formatted number, and the resolve button is
        // enabled only while some CPE is pending.
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Sin respuesta"));
        QCOMPARE(hijo<QLabel>(&w, "lblPendientes")->text(), QStringLiteral("Pendientes con la AFIP: 00001-00000001"));
        QVERIFY(hijo<QPushButton>(&w, "butResolver")->isEnabled());

        // Cleared so that lastText comes only from the resolve click and not from messages raised
        // while the window was built.
        env->prompts.clear();
        // Queries are still refused, so resolving leaves the CPE pending; the message starts with
        // the fixed sentence and continues with the detail after "\r\n", which is why only its
        // start is checked.
        clic(&w, "butResolver");
        QVERIFY2(env->prompts.lastText().startsWith(QStringLiteral("No se pudo resolver la Carta de Porte Electrónica "
                                                                   "00001-00000001: sigue pendiente.\r\n")),
                 qPrintable(env->prompts.lastText()));
        QVERIFY(hijo<QPushButton>(&w, "butResolver")->isEnabled());

        // With queries answered, the same click finds the CPE active with its CTG, stores that
        // state, empties the label and disables the button.
        agencia.rechazarConsultas = false;
        clic(&w, "butResolver");
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("La Carta de Porte Electrónica 00001-00000001 está en la AFIP: "
                                "Activa, CTG 10100006840. Quedó guardada."));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Activa"));
        QCOMPARE(hijo<QLabel>(&w, "lblPendientes")->text(), QString());
        QVERIFY(!hijo<QPushButton>(&w, "butResolver")->isEnabled());
        // A count of one proves that resolving only asked the agency and did not send the
        // authorisation a second time.
        QCOMPARE(agencia.operaciones.count(QStringLiteral("AutorizarCPEAutomotorReq")), 1);
    }

    void emitirDesdeLaVentana()
    {
        // The agency's last number for branch 1 is 52, so the window proposes 53: the question and
        // the PDF name show 00001-00000053 and the request carries <nroOrden>53</nroOrden>.
        agencia.ultimo[1] = 52;
        TFMain m(env->ctx);
        // Values are captured inside the dialog callback and checked after the click returns. A
        // QVERIFY inside the lambda only leaves the lambda, and the window is gone by then.
        // emitirActivo starts true and cpesTrasRechazo starts at -1, so a callback that never ran
        // cannot pass these checks.
        bool revisado = false, emitirActivo = true;
        QStringList textos;
        QString ctg, estado, rechazo;
        int plantaTrasRechazo = 0, cpesTrasRechazo = -1;
        // Armed before clicking butCPE, because that click blocks while TFCPE is open.
        alAbrir(QStringLiteral("TFCPE"), [&](QWidget *w) {
            // Nothing chosen: the missing values, nothing sent.
            clic(w, "butEmitir");
            // The first click on butEmitir, with nothing chosen, lists the missing values in one
            // message. The empty operations list shows that nothing was sent to the agency.
            const QString faltan = env->prompts.lastText();
            QVERIFY2(faltan.startsWith(QStringLiteral("Faltan datos para emitir la Carta de Porte Electrónica:\r\n- "
                                                      "Procedencia: provincia y localidad")),
                     qPrintable(faltan));
            for (const char *f : {"- Grano", "- CUIT del destino", "- CUIT del chofer", "- Patente del camión"})
                QVERIFY2(faltan.contains(QString::fromUtf8(f)), f);
            QVERIFY(!faltan.contains(QStringLiteral("pagador del flete"))); // the holder is proposed
            QVERIFY(agencia.operaciones.isEmpty());

            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbProcedencia"), QStringLiteral("Campo La Loma")));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbIntermediario"), QStringLiteral("Inter SA")));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbDestino"), QStringLiteral("Puerto SA")));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbDestinatario"), QStringLiteral("Exporta SA")));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbTransportista"), QStringLiteral("Fletes SRL")));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbChofer"), QStringLiteral("Juan Perez")));
            // The plates show in upper case as they are typed.
            hijo<QLineEdit>(w, "edtAcoplado")->clear();
            QTest::keyClicks(hijo<QLineEdit>(w, "edtAcoplado"), QStringLiteral("ac456ef"));
            QCOMPARE(hijo<QLineEdit>(w, "edtAcoplado")->text(), QStringLiteral("AC456EF"));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbGrano"), QStringLiteral("Soja")));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbLugarDestino"), QStringLiteral("Terminal Sur")));
            // Choosing the destination place fills the plant box with the plant stored for that
            // place, 1938 here.
            QCOMPARE(hijo<QSpinBox>(w, "edtPlantaDestino")->value(), 1938);
            // The place's plant corrected for this CPE.
            escribir(hijo<QSpinBox>(w, "edtPlantaDestino"), QStringLiteral("2001"));
            escribir(hijo<QSpinBox>(w, "edtBruto"), QStringLiteral("30000"));
            escribir(hijo<QSpinBox>(w, "edtTara"), QStringLiteral("12000"));
            escribir(hijo<QSpinBox>(w, "edtKm"), QStringLiteral("120"));

            // Refused: the agency's text, and neither the CPE nor the plant is stored.
            env->prompts.clear();
            // The confirmation is answered Yes, and the agency answers this request with error
            // 2007. The second emit below succeeds without errorCodigo being cleared, so the error
            // set here applies only to the next request.
            env->prompts.answer(true);
            agencia.errorCodigo = QStringLiteral("2007");
            agencia.errorDescripcion = QStringLiteral("La localidad y/o provincia indicada no coincide con la "
                                                      "localidad y/o provincia georeferenciada");
            clic(w, "butEmitir");
            rechazo = env->prompts.lastText();
            // Read inside the callback, while the window is still open: after a refusal the place
            // keeps 1938 and the CPE table has no rows, so a rejected emit stores neither.
            plantaTrasRechazo = env->db()
                                    .scalar(QStringLiteral("SELECT LugarDestinoPlanta FROM LugaresDestino WHERE "
                                                           "LugarDestinoNombre='Terminal Sur'"))
                                    .toInt();
            cpesTrasRechazo = env->db().scalar(QStringLiteral("SELECT count(*) FROM CPE")).toInt();

            // The second attempt keeps every value entered; only the prompts are reset so that
            // textos holds just this attempt's messages.
            env->prompts.clear();
            env->prompts.answer(true);
            clic(w, "butEmitir");
            textos = env->prompts.texts();
            ctg = hijo<QLabel>(w, "lblCTG")->text();
            estado = hijo<QLabel>(w, "lblEstado")->text();
            // After a successful emit the window shows the CTG and state, and disables butEmitir
            // so the same CPE cannot be issued twice.
            emitirActivo = hijo<QPushButton>(w, "butEmitir")->isEnabled();
            revisado = true;
            // Closing the dialog ends its modal loop, and control returns to the clic(&m,
            // "butCPE") below.
            clic(w, "butCerrar");
        });
        clic(&m, "butCPE");
        QVERIFY(revisado);
        QCOMPARE(rechazo, QStringLiteral("La AFIP rechazó el pedido:\r\n2007: La localidad y/o provincia indicada no "
                                         "coincide con la localidad y/o provincia georeferenciada"));
        QCOMPARE(plantaTrasRechazo, 1938);
        QCOMPARE(cpesTrasRechazo, 0);
        // Exactly two prompts: the confirmation and the success message. The PDF is opened without
        // asking.
        QCOMPARE(textos.value(0),
                 QStringLiteral("¿Confirma la emisión de la Carta de Porte Electrónica 00001-00000053?"));
        QCOMPARE(ctg, QStringLiteral("10100006840"));
        // It ends saying which CPE was authorised, with its CTG.
        QCOMPARE(textos.value(1), QStringLiteral("La AFIP autorizó la Carta de Porte Electrónica 00001-00000053 con "
                                                 "el CTG 10100006840."));
        QCOMPARE(textos.size(), 2);
        QCOMPARE(estado, QStringLiteral("Activa"));
        QVERIFY(!emitirActivo);
        // The opened file's path ends with the CPE number, and its bytes are exactly the PDF the
        // agency returned.
        QVERIFY2(env->prompts.opened.size() == 1, qPrintable(textos.join(u'|')));
        QVERIFY(env->prompts.opened[0].endsWith(QStringLiteral("CPE 00001-00000053.pdf")));
        QFile f(env->prompts.opened[0]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), agencia.pdf);

        // The CUITs are sent as digits only: the intermediary 27-00000001-4 becomes 27000000014.
        // The freight payer is the holder's CUIT 20-12345678-6, because the form proposed the
        // holder. The plant sent is the typed 2001, not the place's 1938.
        const QString pedido = QString::fromUtf8(agencia.ultimo_pedido(QStringLiteral("AutorizarCPEAutomotorReq")));
        for (const char *p : {"<nroOrden>53</nroOrden>", "<productor>",
                              "<intervinientes><cuitRemitenteComercialVentaPrimaria>27000000014"
                              "</cuitRemitenteComercialVentaPrimaria></intervinientes>",
                              "<planta>2001</planta>", "<dominio>AB123CD</dominio><dominio>AC456EF</dominio>",
                              "<cuitPagadorFlete>20123456786</cuitPagadorFlete>"})
            QVERIFY2(pedido.contains(QLatin1String(p)), p);
        // One stored CPE in state AC, linked to the intermediary and driver rows chosen in the
        // form.
        const Rows r = env->db().query(QStringLiteral("SELECT CPEEstado, CPEIntermediarioID, CPEChoferID FROM CPE"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("AC"));
        QVERIFY(r.rows[0][1].toLongLong() > 0 && r.rows[0][2].toLongLong() > 0);
        // The plant the agency accepted is kept in the place for the next CPE.
        QCOMPARE(env->db()
                     .scalar(QStringLiteral("SELECT LugarDestinoPlanta FROM LugaresDestino WHERE "
                                            "LugarDestinoNombre='Terminal Sur'"))
                     .toInt(),
                 2001);
    }

    // One CPE issued with the tables' parties, as the list window shows it.
    qint64 emitir()
    {
        // Issues one CPE directly through GestorCPE, with references looked up by name so that the
        // stored CPE points at the rows the forms list. Returns the id that autorizar gives back.
        // The tests that call it expect its number to be 00001-00000001.
        Db &db = env->db();
        AutorizarAutomotorSolicitud s;
        s.cabecera = {74, 20123456786, 1, 1};
        s.origen.productor = OrigenProductor{12, 14310, {}};
        s.esSolicitanteCampo = true;
        s.datosCarga = {23, 2526, 30000, 12000};
        s.destino = {30500000003, false, 12, 14310, 1938};
        s.destinatario.cuit = 30711111111;
        s.transporte.cuitTransportista = 20120372913;
        s.transporte.dominio = {QStringLiteral("AB123CD")};
        s.transporte.fechaHoraPartida = QDateTime::currentDateTimeUtc();
        s.transporte.kmRecorrer = 120;
        s.transporte.cuitChofer = 20333333334;
        s.transporte.cuitPagadorFlete = 20123456786;
        ReferenciasCPE refs;
        refs.granoID = db.scalar(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoNombre='Soja'")).toLongLong();
        refs.cosecha = QStringLiteral("2025/2026");
        refs.intermediarioID = idDe(db, "Intermediarios", "Intermediario", QStringLiteral("Inter SA"));
        refs.destinoID = idDe(db, "Destinos", "Destino", QStringLiteral("Puerto SA"));
        refs.destinatarioID = idDe(db, "Destinatarios", "Destinatario", QStringLiteral("Exporta SA"));
        refs.transportistaID = idDe(db, "Transportistas", "Transportista", QStringLiteral("Fletes SRL"));
        refs.choferID = idDe(db, "Choferes", "Chofer", QStringLiteral("Juan Perez"));
        refs.lugarDestinoID = idDe(db, "LugaresDestino", "LugarDestino", QStringLiteral("Terminal Sur"));
        return GestorCPE(env->ctx, titular).autorizar(s, refs);
    }

    // The detour and the edit through their forms: the missing values listed first, the request in
    // the service's order, the new values stored with their event in the same state.
    void desvioYModificacion()
    {
        // A second place with no plant, in the same locality, for the detour. Its empty plant is
        // why the detour form reports the plant as missing.
        Db &db = env->db();
        const qint64 id = emitir();
        insertar(db,
                 QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID) VALUES "
                                "(?, (SELECT LugarDestinoLocalidadID FROM LugaresDestino LIMIT 1))"),
                 {QStringLiteral("Acopio Oeste")});
        TFCPEs w(env->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *g = hijo<DbGrid>(&w, "dbgCPE");
        // Clicking a cell of row 0 selects the CPE. The enabled buttons then follow its state:
        // while active, detour, return and edit are available, while new destination and rejection
        // are not.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
        for (const char *b : {"butDesvio", "butRegreso", "butEditar"})
            QVERIFY2(hijo<QPushButton>(&w, b)->isEnabled(), b);
        for (const char *b : {"butNuevoDestino", "butRechazo"})
            QVERIFY2(!hijo<QPushButton>(&w, b)->isEnabled(), b);

        env->prompts.clear();
        QString faltan;
        // The first Aceptar, with no place, plant or km, only lists what is missing, and no
        // question is asked. The second, after filling them in, asks the confirmation that the
        // answer set just before is given to.
        alAbrir(QStringLiteral("TFDesvioCPE"), [&](QWidget *d) {
            QCOMPARE(hijo<QComboBox>(d, "cmbDestino")->currentText(), QStringLiteral("Puerto SA"));
            clic(d, "butAceptar");
            faltan = env->prompts.lastText();
            QVERIFY(clicEnLista(hijo<QComboBox>(d, "cmbLugarDestino"), QStringLiteral("Acopio Oeste")));
            escribir(hijo<QSpinBox>(d, "edtPlantaDestino"), QStringLiteral("2002"));
            escribir(hijo<QSpinBox>(d, "edtKm"), QStringLiteral("250"));
            QTest::keyClicks(hijo<QLineEdit>(d, "edtTurno"), QStringLiteral("T-17"));
            env->prompts.answer(true);
            clic(d, "butAceptar");
        });
        clic(&w, "butDesvio");
        QCOMPARE(faltan,
                 QStringLiteral("Faltan datos para el desvío:\r\n- Lugar de destino: provincia y localidad\r\n- "
                                "Planta de destino\r\n- Kilómetros a recorrer"));
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("¿Confirma el desvío de la Carta de Porte Electrónica 00001-00000001?"));
        const QString desvio = QString::fromUtf8(agencia.ultimo_pedido(QStringLiteral("DesvioCPEAutomotorReq")));
        // The province and locality codes are matched with \d+ because they come from the
        // database's first locality, and the departure time with [^<]+ because it is taken when
        // the request is built.
        QVERIFY2(desvio.contains(QRegularExpression(
                     QStringLiteral("<solicitud><cuitSolicitante>20123456786</cuitSolicitante><cartaPorte><tipoCPE>74"
                                    "</tipoCPE><sucursal>1</sucursal><nroOrden>1</nroOrden></cartaPorte><destino><cuit>"
                                    "30500000003</cuit><codProvincia>\\d+</codProvincia><codLocalidad>\\d+"
                                    "</codLocalidad><planta>2002</planta><esDestinoCampo>false</esDestinoCampo>"
                                    "</destino><transporte><fechaHoraPartida>[^<]+</fechaHoraPartida><kmRecorrer>250"
                                    "</kmRecorrer><codigoTurno>T-17</codigoTurno></transporte></solicitud>"))),
                 qPrintable(desvio));
        // A detour keeps the CPE active. The new place, plant, km and turn go into the CPE row,
        // and the plant 2002 is also stored in the new place.
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Activa"));
        const Rows r = db.query(
            QStringLiteral("SELECT CPELugarDestinoID, CPELugarDestinoPlanta, CPEKm, CPETurno FROM CPE WHERE CPEID=?"),
            {id});
        QCOMPARE(r.rows[0][0].toLongLong(), idDe(db, "LugaresDestino", "LugarDestino", QStringLiteral("Acopio Oeste")));
        QCOMPARE(r.rows[0][1].toInt(), 2002);
        QCOMPARE(r.rows[0][2].toInt(), 250);
        QCOMPARE(r.rows[0][3].toString(), QStringLiteral("T-17"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LugarDestinoPlanta FROM LugaresDestino WHERE "
                                          "LugarDestinoNombre='Acopio Oeste'"))
                     .toInt(),
                 2002);
        // Index 1 is the detour, after the authorisation. "AC>AC" records that the state did not
        // change. The locality in the middle of the text is not fixed, so only the two ends are
        // checked.
        const QString evento = eventos(db, id).value(1);
        QVERIFY2(evento.startsWith(QStringLiteral("desvioCPEAutomotor AC>AC Planta 2002, localidad ")) &&
                     evento.endsWith(QStringLiteral(", 250 km")),
                 qPrintable(evento));

        // The edit: the form starts with what the CPE holds; a new weight and trailer.
        env->prompts.clear();
        QString bruto;
        // The edit form opens with the stored gross weight, read before it is changed, and with
        // the stored driver chosen.
        alAbrir(QStringLiteral("TFEditarCPE"), [&](QWidget *d) {
            bruto = QString::number(hijo<QSpinBox>(d, "edtBruto")->value());
            QCOMPARE(hijo<QComboBox>(d, "cmbChofer")->currentText(), QStringLiteral("Juan Perez"));
            escribir(hijo<QSpinBox>(d, "edtBruto"), QStringLiteral("31000"));
            // Typed without clearing: the stored trailer ends as exactly AC456EF, so the box
            // starts empty for this CPE, which was issued with the truck plate only.
            QTest::keyClicks(hijo<QLineEdit>(d, "edtAcoplado"), QStringLiteral("ac456ef"));
            env->prompts.answer(true);
            clic(d, "butAceptar");
        });
        clic(&w, "butEditar");
        QCOMPARE(bruto, QStringLiteral("30000"));
        // Only the confirmation is shown: no missing values and no success message.
        QCOMPARE(
            env->prompts.texts(),
            QStringList{QStringLiteral("¿Confirma la modificación de la Carta de Porte Electrónica 00001-00000001?")});
        const QString editar = QString::fromUtf8(agencia.ultimo_pedido(QStringLiteral("EditarCPEAutomotorReq")));
        // The edit request repeats the CTG and the parties, and carries the plant 2002 and 250 km
        // left by the detour, along with the new weight and both plates.
        QVERIFY2(editar.contains(QStringLiteral(
                     "<solicitud><nroCTG>10100006840</nroCTG><cuitRemitenteComercialVentaPrimaria>27000000014"
                     "</cuitRemitenteComercialVentaPrimaria><cuitDestinatario>30711111111</cuitDestinatario>"
                     "<cuitChofer>20333333334</cuitChofer><cuitTransportista>20120372913</cuitTransportista>")),
                 qPrintable(editar));
        QVERIFY2(editar.contains(QStringLiteral("<planta>2002</planta></destino><cosecha>2526</cosecha><pesoBruto>31000"
                                                "</pesoBruto><codGrano>23</codGrano><dominio>AB123CD</dominio><dominio>"
                                                "AC456EF</dominio><kmRecorrer>250</kmRecorrer></solicitud>")),
                 qPrintable(editar));
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT CPEBruto || ' ' || CPEAcoplado FROM CPE WHERE CPEID=?"), {id}).toString(),
            QStringLiteral("31000 AC456EF"));
        QCOMPARE(eventos(db, id).value(2), QStringLiteral("editarCPEAutomotor AC>AC Datos modificados"));
    }

    // Arrival, rejection, a refused new destination (the agency's text, nothing stored), the new
    // destination and recipient, and the return to origin.
    void rechazoNuevoDestinoYRegreso()
    {
        // The arrival is confirmed directly through GestorCPE, so the list opens with the CPE in
        // the state that allows rejection but no longer allows a detour.
        Db &db = env->db();
        const qint64 id = emitir();
        GestorCPE(env->ctx, titular).confirmarArribo(id);
        TFCPEs w(env->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *g = hijo<DbGrid>(&w, "dbgCPE");
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
        QVERIFY(hijo<QPushButton>(&w, "butRechazo")->isEnabled());
        QVERIFY(!hijo<QPushButton>(&w, "butDesvio")->isEnabled());

        env->prompts.clear();
        env->prompts.answer(true);
        // The answer is set before the click, so the question raised after Aceptar is answered
        // Yes.
        alAbrir(QStringLiteral("TFRechazoCPE"), [](QWidget *d) {
            QTest::keyClicks(hijo<QLineEdit>(d, "edtObservaciones"), QStringLiteral("Humedad excesiva"));
            clic(d, "butAceptar");
        });
        clic(&w, "butRechazo");
        QCOMPARE(env->prompts.texts(),
                 QStringList{QStringLiteral("¿Confirma el rechazo de la Carta de Porte Electrónica 00001-00000001?")});
        QVERIFY(
            agencia.ultimo_pedido(QStringLiteral("RechazoCPEReq"))
                .contains("</cartaPorte><rechazoObservaciones>Humedad excesiva</rechazoObservaciones></solicitud>"));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Rechazada"));
        QVERIFY(hijo<QPushButton>(&w, "butNuevoDestino")->isEnabled());
        QVERIFY(hijo<QPushButton>(&w, "butRegreso")->isEnabled());
        // Event 2 follows the authorisation and the arrival. Its "CF>RE" shows that the arrival
        // had left the CPE in CF.
        QCOMPARE(eventos(db, id).value(2), QStringLiteral("rechazoCPE CF>RE Humedad excesiva"));

        // Refused by the agency: its text, and the CPE and its events as they were.
        const auto nuevoDestino = [&](QWidget *d) {
            QVERIFY(clicEnLista(hijo<QComboBox>(d, "cmbDestinatario"), QStringLiteral("Exporta SA")));
            QVERIFY(clicEnLista(hijo<QComboBox>(d, "cmbLugarDestino"), QStringLiteral("Terminal Sur")));
            escribir(hijo<QSpinBox>(d, "edtKm"), QStringLiteral("90"));
            clic(d, "butAceptar");
        };
        env->prompts.clear();
        env->prompts.answer(true);
        // After the refusal the CPE keeps state RE and its 120 km, and no event is added: there
        // are still three.
        agencia.errorCodigo = QStringLiteral("2034");
        agencia.errorDescripcion = QStringLiteral("La transición desde el estado RE hacia el estado AC es inválida");
        alAbrir(QStringLiteral("TFNuevoDestinoCPE"), nuevoDestino);
        clic(&w, "butNuevoDestino");
        QCOMPARE(env->prompts.lastText(), QStringLiteral("La AFIP rechazó el pedido:\r\n2034: La transición desde el "
                                                         "estado RE hacia el estado AC es inválida"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT CPEEstado || ' ' || CPEKm FROM CPE WHERE CPEID=?"), {id}).toString(),
                 QStringLiteral("RE 120"));
        QCOMPARE(eventos(db, id).size(), 3);

        env->prompts.clear();
        env->prompts.answer(true);
        alAbrir(QStringLiteral("TFNuevoDestinoCPE"), nuevoDestino);
        clic(&w, "butNuevoDestino");
        QCOMPARE(
            env->prompts.texts(),
            QStringList{QStringLiteral("¿Confirma el nuevo destino de la Carta de Porte Electrónica 00001-00000001?")});
        const QString nuevo =
            QString::fromUtf8(agencia.ultimo_pedido(QStringLiteral("NuevoDestinoDestinatarioCPEAutomotorReq")));
        // The plant 1938 comes from the Terminal Sur place chosen in the form. The structure
        // between cartaPorte tags is not checked.
        QVERIFY2(nuevo.contains(QRegularExpression(
                     QStringLiteral("<solicitud><cartaPorte>.*</cartaPorte><destino><cuit>30500000003</cuit>"
                                    "<esDestinoCampo>false</esDestinoCampo><codProvincia>\\d+</codProvincia>"
                                    "<codLocalidad>\\d+</codLocalidad><planta>1938</planta></destino><destinatario>"
                                    "<cuit>30711111111</cuit></destinatario><transporte><fechaHoraPartida>[^<]+"
                                    "</fechaHoraPartida><kmRecorrer>90</kmRecorrer></transporte></solicitud>"))),
                 qPrintable(nuevo));
        // The new destination moves the CPE back to AC, recorded as "RE>AC" in event 3.
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Activa"));
        QVERIFY2(eventos(db, id).value(3).startsWith(QStringLiteral("nuevoDestinoDestinatarioCPEAutomotor RE>AC "
                                                                    "Planta 1938, localidad ")),
                 qPrintable(eventos(db, id).value(3)));

        env->prompts.clear();
        env->prompts.answer(true);
        // A return to origin keeps the CPE active ("AC>AC"). The typed 95 km replaces the stored
        // km.
        alAbrir(QStringLiteral("TFRegresoCPE"), [](QWidget *d) {
            escribir(hijo<QSpinBox>(d, "edtKm"), QStringLiteral("95"));
            clic(d, "butAceptar");
        });
        clic(&w, "butRegreso");
        QCOMPARE(env->prompts.texts(),
                 QStringList{
                     QStringLiteral("¿Confirma el regreso a origen de la Carta de Porte Electrónica 00001-00000001?")});
        QVERIFY(QString::fromUtf8(agencia.ultimo_pedido(QStringLiteral("RegresoOrigenCPEAutomotorReq")))
                    .contains(QRegularExpression(QStringLiteral("</cartaPorte><transporte><fechaHoraPartida>[^<]+"
                                                                "</fechaHoraPartida><kmRecorrer>95</kmRecorrer>"
                                                                "</transporte></solicitud>"))));
        QCOMPARE(eventos(db, id).value(4), QStringLiteral("regresoOrigenCPEAutomotor AC>AC Regreso a origen, 95 km"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT CPEKm FROM CPE WHERE CPEID=?"), {id}).toInt(), 95);
    }

    // The agency's catalogue as a shipper looks up a plant: plants of the holder, a province's
    // localities, the CPEs going to a plant (three days at most), and the agency's refusal.
    void catalogo()
    {
        // Issues one CPE first, so that the agency has a CPE to report for plant 1938.
        emitir();
        TFCPEs w(env->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        env->prompts.clear();
        bool visto = false;
        alAbrir(QStringLiteral("TFCatalogoCPE"), [&](QWidget *d) {
            visto = true;
            clic(d, "butPlantas");
            auto *plantas = hijo<DbGrid>(d, "dbgPlantas");
            // The plants grid holds the agency's answer for the holder's CUIT, two rows, and the
            // request carries only that CUIT.
            QCOMPARE(plantas->rowCount(), 2);
            QCOMPARE(plantas->displayText(0, QStringLiteral("Planta")), QStringLiteral("1938"));
            QCOMPARE(plantas->displayText(1, QStringLiteral("Localidad")), QStringLiteral("6504"));
            QVERIFY(agencia.ultimo_pedido(QStringLiteral("ConsultarPlantasReq"))
                        .contains("<solicitud><cuit>20123456786</cuit></solicitud>"));

            // Each query's button and grid are on its own tab, so the tab is switched first as a
            // user would.
            pestana(d, QStringLiteral("Provincias y localidades"));
            clic(d, "butProvincias");
            // Choosing a province fills the localities grid; the combo lists entries as "code -
            // name".
            QVERIFY(clicEnLista(hijo<QComboBox>(d, "cmbProvincia"), QStringLiteral("12 - SANTA FE")));
            auto *localidades = hijo<DbGrid>(d, "dbgLocalidades");
            QCOMPARE(localidades->rowCount(), 2);
            QCOMPARE(localidades->displayText(0, QStringLiteral("Descripcion")), QStringLiteral("VENADO TUERTO"));
            QCOMPARE(localidades->displayText(0, QStringLiteral("Codigo")), QStringLiteral("14310"));

            pestana(d, QStringLiteral("CPE por destino"));
            // Plant 1938 returns the one CPE issued above, with its CTG and its state shown as
            // "code - name".
            escribir(hijo<QSpinBox>(d, "edtPlanta"), QStringLiteral("1938"));
            clic(d, "butPorDestino");
            auto *porDestino = hijo<DbGrid>(d, "dbgPorDestino");
            QCOMPARE(porDestino->rowCount(), 1);
            QCOMPARE(porDestino->displayText(0, QStringLiteral("CTG")), QStringLiteral("10100006840"));
            QCOMPARE(porDestino->displayText(0, QStringLiteral("Estado")), QStringLiteral("AC - Activa"));

            // Another plant: the agency's answer as written.
            escribir(hijo<QSpinBox>(d, "edtPlanta"), QStringLiteral("77"));
            clic(d, "butPorDestino");
            QCOMPARE(env->prompts.lastText(), QStringLiteral("La AFIP rechazó el pedido:\r\n800: No existen "
                                                             "solicitudes para los parámetros indicados."));
            QCOMPARE(porDestino->rowCount(), 0);

            // A month back: refused before calling.
            const int llamadas = agencia.operaciones.size();
            auto *desde = hijo<QDateEdit>(d, "dtpDesde");
            desde->setFocus();
            desde->setCurrentSection(QDateTimeEdit::MonthSection);
            QTest::keyClick(desde, Qt::Key_Down);
            QVERIFY(desde->date().daysTo(hijo<QDateEdit>(d, "dtpHasta")->date()) > 3);
            clic(d, "butPorDestino");
            QCOMPARE(env->prompts.lastText(),
                     QStringLiteral("La consulta por destino admite un período de hasta 3 días."));
            QCOMPARE(agencia.operaciones.size(), llamadas);
            clic(d, "butCerrar");
        });
        clic(&w, "butCatalogo");
        QVERIFY(visto);
    }

    void listaYCambios()
    {
        // One CPE issued before, shown in the list.
        AutorizarAutomotorSolicitud s;
        s.cabecera = {74, 20123456786, 1, 1};
        s.origen.productor = OrigenProductor{12, 14310, {}};
        s.esSolicitanteCampo = true;
        s.datosCarga = {23, 2526, 30000, 12000};
        s.destino = {30500000003, false, 12, 14310, 1938};
        s.destinatario.cuit = 30711111111;
        s.transporte.cuitTransportista = 20120372913;
        s.transporte.dominio = {QStringLiteral("AB123CD")};
        s.transporte.fechaHoraPartida = QDateTime::currentDateTimeUtc();
        s.transporte.kmRecorrer = 120;
        s.transporte.cuitChofer = 20333333334;
        s.transporte.cuitPagadorFlete = 20123456786;
        // Issued with empty references. The list still shows the number, state and weights taken
        // from the request.
        const qint64 id = GestorCPE(env->ctx, titular).autorizar(s, {});

        TFCPEs w(env->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *g = hijo<DbGrid>(&w, "dbgCPE");
        QCOMPARE(g->rowCount(), 1);
        QCOMPARE(g->displayText(0, QStringLiteral("Numero")), QStringLiteral("00001-00000001"));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Activa"));
        QCOMPARE(g->displayText(0, QStringLiteral("Bruto")), QStringLiteral("30.000")); // the grids' thousands point
        // Selects row 0. While the CPE is active it can be cancelled, but it cannot yet be
        // confirmed.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
        QVERIFY(hijo<QPushButton>(&w, "butAnular")->isEnabled());
        QVERIFY(!hijo<QPushButton>(&w, "butConfirmar")->isEnabled());

        // A question answered No changes nothing.
        env->prompts.clear();
        // With no answer set after clear, the question is answered No, and the state stays Activa.
        clic(&w, "butDescargado");
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("¿Confirma la descarga en destino de la Carta de Porte Electrónica 00001-00000001?"));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Activa"));
        // Answered Yes, the unloading moves the CPE to "Descargada en destino", where it can no
        // longer be cancelled.
        env->prompts.answer(true);
        clic(&w, "butDescargado");
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Descargada en destino"));
        QVERIFY(!hijo<QPushButton>(&w, "butAnular")->isEnabled());

        // Definitive confirmation with the unloading weights typed in its form.
        env->prompts.clear();
        env->prompts.answer(true);
        QStringList antesDePreguntar;
        bool sigueAbierto = false;
        // The first weights put the tare above the gross. Aceptar only shows the validation
        // message, with no question, and the form stays open. Swapping the two values then passes
        // the check and reaches the question.
        alAbrir(QStringLiteral("TFDescargaCPE"), [&](QWidget *d) {
            // The weights are checked before the question, and the form stays open to mend them.
            escribir(hijo<QSpinBox>(d, "edtBrutoDescarga"), QStringLiteral("11990"));
            escribir(hijo<QSpinBox>(d, "edtTaraDescarga"), QStringLiteral("29950"));
            clic(d, "butAceptar");
            antesDePreguntar = env->prompts.texts();
            sigueAbierto = d->isVisible();
            escribir(hijo<QSpinBox>(d, "edtBrutoDescarga"), QStringLiteral("29950"));
            escribir(hijo<QSpinBox>(d, "edtTaraDescarga"), QStringLiteral("11990"));
            clic(d, "butAceptar");
        });
        clic(&w, "butConfirmar");
        QCOMPARE(antesDePreguntar,
                 QStringList{QStringLiteral("Los kilos de descarga no son válidos: el bruto y la tara van de 1 a "
                                            "88.000 kg y la tara debe ser menor que el bruto.")});
        QVERIFY(sigueAbierto);
        // Drops the validation message, so value(0) is the confirmation raised by the second
        // Aceptar.
        env->prompts.shown.removeFirst();
        QCOMPARE(env->prompts.texts().value(0),
                 QStringLiteral("¿Confirma definitivamente la Carta de Porte Electrónica 00001-00000001 con 29950 kg "
                                "brutos y 11990 kg de tara en la descarga?"));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Confirmada"));
        QCOMPARE(env->db().scalar(QStringLiteral("SELECT CPEBrutoDescarga FROM CPE WHERE CPEID=?"), {id}).toInt(),
                 29950);
        // Three events: the authorisation, the unloading and the definitive confirmation.
        QCOMPARE(
            env->db().scalar(QStringLiteral("SELECT count(*) FROM CPEEventos WHERE CPEEventoCPEID=?"), {id}).toInt(),
            3);

        // The agency's PDF, opened.
        env->prompts.clear();
        // The PDF button opens one file, named with the CPE number.
        clic(&w, "butPDF");
        QCOMPARE(env->prompts.opened.size(), 1);
        QVERIFY(env->prompts.opened[0].endsWith(QStringLiteral("CPE 00001-00000001.pdf")));
    }
};

// QTEST_MAIN creates the QApplication and runs the test slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCPEUI)
#include "test_cpe_ui.moc"
