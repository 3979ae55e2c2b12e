// The keyboard road of a clerk who types fast and presses Enter out of habit: Enter in every box
// of both waybill editors and in the holders table stores, sends and deletes nothing; the
// desktop's questions answer No to Enter. What the clerk chose is what is stored and loaded: the
// postal code typed in the place dialog, the quality of a stored waybill, a copy without the
// unloading quota and reference rate of the waybill copied.
#include "support/entrada.h"
#include "support/testenv.h"

#include "afip/ui/tftablatitulares.h"
#include "base/ui/qtprompts.h"
#include "tables/ui/tffiltro.h"
#include "waybill/editorcp.h"
#include "waybill/ui/tfnuevacp.h"
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tftipocp.h"
#include "widgets/dbgrid.h"
#include "widgets/lookupcombo.h"
#include "widgets/tfagregadireccion.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Builds a small white grayscale PNG of 8 by 4 pixels in memory, so the fixture's blank row
// carries real image bytes in both of its image columns.
QByteArray png()
{
    QImage img(8, 4, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// Finds a child of type T by object name. A missing control stops the whole run through qFatal
// rather than failing one check, and the message names the control.
template <typename T> T *w(QWidget *p, const char *name)
{
    T *x = p->findChild<T *>(QLatin1String(name));
    if (!x)
        qFatal("missing control %s", name);
    return x;
}

// A file of blanks of either form model, a few parties and places.
struct Fixture {
    TestEnv env;
    // Row ids of what the constructor inserts. They stay -1 when env.open() fails, because the
    // constructor then returns before any insert.
    qint64 titular = -1, archivo = -1, blanco = -1, campo = -1, puerto = -1;
    // Picks the earlier form model. The file row then gets a null model, and editor() builds a
    // TFNuevaCP instead of a TFNuevaCPNueva.
    bool anterior = false;

    // Inserts one holder and makes it the context's current holder. It also inserts one file of
    // waybill blanks with one unprocessed blank (processed 0, state -1) and one intermediary,
    // driver, origin and destination. campo and puerto keep the origin and destination ids, so a
    // test can find places added later by a greater id.
    explicit Fixture(bool modeloAnterior) : anterior(modeloAnterior)
    {
        if (!env.open())
            return;
        Db &db = env.db();
        titular = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        env.ctx.nTitular = titular;
        db.exec(QStringLiteral("UPDATE Estado SET EstadoTitular='Agro Sur SA', EstadoDistancias=0"));
        // The model column is left null for the earlier model and set to a fixed code for the
        // current one; the blank below belongs to this file.
        db.exec(QStringLiteral(
                    "INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) "
                    "VALUES ('lote.pdf', '2021-05-01', ?, ?)"),
                {titular, anterior ? QString() : QStringLiteral("201707")});
        archivo = db.lastInsertId();
        db.exec(QStringLiteral(
                    "INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, "
                    "CPxArchivoImgCP, CPxArchivoImgCEE, CPxArchivoEstablecimiento, CPxArchivoProcesada, "
                    "CPxArchivoEstado) VALUES (?, '000012345678', '71234567890123', '31/12/2021', ?, ?, '0', 0, -1)"),
                {archivo, png(), png()});
        blanco = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO Intermediarios (IntermediarioNombre, IntermediarioCUIT) VALUES "
                               "('Acopio Norte', '20-12345678-6')"));
        db.exec(QStringLiteral("INSERT INTO Choferes (ChoferNombre, ChoferCUIT, ChoferCamion, ChoferAcoplado) VALUES "
                               "('Juan Perez', '20-22222222-3', 'AB123CD', 'ABC123')"));
        db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion) VALUES ('Campo La Loma')"));
        campo = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre) VALUES ('Puerto Quequen')"));
        puerto = db.lastInsertId();
    }

    // Stores a waybill straight into CP without the editor. The blank and holder ids always come
    // first, then the given columns in the map's key order, with one placeholder per column.
    // Example: a map of three columns yields five names and "?,?,?,?,?".
    qint64 guardarCP(const QVariantMap &cols)
    {
        QStringList names{QStringLiteral("CPArchivoID"), QStringLiteral("CPTitularID")};
        QVariantList values{blanco, titular};
        for (auto it = cols.begin(); it != cols.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        env.db().exec(QStringLiteral("INSERT INTO CP (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                          QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
                      values);
        return env.db().lastInsertId();
    }

    // With a correction id, the editor gets only the fixture's blank and loads that stored
    // waybill. With 0, it gets the file's available blanks, file name and harvest, as for a new
    // waybill. FormShow runs before return, so the editor comes back filled but not yet shown.
    std::unique_ptr<TFNuevaCPNueva> editor(qint64 correccion = 0)
    {
        std::unique_ptr<TFNuevaCPNueva> ed;
        if (anterior)
            ed = std::make_unique<TFNuevaCP>(env.ctx);
        else
            ed = std::make_unique<TFNuevaCPNueva>(env.ctx);
        if (correccion) {
            ed->setBlancos(blancoPorId(env.db(), blanco));
            ed->setCorreccion(correccion);
        } else {
            ed->setBlancos(blancosDisponibles(env.db(), archivo));
            ed->setArchivo(QStringLiteral("lote.pdf"));
            ed->setCosecha(QStringLiteral("2021/2022"));
        }
        ed->FormShow();
        return ed;
    }

    // The table name is appended to the SQL text as it is, so callers pass a literal table name.
    int filas(const char *tabla) { return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt(); }
};

// Waits up to 10 seconds for the window to become active. Keys sent before then may reach no
// widget, so each test checks this result first.
bool mostrar(QWidget *v)
{
    v->show();
    QApplication::setActiveWindow(v);
    return QTest::qWaitForWindowActive(v, 10000);
}

// Closes every modal window that opens over `ventana` while the guard lives, and keeps its title:
// a stray key that opens one (the COT window, the quota form) is caught instead of hanging.
class Vigia
{
  public:
    // Polls every 30 ms instead of waiting for a signal. A modal loop started by a key press
    // blocks the test's own code until that modal closes, so only a timer firing inside that loop
    // can close it. The guarded window itself and hidden widgets are ignored.
    explicit Vigia(QWidget *ventana) : ventana_(ventana)
    {
        QObject::connect(&t_, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == ventana_ || !m->isVisible())
                return;
            // Title and object name together, so a failing comparison says which window opened.
            abiertas << m->windowTitle() + QStringLiteral(" (") + m->objectName() + QLatin1Char(')');
            // Dialogs are rejected, so their exec() returns as cancelled; other modal widgets are
            // closed.
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
            else
                m->close();
        });
        t_.start(30);
    }
    QStringList abiertas;

  private:
    QWidget *ventana_;
    // The timer is a member, so it stops with the guard and covers only the scope the guard lives
    // in.
    QTimer t_;
};

// The boxes of the window the clerk can type in: line edits, lists, dates.
QList<QWidget *> cajas(QWidget *v)
{
    // Only visible, enabled, focusable boxes are kept. Boxes on hidden tab pages are left out,
    // which is why the editor test switches pages before calling this.
    QList<QWidget *> out;
    for (QWidget *c : v->findChildren<QWidget *>()) {
        const bool caja =
            qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c) || qobject_cast<QAbstractSpinBox *>(c);
        // A line edit inside a list or a date box is that box.
        if (!caja || qobject_cast<QComboBox *>(c->parentWidget()) ||
            qobject_cast<QAbstractSpinBox *>(c->parentWidget()))
            continue;
        if (c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus)
            out << c;
    }
    return out;
}

// Runs f on the modal window of type T once it is the active one.
template <typename T> void enModal(std::function<void(T *)> f)
{
    // Polls every 20 ms until the active modal is a visible T. It must be armed before the call
    // that opens the modal, because that call blocks in its own event loop and the queued timer
    // fires inside it. If no such modal ever appears, it keeps retrying.
    QTimer::singleShot(20, [f] {
        T *m = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!m || !m->isVisible()) {
            enModal<T>(f);
            return;
        }
        f(m);
    });
}

} // namespace

// QTest runs each private slot as a case. A slot ending in _data feeds its rows to the slot of the
// same name without the suffix.
class TestTeclado : public QObject
{
    Q_OBJECT

  private slots:
    // Enter in every box of the editor, on every page: nothing stored, no blank used, no window
    // opened (COT, quota form), no question asked; the editor stays open.
    void enterEnElEditor_data()
    {
        QTest::addColumn<bool>("anterior");
        QTest::newRow("modelo actual") << false;
        QTest::newRow("modelo anterior") << true;
    }
    void enterEnElEditor()
    {
        QFETCH(bool, anterior);
        Fixture f(anterior);
        auto ed = f.editor();
        QVERIFY(mostrar(ed.get()));
        // A default or auto-default button would be clicked by Return in any box, so none may
        // exist. This is checked before any key is sent.
        for (QPushButton *b : ed->findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        Vigia vigia(ed.get());
        auto *pag = w<QTabWidget>(ed.get(), "pagCP");
        int probadas = 0;
        for (int p = 0; p < pag->count(); ++p) {
            pag->setCurrentIndex(p);
            QCoreApplication::processEvents();
            for (QWidget *c : cajas(ed.get())) {
                // Line edits are clicked near their left edge to take focus as the clerk's mouse
                // would; the other boxes get keyboard focus.
                if (auto *e = qobject_cast<QLineEdit *>(c); e && !qobject_cast<QComboBox *>(c->parentWidget()))
                    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(4, e->height() / 2));
                else
                    c->setFocus(Qt::TabFocusReason);
                // Both keys are sent, since a widget may handle Qt::Key_Return and keypad
                // Qt::Key_Enter separately.
                QTest::keyClick(c, Qt::Key_Return);
                QTest::keyClick(c, Qt::Key_Enter, Qt::KeypadModifier);
                ++probadas;
            }
        }
        // Lets queued events and the guard's 30 ms timer run, so a window opened by the last key
        // is still caught.
        QTest::qWait(100);
        // Fails the test if too few boxes were found, for example after the pages or controls
        // change, so a run that typed almost nothing cannot pass.
        QVERIFY(probadas > 20);
        QCOMPARE(vigia.abiertas, QStringList());
        QCOMPARE(f.filas("CP"), 0);
        // The blank keeps the -1 state it was inserted with, so Enter did not mark it used.
        QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT CPxArchivoEstado FROM CPxArchivo")).toInt(), -1);
        // Information messages are allowed; only a yes/no or ok/cancel question fails the test.
        for (const Shown &s : f.env.prompts.shown)
            QVERIFY2(s.kind != QLatin1String("yesno") && s.kind != QLatin1String("okcancel"), qPrintable(s.text));
        QVERIFY(ed->isVisible());
    }

    // The holders table: Enter on the grid, twice, deletes nobody and asks nothing.
    void enterEnTitulares()
    {
        TestEnv env;
        QVERIFY(env.open());
        addTitular(env.db(), QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        addTitular(env.db(), QStringLiteral("Agro Norte SA"), QStringLiteral("20-12345678-6"));
        TFTablaTitulares t(env.ctx);
        QVERIFY(mostrar(&t));
        for (QPushButton *b : t.findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        Vigia vigia(&t);
        auto *grid = w<DbGrid>(&t, "dbgTitulares");
        // Clicking the first cell gives the grid a current row for Enter to act on.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(100);
        QCOMPARE(vigia.abiertas, QStringList());
        // Both holders added above are still there.
        QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Titulares")).toInt(), 2);
        QVERIFY(env.prompts.shown.isEmpty());
        QVERIFY(t.isVisible());
    }

    // The desktop's questions: Enter answers No (Cancelar); "Sí" takes a deliberate act.
    void preguntasPorDefectoNo()
    {
        QWidget padre;
        QtPrompts p(&padre);
        QString boton;
        // Records the default button's text and then presses Return. It is armed again before each
        // question, since each ask blocks until its box closes.
        const auto enter = [&boton] {
            enModal<QMessageBox>([&boton](QMessageBox *m) {
                boton = m->defaultButton() ? m->defaultButton()->text() : QString();
                QTest::keyClick(m, Qt::Key_Return);
            });
        };
        enter();
        QVERIFY(!p.askYesNo(QStringLiteral("Atención"), QStringLiteral("¿Confirma la eliminación?"), Icon::Warning));
        QCOMPARE(boton, QStringLiteral("&No"));
        enter();
        QVERIFY(!p.askOkCancel(QStringLiteral("Atención"), QStringLiteral("¿desea continuar?"), Icon::Warning));
        QCOMPARE(boton, QStringLiteral("Cancelar"));
        // Alt+S presses the button whose mnemonic is S, and askYesNo then returns true.
        enModal<QMessageBox>([](QMessageBox *m) { QTest::keyClick(m, Qt::Key_S, Qt::AltModifier); });
        QVERIFY(p.askYesNo(QStringLiteral("Atención"), QStringLiteral("¿Confirma?"), Icon::Question));
    }

    // "Tipo de Carta de Porte": Return on the focused button answers as its click (the choice of
    // form stores nothing).
    void tipoDeCartaConEnter()
    {
        ScriptedPrompts p;
        // Each answer gets a fresh dialog; the result must be true only for butSi.
        for (const char *boton : {"butNo", "butSi"}) {
            TFTipoCP t(p);
            QVERIFY(mostrar(&t));
            auto *b = w<QPushButton>(&t, boton);
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key_Return);
            QVERIFY(t.contestado());
            QCOMPARE(t.respuesta(), QByteArray(boton) == "butSi");
        }
    }

    // "Filtro por fecha" only filters: Enter in a date is "Filtrar".
    void filtroPorFechaConEnter()
    {
        TFFiltroFecha f(QDate(2021, 1, 1), QDate(2021, 1, 31));
        QVERIFY(mostrar(&f));
        auto *desde = w<QDateEdit>(&f, "dtpDesde");
        desde->setFocus(Qt::TabFocusReason);
        QTest::keyClick(desde, Qt::Key_Return);
        // Return in the date box accepts the dialog and hides it.
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(!f.isVisible());
    }

    // No program to open a document: the clerk is told so, with the file's full path.
    void sinProgramaParaAbrir()
    {
        // The directory and the fake opener in it are removed when the test ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile abridor(dir.filePath(QStringLiteral("xdg-open")));
        QVERIFY(abridor.open(QIODevice::WriteOnly));
        abridor.write("#!/bin/sh\nexit 3\n"); // what xdg-open answers when no program takes the file
        abridor.close();
        // The owner execute bit lets the shell run the script found first on PATH.
        abridor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8() + ':' + path);
        // PATH is restored on every exit from the test, including a failed check that returns
        // early.
        const auto restaurar = qScopeGuard([path] { qputenv("PATH", path); });
        const QString pdf = dir.filePath(QStringLiteral("Carta de Porte 1.pdf"));
        QWidget padre;
        QtPrompts p(&padre);
        QString texto;
        // Armed before the call: it keeps the message text and accepts the box, so openWithSystem
        // can return.
        enModal<QMessageBox>([&texto](QMessageBox *m) {
            texto = m->text();
            m->accept();
        });
        QVERIFY(!p.openWithSystem(pdf));
        // The path is followed by two CRLF pairs and then the advice text.
        QCOMPARE(texto, QStringLiteral("No hay un programa instalado para abrir ") + pdf +
                            QStringLiteral("\r\n\r\nInstale un lector de PDF (o el programa que corresponda) o abra "
                                           "el archivo desde esa ubicación."));
    }

    // "[Agregar...]" in the editor's origin and destination look-ups: the place dialog's postal
    // code is stored with the place, with the other boxes it shows.
    void lugarNuevoConCodigoPostal()
    {
        Fixture f(false);
        auto ed = f.editor();
        QVERIFY(mostrar(ed.get()));
        // Fills the place dialog when it opens. The establishment box gets "44" only if it is
        // visible. Return in the postal code box must leave the dialog open, and the click on
        // Button1 ends it.
        const auto completar = [](const QString &direccion, const QString &cp) {
            enModal<TFAgregaDireccion>([direccion, cp](TFAgregaDireccion *d) {
                QTest::keyClicks(w<QPlainTextEdit>(d, "edtDireccion"), direccion);
                if (auto *e = d->findChild<QLineEdit *>(QStringLiteral("edtEstablecimiento")); e && e->isVisible())
                    QTest::keyClicks(e, QStringLiteral("44"));
                QTest::keyClicks(w<QLineEdit>(d, "edtCP"), cp);
                QTest::keyClick(w<QLineEdit>(d, "edtCP"), Qt::Key_Return); // no default button: still open
                QVERIFY(d->isVisible());
                QTest::mouseClick(w<QPushButton>(d, "Button1"), Qt::LeftButton);
            });
        };
        // Page 1 holds the origin look-up; the watcher is armed before the list click opens the
        // dialog.
        w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(1);
        completar(QStringLiteral("Ruta 33 km 5"), QStringLiteral("2700"));
        QVERIFY(clicEnLista(w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ"), QStringLiteral("[Agregar...]")));
        // Only rows with an id above the fixture's origin were added by the dialog.
        Rows r = f.env.db().query(QStringLiteral("SELECT ProcedenciaDireccion, ProcedenciaCP, "
                                                 "ProcedenciaEstablecimiento FROM Procedencias WHERE ProcedenciaID>?"),
                                  {f.campo});
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("Ruta 33 km 5"));
        QCOMPARE(r.rows[0][1].toString(), QStringLiteral("2700"));
        QCOMPARE(r.rows[0][2].toString(), QStringLiteral("44"));

        w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(2);
        completar(QStringLiteral("Planta Norte"), QStringLiteral("2000"));
        QVERIFY(clicEnLista(w<LookupCombo>(ed.get(), "cmbDireccionDestinoQ"), QStringLiteral("[Agregar...]")));
        r = f.env.db().query(
            QStringLiteral("SELECT LugarDestinoNombre, LugarDestinoCP FROM LugaresDestino WHERE LugarDestinoID>?"),
            {f.puerto});
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("Planta Norte"));
        QCOMPARE(r.rows[0][1].toString(), QStringLiteral("2000"));
    }

    // A stored waybill opened for a correction chooses its stored quality again, in both models;
    // so does a copy.
    void calidadGuardada_data()
    {
        QTest::addColumn<bool>("anterior");
        QTest::addColumn<bool>("corregir");
        QTest::addColumn<int>("calidad");
        // Eight rows: both models, correction or copy, and quality 1 or 0, each named after its
        // case.
        for (bool a : {false, true})
            for (bool c : {true, false})
                for (int q : {1, 0}) {
                    const QString n = QStringLiteral("%1 %2 %3")
                                          .arg(a ? QStringLiteral("anterior") : QStringLiteral("actual"),
                                               c ? QStringLiteral("corregir") : QStringLiteral("copiar"),
                                               q ? QStringLiteral("Conforme") : QStringLiteral("Condicional"));
                    QTest::newRow(qPrintable(n)) << a << c << q;
                }
    }
    void calidadGuardada()
    {
        QFETCH(bool, anterior);
        QFETCH(bool, corregir);
        QFETCH(int, calidad);
        Fixture f(anterior);
        // A stored waybill whose quality is the row's value.
        const qint64 id = f.guardarCP({{QStringLiteral("CPCalidad"), calidad},
                                       {QStringLiteral("CPFechaCarga"), QDate(2021, 5, 3)},
                                       {QStringLiteral("CPCTG"), QStringLiteral("10100001")}});
        std::unique_ptr<TFNuevaCPNueva> ed;
        if (corregir) {
            ed = f.editor(id);
        } else {
            ed = f.editor();
            // Stands in for the dialog that chooses a waybill, returning the stored id, so the
            // copy button loads it with no modal.
            ed->dialogoElegirCP = [id](const QString &) { return std::optional<qint64>(id); };
            QVERIFY(mostrar(ed.get()));
            QTest::mouseClick(w<QPushButton>(ed.get(), "butCopiarCP"), Qt::LeftButton);
        }
        // Quality 1 must check Conforme and 0 Condicional, and valores() must agree with the radio
        // buttons.
        QCOMPARE(w<QRadioButton>(ed.get(), "rbtConforme")->isChecked(), calidad == 1);
        QCOMPARE(w<QRadioButton>(ed.get(), "rbtCondicional")->isChecked(), calidad == 0);
        QCOMPARE(ed->valores().rbtConforme, calidad == 1);
    }

    // "Copiar CP" takes the parties and the rate, not the unloading quota nor the reference rate
    // of the trip copied; a correction keeps them.
    void copiaSinCupoNiTarifaDeReferencia_data()
    {
        QTest::addColumn<bool>("anterior");
        QTest::newRow("modelo actual") << false;
        QTest::newRow("modelo anterior") << true;
    }
    void copiaSinCupoNiTarifaDeReferencia()
    {
        QFETCH(bool, anterior);
        Fixture f(anterior);
        // Stores rate 12.5, reference rate 11.25 and a quota number and date, so each one's
        // absence in the copy can be checked.
        const qint64 id = f.guardarCP({{QStringLiteral("CPTarifa"), 12.5},
                                       {QStringLiteral("CPTarifaReferencia"), 11.25},
                                       {QStringLiteral("CPCupoStaFeNumero"), QStringLiteral("CUPO-77")},
                                       {QStringLiteral("CPCupoStaFeFecha"), QDate(2021, 5, 4)},
                                       {QStringLiteral("CPFechaCarga"), QDate(2021, 5, 3)}});
        auto ed = f.editor();
        ed->dialogoElegirCP = [id](const QString &) { return std::optional<qint64>(id); };
        QVERIFY(mostrar(ed.get()));
        QTest::mouseClick(w<QPushButton>(ed.get(), "butCopiarCP"), Qt::LeftButton);
        // The copied rate shows with two decimals, 12.5 as "12.50". The reference rate box stays
        // empty, and the context's quota number and date are cleared.
        QCOMPARE(w<QLineEdit>(ed.get(), "edtTarifa")->text(), QStringLiteral("12.50"));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtTarRef")->text(), QString());
        QCOMPARE(f.env.ctx.editor.sCupoNumero, QString());
        QVERIFY(!f.env.ctx.editor.dCupoFecha.isValid());

        // A correction of the same waybill on the same context shows 11.25 and the quota again, so
        // only copying drops them.
        auto cor = f.editor(id);
        QCOMPARE(w<QLineEdit>(cor.get(), "edtTarRef")->text(), QStringLiteral("11.25"));
        QCOMPARE(f.env.ctx.editor.sCupoNumero, QStringLiteral("CUPO-77"));
        QCOMPARE(f.env.ctx.editor.dCupoFecha, QDate(2021, 5, 4));
    }
};

// QTEST_MAIN creates the QApplication these widget tests need and runs each private slot.
QTEST_MAIN(TestTeclado)
#include "test_teclado.moc"
