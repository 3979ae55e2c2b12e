// The waybill editor of the current form model: its derived values and look-ups (without
// widgets), and the window's rules on a store built here: one file with one blank, a few
// parties, places and grains, and waybills stored directly in CP.
#include "support/entrada.h"
#include "support/testenv.h"

#include "base/error.h"
#include "tables/verificacuit.h"
#include "waybill/editorcp.h"
#include "waybill/grabarcp.h"
#include "waybill/prepararcp.h"
#include "waybill/ui/tfnuevacpnueva.h"
#include "widgets/lookupcombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Tests the waybill editor, first through its plain helpers (net weight, harvest-season steps, CTG
// digits, the tariff key filter, name-to-id look-ups) and then through the TFNuevaCPNueva window,
// running against a store that Fixture builds afresh for each test. Fixture opens a TestEnv and
// stores a holder, a file with one blank, several parties, one origin and two destinations that
// share a locality, and hides one grain; guardarCP then adds CP rows for the correction tests.
// Each window test builds the editor through Fixture::editor, which hands over the blank list and
// then either a waybill to correct or a file and harvest, and calls FormShow last. The editor's
// dialogs are swapped for lambdas assigned to its dialogo* members. Message boxes and file dialogs
// are recorded in env.prompts and answered from it. The last group shows the window as active and
// drives it with real keys, wheel notches and drop-down clicks.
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

// The store every editor test starts from.
struct Fixture {
    TestEnv env;
    // Every id starts at -1 and keeps that value if env.open() fails, because the constructor
    // returns before storing anything.
    qint64 titular = -1, archivo = -1, blanco = -1;
    qint64 soja = -1, girasol = -1;
    // campo is the only stored origin; puerto and otroPuerto are two destinations in the same
    // locality, so the distances test can have one recorded pair and one unrecorded pair.
    qint64 campo = -1, puerto = -1, otroPuerto = -1;

    // The order of the inserts matters: the file refers to the holder, the blank refers to the
    // file, and each id is read with lastInsertId right after its own insert, before another row
    // is added.
    Fixture()
    {
        if (!env.open())
            return;
        Db &db = env.db();
        titular = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        // The editor takes the holder from the context, which is how apertura finds "Agro Sur SA"
        // and its CUIT in the holder boxes.
        env.ctx.nTitular = titular;
        db.exec(QStringLiteral(
                    "INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) "
                    "VALUES ('lote.pdf', '2021-05-01', ?, '201707')"),
                {titular});
        archivo = db.lastInsertId();
        // The one blank of the file; its number 000012345678 is the only entry apertura expects in
        // cmbCPNumero, and guardarCP ties every stored waybill to it.
        db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, "
                               "CPxArchivoVENC, CPxArchivoImgCP, CPxArchivoImgCEE, CPxArchivoEstablecimiento) "
                               "VALUES (?, '000012345678', '71234567890123', '31/12/2021', ?, ?, '0')"),
                {archivo, png(), png()});
        blanco = db.lastInsertId();
        // The second name contains double quotes, which lets buscarID and apertura show that such
        // a name is found and listed exactly as typed.
        db.exec(QStringLiteral("INSERT INTO Intermediarios (IntermediarioNombre, IntermediarioCUIT) VALUES "
                               "('Acopio Norte', '20-12345678-6'), ('Barraca \"El Sol\"', '30-11111111-1')"));
        // Juan Perez's plates have blanks around them so the tests can check trimming; Sin
        // Patentes has NULL plates, and choosing him must empty the plate boxes.
        db.exec(QStringLiteral(
            "INSERT INTO Choferes (ChoferNombre, ChoferCUIT, ChoferCamion, ChoferAcoplado) VALUES "
            "('Juan Perez', '20-22222222-3', ' AB123CD ', 'ABC123 '), ('Sin Patentes', '20-33333333-4', NULL, NULL)"));
        db.exec(QStringLiteral("INSERT INTO Transportistas (TransportistaNombre, TransportistaCUIT) VALUES ('Fletes "
                               "SRL', '30-44444444-5')"));
        db.exec(QStringLiteral("INSERT INTO Pagadores (PagadorNombre) VALUES ('Pagador Uno')"));
        // Girasol is hidden before any editor is built: apertura expects it to be absent from
        // cmbGrano, and granoOculto expects a stored waybill that uses it to raise a message.
        db.exec(QStringLiteral("UPDATE Granos SET GranoOcultar=1 WHERE GranoNombre='Girasol'"));
        soja = db.scalar(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoNombre='Soja'")).toLongLong();
        girasol = db.scalar(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoNombre='Girasol'")).toLongLong();
        // One locality serves the origin and both destinations, so f.localidad() is also the
        // locality expected in the destination box after Puerto Rosario is picked.
        const qint64 loc = db.scalar(QStringLiteral("SELECT LocalidadID FROM Localidades WHERE LocalidadProvinciaID=1 "
                                                    "AND LocalidadAFIPID>0 LIMIT 1"))
                               .toLongLong();
        // The establishment is stored as ' 123 ' with blanks; the input-path tests expect the
        // editor to show it as "123".
        db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID, "
                               "ProcedenciaEstablecimiento, ProcedenciaRENSPA) VALUES ('Campo La Loma', ?, ' 123 ', "
                               "'01.001.0.00001/01')"),
                {loc});
        campo = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID) VALUES "
                               "('Puerto Quequen', ?)"),
                {loc});
        puerto = db.lastInsertId();
        // A second destination with no recorded distance to campo, used by distancias to trigger
        // the offer to record it.
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID) VALUES "
                               "('Puerto Rosario', ?)"),
                {loc});
        otroPuerto = db.lastInsertId();
    }

    // Returns the locality name of the fixture's origin through a join, read through env.td so the
    // method can stay const; tests compare it with the locality boxes and with what GrabarCP
    // stores.
    QString localidad() const
    {
        return env.td->db()
            .scalar(QStringLiteral("SELECT LocalidadNombre FROM Procedencias JOIN Localidades ON "
                                   "ProcedenciaLocalidadID=LocalidadID WHERE ProcedenciaID=?"),
                    {campo})
            .toString();
    }

    // A stored waybill on the blank, with the columns given (others null).
    qint64 guardarCP(const QVariantMap &cols)
    {
        // Every stored waybill is tied to the fixture's blank and holder, and the caller's columns
        // come after these two.
        QStringList names{QStringLiteral("CPArchivoID"), QStringLiteral("CPTitularID")};
        QVariantList values{blanco, titular};
        // A QVariantMap iterates in key order, so the columns follow alphabetical order and each
        // value stays paired with its name at the same position.
        for (auto it = cols.begin(); it != cols.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        // Column names are joined into the SQL text, while the values are bound through one "?"
        // each; for {CPNumero} the statement is "INSERT INTO CP (CPArchivoID,CPTitularID,CPNumero)
        // VALUES (?,?,?)".
        env.db().exec(QStringLiteral("INSERT INTO CP (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                          QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
                      values);
        // Returns the new CPID, which the correction tests pass to editor().
        return env.db().lastInsertId();
    }

    // A nonzero id opens the editor in correction mode on that stored waybill; zero opens a new
    // waybill on the file's available blanks.
    std::unique_ptr<TFNuevaCPNueva> editor(qint64 correccion = 0)
    {
        auto ed = std::make_unique<TFNuevaCPNueva>(env.ctx);
        if (correccion) {
            // In correction mode the blank list is only the fixture's blank, looked up by id, and
            // setBlancos is called before setCorreccion.
            ed->setBlancos(blancoPorId(env.db(), blanco));
            ed->setCorreccion(correccion);
        } else {
            // For a new waybill the list holds the blanks of the file that are still available;
            // the file name and harvest are what apertura finds in lblArchivo and edtCosecha.
            ed->setBlancos(blancosDisponibles(env.db(), archivo));
            ed->setArchivo(QStringLiteral("lote.pdf"));
            ed->setCosecha(QStringLiteral("2021/2022"));
        }
        // FormShow comes last, after every setter, and does the opening work the tests check, such
        // as clearing state left by an earlier waybill.
        ed->FormShow();
        return ed;
    }
};

// Finds a child control by object name and type. A missing or renamed control ends the whole run
// with qFatal, so no test goes on with a null pointer.
template <typename T> T *w(QWidget *ed, const char *name)
{
    T *x = ed->findChild<T *>(QLatin1String(name));
    if (!x)
        qFatal("missing control %s", name);
    return x;
}

// Chooses an entry of a pick list the way closing its drop-down does.
void elegir(QComboBox *c, const QString &texto)
{
    // QVERIFY2 returns from elegir only; the failure is recorded with the missing text, but the
    // calling test keeps running.
    const int i = c->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    // Opening and closing the popup first makes the following activated look like a choice made in
    // an open drop-down; agregarDesdeLista shows that activated on a list that was never opened
    // opens no quick-add.
    c->showPopup();
    c->hidePopup();
    c->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, the signal the editor acts on, so elegir
    // emits it by hand with the same index.
    emit c->activated(i);
}

// Shows the editor as the main window does, active, so that focus and drop-downs behave.
bool mostrar(QDialog *ed)
{
    // Shows the window and makes it active, then waits up to 10 seconds; callers wrap the result
    // in QVERIFY.
    ed->show();
    QApplication::setActiveWindow(ed);
    return QTest::qWaitForWindowActive(ed, 10000);
}

// Notches of the mouse wheel over a closed list (negative: down the list).
void rueda(QComboBox *c, int pasos)
{
    // The event is aimed at the centre of the combo in local coordinates, and mapToGlobal gives
    // the matching screen position.
    const QPointF p = QPointF(c->rect().center());
    for (int i = 0; i < qAbs(pasos); ++i) {
        // Each event carries an angle delta of 120 on the vertical axis, one standard notch, with
        // no pixel delta; a negative value moves a QComboBox to the next entry, so rueda(c, -3)
        // sends three such events.
        QWheelEvent e(p, c->mapToGlobal(p), QPoint(), QPoint(0, pasos < 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // sendEvent delivers each notch at once, so the combo's current index has already changed
        // when rueda returns.
        QApplication::sendEvent(c, &e);
    }
}

// Lists every entry text in order, the empty entry and "[Agregar...]" included, so a whole list
// can be compared at once.
QStringList items(QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared, and a slot named X_data
// supplies the rows for X; each window test builds its own Fixture, so no store or editor is
// shared between tests.
class TestEditor : public QObject
{
    Q_OBJECT
  private slots:
    // ---- Logic without widgets ----
    void pesoNeto_data();
    void pesoNeto();
    void campanas_data();
    void campanas();
    void ctg_data();
    void ctg();
    void teclaTarifa_data();
    void teclaTarifa();
    void buscarID();

    // ---- The window ----
    void apertura();
    void listaDeNumerosYProductor();
    void eleccionDeParte();
    void agregarDesdeLista();
    void parteInexistente();
    void pesosYPesada();
    void flechasYFiltroDeTarifa();
    void ctgAlSalir();
    void salidasConFoco();
    void correccionSinFecha();
    void correccionCarga();
    void copiaDeCP();
    void granoOculto();
    void agregarProcedencia();
    void distancias();
    void verificarDatosCTG();
    void salirYTraza();
    // Declared last in its group and so run last, even though it is defined after correccionCarga.
    void mostrarEsLaInversaDeValores();

    // ---- Through the user's input path ----
    void direccionesConElMouse_data();
    void direccionesConElMouse();
    void direccionAgregarDesdeLaLista();
    void direccionConFlechasAlSalir();
    void listasConElMouse();
    void agregarNoEsValor();
    void cargaSinDireccion();
    void escapePreguntaAntesDeSalir();
    void sinCUIT();
    void kmYReporteExistente();
};

// Each row gives gross, tare and the expected net text: net is gross minus tare, and an empty or
// blank box counts as zero, so "" and "500" give "-500" and "28000" and " " give "28000".
void TestEditor::pesoNeto_data()
{
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("tara");
    QTest::addColumn<QString>("neto");
    QTest::newRow("both") << "30000"
                          << "12000"
                          << "18000";
    QTest::newRow("gross empty") << ""
                                 << "500"
                                 << "-500";
    // With both boxes empty the result is "0", not an empty text.
    QTest::newRow("both empty") << ""
                                << ""
                                << "0";
    QTest::newRow("tare empty") << "28000"
                                << " "
                                << "28000";
}

void TestEditor::pesoNeto()
{
    QFETCH(QString, bruto);
    QFETCH(QString, tara);
    QFETCH(QString, neto);
    // The result is compared as text, so a negative net keeps its minus sign.
    QCOMPARE(tolvex::pesoNeto(bruto, tara), neto);
}

// A season "A/B" moves both years by one: 2021/2022 has 2020/2021 before it and 2022/2023 after
// it; 1999/2000 shows that the step carries across the century.
void TestEditor::campanas_data()
{
    QTest::addColumn<QString>("cosecha");
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QString>("siguiente");
    QTest::newRow("2021/2022") << "2021/2022"
                               << "2020/2021"
                               << "2022/2023";
    QTest::newRow("across century") << "1999/2000"
                                    << "1998/1999"
                                    << "2000/2001";
    // An empty season gives an empty result in both directions instead of an error.
    QTest::newRow("unreadable stays") << ""
                                      << ""
                                      << "";
}

void TestEditor::campanas()
{
    QFETCH(QString, cosecha);
    QFETCH(QString, anterior);
    QFETCH(QString, siguiente);
    QCOMPARE(campanaAnterior(cosecha), anterior);
    QCOMPARE(campanaSiguiente(cosecha), siguiente);
}

// A CTG is valid with exactly 8 digits; dots are not counted, so "10.234.567" passes. Empty or
// blank-only input also passes, because no CTG has been entered yet.
void TestEditor::ctg_data()
{
    QTest::addColumn<QString>("ctg");
    QTest::addColumn<bool>("valido");
    QTest::newRow("dotted 8 digits") << "10.234.567" << true;
    QTest::newRow("8 digits") << "10234567" << true;
    QTest::newRow("7 digits") << "1234567" << false;
    QTest::newRow("9 digits") << "123456789" << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks only") << "   " << true;
}

void TestEditor::ctg()
{
    QFETCH(QString, ctg);
    QFETCH(bool, valido);
    QCOMPARE(ctgValido(ctg), valido);
}

// Each row gives the text before the key, the key and whether the filter lets it through, with ','
// as the decimal separator: digits pass, a first ',' passes, a second ',' does not, and '.' does
// not because it is not the separator passed in.
void TestEditor::teclaTarifa_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("tecla");
    QTest::addColumn<bool>("acepta");
    QTest::newRow("digit") << "12"
                           << "5" << true;
    QTest::newRow("first separator") << "12"
                                     << "," << true;
    QTest::newRow("second separator") << "12,5"
                                      << "," << false;
    QTest::newRow("other separator") << "12"
                                     << "." << false;
    QTest::newRow("letter") << "12"
                            << "a" << false;
    QTest::newRow("minus") << ""
                           << "-" << false;
    // Backspace always passes, even on text that already has a separator and decimals.
    QTest::newRow("backspace") << "12,5"
                               << "\b" << true;
}

void TestEditor::teclaTarifa()
{
    QFETCH(QString, texto);
    QFETCH(QString, tecla);
    QFETCH(bool, acepta);
    // Only the first character of each row's key is used; "\b" is one character long.
    QCOMPARE(aceptaTeclaTarifa(texto, tecla.at(0), QLatin1Char(',')), acepta);
}

void TestEditor::buscarID()
{
    Fixture f;
    Db &db = f.env.db();
    // The id is read back from the table so the comparison does not depend on the insert order.
    const qint64 barraca =
        db.scalar(
              QStringLiteral("SELECT IntermediarioID FROM Intermediarios WHERE IntermediarioNombre LIKE 'Barraca%'"))
            .toLongLong();
    // A name with double quotes is found as typed; quotes never reach the SQL text.
    QCOMPARE(BuscarID(db, QStringLiteral("Barraca \"El Sol\""), QStringLiteral("Intermediarios"),
                      QStringLiteral("IntermediarioNombre"), QStringLiteral("IntermediarioID")),
             barraca);
    // A name with a quote followed by SQL text is compared as a plain name, so it matches no row
    // and gives -1 instead of the first intermediary.
    QCOMPARE(BuscarID(db, QStringLiteral("x\" OR 1=1 --"), QStringLiteral("Intermediarios"),
                      QStringLiteral("IntermediarioNombre"), QStringLiteral("IntermediarioID")),
             qint64(-1));
    // A null name also gives -1.
    QCOMPARE(BuscarID(db, QString(), QStringLiteral("Intermediarios"), QStringLiteral("IntermediarioNombre"),
                      QStringLiteral("IntermediarioID")),
             qint64(-1));
    // Grains the editor offers: hidden ones still have an AFIP code and are found.
    QCOMPARE(BuscarID(db, QStringLiteral("Soja"), QStringLiteral("Granos"),
                      QStringLiteral("GranoAFIPID>0 AND GranoNombre"), QStringLiteral("GranoID")),
             f.soja);
    // BuscarGranoAFIPID maps a grain name to its AFIP code and gives -1 for a name it cannot find.
    QCOMPARE(BuscarGranoAFIPID(db, QStringLiteral("Soja")), qint64(23));
    QCOMPARE(BuscarGranoAFIPID(db, QStringLiteral("Inexistente")), qint64(-1));
}

void TestEditor::apertura()
{
    Fixture f;
    // Values left by the previous waybill do not reach a new one.
    f.env.ctx.editor.sCTGFechaEmision = QStringLiteral("2021-01-01 10:00:00");
    // Stale values are placed in the shared context before the editor exists, so the checks after
    // f.editor() show that opening a new waybill resets them.
    f.env.ctx.editor.sCupoNumero = QStringLiteral("viejo");
    f.env.ctx.editor.dCupoFecha = QDate(2021, 1, 1);
    f.env.ctx.editor.bProductorNo = true;
    auto ed = f.editor();
    // FormShow left the CTG issue date and the quota number empty, the quota date null and
    // "Productor No" off.
    QCOMPARE(f.env.ctx.editor.sCTGFechaEmision, QString());
    QCOMPARE(f.env.ctx.editor.sCupoNumero, QString());
    QVERIFY(f.env.ctx.editor.dCupoFecha.isNull());
    QVERIFY(!f.env.ctx.editor.bProductorNo);
    // One blank: one entry, selected, and the editor stands on it.
    auto *num = w<QComboBox>(ed.get(), "cmbCPNumero");
    QCOMPARE(items(num), QStringList{QStringLiteral("000012345678")});
    QCOMPARE(num->currentIndex(), 0);
    // With one blank, blancoActual is 0 and valores() reports that blank's CPxArchivo id.
    QCOMPARE(ed->blancoActual(), 0);
    QCOMPARE(ed->valores().cpxArchivoID, f.blanco);
    QCOMPARE(w<QLabel>(ed.get(), "lblArchivo")->text(), QStringLiteral("Archivo: lote.pdf"));
    QCOMPARE(ed->windowTitle(), QStringLiteral("Nueva Carta de Porte"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtTitular")->text(), QStringLiteral("Agro Sur SA"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Titular")->text(), QStringLiteral("30-70000000-7"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCosecha")->text(), QStringLiteral("2021/2022"));
    QCOMPARE(w<QDateEdit>(ed.get(), "dtpFecha")->date(), QDate::currentDate());
    // nCPActual is -1 while the editor holds a waybill that has not been stored; copiaDeCP expects
    // the same after copying.
    QCOMPARE(f.env.ctx.editor.nCPActual, qint64(-1));
    // Party lists: empty entry, names in order, "[Agregar...]"; grains without it, hidden ones out.
    QCOMPARE(items(w<QComboBox>(ed.get(), "cmbIntermediario")),
             (QStringList{QString(), QStringLiteral("Acopio Norte"), QStringLiteral("Barraca \"El Sol\""),
                          QStringLiteral("[Agregar...]")}));
    // Grains follow their own rule: an empty first entry, no "[Agregar...]", and hidden grains
    // left out.
    const QStringList granos = items(w<QComboBox>(ed.get(), "cmbGrano"));
    QVERIFY(granos.contains(QStringLiteral("Soja")));
    QVERIFY(!granos.contains(QStringLiteral("Girasol")));
    QVERIFY(!granos.contains(QStringLiteral("[Agregar...]")));
    QCOMPARE(granos.first(), QString());
    QCOMPARE(items(w<QComboBox>(ed.get(), "cmbPagador")).last(), QStringLiteral("[Agregar...]"));
    // Address look-ups end with "[Agregar...]" keyed -1.
    auto *proc = w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ");
    // The last address entry is "[Agregar...]", and selecting it gives the key -1;
    // agregarProcedencia uses setKey(-1) to start the add the same way.
    QCOMPARE(proc->itemText(proc->count() - 1), QStringLiteral("[Agregar...]"));
    proc->setCurrentIndex(proc->count() - 1);
    QCOMPARE(proc->key().toLongLong(), qint64(-1));
    // Contract pickers hidden, narrow window without tracing, "Productor No" hidden, no signature.
    QVERIFY(w<QComboBox>(ed.get(), "cmbContrato")->isHidden());
    // 818 is the width without tracing; salirYTraza expects 1300 with trazaWS set.
    QCOMPARE(ed->width(), 818);
    QVERIFY(w<QCheckBox>(ed.get(), "chkProductor")->isHidden());
    QVERIFY(!w<QCheckBox>(ed.get(), "chkFirma")->isEnabled());
    QVERIFY(!w<QCheckBox>(ed.get(), "chkFirma")->isChecked());
    // The estimated kilos box is disabled until chkPesada is checked, as pesosYPesada shows.
    QVERIFY(!w<QLineEdit>(ed.get(), "edtKgsEstimados")->isEnabled());
}

void TestEditor::listaDeNumerosYProductor()
{
    Fixture f;
    // A second blank of the same file with only a number and an image; it is also listed as
    // available, so the number list has two entries.
    f.env.db().exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoImgCP) "
                                   "VALUES (?, '000012345679', X'89504E47')"),
                    {f.archivo});
    const qint64 segundo = f.env.db().lastInsertId();
    // "Productor No" is offered only to the holder set in the configuration.
    qputenv("TOLVEX_EDITOR_CUITPRODUCTORNO", "30-70000000-7");
    // The setting is read while the editor opens, so it is set just before f.editor() and removed
    // right after, and does not reach later tests.
    auto ed = f.editor();
    qunsetenv("TOLVEX_EDITOR_CUITPRODUCTORNO");
    auto *num = w<QComboBox>(ed.get(), "cmbCPNumero");
    QCOMPARE(num->count(), 2);
    QCOMPARE(ed->valores().cpxArchivoID, f.blanco);
    // Changing the index alone, with no activated, moves blancoActual and the reported blank id to
    // the second blank.
    num->setCurrentIndex(1);
    QCOMPARE(ed->blancoActual(), 1);
    QCOMPARE(ed->valores().cpxArchivoID, segundo);
    QCOMPARE(ed->valores().cmbCPNumero, QStringLiteral("000012345679"));

    auto *prod = w<QCheckBox>(ed.get(), "chkProductor");
    QVERIFY(!prod->isHidden());
    // Each click flips bProductorNo in the shared context: on, then off again.
    prod->click();
    QVERIFY(f.env.ctx.editor.bProductorNo);
    prod->click();
    QVERIFY(!f.env.ctx.editor.bProductorNo);

    // The setting counts by its digits: written without dashes it still matches.
    qputenv("TOLVEX_EDITOR_CUITPRODUCTORNO", "30700000007");
    // Built with the setting written as digits only; the box still shows because only the digits
    // of the CUIT are compared.
    auto otro = f.editor();
    qunsetenv("TOLVEX_EDITOR_CUITPRODUCTORNO");
    QVERIFY(!w<QCheckBox>(otro.get(), "chkProductor")->isHidden());
}

void TestEditor::eleccionDeParte()
{
    Fixture f;
    auto ed = f.editor();
    auto *inter = w<QComboBox>(ed.get(), "cmbIntermediario");
    auto *cuit = w<QLineEdit>(ed.get(), "edtCUIT_Intermediario");
    // Choosing a party fills its CUIT box from the stored row, and choosing the empty entry
    // empties it again.
    elegir(inter, QStringLiteral("Acopio Norte"));
    QCOMPARE(cuit->text(), QStringLiteral("20-12345678-6"));
    elegir(inter, QString());
    QCOMPARE(cuit->text(), QString());

    // The driver brings his plates, trimmed; one without plates empties them; none empties all.
    auto *chofer = w<QComboBox>(ed.get(), "cmbChofer");
    auto *camion = w<QLineEdit>(ed.get(), "edtCamion");
    auto *acoplado = w<QLineEdit>(ed.get(), "edtAcoplado");
    elegir(chofer, QStringLiteral("Juan Perez"));
    // The stored plates ' AB123CD ' and 'ABC123 ' arrive trimmed.
    QCOMPARE(camion->text(), QStringLiteral("AB123CD"));
    QCOMPARE(acoplado->text(), QStringLiteral("ABC123"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Chofer")->text(), QStringLiteral("20-22222222-3"));
    elegir(chofer, QStringLiteral("Sin Patentes"));
    QCOMPARE(camion->text(), QString());
    // Juan Perez is chosen again before the empty entry, so the check below starts from full plate
    // and CUIT boxes.
    elegir(chofer, QStringLiteral("Juan Perez"));
    elegir(chofer, QString());
    QCOMPARE(camion->text(), QString());
    QCOMPARE(acoplado->text(), QString());
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Chofer")->text(), QString());
    // Every choice here was a stored party, so no message was shown.
    QVERIFY(f.env.prompts.shown.isEmpty());
}

void TestEditor::agregarDesdeLista()
{
    Fixture f;
    auto ed = f.editor();
    QString caption;
    bool conCUIT = false, conPatentes = true;
    std::optional<DatosItem> respuesta;
    // Replaces the quick-add dialog: it records the caption and the CUIT and plate flags it is
    // given and returns respuesta, where nullopt means cancelled.
    ed->dialogoAgregaItem = [&](const QString &c, const DatosItem &, bool cuit, bool patentes) {
        caption = c;
        conCUIT = cuit;
        conPatentes = patentes;
        return respuesta;
    };
    auto *inter = w<QComboBox>(ed.get(), "cmbIntermediario");
    auto *cuit = w<QLineEdit>(ed.get(), "edtCUIT_Intermediario");
    // The row count before any add, so a cancelled add can be shown to store nothing.
    const int antes = f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Intermediarios")).toInt();

    // Arrows or the wheel on a closed list reaching "[Agregar...]" open nothing.
    inter->setCurrentIndex(inter->count() - 1);
    // Emitting activated without opening the popup stands for reaching "[Agregar...]" with arrows
    // or the wheel; the hook is not called, so caption stays empty.
    emit inter->activated(inter->count() - 1);
    QVERIFY(caption.isEmpty());

    // Cancelled: nothing stored, the list back on its empty entry.
    elegir(inter, QStringLiteral("[Agregar...]"));
    QCOMPARE(caption, QStringLiteral("Agregar Intermediario"));
    // An intermediary is asked for a CUIT but no plates; conPatentes started as true, so false
    // here means the editor passed false.
    QVERIFY(conCUIT);
    QVERIFY(!conPatentes);
    QCOMPARE(inter->currentText(), QString());
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Intermediarios")).toInt(), antes);

    // Accepted: the row is stored trimmed, chosen, and its CUIT shown.
    DatosItem d;
    // The name is given with blanks around it, and the checks below expect it stored and shown as
    // "Cereales Oeste".
    d.nombre = QStringLiteral("  Cereales Oeste ");
    d.cuit = QStringLiteral("20-55555555-0");
    // From this point the hook accepts, so the next "[Agregar...]" stores d.
    respuesta = d;
    elegir(inter, QStringLiteral("[Agregar...]"));
    QCOMPARE(inter->currentText(), QStringLiteral("Cereales Oeste"));
    QCOMPARE(cuit->text(), QStringLiteral("20-55555555-0"));
    QCOMPARE(f.env.db()
                 .scalar(QStringLiteral(
                     "SELECT IntermediarioCUIT FROM Intermediarios WHERE IntermediarioNombre='Cereales Oeste'"))
                 .toString(),
             QStringLiteral("20-55555555-0"));

    // A driver's quick-add shows the plates and fills the editor's plate boxes.
    DatosItem c;
    c.nombre = QStringLiteral("Pedro Gomez");
    c.cuit = QStringLiteral("20-66666666-1");
    // The truck plate is given with blanks and is expected trimmed both in edtCamion and in the
    // stored Choferes row.
    c.camion = QStringLiteral(" AA111BB ");
    c.acoplado = QStringLiteral("CCC222");
    respuesta = c;
    elegir(w<QComboBox>(ed.get(), "cmbChofer"), QStringLiteral("[Agregar...]"));
    QCOMPARE(caption, QStringLiteral("Agregar Chofer"));
    QVERIFY(conPatentes);
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCamion")->text(), QStringLiteral("AA111BB"));
    QCOMPARE(f.env.db()
                 .scalar(QStringLiteral("SELECT ChoferCamion FROM Choferes WHERE ChoferNombre='Pedro Gomez'"))
                 .toString(),
             QStringLiteral("AA111BB"));

    // Lists without CUIT: the freight payer stores its name only.
    DatosItem p;
    // Only a name is set; the payer's dialog is called with the CUIT flag off.
    p.nombre = QStringLiteral("Pagador Dos");
    respuesta = p;
    elegir(w<QComboBox>(ed.get(), "cmbPagador"), QStringLiteral("[Agregar...]"));
    QCOMPARE(caption, QStringLiteral("Agregar Pagador del Flete"));
    QVERIFY(!conCUIT);
    QCOMPARE(w<QComboBox>(ed.get(), "cmbPagador")->currentText(), QStringLiteral("Pagador Dos"));
    // Adding through the hook shows no message box.
    QVERIFY(f.env.prompts.shown.isEmpty());
}

void TestEditor::parteInexistente()
{
    Fixture f;
    auto ed = f.editor();
    DatosItem propuesto;
    int dialogos = 0;
    // Counts the quick-add calls and keeps the proposed item; it always returns nullopt, so
    // nothing is stored.
    ed->dialogoAgregaItem = [&](const QString &, const DatosItem &p, bool, bool) -> std::optional<DatosItem> {
        ++dialogos;
        propuesto = p;
        return std::nullopt;
    };
    auto *inter = w<QComboBox>(ed.get(), "cmbIntermediario");
    elegir(inter, QStringLiteral("Acopio Norte"));
    // The party is deleted while the list still offers it.
    f.env.db().exec(QStringLiteral("DELETE FROM Intermediarios WHERE IntermediarioNombre='Acopio Norte'"));
    // The answer queued for the next message; No means the deleted party is neither added nor
    // filled in, so its CUIT box stays empty and the hook is not called.
    f.env.prompts.answer(false);
    elegir(inter, QStringLiteral("Acopio Norte"));
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown.first().title, QStringLiteral("Atencíón"));
    QCOMPARE(f.env.prompts.shown.first().text,
             QStringLiteral("El Intermediario \"Acopio Norte\" no existe, desea agregarlo?"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Intermediario")->text(), QString());
    QCOMPARE(dialogos, 0);
    // Yes opens the quick-add with the name proposed.
    f.env.prompts.answer(true);
    // With Yes, the same choice opens the quick-add once, with the missing name already proposed.
    elegir(inter, QStringLiteral("Acopio Norte"));
    QCOMPARE(dialogos, 1);
    QCOMPARE(propuesto.nombre, QStringLiteral("Acopio Norte"));
}

void TestEditor::pesosYPesada()
{
    Fixture f;
    auto ed = f.editor();
    auto *bruto = w<QLineEdit>(ed.get(), "edtPesoBruto");
    auto *tara = w<QLineEdit>(ed.get(), "edtPesoTara");
    auto *neto = w<QLineEdit>(ed.get(), "edtPesoNeto");
    auto *kgs = w<QLineEdit>(ed.get(), "edtKgsEstimados");
    auto *pesada = w<QCheckBox>(ed.get(), "chkPesada");
    // Net follows each change of gross or tare: 30000 − 12000 = 18000, then an empty gross and a
    // tare of 500 give −500.
    bruto->setText(QStringLiteral("30000"));
    tara->setText(QStringLiteral("12000"));
    QCOMPARE(neto->text(), QStringLiteral("18000"));
    bruto->clear();
    tara->setText(QStringLiteral("500"));
    QCOMPARE(neto->text(), QStringLiteral("-500"));
    // Gross is filled again so the loop below shows that checking chkPesada empties boxes that
    // held text.
    bruto->setText(QStringLiteral("30000"));

    // Checking the box enables estimated kilos and disables and empties gross, tare and net.
    pesada->click();
    QVERIFY(kgs->isEnabled());
    for (QLineEdit *e : {bruto, tara, neto}) {
        QVERIFY(!e->isEnabled());
        QCOMPARE(e->text(), QString());
    }
    kgs->setText(QStringLiteral("29000"));
    // Unchecking reverses it: kilos disabled and emptied even though 29000 was typed, and the
    // three weights enabled again.
    pesada->click();
    QVERIFY(!kgs->isEnabled());
    QCOMPARE(kgs->text(), QString());
    for (QLineEdit *e : {bruto, tara, neto})
        QVERIFY(e->isEnabled());
}

void TestEditor::flechasYFiltroDeTarifa()
{
    Fixture f;
    auto ed = f.editor();
    auto *cos = w<QLineEdit>(ed.get(), "edtCosecha");
    // From 2021/2022 one step back gives 2020/2021; two steps forward from there give 2022/2023.
    w<QToolButton>(ed.get(), "spbAnterior")->click();
    QCOMPARE(cos->text(), QStringLiteral("2020/2021"));
    w<QToolButton>(ed.get(), "spbSiguiente")->click();
    w<QToolButton>(ed.get(), "spbSiguiente")->click();
    QCOMPARE(cos->text(), QStringLiteral("2022/2023"));

    // Typed keys: a second separator, letters and the minus sign are dropped.
    const QString sep = QLocale::system().decimalPoint();
    // Both tariff boxes use the same key filter. The separator comes from the system locale, so
    // the test holds in any locale. Traced: "1", "5" and the separator pass, then "5" gives
    // "15,5"; the second separator, "x" and "-" are dropped, and the final "0" gives "15,50".
    for (const char *name : {"edtTarifa", "edtTarRef"}) {
        auto *e = w<QLineEdit>(ed.get(), name);
        QTest::keyClicks(e, QStringLiteral("15") + sep + QStringLiteral("5") + sep + QStringLiteral("x-0"));
        QCOMPARE(e->text(), QStringLiteral("15") + sep + QStringLiteral("50"));
    }
}

void TestEditor::ctgAlSalir()
{
    Fixture f;
    auto ed = f.editor();
    auto *ctg = w<QLineEdit>(ed.get(), "edtCTG");
    ctg->setText(QStringLiteral("10.234.567"));
    // edtCTGExit is called directly, without moving focus; a valid dotted CTG and an empty box
    // raise nothing.
    ed->edtCTGExit();
    ctg->clear();
    ed->edtCTGExit();
    QVERIFY(f.env.prompts.shown.isEmpty());
    ctg->setText(QStringLiteral("1234567"));
    // Seven digits raise one message, and the box keeps the text so the user can correct it.
    ed->edtCTGExit();
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown.first().title, QStringLiteral("Atención"));
    QCOMPARE(f.env.prompts.shown.first().text, QStringLiteral("El CTG ingresado no tiene 8 dígitos"));
    QCOMPARE(ctg->text(), QStringLiteral("1234567")); // nothing changed
}

void TestEditor::salidasConFoco()
{
    Fixture f;
    auto ed = f.editor();
    // Shown and made active by hand, as mostrar() does, so the focus changes below really happen.
    ed->show();
    QApplication::setActiveWindow(ed.get());
    QVERIFY(QTest::qWaitForWindowActive(ed.get(), 10000));
    auto *ctg = w<QLineEdit>(ed.get(), "edtCTG");
    auto *inter = w<QComboBox>(ed.get(), "cmbIntermediario");
    // Leaving the CTG box for another control checks it once and comes back.
    ctg->setFocus(Qt::TabFocusReason);
    // Seven digits typed into the box; moving focus to the list then runs the CTG check.
    QTest::keyClicks(ctg, QStringLiteral("1234567"));
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(0);
    inter->setFocus(Qt::TabFocusReason);
    // The check ran once, and focus went back to the CTG box instead of staying on the list.
    QCOMPARE(f.env.prompts.texts(), QStringList{QStringLiteral("El CTG ingresado no tiene 8 dígitos")});
    QCOMPARE(QApplication::focusWidget(), ctg);
    // Emptied so that the focus moves below raise no second CTG message; the count is still 1 at
    // the end.
    ctg->clear();

    // Leaving a party list makes its choice effective (Enter does too).
    inter->setFocus(Qt::TabFocusReason);
    inter->setCurrentIndex(inter->findText(QStringLiteral("Acopio Norte")));
    // Return on the list applies the choice and fills the CUIT without focus leaving.
    QTest::keyClick(inter, Qt::Key_Return);
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Intermediario")->text(), QStringLiteral("20-12345678-6"));
    // The empty entry is set without any signal a user would cause; moving focus to another list
    // is enough for it to take effect and empty the CUIT.
    inter->setCurrentIndex(0);
    w<QComboBox>(ed.get(), "cmbRemitenteComercial")->setFocus(Qt::TabFocusReason);
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Intermediario")->text(), QString());
    QCOMPARE(f.env.prompts.shown.size(), 1);
}

void TestEditor::correccionSinFecha()
{
    Fixture f;
    // No CPFechaCarga is given, so the stored waybill has no load date.
    const qint64 id = f.guardarCP({{QStringLiteral("CPNumero"), QStringLiteral("000012345678")},
                                   {QStringLiteral("CPCosecha"), QStringLiteral("2020/2021")}});
    auto ed = f.editor(id);
    // A stored waybill without a date opens with "sin fecha" checked and the date picker disabled,
    // and the title and label switch to the correction wording.
    QVERIFY(w<QCheckBox>(ed.get(), "chkSinFecha")->isChecked());
    QVERIFY(!w<QDateEdit>(ed.get(), "dtpFecha")->isEnabled());
    QCOMPARE(ed->windowTitle(), QStringLiteral("Corregir Carta de Porte"));
    QCOMPARE(w<QLabel>(ed.get(), "lblArchivo")->text(), QStringLiteral("Corrección de Carta de Porte"));
}

void TestEditor::correccionCarga()
{
    Fixture f;
    Db &db = f.env.db();
    // Party ids are read from the store so the stored waybill points to real rows; the remitter id
    // 999 points to none.
    const qint64 inter =
        db.scalar(QStringLiteral("SELECT IntermediarioID FROM Intermediarios WHERE IntermediarioNombre='Acopio Norte'"))
            .toLongLong();
    const qint64 chofer =
        db.scalar(QStringLiteral("SELECT ChoferID FROM Choferes WHERE ChoferNombre='Juan Perez'")).toLongLong();
    const qint64 id = f.guardarCP({{QStringLiteral("CPNumero"), QStringLiteral("000012345678")},
                                   {QStringLiteral("CPFechaCarga"), QStringLiteral("2021-06-15")},
                                   {QStringLiteral("CPCTG"), QStringLiteral("10234567")},
                                   {QStringLiteral("CPCTGFechaEmision"), QStringLiteral("2021-06-14 09:30:00")},
                                   {QStringLiteral("CPCTGFechaVigenciaHasta"), QStringLiteral("2021-06-20")},
                                   {QStringLiteral("CPIntermediarioID"), inter},
                                   {QStringLiteral("CPRemitenteID"), 999}, // a party deleted since
                                   {QStringLiteral("CPChoferID"), chofer},
                                   {QStringLiteral("CPCamionID"), QStringLiteral("XYZ789")},
                                   {QStringLiteral("CPGranoID"), f.soja},
                                   {QStringLiteral("CPCosecha"), QStringLiteral("2020/2021")},
                                   {QStringLiteral("CPContrato"), QStringLiteral("C-1")},
                                   {QStringLiteral("CPBruto"), 30000},
                                   {QStringLiteral("CPTara"), 12000},
                                   {QStringLiteral("CPNeto"), 18000},
                                   {QStringLiteral("CPCalidad"), 1},
                                   {QStringLiteral("CPProcedenciaID"), f.campo},
                                   {QStringLiteral("CPEstablecimiento"), QStringLiteral("77")},
                                   {QStringLiteral("CPLugarDestinoID"), f.puerto},
                                   {QStringLiteral("CPKm"), 300},
                                   {QStringLiteral("CPTarifa"), 1500.5},
                                   {QStringLiteral("CPTarifaReferencia"), 0},
                                   {QStringLiteral("CPCupoStaFeNumero"), QStringLiteral("Q-9")},
                                   {QStringLiteral("CPObservaciones"), QStringLiteral("obs")}});
    // Correction mode: nCPActual is the stored id, the number list holds only this blank and is
    // disabled, and copying another waybill is turned off.
    auto ed = f.editor(id);
    QCOMPARE(f.env.ctx.editor.nCPActual, id);
    auto *num = w<QComboBox>(ed.get(), "cmbCPNumero");
    QCOMPARE(items(num), QStringList{QStringLiteral("000012345678")});
    QVERIFY(!num->isEnabled());
    QVERIFY(!w<QPushButton>(ed.get(), "butCopiarCP")->isEnabled());
    const ValoresCP v = ed->valores();
    QCOMPARE(v.edtCTG, QStringLiteral("10234567"));
    QCOMPARE(v.dtpFecha, QDate(2021, 6, 15));
    QVERIFY(!v.chkSinFecha);
    QCOMPARE(v.parte(Parte::Intermediario).nombre, QStringLiteral("Acopio Norte"));
    QCOMPARE(v.parte(Parte::Intermediario).cuit, QStringLiteral("20-12345678-6"));
    // The missing remitter leaves the name empty and shows no message, as the last check confirms.
    QCOMPARE(v.parte(Parte::RemitenteComercial).nombre, QString());
    QCOMPARE(v.parte(Parte::Chofer).nombre, QStringLiteral("Juan Perez"));
    QCOMPARE(v.edtCamion, QStringLiteral("XYZ789")); // the stored plate, not the driver's
    QCOMPARE(v.cmbGrano, QStringLiteral("Soja"));
    QCOMPARE(v.edtCosecha, QStringLiteral("2020/2021"));
    QCOMPARE(v.edtContrato, QStringLiteral("C-1"));
    QCOMPARE(v.edtPesoNeto, QStringLiteral("18000"));
    // CPCalidad 1 loads as "conforme" and not as "condicional".
    QVERIFY(v.rbtConforme && !v.rbtCondicional); // the stored quality, so that a reprint marks it again
    QCOMPARE(v.memProcedencia, QStringLiteral("Campo La Loma"));
    QCOMPARE(v.edtProcedenciaLocalidad, f.localidad());
    QCOMPARE(v.edtProcedenciaEstablecimiento, QStringLiteral("77"));
    // The RENSPA, quota number and CTG dates go to the shared context instead of a visible box.
    QCOMPARE(f.env.ctx.editor.sRENSPA, QStringLiteral("01.001.0.00001/01"));
    QCOMPARE(v.destinoKey, std::optional<qint64>(f.puerto));
    QCOMPARE(v.edtKm, QStringLiteral("300"));
    // The tariff is shown with two decimals in the system locale and without group separators:
    // 1500.5 becomes "1500,50" where the decimal sign is a comma and "1500.50" where it is a
    // point.
    QCOMPARE(v.edtTarifa, QLocale::system().toString(1500.5, 'f', 2).remove(QLocale::system().groupSeparator()));
    // A stored reference tariff of 0 shows as an empty box.
    QCOMPARE(v.edtTarRef, QString());
    QCOMPARE(f.env.ctx.editor.sCupoNumero, QStringLiteral("Q-9"));
    QCOMPARE(f.env.ctx.editor.sCTGFechaEmision, QStringLiteral("2021-06-14 09:30:00"));
    QCOMPARE(f.env.ctx.editor.sCTGFechaVigenciaHasta, QStringLiteral("2021-06-20"));
    QVERIFY(f.env.prompts.shown.isEmpty());
}

// mostrar() shows a value that valores() reads back unchanged, option by option.
void TestEditor::mostrarEsLaInversaDeValores()
{
    Fixture f;
    auto ed = f.editor();
    // Starts from the editor's own values so the blank, number and holder are already valid, and
    // changes only the options listed.
    ValoresCP v = ed->valores();
    v.dtpFecha = QDate(2021, 3, 2);
    v.edtCTG = QStringLiteral("10234567");
    v.parte(Parte::Intermediario) = {QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6")};
    v.parte(Parte::Transportista) = {QStringLiteral("Fletes SRL"), QStringLiteral("30-44444444-5")};
    v.parte(Parte::Chofer) = {QStringLiteral("Juan Perez"), QStringLiteral("20-22222222-3")};
    v.cmbGrano = QStringLiteral("Soja");
    v.edtCosecha = QStringLiteral("2020/2021");
    v.edtContrato = QStringLiteral("C-12");
    v.rbtCondicional = true;
    v.edtPesoBruto = QStringLiteral("30000");
    v.edtPesoTara = QStringLiteral("12000");
    v.edtPesoNeto = QStringLiteral("18000");
    v.edtObservaciones = QStringLiteral("Entrada norte");
    v.procedenciaKey = f.campo;
    // The look-up text and the memo are set to the same address, as choosing it would leave them.
    v.cmbDireccionProcedenciaQ = v.memProcedencia = QStringLiteral("Campo La Loma");
    v.edtProcedenciaEstablecimiento = QStringLiteral("123");
    v.destinoKey = f.puerto;
    v.cmbDireccionDestinoQ = v.memDestino = QStringLiteral("Puerto Quequen");
    v.cmbPagador = QStringLiteral("Pagador Uno");
    v.edtCamion = QStringLiteral("AB123CD");
    v.edtKm = QStringLiteral("350");
    // The tariff is given in the text form valores() returns, so mostrar must show it unchanged.
    v.edtTarifa = QStringLiteral("1500,50");
    v.chkHojasSeparadas = true;
    ed->mostrar(v);
    const ValoresCP r = ed->valores();
    QCOMPARE(r.cmbCPNumero, v.cmbCPNumero);
    QCOMPARE(r.cpxArchivoID, f.blanco);
    QCOMPARE(r.dtpFecha, v.dtpFecha);
    QCOMPARE(r.chkSinFecha, v.chkSinFecha);
    QCOMPARE(r.edtCTG, v.edtCTG);
    QCOMPARE(r.edtTitular, v.edtTitular);
    // Every party slot is compared, names and CUITs, including those left empty.
    for (int i = 0; i < kPartes; ++i) {
        QCOMPARE(r.partes[i].nombre, v.partes[i].nombre);
        QCOMPARE(r.partes[i].cuit, v.partes[i].cuit);
    }
    QCOMPARE(r.cmbGrano, v.cmbGrano);
    QCOMPARE(r.cmbTipo, v.cmbTipo);
    QCOMPARE(r.edtCosecha, v.edtCosecha);
    QCOMPARE(r.edtContrato, v.edtContrato);
    QCOMPARE(r.chkPesada, v.chkPesada);
    QCOMPARE(r.rbtConforme, v.rbtConforme);
    QCOMPARE(r.rbtCondicional, v.rbtCondicional);
    QCOMPARE(r.edtPesoBruto, v.edtPesoBruto);
    QCOMPARE(r.edtPesoTara, v.edtPesoTara);
    QCOMPARE(r.edtPesoNeto, v.edtPesoNeto);
    QCOMPARE(r.edtObservaciones, v.edtObservaciones);
    QCOMPARE(r.procedenciaKey, v.procedenciaKey);
    QCOMPARE(r.cmbDireccionProcedenciaQ, v.cmbDireccionProcedenciaQ);
    QCOMPARE(r.memProcedencia, v.memProcedencia);
    QCOMPARE(r.edtProcedenciaEstablecimiento, v.edtProcedenciaEstablecimiento);
    QCOMPARE(r.destinoKey, v.destinoKey);
    QCOMPARE(r.cmbDireccionDestinoQ, v.cmbDireccionDestinoQ);
    QCOMPARE(r.memDestino, v.memDestino);
    QCOMPARE(r.cmbPagador, v.cmbPagador);
    QCOMPARE(r.edtCamion, v.edtCamion);
    QCOMPARE(r.edtKm, v.edtKm);
    QCOMPARE(r.edtTarifa, v.edtTarifa);
    QCOMPARE(r.chkHojasSeparadas, v.chkHojasSeparadas);
    QCOMPARE(r.chkFirma, v.chkFirma);
}

void TestEditor::copiaDeCP()
{
    Fixture f;
    Db &db = f.env.db();
    const qint64 chofer =
        db.scalar(QStringLiteral("SELECT ChoferID FROM Choferes WHERE ChoferNombre='Juan Perez'")).toLongLong();
    const qint64 trans = db.scalar(QStringLiteral("SELECT TransportistaID FROM Transportistas")).toLongLong();
    // A stored waybill with its own number, CTG, driver, plate and weighing data, used as the
    // source of the copy.
    const qint64 id = f.guardarCP({{QStringLiteral("CPNumero"), QStringLiteral("000099999999")},
                                   {QStringLiteral("CPFechaCarga"), QStringLiteral("2021-03-02")},
                                   {QStringLiteral("CPCTG"), QStringLiteral("10234567")},
                                   {QStringLiteral("CPTransportistaID"), trans},
                                   {QStringLiteral("CPChoferID"), chofer},
                                   {QStringLiteral("CPCamionID"), QStringLiteral("XYZ789")},
                                   {QStringLiteral("CPGranoID"), f.soja},
                                   {QStringLiteral("CPPesadaDestino"), 1},
                                   {QStringLiteral("CPKgEstimado"), 25000},
                                   {QStringLiteral("CPLugarDestinoID"), f.puerto}});
    auto ed = f.editor();
    // Gross is typed before copying; the copy must keep it because the source has no gross.
    w<QLineEdit>(ed.get(), "edtPesoBruto")->setText(QStringLiteral("31000"));
    QString titularPedido;
    // Replaces the waybill picker: it records which holder it was asked about and returns the
    // stored id.
    ed->dialogoElegirCP = [&](const QString &titular) -> std::optional<qint64> {
        titularPedido = titular;
        return id;
    };
    w<QPushButton>(ed.get(), "butCopiarCP")->click();
    QCOMPARE(titularPedido, QStringLiteral("Agro Sur SA"));
    const ValoresCP v = ed->valores();
    // The copy keeps the new waybill's number and blank, and drops the CTG, driver, plate and the
    // weighing choice with its kilos; date, carrier, grain and destination come from the source.
    QCOMPARE(v.cmbCPNumero, QStringLiteral("000012345678")); // the new waybill's number
    QCOMPARE(v.cpxArchivoID, f.blanco);
    QCOMPARE(v.edtCTG, QString());
    QCOMPARE(v.dtpFecha, QDate(2021, 3, 2));
    QCOMPARE(v.parte(Parte::Transportista).nombre, QStringLiteral("Fletes SRL"));
    QCOMPARE(v.parte(Parte::Chofer).nombre, QString());
    QCOMPARE(v.edtCamion, QString());
    QCOMPARE(v.edtPesoBruto, QStringLiteral("31000"));
    QVERIFY(!v.chkPesada);
    QCOMPARE(v.edtKgsEstimados, QString());
    QCOMPARE(v.cmbGrano, QStringLiteral("Soja"));
    QCOMPARE(v.memDestino, QStringLiteral("Puerto Quequen"));
    // The copy is not tied to the source row, so storing it would add a new waybill.
    QCOMPARE(f.env.ctx.editor.nCPActual, qint64(-1));
}

void TestEditor::granoOculto()
{
    Fixture f;
    // Stored with the hidden grain, so loading it cannot select that grain in the list.
    const qint64 id = f.guardarCP(
        {{QStringLiteral("CPNumero"), QStringLiteral("000012345678")}, {QStringLiteral("CPGranoID"), f.girasol}});
    auto ed = f.editor(id);
    // One information message names the grain, the editor switches to the grain's page (index 1),
    // and the grain stays empty.
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown.first().icon, Icon::Information);
    QCOMPARE(f.env.prompts.shown.first().text,
             QStringLiteral("Por favor seleccione en Grano/Especie el valor correspondiente a \"Girasol\""));
    QCOMPARE(w<QTabWidget>(ed.get(), "pagCP")->currentIndex(), 1);
    QCOMPARE(ed->valores().cmbGrano, QString());
}

void TestEditor::agregarProcedencia()
{
    Fixture f;
    auto ed = f.editor();
    Db &db = f.env.db();
    const qint64 loc =
        db.scalar(QStringLiteral("SELECT LocalidadID FROM Localidades WHERE LocalidadAFIPID>0 LIMIT 1")).toLongLong();
    QString caption;
    bool conEst = false;
    std::optional<DatosDireccion> respuesta;
    // Replaces the address dialog: it records the caption and whether an establishment is asked
    // for, and returns respuesta, where nullopt means cancelled.
    ed->dialogoAgregaDireccion = [&](const QString &c, bool est) {
        caption = c;
        conEst = est;
        return respuesta;
    };
    auto *proc = w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ");
    const int antes = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Procedencias")).toInt();

    // Cancelled: nothing stored, the origin boxes emptied.
    proc->setKey(-1);
    // Calling the close-up handler directly does what closing the drop-down on "[Agregar...]"
    // would, and the cancelled add empties the origin memo.
    ed->cmbDireccionProcedenciaQCloseUp();
    QCOMPARE(caption, QStringLiteral("Agregar Procedencia"));
    QVERIFY(conEst);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Procedencias")).toInt(), antes);
    QCOMPARE(w<QPlainTextEdit>(ed.get(), "memProcedencia")->toPlainText(), QString());

    DatosDireccion d;
    // Address, establishment and RENSPA are given with blanks and expected trimmed in the stored
    // row, in the boxes and in sRENSPA; the stored locality is localidadID, not the LOC and PROV
    // texts.
    d.direccion = QStringLiteral("Ruta 8 km 400 ");
    d.localidadID = loc;
    d.localidad = QStringLiteral("LOC");
    d.provincia = QStringLiteral("PROV");
    d.establecimiento = QStringLiteral(" 55 ");
    d.renspa = QStringLiteral(" 22.333.4.55555/00 ");
    respuesta = d;
    proc->setKey(-1);
    ed->cmbDireccionProcedenciaQCloseUp();
    // Only rows after campo are read, so exactly the one new origin is found.
    const Rows r =
        db.query(QStringLiteral("SELECT ProcedenciaID, ProcedenciaDireccion, ProcedenciaEstablecimiento, "
                                "ProcedenciaRENSPA, ProcedenciaLocalidadID FROM Procedencias WHERE ProcedenciaID>?"),
                 {f.campo});
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.rows[0][1].toString(), QStringLiteral("Ruta 8 km 400"));
    QCOMPARE(r.rows[0][2].toString(), QStringLiteral("55"));
    QCOMPARE(r.rows[0][3].toString(), QStringLiteral("22.333.4.55555/00"));
    QCOMPARE(r.rows[0][4].toLongLong(), loc);
    // The look-up selects the new row by its id, and shows the trimmed address in itself and in
    // the memo.
    QCOMPARE(proc->key().toLongLong(), r.rows[0][0].toLongLong());
    QCOMPARE(proc->currentText(), QStringLiteral("Ruta 8 km 400"));
    QCOMPARE(w<QPlainTextEdit>(ed.get(), "memProcedencia")->toPlainText(), QStringLiteral("Ruta 8 km 400"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtProcedenciaEstablecimiento")->text(), QStringLiteral("55"));
    QCOMPARE(f.env.ctx.editor.sRENSPA, QStringLiteral("22.333.4.55555/00"));
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM Procedencias WHERE ProcedenciaDireccion LIKE '>>%'")).toInt(),
        0);

    // The same for a destination place, without establishment.
    DatosDireccion dd;
    // Only an address with double quotes is set; the destination dialog asks for no establishment,
    // and the stored locality stays null.
    dd.direccion = QStringLiteral("Planta \"Norte\"");
    respuesta = dd;
    auto *dest = w<LookupCombo>(ed.get(), "cmbDireccionDestinoQ");
    dest->setKey(-1);
    ed->cmbDireccionDestinoQCloseUp();
    QCOMPARE(caption, QStringLiteral("Agregar Destino"));
    QVERIFY(!conEst);
    QCOMPARE(dest->currentText(), QStringLiteral("Planta \"Norte\""));
    QVERIFY(db.scalar(QStringLiteral("SELECT LugarDestinoLocalidadID FROM LugaresDestino WHERE LugarDestinoNombre=?"),
                      {dd.direccion})
                .isNull());
}

void TestEditor::distancias()
{
    Fixture f;
    Db &db = f.env.db();
    // Distance handling is switched on in Estado before the editor opens, and one pair, campo to
    // puerto, is recorded with 350 km.
    db.exec(QStringLiteral("UPDATE Estado SET EstadoDistancias=1"));
    agregarDistancia(db, f.campo, f.puerto, 350);
    auto ed = f.editor();
    auto *proc = w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ");
    auto *dest = w<LookupCombo>(ed.get(), "cmbDireccionDestinoQ");
    auto *km = w<QLineEdit>(ed.get(), "edtKm");

    // Leaving the km box with one place missing asks nothing.
    km->setText(QStringLiteral("420"));
    // Only the origin is chosen, so leaving the km box with 420 asks nothing.
    proc->setKey(f.campo);
    ed->cmbDireccionProcedenciaQCloseUp();
    ed->edtKmExit();
    QVERIFY(f.env.prompts.shown.isEmpty());
    km->clear();

    // With both places chosen and km empty, the recorded 350 is filled in, and BuscarDistancia on
    // the editor gives the same value.
    dest->setKey(f.puerto);
    ed->cmbDireccionDestinoQCloseUp();
    QCOMPARE(km->text(), QStringLiteral("350"));
    QCOMPARE(ed->BuscarDistancia(), 350);
    // A filled box is left alone.
    km->setText(QStringLiteral("100"));
    // Choosing again with km already at 100 leaves the 100; leaving the box asks nothing, because
    // the pair is recorded.
    ed->cmbDireccionProcedenciaQCloseUp();
    QCOMPARE(km->text(), QStringLiteral("100"));
    ed->edtKmExit(); // recorded pair: no question
    QVERIFY(f.env.prompts.shown.isEmpty());

    // An unrecorded pair is offered for recording.
    dest->setKey(f.otroPuerto);
    // campo to otroPuerto has no recorded distance; with 420 typed and Yes queued, leaving km asks
    // once and stores 420 for the pair.
    ed->cmbDireccionDestinoQCloseUp();
    km->setText(QStringLiteral("420"));
    f.env.prompts.answer(true);
    ed->edtKmExit();
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown.first().title, QStringLiteral("Tabla de distancias"));
    QCOMPARE(
        f.env.prompts.shown.first().text,
        QStringLiteral("La distancia de 420 km entre Campo La Loma y Puerto Rosario no se encuentra registrada en la "
                       "Tabla de distancias, ¿Desea agregarla?"));
    QCOMPARE(BuscarDistancia(db, f.campo, f.otroPuerto), 420);

    // With the flag off nothing is filled or asked.
    db.exec(QStringLiteral("UPDATE Estado SET EstadoDistancias=0"));
    // With the flag off, the recorded 350 is not filled in and the unrecorded 999 raises no
    // question.
    f.env.prompts.clear();
    km->clear();
    dest->setKey(f.puerto);
    ed->cmbDireccionDestinoQCloseUp();
    QCOMPARE(km->text(), QString());
    km->setText(QStringLiteral("999"));
    ed->edtKmExit();
    QVERIFY(f.env.prompts.shown.isEmpty());
}

void TestEditor::verificarDatosCTG()
{
    Fixture f;
    auto ed = f.editor();
    // A new editor lacks nine CTG items, so the check fails with one warning.
    QVERIFY(!ed->VerificarDatosCTG());
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown.first().icon, Icon::Warning);
    // The items are listed in form-section order, each after "\r ", and the closing line follows
    // an empty line ("\r\r").
    QCOMPARE(f.env.prompts.shown.first().text,
             QStringLiteral("Atención, faltan los siguientes datos:\r 1-DATOS TRASLADO - CUIT Destinatario"
                            "\r 1-DATOS TRASLADO - CUIT Destino\r 1-DATOS TRASLADO - CUIT Transportista"
                            "\r 2-DATOS GRANOS - Grano/Especie\r 2-DATOS GRANOS - Kgs. estimados o Peso Bruto"
                            "\r 2-DATOS GRANOS - Localidad\r 3-DESTINO - Localidad"
                            "\r 4-DATOS TRANSPORTE - Camión (patente)\r 4-DATOS TRANSPORTE - Km a recorrer"
                            "\r\rDebe completarlos para poder solicitar el CTG"));
    // Everything present: no message.
    ValoresCP v;
    // A default ValoresCP with just these nine fields filled gives an empty list, so none of its
    // other defaults counts as missing.
    v.parte(Parte::Destinatario).cuit = v.parte(Parte::Destino).cuit = v.parte(Parte::Transportista).cuit =
        QStringLiteral("30-44444444-5");
    v.cmbGrano = QStringLiteral("Soja");
    v.edtKgsEstimados = QStringLiteral("1");
    v.edtProcedenciaLocalidad = v.edtLocalidadDestino = QStringLiteral("X");
    v.edtCamion = QStringLiteral("AB123CD");
    v.edtKm = QStringLiteral("10");
    QCOMPARE(faltantesCTG(v), QString());
}

void TestEditor::salirYTraza()
{
    Fixture f;
    // Tracing is switched on before the editor opens; it widens the window to 1300 and fills mWS
    // with the holder's name and CUIT.
    f.env.ctx.trazaWS = true;
    auto ed = f.editor();
    QCOMPARE(ed->width(), 1300);
    auto *mws = w<QPlainTextEdit>(ed.get(), "mWS");
    QCOMPARE(mws->toPlainText(), QStringLiteral("Titular: Agro Sur SA\nCUIT: 30-70000000-7"));

    const QString ruta = f.env.dataDir() + QStringLiteral("traza.txt");
    // The queued answer is the path returned by the save dialog.
    f.env.prompts.answer(ruta);
    w<QPushButton>(ed.get(), "butErrorWS")->click();
    QCOMPARE(f.env.prompts.shown.size(), 2);
    const Shown &dlg = f.env.prompts.shown.at(0);
    QCOMPARE(dlg.kind, QStringLiteral("save"));
    QCOMPARE(dlg.title, QStringLiteral("Guardar reporte de depuración de WSCTG"));
    QCOMPARE(dlg.dialog.filter, QStringLiteral("Archivos de texto (*.txt)|*.txt"));
    // The name proposed in the save dialog is twelve digits followed by ".TXT".
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{12}\\.TXT$")).match(dlg.dialog.fileName).hasMatch());
    QCOMPARE(f.env.prompts.shown.at(1).text, QStringLiteral("Se ha guardado el reporte."));
    QFile file(ruta);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The trace is written with CRLF line ends, although the box holds plain "\n".
    QCOMPARE(file.readAll(), QByteArray("Titular: Agro Sur SA\r\nCUIT: 30-70000000-7\r\n"));

    // Leaving asks; No keeps the editor open.
    f.env.prompts.clear();
    // Shown again so isVisible() tells whether the exit was accepted.
    ed->show();
    // No to the exit question keeps the dialog visible; Yes hides it with the Rejected result.
    f.env.prompts.answer(false);
    w<QPushButton>(ed.get(), "butSalir")->click();
    QCOMPARE(f.env.prompts.lastText(), QStringLiteral("¿Desea salir sin emitir la Carta de Porte?"));
    QVERIFY(ed->isVisible());
    f.env.prompts.answer(true);
    w<QPushButton>(ed.get(), "butSalir")->click();
    QVERIFY(!ed->isVisible());
    QCOMPARE(ed->result(), int(QDialog::Rejected));
}

// ---- Through the user's input path -------------------------------------------------------------

namespace
{

// A second origin in another province, with its own establishment and RENSPA.
struct SegundoLugar {
    // Stays -1 until the origin is stored.
    qint64 id = -1;
    QString localidad, provincia;
};

// Stores a second origin in a locality outside province id 1, so its locality and province differ
// from campo's, and returns its id and those names for the tests to compare with the boxes.
SegundoLugar segundaProcedencia(Db &db)
{
    SegundoLugar s;
    // Provinces are joined on their AFIP id, the same join provinciaDe uses, so the expected names
    // match the way the editor looks them up.
    const Rows r = db.query(QStringLiteral("SELECT LocalidadID, LocalidadNombre, ProvinciaNombre FROM Localidades JOIN "
                                           "Provincias ON LocalidadProvinciaID=ProvinciaAFIPID WHERE "
                                           "LocalidadProvinciaID<>1 AND LocalidadAFIPID>0 LIMIT 1"));
    db.exec(QStringLiteral(
                "INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID, "
                "ProcedenciaEstablecimiento, ProcedenciaRENSPA) VALUES ('Estancia Santa Rosa', ?, '222222', 'R-2')"),
            {r.rows.at(0).at(0)});
    s.id = db.lastInsertId();
    s.localidad = r.rows.at(0).at(1).toString();
    s.provincia = r.rows.at(0).at(2).toString();
    return s;
}

// The province name of a stored origin, compared with the province box and with what GrabarCP
// stores.
QString provinciaDe(Db &db, qint64 procedencia)
{
    return db
        .scalar(QStringLiteral("SELECT ProvinciaNombre FROM Procedencias JOIN Localidades ON "
                               "ProcedenciaLocalidadID=LocalidadID JOIN Provincias ON "
                               "LocalidadProvinciaID=ProvinciaAFIPID WHERE ProcedenciaID=?"),
                {procedencia})
        .toString();
}

} // namespace

// Each row picks in an open drop-down: with the mouse, or with Down and Return.
void TestEditor::direccionesConElMouse_data()
{
    QTest::addColumn<bool>("teclado");
    QTest::newRow("click in the drop-down") << false;
    QTest::newRow("Down and Return in the drop-down") << true;
}

void TestEditor::direccionesConElMouse()
{
    QFETCH(bool, teclado);
    // The data row decides which support helper drives the open list.
    auto elegirEn = [&](QComboBox *c, const QString &t) { return teclado ? teclasEnLista(c, t) : clicEnLista(c, t); };
    Fixture f;
    Db &db = f.env.db();
    // Stored before the editor opens, so the origin look-up offers it.
    const SegundoLugar santa = segundaProcedencia(db);
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    // The origin boxes are used on page 1, so that page is shown first.
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(1);
    auto *proc = w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ");
    auto *mem = w<QPlainTextEdit>(ed.get(), "memProcedencia");
    auto *loc = w<QLineEdit>(ed.get(), "edtProcedenciaLocalidad");
    auto *prov = w<QLineEdit>(ed.get(), "edtProcedenciaProvincia");
    auto *est = w<QLineEdit>(ed.get(), "edtProcedenciaEstablecimiento");

    // First pick: the boxes show the address picked, not the empty one before it.
    QVERIFY(elegirEn(proc, QStringLiteral("Estancia Santa Rosa")));
    QCOMPARE(proc->currentText(), QStringLiteral("Estancia Santa Rosa"));
    QCOMPARE(mem->toPlainText(), QStringLiteral("Estancia Santa Rosa"));
    QCOMPARE(loc->text(), santa.localidad);
    QCOMPARE(prov->text(), santa.provincia);
    QCOMPARE(est->text(), QStringLiteral("222222"));
    QCOMPARE(f.env.ctx.editor.sRENSPA, QStringLiteral("R-2"));

    // Second pick: the second address, never the first one's.
    QVERIFY(elegirEn(proc, QStringLiteral("Campo La Loma")));
    QCOMPARE(mem->toPlainText(), QStringLiteral("Campo La Loma"));
    QCOMPARE(loc->text(), f.localidad());
    QCOMPARE(prov->text(), provinciaDe(db, f.campo));
    QCOMPARE(est->text(), QStringLiteral("123"));
    QCOMPARE(f.env.ctx.editor.sRENSPA, QStringLiteral("01.001.0.00001/01"));

    // The destination the same way.
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(2);
    auto *dest = w<LookupCombo>(ed.get(), "cmbDireccionDestinoQ");
    QVERIFY(elegirEn(dest, QStringLiteral("Puerto Rosario")));
    QCOMPARE(w<QPlainTextEdit>(ed.get(), "memDestino")->toPlainText(), QStringLiteral("Puerto Rosario"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtLocalidadDestino")->text(), f.localidad());
    QVERIFY(!w<QLineEdit>(ed.get(), "edtProvinciaDestino")->text().isEmpty());

    // What is stored is what was picked.
    EditorState st;
    // GrabarCP stores what valores() reports into a fresh EditorState; its nCPActual then holds
    // the new row's id, which the query below reads back.
    QVERIFY(GrabarCP(db, f.env.prompts, st, ed->valores()));
    const Rows r = db.query(QStringLiteral("SELECT CPProcedenciaID, CPProcedenciaLocalidad, CPProcedenciaProvincia, "
                                           "CPLugarDestinoID FROM CP WHERE CPID=?"),
                            {st.nCPActual});
    QCOMPARE(r.rows.at(0).at(0).toLongLong(), f.campo);
    QCOMPARE(r.rows.at(0).at(1).toString(), f.localidad());
    QCOMPARE(r.rows.at(0).at(2).toString(), provinciaDe(db, f.campo));
    QCOMPARE(r.rows.at(0).at(3).toLongLong(), f.otroPuerto);
}

void TestEditor::direccionAgregarDesdeLaLista()
{
    Fixture f;
    Db &db = f.env.db();
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    int dialogos = 0;
    std::optional<DatosDireccion> respuesta;
    ed->dialogoAgregaDireccion = [&](const QString &, bool) {
        ++dialogos;
        return respuesta;
    };
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(1);
    auto *proc = w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ");
    // An origin is picked first so that the cancelled add below is seen to clear a real choice.
    QVERIFY(clicEnLista(proc, QStringLiteral("Campo La Loma")));

    // Picking "[Agregar...]" opens the dialog at once; cancelled, the look-up holds no choice.
    QVERIFY(clicEnLista(proc, QStringLiteral("[Agregar...]")));
    // The hook ran once; with nothing returned, the look-up holds no entry, the origin boxes are
    // empty and no key is reported.
    QCOMPARE(dialogos, 1);
    QCOMPARE(proc->currentIndex(), -1);
    QCOMPARE(proc->currentText(), QString());
    QCOMPARE(w<QPlainTextEdit>(ed.get(), "memProcedencia")->toPlainText(), QString());
    QCOMPARE(w<QLineEdit>(ed.get(), "edtProcedenciaLocalidad")->text(), QString());
    QVERIFY(!ed->valores().procedenciaKey);
    // Opening and dismissing the list again opens nothing.
    proc->showPopup();
    // The list is opened and dismissed with Escape, and pending events are processed so any late
    // handling would run before the count is checked.
    QVERIFY(QTest::qWaitForWindowExposed(proc->view()->window(), 10000));
    QTest::keyClick(proc->view(), Qt::Key_Escape);
    QTRY_VERIFY(!proc->view()->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(dialogos, 1);

    // Accepted: the new address is chosen.
    DatosDireccion d;
    d.direccion = QStringLiteral("Ruta 5 km 20");
    respuesta = d;
    // With an address returned, the look-up selects the new row, whose key matches the stored
    // ProcedenciaID.
    QVERIFY(clicEnLista(proc, QStringLiteral("[Agregar...]")));
    QCOMPARE(dialogos, 2);
    QCOMPARE(proc->currentText(), QStringLiteral("Ruta 5 km 20"));
    QCOMPARE(
        proc->key().toLongLong(),
        db.scalar(QStringLiteral("SELECT ProcedenciaID FROM Procedencias WHERE ProcedenciaDireccion='Ruta 5 km 20'"))
            .toLongLong());

    // The destination's add, cancelled, leaves no choice either; the waybill stores none.
    respuesta.reset();
    // respuesta was reset above, so the destination's add is cancelled.
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(2);
    auto *dest = w<LookupCombo>(ed.get(), "cmbDireccionDestinoQ");
    QVERIFY(clicEnLista(dest, QStringLiteral("[Agregar...]")));
    QCOMPARE(dialogos, 3);
    QCOMPARE(dest->currentText(), QString());
    const ValoresCP v = ed->valores();
    QCOMPARE(v.cmbDireccionDestinoQ, QString());
    QVERIFY(!v.destinoKey);
    // The emission check fails and its last message names the destination address as missing.
    QVERIFY(!ed->emision().VerificarDatosFaltantes(v));
    QVERIFY(f.env.prompts.lastText().contains(QStringLiteral("\r - Dirección de destino")));
}

void TestEditor::direccionConFlechasAlSalir()
{
    Fixture f;
    Db &db = f.env.db();
    const SegundoLugar santa = segundaProcedencia(db);
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    int dialogos = 0;
    ed->dialogoAgregaDireccion = [&](const QString &, bool) -> std::optional<DatosDireccion> {
        ++dialogos;
        return std::nullopt;
    };
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(1);
    auto *proc = w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ");
    auto *est = w<QLineEdit>(ed.get(), "edtProcedenciaEstablecimiento");
    auto *obs = w<QPlainTextEdit>(ed.get(), "edtObservaciones");

    // Arrow keys on the closed look-up: the choice takes effect when the focus leaves.
    proc->setFocus(Qt::TabFocusReason);
    // Two Down keys on the closed look-up move to the second origin; the memo and boxes are filled
    // only when focus leaves.
    QTest::keyClick(proc, Qt::Key_Down); // Campo La Loma
    QTest::keyClick(proc, Qt::Key_Down); // Estancia Santa Rosa
    QCOMPARE(proc->currentText(), QStringLiteral("Estancia Santa Rosa"));
    salirHacia(est);
    QCOMPARE(w<QPlainTextEdit>(ed.get(), "memProcedencia")->toPlainText(), QStringLiteral("Estancia Santa Rosa"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtProcedenciaLocalidad")->text(), santa.localidad);
    QCOMPARE(est->text(), QStringLiteral("222222"));
    // Leaving again without a change keeps what the user typed since.
    est->setText(QStringLiteral("999"));
    // Leaving the look-up with the same choice does not reload it, so the typed 999 stays.
    proc->setFocus(Qt::TabFocusReason);
    salirHacia(obs);
    QCOMPARE(est->text(), QStringLiteral("999"));

    // The wheel reaching "[Agregar...]" opens nothing and leaves no choice.
    proc->setFocus(Qt::TabFocusReason);
    // One notch down from the last origin reaches "[Agregar...]"; leaving opens no dialog and
    // resets the look-up to index -1 with the locality emptied.
    rueda(proc, -1);
    QCOMPARE(proc->currentText(), QStringLiteral("[Agregar...]"));
    salirHacia(obs);
    QCOMPARE(dialogos, 0);
    QCOMPARE(proc->currentIndex(), -1);
    QCOMPARE(w<QLineEdit>(ed.get(), "edtProcedenciaLocalidad")->text(), QString());
}

void TestEditor::listasConElMouse()
{
    Fixture f;
    Db &db = f.env.db();
    // A broker stored before the editor opens, so both broker lists offer it.
    db.exec(QStringLiteral(
        "INSERT INTO Corredores (CorredorNombre, CorredorCUIT) VALUES ('Corredor Uno', '20-77777777-3')"));
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    int dialogos = 0;
    std::optional<DatosItem> respuesta;
    ed->dialogoAgregaItem = [&](const QString &, const DatosItem &, bool, bool) {
        ++dialogos;
        return respuesta;
    };
    auto *inter = w<QComboBox>(ed.get(), "cmbIntermediario");
    QVERIFY(clicEnLista(inter, QStringLiteral("Acopio Norte")));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Intermediario")->text(), QStringLiteral("20-12345678-6"));
    // The keyboard path in the open drop-down applies the choice the same way a click does.
    QVERIFY(teclasEnLista(inter, QStringLiteral("Barraca \"El Sol\"")));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Intermediario")->text(), QStringLiteral("30-11111111-1"));

    // A drop-down dismissed with Escape leaves no trace: a later arrow step onto "[Agregar...]"
    // on the closed list opens nothing.
    auto *tipo = w<QComboBox>(ed.get(), "cmbTipo");
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(1);
    tipo->setFocus(Qt::TabFocusReason);
    tipo->showPopup();
    QVERIFY(QTest::qWaitForWindowExposed(tipo->view()->window(), 10000));
    // The drop-down is dismissed with Escape; End on the closed list then lands on "[Agregar...]"
    // and the hook is not called.
    QTest::keyClick(tipo->view(), Qt::Key_Escape);
    QTRY_VERIFY(!tipo->view()->isVisible());
    QCoreApplication::processEvents();
    QTest::keyClick(tipo, Qt::Key_End);
    QCOMPARE(tipo->currentText(), QStringLiteral("[Agregar...]"));
    QCOMPARE(dialogos, 0);

    // A broker added from the buyer's list is offered in the seller's list at once.
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(0);
    auto *vendedor = w<QComboBox>(ed.get(), "cmbCorredorVendedor");
    QVERIFY(clicEnLista(vendedor, QStringLiteral("Corredor Uno")));
    DatosItem d;
    d.nombre = QStringLiteral("Corredor Dos");
    d.cuit = QStringLiteral("20-55555555-0");
    respuesta = d;
    // A broker added from the buyer's list.
    QVERIFY(clicEnLista(w<QComboBox>(ed.get(), "cmbCorredor"), QStringLiteral("[Agregar...]")));
    QCOMPARE(dialogos, 1);
    QCOMPARE(w<QComboBox>(ed.get(), "cmbCorredor")->currentText(), QStringLiteral("Corredor Dos"));
    // The seller's list offers the new broker right away, and keeps its own choice and CUIT.
    QVERIFY(vendedor->findText(QStringLiteral("Corredor Dos")) >= 0);
    QCOMPARE(vendedor->currentText(), QStringLiteral("Corredor Uno"));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_CorredorVendedor")->text(), QStringLiteral("20-77777777-3"));
}

void TestEditor::agregarNoEsValor()
{
    Fixture f;
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    int dialogos = 0;
    ed->dialogoAgregaItem = [&](const QString &, const DatosItem &, bool, bool) -> std::optional<DatosItem> {
        ++dialogos;
        return std::nullopt;
    };
    auto *tipo = w<QComboBox>(ed.get(), "cmbTipo");
    auto *pagador = w<QComboBox>(ed.get(), "cmbPagador");
    // Reached with the wheel or the arrows, "[Agregar...]" is no value even before leaving...
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(3);
    pagador->setFocus(Qt::TabFocusReason);
    // Three notches down on the payer list reach its last entry, "[Agregar...]".
    rueda(pagador, -3);
    QCOMPARE(pagador->currentText(), QStringLiteral("[Agregar...]"));
    // Read while the list is still on "[Agregar...]": the payer is empty and the emission check
    // reports it missing.
    const ValoresCP v = ed->valores();
    QCOMPARE(v.cmbPagador, QString());
    QVERIFY(!ed->emision().VerificarDatosFaltantes(v));
    QVERIFY(f.env.prompts.lastText().contains(QStringLiteral("\r - Pagador del flete")));
    // ...and leaving the list sets it back to its empty entry, without a dialog.
    salirHacia(w<QLineEdit>(ed.get(), "edtCamion"));
    // Leaving the list puts it back on the empty entry, index 0, without calling the hook; End on
    // cmbTipo does the same, and its value is empty.
    QCOMPARE(pagador->currentIndex(), 0);
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(1);
    tipo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tipo, Qt::Key_End);
    salirHacia(w<QLineEdit>(ed.get(), "edtContrato"));
    QCOMPARE(tipo->currentIndex(), 0);
    QCOMPARE(ed->valores().cmbTipo, QString());
    QCOMPARE(dialogos, 0);
}

void TestEditor::cargaSinDireccion()
{
    Fixture f;
    // A waybill stored after a cancelled add holds -1 for both places.
    const qint64 id = f.guardarCP({{QStringLiteral("CPNumero"), QStringLiteral("000012345678")},
                                   {QStringLiteral("CPGranoID"), f.soja},
                                   {QStringLiteral("CPProcedenciaID"), -1},
                                   {QStringLiteral("CPLugarDestinoID"), -1}});
    // Built by hand so the dialog hook is in place before the blanks, the correction and the first
    // show.
    int dialogos = 0;
    auto ed = std::make_unique<TFNuevaCPNueva>(f.env.ctx);
    ed->dialogoAgregaDireccion = [&](const QString &, bool) -> std::optional<DatosDireccion> {
        ++dialogos;
        return std::nullopt;
    };
    ed->setBlancos(blancoPorId(f.env.db(), f.blanco));
    ed->setCorreccion(id);
    QVERIFY(mostrar(ed.get()));
    // The stored -1 keys open no add dialog and leave both look-ups empty, with no origin key
    // reported.
    QCOMPARE(dialogos, 0);
    QCOMPARE(w<LookupCombo>(ed.get(), "cmbDireccionProcedenciaQ")->currentText(), QString());
    QCOMPARE(w<LookupCombo>(ed.get(), "cmbDireccionDestinoQ")->currentText(), QString());
    QVERIFY(!ed->valores().procedenciaKey);
}

void TestEditor::escapePreguntaAntesDeSalir()
{
    Fixture f;
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(1);
    auto *bruto = w<QLineEdit>(ed.get(), "edtPesoBruto");
    bruto->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(bruto, QStringLiteral("30000"));

    // Escape asks as "Salir" does; No keeps everything typed.
    f.env.prompts.answer(false);
    // Escape in an edit box raises the exit question. No keeps the window and what was typed; the
    // queued answers are used in order.
    QTest::keyClick(bruto, Qt::Key_Escape);
    QCOMPARE(f.env.prompts.texts(), QStringList{QStringLiteral("¿Desea salir sin emitir la Carta de Porte?")});
    QCOMPARE(f.env.prompts.shown.first().title, QStringLiteral("Atención"));
    QVERIFY(ed->isVisible());
    QCOMPARE(bruto->text(), QStringLiteral("30000"));
    // From a closed list too.
    f.env.prompts.answer(false);
    // Escape on a closed list asks too, a second time.
    QTest::keyClick(w<QComboBox>(ed.get(), "cmbGrano"), Qt::Key_Escape);
    QCOMPARE(f.env.prompts.shown.size(), 2);
    QVERIFY(ed->isVisible());
    // Yes leaves.
    f.env.prompts.answer(true);
    QTest::keyClick(bruto, Qt::Key_Escape);
    QVERIFY(!ed->isVisible());
    QCOMPARE(ed->result(), int(QDialog::Rejected));

    // The window's close box closes without a question.
    auto otro = f.editor();
    QVERIFY(mostrar(otro.get()));
    f.env.prompts.clear();
    // close() returns true and closes with no question.
    QVERIFY(otro->close());
    QVERIFY(!otro->isVisible());
    QVERIFY(f.env.prompts.shown.isEmpty());
}

void TestEditor::sinCUIT()
{
    Fixture f;
    Db &db = f.env.db();
    // A row stored by an older version with the masked box's empty form.
    db.exec(QStringLiteral(
        "INSERT INTO Destinatarios (DestinatarioNombre, DestinatarioCUIT) VALUES ('Sin Numero', '  -        - ')"));
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    // A stored CUIT in the masked empty form shows as an empty box.
    QVERIFY(clicEnLista(w<QComboBox>(ed.get(), "cmbDestinatario"), QStringLiteral("Sin Numero")));
    QCOMPARE(w<QLineEdit>(ed.get(), "edtCUIT_Destinatario")->text(), QString());

    // Checks count digits: the masked empty form is no CUIT for the CTG request nor on the form.
    ValoresCP v = ed->valores();
    v.parte(Parte::Destinatario).cuit = QStringLiteral("  -        - ");
    // The masked form counts as no CUIT for the CTG request.
    QVERIFY(faltantesCTG(v).contains(QStringLiteral("\r 1-DATOS TRASLADO - CUIT Destinatario")));
    v.parte(Parte::Destino).cuit = QStringLiteral("30-44444444-5");
    // The trailing "\r" matches the "CUIT Destino" line only and not "CUIT Destinatario", so this
    // check shows that the real CUIT cleared only the destination's item.
    QVERIFY(!faltantesCTG(v).contains(QStringLiteral("CUIT Destino\r")));
    // cuitGuardado turns the masked empty form into empty text and keeps a real CUIT as it is.
    QCOMPARE(cuitGuardado(QStringLiteral("  -        - ")), QString());
    QCOMPARE(cuitGuardado(QStringLiteral("30-44444444-5")), QStringLiteral("30-44444444-5"));

    // A quick-add with "Sin CUIT" stores the empty text.
    DatosItem d;
    d.nombre = QStringLiteral("Otro Sin Numero");
    d.cuit = QStringLiteral("  -        - ");
    d.sinCUIT = true;
    // The quick-add returns a masked empty CUIT with sinCUIT set, and the stored CUIT is empty
    // text.
    ed->dialogoAgregaItem = [&](const QString &, const DatosItem &, bool, bool) { return std::optional<DatosItem>(d); };
    QVERIFY(clicEnLista(w<QComboBox>(ed.get(), "cmbDestinatario"), QStringLiteral("[Agregar...]")));
    QCOMPARE(db.scalar(QStringLiteral(
                           "SELECT DestinatarioCUIT FROM Destinatarios WHERE DestinatarioNombre='Otro Sin Numero'"))
                 .toString(),
             QString());
}

void TestEditor::kmYReporteExistente()
{
    Fixture f;
    f.env.ctx.trazaWS = true;
    auto ed = f.editor();
    QVERIFY(mostrar(ed.get()));
    // The km box takes what the distances table does (9 digits), no more.
    w<QTabWidget>(ed.get(), "pagCP")->setCurrentIndex(3);
    auto *km = w<QLineEdit>(ed.get(), "edtKm");
    km->setFocus(Qt::TabFocusReason);
    // Twelve digits typed into the km box; it keeps the first nine.
    QTest::keyClicks(km, QStringLiteral("123456789012"));
    QCOMPARE(km->text(), QStringLiteral("123456789"));

    // Saving the trace over an existing file asks first; No offers the dialog again.
    const QString ruta = f.env.dataDir() + QStringLiteral("traza.txt");
    {
        // A file already at the path, holding "previo", so saving the trace meets an existing
        // file.
        QFile x(ruta);
        QVERIFY(x.open(QIODevice::WriteOnly));
        x.write("previo");
    }
    // Three queued answers: the path, No to replacing the file, and a cancelled second save
    // dialog; three prompts are shown and the file is left as it was.
    f.env.prompts.answer(ruta);
    f.env.prompts.answer(false);
    f.env.prompts.answer(QString()); // the dialog again, cancelled
    w<QPushButton>(ed.get(), "butErrorWS")->click();
    QCOMPARE(f.env.prompts.shown.size(), 3);
    QCOMPARE(f.env.prompts.shown.at(1).text,
             QStringLiteral("El archivo ") + ruta + QStringLiteral(" ya existe. ¿Desea reemplazarlo?"));
    QFile x(ruta);
    QVERIFY(x.open(QIODevice::ReadOnly));
    QCOMPARE(x.readAll(), QByteArray("previo"));
    x.close();
    f.env.prompts.clear();
    // The path and Yes: the file is replaced, and the report starts with the trace text.
    f.env.prompts.answer(ruta);
    f.env.prompts.answer(true);
    w<QPushButton>(ed.get(), "butErrorWS")->click();
    QCOMPARE(f.env.prompts.lastText(), QStringLiteral("Se ha guardado el reporte."));
    QVERIFY(x.open(QIODevice::ReadOnly));
    QVERIFY(x.readAll().startsWith("Titular: Agro Sur SA"));
}

// QTEST_MAIN creates the application object and runs every slot; the .moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestEditor)
#include "test_editor.moc"
