// The waybill picker: its query over the valid issued waybills, its filters, the selection mode
// and the chosen waybill handed back; and the main window's way into the editor through it.
#include "support/entrada.h"
#include "support/testenv.h"

#include "shell/ui/abrireditorcp.h"
#include "shell/ui/tfmain.h"
#include "tables/consultareportes.h"
#include "tables/ui/tfreportes.h"
#include "waybill/ui/tfnuevacpnueva.h"
#include "widgets/dbgrid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Builds a small test database in its constructor: three holders, one file each for two of them,
// blanks in those files and one waybill per blank, plus origins and destinations. Each test makes
// its own Fixture, so the data starts fresh. If env.open() fails, the constructor returns early
// and every id keeps its -1 default.
struct Fixture {
    TestEnv env;
    // Holder ids: sur and norte own waybills. vacio owns none and is used to show an empty picker.
    qint64 sur = -1, norte = -1, vacio = -1;
    qint64 archivoSur = -1;
    QList<qint64> blancos; // of the holder "Agro Sur"
    qint64 cp1 = -1, cp2 = -1, cpAnulada = -1, cpNorte = -1;

    // Inserts one blank (a CPxArchivo row) into file archivo with the given number and state,
    // marked as processed and carrying image bytes. Returns the new row id. The tests use state -1
    // for usable blanks and 0 for the blank whose waybill must never be listed.
    qint64 blanco(qint64 archivo, const QString &numero, int estado)
    {
        env.db().exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoEstado, "
                                     "CPxArchivoProcesada, CPxArchivoImgCP) VALUES (?,?,?,1,X'89504E47')"),
                      {archivo, numero, estado});
        return env.db().lastInsertId();
    }
    // Inserts a file row for a holder with model '201707', the same model the editor request in
    // editorDesdeLaVentanaPrincipal passes, and returns its id.
    qint64 archivo(qint64 titular, const QString &nombre)
    {
        env.db().exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPTitularID, ArchivoCPModelo) "
                                     "VALUES (?,?,'201707')"),
                      {nombre, titular});
        return env.db().lastInsertId();
    }
    // Inserts a waybill on a blank, taking the grain id from the grain's name. Every waybill gets
    // the rate 1500.5, which the selection grid shows as 1500 with two decimals.
    qint64 cp(qint64 titular, qint64 blanco, const QString &numero, const QString &fecha, const QString &cosecha,
              const QString &ctg, const QString &grano)
    {
        // The grain is looked up by name, so the names passed ("Soja", "Maiz") must already exist
        // in Granos.
        const QVariant granoId =
            env.db().scalar(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoNombre=?"), {grano});
        env.db().exec(
            QStringLiteral("INSERT INTO CP (CPTitularID, CPArchivoID, CPNumero, CPFechaCarga, CPCosecha, CPCTG, "
                           "CPGranoID, CPTarifa) VALUES (?,?,?,?,?,?,?,1500.5)"),
            {titular, blanco, numero, fecha, cosecha, ctg, granoId});
        return env.db().lastInsertId();
    }

    Fixture()
    {
        if (!env.open())
            return;
        sur = addTitular(env.db(), QStringLiteral("Agro \"Sur\" SA"), QStringLiteral("30-70000000-7"));
        norte = addTitular(env.db(), QStringLiteral("Norte SRL"), QStringLiteral("30-70000001-5"));
        vacio = addTitular(env.db(), QStringLiteral("Sin Cartas SA"), QStringLiteral("30-70000002-3"));
        // The context's current holder is set to Agro "Sur" SA before any window is built from
        // env.ctx.
        env.ctx.nTitular = sur;
        archivoSur = archivo(sur, QStringLiteral("sur.pdf"));
        const qint64 archivoNorte = archivo(norte, QStringLiteral("norte.pdf"));
        // The third blank has state 0. Its waybill cpAnulada is the one every query is expected to
        // leave out.
        blancos << blanco(archivoSur, QStringLiteral("000000000001"), -1)
                << blanco(archivoSur, QStringLiteral("000000000002"), -1)
                << blanco(archivoSur, QStringLiteral("000000000003"), 0);
        // Norte's only blank, in norte's own file.
        const qint64 bn = blanco(archivoNorte, QStringLiteral("000000000009"), -1);
        // Stored out of date order: the picker sorts by CPID, the report by date.
        cp1 = cp(sur, blancos[0], QStringLiteral("000000000001"), QStringLiteral("2021-05-10"),
                 QStringLiteral("2020/2021"), QStringLiteral("10000001"), QStringLiteral("Soja"));
        cp2 = cp(sur, blancos[1], QStringLiteral("000000000002"), QStringLiteral("2021-01-05"),
                 QStringLiteral("2021/2022"), QStringLiteral("10000002"), QStringLiteral("Maiz"));
        cpAnulada = cp(sur, blancos[2], QStringLiteral("000000000003"), QStringLiteral("2021-02-01"),
                       QStringLiteral("2020/2021"), QStringLiteral("10000003"), QStringLiteral("Soja"));
        cpNorte = cp(norte, bn, QStringLiteral("000000000009"), QStringLiteral("2021-03-01"),
                     QStringLiteral("2020/2021"), QStringLiteral("10000009"), QStringLiteral("Soja"));
        // Two origins and one destination, every name different: a filter on the wrong column finds nothing.
        env.db().exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion) VALUES ('Campo La Esperanza')"));
        const qint64 esperanza = env.db().lastInsertId();
        env.db().exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion) VALUES ('Estancia El Ombú')"));
        const qint64 ombu = env.db().lastInsertId();
        env.db().exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre) VALUES ('Puerto Quequén')"));
        const qint64 puerto = env.db().lastInsertId();
        // cp1 and the voided cpAnulada come from La Esperanza, and cpNorte from El Ombú; all three
        // go to Puerto Quequén. cp2 has neither, so origin and destination filters never return
        // it.
        env.db().exec(QStringLiteral("UPDATE CP SET CPProcedenciaID=?, CPLugarDestinoID=? WHERE CPID IN (?,?)"),
                      {esperanza, puerto, cp1, cpAnulada});
        env.db().exec(QStringLiteral("UPDATE CP SET CPProcedenciaID=?, CPLugarDestinoID=? WHERE CPID=?"),
                      {ombu, puerto, cpNorte});
    }

    // Collects the CPID of each row in query order, so comparing with an expected list checks the
    // order as well as the membership.
    QList<qint64> ids(const Rows &r) const
    {
        QList<qint64> l;
        for (const auto &row : r.rows)
            l << row.value(r.column(QStringLiteral("CPID"))).toLongLong();
        return l;
    }
};

using Ids = QList<qint64>;

// Clicks a grid column's title at its middle. It first scrolls fully left for a known start, then
// scrolls right one section width at a time until the section's right edge fits inside the header
// viewport.
void clicTitulo(DbGrid *g, int column)
{
    g->horizontalScrollBar()->setValue(0);
    QHeaderView *h = g->horizontalHeader();
    while (h->sectionViewportPosition(column) + h->sectionSize(column) > h->viewport()->width())
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->value() + h->sectionSize(column));
    const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

// The waybills in the order the grid shows them.
Ids mostradas(DbGrid *g)
{
    Ids l;
    for (int r = 0; r < g->rowCount(); ++r)
        l << g->gridModel()->value(r, QStringLiteral("CPID")).toLongLong();
    return l;
}

// Types a filter into the grid's filter box for column campo as a user would. It focuses the box,
// selects and deletes the old text, sends each character, then presses Return. With empty text,
// only the delete and Return remain, which removes that column's filter.
void filtrarLinea(TFReportes &dlg, const QString &campo, const QString &texto)
{
    auto *e = dlg.findChild<QLineEdit *>(QStringLiteral("filtro_") + campo);
    QVERIFY2(e && e->isVisible(), qPrintable(campo));
    e->setFocus(Qt::MouseFocusReason);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    for (const QChar c : texto) {
        // Letters beyond ASCII come as the key event's text, as a keyboard layout sends them.
        if (c.unicode() < 0x80)
            QTest::keyClick(e, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(e, Qt::Key_Return);
}

} // namespace

// Qt Test runs each private slot as one test. consulta runs once per row added in consulta_data.
class TestPicker : public QObject
{
    Q_OBJECT
  private slots:
    void consulta_data();
    void consulta();
    void columnasYListas();
    void seleccionEnVentana();
    void sinCartas();
    void lineaDeFiltro();
    void enterEnSeleccion();
    void ordenYLineaEnLaBase();
    void filasLeidasAlMostrarlas();
    void editorDesdeLaVentanaPrincipal();
};

// Each row passes a case name to consulta. "titular" has no branch of its own and reaches the
// final else, which filters on Norte SRL.
void TestPicker::consulta_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("selection: holder only, newest stored first") << "seleccion";
    QTest::newRow("report: every holder by loading date") << "reporte";
    QTest::newRow("campaign filter") << "campana";
    QTest::newRow("grain and number filters") << "grano";
    QTest::newRow("holder filter") << "titular";
    QTest::newRow("origin filter") << "procedencia";
    QTest::newRow("destination filter") << "destino";
}

// Calls consultaReportes directly with one filter set per case and compares the CPIDs in the order
// returned.
void TestPicker::consulta()
{
    QFETCH(QString, caso);
    Fixture f;
    FiltrosReportes fl;
    Ids esperado;
    if (caso == QLatin1String("seleccion")) {
        fl.seleccion = true;
        fl.titularSeleccion = QStringLiteral("Agro \"Sur\" SA");
        // Selection mode keeps only the given holder's waybills, newest stored first. cp2 was
        // inserted after cp1, so it has the larger CPID and comes first.
        esperado = {f.cp2, f.cp1};
    } else if (caso == QLatin1String("reporte")) {
        // Report order by loading date: cp2 (2021-01-05), cpNorte (2021-03-01), cp1 (2021-05-10).
        // cpAnulada (2021-02-01) would fall between, but its blank is voided.
        esperado = {f.cp2, f.cpNorte, f.cp1};
    } else if (caso == QLatin1String("campana")) {
        fl.campana = QStringLiteral("2020/2021");
        // Three waybills are in 2020/2021. Leaving out the voided one gives cpNorte then cp1, by
        // date.
        esperado = {f.cpNorte, f.cp1};
    } else if (caso == QLatin1String("grano")) {
        fl.grano = QStringLiteral("Soja");
        // Both filters must hold. cp1 is Soja with number 1; cp2 has the right grain neither.
        fl.cp = QStringLiteral("000000000001");
        esperado = {f.cp1};
    } else if (caso == QLatin1String("procedencia")) {
        // La Esperanza is on cp1 and on the voided waybill, so only cp1 remains.
        fl.procedencia = QStringLiteral("Campo La Esperanza");
        esperado = {f.cp1};
    } else if (caso == QLatin1String("destino")) {
        fl.lugarDestino = QStringLiteral("Puerto Quequén");
        esperado = {f.cpNorte, f.cp1};
    } else {
        fl.titular = QStringLiteral("Norte SRL");
        esperado = {f.cpNorte};
    }
    const Rows r = consultaReportes(f.env.db(), fl);
    QCOMPARE(f.ids(r), esperado); // a voided blank's waybill never appears
    // The query returns 45 columns; columnasYListas checks that the grid shows 40 of them.
    QCOMPARE(r.columns.size(), 45);
}

void TestPicker::columnasYListas()
{
    Fixture f;
    // A report for a single CPID yields exactly one row, with the same named columns as the full
    // query.
    const Rows r = reporteDeCP(f.env.db(), f.cp1);
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.value(0, QStringLiteral("Titular")).toString(), QStringLiteral("Agro \"Sur\" SA"));
    QCOMPARE(r.value(0, QStringLiteral("Grano/Especie")).toString(), QStringLiteral("Soja"));
    QCOMPARE(r.value(0, QStringLiteral("Campaña")).toString(), QStringLiteral("2020/2021"));
    QCOMPARE(r.value(0, QStringLiteral("CPArchivoID")).toLongLong(), f.blancos[0]);
    QCOMPARE(r.value(0, QStringLiteral("Declaración de calidad")).toString(), QStringLiteral("Condicional"));
    // Every grid column is a column of the query.
    for (const QString &c : columnasGrillaReportes())
        QVERIFY2(r.hasColumn(c), qPrintable(c));
    QCOMPARE(columnasGrillaReportes().size(), 40);
    QCOMPARE(tituloColumnaReportes(QStringLiteral("CPNumero")), QStringLiteral("Número CP"));
    // One entry per distinct campaign, newest first, although three waybills share 2020/2021.
    QCOMPARE(valoresFiltroReportes(f.env.db(), QStringLiteral("cmbCampana")),
             (QStringList{QStringLiteral("2021/2022"), QStringLiteral("2020/2021")}));
    // Three entries: one more than the two holders that own waybills, so the holder with no
    // waybills is listed too.
    QCOMPARE(valoresFiltroReportes(f.env.db(), QStringLiteral("cmbTitular")).size(), 3);
}

// Selection mode for one holder: it sets the title and a width of 800, hides the report panel and
// export button, and shows the selection and filter panels.
void TestPicker::seleccionEnVentana()
{
    Fixture f;
    TFReportes dlg(f.env.ctx);
    dlg.modoSeleccion(QStringLiteral("Seleccione la carta de porte a corregir"), QStringLiteral("Agro \"Sur\" SA"),
                      true);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Seleccione la carta de porte a corregir"));
    QCOMPARE(dlg.width(), 800);
    QVERIFY(dlg.findChild<QWidget *>(QStringLiteral("panReporte"))->isHidden());
    QVERIFY(dlg.findChild<QWidget *>(QStringLiteral("butExportar"))->isHidden());
    QVERIFY(dlg.findChild<QWidget *>(QStringLiteral("panSeleccionar"))->isVisible());
    QVERIFY(dlg.findChild<QWidget *>(QStringLiteral("panFiltro"))->isVisible());
    DbGrid *g = dlg.grilla();
    // Two rows: cp2 and cp1. cpNorte belongs to another holder and cpAnulada is voided.
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Número CP"));
    // Row 0 is cp2, and its stored date 2021-01-05 is shown as 05/01/2021.
    QCOMPARE(g->displayText(0, QStringLiteral("Fecha de carga")), QStringLiteral("05/01/2021"));
    // The rate 1500.5 is shown with two decimals and the system locale's decimal point.
    QCOMPARE(g->displayText(0, QStringLiteral("Tarifa")),
             QStringLiteral("1500") + QLocale::system().decimalPoint() + QStringLiteral("50"));
    // Choosing the second row hands back that waybill and its row.
    g->selectSourceRow(1);
    auto *sel = dlg.findChild<QPushButton *>(QStringLiteral("Seleccionar"));
    QVERIFY(sel->isEnabled());
    sel->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.elegida(), std::optional<qint64>(f.cp1));
    // The chosen row carries all its columns, so the caller gets the waybill's blank without
    // another query.
    QCOMPARE(dlg.filaElegida().value(QStringLiteral("CPArchivoID")).toLongLong(), f.blancos[0]);
}

// For a holder with no waybills, the grid is empty and Seleccionar stays disabled. Cancel rejects
// the dialog and leaves no chosen waybill.
void TestPicker::sinCartas()
{
    Fixture f;
    TFReportes dlg(f.env.ctx);
    dlg.modoSeleccion(QStringLiteral("Seleccione la carta de porte a copiar"), QStringLiteral("Sin Cartas SA"), false);
    dlg.show();
    QCOMPARE(dlg.grilla()->rowCount(), 0);
    QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("Seleccionar"))->isEnabled());
    dlg.findChild<QPushButton *>(QStringLiteral("butCancelar"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.elegida());
}

// Report mode with the advanced filter line, then the report panel's combo lists.
void TestPicker::lineaDeFiltro()
{
    Fixture f;
    TFReportes dlg(f.env.ctx);
    dlg.show(); // report mode: every holder
    QCOMPARE(dlg.grilla()->rowCount(), 3);
    auto *avanzado = dlg.findChild<QCheckBox *>(QStringLiteral("chkFiltroAvanzado"));
    QVERIFY(avanzado);
    avanzado->click();
    QVERIFY(dlg.findChild<QWidget *>(QStringLiteral("panFiltro"))->isVisible());
    auto *ctg = dlg.findChild<QLineEdit *>(QStringLiteral("filtro_CTG"));
    QVERIFY(ctg && ctg->isVisible());
    // A filter box matches text inside the cell. "0009" occurs only in CTG 10000009, which is
    // cpNorte.
    ctg->setText(QStringLiteral("0009"));
    QTest::keyClick(ctg, Qt::Key_Return);
    QCOMPARE(dlg.grilla()->rowCount(), 1);
    QCOMPARE(dlg.grilla()->currentValue(QStringLiteral("CPID")).toLongLong(), f.cpNorte);
    // The report panel's lists filter the query itself.
    avanzado->click();
    QCOMPARE(dlg.grilla()->rowCount(), 3);
    auto *camp = dlg.findChild<QComboBox *>(QStringLiteral("cmbCampana"));
    QCOMPARE(camp->currentText(), QStringLiteral("[Todos]"));
    // Only cp2 is in 2021/2022.
    camp->setCurrentText(QStringLiteral("2021/2022"));
    dlg.findChild<QPushButton *>(QStringLiteral("butfiltrar"))->click();
    QCOMPARE(dlg.grilla()->rowCount(), 1);
    // An origin chosen from its list.
    QVERIFY(clicEnLista(camp, QStringLiteral("[Todos]")));
    QVERIFY(
        clicEnLista(dlg.findChild<QComboBox *>(QStringLiteral("cmbProcedencia")), QStringLiteral("Estancia El Ombú")));
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("butfiltrar")), Qt::LeftButton);
    QCOMPARE(dlg.grilla()->rowCount(), 1);
    QCOMPARE(dlg.grilla()->currentValue(QStringLiteral("CPID")).toLongLong(), f.cpNorte);
}

// In selection mode Enter in a filter box only filters; Enter on the grid and a double click choose.
void TestPicker::enterEnSeleccion()
{
    Fixture f;
    f.cp(f.sur, f.blanco(f.archivoSur, QStringLiteral("000000000004"), -1), QStringLiteral("000000000004"),
         QStringLiteral("2021-06-01"), QStringLiteral("2020/2021"), QStringLiteral("10000012"), QStringLiteral("Soja"));
    TFReportes dlg(f.env.ctx);
    dlg.modoSeleccion(QStringLiteral("Seleccione la carta de porte a corregir"), QStringLiteral("Agro \"Sur\" SA"),
                      true);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    DbGrid *g = dlg.grilla();
    // Rows are the new waybill, cp2 and cp1, newest stored first.
    QCOMPARE(g->rowCount(), 3);
    // The report panel's lists are not read while it is hidden.
    QCOMPARE(dlg.findChild<QComboBox *>(QStringLiteral("cmbCP"))->count(), 1);

    auto *ctg = dlg.findChild<QLineEdit *>(QStringLiteral("filtro_CTG"));
    ctg->setFocus(Qt::MouseFocusReason);
    // "0001" occurs in 10000012 and 10000001 but not in 10000002.
    QTest::keyClicks(ctg, QStringLiteral("0001"));
    QTest::keyClick(ctg, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.elegida());
    QCOMPARE(g->rowCount(), 2); // 10000012 and 10000001
    // The keypad Enter key, like Return, only filters while the focus is in the filter box.
    QTest::keyClick(ctg, Qt::Key_Enter);
    QVERIFY(dlg.isVisible());

    // Enter on the grid chooses the row the user stands on.
    g->setFocus(Qt::MouseFocusReason);
    // After the filter, row 0 is the new waybill and row 1 is cp1.
    g->selectSourceRow(1);
    const qint64 segunda = g->currentValue(QStringLiteral("CPID")).toLongLong();
    QCOMPARE(segunda, f.cp1);
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.elegida(), std::optional<qint64>(f.cp1));

    // A double click chooses too.
    TFReportes otro(f.env.ctx);
    otro.modoSeleccion(QStringLiteral("Seleccione la carta de porte a copiar"), QStringLiteral("Agro \"Sur\" SA"),
                       false);
    otro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&otro));
    DbGrid *g2 = otro.grilla();
    // With no filter in this second picker, the rows are the new waybill, cp2 and cp1, so row 2 is
    // cp1.
    const QRect celda = g2->visualRect(g2->model()->index(2, 1));
    // A person's double click: a click, then the second press that makes it double.
    QTest::mouseClick(g2->viewport(), Qt::LeftButton, {}, celda.center());
    QTest::mouseDClick(g2->viewport(), Qt::LeftButton, {}, celda.center());
    QCOMPARE(otro.result(), int(QDialog::Accepted));
    QCOMPARE(otro.elegida(), std::optional<qint64>(f.cp1));
}

// A title click orders the rows in the store, the current waybill stays current; the filter line
// matches the text the cells show (dates as dd/mm/yyyy, case ignored also for accented letters)
// and keeps the order.
void TestPicker::ordenYLineaEnLaBase()
{
    Fixture f;
    // Belongs to Norte SRL but sits on a blank in sur's file. Its loading date of 2021-04-01
    // places it between cpNorte and cp1 in the report order.
    const qint64 conAcento = f.cp(f.norte, f.blanco(f.archivoSur, QStringLiteral("000000000005"), -1),
                                  QStringLiteral("000000000005"), QStringLiteral("2021-04-01"),
                                  QStringLiteral("2020/2021"), QStringLiteral("10000005"), QStringLiteral("Soja"));
    // The only waybill with a contract, written in upper case with accented letters.
    f.env.db().exec(QStringLiteral("UPDATE CP SET CPContrato=? WHERE CPID=?"), {QStringLiteral("ÑANDÚ 7"), conAcento});
    TFReportes dlg(f.env.ctx);
    dlg.show(); // report mode: by loading date
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    DbGrid *g = dlg.grilla();
    // Checks the grid's model against the item-model rules on every change made by the sorts and
    // filters below, and fails the test through QtTest.
    QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(mostradas(g), (Ids{f.cp2, f.cpNorte, conAcento, f.cp1}));
    g->selectSourceRow(1);
    QCOMPARE(g->currentValue(QStringLiteral("CPID")).toLongLong(), f.cpNorte);

    const int titular = g->gridModel()->columnOf(QStringLiteral("Titular"));
    // "Norte SRL" sorts after "Agro…", so descending puts cpNorte and conAcento first, by date,
    // then cp2 and cp1.
    clicTitulo(g, titular); // first click: descending, equal names in loading-date order
    QCOMPARE(mostradas(g), (Ids{f.cpNorte, conAcento, f.cp2, f.cp1}));
    QCOMPARE(g->currentValue(QStringLiteral("CPID")).toLongLong(), f.cpNorte);
    QCOMPARE(g->horizontalHeader()->sortIndicatorSection(), titular);
    QCOMPARE(g->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The second click reverses the order of the holders, but each holder's rows stay in
    // loading-date order.
    clicTitulo(g, titular);
    QCOMPARE(mostradas(g), (Ids{f.cp2, f.cp1, f.cpNorte, conAcento}));
    QCOMPARE(g->currentValue(QStringLiteral("CPID")).toLongLong(), f.cpNorte);
    QCOMPARE(g->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Descending: empty values last, in loading-date order.
    const int contrato = g->gridModel()->columnOf(QStringLiteral("Contrato"));
    clicTitulo(g, contrato);

    dlg.findChild<QCheckBox *>(QStringLiteral("chkFiltroAvanzado"))->click();
    QCOMPARE(mostradas(g), (Ids{conAcento, f.cp2, f.cpNorte, f.cp1}));
    // "01/0" matches 01/04/2021 and 01/03/2021. cp2's 05/01/2021 and cp1's 10/05/2021 do not
    // contain it.
    filtrarLinea(dlg, QStringLiteral("Fecha de carga"), QStringLiteral("01/0"));
    QCOMPARE(mostradas(g), (Ids{conAcento, f.cpNorte})); // 01/04 and 01/03; the order is kept
    QCOMPARE(g->currentValue(QStringLiteral("CPID")).toLongLong(), conAcento);
    // Lower-case "ñandú" matches "ÑANDÚ 7". The Fecha de carga filter still applies, so only
    // conAcento remains.
    filtrarLinea(dlg, QStringLiteral("Contrato"), QStringLiteral("ñandú"));
    QCOMPARE(mostradas(g), (Ids{conAcento}));
    filtrarLinea(dlg, QStringLiteral("Fecha de carga"), QStringLiteral("2021-04"));
    QCOMPARE(g->rowCount(), 0); // the stored form is not what the cell shows
    // With no rows left, Seleccionar is disabled in report mode as well.
    QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("Seleccionar"))->isEnabled());
    // Clearing both boxes, one at a time, brings back all four rows.
    filtrarLinea(dlg, QStringLiteral("Fecha de carga"), QString());
    filtrarLinea(dlg, QStringLiteral("Contrato"), QString());
    QCOMPARE(g->rowCount(), 4);
}

// The picker reads the rows of the screen, not the whole book; the row chosen further down is
// read when it is needed.
void TestPicker::filasLeidasAlMostrarlas()
{
    Fixture f;
    {
        // The 450 inserts are made inside one transaction and kept by a single commit.
        Transaction t(f.env.db());
        // Each extra waybill gets a 12-character number ("1" followed by i padded to 11 digits)
        // and an 8-character CTG ("2" followed by i padded to 7 digits), so all of them are
        // different.
        for (int i = 0; i < 450; ++i)
            f.cp(f.sur, f.blanco(f.archivoSur, QStringLiteral("1%1").arg(i, 11, 10, QLatin1Char('0')), -1),
                 QStringLiteral("1%1").arg(i, 11, 10, QLatin1Char('0')), QStringLiteral("2022-01-01"),
                 QStringLiteral("2021/2022"), QStringLiteral("2%1").arg(i, 7, 10, QLatin1Char('0')),
                 QStringLiteral("Soja"));
        t.commit();
    }
    TFReportes dlg(f.env.ctx);
    dlg.modoSeleccion(QStringLiteral("Seleccione la carta de porte a copiar"), QStringLiteral("Agro \"Sur\" SA"),
                      false);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    DbGrid *g = dlg.grilla();
    // 450 extra rows plus cp1 and cp2 make 452. cpNorte belongs to another holder and cpAnulada is
    // voided.
    QCOMPARE(g->rowCount(), 452);
    auto *m = dynamic_cast<ConsultaPaginada *>(g->gridModel());
    QVERIFY(m);
    // Showing the grid has read only one page, although it reports all 452 rows.
    QCOMPARE(m->pagesRead(), 1);
    // The last row (the oldest stored) is the first waybill; choosing it reads its page.
    g->setFocus(Qt::MouseFocusReason);
    // Ctrl+End goes to the last row, 451. In newest-first order that row is cp1, the oldest stored
    // waybill.
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(g->currentSourceRow(), 451);
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.elegida(), std::optional<qint64>(f.cp1));
    QCOMPARE(dlg.filaElegida().value(QStringLiteral("CPArchivoID")).toLongLong(), f.blancos[0]);
    QCOMPARE(dlg.filaElegida().value(QStringLiteral("Titular")).toString(), QStringLiteral("Agro \"Sur\" SA"));
    // Choosing that row read a second page, which filled in filaElegida's columns.
    QCOMPARE(m->pagesRead(), 2);
}

// Runs f on the modal window of type T once it is shown (inside the caller's exec()).
template <typename T> void enModal(const std::function<void(T *)> &f)
{
    QTimer::singleShot(0, [f] {
        T *m = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!m || !m->isVisible()) {
            enModal<T>(f);
            return;
        }
        f(m);
    });
}

void TestPicker::editorDesdeLaVentanaPrincipal()
{
    Fixture f;
    TFMain w(f.env.ctx);
    // A correction opens the editor on the waybill's blank, in correction mode.
    QString titulo, etiqueta, numero;
    bool numeroActivo = true;
    // Reads the editor's title, label and number combo, then rejects it so that abrirEditorCP
    // returns.
    enModal<TFNuevaCPNueva>([&](TFNuevaCPNueva *ed) {
        titulo = ed->windowTitle();
        etiqueta = ed->findChild<QLabel *>(QStringLiteral("lblArchivo"))->text();
        auto *num = ed->findChild<QComboBox *>(QStringLiteral("cmbCPNumero"));
        numero = num->currentText();
        numeroActivo = num->isEnabled();
        ed->reject();
    });
    // The request names cp2's blank, its file, the file's model and cp2's campaign. Setting
    // cpidCorreccion to cp2 opens the editor in correction mode.
    TFMain::EditorRequest req;
    req.cpxArchivoId = f.blancos[1];
    req.archivoCPId = f.archivoSur;
    req.modelo = QStringLiteral("201707");
    req.cosecha = QStringLiteral("2021/2022");
    req.cpidCorreccion = f.cp2;
    abrirEditorCP(w, req);
    QCOMPARE(titulo, QStringLiteral("Corregir Carta de Porte"));
    QCOMPARE(etiqueta, QStringLiteral("Corrección de Carta de Porte"));
    QCOMPARE(numero, QStringLiteral("000000000002"));
    QVERIFY(!numeroActivo);
    // Opening the editor for a correction makes cp2 the context's current waybill.
    QCOMPARE(f.env.ctx.editor.nCPActual, f.cp2);

    // The picker of the main window hands back the waybill and its blank.
    enModal<TFReportes>(
        [&](TFReportes *dlg) { dlg->findChild<QPushButton *>(QStringLiteral("Seleccionar"))->click(); });
    // Opens the picker modally with a title and holder. It hands back the chosen waybill and its
    // blank, or nothing.
    const auto s = seleccionarCPReportes(
        w, {QStringLiteral("Seleccione la carta de porte a corregir"), QStringLiteral("Agro \"Sur\" SA")});
    QVERIFY(s);
    QCOMPARE(s->cpId, f.cp2);
    QCOMPARE(s->cpArchivoId, f.blancos[1]);
}

// Creates the application object and runs the test slots in the order they are declared.
QTEST_MAIN(TestPicker)
#include "test_picker.moc"
