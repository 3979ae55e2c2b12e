// The data grid: title-click sorting, calculated columns, requery, row colour; column layouts
// with their dialog and the .tolvexgrd exchange; the spreadsheet export read back.
#include "base/error.h"
#include "support/testenv.h"
#include "tables/exportarexcel.h"
#include "tables/gridlayout.h"
#include "widgets/dbgrid.h"
#include "widgets/tcustomdbgrid.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QXmlStreamReader>
#include <QtTest>

#include <zip.h>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Three rows picked so each column sorts differently: Cantidad 10, 9, 100 orders differently as
// numbers than as text, one Fecha is null, and Disponibles is 0, 4, 2. ID is the key column and is
// not in the layout.
Rows muestra()
{
    Rows r;
    r.columns = {QStringLiteral("ID"), QStringLiteral("Nombre"), QStringLiteral("Cantidad"), QStringLiteral("Fecha"),
                 QStringLiteral("Disponibles")};
    r.rows = {
        {1, QStringLiteral("beta"), 10, QStringLiteral("2024-03-01"), 0},
        {2, QStringLiteral("Alfa"), 9, QStringLiteral("2024-01-15"), 4},
        {3, QStringLiteral("gamma"), 100, QVariant(), 2},
    };
    return r;
}

// Four layout columns; Cantidad and Fecha share one band, and Disponibles has an empty title,
// which the grid shows as its field name.
GridLayout columnas()
{
    return {{QStringLiteral("Nombre"), QStringLiteral("Nombre"), 120, true, {}},
            {QStringLiteral("Cantidad"), QStringLiteral("Cantidad de CP"), 80, true, QStringLiteral("Banda")},
            {QStringLiteral("Fecha"), QStringLiteral("Fecha de importación"), 100, true, QStringLiteral("Banda")},
            {QStringLiteral("Disponibles"), QString(), 84, true, {}}};
}

// An unshown grid wired to the environment's scripted prompts; its object name sets the layout
// file names, dbgPrueba.def and dbgPrueba.ini by default.
std::unique_ptr<DbGrid> nuevaGrilla(TestEnv &env, const QString &name = QStringLiteral("dbgPrueba"))
{
    auto g = std::make_unique<DbGrid>();
    g->setObjectName(name);
    g->setPrompts(&env.prompts);
    g->setColumns(columnas());
    g->setCalculatedFields({QStringLiteral("Disponibles")});
    g->setKeyField(QStringLiteral("ID"));
    g->setRows(muestra());
    return g;
}

// Returns one column's texts top to bottom, found by caption in visibleCaptions; it is only called
// with Nombre, whose caption equals its field name.
QStringList columna(const DbGrid &g, const QString &field)
{
    QStringList out;
    for (const QStringList &row : g.visibleTexts())
        out << row.value(
            g.visibleCaptions().indexOf(field == QLatin1String("Nombre") ? QStringLiteral("Nombre") : field));
    return out;
}

// Lists a zip's entry names, sorted so the comparison does not depend on archive order; "<no zip>"
// makes a failed open show up in the comparison.
QStringList entradas(const QString &zipPath)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!za)
        return {QStringLiteral("<no zip>")};
    QStringList out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        out << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
    zip_discard(za);
    out.sort();
    return out;
}

// Reads one entry whole in 4096-byte pieces; a missing archive or entry gives an empty array, so
// the XML readers below see no elements.
QByteArray leerEntrada(const QString &zipPath, const char *name)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    QByteArray data;
    if (zip_file_t *f = zip_fopen(za, name, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            data.append(buf, int(n));
        zip_fclose(f);
    }
    zip_discard(za);
    return data;
}

// A read-back cell: its text with shared strings resolved, whether it has a style index, and its
// number format.
struct Celda {
    QString texto;
    bool conEstilo = false;
    bool numero = false; // a number cell (not a text)
    QString formato;     // the number format's code, empty for the general format
};

// The first sheet's cells by reference ("A1"), strings resolved through the shared table.
QMap<QString, Celda> celdas(const QString &xlsx)
{
    // Shared strings in file order; a cell of type s holds an index into this list.
    QStringList shared;
    QXmlStreamReader ss(leerEntrada(xlsx, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("t"))
            shared << ss.readElementText();
    // Number formats by style index: cellXfs' numFmtId, resolved through numFmts.
    QMap<QString, QString> codigos{{QStringLiteral("1"), QStringLiteral("0")},
                                   {QStringLiteral("2"), QStringLiteral("0.00")}};
    QStringList formatos;
    QXmlStreamReader st(leerEntrada(xlsx, "xl/styles.xml"));
    // True only between the start and end of cellXfs, since xf elements also appear under
    // cellStyleXfs; the n-th xf here is the style a cell's s="n" refers to.
    bool enXfs = false;
    while (!st.atEnd()) {
        const auto t = st.readNext();
        if (t == QXmlStreamReader::StartElement && st.name() == QLatin1String("numFmt"))
            codigos[st.attributes().value(QLatin1String("numFmtId")).toString()] =
                st.attributes().value(QLatin1String("formatCode")).toString();
        else if (st.name() == QLatin1String("cellXfs"))
            enXfs = t == QXmlStreamReader::StartElement;
        else if (enXfs && t == QXmlStreamReader::StartElement && st.name() == QLatin1String("xf"))
            formatos << codigos.value(st.attributes().value(QLatin1String("numFmtId")).toString());
    }
    QMap<QString, Celda> out;
    QXmlStreamReader x(leerEntrada(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref, tipo, formato;
    bool estilo = false;
    // A c element sets the reference, type and style for the v that follows; a cell with no v
    // never enters the map, so contains() tells empty cells apart.
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            tipo = x.attributes().value(QLatin1String("t")).toString();
            estilo = x.attributes().hasAttribute(QLatin1String("s"));
            // With no s attribute toInt() gives 0, so the first style's format is used.
            formato = formatos.value(x.attributes().value(QLatin1String("s")).toInt());
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            // A cell counts as a number when it has no type or type n.
            out[ref] = {tipo == QLatin1String("s") ? shared.value(v.toInt()) : v, estilo,
                        tipo.isEmpty() || tipo == QLatin1String("n"), formato};
        }
    }
    return out;
}

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT
  private slots:
    void sortToggles_data();
    void sortToggles();
    void calculatedColumnOnlyBeeps();
    void requeryKeepsCurrentRow();
    void rowColourSkipsCurrentRow();
    void titleClickKeepsRowAndLayout();
    void layoutSaveRestoreInitial();
    void cancelLeavesGridUnchanged();
    void exportLayouts_data();
    void exportLayouts();
    void importReplacesLayouts();
    void importWithoutThisGridsIni();
    void importOfABadFileKeepsLayouts();
    void layoutTextRejectsGarbage();
    void excelReadBack();
    void excelOverwriteRefused();
    void excelCodesStayText_data();
    void excelCodesStayText();
};

// column is the layout index (0 Nombre, 1 Cantidad, 2 Fecha) and clicks the number of
// OrdenarGrilla calls. As numbers, Cantidad descending is 100, 10, 9: gamma, beta, Alfa; as text,
// "9" would come first.
void TestGrid::sortToggles_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("expected"); // Nombre column, top to bottom
    QTest::newRow("text, first click descending, case ignored") << 0 << 1 << QStringList{"gamma", "beta", "Alfa"};
    QTest::newRow("text, second click ascending") << 0 << 2 << QStringList{"Alfa", "beta", "gamma"};
    QTest::newRow("text, third click descending again") << 0 << 3 << QStringList{"gamma", "beta", "Alfa"};
    QTest::newRow("numbers compare as numbers") << 1 << 1 << QStringList{"gamma", "beta", "Alfa"};
    QTest::newRow("numbers ascending") << 1 << 2 << QStringList{"Alfa", "beta", "gamma"};
    // Ascending puts the null date first: gamma, then 2024-01-15 (Alfa), then 2024-03-01 (beta).
    QTest::newRow("empty dates first ascending") << 2 << 2 << QStringList{"gamma", "Alfa", "beta"};
}

// An odd number of clicks ends descending; the header's indicator shows the same column and order,
// and sorting never beeps.
void TestGrid::sortToggles()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, expected);
    TestEnv env;
    auto g = nuevaGrilla(env);
    for (int i = 0; i < clicks; ++i)
        g->OrdenarGrilla(column);
    QCOMPARE(columna(*g, QStringLiteral("Nombre")), expected);
    QCOMPARE(g->sortOrder(), clicks % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(g->horizontalHeader()->sortIndicatorSection(), column);
    QCOMPARE(g->horizontalHeader()->sortIndicatorOrder(), g->sortOrder());
    QCOMPARE(env.prompts.beeps, 0);
}

// Sorting on the calculated Disponibles only beeps: the previous field and order stay.
void TestGrid::calculatedColumnOnlyBeeps()
{
    TestEnv env;
    auto g = nuevaGrilla(env);
    g->OrdenarGrilla(0); // Nombre descending
    g->OrdenarGrilla(3); // Disponibles: calculated
    QCOMPARE(env.prompts.beeps, 1);
    QCOMPARE(g->sortField(), QStringLiteral("Nombre"));
    QCOMPARE(columna(*g, QStringLiteral("Nombre")), (QStringList{"gamma", "beta", "Alfa"}));
    // Switching to another column starts descending again.
    g->OrdenarGrilla(0);
    // Column 0 is ascending after its second click, yet a new column starts descending.
    g->OrdenarGrilla(1);
    QCOMPARE(g->sortOrder(), Qt::DescendingOrder);
}

// Across requery the current row follows its key, and the sort is kept; if the key is gone, the
// first displayed row becomes current, and with no rows there is none (-1 and an invalid id).
void TestGrid::requeryKeepsCurrentRow()
{
    TestEnv env;
    auto g = nuevaGrilla(env);
    g->OrdenarGrilla(0);
    QVERIFY(g->selectId(2));
    Rows r = muestra();
    r.rows.prepend({4, QStringLiteral("delta"), 1, QStringLiteral("2024-05-05"), 1});
    g->requery(r);
    QCOMPARE(g->currentId().toInt(), 2);
    QCOMPARE(g->currentValue(QStringLiteral("Nombre")).toString(), QStringLiteral("Alfa"));
    QCOMPARE(g->sortField(), QStringLiteral("Nombre")); // the sort survives
    // delta is sorted in under Nombre descending, so gamma stays first.
    QCOMPARE(columna(*g, QStringLiteral("Nombre")).first(), QStringLiteral("gamma"));
    r.rows.removeIf([](const QVariantList &row) { return row[0].toInt() == 2; });
    g->requery(r);
    QCOMPARE(g->currentSourceRow() >= 0, true);
    QCOMPARE(g->currentValue(QStringLiteral("Nombre")).toString(), QStringLiteral("gamma")); // first displayed row
    g->requery(Rows{r.columns, {}});
    QCOMPARE(g->currentSourceRow(), -1);
    QVERIFY(!g->currentId().isValid());
}

// Rows whose Disponibles is above 0 are painted blue, except the current row, which gets no
// colour.
void TestGrid::rowColourSkipsCurrentRow()
{
    TestEnv env;
    auto g = nuevaGrilla(env);
    g->setRowColor([](const Rows &rows, int r) { return rows.rows[r][4].toInt() > 0 ? QColor(Qt::blue) : QColor(); });
    g->selectId(2); // Alfa, Disponibles 4: current, so not blue
    // Finds a row's foreground by matching the displayed Nombre; rows()[id - 1] works because
    // muestra() holds ids 1 to 3 in that order.
    auto colour = [&](int id) {
        for (int row = 0; row < g->model()->rowCount(); ++row)
            if (g->model()->index(row, 0).data().toString() == g->rows().rows[id - 1][1].toString())
                return g->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
        return QColor();
    };
    QVERIFY(!colour(2).isValid());
    QCOMPARE(colour(3), QColor(Qt::blue));
    QVERIFY(!colour(1).isValid()); // Disponibles 0
    g->selectId(1);
    // Once beta is current, Alfa's blue returns.
    QCOMPARE(colour(2), QColor(Qt::blue));
}

void TestGrid::titleClickKeepsRowAndLayout()
{
    // Clicks on the titles: the rows reorder under the current row, which stays chosen, and the
    // widths and hidden columns stay as the user left them.
    TestEnv env;
    auto g = nuevaGrilla(env);
    // The grid is shown so real mouse clicks reach the header.
    g->resize(600, 300);
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    g->setColumnWidth(0, 150);
    g->setColumnHidden(2, true);
    QVERIFY(g->selectId(1)); // beta
    QSignalSpy cambios(g.get(), &DbGrid::currentRowChanged);
    QHeaderView *h = g->horizontalHeader();
    const auto clic = [&](int column) {
        // Clicks 10 pixels inside the section and near the header's bottom, away from the edges
        // where a click could hit a resize handle.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 10, h->height() - 6));
    };
    // Cantidad descending is gamma 100, beta 10, Alfa 9; beta stays current at display row 1.
    clic(1); // Cantidad, descending
    QCOMPARE(columna(*g, QStringLiteral("Nombre")), (QStringList{"gamma", "beta", "Alfa"}));
    QCOMPARE(g->currentId().toInt(), 1);
    QCOMPARE(g->currentIndex().row(), 1);
    clic(1);
    QCOMPARE(columna(*g, QStringLiteral("Nombre")), (QStringList{"Alfa", "beta", "gamma"}));
    QCOMPARE(g->currentId().toInt(), 1);
    QCOMPARE(g->columnWidth(0), 150);
    QVERIFY(g->isColumnHidden(2));
    // beta stays at row 1 through both clicks, so currentRowChanged never fires.
    QCOMPARE(cambios.size(), 0); // the same row all along
    clic(3);                     // Disponibles: calculated
    QCOMPARE(env.prompts.beeps, 1);
    QCOMPARE(columna(*g, QStringLiteral("Nombre")), (QStringList{"Alfa", "beta", "gamma"}));
}

// The first load writes the .def from the grid's built columns and no .ini; Guardar writes the
// .ini and applies it; a later grid loads the .ini; Restaurar returns to the .def.
void TestGrid::layoutSaveRestoreInitial()
{
    TestEnv env;
    QVERIFY(env.open());
    auto g = nuevaGrilla(env);
    const QString def = layoutDefPath(env.ctx.folders.cpaux, QStringLiteral("dbgPrueba"));
    const QString ini = layoutIniPath(env.ctx.folders.cpaux, QStringLiteral("dbgPrueba"));
    CargarDisenoGrilla(g.get(), env.ctx);
    QVERIFY(QFile::exists(def));
    QVERIFY(!QFile::exists(ini));
    QCOMPARE(loadLayoutFile(def), columnas());

    {
        TCustomDBGrid dlg(g.get(), env.ctx);
        auto *lista = dlg.findChild<QListWidget *>(QStringLiteral("ListaCampos"));
        QCOMPARE(lista->count(), 4);
        QCOMPARE(lista->item(3)->text(), QStringLiteral("Disponibles"));
        lista->item(1)->setCheckState(Qt::Unchecked);
        // The dialog is scoped so it is destroyed before the grid and files are checked.
        dlg.butGuardarClick();
    }
    QVERIFY(g->isColumnHidden(1));
    QVERIFY(!loadLayoutFile(ini)[1].visible);
    // With Cantidad hidden three captions remain; Disponibles shows its field name because its
    // title is empty.
    QCOMPARE(g->visibleCaptions(), (QStringList{"Nombre", "Fecha de importación", "Disponibles"}));

    // A later showing of the window takes the saved layout; the .def stays as built.
    auto g2 = nuevaGrilla(env);
    CargarDisenoGrilla(g2.get(), env.ctx);
    QVERIFY(g2->isColumnHidden(1));
    QCOMPARE(loadLayoutFile(def), columnas());

    TCustomDBGrid dlg(g2.get(), env.ctx);
    auto *lista = dlg.findChild<QListWidget *>(QStringLiteral("ListaCampos"));
    QCOMPARE(lista->item(1)->checkState(), Qt::Unchecked);
    lista->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(dlg.findChild<QPushButton *>(QStringLiteral("butCancelar"))->isEnabled());
    dlg.butRestaurarClick();
    QVERIFY(!g2->isColumnHidden(0) && !g2->isColumnHidden(1));
    QCOMPARE(lista->item(0)->checkState(), Qt::Checked);
    QCOMPARE(lista->item(1)->checkState(), Qt::Checked);
    // After Restaurar, Cancelar is disabled again, as in a freshly opened dialog, and the .ini
    // equals the .def.
    QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("butCancelar"))->isEnabled());
    QCOMPARE(loadLayoutFile(ini), loadLayoutFile(def));
    QVERIFY(env.prompts.shown.isEmpty());
}

// Cancelar is enabled only after a change; cancelling puts the column back and writes no .ini.
void TestGrid::cancelLeavesGridUnchanged()
{
    TestEnv env;
    auto g = nuevaGrilla(env);
    TCustomDBGrid dlg(g.get(), env.ctx);
    auto *lista = dlg.findChild<QListWidget *>(QStringLiteral("ListaCampos"));
    auto *cancelar = dlg.findChild<QPushButton *>(QStringLiteral("butCancelar"));
    QVERIFY(!cancelar->isEnabled());
    lista->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(cancelar->isEnabled());
    dlg.butCancelarClick();
    QVERIFY(!g->isColumnHidden(0));
    QVERIFY(!QFile::exists(layoutIniPath(env.ctx.folders.cpaux, QStringLiteral("dbgPrueba"))));
}

// Todas exports every .def and .ini in the layout folder, otherwise only this grid's two; the
// stray notas.txt is never included.
void TestGrid::exportLayouts_data()
{
    QTest::addColumn<bool>("todas");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Todas") << true << QStringList{"dbgOtra.def", "dbgOtra.ini", "dbgPrueba.def", "dbgPrueba.ini"};
    QTest::newRow("only this grid") << false << QStringList{"dbgPrueba.def", "dbgPrueba.ini"};
}

void TestGrid::exportLayouts()
{
    QFETCH(bool, todas);
    QFETCH(QStringList, expected);
    TestEnv env;
    QVERIFY(env.open());
    auto g = nuevaGrilla(env);
    auto otra = nuevaGrilla(env, QStringLiteral("dbgOtra"));
    CargarDisenoGrilla(g.get(), env.ctx);
    CargarDisenoGrilla(otra.get(), env.ctx);
    saveLayoutFile(layoutIniPath(env.ctx.folders.cpaux, QStringLiteral("dbgPrueba")), g->columns());
    saveLayoutFile(layoutIniPath(env.ctx.folders.cpaux, QStringLiteral("dbgOtra")), otra->columns());
    QFile stray(env.ctx.folders.cpaux + QStringLiteral("notas.txt"));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();

    TCustomDBGrid dlg(g.get(), env.ctx);
    dlg.findChild<QCheckBox *>(QStringLiteral("chkTodas"))->setChecked(todas);
    const QString destino = env.dataDir() + QStringLiteral("salida");
    // The answer has no extension; the archive is written as salida.tolvexgrd.
    env.prompts.answer(destino);
    dlg.butExportarClick();
    QCOMPARE(env.prompts.shown.first().kind, QStringLiteral("save"));
    QCOMPARE(env.prompts.shown.first().title, QStringLiteral("Exportar configuración grillas"));
    QCOMPARE(env.prompts.shown.first().dialog.fileName, QStringLiteral("Configuración grillas Tolvex"));
    QCOMPARE(env.prompts.shown.first().dialog.defaultExt, QStringLiteral("tolvexgrd"));
    QCOMPARE(env.prompts.shown.first().dialog.filter,
             QStringLiteral("Configuración grillas Tolvex (*.tolvexgrd)|*.tolvexgrd"));
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Exportación finalizada."));
    QCOMPARE(entradas(destino + QStringLiteral(".tolvexgrd")), expected);
    // The temporary zip is removed once the export is done.
    QVERIFY(!QFile::exists(env.ctx.folders.temp + QStringLiteral("grdtmp.zip")));
    // A diagnostic file records the export.
    QVERIFY(!QDir(env.ctx.folders.log).entryList({QStringLiteral("*.txt")}).isEmpty());

    // Overwriting asks first; No leaves the file alone.
    env.prompts.clear();
    // The second export targets the existing file; the false answers the replace question.
    env.prompts.answer(destino + QStringLiteral(".tolvexgrd"));
    env.prompts.answer(false);
    dlg.butExportarClick();
    QCOMPARE(env.prompts.lastText(), QStringLiteral("El archivo salida.tolvexgrd ya existe, desea reemplazarlo?"));
}

// Import replaces the whole layout folder with the archive's files: dbgViejo.ini goes, the grid
// and the list show column 2 hidden, and the temporary folder is removed.
void TestGrid::importReplacesLayouts()
{
    TestEnv env;
    QVERIFY(env.open());
    const QString cpaux = env.ctx.folders.cpaux;
    // The archive: this grid with column 2 hidden, and another grid's two files.
    const QString fuente = env.dataDir() + QStringLiteral("fuente/");
    QDir().mkpath(fuente);
    GridLayout oculta = columnas();
    oculta[2].visible = false;
    saveLayoutFile(fuente + QStringLiteral("dbgPrueba.ini"), oculta);
    saveLayoutFile(fuente + QStringLiteral("dbgPrueba.def"), columnas());
    saveLayoutFile(fuente + QStringLiteral("dbgReportes.def"), columnas());
    const QString archivo = env.dataDir() + QStringLiteral("grillas.tolvexgrd");
    // Every file in fuente is exported, which is why dbgReportes.def arrives in the layout folder
    // after import.
    tolvex::exportLayouts(fuente, {}, true, archivo);

    auto g = nuevaGrilla(env);
    CargarDisenoGrilla(g.get(), env.ctx);
    saveLayoutFile(cpaux + QStringLiteral("dbgViejo.ini"), columnas()); // not in the archive: goes

    TCustomDBGrid dlg(g.get(), env.ctx);
    // Answers are taken in order: yes to the warning, then the file chosen in the open dialog.
    env.prompts.answer(true);
    env.prompts.answer(QStringList{archivo});
    dlg.butImportarClick();
    QCOMPARE(env.prompts.shown[0].kind, QStringLiteral("okcancel"));
    QCOMPARE(env.prompts.shown[0].icon, Icon::Warning);
    QCOMPARE(
        env.prompts.shown[0].text,
        QStringLiteral("IMPORTANTE: la importación de la configuración de las grillas reemplazará las configuraciones "
                       "actuales\r\n¿desea continuar?"));
    QCOMPARE(env.prompts.shown[1].title, QStringLiteral("Importar configuración grillas"));
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Configuración restaurada."));
    QCOMPARE(env.prompts.shown.last().icon, Icon::Information);
    QVERIFY(g->isColumnHidden(2));
    QCOMPARE(dlg.findChild<QListWidget *>(QStringLiteral("ListaCampos"))->item(2)->checkState(), Qt::Unchecked);
    QCOMPARE(QDir(cpaux).entryList(QDir::Files, QDir::Name),
             (QStringList{"dbgPrueba.def", "dbgPrueba.ini", "dbgReportes.def"}));
    QVERIFY(!QFile::exists(env.ctx.folders.temp + QStringLiteral("grdimport")));

    // Cancelling the warning does nothing.
    env.prompts.clear();
    env.prompts.answer(false);
    dlg.butImportarClick();
    // Answering no to the warning shows nothing more.
    QCOMPARE(env.prompts.shown.size(), 1);
}

// The archive lacks this grid's .ini: called directly the import throws, after the folder already
// holds the archive's files, and the busy indicator is balanced back to 0.
void TestGrid::importWithoutThisGridsIni()
{
    TestEnv env;
    QVERIFY(env.open());
    const QString fuente = env.dataDir() + QStringLiteral("fuente/");
    QDir().mkpath(fuente);
    saveLayoutFile(fuente + QStringLiteral("dbgReportes.ini"), columnas());
    saveLayoutFile(fuente + QStringLiteral("dbgReportes.def"), columnas());
    const QString archivo = env.dataDir() + QStringLiteral("otras.tolvexgrd");
    tolvex::exportLayouts(fuente, {}, true, archivo);

    auto g = nuevaGrilla(env);
    CargarDisenoGrilla(g.get(), env.ctx);
    TCustomDBGrid dlg(g.get(), env.ctx);
    env.prompts.answer(true);
    env.prompts.answer(QStringList{archivo});
    QVERIFY_THROWS_EXCEPTION(Error, dlg.butImportarClick());
    QCOMPARE(env.prompts.busyDepth, 0);
    QVERIFY(!env.prompts.texts().contains(QStringLiteral("Configuración restaurada.")));
    // The other grid's files are in place; this grid lost its files and keeps what it shows.
    QCOMPARE(QDir(env.ctx.folders.cpaux).entryList(QDir::Files, QDir::Name),
             (QStringList{"dbgReportes.def", "dbgReportes.ini"}));
    QCOMPARE(g->visibleCaptions().size(), 4);

    // Through the button the error reaches the user in an error box.
    env.prompts.clear();
    env.prompts.answer(true);
    env.prompts.answer(QStringList{archivo});
    // Clicking the button turns the same Error into an error box naming the missing file.
    dlg.findChild<QPushButton *>(QStringLiteral("butImportar"))->click();
    QCOMPARE(env.prompts.shown.last().kind, QStringLiteral("message"));
    QCOMPARE(env.prompts.shown.last().title, QStringLiteral("Error"));
    QCOMPARE(env.prompts.shown.last().icon, Icon::Error);
    QVERIFY(env.prompts.lastText().startsWith(QStringLiteral("No se encuentra el archivo ")));
    QVERIFY(env.prompts.lastText().endsWith(QStringLiteral("dbgPrueba.ini")));
}

// A file that is not a zip is refused with a message, and the existing .def is still there, so the
// folder was not cleared.
void TestGrid::importOfABadFileKeepsLayouts()
{
    TestEnv env;
    QVERIFY(env.open());
    auto g = nuevaGrilla(env);
    CargarDisenoGrilla(g.get(), env.ctx);
    const QString malo = env.dataDir() + QStringLiteral("malo.tolvexgrd");
    QFile f(malo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("esto no es un zip");
    f.close();
    TCustomDBGrid dlg(g.get(), env.ctx);
    env.prompts.answer(true);
    env.prompts.answer(QStringList{malo});
    dlg.findChild<QPushButton *>(QStringLiteral("butImportar"))->click();
    QCOMPARE(env.prompts.lastText(),
             QStringLiteral("El archivo malo.tolvexgrd no es una configuración de grillas válida."));
    QVERIFY(QFile::exists(layoutDefPath(env.ctx.folders.cpaux, QStringLiteral("dbgPrueba"))));
}

// Text without the header, a column line with "ancho" as its third field, and a header with no
// columns are all rejected.
void TestGrid::layoutTextRejectsGarbage()
{
    QVERIFY_THROWS_EXCEPTION(Error, layoutFromText(QStringLiteral("hola"), QStringLiteral("x.ini")));
    QVERIFY_THROWS_EXCEPTION(Error, layoutFromText(QStringLiteral("# Tolvex grid layout\nCampo\tTitulo\tancho\t1\n")));
    QVERIFY_THROWS_EXCEPTION(Error, layoutFromText(QStringLiteral("# Tolvex grid layout\n")));
    GridLayout l = columnas();
    l[0].title = QStringLiteral("Con\ttab\ny salto");
    // Tabs and line breaks in a title become spaces, so the title cannot break the line format;
    // without them a round trip is exact.
    QCOMPARE(layoutFromText(layoutToText(l))[0].title, QStringLiteral("Con tab y salto"));
    QCOMPARE(layoutFromText(layoutToText(columnas())), columnas());
}

void TestGrid::excelReadBack()
{
    TestEnv env;
    auto g = nuevaGrilla(env);
    // Column 3 is Disponibles; it stays out of the sheet.
    g->setColumnHidden(3, true); // hidden columns stay out
    g->OrdenarGrilla(0);         // the displayed order is exported
    const QString destino = env.dataDir() + QStringLiteral("reporte.xlsx");
    env.prompts.answer(destino);
    env.prompts.answer(false); // do not open it
    // The suggested ".xls" name is offered as reporte.xlsx.
    g->ExportarExcel(QStringLiteral("reporte.xls"), QStringLiteral("Archivos de Cartas de Porte"));
    const Shown &dlg = env.prompts.shown.first();
    QCOMPARE(dlg.title, QStringLiteral("Exportación a Excel"));
    QCOMPARE(dlg.dialog.filter, QStringLiteral("Archivos de Excel (*.xlsx)|*.xlsx"));
    QCOMPARE(dlg.dialog.defaultExt, QStringLiteral("xlsx"));
    QCOMPARE(dlg.dialog.fileName, QStringLiteral("reporte.xlsx"));
    QCOMPARE(env.prompts.lastText(), QStringLiteral("Exportación finalizada. ¿Desea abrir el archivo ahora?"));
    QVERIFY(env.prompts.opened.isEmpty());
    QCOMPARE(env.prompts.busyDepth, 0);

    // The title is in A1 and the captions in row 2, both styled; data starts at row 3 in display
    // order (gamma, beta, Alfa), unstyled, a null date leaves no cell, and dates appear as
    // dd/MM/yyyy.
    const auto c = celdas(destino);
    QCOMPARE(c.value("A1").texto, QStringLiteral("Archivos de Cartas de Porte"));
    QVERIFY(c.value("A1").conEstilo);
    QCOMPARE(c.value("A2").texto, QStringLiteral("Nombre"));
    QCOMPARE(c.value("B2").texto, QStringLiteral("Cantidad de CP"));
    QCOMPARE(c.value("C2").texto, QStringLiteral("Fecha de importación"));
    QVERIFY(c.value("C2").conEstilo);
    QVERIFY(!c.contains("D2"));
    QCOMPARE(c.value("A3").texto, QStringLiteral("gamma"));
    QCOMPARE(c.value("B3").texto, QStringLiteral("100"));
    QVERIFY(!c.contains("C3")); // empty date: empty cell
    QCOMPARE(c.value("A5").texto, QStringLiteral("Alfa"));
    QCOMPARE(c.value("C5").texto, QStringLiteral("15/01/2024"));
    QVERIFY(!c.value("A5").conEstilo);
    QVERIFY(!c.contains("A6"));

    // Yes opens it with the system.
    env.prompts.clear();
    env.prompts.answer(destino);
    // The file now exists, so the replace question comes before the question to open it.
    env.prompts.answer(true); // replace
    env.prompts.answer(true); // open
    g->ExportarExcel(QStringLiteral("reporte.xls"), QStringLiteral("T"));
    QCOMPARE(env.prompts.opened, QStringList{destino});
}

void TestGrid::excelOverwriteRefused()
{
    TestEnv env;
    const QString destino = env.dataDir() + QStringLiteral("viejo.xlsx");
    QFile f(destino);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("contenido previo");
    f.close();
    env.prompts.answer(destino);
    env.prompts.answer(false);
    // Refusing to replace gives an empty result and leaves the old bytes untouched.
    QVERIFY(
        ExportarExcel(env.prompts, QStringLiteral("x.xls"), QStringLiteral("T"), {QStringLiteral("A")}, {}).isEmpty());
    QCOMPARE(env.prompts.lastText(), QStringLiteral("El archivo viejo.xlsx ya existe, desea reemplazarlo?"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("contenido previo"));
    // A cancelled dialog writes nothing.
    env.prompts.clear();
    QVERIFY(
        ExportarExcel(env.prompts, QStringLiteral("x.xls"), QStringLiteral("T"), {QStringLiteral("A")}, {}).isEmpty());
    QCOMPARE(env.prompts.shown.size(), 1);
}

// Digit codes stay text with every digit; quantities are numbers and decimals keep their places.
void TestGrid::excelCodesStayText_data()
{
    // Among these rows, digit strings of 10 or more characters, including the zero-led waybill
    // number, stay text, while the 9-digit one and the kilos become numbers. Decimals keep their
    // typed places through the format: "1234.50" is stored as 1234.5 with 0.00.
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("numero");
    QTest::addColumn<QString>("celda"); // the cell's value as stored
    QTest::addColumn<QString>("formato");
    QTest::newRow("CUIT sin guiones") << "20123456786" << false << "20123456786"
                                      << "";
    QTest::newRow("CEE de 14 dígitos") << "71234567890123" << false << "71234567890123"
                                       << "";
    QTest::newRow("CTG de 10 dígitos") << "1012345678" << false << "1012345678"
                                       << "";
    QTest::newRow("número de carta de porte") << "000412345678" << false << "000412345678"
                                              << "";
    QTest::newRow("CUIT con guiones") << "20-12345678-6" << false << "20-12345678-6"
                                      << "";
    QTest::newRow("kilos") << "30000" << true << "30000"
                           << "";
    QTest::newRow("nueve dígitos") << "123456789" << true << "123456789"
                                   << "";
    QTest::newRow("tarifa con dos decimales") << "1234.50" << true << "1234.5"
                                              << "0.00";
    QTest::newRow("negativo con un decimal") << "-12.5" << true << "-12.5"
                                             << "0.0";
    QTest::newRow("cero") << "0" << true << "0"
                          << "";
}

// A title, one header and one data row, so the value lands in A3, as data starts at row 3 in
// excelReadBack.
void TestGrid::excelCodesStayText()
{
    QFETCH(QString, valor);
    QFETCH(bool, numero);
    QFETCH(QString, celda);
    QFETCH(QString, formato);
    QTemporaryDir dir;
    const QString destino = dir.filePath(QStringLiteral("codigos.xlsx"));
    escribirXlsx(destino, QStringLiteral("T"), {QStringLiteral("Valor")}, {{valor}});
    const Celda c = celdas(destino).value(QStringLiteral("A3"));
    QCOMPARE(c.numero, numero);
    QCOMPARE(c.texto, celda);
    QCOMPARE(c.formato, formato);
}

// A full application, since the grids and dialogs are widgets.
QTEST_MAIN(TestGrid)
#include "test_grid.moc"
