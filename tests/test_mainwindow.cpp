// The main window: first start with no holder, the two filters and their survival, the file
// list orderings, the holder checks of the buttons, issuing checks, deleting a file, the ticket
// cache, the shared helpers and the general error report.
#include "afip/tracache.h"
#include "base/error.h"
#include "base/ui/errorreport.h"
#include "shell/ui/tfmain.h"
#include "support/testenv.h"
#include "tables/gridlayout.h"
#include "tables/mainstore.h"
#include "tables/ui/tfreportes.h"
#include "waybill/ui/tftipocp.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace tolvex;
using namespace tolvex::test;

// Drives the main window of the waybill program against a test environment with an opened
// database. It checks first start, filter persistence, the file grid's order and colours, the
// buttons' holder checks, issuing, correcting, deleting, the ticket cache and error reporting.
// Most tests build a TestEnv, seed holders with addTitular and files with addArchivo, and set the
// Estado row that the window reads when connecting. They then wrap a TFMain in Principal, so
// windows it would open are recorded instead. Prompts are collected by env.prompts and compared
// afterwards, while cuandoAparezca answers real modal dialogs by polling for them.
struct Blanco {
    // Stored as 1 or 0 in CPxArchivoProcesada; in these tests a processed blank counts as used, so
    // a file whose blanks are all processed is used up.
    bool procesada = false;
    // Written to CPxArchivoEstado; the data rows treat the default -1 as not voided and 0 or 2 as
    // voided.
    int estado = -1;
    // When false, the blank's CPxArchivoImgCP is stored as null, which both issuing and correcting
    // refuse with the older-version prompt.
    bool imagen = true;
};
// Registers Blanco with the meta-type system so QList<Blanco> can be a QTest data column in
// emitir_data.
Q_DECLARE_METATYPE(Blanco)

namespace
{

// A CUIT the new-holder dialog accepts; its digits without dashes, 20123456786, are expected as
// the holder's stored serial.
const QString kCuitValido = QStringLiteral("20-12345678-6");

// Runs f on the next modal window with the given objectName, once it is up.
void cuandoAparezca(const QString &name, std::function<void(QWidget *)> f)
{
    // Heap-allocated because it must outlive this call; it deletes itself with deleteLater once
    // the matching window is found.
    auto *t = new QTimer;
    // Polls every 10 ms because the caller then enters a call that opens the dialog modally, and
    // the timer keeps firing inside that dialog's event loop.
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, name, f] {
        QWidget *w = QApplication::activeModalWidget();
        // Keeps polling while no modal window is up or a different one is active, so a nested
        // dialog opened inside f is matched only by its own call.
        if (!w || w->objectName() != name)
            return;
        // Stopped before f runs, so a later tick cannot call f a second time while f sits inside a
        // nested modal loop.
        t->stop();
        t->deleteLater();
        f(w);
    });
    t->start();
}

// Inserts one ArchivosCP row for the holder and one CPxArchivo row per Blanco, then returns the
// new file's id. Each blank's number is id*100 plus its 1-based position, padded to eight digits:
// file 3's second blank becomes 00000302. Every blank gets the same expiry date, and modelo
// defaults to 201707.
qint64 addArchivo(Db &db, qint64 titular, const QString &nombre, const QString &fecha, const QList<Blanco> &blancos,
                  const QString &modelo = QStringLiteral("201707"))
{
    db.exec(
        QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) "
                       "VALUES (?,?,?,?)"),
        {nombre, fecha, titular, modelo});
    // Read straight after the file insert, before the blank inserts change lastInsertId.
    const qint64 id = db.lastInsertId();
    int n = 0;
    for (const Blanco &b : blancos)
        db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoProcesada, CPxArchivoEstado, "
                               "CPxArchivoCP, CPxArchivoVENC, CPxArchivoImgCP) VALUES (?,?,?,?,?,?)"),
                {id, b.procesada ? 1 : 0, b.estado, QStringLiteral("%1").arg(id * 100 + ++n, 8, 10, QLatin1Char('0')),
                 QStringLiteral("2025-06-30"), b.imagen ? QVariant(QByteArray("img")) : QVariant()});
    return id;
}

// Collects column 1 of each visible grid row, the file name column, in display order.
QStringList archivos(TFMain &w)
{
    QStringList out;
    const DbGrid *g = w.grilla();
    for (const QStringList &row : g->visibleTexts())
        out << row.value(1);
    return out;
}

// Looks a combo up by objectName; findChild gives null when no child has that name.
QComboBox *combo(TFMain &w, const char *name) { return w.findChild<QComboBox *>(QLatin1String(name)); }

// Returns every item text in order, including an empty first entry when the combo has one.
QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// A main window over an opened database whose windows are replaced by recorders.
struct Principal {
    // Clears every window hook first, so any hook not set here stays empty, then installs
    // recorders. actualizarBotones runs last because button enabling follows which hooks exist, as
    // buttonsWithoutWindowAreDisabled shows.
    explicit Principal(TestEnv &env) : w(env.ctx)
    {
        w.ventanas = {};
        // Records each editor request instead of opening the editor, so tests can inspect what
        // would have been edited.
        w.ventanas.editor = [this](const TFMain::EditorRequest &r) { pedidos << r; };
        w.ventanas.seleccionarCP = [this](const TFMain::SeleccionRequest &r) {
            selecciones << r;
            // Returns whatever eleccion holds at call time; an empty optional acts as a cancelled
            // picker.
            return eleccion;
        };
        w.ventanas.reportes = [this] { ++reportes; };
        w.ventanas.adminCTG = [this] { ++admin; };
        w.ventanas.cot = [this](qint64) { ++cot; };
        w.actualizarBotones();
    }
    TFMain w;
    QList<TFMain::EditorRequest> pedidos;
    QList<TFMain::SeleccionRequest> selecciones;
    // The answer for the next CP picker; tests set it before a click to simulate choosing a blank.
    std::optional<TFMain::CPSeleccionada> eleccion;
    // Call counts for the reports, CTG administrator and COT hooks; holderlessButtons expects all
    // three to stay zero.
    int reportes = 0, admin = 0, cot = 0;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
  private slots:
    void proposedCampaign_data();
    void proposedCampaign();
    void firstStartAsksForAHolder();
    void firstStartCancelled();
    void filtersSurviveRestart();
    void orderings_data();
    void orderings();
    void holderlessButtons_data();
    void holderlessButtons();
    void emitir_data();
    void emitir();
    void corregir();
    void deletingAFileTakesEverything();
    void leerTRA_data();
    void leerTRA();
    void choosingAHolderLoadsItsTicket();
    void sharedHelpers();
    void errorReport();
    void errorInWindowHandler();
    void buttonsWithoutWindowAreDisabled();
    void formShow();
    void databaseThatDoesNotOpenClosesTheWindow();
};

// Walks the new-holder dialog through its checks. A blank name, a CUIT with too few digits and one
// that fails validation are each refused with a prompt. A valid pair is then accepted, and the
// type dialog that follows must insist on a yes or no answer.
void TestMainWindow::firstStartAsksForAHolder()
{
    TestEnv env;
    QVERIFY(env.open());
    TFMain w(env.ctx);
    bool insistio = false;
    cuandoAparezca(QStringLiteral("TFNuevoTitular"), [&](QWidget *dlg) {
        auto *nombre = dlg->findChild<QLineEdit *>(QStringLiteral("edtRazonSocial"));
        auto *cuit = dlg->findChild<QLineEdit *>(QStringLiteral("edtCUIT"));
        auto *aceptar = dlg->findChild<QPushButton *>(QStringLiteral("butAceptar"));
        // A name of spaces only counts as empty and gives the first prompt.
        nombre->setText(QStringLiteral("   "));
        aceptar->click();
        // The surrounding spaces are trimmed before saving, as the stored TitularNombre shows.
        nombre->setText(QStringLiteral("  La Tranquera S.A. "));
        cuit->setText(QStringLiteral("20-1234567"));
        aceptar->click();
        cuit->setText(QStringLiteral("20-12345678-0"));
        aceptar->click();
        // Still shown after the refused attempts, so none of them closed the dialog.
        QVERIFY(dlg->isVisible());
        cuit->setText(kCuitValido);
        // Registered before the accepting click because that click opens TFTipoCP modally and only
        // returns once it closes.
        cuandoAparezca(QStringLiteral("TFTipoCP"), [&](QWidget *tipo) {
            QCOMPARE(tipo->windowTitle(), QStringLiteral("Tipo de Carta de Porte"));
            // Escape and the close button are each refused with the yes-or-no prompt, so the
            // dialog stays visible and insistio records that.
            static_cast<QDialog *>(tipo)->reject(); // Escape
            tipo->close();                          // the window's close button
            insistio = tipo->isVisible();
            // Answering yes closes the type dialog; the stored TitularDobleAltura of 1 follows
            // from this answer.
            tipo->findChild<QPushButton *>(QStringLiteral("butSi"))->click();
        });
        aceptar->click();
    });
    QVERIFY(w.Conectar());
    QVERIFY(insistio);
    // Five prompts in this order: empty name, short CUIT, bad CUIT, then the two refused closes of
    // the type dialog.
    QCOMPARE(env.prompts.texts(),
             (QStringList{QStringLiteral("Por favor, ingrese Razón Social y CUIT para continuar"),
                          QStringLiteral("El CUIT es incorrecto, debe tener 11 dígitos"),
                          QStringLiteral("El CUIT es incorrecto"), QStringLiteral("Por favor conteste Sí o No"),
                          QStringLiteral("Por favor conteste Sí o No")}));
    QCOMPARE(env.prompts.shown[0].title, QStringLiteral("Atención"));
    QCOMPARE(env.prompts.shown[1].icon, Icon::Error);
    const Rows r = env.db().query(
        QStringLiteral("SELECT TitularNombre, TitularCUIT, TitularSerial, TitularDobleAltura FROM Titulares"));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.rows[0],
             (QVariantList{QStringLiteral("La Tranquera S.A."), kCuitValido, QStringLiteral("20123456786"), 1}));
    QCOMPARE(items(combo(w, "cmbTitulares")),
             (QStringList{QStringLiteral("Todos"), QStringLiteral("La Tranquera S.A.")}));
}

// Cancelling the new-holder dialog still lets Conectar succeed, leaving no holder, nTitular at -1
// and no prompt shown.
void TestMainWindow::firstStartCancelled()
{
    TestEnv env;
    QVERIFY(env.open());
    TFMain w(env.ctx);
    cuandoAparezca(QStringLiteral("TFNuevoTitular"),
                   [](QWidget *dlg) { dlg->findChild<QPushButton *>(QStringLiteral("butCancelar"))->click(); });
    QVERIFY(w.Conectar());
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM Titulares")).toInt(), 0);
    QCOMPARE(items(combo(w, "cmbTitulares")), QStringList{QStringLiteral("Todos")});
    QCOMPARE(env.ctx.nTitular, -1);
    QVERIFY(env.prompts.shown.isEmpty());
}

void TestMainWindow::filtersSurviveRestart()
{
    TestEnv env;
    QVERIFY(env.open());
    const qint64 a = addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    const qint64 b = addTitular(env.db(), QStringLiteral("Bajo Dos"), QStringLiteral("20-11111111-2"));
    {
        Principal p(env);
        QVERIFY(p.w.Conectar());
        QCOMPARE(combo(p.w, "cmbTitulares")->currentText(), QStringLiteral("Todos")); // the template's state
        combo(p.w, "cmbTitulares")->setCurrentText(QStringLiteral("Bajo Dos"));
        combo(p.w, "cmbVer")->setCurrentText(QStringLiteral("Con CP disponibles"));
        // Choosing a holder in the combo sets the context's nTitular at once, without
        // reconnecting.
        QCOMPARE(env.ctx.nTitular, b);
    }
    // Checked after the scope ends, so the filters are saved by the time the window is gone.
    QCOMPARE(env.db().query(QStringLiteral("SELECT EstadoTitular, EstadoVer FROM Estado")).rows.value(0),
             (QVariantList{QStringLiteral("Bajo Dos"), QStringLiteral("Con CP disponibles")}));
    {
        Principal p(env);
        QVERIFY(p.w.Conectar());
        QCOMPARE(combo(p.w, "cmbTitulares")->currentText(), QStringLiteral("Bajo Dos"));
        QCOMPARE(combo(p.w, "cmbVer")->currentText(), QStringLiteral("Con CP disponibles"));
        QCOMPARE(env.ctx.nTitular, b);
    }
    // The stored holder is gone: the first holder is chosen instead.
    env.db().exec(QStringLiteral("DELETE FROM Titulares WHERE TitularID=?"), {b});
    env.db().exec(QStringLiteral("UPDATE Estado SET EstadoVer='otra cosa'"));
    Principal p(env);
    QVERIFY(p.w.Conectar());
    QCOMPARE(combo(p.w, "cmbTitulares")->currentText(), QStringLiteral("Agro Uno"));
    QCOMPARE(combo(p.w, "cmbVer")->currentText(), QStringLiteral("Todos"));
    QCOMPARE(env.ctx.nTitular, a);
    QCOMPARE(combo(p.w, "cmbTitulares")->maxVisibleItems(), 2);
}

void TestMainWindow::orderings_data()
{
    QTest::addColumn<QString>("titular");
    QTest::addColumn<QString>("ver");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Todos/Todos: by holder, then date")
        << "Todos"
        << "Todos" << QStringList{"a1.pdf", "a2.pdf", "a3.pdf", "z1.pdf"};
    QTest::newRow("one holder: by date") << "Alfa"
                                         << "Todos" << QStringList{"a1.pdf", "a2.pdf", "a3.pdf"};
    QTest::newRow("available only: by date across holders")
        << "Todos"
        << "Con CP disponibles" << QStringList{"a1.pdf", "z1.pdf", "a2.pdf"};
    QTest::newRow("none available, one holder") << "Alfa"
                                                << "Sin CP disponibles" << QStringList{"a3.pdf"};
}

void TestMainWindow::orderings()
{
    QFETCH(QString, titular);
    QFETCH(QString, ver);
    QFETCH(QStringList, expected);
    TestEnv env;
    QVERIFY(env.open());
    const qint64 alfa = addTitular(env.db(), QStringLiteral("Alfa"), kCuitValido);
    const qint64 zeta = addTitular(env.db(), QStringLiteral("zeta"), QStringLiteral("20-11111111-2"));
    // {{}} is one default blank: unprocessed, state -1 and with an image, so it counts as
    // available.
    addArchivo(env.db(), zeta, QStringLiteral("z1.pdf"), QStringLiteral("2024-01-10"), {{}});
    // One free blank and one processed blank leave a2 with one available.
    addArchivo(env.db(), alfa, QStringLiteral("a2.pdf"), QStringLiteral("2024-02-01"), {{}, {true}});
    addArchivo(env.db(), alfa, QStringLiteral("a1.pdf"), QStringLiteral("2023-12-01"), {{}});
    // Used up: one issued, one voided before use.
    addArchivo(env.db(), alfa, QStringLiteral("a3.pdf"), QStringLiteral("2024-03-01"), {{true}, {false, 0}});
    // Written before the window connects, so Conectar reads these as the saved filters.
    env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular=?, EstadoVer=?"), {titular, ver});
    Principal p(env);
    QVERIFY(p.w.Conectar());
    QCOMPARE(archivos(p.w), expected);
    QCOMPARE(p.w.findChild<QPushButton *>(QStringLiteral("butEliminar"))->isEnabled(), true);
    // The blue rows are the ones with blanks available (not while current).
    const DbGrid *g = p.w.grilla();
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        const QModelIndex i = g->model()->index(r, 0);
        if (i.row() == g->currentIndex().row())
            continue;
        // The last visible column holds the available count; rows above zero must be blue, and all
        // others must not.
        const bool disponible = g->visibleTexts()[r].last().toInt() > 0;
        QCOMPARE(i.data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::blue), disponible);
    }
    // Sorting: the calculated Disponibles only beeps; a stored count sorts, first descending.
    env.prompts.clear();
    p.w.grilla()->OrdenarGrilla(10);
    QCOMPARE(env.prompts.beeps, 1);
    QCOMPARE(archivos(p.w), expected);
    p.w.grilla()->OrdenarGrilla(3);
    QCOMPARE(p.w.grilla()->sortField(), QStringLiteral("CantidadCP"));
    QCOMPARE(p.w.grilla()->sortOrder(), Qt::DescendingOrder);
}

// Each action button's refusal when no holder is chosen. Four buttons give an information prompt
// asking for a holder, while butAdm reports an error about the missing digital certificates.
void TestMainWindow::holderlessButtons_data()
{
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("icono");
    QTest::newRow("butEmitir") << "butEmitir"
                               << "Por favor, seleccione el titular de la carta de porte a emitir"
                               << int(Icon::Information);
    QTest::newRow("butCorregir") << "butCorregir"
                                 << "Por favor, seleccione el titular de la carta de porte a corregir"
                                 << int(Icon::Information);
    QTest::newRow("butReportes") << "butReportes"
                                 << "Por favor, seleccione un titular registrado para acceder a los Reportes."
                                 << int(Icon::Information);
    QTest::newRow("butCOT") << "butCOT"
                            << "Por favor, seleccione el titular de la carta de porte a solicitar COT"
                            << int(Icon::Information);
    QTest::newRow("butAdm")
        << "butAdm"
        << "No es posible utilizar el Administrador de CTG sin los certificados digitales "
           "correspondientes.\r\nConsulte el manual de usuario para conocer la forma de generarlos.\r\n"
           "Proceso cancelado."
        << int(Icon::Error);
}

void TestMainWindow::holderlessButtons()
{
    QFETCH(QString, boton);
    QFETCH(QString, texto);
    QFETCH(int, icono);
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    Principal p(env);
    QVERIFY(p.w.Conectar());
    // Set explicitly so the case does not depend on what Conectar restored from Estado.
    combo(p.w, "cmbTitulares")->setCurrentText(QStringLiteral("Todos"));
    QCOMPARE(env.ctx.nTitular, -1);
    env.prompts.clear();
    p.w.findChild<QPushButton *>(boton)->click();
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.lastText(), texto);
    QCOMPARE(int(env.prompts.shown[0].icon), icono);
    QCOMPARE(env.prompts.shown[0].title,
             icono == int(Icon::Error) ? QStringLiteral("Error") : QStringLiteral("Atención"));
    QVERIFY(p.pedidos.isEmpty() && p.selecciones.isEmpty());
    QCOMPARE(p.reportes + p.admin + p.cot, 0);
}

// Each row gives the blanks of the single file and the expected prompt; an empty prompt means the
// editor request goes out. Blanks that are all processed make the file used up. When the only
// unprocessed blanks lack an image or are voided, the file is refused as an older version.
void TestMainWindow::emitir_data()
{
    QTest::addColumn<QList<Blanco>>("blancos");
    QTest::addColumn<QString>("mensaje"); // empty: the editor opens
    const QString agotado = QStringLiteral("El archivo seleccionado no dispone más Cartas de Porte para emitir.");
    const QString anterior =
        QStringLiteral("La carta de porte seleccionada corresponde a una versión anterior de Tolvex, no se "
                       "puede emitir con este programa. Para usarla deberá volver a importar el PDF "
                       "correspondiente.");
    // {} is an unprocessed blank with an image, so the editor opens on it.
    QTest::newRow("available blank") << QList<Blanco>{{true}, {}} << QString();
    QTest::newRow("file used up") << QList<Blanco>{{true}, {true}} << agotado;
    QTest::newRow("older generation, no image") << QList<Blanco>{{false, -1, false}} << anterior;
    QTest::newRow("the rest voided") << QList<Blanco>{{true}, {false, 0}, {false, 2}} << anterior;
}

void TestMainWindow::emitir()
{
    QFETCH(QList<Blanco>, blancos);
    QFETCH(QString, mensaje);
    TestEnv env;
    QVERIFY(env.open());
    const qint64 t = addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    const qint64 arch = addArchivo(env.db(), t, QStringLiteral("lote.pdf"), QStringLiteral("2024-01-01"), blancos);
    // Makes Conectar select the holder, so butEmitirClick acts on that holder's file.
    env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular='Agro Uno'"));
    Principal p(env);
    QVERIFY(p.w.Conectar());
    p.w.butEmitirClick();
    if (!mensaje.isEmpty()) {
        QCOMPARE(env.prompts.texts(), QStringList{mensaje});
        QVERIFY(p.pedidos.isEmpty());
        return;
    }
    QVERIFY(env.prompts.shown.isEmpty());
    QCOMPARE(p.pedidos.size(), 1);
    const TFMain::EditorRequest &r = p.pedidos[0];
    QCOMPARE(r.archivoCPId, arch);
    // The requested blank is the newest CPxArchivo row, which in the only row reaching here is the
    // free blank.
    QCOMPARE(r.cpxArchivoId, env.db().scalar(QStringLiteral("SELECT max(CPxArchivoID) FROM CPxArchivo")).toLongLong());
    QCOMPARE(r.modelo, QStringLiteral("201707"));
    QCOMPARE(r.archivoNombre, QStringLiteral("lote.pdf"));
    QVERIFY(!r.correccion());
    const int y = QDate::currentDate().year();
    // The proposed harvest turns over in December: in December 2026 it is 2026/2027, and in June
    // 2026 it is 2025/2026.
    QCOMPARE(r.cosecha, QDate::currentDate().month() == 12 ? QStringLiteral("%1/%2").arg(y).arg(y + 1)
                                                           : QStringLiteral("%1/%2").arg(y - 1).arg(y));
}

// A cancelled correction pick does nothing, and a picked blank without an image is refused with
// the older-version prompt. A picked blank with an image opens the editor in correction mode,
// carrying the chosen CP id and the file's model.
void TestMainWindow::corregir()
{
    TestEnv env;
    QVERIFY(env.open());
    const qint64 t = addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    const qint64 arch = addArchivo(env.db(), t, QStringLiteral("lote.pdf"), QStringLiteral("2024-01-01"),
                                   {{true}, {true, -1, false}}, QStringLiteral("201601"));
    const Rows blancos = env.db().query(QStringLiteral("SELECT CPxArchivoID FROM CPxArchivo ORDER BY CPxArchivoID"));
    env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular='Agro Uno'"));
    Principal p(env);
    QVERIFY(p.w.Conectar());
    p.w.butCorregirClick(); // picker cancelled
    QCOMPARE(p.selecciones.size(), 1);
    QCOMPARE(p.selecciones[0].caption, QStringLiteral("Seleccione la carta de porte a corregir"));
    QCOMPARE(p.selecciones[0].titular, QStringLiteral("Agro Uno"));
    QVERIFY(p.pedidos.isEmpty() && env.prompts.shown.isEmpty());

    // The second field of CPSeleccionada comes back as the request's cpidCorreccion, as 55 does
    // below.
    p.eleccion = TFMain::CPSeleccionada{blancos.rows[1][0].toLongLong(), 77};
    p.w.butCorregirClick(); // blank without image
    QVERIFY(env.prompts.lastText().startsWith(
        QStringLiteral("La carta de porte seleccionada corresponde a una versión anterior")));
    QVERIFY(p.pedidos.isEmpty());

    p.eleccion = TFMain::CPSeleccionada{blancos.rows[0][0].toLongLong(), 55};
    p.w.butCorregirClick();
    QCOMPARE(p.pedidos.size(), 1);
    QCOMPARE(p.pedidos[0].cpidCorreccion, 55);
    QCOMPARE(p.pedidos[0].archivoCPId, arch);
    QCOMPARE(p.pedidos[0].modelo, QStringLiteral("201601"));
    QCOMPARE(p.pedidos[0].caption, QStringLiteral("Corregir Carta de Porte"));
    QCOMPARE(p.pedidos[0].tituloLabel, QStringLiteral("Corrección de Carta de Porte"));
}

// A confirmed warning deletes the file's ArchivosCP row, its blanks, their CP rows and the image
// files its blanks name inside CPAUX, then refreshes the grid. A declined warning deletes nothing.
void TestMainWindow::deletingAFileTakesEverything()
{
    TestEnv env;
    QVERIFY(env.open());
    // Points the program folder into the test data directory, so CPAUX and the file outside it are
    // created there.
    env.ctx.folders.programa = env.dataDir() + QStringLiteral("prog/");
    const QString cpaux = env.ctx.folders.programa + QStringLiteral("CPAUX/");
    QDir().mkpath(cpaux);
    const qint64 t = addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    const qint64 borrar =
        addArchivo(env.db(), t, QStringLiteral("borrar.pdf"), QStringLiteral("2024-01-01"), {{true}, {}});
    const qint64 queda = addArchivo(env.db(), t, QStringLiteral("queda.pdf"), QStringLiteral("2024-02-01"), {{true}});
    const Rows bl = env.db().query(QStringLiteral("SELECT CPxArchivoID, CPxArchivoArchivoCPID FROM CPxArchivo"));
    for (const QVariantList &row : bl.rows)
        env.db().exec(QStringLiteral("INSERT INTO CP (CPArchivoID, CPNumero) VALUES (?, 'x')"), {row[0]});
    // Taken as a blank of borrar, the file inserted first; its three image names are set below.
    const qint64 primero = bl.rows[0][0].toLongLong();
    // The third name climbs out of CPAUX with '..', so deletion must resolve names inside that
    // folder only.
    env.db().exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoNombre1='v1.jpg', CPxArchivoNombre2='v2.jpg', "
                                 "CPxArchivoNombre3='../fuera.jpg' WHERE CPxArchivoID=?"),
                  {primero});
    for (const QString &f : {cpaux + QStringLiteral("v1.jpg"), cpaux + QStringLiteral("v2.jpg"),
                             env.ctx.folders.programa + QStringLiteral("fuera.jpg")}) {
        QFile file(f);
        // Opening for writing creates an empty file; QFile closes it when it leaves scope.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular='Agro Uno'"));
    Principal p(env);
    QVERIFY(p.w.Conectar());
    // Makes borrar the current grid row, which butEliminarClick acts on.
    QVERIFY(p.w.grilla()->selectId(borrar));

    // The declined confirmation must keep all three blanks.
    env.prompts.answer(false);
    p.w.butEliminarClick();
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM CPxArchivo")).toInt(), 3);

    env.prompts.clear();
    env.prompts.answer(true);
    p.w.butEliminarClick();
    QCOMPARE(env.prompts.shown[0].text,
             QStringLiteral("¿Confirma la eliminación del registro? Se eliminarán todos los datos "
                            "relacionados, esta operación no se puede deshacer."));
    QCOMPARE(env.prompts.shown[0].icon, Icon::Warning);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM ArchivosCP")).toInt(), 1);
    QCOMPARE(env.db()
                 .scalar(QStringLiteral("SELECT count(*) FROM CPxArchivo WHERE CPxArchivoArchivoCPID=?"), {borrar})
                 .toInt(),
             0);
    QCOMPARE(env.db()
                 .scalar(QStringLiteral("SELECT count(*) FROM CPxArchivo WHERE CPxArchivoArchivoCPID=?"), {queda})
                 .toInt(),
             1);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM CP")).toInt(), 1);
    QVERIFY(!QFile::exists(cpaux + QStringLiteral("v1.jpg")));
    QVERIFY(!QFile::exists(cpaux + QStringLiteral("v2.jpg")));
    QVERIFY(QFile::exists(env.ctx.folders.programa + QStringLiteral("fuera.jpg"))); // never outside CPAUX
    QCOMPARE(archivos(p.w), QStringList{QStringLiteral("queda.pdf")});
    // Zero means each busy indicator begun during the deletion was also ended.
    QCOMPARE(env.prompts.busyDepth, 0);
}

// A cached ticket loads only from the matching holder's section and only while younger than five
// hours. 4 h 59 min (17940 s) loads, exactly 5 h (18000 s) does not, and an empty serial loads
// nothing.
void TestMainWindow::leerTRA_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("edadSegundos");
    QTest::addColumn<bool>("cargado");
    QTest::newRow("4 h 59 min: loaded") << "20123456786" << (5 * 3600 - 60) << true;
    QTest::newRow("5 h 00 min: discarded") << "20123456786" << 5 * 3600 << false;
    QTest::newRow("another holder's section") << "20111111112" << 60 << false;
    QTest::newRow("no holder") << "" << 60 << false;
}

void TestMainWindow::leerTRA()
{
    QFETCH(QString, serial);
    QFETCH(int, edadSegundos);
    QFETCH(bool, cargado);
    TestEnv env;
    // A fixed time makes the ages exact, since LeerTRA takes the current time as a parameter.
    const QDateTime ahora(QDate(2024, 5, 10), QTime(15, 0, 0));
    const QString ini = env.ctx.folders.temp + QStringLiteral("tra.ini");
    // A second holder's section shares the file, so the lookup has to pick the section by serial.
    guardarTraIni(ini, QStringLiteral("20999999990"),
                  {QStringLiteral("otro"), QStringLiteral("s"), QStringLiteral("20999999990"), ahora});
    guardarTraIni(ini, QStringLiteral("20123456786"),
                  {QStringLiteral("tok+/="), QStringLiteral("firma=="), QStringLiteral("20123456786"),
                   ahora.addSecs(-edadSegundos)});
    // Preset so a load that finds nothing is seen to clear the token rather than keep the old one.
    env.ctx.ticket.token = QStringLiteral("viejo");
    LeerTRA(env.ctx, serial, ahora);
    QCOMPARE(env.ctx.ticket.token, cargado ? QStringLiteral("tok+/=") : QString());
    QCOMPARE(env.ctx.ticket.sign, cargado ? QStringLiteral("firma==") : QString());
    QCOMPARE(env.ctx.ticket.cuitRepresentado, cargado ? QStringLiteral("20123456786") : QString());
}

void TestMainWindow::choosingAHolderLoadsItsTicket()
{
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    // The lookup key is TitularSerial, set here to match the section's name.
    env.db().exec(QStringLiteral("UPDATE Titulares SET TitularSerial='20123456786'"));
    const QString ini = env.ctx.folders.temp + QStringLiteral("tra.ini");
    guardarTraIni(
        ini, QStringLiteral("20123456786"),
        {QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("20123456786"), QDateTime::currentDateTime()});
    // The file keeps one section per holder, in the program's date form.
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    QVERIFY(text.startsWith(QStringLiteral("[CUIT 20123456786]\r\nToken=T\r\nSign=S\r\nCUIT=20123456786\r\nFecha=")));
    Principal p(env);
    QVERIFY(p.w.Conectar());
    QVERIFY(env.ctx.ticket.token.isEmpty()); // "Todos"
    combo(p.w, "cmbTitulares")->setCurrentText(QStringLiteral("Agro Uno"));
    QCOMPARE(env.ctx.ticket.token, QStringLiteral("T"));
}

// Checks the static helpers: holder flags, which are false for an unknown id, and CargaCombo.
// CargaCombo fills a blank first item, then the named column's values with their row ids as item
// data. For TitularNombre, but not for GranoNombre, it also adds an '[Agregar...]' entry. The PDF
// open-dialog settings and the documents folder lookup are checked too.
void TestMainWindow::sharedHelpers()
{
    TestEnv env;
    QVERIFY(env.open());
    const qint64 t = addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    env.db().exec(QStringLiteral("UPDATE Titulares SET TitularDobleAltura=1, TitularNombreLargo=0"));
    QVERIFY(TFMain::TitularDoble(env.db(), t));
    QVERIFY(!TFMain::Titularlargo(env.db(), t));
    // t + 10 names no holder, so the flag reads false.
    QVERIFY(!TFMain::TitularDoble(env.db(), t + 10));

    env.db().exec(QStringLiteral("INSERT INTO Granos (GranoNombre) VALUES ('Soja')"));
    QComboBox cmb;
    TFMain::CargaCombo(&cmb, env.db(), QStringLiteral("GranoNombre"),
                       QStringLiteral("SELECT * FROM Granos ORDER BY GranoNombre"));
    QCOMPARE(items(&cmb).first(), QString());
    QVERIFY(!items(&cmb).contains(QStringLiteral("[Agregar...]")));
    QVERIFY(items(&cmb).contains(QStringLiteral("Soja")));
    TFMain::CargaCombo(&cmb, env.db(), QStringLiteral("TitularNombre"),
                       QStringLiteral("SELECT * FROM Titulares WHERE TitularID=?"), {t});
    QCOMPARE(items(&cmb), (QStringList{QString(), QStringLiteral("Agro Uno"), QStringLiteral("[Agregar...]")}));
    QCOMPARE(cmb.currentIndex(), 0);
    QCOMPARE(cmb.itemData(1).toLongLong(), t);
    // The add entry carries -1, which no real row id uses.
    QCOMPARE(cmb.itemData(2).toLongLong(), -1);

    const FileDialog d = TFMain::openCP();
    QCOMPARE(d.title, QStringLiteral("Seleccione el archivo de Cartas de Porte"));
    QCOMPARE(d.filter, QStringLiteral("Archivos de Cartas de Porte (*.pdf)|*.pdf"));
    QVERIFY(!TFMain::GetMyDocuments().isEmpty());
}

namespace
{

// The body of the only diagnostic log file: the lines between its second and last dashes.
QString logText(TestEnv &env)
{
    // When there is not exactly one .txt file, it returns a count message instead, so a missing or
    // extra log fails the comparison visibly.
    const QDir dir(env.ctx.folders.log);
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files);
    if (files.size() != 1)
        return QStringLiteral("%1 diagnostic files").arg(files.size());
    QFile f(dir.filePath(files.first()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromLatin1(f.readAll());
    const QString dashes = QString(70, QLatin1Char('-')) + QStringLiteral("\r\n");
    // Searching again from just past the first dash line finds the second one; adding its length
    // puts start on the first body line, and mid stops before the last dash line.
    const int start = all.indexOf(dashes, all.indexOf(dashes) + 1) + dashes.size();
    return all.mid(start, all.lastIndexOf(dashes) - start);
}

} // namespace

// When the action throws, runAction returns false, shows the message under an Error title with the
// error icon and clears an override cursor. When nothing is thrown, it returns true.
void TestMainWindow::errorReport()
{
    TestEnv env;
    // Set so the test can see runAction remove the wait cursor on failure.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QVERIFY(!runAction(&env.prompts, [] { throw Error(QStringLiteral("Algo salió mal")); }));
    QCOMPARE(env.prompts.shown.last().title, QStringLiteral("Error"));
    QCOMPARE(env.prompts.shown.last().icon, Icon::Error);
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Algo salió mal"));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!runAction(&env.prompts, [] { throw DbError(QStringLiteral("no such table: X")); }));
    QCOMPARE(env.prompts.lastText(), QStringLiteral("no such table: X"));
    QVERIFY(runAction(&env.prompts, [] {}));

    // A database error's statement goes to the log, never to the user.
    {
        // The log writer is installed only around this action; the comparison below expects just
        // this error's message and statement.
        ErrorLog log([&env](const QString &t) { env.td->GuardaLog(t); });
        QVERIFY(!runAction(&env.prompts, [] {
            throw DbError(QStringLiteral("no such column: Y"), QStringLiteral("SELECT Y FROM Titulares WHERE Z=?"));
        }));
    }
    QCOMPARE(env.prompts.lastText(), QStringLiteral("no such column: Y"));
    QCOMPARE(logText(env), QStringLiteral("no such column: Y\r\nSELECT Y FROM Titulares WHERE Z=?\r\n"));
}

// A handler that fails inside a window's button click is reported as the action's error; the
// window stays usable.
void TestMainWindow::errorInWindowHandler()
{
    TestEnv env;
    QVERIFY(env.open());
    ErrorLog log([&env](const QString &t) { env.td->GuardaLog(t); });
    TFReportes dlg(env.ctx);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *avanzado = dlg.findChild<QCheckBox *>(QStringLiteral("chkFiltroAvanzado"));
    // Clicked near the left edge, where the check indicator sits, so the click toggles the box.
    QTest::mouseClick(avanzado, Qt::LeftButton, {}, QPoint(5, avanzado->height() / 2));
    env.db().exec(QStringLiteral("ALTER TABLE CP RENAME TO CPAparte"));
    // Cleared so only prompts from the failing click are counted.
    env.prompts.shown.clear();
    auto *filtrar = dlg.findChild<QPushButton *>(QStringLiteral("butfiltrar"));
    QVERIFY(filtrar->isVisible());
    QTest::mouseClick(filtrar, Qt::LeftButton);
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.shown.last().title, QStringLiteral("Error"));
    QCOMPARE(env.prompts.lastText(), QStringLiteral("no such table: CP"));
    // The statement that failed is in the log.
    QVERIFY(logText(env).startsWith(QStringLiteral("no such table: CP\r\nSELECT ")));
    QVERIFY(dlg.isVisible());
    env.db().exec(QStringLiteral("ALTER TABLE CPAparte RENAME TO CP"));
    QTest::mouseClick(filtrar, Qt::LeftButton);
    // Still one prompt: the retry succeeds and reports nothing new.
    QCOMPARE(env.prompts.shown.size(), 1);
}

// With every window hook empty, each listed action button is disabled and butUpdate is hidden.
// Setting just the sistema hook enables its button after actualizarBotones.
void TestMainWindow::buttonsWithoutWindowAreDisabled()
{
    TestEnv env;
    QVERIFY(env.open());
    TFMain w(env.ctx);
    w.ventanas = {};
    w.actualizarBotones();
    for (const char *b :
         {"butImportar", "butEmitir", "butCorregir", "butReportes", "butAdm", "butCOT", "butSistema", "butVer"})
        QVERIFY2(!w.findChild<QPushButton *>(QLatin1String(b))->isEnabled(), b);
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("butUpdate"))->isVisibleTo(&w));
    w.ventanas.sistema = [] {};
    w.actualizarBotones();
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("butSistema"))->isEnabled());
}

// FormShow writes the built-in grid layout to dbgArchivos.def, applies a saved layout from
// dbgArchivos.ini and sets the window title with the version. An unreadable .ini is reported once,
// and the built-in layout is kept.
void TestMainWindow::formShow()
{
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Agro Uno"), kCuitValido);
    // A saved layout that hides the file name.
    Principal p(env);
    const QString ini = env.ctx.folders.cpaux + QStringLiteral("dbgArchivos.ini");
    GridLayout l = p.w.grilla()->columns();
    // Column 1, the file name, is hidden in the saved copy only.
    l[1].visible = false;
    saveLayoutFile(ini, l);
    QVERIFY(p.w.FormShow());
    QCOMPARE(p.w.windowTitle(), QStringLiteral("Tolvex ADO - Administrador de Cartas de Porte v.") + env.ctx.version +
                                    QStringLiteral(" - www.surcanda.com.ar"));
    QVERIFY(QFile::exists(env.ctx.folders.cpaux + QStringLiteral("dbgArchivos.def")));
    QVERIFY(p.w.grilla()->isColumnHidden(1));
    QVERIFY(
        loadLayoutFile(env.ctx.folders.cpaux + QStringLiteral("dbgArchivos.def"))[1].visible); // built-in, untouched

    // An unreadable layout file is reported and the built-in layout stays.
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("basura");
    f.close();
    // A fresh window, because the first one already applied the earlier layout.
    Principal q(env);
    env.prompts.clear();
    QVERIFY(q.w.FormShow());
    QCOMPARE(env.prompts.texts(),
             QStringList{QStringLiteral("El archivo dbgArchivos.ini no contiene una configuración de grilla válida.")});
    QVERIFY(!q.w.grilla()->isColumnHidden(1));
}

// With the connection closed and a wrong password in the environment, FormShow cannot reconnect.
// It returns false, hides the already shown window and prompts about the connection.
void TestMainWindow::databaseThatDoesNotOpenClosesTheWindow()
{
    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    qputenv("TOLVEX_DATABASE_PASSWORD", "otra clave");
    Principal p(env);
    p.w.show();
    const bool ok = p.w.FormShow();
    // Unset before any check, because a failing QVERIFY returns early and would otherwise leave
    // the wrong password for the following tests.
    qunsetenv("TOLVEX_DATABASE_PASSWORD");
    QVERIFY(!ok);
    QVERIFY(!p.w.isVisible());
    QVERIFY(env.prompts.lastText().startsWith(QStringLiteral("Hay problemas para conectarse a la base de datos")));
}

// The proposed harvest runs from the previous year to the current one through November 30 and
// switches to the current and next year from December 1; those two rows bracket the turnover.
void TestMainWindow::proposedCampaign_data()
{
    QTest::addColumn<QDate>("hoy");
    QTest::addColumn<QString>("cosecha");
    QTest::newRow("January") << QDate(2026, 1, 1) << "2025/2026";
    QTest::newRow("first of November") << QDate(2026, 11, 1) << "2025/2026";
    QTest::newRow("end of November") << QDate(2026, 11, 30) << "2025/2026";
    QTest::newRow("mid-November, another year") << QDate(2031, 11, 15) << "2030/2031";
    QTest::newRow("October") << QDate(2026, 10, 31) << "2025/2026";
    QTest::newRow("first of December") << QDate(2026, 12, 1) << "2026/2027";
    QTest::newRow("last day of the year") << QDate(2026, 12, 31) << "2026/2027";
}

void TestMainWindow::proposedCampaign()
{
    QFETCH(QDate, hoy);
    QFETCH(QString, cosecha);
    QCOMPARE(MainStore::cosechaPropuesta(hoy), cosecha);
}

// Creates the QApplication the widget tests need and runs the private slots in declaration order.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
