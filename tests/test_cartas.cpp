// The issued-waybill list: its statements and campaign arithmetic, the model that reads rows on
// demand, the window driven through its column titles and filter dialogs, the file viewer's state
// change, and the spreadsheet of the window and of `tolvex exportar cartas` read back.
#include "support/testenv.h"

#include "shell/ui/tfmain.h"
#include "tables/campana.h"
#include "tables/cartasdeporte.h"
#include "tables/consultapaginada.h"
#include "tables/exportarcartascli.h"
#include "tables/ui/tfcartasdeporte.h"
#include "tables/ui/tffiltro.h"
#include "tables/ui/tfvercp.h"
#include "widgets/dbgrid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>
#include <functional>
#include <zip.h>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Column index of a field in the waybill list's column table.
int col(const QString &campo) { return columnaCarta(campo); }

// A fresh database with one titular (also made ctx.nTitular), one file "lote.pdf", six blanks and
// five waybills; if open() fails the rest is skipped and archivo stays -1.
struct Fixture {
    TestEnv env;
    qint64 archivo = -1;
    // CPxArchivo ids in insert order: index i holds the blank numbered i + 1.
    QList<qint64> blancos;

    // Inserts a blank with a fixed expiry date and the processed flag 1; an empty obs is stored as
    // NULL, not as an empty text.
    qint64 blanco(const QString &numero, const QString &cee, int estado, const QString &obs = {})
    {
        env.db().exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, "
                                     "CPxArchivoVENC, CPxArchivoEstado, CPxArchivoProcesada, CPxArchivoObservaciones) "
                                     "VALUES (?,?,?,'31/12/2027',?,1,?)"),
                      {archivo, numero, cee, estado, obs.isEmpty() ? QVariant() : QVariant(obs)});
        return env.db().lastInsertId();
    }
    // Tare is always 12000 and gross is neto + 12000, so neto is the net weight; every waybill
    // gets the same titular CUIT and CTG.
    void cp(qint64 blanco, const QString &numero, const QVariant &fecha, const QString &cosecha, const QString &grano,
            const QVariant &tarifa, const QVariant &contrato, int neto)
    {
        env.db().exec(QStringLiteral("INSERT INTO CP (CPArchivoID, CPNumero, CPFechaCarga, CPCosecha, CPGranoNombre, "
                                     "CPTarifa, CPContrato, CPBruto, CPTara, CPNeto, CPTitularCUIT, CPCTG) "
                                     "VALUES (?,?,?,?,?,?,?,?,12000,?,'30-70000000-7','10000001')"),
                      {blanco, numero, fecha, cosecha, grano, tarifa, contrato, neto + 12000, neto});
    }

    Fixture()
    {
        if (!env.open())
            return;
        const qint64 t = addTitular(env.db(), QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        env.ctx.nTitular = t;
        env.db().exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPTitularID, ArchivoCPModelo) "
                                     "VALUES ('lote.pdf', ?, '201707')"),
                      {t});
        archivo = env.db().lastInsertId();
        // Numbers "000400000001" to "000400000006" and CEEs "30000000000001" to "30000000000006";
        // blank 5 gets state 0 with "rota" (shown as "Anulada"), the others -1, which the list
        // counts as emitted.
        for (int i = 1; i <= 6; ++i)
            blancos << blanco(QStringLiteral("00040000000%1").arg(i), QStringLiteral("3000000000000%1").arg(i),
                              i == 5 ? 0 : -1, i == 5 ? QStringLiteral("rota") : QString());
        // A null QVariant, stored as NULL for rate and contract.
        const QVariant nada;
        // Campaign 2025/2026 holds #1 (10 May, Soja, 1234.5), #2 (10 May 14:30, Maíz, no rate), #3
        // (1 Apr, Soja, 1500) and #5 on the voided blank; #4 is 2024/2025 and blank 6 has no
        // waybill.
        cp(blancos[0], QStringLiteral("000400000001"), QStringLiteral("2026-05-10"), QStringLiteral("2025/2026"),
           QStringLiteral("Soja"), 1234.5, QStringLiteral("Lote \"A\""), 18000);
        // Stored with a time of day: a one-day filter still finds it.
        cp(blancos[1], QStringLiteral("000400000002"), QStringLiteral("2026-05-10 14:30:00"),
           QStringLiteral("2025/2026"), QStringLiteral("Maíz"), nada, nada, 28000);
        cp(blancos[2], QStringLiteral("000400000003"), QStringLiteral("2026-04-01"), QStringLiteral("2025/2026"),
           QStringLiteral("Soja"), 1500.0, QStringLiteral("X"), 30000);
        cp(blancos[3], QStringLiteral("000400000004"), QStringLiteral("2025-01-10"), QStringLiteral("2024/2025"),
           QStringLiteral("Trigo"), nada, nada, 25000);
        cp(blancos[4], QStringLiteral("000400000005"), QStringLiteral("2026-03-01"), QStringLiteral("2025/2026"),
           QStringLiteral("Soja"), nada, nada, 20000);
    }

    // Runs the list's statement and keeps the last digit of the number column, so the campaign's
    // emitted waybills read "2", "1", "3".
    QStringList numeros(const EstadoCartas &e)
    {
        const Sentencia s = consultaCartas(e);
        QStringList out;
        for (const auto &r : env.db().query(s.sql, s.params).rows)
            out << r.value(1).toString().right(1);
        return out;
    }
};

// A list state with only the campaign set; every other field keeps its default.
EstadoCartas campana(const QString &c)
{
    EstadoCartas e;
    e.cosecha = c;
    return e;
}

// Runs f on the modal dialog that the next action opens.
void enDialogo(const std::function<void(QWidget *)> &f)
{
    // The dialog's exec() blocks inside the clicked action, so f has to run from a queued timer;
    // each pass without a visible modal widget queues another try, with no limit. Call it before
    // the action that opens the dialog.
    QTimer::singleShot(0, [f] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            enDialogo(f); // not shown yet: the action may run the event loop before it opens
            return;
        }
        f(w);
    });
}

// Scrolls from the start, one section width at a time, until the whole section fits the viewport,
// then clicks the middle of its title.
void clicTitulo(DbGrid *g, int column)
{
    g->horizontalScrollBar()->setValue(0);
    QHeaderView *h = g->horizontalHeader();
    while (h->sectionViewportPosition(column) + h->sectionSize(column) > h->viewport()->width())
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->value() + h->sectionSize(column));
    const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

void clicValor(QListWidget *l, const QString &texto)
{
    // Exactly one item must carry the text; the click lands on the centre of its row.
    const auto items = l->findItems(texto, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(texto));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items.first()).center());
}

// Only items not hidden, i.e. those the search line leaves shown.
QStringList textos(QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        if (!l->item(i)->isHidden())
            out << l->item(i)->text();
    return out;
}

// The grid's formatted texts for one field, top to bottom.
QStringList columnaGrilla(DbGrid *g, const QString &campo)
{
    QStringList out;
    const int c = g->gridModel()->columnOf(campo);
    for (int r = 0; r < g->gridModel()->rowCount(); ++r)
        out << g->gridModel()->text(r, c);
    return out;
}

struct Celda {
    QString tipo; // "n" number, "s" text, "d" a date (number with the date format)
    QString texto;
    bool operator==(const Celda &o) const = default;
};

// Reads one member of the zip fully; an archive that will not open or a missing member gives an
// empty array. zip_discard closes the archive without writing.
QByteArray entrada(const QString &zipPath, const char *name)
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

// The first sheet's cells by reference, texts resolved (shared or inline).
QMap<QString, Celda> hoja(const QString &xlsx)
{
    // Shared strings are numbered by the order of their <t> elements, which is the index a cell of
    // type "s" stores.
    QStringList shared;
    QXmlStreamReader ss(entrada(xlsx, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("t"))
            shared << ss.readElementText();
    QMap<QString, Celda> out;
    QXmlStreamReader x(entrada(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref, tipo;
    // Each <c> sets the reference and type used by the <v> or inline <t> that follows; a cell with
    // neither is absent from the map, as an empty rate is.
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            tipo = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            out[ref] = tipo == QLatin1String("s") ? Celda{QStringLiteral("s"), shared.value(v.toInt())}
                                                  : Celda{QStringLiteral("n"), v};
        } else if (x.name() == QLatin1String("t") && tipo == QLatin1String("inlineStr")) {
            out[ref] = Celda{QStringLiteral("s"), x.readElementText()};
        }
    }
    return out;
}

// Spreadsheet reference with 0-based column and 1-based row: column 26 gives n = 27, so 26 % 26
// picks 'A', then n = 1 picks 'A' again, hence "AA"; ref(0, 3) is "A3".
QString ref(int columna, int fila)
{
    QString c;
    for (int n = columna + 1; n > 0; n = (n - 1) / 26)
        c.prepend(QChar(u'A' + (n - 1) % 26));
    return c + QString::number(fila);
}

} // namespace

class TestCartas : public QObject
{
    Q_OBJECT
  private slots:
    void consulta_data();
    void consulta();
    void campanas_data();
    void campanas();
    void condiciones_data();
    void condiciones();
    void filtrosSobreLaBase();
    void valoresComoLaVista();
    void modeloLeeAPedido();
    void ventanaFiltraPorTitulos();
    void ventanaFiltroDeFecha();
    void ventanaCampanaYEstado();
    void verCPCambiaEstado();
    void exportacionYLineaDeComandos();
    void lineaDeComandosFechas_data();
    void lineaDeComandosFechas();
    void ventanaPrincipalAbreAmbas();
    void lineaDeComandosRechaza_data();
    void lineaDeComandosRechaza();
};

void TestCartas::consulta_data()
{
    QTest::addColumn<bool>("anuladas");
    QTest::addColumn<bool>("todas");
    QTest::addColumn<QVariantList>("granos");
    QTest::addColumn<QVariantList>("tarifas");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    // Every statement shares this head and tail; the rows below differ only in between.
    const QString base = QStringLiteral("SELECT * FROM vCP WHERE CPID Is Not Null ");
    const QString orden = QStringLiteral(" ORDER BY CPFechaCarga DESC, CPNumero");
    // Emitted means state -1; the campaign is bound as a parameter.
    QTest::newRow("emitidas de una campaña")
        << false << false << QVariantList{} << QVariantList{}
        << base + QStringLiteral("AND CPxArchivoEstado = -1 AND [Campaña]=? ") + orden << QVariantList{"2025/2026"};
    // Voided means state above -1; with every campaign selected there is no campaign condition; a
    // null value becomes IS NULL and binds nothing.
    QTest::newRow("anuladas de todas las campañas, dos columnas filtradas en orden de columna")
        << true << true << QVariantList{QStringLiteral("Soja"), QStringLiteral("Maíz")}
        << QVariantList{1234.5, QVariant()}
        << base +
               QStringLiteral("AND CPxArchivoEstado >-1 AND ([Grano/Especie] = ? OR [Grano/Especie] = ?) "
                              "AND ([Tarifa] = ? OR [Tarifa] IS NULL) ") +
               orden
        << QVariantList{QStringLiteral("Soja"), QStringLiteral("Maíz"), 1234.5};
    // The campaign parameter comes before the filter's.
    QTest::newRow("campaña y un filtro")
        << false << false << QVariantList{QStringLiteral("Soja")} << QVariantList{}
        << base + QStringLiteral("AND CPxArchivoEstado = -1 AND [Campaña]=? AND ([Grano/Especie] = ?) ") + orden
        << QVariantList{QStringLiteral("2025/2026"), QStringLiteral("Soja")};
}

void TestCartas::consulta()
{
    QFETCH(bool, anuladas);
    QFETCH(bool, todas);
    QFETCH(QVariantList, granos);
    QFETCH(QVariantList, tarifas);
    EstadoCartas e = campana(QStringLiteral("2025/2026"));
    e.anuladas = anuladas;
    e.todas = todas;
    // Set in the reverse of column order: the statement follows the columns.
    e.filtros[col(QStringLiteral("Tarifa"))].valores = tarifas;
    e.filtros[col(QStringLiteral("Grano/Especie"))].valores = granos;
    const Sentencia s = consultaCartas(e);
    QTEST(s.sql, "sql");
    QTEST(s.params, "params");
}

void TestCartas::campanas_data()
{
    // Both years shift by one; an unreadable text gives an empty string for both.
    QTest::addColumn<QString>("cosecha");
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QString>("siguiente");
    QTest::newRow("2020/2021") << "2020/2021"
                               << "2019/2020"
                               << "2021/2022";
    QTest::newRow("cambio de siglo") << "2000/2001"
                                     << "1999/2000"
                                     << "2001/2002";
    QTest::newRow("texto ilegible") << ""
                                    << ""
                                    << "";
}

void TestCartas::campanas()
{
    QFETCH(QString, cosecha);
    QTEST(campanaAnterior(cosecha), "anterior");
    QTEST(campanaSiguiente(cosecha), "siguiente");
}

void TestCartas::condiciones_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QStringList>("tecleados"); // as the command line or the list shows them
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    // A decimal comma is read as 1234.5; an empty decimal becomes IS NULL with no parameter.
    QTest::newRow("decimal con coma") << "Tarifa" << QStringList{"1234,5"} << "[Tarifa] = ?" << QVariantList{1234.5};
    QTest::newRow("decimal vacío") << "Tarifa" << QStringList{""} << "[Tarifa] IS NULL" << QVariantList{};
    // Dots are thousands separators for integers, so "30.000" is 30000, bound as a 64-bit integer.
    QTest::newRow("entero con miles") << "Peso neto kg" << QStringList{"30.000", "18000"}
                                      << "[Peso neto kg] = ? OR [Peso neto kg] = ?" << QVariantList{30000LL, 18000LL};
    // An empty text matches both NULL and an empty string.
    QTest::newRow("texto vacío: sin valor o texto vacío")
        << "Contrato" << QStringList{""} << "[Contrato] IS NULL OR [Contrato] = ''" << QVariantList{};
    // The quote travels in the bound value, not in the SQL.
    QTest::newRow("texto con comillas") << "Contrato" << QStringList{"Lote \"A\""} << "[Contrato] = ?"
                                        << QVariantList{QStringLiteral("Lote \"A\"")};
}

void TestCartas::condiciones()
{
    QFETCH(QString, campo);
    QFETCH(QStringList, tecleados);
    FiltroColumna f;
    const int c = col(campo);
    // The typed text is turned into a value of the column's type before the condition is built.
    for (const QString &t : tecleados)
        f.valores << valorDeTexto(columnasCartas()[c].tipo, t);
    const Sentencia s = condicionColumna(c, f);
    QTEST(s.sql, "sql");
    QTEST(s.params, "params");
}

// The list's keys and the value lists are read from the base tables: for a few states of the list
// they hold what the view gives, for every column (texts differing only in case are one value).
void TestCartas::valoresComoLaVista()
{
    Fixture fx;
    Db &db = fx.env.db();
    // A sixth waybill with "SOJA" in capitals and an empty contract tests case folding and the ''
    // to NULL folding.
    fx.cp(fx.blancos[5], QStringLiteral("000400000006"), QStringLiteral("2026-02-01"), QStringLiteral("2025/2026"),
          QStringLiteral("SOJA"), 1500.0, QString(""), 21000);
    // Two transporters differ only in case; the third is in lower case.
    db.exec(QStringLiteral("INSERT INTO Transportistas (TransportistaNombre, TransportistaCUIT) VALUES "
                           "('Ruta Ñandú SA', '30-71111111-1'), ('RUTA ÑANDÚ SA', ''), ('otra SRL', NULL)"));
    db.exec(QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID) VALUES ('Pergamino', 2)"));
    db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID, "
                           "ProcedenciaRENSPA) VALUES ('Campo Norte', last_insert_rowid(), '01.001.0.00001/00')"));
    // Spreads transporters, observations, origin, quality and destination weighing over the
    // waybills by CPID, so every column has more than one value.
    db.exec(QStringLiteral("UPDATE CP SET CPTransportistaID = CPID % 3 + (SELECT min(TransportistaID) FROM "
                           "Transportistas), CPObservaciones = CASE WHEN CPID % 2 THEN 'obs' END, CPProcedenciaID = "
                           "CASE WHEN CPID > 2 THEN (SELECT max(ProcedenciaID) FROM Procedencias) END, CPCalidad = "
                           "CPID % 2, CPPesadaDestino = CPID % 3 = 0"));

    const int transportista = col(QStringLiteral("Transportista"));
    const int fecha = col(QStringLiteral("CPFechaCarga"));
    // States: [0] the campaign's emitted waybills; [1] voided waybills of every campaign; [2]
    // every campaign filtered by a lower-case transporter name or none, and by a date range.
    QVector<EstadoCartas> estados(3, campana(QStringLiteral("2025/2026")));
    estados[1].anuladas = true;
    estados[1].todas = true;
    estados[2].todas = true;
    estados[2].filtros[transportista].valores = {QStringLiteral("ruta ñandú sa"), QVariant()};
    estados[2].filtros[fecha] = FiltroColumna{{}, QDate(2025, 1, 1), QDate(2026, 4, 30)};
    // The comparisons require indiceLista to succeed first.
    QVERIFY(indiceLista(db));
    auto ids = [&](const Sentencia &st) {
        QList<qint64> l;
        for (const auto &r : db.query(st.sql, st.params).rows)
            l << r.value(0).toLongLong();
        return l;
    };
    for (int k = 0; k < estados.size(); ++k) {
        const Sentencia cond = condicionCartas(estados[k]);
        // The condition without its ORDER BY, reused in the DISTINCT reference query below.
        const QString where = cond.sql.left(cond.sql.indexOf(QLatin1String(" ORDER BY")));
        // The list's keys, in its order.
        const QList<qint64> lista = ids({QStringLiteral("SELECT CPID FROM vCP ") + cond.sql, cond.params});
        QVERIFY(!lista.isEmpty());
        // Both flags of clavesCartas must give the view's keys in the same order.
        QCOMPARE(ids(clavesCartas(estados[k], false)), lista);
        QCOMPARE(ids(clavesCartas(estados[k], true)), lista);
        for (int c = 0; c < columnasCartas().size(); ++c) {
            const QString campo = columnasCartas()[c].campo;
            const QString caso = QStringLiteral("estado %1, %2").arg(k).arg(campo);
            QVariantList esperado;
            // The reference folds '' to NULL, removes duplicates with the JET collation and sorts;
            // types must match, and texts are compared ignoring case because either case variant
            // may be kept.
            for (const auto &r : db.query(QStringLiteral("SELECT DISTINCT NULLIF([%1],'') COLLATE JET AS Valor FROM "
                                                         "vCP %2 ORDER BY Valor")
                                              .arg(campo, where),
                                          cond.params)
                                     .rows)
                esperado << r.value(0);
            const QVariantList real = valoresDistintos(db, estados[k], c);
            QVERIFY2(real.size() == esperado.size(), qPrintable(caso));
            for (int i = 0; i < real.size(); ++i)
                QVERIFY2(real[i].typeId() == esperado[i].typeId() &&
                             real[i].toString().compare(esperado[i].toString(), Qt::CaseInsensitive) == 0,
                         qPrintable(caso + QStringLiteral(": ") + real[i].toString()));
        }
    }
    // The case variants of a name are one entry; a name in lower case still sorts by its letters.
    QCOMPARE(valoresDistintos(db, estados[0], transportista).size(), 2);
    QCOMPARE(valoresDistintos(db, estados[0], col(QStringLiteral("Grano/Especie"))).size(), 2);
}

void TestCartas::filtrosSobreLaBase()
{
    Fixture fx;
    EstadoCartas e = campana(QStringLiteral("2025/2026"));
    // Newest first (a time of day counts), then by number.
    QCOMPARE(fx.numeros(e), QStringList({"2", "1", "3"}));

    // A value with a double quote is a value, not a broken statement.
    const int contrato = col(QStringLiteral("Contrato"));
    const QVariantList contratos = valoresDistintos(fx.env.db(), e, contrato);
    // NULL sorts first, then the two texts.
    QCOMPARE(contratos, QVariantList({QVariant(), QStringLiteral("Lote \"A\""), QStringLiteral("X")}));
    e.filtros[contrato].valores = {contratos[1]};
    QCOMPARE(fx.numeros(e), QStringList({"1"}));
    // The NULL value selects #2, the only waybill of the campaign without a contract.
    e.filtros[contrato].valores = {contratos[0]};
    QCOMPARE(fx.numeros(e), QStringList({"2"}));
    e.filtros[contrato] = {};

    // One day, whatever the time stored; a range includes both ends.
    const int fecha = col(QStringLiteral("CPFechaCarga"));
    // #2 is stored at 14:30 and still matches the day.
    e.filtros[fecha] = FiltroColumna{{}, QDate(2026, 5, 10), QDate(2026, 5, 10)};
    QCOMPARE(fx.numeros(e), QStringList({"2", "1"}));
    // 1 Apr is inside the range, 10 May is outside it.
    e.filtros[fecha] = FiltroColumna{{}, QDate(2026, 4, 1), QDate(2026, 5, 9)};
    QCOMPARE(fx.numeros(e), QStringList({"3"}));
    e.filtros[fecha] = {};

    // The value list honours the column's own filter: only the values still shown.
    const int grano = col(QStringLiteral("Grano/Especie"));
    QCOMPARE(valoresDistintos(fx.env.db(), e, grano), QVariantList({QStringLiteral("Maíz"), QStringLiteral("Soja")}));
    e.filtros[grano].valores = {QStringLiteral("Soja")};
    QCOMPARE(valoresDistintos(fx.env.db(), e, grano), QVariantList({QStringLiteral("Soja")}));
    const int tarifa = col(QStringLiteral("Tarifa"));
    // Only the Soja waybills' rates remain: #1 and #3.
    QCOMPARE(valoresDistintos(fx.env.db(), e, tarifa), QVariantList({1234.5, 1500.0}));
    e.filtros[tarifa].valores = {1234.5};
    QCOMPARE(fx.numeros(e), QStringList({"1"}));

    // The other state keeps the filters; no campaign lists every season.
    e.anuladas = true;
    // The rate filter stays on and #5 has no rate, so no voided waybill passes.
    QCOMPARE(fx.numeros(e), QStringList());
    e.filtros[tarifa] = {};
    QCOMPARE(fx.numeros(e), QStringList({"5"}));
    e.todas = true;
    e.anuladas = false;
    // Every campaign, emitted, Soja: #1 and #3; #4 is Trigo and #5 is voided.
    QCOMPARE(fx.numeros(e), QStringList({"1", "3"}));
    e.filtros[grano] = {};
    QCOMPARE(fx.numeros(e), QStringList({"2", "1", "3", "4"}));

    // With waybills stored the starting campaign is 2025/2026; once they are deleted it comes from
    // the given date, and the test expects the season to change on 1 December.
    QCOMPARE(cosechaInicial(fx.env.db()), QStringLiteral("2025/2026"));
    fx.env.db().exec(QStringLiteral("DELETE FROM CP"));
    QCOMPARE(cosechaInicial(fx.env.db(), QDate(2026, 12, 1)), QStringLiteral("2026/2027"));
    QCOMPARE(cosechaInicial(fx.env.db(), QDate(2026, 11, 30)), QStringLiteral("2025/2026"));
}

void TestCartas::modeloLeeAPedido()
{
    Fixture fx;
    Db &db = fx.env.db();
    db.exec(QStringLiteral("CREATE TABLE Prueba (ID INTEGER PRIMARY KEY, Nombre TEXT, Kilos INTEGER)"));
    {
        Transaction t(db);
        // 2000 rows inside one transaction, with Kilos equal to 10 times the ID.
        for (int i = 1; i <= 2000; ++i)
            db.exec(QStringLiteral("INSERT INTO Prueba VALUES (?,?,?)"), {i, QStringLiteral("n%1").arg(i), i * 10});
        t.commit();
    }
    ConsultaPaginada m(db, QStringLiteral("Prueba"), QStringLiteral("ID"));
    // Checks the model's consistency against the item-model rules while the test uses it.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setPageSize(100);
    m.setMaxPages(3);
    m.setColumns({{QStringLiteral("Nombre"), QStringLiteral("Nombre"), 80, true, {}},
                  {QStringLiteral("Kilos"), {}, 60, true, {}}});
    // Kilos > 50 leaves out IDs 1 to 5, so 1995 rows; in descending order row r holds ID 2000 - r,
    // so row 1500 is ID 500 and row 1994 is ID 6.
    m.abrir(QStringLiteral("WHERE Kilos > ? ORDER BY ID DESC"), {50});
    QCOMPARE(m.rowCount(), 1995);
    // Row 1500 falls in one page of 100 rows, so reading it reads exactly one more page; row 1501
    // is on the same page.
    const int antes = m.pagesRead();
    QCOMPARE(m.data(m.index(1500, 0), Qt::DisplayRole).toString(), QStringLiteral("n500"));
    QCOMPARE(m.pagesRead(), antes + 1);
    QCOMPARE(m.value(1500, QStringLiteral("ID")).toLongLong(), 500);
    // Kilos is numeric and right-aligned.
    QCOMPARE(m.data(m.index(1501, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    QCOMPARE(m.pagesRead(), antes + 1); // same page, read once
    // Five reads 300 rows apart touch more pages than the limit of 3, so older pages must be
    // dropped.
    for (int r : {0, 300, 600, 900, 1200})
        QVERIFY(m.data(m.index(r, 0), Qt::DisplayRole).isValid());
    QVERIFY(m.cachedPages() <= 3);
    QCOMPARE(m.data(m.index(1994, 0), Qt::DisplayRole).toString(), QStringLiteral("n6"));
    QCOMPARE(m.rowOfKey(6), 1994);

    // A title marks bold blue and stays marked across a change of the column list.
    m.setTitleMarked(1, true);
    QVERIFY(m.headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    // The mark follows the field, not the position: Kilos moves to column 0 and keeps it.
    m.setColumns({{QStringLiteral("Kilos"), {}, 60, true, {}}, {QStringLiteral("Nombre"), {}, 80, true, {}}});
    QVERIFY(m.titleMarked(0));
    QVERIFY(!m.titleMarked(1));
}

void TestCartas::ventanaFiltraPorTitulos()
{
    Fixture fx;
    TFCartasDePorte w(fx.env.ctx);
    // The wide window keeps most titles in view, so clicTitulo seldom has to scroll.
    w.resize(1400, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DbGrid *g = w.grilla();
    auto *edtCosecha = w.findChild<QLineEdit *>(QStringLiteral("edtCosecha"));
    QCOMPARE(edtCosecha->text(), QStringLiteral("2025/2026"));
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPNumero")),
             QStringList({"000400000002", "000400000001", "000400000003"}));
    // Integers with a thousands dot, decimals with a comma and two places, an empty cell for NULL,
    // dates as dd/MM/yyyy.
    QCOMPARE(columnaGrilla(g, QStringLiteral("Peso neto kg")), QStringList({"28.000", "18.000", "30.000"}));
    QCOMPARE(columnaGrilla(g, QStringLiteral("Tarifa")), QStringList({"", "1.234,50", "1.500,00"}));
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPFechaCarga")), QStringList({"10/05/2026", "10/05/2026", "01/04/2026"}));
    QCOMPARE(g->gridModel()->headerData(col(QStringLiteral("CPFechaCarga")), Qt::Horizontal).toString(),
             QStringLiteral("Fecha de carga"));

    // Grain: tick "Soja" and filter; the title turns bold blue.
    const int grano = g->gridModel()->columnOf(QStringLiteral("Grano/Especie"));
    QStringList ofrecidos;
    enDialogo([&](QWidget *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Filtro"));
        auto *l = d->findChild<QListWidget *>(QStringLiteral("dbgFiltro"));
        ofrecidos = textos(l);
        clicValor(l, QStringLiteral("Soja"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butFiltrar")), Qt::LeftButton);
    });
    clicTitulo(g, grano);
    // Offered values are sorted: Maíz before Soja.
    QCOMPARE(ofrecidos, QStringList({"Maíz", "Soja"}));
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPNumero")), QStringList({"000400000001", "000400000003"}));
    QVERIFY(g->gridModel()->headerData(grano, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QCOMPARE(g->gridModel()->headerData(grano, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
             QColor(Qt::blue));

    // The same column again offers only the values still shown, "Soja" already ticked.
    enDialogo([&](QWidget *d) {
        auto *l = d->findChild<QListWidget *>(QStringLiteral("dbgFiltro"));
        ofrecidos = textos(l);
        // The column's current filter comes back already ticked.
        QCOMPARE(l->item(0)->checkState(), Qt::Checked);
        d->close(); // closing changes nothing
    });
    clicTitulo(g, grano);
    QCOMPARE(ofrecidos, QStringList({"Soja"}));
    QCOMPARE(g->rowCount(), 2);

    // Rate: the search line narrows the list, "Todos" ticks what it shows.
    const int tarifa = g->gridModel()->columnOf(QStringLiteral("Tarifa"));
    enDialogo([&](QWidget *d) {
        auto *l = d->findChild<QListWidget *>(QStringLiteral("dbgFiltro"));
        ofrecidos = textos(l);
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("edtBuscar")), QStringLiteral("1.234"));
        QCOMPARE(textos(l), QStringList({"1.234,50"}));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butTodos")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butFiltrar")), Qt::LeftButton);
    });
    clicTitulo(g, tarifa);
    QCOMPARE(ofrecidos, QStringList({"1.234,50", "1.500,00"}));
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPNumero")), QStringList({"000400000001"}));
    // The filter keeps the number 1234.5, not the text shown.
    QCOMPARE(w.estado().filtros[col(QStringLiteral("Tarifa"))].valores, QVariantList({1234.5}));

    // "Sacar filtro" in the dialog clears that column only.
    enDialogo([&](QWidget *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butSacarFiltro")), Qt::LeftButton);
    });
    clicTitulo(g, tarifa);
    QVERIFY(!g->gridModel()->titleMarked(tarifa));
    QVERIFY(g->gridModel()->titleMarked(grano));
    // Only the grain filter remains: the two Soja waybills.
    QCOMPARE(g->rowCount(), 2);

    // Contract with a double quote, then "Sacar Filtros" restores every title and row.
    const int contrato = g->gridModel()->columnOf(QStringLiteral("Contrato"));
    enDialogo([&](QWidget *d) {
        clicValor(d->findChild<QListWidget *>(QStringLiteral("dbgFiltro")), QStringLiteral("Lote \"A\""));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butFiltrar")), Qt::LeftButton);
    });
    clicTitulo(g, contrato);
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPNumero")), QStringList({"000400000001"}));
    // The double quote in the value causes no error message.
    QVERIFY(fx.env.prompts.shown.isEmpty());
    // BitBtn1 clears every filter; unmarked titles return no font or colour at all.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    QCOMPARE(g->rowCount(), 3);
    for (int c = 0; c < g->gridModel()->columnCount(); ++c) {
        QVERIFY(!g->gridModel()->headerData(c, Qt::Horizontal, Qt::FontRole).isValid());
        QVERIFY(!g->gridModel()->headerData(c, Qt::Horizontal, Qt::ForegroundRole).isValid());
    }
    for (const FiltroColumna &f : w.estado().filtros)
        QVERIFY(!f.activo());
}

void TestCartas::ventanaFiltroDeFecha()
{
    Fixture fx;
    TFCartasDePorte w(fx.env.ctx);
    w.resize(1400, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DbGrid *g = w.grilla();
    const int fecha = g->gridModel()->columnOf(QStringLiteral("CPFechaCarga"));

    // Both dates start at the current row's; Filtrar on one day finds the row stored with a time.
    enDialogo([&](QWidget *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Filtro por fecha"));
        // Both dates start at the current row's date, that of #2, the first row.
        QCOMPARE(d->findChild<QDateEdit *>(QStringLiteral("dtpDesde"))->date(), QDate(2026, 5, 10));
        QCOMPARE(d->findChild<QDateEdit *>(QStringLiteral("dtpHasta"))->date(), QDate(2026, 5, 10));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butFiltrar")), Qt::LeftButton);
    });
    clicTitulo(g, fecha);
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPNumero")), QStringList({"000400000002", "000400000001"}));
    QVERIFY(g->gridModel()->titleMarked(fecha));

    // "Hasta" before "Desde" moves "Desde"; "Desde" after "Hasta" moves "Hasta".
    QDate desde, hasta;
    enDialogo([&](QWidget *d) {
        auto *dtpDesde = d->findChild<QDateEdit *>(QStringLiteral("dtpDesde"));
        auto *dtpHasta = d->findChild<QDateEdit *>(QStringLiteral("dtpHasta"));
        dtpHasta->setFocus();
        dtpHasta->setCurrentSection(QDateTimeEdit::MonthSection);
        QTest::keyClick(dtpHasta, Qt::Key_Down);
        // Moving "Hasta" back a month to 10 Apr passes "Desde", which follows to 10 Apr.
        QCOMPARE(dtpDesde->date(), QDate(2026, 4, 10));
        dtpDesde->setFocus();
        dtpDesde->setCurrentSection(QDateTimeEdit::DaySection);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(dtpDesde, Qt::Key_Up);
        desde = dtpDesde->date();
        hasta = dtpHasta->date();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butFiltrar")), Qt::LeftButton);
    });
    clicTitulo(g, fecha);
    // Five days up puts "Desde" at 15 Apr, past "Hasta", which follows; no waybill has that day.
    QCOMPARE(desde, QDate(2026, 4, 15));
    QCOMPARE(hasta, QDate(2026, 4, 15));
    QCOMPARE(g->rowCount(), 0);
    enDialogo([&](QWidget *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butSacarFiltro")), Qt::LeftButton);
    });
    clicTitulo(g, fecha);
    QVERIFY(!g->gridModel()->titleMarked(fecha));
    QCOMPARE(g->rowCount(), 3);
}

void TestCartas::ventanaCampanaYEstado()
{
    Fixture fx;
    TFCartasDePorte w(fx.env.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DbGrid *g = w.grilla();
    auto *edtCosecha = w.findChild<QLineEdit *>(QStringLiteral("edtCosecha"));
    auto *anterior = w.findChild<QToolButton *>(QStringLiteral("spbAnterior"));
    QTest::mouseClick(anterior, Qt::LeftButton);
    // The previous campaign holds only #4.
    QCOMPARE(edtCosecha->text(), QStringLiteral("2024/2025"));
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPNumero")), QStringList({"000400000004"}));
    QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("spbSiguiente")), Qt::LeftButton);
    QCOMPARE(edtCosecha->text(), QStringLiteral("2025/2026"));
    QCOMPARE(g->rowCount(), 3);

    auto *todas = w.findChild<QCheckBox *>(QStringLiteral("chkTodas"));
    QTest::mouseClick(todas, Qt::LeftButton);
    // With every campaign selected, the campaign controls are disabled; the list gains #4.
    QVERIFY(!anterior->isEnabled() && !edtCosecha->isEnabled());
    QCOMPARE(g->rowCount(), 4);
    QTest::mouseClick(w.findChild<QRadioButton *>(QStringLiteral("rbtAnuladas")), Qt::LeftButton);
    // Voided across every campaign is #5 alone.
    QCOMPARE(columnaGrilla(g, QStringLiteral("CPNumero")), QStringList({"000400000005"}));
    QCOMPARE(columnaGrilla(g, QStringLiteral("Estado")), QStringList({"Anulada"}));
    QTest::mouseClick(todas, Qt::LeftButton);
    QVERIFY(anterior->isEnabled());
}

void TestCartas::verCPCambiaEstado()
{
    Fixture fx;
    TFVerCP w(fx.env.ctx, fx.archivo);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(800, 456));
    QCOMPARE(w.windowTitle(), QStringLiteral("Cartas de Porte del archivo"));
    DbGrid *g = w.grilla();
    // All six blanks of the file are listed, the one without a waybill included.
    QCOMPARE(g->rowCount(), 6);
    QCOMPARE(g->visibleCaptions(),
             QStringList({"CP Número", "CEE", "Vencimiento", "Emitida", "Estado", "Observaciones"}));
    auto *cmb = w.findChild<QComboBox *>(QStringLiteral("cmbEstado"));
    auto *obs = w.findChild<QLineEdit *>(QStringLiteral("edtOBS"));
    auto *boton = w.findChild<QPushButton *>(QStringLiteral("Button1"));
    auto fila = [&](int r) { return g->visualRect(g->model()->index(r, 0)).center(); };
    auto estado = [&](qint64 id) {
        return fx.env.db().scalar(QStringLiteral("SELECT CPxArchivoEstado FROM CPxArchivo WHERE CPxArchivoID=?"), {id});
    };
    const int r5 = 4; // the voided blank

    // No state chosen: the message, and nothing stored.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, fila(0));
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(fx.env.prompts.lastText(), QStringLiteral("Por favor seleccione el estado"));
    QCOMPARE(fx.env.prompts.shown.last().title, QStringLiteral("Atención"));
    cmb->hidePopup();

    // Double click takes the row's state and observations; Escape empties the observations.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, fila(r5));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, fila(r5));
    QCOMPARE(cmb->currentText(), QStringLiteral("Anulada"));
    QCOMPARE(obs->text(), QStringLiteral("rota"));
    // Escape empties the observations and leaves the window open.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QCOMPARE(obs->text(), QString());

    // A blank without state: "Vencida" with observations, answered Yes.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, fila(5));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, fila(5));
    // Blank 6 has state -1, so nothing is selected; two Down keys reach index 1, "Vencida", and
    // the stored state is that index, as "Anulada" at index 0 matches blank 5's state 0.
    QCOMPARE(cmb->currentIndex(), -1);
    cmb->setFocus();
    QTest::keyClick(cmb, Qt::Key_Down);
    QTest::keyClick(cmb, Qt::Key_Down);
    QCOMPARE(cmb->currentText(), QStringLiteral("Vencida"));
    // Spaces around the text are trimmed and the quotes are kept.
    QTest::keyClicks(obs, QStringLiteral("  vencida \"sin uso\" "));
    // Queues Yes as the reply to the confirmation the button asks for.
    fx.env.prompts.answer(true);
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(fx.env.prompts.lastText(),
             QStringLiteral("¿Confirma el cambio de estado para la carta de porte seleccionada? [Vencida]"));
    QCOMPARE(estado(fx.blancos[5]).toInt(), 1);
    QCOMPARE(fx.env.db()
                 .scalar(QStringLiteral("SELECT CPxArchivoObservaciones FROM CPxArchivo WHERE CPxArchivoID=?"),
                         {fx.blancos[5]})
                 .toString(),
             QStringLiteral("vencida \"sin uso\""));
    // After the update the grid stays on the same blank and shows the new state.
    QCOMPARE(g->currentId().toLongLong(), fx.blancos[5]);
    QCOMPARE(g->displayText(g->currentSourceRow(), QStringLiteral("Estado")), QStringLiteral("Vencida"));

    // Answered No: nothing changes. "Borrar estado" stores -1 and shows an empty state.
    cmb->setFocus();
    QTest::keyClick(cmb, Qt::Key_End);
    QCOMPARE(cmb->currentText(), QStringLiteral("Borrar estado"));
    fx.env.prompts.answer(false);
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(estado(fx.blancos[5]).toInt(), 1);
    fx.env.prompts.answer(true);
    QTest::mouseClick(boton, Qt::LeftButton);
    QCOMPARE(fx.env.prompts.lastText(),
             QStringLiteral("¿Confirma el cambio de estado para la carta de porte seleccionada? [Borrar estado]"));
    QCOMPARE(estado(fx.blancos[5]).toInt(), -1);
    QCOMPARE(g->displayText(g->currentSourceRow(), QStringLiteral("Estado")), QString());
    // "Emitida" follows whether the blank has a waybill, not its state: blank 6 says "No" and row
    // 0 says "Si", though both now hold -1.
    QCOMPARE(g->displayText(g->currentSourceRow(), QStringLiteral("Emitida")), QStringLiteral("No"));
    QCOMPARE(g->displayText(0, QStringLiteral("Emitida")), QStringLiteral("Si"));
}

void TestCartas::exportacionYLineaDeComandos()
{
    Fixture fx;
    const QString ventana = fx.env.dataDir() + QStringLiteral("/ventana.xlsx");
    {
        TFCartasDePorte w(fx.env.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Replies are queued in order: the file name for the save dialog, then No to opening the
        // file.
        fx.env.prompts.answer(ventana);
        fx.env.prompts.answer(false);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("butExportar")), Qt::LeftButton);
        // The save dialog is the next to last prompt; the question about opening the file is the
        // last.
        const Shown &dlg = fx.env.prompts.shown.at(fx.env.prompts.shown.size() - 2);
        QCOMPARE(dlg.dialog.title, QStringLiteral("Exportación a Excel"));
        QCOMPARE(dlg.dialog.fileName, QStringLiteral("Cartas de porte.xlsx"));
        QCOMPARE(fx.env.prompts.lastText(), QStringLiteral("Exportación finalizada. ¿Desea abrir el archivo ahora?"));
    }
    const auto h = hoja(ventana);
    QCOMPARE(h.value(QStringLiteral("A1")).texto, QStringLiteral("Informe de Cartas de Porte"));
    const auto &cols = columnasCartas();
    for (int c = 0; c < cols.size(); ++c)
        QCOMPARE(h.value(ref(c, 2)).texto, cols[c].titulo.isEmpty() ? cols[c].campo : cols[c].titulo);
    // Rows in the list's order; number and CEE as text, weight and rate as numbers.
    QCOMPARE(h.value(ref(col(QStringLiteral("CPNumero")), 3)), (Celda{"s", "000400000002"}));
    // #2 has no rate, so its cell is not written at all.
    QVERIFY(!h.contains(ref(col(QStringLiteral("Tarifa")), 3)));
    QCOMPARE(h.value(ref(col(QStringLiteral("CPNumero")), 4)), (Celda{"s", "000400000001"}));
    QCOMPARE(h.value(ref(col(QStringLiteral("CPxArchivoCEE")), 4)), (Celda{"s", "30000000000001"}));
    QCOMPARE(h.value(ref(col(QStringLiteral("TitularCUIT")), 4)), (Celda{"s", "30-70000000-7"}));
    QCOMPARE(h.value(ref(col(QStringLiteral("Peso neto kg")), 4)), (Celda{"n", "18000"}));
    QCOMPARE(h.value(ref(col(QStringLiteral("Tarifa")), 4)), (Celda{"n", "1234.5"}));
    QCOMPARE(h.value(ref(col(QStringLiteral("CPFechaCarga")), 4)).tipo, QStringLiteral("n"));
    // Three data rows fill rows 3 to 5.
    QVERIFY(!h.contains(ref(0, 6)));

    // The command line writes the same sheet; with the grid's saved layout when there is one.
    const QString linea = fx.env.dataDir() + QStringLiteral("/linea.xlsx");
    AppContext ctx = fx.env.ctx;
    QCOMPARE(comandoExportar(ctx, {"cartas", "--salida", linea}), 0);
    // With no saved layout, the command writes the same cells as the window.
    QCOMPARE(hoja(linea), h);

    GridLayout diseno = disenoCartas();
    // The saved layout puts CEE first and hides Titular; the "+ 1" is needed because moving CEE to
    // the front shifts Titular one place right.
    diseno.move(col(QStringLiteral("CPxArchivoCEE")), 0);
    diseno[col(QStringLiteral("Titular")) + 1].visible = false;
    saveLayoutFile(layoutIniPath(fx.env.ctx.folders.cpaux, QStringLiteral("dbgCP")), diseno);
    const QString filtrada = fx.env.dataDir() + QStringLiteral("/filtrada.xlsx");
    ctx = fx.env.ctx;
    // Filters can name a column by its title; Soja between 1 Jan 2025 and 1 Apr 2026 leaves #3
    // alone, because #1 is later and #5 is voided.
    QCOMPARE(comandoExportar(ctx, {"cartas", "--todas", "--filtro", "Grano/Especie=Soja", "--filtro",
                                   "Fecha de carga=01/01/2025:01/04/2026", "--salida", filtrada}),
             0);
    const auto f = hoja(filtrada);
    QCOMPARE(f.value(QStringLiteral("A2")).texto, QStringLiteral("CEE"));
    QCOMPARE(f.value(QStringLiteral("A3")).texto, QStringLiteral("30000000000003"));
    QVERIFY(!f.contains(QStringLiteral("A4")));
    for (auto it = f.constBegin(); it != f.constEnd(); ++it)
        QVERIFY(it->texto != QStringLiteral("Titular"));
}

// A date range from the command line, in either order: "hasta" before "desde" is the same range.
void TestCartas::lineaDeComandosFechas_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("numeros"); // the sheet's waybills, in its order
    // 1 Apr to 10 May holds #1, #2 and #3, listed newest first.
    const QStringList abril{"000400000002", "000400000001", "000400000003"};
    QTest::newRow("desde antes que hasta") << QStringList{"--filtro", "CPFechaCarga=01/04/2026:10/05/2026"} << abril;
    QTest::newRow("hasta antes que desde") << QStringList{"--filtro", "CPFechaCarga=10/05/2026:01/04/2026"} << abril;
    // Reversed again: 1 to 31 Mar holds the voided #5, loaded on 1 Mar.
    QTest::newRow("anuladas, hasta antes que desde")
        << QStringList{"--anuladas", "--filtro", "CPFechaCarga=31/03/2026:01/03/2026"} << QStringList{"000400000005"};
}

void TestCartas::lineaDeComandosFechas()
{
    QFETCH(QStringList, args);
    Fixture fx;
    const QString salida = fx.env.dataDir() + QStringLiteral("/fechas.xlsx");
    AppContext ctx = fx.env.ctx;
    QCOMPARE(comandoExportar(ctx, QStringList{"cartas", "--todas", "--salida", salida} + args), 0);
    const auto h = hoja(salida);
    QStringList numeros;
    // Data starts at row 3 and ends at the first row with nothing in column A.
    for (int fila = 3; h.contains(ref(0, fila)); ++fila)
        numeros << h.value(ref(col(QStringLiteral("CPNumero")), fila)).texto;
    QTEST(numeros, "numeros");
}

void TestCartas::ventanaPrincipalAbreAmbas()
{
    Fixture fx;
    // The stored state names the titular, so FormShow selects it.
    fx.env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular='Agro Sur SA', EstadoVer='Todos'"));
    TFMain w(fx.env.ctx);
    conectarVentanas(w);
    QVERIFY(w.FormShow());
    QVERIFY(fx.env.ctx.nTitular != -1);
    QString titulo;
    int filas = -1;
    enDialogo([&](QWidget *d) {
        titulo = d->windowTitle();
        filas = d->findChild<DbGrid *>(QStringLiteral("gridCP"))->rowCount();
        d->close();
    });
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("butVer")), Qt::LeftButton);
    QCOMPARE(titulo, QStringLiteral("Cartas de Porte del archivo"));
    // butVer lists the current file's six blanks.
    QCOMPARE(filas, 6);

    enDialogo([&](QWidget *d) {
        titulo = d->windowTitle();
        filas = d->findChild<DbGrid *>(QStringLiteral("dbgCP"))->rowCount();
        d->close();
    });
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("butReportes")), Qt::LeftButton);
    QCOMPARE(titulo, QStringLiteral("Reportes - ") + w.windowTitle());
    // butReportes opens the list on the starting campaign's three emitted waybills.
    QCOMPARE(filas, 3);
}

void TestCartas::lineaDeComandosRechaza_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("salida");
    // Exit code 2 for arguments that cannot be used, 1 when the file cannot be written.
    QTest::newRow("sin archivo") << QStringList{"cartas"} << 2;
    QTest::newRow("otra cosa") << QStringList{"titulares", "--salida", "x.xlsx"} << 2;
    QTest::newRow("campaña mal escrita") << QStringList{"cartas", "--campana", "2025", "--salida", "x.xlsx"} << 2;
    QTest::newRow("columna desconocida") << QStringList{"cartas", "--filtro", "CPID=1", "--salida", "x.xlsx"} << 2;
    QTest::newRow("número ilegible") << QStringList{"cartas", "--filtro", "Tarifa=mucho", "--salida", "x.xlsx"} << 2;
    QTest::newRow("fecha ilegible") << QStringList{"cartas", "--filtro", "CPFechaCarga=ayer", "--salida", "x.xlsx"}
                                    << 2;
    QTest::newRow("carpeta inexistente") << QStringList{"cartas", "--salida", "/no/existe/x.xlsx"} << 1;
}

void TestCartas::lineaDeComandosRechaza()
{
    Fixture fx;
    AppContext ctx = fx.env.ctx;
    QFETCH(QStringList, args);
    QTEST(comandoExportar(ctx, args), "salida");
    // No rejected call may leave a file in the working folder.
    QVERIFY(!QFile::exists(QStringLiteral("x.xlsx")));
}

QTEST_MAIN(TestCartas)
#include "test_cartas.moc"
