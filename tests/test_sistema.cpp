// The system window through clicks: backup and restore with their dialogs and messages, the
// temporary folder, the tracing switch and the about box.
#include "store/clavebase.h"
#include "support/testenv.h"
#include "system/respaldo.h"
#include "system/ui/tfsistema.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Looks up a descendant of w by object name and type. A missing one ends the whole run through
// qFatal, so a renamed or retyped widget fails at once instead of handing a null pointer to the
// caller.
template <typename T> T *hijo(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no child %s", qPrintable(name));
    return c;
}

// Clicks the named widget with the left button at a point inside it. mods lets a caller hold keys,
// as the about box test does with Shift to get its longer text.
void clic(QWidget *w, const char *name, Qt::KeyboardModifiers mods = {})
{
    QWidget *b = hijo<QWidget>(w, QLatin1String(name));
    // A check box takes clicks on its box and caption only.
    const QPoint at = qobject_cast<QCheckBox *>(b) ? QPoint(8, b->height() / 2) : b->rect().center();
    QTest::mouseClick(b, Qt::LeftButton, mods, at);
}

// Writes data to path, replacing any earlier content; the file is closed when f leaves scope. A
// failed open records a failure and returns from this helper only, so the caller goes on.
void escribir(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Holder names sorted by the first selected column, so a test compares the set of holders without
// depending on insertion order.
QStringList titulares(Db &db)
{
    QStringList r;
    for (const QVariantList &row : db.query(QStringLiteral("SELECT TitularNombre FROM Titulares ORDER BY 1")).rows)
        r << row.value(0).toString();
    return r;
}

// The window with its reconnection counted, shown as the user sees it.
struct Ventana {
    // The window keeps a pointer to this Ventana through the lambda, and env must outlive it since
    // each reconnection goes through env.td. QVERIFY here returns only from the constructor when
    // the window is never exposed.
    explicit Ventana(TestEnv &env) : w(env.ctx)
    {
        w.conectar = [this, &env] {
            ++conexiones;
            return env.td->ConectarBase();
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    TFSistema w;
    // Counts each call the window makes to its conectar hook; tests read it to tell whether an
    // action reconnected the database.
    int conexiones = 0;
};

} // namespace

// Each slot builds its own TestEnv, so no database, folder or queued prompt answer carries over
// between tests.
class TestSistema : public QObject
{
    Q_OBJECT
  private slots:
    void guardarYRecuperar();
    void recuperarRechazada();
    void recuperarNoConfirmada_data();
    void recuperarNoConfirmada();
    void borrarTemporales();
    void depuracionWS();
    void acercaDe();
    void registrarTitular_data();
    void registrarTitular();
    void claveDeRecuperacion();
    void recuperarDeOtraPC();
};

void TestSistema::guardarYRecuperar()
{
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    Ventana v(env);
    const QString destino = env.dataDir() + QStringLiteral("/Copia de seguridad Tolvex.tolvex");

    // Prompt answers are queued before the click and consumed in the order the prompts appear;
    // here the save dialog takes the destination path.
    env.prompts.answer(destino);
    clic(&v.w, "butGuardar");
    // Two prompts: the save dialog at index 0 and the closing message at index 1.
    QCOMPARE(env.prompts.shown.size(), 2);
    const Shown &dlg = env.prompts.shown.at(0);
    QCOMPARE(dlg.kind, QStringLiteral("save"));
    QCOMPARE(dlg.dialog.title, QStringLiteral("Guardar copia de seguridad"));
    QCOMPARE(dlg.dialog.fileName, QStringLiteral("Copia de seguridad Tolvex"));
    QCOMPARE(dlg.dialog.defaultExt, QStringLiteral("tolvex"));
    QCOMPARE(dlg.dialog.filter, QStringLiteral("Copia de seguridad Tolvex (*.tolvex)|*.tolvex"));
    QCOMPARE(env.prompts.shown.at(1).title, QStringLiteral("Atención"));
    QCOMPARE(env.prompts.shown.at(1).icon, Icon::Information);
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Copia de seguridad finalizada."));
    QVERIFY(QFile::exists(destino));
    // One reconnection after the backup, and the database is open again when the click returns;
    // the progress bar is hidden and every busy indicator begun was ended, leaving the depth at 0.
    QCOMPARE(v.conexiones, 1);
    QVERIFY(env.db().isOpen());
    QVERIFY(!hijo<QProgressBar>(&v.w, QStringLiteral("AbMeter2"))->isVisible());
    QCOMPARE(env.prompts.busyDepth, 0);
    // The log of the backup went into the archive's source folder.
    QVERIFY(!QDir(env.ctx.folders.log).entryList({QStringLiteral("*.txt")}).isEmpty());

    // A holder added after the backup; its absence after the restore shows the data came from the
    // archive.
    addTitular(env.db(), QStringLiteral("Agregado después"), QStringLiteral("20-22222222-3"));
    env.prompts.clear();
    // Three answers for the restore: Yes to the warning, the chosen file for the open dialog, Yes
    // to the confirmation.
    env.prompts.answer(true);
    env.prompts.answer(QStringList{destino});
    env.prompts.answer(true);
    clic(&v.w, "butRecuperar");
    // Four prompts are shown but texts() holds three; the open dialog at index 1 is checked by its
    // title instead.
    QCOMPARE(
        env.prompts.texts(),
        (QStringList{QStringLiteral("IMPORTANTE: la recuperación de la copia de seguridad reemplazará todos los datos "
                                    "actuales, ¿desea continuar?"),
                     QStringLiteral("¿Confirma la recuperación del archivo seleccionado? Todos los datos actuales "
                                    "serán reemplazados"),
                     QStringLiteral("Copia de seguridad recuperada.")}));
    QCOMPARE(env.prompts.shown.at(0).icon, Icon::Warning);
    QCOMPARE(env.prompts.shown.at(1).dialog.title, QStringLiteral("Recuperar copia de seguridad"));
    QCOMPARE(env.prompts.shown.at(2).icon, Icon::Question);
    QCOMPARE(env.prompts.shown.at(3).icon, Icon::Information);
    // The backup reconnected once and the restore once more, giving 2.
    QCOMPARE(v.conexiones, 2);
    QCOMPARE(titulares(env.db()), QStringList{QStringLiteral("Acopio Norte")});
}

void TestSistema::recuperarRechazada()
{
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    Ventana v(env);
    // Content that is not an archive; the same three answers lead the restore up to reading it.
    const QString archivo = env.dataDir() + QStringLiteral("/vacia.tolvex");
    escribir(archivo, "no es una copia");
    env.prompts.answer(true);
    env.prompts.answer(QStringList{archivo});
    env.prompts.answer(true);
    clic(&v.w, "butRecuperar");
    // The refusal is a warning. The count is 1 although the restore failed, and the holder list is
    // unchanged.
    QCOMPARE(env.prompts.shown.last().icon, Icon::Warning);
    QCOMPARE(env.prompts.lastText(),
             QStringLiteral("La copia de seguridad no puede ser restaurada.\r\nEl archivo no es "
                            "una copia de seguridad de Tolvex."));
    QCOMPARE(v.conexiones, 1);
    QCOMPARE(titulares(env.db()), QStringList{QStringLiteral("Acopio Norte")});
}

void TestSistema::recuperarNoConfirmada_data()
{
    // Each row gives the queued answers and how many prompts appear before the restore stops: No
    // at the warning stops after 1, an empty file list counts as cancelled after 2, No at the
    // confirmation stops after 3.
    QTest::addColumn<QVariantList>("respuestas");
    QTest::addColumn<int>("mostrados");
    QTest::newRow("No a la advertencia") << QVariantList{false} << 1;
    QTest::newRow("diálogo cancelado") << QVariantList{true, QStringList()} << 2;
    QTest::newRow("No a la confirmación") << QVariantList{true, QStringList{QStringLiteral("x.tolvex")}, false} << 3;
}

void TestSistema::recuperarNoConfirmada()
{
    QFETCH(QVariantList, respuestas);
    QFETCH(int, mostrados);
    TestEnv env;
    QVERIFY(env.open());
    Ventana v(env);
    for (const QVariant &r : respuestas)
        env.prompts.answer(r);
    clic(&v.w, "butRecuperar");
    QCOMPARE(env.prompts.shown.size(), mostrados);
    // No row reconnects and the database stays open, so a stopped restore leaves the connection as
    // it was.
    QCOMPARE(v.conexiones, 0);
    QVERIFY(env.db().isOpen());
}

void TestSistema::borrarTemporales()
{
    TestEnv env;
    QVERIFY(env.open());
    const QString temp = env.ctx.folders.temp;
    // The folder value ends in a separator, so names are appended directly. The listing checked
    // after the click includes hidden files, so the dot file must go too; the subfolder is not
    // among the listed entries.
    escribir(temp + QStringLiteral("tra.ini"), "[CUIT 20123456786]\r\n");
    escribir(temp + QStringLiteral("Carta de Porte 1.pdf"), "%PDF");
    escribir(temp + QStringLiteral(".oculto"), "x");
    QDir().mkpath(temp + QStringLiteral("sub"));
    // A filled ticket, so its clearing by the same click can be checked.
    env.ctx.ticket.token = QStringLiteral("token");
    env.ctx.ticket.sign = QStringLiteral("sign");
    Ventana v(env);
    clic(&v.w, "butTemp");
    QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!env.ctx.ticket.isValid());
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.shown.first().title, QStringLiteral("Información"));
    QCOMPARE(env.prompts.shown.first().icon, Icon::Information);
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Los archivos temporales han sido borrados con éxito"));
}

void TestSistema::depuracionWS()
{
    TestEnv env;
    QVERIFY(env.open());
    {
        // The first window lives in its own block and is destroyed before the second opens; the
        // switch's state passes between them through env.ctx.trazaWS.
        Ventana v(env);
        auto *chk = hijo<QCheckBox>(&v.w, QStringLiteral("chkTraceWS"));
        QCOMPARE(chk->text(), QStringLiteral("Depuración de WS"));
        QVERIFY(!chk->isChecked());
        clic(&v.w, "chkTraceWS");
        QVERIFY(env.ctx.trazaWS);
    }
    // The next opening shows the switch as the run left it; clearing the tick clears it.
    Ventana v(env);
    auto *chk = hijo<QCheckBox>(&v.w, QStringLiteral("chkTraceWS"));
    QVERIFY(chk->isChecked());
    clic(&v.w, "chkTraceWS");
    QVERIFY(!env.ctx.trazaWS);
}

void TestSistema::acercaDe()
{
    TestEnv env;
    QVERIFY(env.open());
    Ventana v(env);
    // Read before the click so both expected texts use the same address. The product name is
    // followed by a lone \r, other lines end with \r\n.
    const QString web = env.ctx.config.makerWebAddress();
    clic(&v.w, "butAcerca");
    QCOMPARE(env.prompts.shown.last().title, QStringLiteral("Acerca de Tolvex"));
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Tolvex 4 - Administrador de Cartas de Porte\rVersión ") +
                                         env.ctx.version + QStringLiteral("\r\n") + web);
    // With Shift held the text adds a fixed suffix to the version and the folder paths; short
    // Appdata is expected to equal the data folder itself.
    clic(&v.w, "butAcerca", Qt::ShiftModifier);
    const Folders &f = env.ctx.folders;
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Tolvex 4 - Administrador de Cartas de Porte\rVersión ") +
                                         env.ctx.version + QStringLiteral(" - 20210315\r\n") + web +
                                         QStringLiteral("\r\n\r\nAppdata: ") + f.datos +
                                         QStringLiteral("\r\nshort Appdata: ") + f.datos +
                                         QStringLiteral("\r\npathTEMP: ") + f.temp + QStringLiteral("\r\npathAUX: ") +
                                         f.cpaux + QStringLiteral("\r\npathDB: ") + f.adodb + QStringLiteral("\r\n"));
    QCOMPARE(hijo<QPushButton>(&v.w, QStringLiteral("butSalir"))->text(), QStringLiteral("Salir"));
    // Salir hides the window.
    clic(&v.w, "butSalir");
    QVERIFY(!v.w.isVisible());
}

namespace
{

// Runs f on the modal dialog with that object name once it is shown.
void cuandoAparezca(const QString &name, std::function<void(QWidget *)> f)
{
    // The timer has no parent and disposes of itself after its first match. Polling every 10 ms is
    // needed because the click that opens a modal dialog does not return until the dialog closes;
    // the timer's events are handled inside the dialog's own loop.
    auto *t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, name, f] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->objectName() != name)
            return;
        t->stop();
        t->deleteLater();
        // deleteLater defers the deletion to the event loop, so the captured name and f stay valid
        // while f runs; f may itself schedule another watcher.
        f(w);
    });
    t->start();
}

} // namespace

void TestSistema::registrarTitular_data()
{
    QTest::addColumn<bool>("acepta");
    QTest::newRow("Aceptar") << true;
    QTest::newRow("Cancelar") << false;
}

// "Registrar nuevo Titular": the new-holder dialog, then the main window's holder list is told.
void TestSistema::registrarTitular()
{
    // acepta picks Aceptar or Cancelar in the new-holder dialog.
    QFETCH(bool, acepta);
    TestEnv env;
    QVERIFY(env.open());
    Ventana v(env);
    int avisos = 0;
    // The window calls this hook when holders change; avisos counts the calls.
    v.w.titularesCambiados = [&] { ++avisos; };
    QCOMPARE(hijo<QPushButton>(&v.w, QStringLiteral("butRegistrar"))->text(),
             QStringLiteral("Registrar nuevo Titular"));
    // Scheduled before the click because clic blocks while the dialog is modal.
    cuandoAparezca(QStringLiteral("TFNuevoTitular"), [&](QWidget *dlg) {
        if (!acepta) {
            dlg->findChild<QPushButton *>(QStringLiteral("butCancelar"))->click();
            return;
        }
        QTest::keyClicks(dlg->findChild<QLineEdit *>(QStringLiteral("edtRazonSocial")), QStringLiteral("Acopio Sur"));
        auto *cuit = dlg->findChild<QLineEdit *>(QStringLiteral("edtCUIT"));
        // The caret is put at the start before typing; the eleven digits typed are stored with
        // dashes, as the final check shows.
        cuit->setFocus();
        cuit->setCursorPosition(0);
        QTest::keyClicks(cuit, QStringLiteral("20123456786"));
        // The next dialog opens during the Aceptar click itself, so its watcher must exist before
        // that click; it is answered No.
        cuandoAparezca(QStringLiteral("TFTipoCP"),
                       [](QWidget *tipo) { tipo->findChild<QPushButton *>(QStringLiteral("butNo"))->click(); });
        dlg->findChild<QPushButton *>(QStringLiteral("butAceptar"))->click();
    });
    clic(&v.w, "butRegistrar");
    // Cancelling stores nothing and sends no notice; accepting stores one holder and notifies
    // once.
    QCOMPARE(titulares(env.db()), acepta ? QStringList{QStringLiteral("Acopio Sur")} : QStringList());
    QCOMPARE(avisos, acepta ? 1 : 0);
    if (acepta)
        QCOMPARE(env.db().scalar(QStringLiteral("SELECT TitularCUIT FROM Titulares")).toString(),
                 QStringLiteral("20-12345678-6"));
}

// The recovery key is shown only after a question whose default is No.
void TestSistema::claveDeRecuperacion()
{
    TestEnv env;
    QVERIFY(env.open());
    Ventana v(env);
    const QString pregunta =
        QStringLiteral("La clave de recuperación abre la base de datos y sus copias de seguridad en cualquier PC. "
                       "¿Desea verla?");
    // No to the question: only the question is shown, of kind yesno-no and with a warning icon.
    env.prompts.answer(false);
    clic(&v.w, "butClave");
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.shown.at(0).kind, QStringLiteral("yesno-no"));
    QCOMPARE(env.prompts.shown.at(0).icon, Icon::Warning);
    QCOMPARE(env.prompts.lastText(), pregunta);

    env.prompts.clear();
    // Yes: the key follows as a second prompt, its text built from ClaveBase::textoRecuperacion of
    // the current key.
    env.prompts.answer(true);
    clic(&v.w, "butClave");
    QCOMPARE(env.prompts.shown.size(), 2);
    QCOMPARE(env.prompts.shown.at(1).title, QStringLiteral("Clave de recuperación"));
    QCOMPARE(env.prompts.lastText(),
             QStringLiteral("Clave de recuperación de la base de datos:\r\n\r\n") +
                 ClaveBase::textoRecuperacion(env.td->clave()) +
                 QStringLiteral("\r\n\r\nAnótela en papel y guárdela lejos de la PC: con ella una copia de seguridad "
                                "se recupera en otra PC."));
}

// A backup of another PC asks for its recovery key in a hidden input, again after a wrong one;
// cancelled, nothing changes; with the right key the book is restored and keeps that key.
void TestSistema::recuperarDeOtraPC()
{
    TestEnv a, b;
    QVERIFY(a.open());
    addTitular(a.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    // The recovery text of a's key, taken before a disconnects; the archive is then written by
    // Respaldo directly rather than through the window.
    const QString recuperacion = ClaveBase::textoRecuperacion(a.td->clave());
    a.td->Desconectar();
    const QString archivo = a.dataDir() + QStringLiteral("/norte.tolvex");
    Respaldo(a.ctx).guardar(archivo);
    QVERIFY(b.open());
    // b has its own holder, so any change in b's data shows.
    addTitular(b.db(), QStringLiteral("Otra PC"), QStringLiteral("20-12345678-6"));
    Ventana v(b);
    const QString pedido = QStringLiteral(
        "La copia de seguridad no se abre con la clave de esta instalación. Ingrese la clave de recuperación de la "
        "copia:");

    // Yes, the file, Yes, then an empty answer to the hidden key input at index 3, which ends the
    // restore with the refusal message and leaves b's holder in place.
    b.prompts.answer(true);
    b.prompts.answer(QStringList{archivo});
    b.prompts.answer(true);
    b.prompts.answer(QString());
    clic(&v.w, "butRecuperar");
    QCOMPARE(b.prompts.shown.at(3).kind, QStringLiteral("secret"));
    QCOMPARE(b.prompts.shown.at(3).title, QStringLiteral("Clave de recuperación"));
    QCOMPARE(b.prompts.shown.at(3).text, pedido);
    QCOMPARE(b.prompts.lastText(), QStringLiteral("La copia de seguridad no puede ser restaurada.\r\nLa base de datos "
                                                  "de la copia no se abre con la clave de esta instalación."));
    QCOMPARE(titulares(b.db()), QStringList{QStringLiteral("Otra PC")});

    b.prompts.clear();
    b.prompts.answer(true);
    b.prompts.answer(QStringList{archivo});
    b.prompts.answer(true);
    // A wrong key of 64 letters asks again at index 4; the recovery text in lower case is then
    // accepted, so the entry ignores case.
    b.prompts.answer(QString(64, QLatin1Char('A')));
    b.prompts.answer(recuperacion.toLower());
    clic(&v.w, "butRecuperar");
    QCOMPARE(b.prompts.shown.at(3).kind, QStringLiteral("secret"));
    QCOMPARE(b.prompts.shown.at(4).kind, QStringLiteral("secret"));
    QCOMPARE(b.prompts.lastText(), QStringLiteral("Copia de seguridad recuperada."));
    QCOMPARE(titulares(b.db()), QStringList{QStringLiteral("Acopio Norte")});
    // Checked through b's key: its recovery text now equals the one taken from a.
    QCOMPARE(ClaveBase::textoRecuperacion(b.td->clave()), recuperacion);
}

// QTEST_MAIN builds a QApplication, which the widgets here need.
QTEST_MAIN(TestSistema)
#include "test_sistema.moc"
