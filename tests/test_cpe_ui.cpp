// The electronic waybill windows through a clerk's input: "Emitir CPE" from the main window,
// the look-ups chosen with the mouse, the missing values listed, the CPE issued against a local
// WSAA/WSCPE and its PDF opened; the list window's state changes and their questions.
#include "afip/cpegestion.h"
#include "afip/ui/tfcpes.h"
#include "app/ui/tfmain.h"
#include "store/db.h"
#include "support/entrada.h"
#include "support/firmaprueba.h"
#include "support/testenv.h"
#include "support/wscpeprueba.h"
#include "version.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace tolvex;
using namespace tolvex::cpe;
using namespace tolvex::test;

namespace
{

template <class W> W *hijo(QWidget *p, const char *name)
{
    W *w = p->findChild<W *>(QLatin1String(name));
    if (!w)
        qWarning() << "falta" << name;
    return w;
}

void clic(QWidget *p, const char *name) { QTest::mouseClick(hijo<QWidget>(p, name), Qt::LeftButton); }

// Replaces a number box's value the way a person types it.
void escribir(QSpinBox *s, const QString &texto)
{
    s->setFocus();
    s->selectAll();
    QTest::keyClicks(s, texto);
}

// Runs f on the modal window with that name as soon as it is open.
void alAbrir(const QString &name, std::function<void(QWidget *)> f)
{
    auto *t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, name, f] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->objectName() != name)
            return;
        t->stop();
        t->deleteLater();
        f(w);
    });
    t->start();
}

qint64 insertar(Db &db, const QString &sql, const Params &p)
{
    db.exec(sql, p);
    return db.lastInsertId();
}

} // namespace

class TestCPEUI : public QObject
{
    Q_OBJECT

    FirmaPrueba firma;
    WscpePrueba agencia;
    std::unique_ptr<TestEnv> env;
    qint64 titular = -1;

  private slots:
    void initTestCase()
    {
        QVERIFY2(firma.ok(), qPrintable(firma.error));
        QVERIFY(agencia.listen());
    }
    void init()
    {
        agencia.apuntar();
        env = std::make_unique<TestEnv>();
        QVERIFY(env->open());
        Db &db = env->db();
        titular = addTitular(db, QStringLiteral("Agro Uno SA"), QStringLiteral("20-12345678-6"));
        db.exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularID=?"), {firma.texto, titular});
        env->ctx.nTitular = titular;
        const qint64 localidad =
            db.scalar(QStringLiteral("SELECT LocalidadID FROM Localidades WHERE LocalidadAFIPID > 0 "
                                     "ORDER BY LocalidadID LIMIT 1"))
                .toLongLong();
        insertar(db,
                 QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID) VALUES (?,?)"),
                 {QStringLiteral("Campo La Loma"), localidad});
        insertar(db,
                 QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID, "
                                "LugarDestinoPlanta) VALUES (?,?,?)"),
                 {QStringLiteral("Terminal Sur"), localidad, 1938});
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
        agencia.cpes.clear();
        agencia.ultimo.clear();
        agencia.operaciones.clear();
        agencia.cuerpos.clear();
    }
    void cleanup() { env.reset(); }

    void emitirDesdeLaVentana()
    {
        agencia.ultimo[1] = 52;
        TFMain m(env->ctx);
        bool revisado = false, emitirActivo = true;
        QStringList textos;
        QString ctg, estado;
        alAbrir(QStringLiteral("TFCPE"), [&](QWidget *w) {
            // Nothing chosen: the missing values, nothing sent.
            clic(w, "butEmitir");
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
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbGrano"), QStringLiteral("Soja")));
            QVERIFY(clicEnLista(hijo<QComboBox>(w, "cmbLugarDestino"), QStringLiteral("Terminal Sur")));
            QCOMPARE(hijo<QSpinBox>(w, "edtPlantaDestino")->value(), 1938);
            escribir(hijo<QSpinBox>(w, "edtBruto"), QStringLiteral("30000"));
            escribir(hijo<QSpinBox>(w, "edtTara"), QStringLiteral("12000"));
            escribir(hijo<QSpinBox>(w, "edtKm"), QStringLiteral("120"));

            env->prompts.clear();
            env->prompts.answer(true);
            clic(w, "butEmitir");
            textos = env->prompts.texts();
            ctg = hijo<QLabel>(w, "lblCTG")->text();
            estado = hijo<QLabel>(w, "lblEstado")->text();
            emitirActivo = hijo<QPushButton>(w, "butEmitir")->isEnabled();
            revisado = true;
            clic(w, "butCerrar");
        });
        clic(&m, "butCPE");
        QVERIFY(revisado);
        QCOMPARE(textos.value(0),
                 QStringLiteral("¿Confirma la emisión de la Carta de Porte Electrónica 00001-00000053?"));
        QCOMPARE(ctg, QStringLiteral("10100006840"));
        QCOMPARE(estado, QStringLiteral("Activa"));
        QVERIFY(!emitirActivo);
        QVERIFY2(env->prompts.opened.size() == 1, qPrintable(textos.join(u'|')));
        QVERIFY(env->prompts.opened[0].endsWith(QStringLiteral("CPE 00001-00000053.pdf")));
        QFile f(env->prompts.opened[0]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), agencia.pdf);

        const QString pedido = QString::fromUtf8(agencia.ultimo_pedido(QStringLiteral("AutorizarCPEAutomotorReq")));
        for (const char *p : {"<nroOrden>53</nroOrden>", "<productor>",
                              "<intervinientes><cuitRemitenteComercialVentaPrimaria>27000000014"
                              "</cuitRemitenteComercialVentaPrimaria></intervinientes>",
                              "<planta>1938</planta>", "<dominio>AB123CD</dominio><dominio>AC456EF</dominio>",
                              "<cuitPagadorFlete>20123456786</cuitPagadorFlete>"})
            QVERIFY2(pedido.contains(QLatin1String(p)), p);
        const Rows r = env->db().query(QStringLiteral("SELECT CPEEstado, CPEIntermediarioID, CPEChoferID FROM CPE"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("AC"));
        QVERIFY(r.rows[0][1].toLongLong() > 0 && r.rows[0][2].toLongLong() > 0);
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
        const qint64 id = GestorCPE(env->ctx, titular).autorizar(s, {});

        TFCPEs w(env->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *g = hijo<DbGrid>(&w, "dbgCPE");
        QCOMPARE(g->rowCount(), 1);
        QCOMPARE(g->displayText(0, QStringLiteral("Numero")), QStringLiteral("00001-00000001"));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Activa"));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
        QVERIFY(hijo<QPushButton>(&w, "butAnular")->isEnabled());
        QVERIFY(!hijo<QPushButton>(&w, "butConfirmar")->isEnabled());

        // A question answered No changes nothing.
        env->prompts.clear();
        clic(&w, "butDescargado");
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("¿Confirma la descarga en destino de la Carta de Porte Electrónica 00001-00000001?"));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Activa"));
        env->prompts.answer(true);
        clic(&w, "butDescargado");
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Descargada en destino"));
        QVERIFY(!hijo<QPushButton>(&w, "butAnular")->isEnabled());

        // Definitive confirmation with the unloading weights typed in its form.
        env->prompts.clear();
        env->prompts.answer(true);
        alAbrir(QStringLiteral("TFDescargaCPE"), [](QWidget *d) {
            escribir(hijo<QSpinBox>(d, "edtBrutoDescarga"), QStringLiteral("29950"));
            escribir(hijo<QSpinBox>(d, "edtTaraDescarga"), QStringLiteral("11990"));
            clic(d, "butAceptar");
        });
        clic(&w, "butConfirmar");
        QCOMPARE(env->prompts.texts().value(0),
                 QStringLiteral("¿Confirma definitivamente la Carta de Porte Electrónica 00001-00000001 con 29950 kg "
                                "brutos y 11990 kg de tara en la descarga?"));
        QCOMPARE(g->displayText(0, QStringLiteral("EstadoNombre")), QStringLiteral("Confirmada"));
        QCOMPARE(env->db().scalar(QStringLiteral("SELECT CPEBrutoDescarga FROM CPE WHERE CPEID=?"), {id}).toInt(),
                 29950);
        QCOMPARE(
            env->db().scalar(QStringLiteral("SELECT count(*) FROM CPEEventos WHERE CPEEventoCPEID=?"), {id}).toInt(),
            3);

        // The agency's PDF, opened.
        env->prompts.clear();
        clic(&w, "butPDF");
        QCOMPARE(env->prompts.opened.size(), 1);
        QVERIFY(env->prompts.opened[0].endsWith(QStringLiteral("CPE 00001-00000001.pdf")));
    }
};

QTEST_MAIN(TestCPEUI)
#include "test_cpe_ui.moc"
