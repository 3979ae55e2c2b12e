/*
 * Sits between a GridModel and its view: it sorts on raw ValueRole values, filters on the display
 * text of cells, and adds text colours as Qt::ForegroundRole. The colour callbacks receive source
 * rows, so they index the model rather than the view. Changing a callback or the plain row emits
 * dataChanged for the foreground role only, so views repaint colours without asking again for
 * text.
 */
#include "tables/gridproxy.h"

namespace tolvex
{

GridProxy::GridProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sorting by ValueRole makes lessThan compare raw values rather than formatted text. The
    // dynamic sort filter re-sorts and refilters when the source data changes.
    setSortRole(GridModel::ValueRole);
    setDynamicSortFilter(true);
}

void GridProxy::setGridModel(GridModel *m)
{
    // A new model comes in its own order: sorting here a model that reads its rows on demand
    // would read them all.
    QSortFilterProxyModel::sort(-1, Qt::AscendingOrder);
    model_ = m;
    setSourceModel(m);
}

void GridProxy::sort(int column, Qt::SortOrder order)
{
    // The proxy's own sort column is left as it was, -1 after setGridModel, so rows show in the
    // model's order.
    if (model_ && model_->sortsRows()) {
        model_->sort(column, order);
        return;
    }
    QSortFilterProxyModel::sort(column, order);
}

void GridProxy::setFiltro(const QList<QPair<QString, QString>> &linea)
{
    // Empty texts are dropped, so a list made only of empty texts leaves filtro_ empty and every
    // row is accepted.
    filtro_.clear();
    for (const auto &t : linea)
        if (!t.second.isEmpty())
            filtro_.append(t);
    invalidateRowsFilter();
}

bool GridProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (filtro_.isEmpty() || !model_ || sourceParent.isValid())
        return true;
    for (const auto &t : filtro_) {
        // Every condition must hold for a row to be shown: {"Titular", "sur"} keeps a row showing
        // "Banco del Sur" in Titular.
        const int col = model_->columnOf(t.first);
        // A field not in the column list is filtered on its value formatted by name, the same text
        // fieldText would show.
        const QString shown =
            col >= 0 ? model_->text(sourceRow, col) : model_->formatValue(t.first, model_->value(sourceRow, t.first));
        if (!shown.contains(t.second, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool GridProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Empty values come first; numbers compare as numbers; text as the store's collation does
    // (case ignored).
    const QVariant va = left.data(sortRole()), vb = right.data(sortRole());
    const bool na = va.isNull(), nb = vb.isNull();
    // Two nulls compare equal in both directions, and a null sorts before any value.
    if (na || nb)
        return na && !nb;
    const auto numeric = [](int t) {
        return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::ULongLong;
    };
    // A number against text, such as 10 against "9", falls back to text comparison.
    if (numeric(va.typeId()) && numeric(vb.typeId()))
        return va.toDouble() < vb.toDouble();
    return compareJet(va.toString(), vb.toString()) < 0;
}

void GridProxy::setRowColor(RowColor f)
{
    rowColor_ = std::move(f);
    // With no rows, index(-1, ...) would be invalid, so nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void GridProxy::setCellColor(CellColor f)
{
    cellColor_ = std::move(f);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void GridProxy::repaintRow(int row)
{
    if ((rowColor_ || cellColor_) && row >= 0 && row < rowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
}

void GridProxy::setPlainRow(const QModelIndex &proxyIndex)
{
    // The old row is read before plain_ is replaced. An index from another model clears the plain
    // row.
    const int before = plain_.isValid() ? plain_.row() : -1;
    plain_ = proxyIndex.isValid() && proxyIndex.model() == this ? QPersistentModelIndex(proxyIndex)
                                                                : QPersistentModelIndex();
    const int now = plain_.isValid() ? plain_.row() : -1;
    // An unchanged row repaints nothing. repaintRow ignores -1, so setting the first plain row or
    // clearing it repaints only one row.
    if (before == now)
        return;
    repaintRow(before);
    repaintRow(now);
}

int GridProxy::sourceRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return mapToSource(index(row, 0)).row();
}

int GridProxy::proxyRow(int sourceRow) const
{
    if (!model_ || sourceRow < 0 || sourceRow >= model_->rowCount())
        return -1;
    const QModelIndex i = mapFromSource(model_->index(sourceRow, 0));
    return i.isValid() ? i.row() : -1;
}

QVariant GridProxy::data(const QModelIndex &idx, int role) const
{
    if (role == Qt::ForegroundRole && idx.isValid() && (rowColor_ || cellColor_) &&
        !(plain_.isValid() && plain_.row() == idx.row())) {
        const int src = mapToSource(idx).row();
        if (cellColor_) {
            const QColor c = cellColor_(src, idx.column());
            if (c.isValid())
                return c;
        }
        if (rowColor_) {
            const QColor c = rowColor_(src);
            if (c.isValid())
                return c;
        }
    }
    return QSortFilterProxyModel::data(idx, role);
}

} // namespace tolvex
