#pragma once
// Order, filter and row colours between a grid model (tables/gridmodel.h) and its view.
//
// sort() orders the rows here: values compared as the grid always did (empty values first,
// numbers as numbers, text as the store compares it, equal values in their previous order). A
// model that orders its rows itself (GridModel::sortsRows, one that reads its rows on demand) is
// asked to sort instead and the proxy keeps its order, so it never reads every row to sort them.
// Rows a model fetches on demand (canFetchMore/fetchMore) are fetched through the proxy.
//
//   GridProxy p;
//   p.setGridModel(&model);
//   p.sort(column, Qt::DescendingOrder);
//   p.setFiltro({{"Titular", "sur"}});
//   p.setRowColor([&](int sourceRow) { return ...; });
#include "tables/gridmodel.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <functional>

namespace tolvex
{

class GridProxy : public QSortFilterProxyModel
{
  public:
    explicit GridProxy(QObject *parent = nullptr);

    // Shows a model (not owned) in its own order.
    void setGridModel(GridModel *m);
    GridModel *gridModel() const { return model_; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Per field, a text its cell must contain as the grid shows it (case ignored); empty texts
    // and an empty list show every row. On a model that reads its rows on demand this reads every
    // row: such a model filters in its query.
    void setFiltro(const QList<QPair<QString, QString>> &linea);
    const QList<QPair<QString, QString>> &filtro() const { return filtro_; }

    // Text colour of a row, or of one cell before the row's (source row; an invalid colour keeps
    // the default). Answered as Qt::ForegroundRole, except on the plain row.
    using RowColor = std::function<QColor(int sourceRow)>;
    using CellColor = std::function<QColor(int sourceRow, int column)>;
    void setRowColor(RowColor f);
    void setCellColor(CellColor f);
    // The row shown without colours (a view's current row, which shows the selection colours);
    // it follows its row through sorting. An invalid index colours every row.
    void setPlainRow(const QModelIndex &proxyIndex);

    // Rows of the model <-> rows shown; -1 when not shown or out of range.
    int sourceRow(int row) const;
    int proxyRow(int sourceRow) const;

    QVariant data(const QModelIndex &idx, int role = Qt::DisplayRole) const override;

  protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

  private:
    void repaintRow(int row);

    GridModel *model_ = nullptr;
    QList<QPair<QString, QString>> filtro_;
    RowColor rowColor_;
    CellColor cellColor_;
    QPersistentModelIndex plain_;
};

} // namespace tolvex
