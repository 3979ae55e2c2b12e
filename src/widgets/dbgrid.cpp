#include "widgets/dbgrid.h"

#include "app/prompts.h"
#include "tables/exportarexcel.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

namespace tolvex
{

// Rows in display order over the grid's columns (the grid's own model, all rows in memory).
class DbGridModel : public GridModel
{
  public:
    explicit DbGridModel(DbGrid *grid) : GridModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(order_.size()); }

    QVariant cellValue(int row, int column) const override
    {
        const int rc = rowCol_.value(column, -1);
        if (rc < 0 || row < 0 || row >= order_.size())
            return {};
        return rows_.rows[order_[row]].value(rc);
    }

    QVariant data(const QModelIndex &idx, int role) const override
    {
        if (idx.isValid() && role == Qt::ForegroundRole && cellColor_ && idx.row() != grid_->currentIndex().row()) {
            const QColor c = cellColor_(rows_, order_[idx.row()], columns()[idx.column()].field);
            if (c.isValid())
                return c;
        }
        if (idx.isValid() && role == Qt::ForegroundRole && rowColor_ && idx.row() != grid_->currentIndex().row()) {
            const QColor c = rowColor_(rows_, order_[idx.row()]);
            if (c.isValid())
                return c;
        }
        return GridModel::data(idx, role);
    }

    // Display text by source row.
    QString sourceText(int src, int col) const
    {
        const int rc = rowCol_.value(col, -1);
        if (rc < 0 || src < 0 || src >= rows_.size())
            return {};
        return formatValue(columns()[col].field, rows_.rows[src].value(rc));
    }

    void setRows(const Rows &rows)
    {
        beginResetModel();
        rows_ = rows;
        mapColumns();
        order_.resize(rows_.size());
        for (int i = 0; i < rows_.size(); ++i)
            order_[i] = i;
        applySort();
        endResetModel();
    }

    void sort(const QString &field, Qt::SortOrder order)
    {
        sortField_ = field;
        sortOrder_ = order;
        beginResetModel();
        applySort();
        endResetModel();
    }

    // Rows that the database returns as numbers compare as numbers; text compares the way the
    // store's collation does (case ignored); empty values come first.
    void applySort()
    {
        if (sortField_.isEmpty())
            return;
        const int c = rows_.column(sortField_);
        if (c < 0)
            return;
        auto less = [&](int a, int b) {
            const QVariant &va = rows_.rows[a].value(c), &vb = rows_.rows[b].value(c);
            const bool na = va.isNull(), nb = vb.isNull();
            if (na || nb)
                return na && !nb;
            const int ta = va.typeId(), tb = vb.typeId();
            const auto numeric = [](int t) {
                return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
                       t == QMetaType::ULongLong;
            };
            if (numeric(ta) && numeric(tb))
                return va.toDouble() < vb.toDouble();
            return compareJet(va.toString(), vb.toString()) < 0;
        };
        if (sortOrder_ == Qt::AscendingOrder)
            std::stable_sort(order_.begin(), order_.end(), less);
        else
            std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
    }

    int viewRowOf(int src) const { return int(order_.indexOf(src)); }

    DbGrid *grid_;
    Rows rows_;
    QVector<int> rowCol_; // per grid column: the index in rows_.columns, -1 when absent
    QVector<int> order_;  // display row -> source row
    DbGrid::RowColor rowColor_;
    DbGrid::CellColor cellColor_;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

  protected:
    void columnsChanged() override { mapColumns(); }

  private:
    void mapColumns()
    {
        rowCol_.clear();
        for (const GridColumn &c : columns())
            rowCol_ << rows_.column(c.field);
    }
};

namespace
{

// Title row with an optional band row above grouped columns.
class BandHeader : public QHeaderView
{
  public:
    explicit BandHeader(DbGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSortIndicatorShown(true);
        setSectionsMovable(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    bool hasBands() const
    {
        // Only bands of shown columns take the second title row.
        for (int i = 0; i < cols().size(); ++i)
            if (!cols()[i].band.isEmpty() && !isSectionHidden(i))
                return true;
        return false;
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        const int h = fontMetrics().height() + 8;
        s.setHeight(hasBands() ? 2 * h : h);
        return s;
    }

  protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        const QString band = logical < cols().size() ? cols()[logical].band : QString();
        QRect titleRect = rect;
        if (!band.isEmpty() && hasBands()) {
            const int half = rect.height() / 2;
            // Band cell spanning the visible columns of the same band next to this one.
            int first = logical, last = logical;
            while (first > 0 && cols()[first - 1].band == band)
                --first;
            while (last + 1 < cols().size() && cols()[last + 1].band == band)
                ++last;
            int left = rect.left(), right = rect.right();
            for (int i = first; i <= last; ++i) {
                if (isSectionHidden(i))
                    continue;
                const int x = sectionViewportPosition(i);
                left = std::min(left, x);
                right = std::max(right, x + sectionSize(i) - 1);
            }
            QStyleOptionHeader bandOpt;
            initStyleOption(&bandOpt);
            bandOpt.rect = QRect(QPoint(left, rect.top()), QPoint(right, rect.top() + half - 1));
            bandOpt.section = logical;
            bandOpt.text = band;
            bandOpt.textAlignment = Qt::AlignCenter;
            bandOpt.position = QStyleOptionHeader::Middle;
            bandOpt.sortIndicator = QStyleOptionHeader::None;
            p->save();
            p->setClipRect(rect.adjusted(0, 0, 0, -(rect.height() - half)));
            style()->drawControl(QStyle::CE_Header, &bandOpt, p, this);
            p->restore();
            titleRect = QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
        }

        // The sort mark is a small triangle in the corner: it never takes room from the caption.
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logical);
        const bool sorted = opt.sortIndicator != QStyleOptionHeader::None;
        opt.sortIndicator = QStyleOptionHeader::None;
        opt.rect = titleRect;
        p->save();
        p->setClipRect(titleRect);
        const QVariant font = model()->headerData(logical, Qt::Horizontal, Qt::FontRole);
        if (font.canConvert<QFont>())
            p->setFont(qvariant_cast<QFont>(font));
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        if (sorted) {
            const int x = titleRect.right() - 9, y = titleRect.top() + 3;
            QPolygon tri;
            if (sortIndicatorOrder() == Qt::DescendingOrder)
                tri << QPoint(x, y) << QPoint(x + 6, y) << QPoint(x + 3, y + 4);
            else
                tri << QPoint(x, y + 4) << QPoint(x + 6, y + 4) << QPoint(x + 3, y);
            p->setRenderHint(QPainter::Antialiasing, false);
            p->setPen(Qt::NoPen);
            p->setBrush(palette().color(QPalette::ButtonText));
            p->drawPolygon(tri);
        }
        p->restore();
    }

  private:
    const GridLayout &cols() const { return grid_->gridModel()->columns(); }
    DbGrid *grid_;
};

} // namespace

DbGrid::DbGrid(QWidget *parent) : QTableView(parent), own_(new DbGridModel(this)), model_(own_)
{
    setModel(model_);
    auto *header = new BandHeader(this);
    setHorizontalHeader(header);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(12);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        emit titleClicked(column);
        if (sortOnTitleClick_)
            OrdenarGrilla(column);
    });
    watchCurrentRow();
}

void DbGrid::watchCurrentRow()
{
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &prev) {
                // The row colour skips the current row: repaint both rows.
                if (prev.isValid())
                    viewport()->update(visualRect(prev).adjusted(-2000, 0, 4000, 0));
                emit currentRowChanged(cur.isValid() ? sourceOf(cur.row()) : -1);
            });
}

void DbGrid::setGridModel(GridModel *m)
{
    const GridLayout cols = columns();
    model_ = m ? m : own_;
    setModel(model_);
    if (model_ != own_ && !cols.isEmpty())
        model_->setColumns(cols);
    watchCurrentRow();
    applyColumnGeometry();
    syncSortMark();
}

int DbGrid::sourceOf(int viewRow) const
{
    if (model_ != own_)
        return viewRow >= 0 && viewRow < model_->rowCount() ? viewRow : -1;
    return own_->order_.value(viewRow, -1);
}

void DbGrid::setFormatter(const QString &field, Formatter f)
{
    own_->setFormatter(field, f);
    if (model_ != own_)
        model_->setFormatter(field, std::move(f));
}

QString DbGrid::formatValue(const QString &field, const QVariant &v) const { return model_->formatValue(field, v); }

void DbGrid::setColumns(const GridLayout &columns)
{
    model_->setColumns(columns);
    applyColumnGeometry();
    syncSortMark();
    horizontalHeader()->updateGeometry();
}

void DbGrid::applyColumnGeometry()
{
    const GridLayout &cols = model_->columns();
    for (int i = 0; i < cols.size(); ++i) {
        setColumnWidth(i, cols[i].width);
        setColumnHidden(i, !cols[i].visible);
    }
    // The title row's height depends on which bands are shown.
    horizontalHeader()->updateGeometry();
    updateGeometries();
}

GridLayout DbGrid::columns() const
{
    GridLayout out = model_->columns();
    for (int i = 0; i < out.size(); ++i) {
        out[i].visible = !isColumnHidden(i);
        if (out[i].visible)
            out[i].width = columnWidth(i);
    }
    return out;
}

void DbGrid::setRowColor(RowColor f) { own_->rowColor_ = std::move(f); }
void DbGrid::setCellColor(CellColor f) { own_->cellColor_ = std::move(f); }

void DbGrid::keepLayout(const std::function<void()> &reset)
{
    // A model reset forgets the widths and hidden columns of the view: carry them over.
    const GridLayout cur = columns();
    reset();
    model_->keepColumns(cur);
    applyColumnGeometry();
    syncSortMark();
}

void DbGrid::syncSortMark()
{
    int idx = -1;
    const GridLayout &cols = model_->columns();
    for (int i = 0; i < cols.size() && !sortField_.isEmpty(); ++i)
        if (cols[i].field.compare(sortField_, Qt::CaseInsensitive) == 0)
            idx = i;
    horizontalHeader()->setSortIndicator(idx, sortOrder_);
}

void DbGrid::setRows(const Rows &rows)
{
    keepLayout([&] { own_->setRows(rows); });
    if (model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, firstVisibleColumn()));
    else
        emit currentRowChanged(-1);
}

void DbGrid::modelReset(const std::function<void()> &reset)
{
    const int row = currentIndex().row();
    keepLayout(reset);
    const int n = model_->rowCount();
    if (n > 0)
        setCurrentIndex(model_->index(qBound(0, row, n - 1), firstVisibleColumn()));
    else
        emit currentRowChanged(-1);
}

int DbGrid::firstVisibleColumn() const
{
    for (int i = 0; i < model_->columnCount(); ++i)
        if (!isColumnHidden(i))
            return i;
    return 0;
}

void DbGrid::requery(const Rows &rows)
{
    const QVariant id = currentId();
    keepLayout([&] { own_->setRows(rows); });
    if (!(id.isValid() && selectId(id)) && model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, firstVisibleColumn()));
    else if (model_->rowCount() == 0)
        emit currentRowChanged(-1);
}

const Rows &DbGrid::rows() const { return own_->rows_; }
int DbGrid::rowCount() const { return model_->rowCount(); }

int DbGrid::currentSourceRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? sourceOf(cur.row()) : -1;
}

QVariant DbGrid::currentId() const { return currentValue(keyField_); }

QVariant DbGrid::currentValue(const QString &field) const
{
    const int src = currentSourceRow();
    if (model_ != own_)
        return src < 0 ? QVariant() : model_->value(src, field);
    const int c = own_->rows_.column(field);
    if (src < 0 || c < 0)
        return {};
    return own_->rows_.rows[src].value(c);
}

bool DbGrid::selectId(const QVariant &id)
{
    const int c = own_->rows_.column(keyField_);
    if (c < 0 || !id.isValid() || model_ != own_)
        return false;
    for (int i = 0; i < own_->rows_.size(); ++i)
        if (own_->rows_.rows[i].value(c) == id) {
            selectSourceRow(i);
            return true;
        }
    return false;
}

void DbGrid::selectSourceRow(int sourceRow)
{
    const int r = model_ == own_ ? own_->viewRowOf(sourceRow) : sourceRow;
    if (r < 0 || r >= model_->rowCount())
        return;
    const int col = currentIndex().isValid() && !isColumnHidden(currentIndex().column()) ? currentIndex().column()
                                                                                         : firstVisibleColumn();
    setCurrentIndex(model_->index(r, col));
    scrollTo(model_->index(r, col));
}

QString DbGrid::displayText(int sourceRow, const QString &field) const
{
    if (model_ != own_) {
        const int col = model_->columnOf(field);
        return col < 0 ? QString() : model_->text(sourceRow, col);
    }
    const GridLayout &cols = own_->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return own_->sourceText(sourceRow, i);
    const int c = own_->rows_.column(field);
    return c < 0 || sourceRow < 0 || sourceRow >= own_->rows_.size()
               ? QString()
               : formatValue(field, own_->rows_.rows[sourceRow].value(c));
}

void DbGrid::OrdenarGrilla(int column)
{
    const GridLayout &cols = model_->columns();
    if (column < 0 || column >= cols.size())
        return;
    const QString field = cols[column].field;
    // Calculated values, fields the rows do not carry, and an outside model that does not order
    // its rows itself cannot be sorted here.
    const bool outside = model_ != own_;
    if ((outside && !model_->sortsRows()) || isCalculated(field) || (!outside && own_->rows_.column(field) < 0)) {
        if (prompts_)
            prompts_->beep();
        return;
    }
    const bool wasDesc = sortField_.compare(field, Qt::CaseInsensitive) == 0 && sortOrder_ == Qt::DescendingOrder;
    sortField_ = field;
    sortOrder_ = wasDesc ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (outside) {
        // The model keeps the current row through the new order.
        model_->sort(column, sortOrder_);
        syncSortMark();
        if (currentIndex().isValid())
            scrollTo(currentIndex());
        return;
    }
    const int src = currentSourceRow();
    keepLayout([&] { own_->sort(sortField_, sortOrder_); });
    if (src >= 0)
        selectSourceRow(src);
}

QStringList DbGrid::visibleCaptions() const
{
    QStringList out;
    const GridLayout &cols = model_->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (!isColumnHidden(i))
            out << cols[i].caption();
    return out;
}

QVector<QStringList> DbGrid::visibleTexts() const
{
    QVector<QStringList> out;
    out.reserve(model_->rowCount());
    for (int r = 0; r < model_->rowCount(); ++r) {
        QStringList line;
        for (int i = 0; i < model_->columnCount(); ++i)
            if (!isColumnHidden(i))
                line << model_->text(r, i);
        out << line;
    }
    return out;
}

void DbGrid::ExportarExcel(const QString &defaultName, const QString &title)
{
    if (!prompts_)
        return;
    setEnabled(false);
    struct Enable {
        DbGrid *g;
        ~Enable() { g->setEnabled(true); }
    } enable{this};
    tolvex::ExportarExcel(*prompts_, defaultName, title, visibleCaptions(), visibleTexts());
}

void DbGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        emit layoutRequested();
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

} // namespace tolvex
