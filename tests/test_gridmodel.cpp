// The grid models without a view, each under Qt's model tester (fatal on any fault) while it is
// sorted, filtered, reset and fetched: the rows held in memory sorted and filtered by the proxy,
// the rows read on demand ordered by their own query behind the same proxy, and a model that
// grows by fetchMore.
#include "store/db.h"
#include "tables/consultapaginada.h"
#include "tables/gridmodel.h"
#include "tables/gridproxy.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvex;

namespace
{

Rows muestra()
{
    Rows r;
    r.columns = {QStringLiteral("ID"), QStringLiteral("Nombre"), QStringLiteral("Cantidad"), QStringLiteral("Fecha")};
    r.rows = {
        {1, QStringLiteral("beta"), 10, QStringLiteral("2024-03-01")},
        {2, QStringLiteral("Alfa"), 9, QStringLiteral("2024-01-15")},
        {3, QStringLiteral("gamma"), 100, QVariant()},
        {4, QStringLiteral("Ñandú"), 9.5, QStringLiteral("2023-12-31")},
    };
    return r;
}

GridLayout columnas()
{
    return {{QStringLiteral("Nombre"), {}, 100, true, {}},
            {QStringLiteral("Cantidad"), {}, 60, true, {}},
            {QStringLiteral("Fecha"), {}, 80, true, {}}};
}

QStringList nombres(const QAbstractItemModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 0).data().toString();
    return out;
}

// An on-demand model whose title click orders its key query (over the rows of 100 kg or more).
class Ordenada : public ConsultaPaginada
{
  public:
    using ConsultaPaginada::ConsultaPaginada;
    bool sortsRows() const override { return true; }
    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || column >= columns().size())
            return;
        reordenar(QStringLiteral("SELECT ID FROM Prueba WHERE Kilos >= 100 ORDER BY [%1] %2, ID")
                      .arg(columns()[column].field,
                           order == Qt::DescendingOrder ? QStringLiteral("DESC") : QStringLiteral("ASC")),
                  {});
    }
};

// Rows that arrive in batches of ten as the view asks for more.
class PorTandas : public GridModel
{
  public:
    explicit PorTandas(int total) : total_(total) { setColumns({{QStringLiteral("N"), {}, 60, true, {}}}); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : shown_; }
    QVariant cellValue(int row, int) const override
    {
        return row >= 0 && row < shown_ ? QVariant(row % 7) : QVariant();
    }
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && shown_ < total_; }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid())
            return;
        const int n = qMin(10, total_ - shown_);
        beginInsertRows({}, shown_, shown_ + n - 1);
        shown_ += n;
        endInsertRows();
    }

  private:
    int total_;
    int shown_ = 0;
};

} // namespace

class TestGridModel : public QObject
{
    Q_OBJECT
  private slots:
    void enMemoriaOrdenaYFiltra();
    void coloresSaltanLaFilaSinColor();
    void aPedidoOrdenaEnSuConsulta();
    void traeMasFilas();
};

void TestGridModel::enMemoriaOrdenaYFiltra()
{
    RowsModel m;
    GridProxy p;
    QAbstractItemModelTester tm(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester tp(&p, QAbstractItemModelTester::FailureReportingMode::Fatal);
    p.setGridModel(&m);
    m.setColumns(columnas());
    m.setRows(muestra());
    QCOMPARE(nombres(p), (QStringList{"beta", "Alfa", "gamma", "Ñandú"}));
    QCOMPARE(p.index(1, 2).data().toString(), QStringLiteral("15/01/2024"));

    // Text as the store compares it (case ignored, ñ after n), numbers as numbers, empty first.
    p.sort(0, Qt::AscendingOrder);
    QCOMPARE(nombres(p), (QStringList{"Alfa", "beta", "gamma", "Ñandú"}));
    p.sort(0, Qt::DescendingOrder);
    QCOMPARE(nombres(p), (QStringList{"Ñandú", "gamma", "beta", "Alfa"}));
    p.sort(1, Qt::AscendingOrder);
    QCOMPARE(nombres(p), (QStringList{"Alfa", "Ñandú", "beta", "gamma"}));
    p.sort(2, Qt::AscendingOrder);
    QCOMPARE(nombres(p), (QStringList{"gamma", "Ñandú", "Alfa", "beta"}));
    QCOMPARE(p.sourceRow(0), 2);
    QCOMPARE(p.proxyRow(0), 3);

    // New rows keep the order; the filter matches the text shown, case ignored.
    Rows r = muestra();
    r.rows.append({5, QStringLiteral("delta"), 1, QStringLiteral("2022-06-01")});
    m.setRows(r);
    QCOMPARE(nombres(p), (QStringList{"gamma", "delta", "Ñandú", "Alfa", "beta"}));
    p.setFiltro({{QStringLiteral("Fecha"), QStringLiteral("/2024")}, {QStringLiteral("Nombre"), QString()}});
    QCOMPARE(nombres(p), (QStringList{"Alfa", "beta"}));
    p.setFiltro({{QStringLiteral("Nombre"), QStringLiteral("A")}, {QStringLiteral("ID"), QStringLiteral("4")}});
    QCOMPARE(nombres(p), (QStringList{"Ñandú"}));
    p.setFiltro({});
    QCOMPARE(p.rowCount(), 5);

    // A new column list (a reset) and no rows at all.
    m.setColumns({columnas()[2], columnas()[0]});
    QCOMPARE(p.columnCount(), 2);
    m.setRows(Rows{r.columns, {}});
    QCOMPARE(p.rowCount(), 0);
    QCOMPARE(p.sourceRow(0), -1);
}

void TestGridModel::coloresSaltanLaFilaSinColor()
{
    RowsModel m;
    GridProxy p;
    QAbstractItemModelTester tp(&p, QAbstractItemModelTester::FailureReportingMode::Fatal);
    p.setGridModel(&m);
    m.setColumns(columnas());
    m.setRows(muestra());
    p.setRowColor([&](int src) { return m.rows().rows[src][2].toDouble() > 9 ? QColor(Qt::blue) : QColor(); });
    p.setCellColor([](int src, int column) { return src == 0 && column == 2 ? QColor(Qt::red) : QColor(); });
    auto color = [&](int id, int column = 0) {
        return p.index(p.proxyRow(id - 1), column).data(Qt::ForegroundRole).value<QColor>();
    };
    QCOMPARE(color(1), QColor(Qt::blue));
    QCOMPARE(color(1, 2), QColor(Qt::red)); // the cell's colour before the row's
    QVERIFY(!color(2).isValid());
    QCOMPARE(color(4), QColor(Qt::blue));

    // The plain row shows no colour and follows its row through a sort; the change repaints.
    QSignalSpy cambios(&p, &QAbstractItemModel::dataChanged);
    p.setPlainRow(p.index(p.proxyRow(0), 1));
    QCOMPARE(cambios.size(), 1);
    QVERIFY(!color(1).isValid() && !color(1, 2).isValid());
    p.sort(0, Qt::DescendingOrder);
    QVERIFY(!color(1).isValid());
    QCOMPARE(color(3), QColor(Qt::blue));
    p.setPlainRow({});
    QCOMPARE(color(1), QColor(Qt::blue));
}

void TestGridModel::aPedidoOrdenaEnSuConsulta()
{
    QTemporaryDir dir;
    Db db;
    db.open(dir.filePath(QStringLiteral("prueba.db")), {});
    db.exec(QStringLiteral("CREATE TABLE Prueba (ID INTEGER PRIMARY KEY, Nombre TEXT, Kilos INTEGER)"));
    {
        Transaction t(db);
        for (int i = 1; i <= 3000; ++i)
            db.exec(QStringLiteral("INSERT INTO Prueba VALUES (?,?,?)"),
                    {i, QStringLiteral("n%1").arg(i), (i * 37) % 1000});
        t.commit();
    }
    Ordenada m(db, QStringLiteral("Prueba"), QStringLiteral("ID"));
    m.setPageSize(100);
    GridProxy p;
    QAbstractItemModelTester tm(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester tp(&p, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setColumns({{QStringLiteral("Nombre"), {}, 80, true, {}}, {QStringLiteral("Kilos"), {}, 60, true, {}}});
    p.setGridModel(&m);
    m.abrir(QStringLiteral("WHERE Kilos >= ? ORDER BY ID"), {100});
    QCOMPARE(p.rowCount(), 2700);
    QVERIFY(m.pagesRead() <= 2); // opening reads no more than the tester looks at

    // Title click: the model's query orders the rows; the proxy keeps them as they come, and a
    // row it holds follows its waybill.
    const QPersistentModelIndex fila = p.index(1500, 0);
    const QString nombre = fila.data().toString();
    p.sort(1, Qt::DescendingOrder);
    QCOMPARE(p.sortColumn(), -1);
    QCOMPARE(p.index(0, 1).data().toLongLong(), 999);
    QCOMPARE(fila.data().toString(), nombre);
    QVERIFY(m.pagesRead() < 10);
    p.sort(1, Qt::AscendingOrder);
    QCOMPARE(p.index(0, 1).data().toLongLong(), 100);
    QCOMPARE(p.index(0, 0).data().toString(), QStringLiteral("n300"));

    // Reading far down reads that page only; a new query resets both.
    const int antes = m.pagesRead();
    QCOMPARE(p.index(2699, 1).data().toLongLong(), 999);
    QCOMPARE(m.pagesRead(), antes + 1);
    m.abrir(QStringLiteral("WHERE Kilos < ? ORDER BY ID"), {10});
    QCOMPARE(p.rowCount(), 30);
    QCOMPARE(p.index(0, 0).data().toString(), QStringLiteral("n757"));

    // A proxy sorted by itself drops its order on taking another model: sorting a model that reads
    // its rows on demand would read every row.
    RowsModel enMemoria;
    enMemoria.setColumns(columnas());
    enMemoria.setRows(muestra());
    p.setGridModel(&enMemoria);
    p.sort(0, Qt::AscendingOrder);
    QCOMPARE(p.sortColumn(), 0);
    m.refrescar();
    const int leidas = m.pagesRead();
    p.setGridModel(&m);
    QCOMPARE(p.sortColumn(), -1);
    QCOMPARE(p.rowCount(), 30);
    QVERIFY(m.pagesRead() - leidas <= 1);
}

void TestGridModel::traeMasFilas()
{
    PorTandas m(35);
    GridProxy p;
    p.setGridModel(&m);
    p.sort(0, Qt::DescendingOrder);
    QCOMPARE(p.rowCount(), 0);
    QVERIFY(p.canFetchMore({}));
    p.fetchMore({});
    QCOMPARE(p.rowCount(), 10);
    // Watched from here (the tester itself fetches more while it checks a reset).
    QAbstractItemModelTester tp(&p, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int vueltas = 0;
    while (p.canFetchMore({}) && ++vueltas < 10)
        p.fetchMore({});
    QVERIFY(vueltas <= 3);
    QCOMPARE(p.rowCount(), 35);
    // Fetched rows take their place in the order.
    QCOMPARE(p.index(0, 0).data().toInt(), 6);
    QCOMPARE(p.index(34, 0).data().toInt(), 0);
}

QTEST_GUILESS_MAIN(TestGridModel)
#include "test_gridmodel.moc"
