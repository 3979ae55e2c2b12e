#pragma once
// The table model under a data grid: a column list (tables/gridlayout.h) over rows whose values
// subclasses supply. It formats cells for display, aligns numbers right and marks column titles
// (bold blue, as filtered columns show). It knows nothing of the view that shows it: order, filter
// and row colours are the business of the proxy between them (tables/gridproxy.h).
//
// Two kinds: RowsModel holds a query's rows in memory; ConsultaPaginada (tables/consultapaginada.h)
// reads its rows on demand and orders them in its query.
#include "store/db.h"
#include "tables/gridlayout.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <functional>

namespace tolvex
{

class GridModel : public QAbstractTableModel
{
  public:
    using Formatter = std::function<QString(const QVariant &)>;
    // The raw value of a cell (what sorting compares).
    static constexpr int ValueRole = Qt::UserRole + 0x100;

    explicit GridModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces the column list (a model reset).
    void setColumns(const GridLayout &columns);
    const GridLayout &columns() const { return cols_; }
    // Takes widths and visibility of the same columns without a reset (the view's state carried
    // over a reset of the rows).
    void keepColumns(const GridLayout &columns);
    int columnOf(const QString &field) const; // -1 when absent (case ignored)

    // Display text of a field's values (default: ISO dates as dd/MM/yyyy, decimals with two
    // places, the rest as text).
    void setFormatter(const QString &field, Formatter f);
    QString formatValue(const QString &field, const QVariant &v) const;
    static QString defaultText(const QVariant &v);

    // Alignment of a field's cells (default: numbers right, the rest left).
    void setAlignment(const QString &field, Qt::Alignment a) { aligns_.insert(field.toLower(), a); }

    // A marked title is shown bold in blue (kept by field when the column list changes).
    void setTitleMarked(int column, bool marked);
    bool titleMarked(int column) const;
    void clearTitleMarks();

    // The raw value of a cell: row of this model, column of the column list.
    virtual QVariant cellValue(int row, int column) const = 0;
    QString text(int row, int column) const;
    // A field of a row by name; models whose rows carry fields that are not shown answer those too.
    virtual QVariant value(int row, const QString &field) const { return cellValue(row, columnOf(field)); }
    // Whether sort() orders the rows (a model that reads its rows on demand orders them itself).
    virtual bool sortsRows() const { return false; }

    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(cols_.size()); }
    QVariant data(const QModelIndex &idx, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

  protected:
    // Called after the column list changed (inside the reset).
    virtual void columnsChanged() {}

  private:
    GridLayout cols_;
    QHash<QString, Formatter> formatters_;
    QSet<QString> marked_; // fields, lower case: marks follow their column through layout changes
    QHash<QString, Qt::Alignment> aligns_;
};

// A query's rows held in memory, in the order given.
class RowsModel : public GridModel
{
  public:
    explicit RowsModel(QObject *parent = nullptr) : GridModel(parent) {}

    // Replaces the rows (a model reset).
    void setRows(const Rows &rows);
    const Rows &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant cellValue(int row, int column) const override;
    // Any field of the rows, shown or not; invalid when the row or field does not exist.
    QVariant value(int row, const QString &field) const override;
    // Display text of any field of the rows.
    QString fieldText(int row, const QString &field) const;

  protected:
    void columnsChanged() override { mapColumns(); }

  private:
    void mapColumns();
    Rows rows_;
    QVector<int> rowCol_; // per column of the list: its index in rows_.columns, -1 when absent
};

} // namespace tolvex
