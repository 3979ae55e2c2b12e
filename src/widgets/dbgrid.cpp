/*
 * A read-only QTableView that always shows one GridProxy, which stands over the grid's own
 * RowsModel or over an outside GridModel given to setGridModel. The column layout (widths, hidden
 * flags, bands) lives in the current model's GridLayout. applyColumnGeometry pushes it to the
 * view, and columns() reads it back with the user's changes. setRows, requery and modelReset all
 * run through keepLayout, which carries that layout across a model reset. The sort is held as a
 * field name and an order rather than a column number, so resort and syncSortMark can find the
 * column again after the column list changes. Rows leave the grid as source rows, translated from
 * view rows by the proxy.
 */
#include "widgets/dbgrid.h"

#include "base/prompts.h"
#include "base/ui/errorreport.h"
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

namespace
{

// Title row with an optional band row above grouped columns.
class BandHeader : public QHeaderView
{
  public:
    // Sections are not movable, so neighbouring logical indices stay neighbours on screen; the
    // band span search in paintSection relies on this.
    explicit BandHeader(DbGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSortIndicatorShown(true);
        setSectionsMovable(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Returns true as soon as one shown column has a band, so hiding every banded column drops the
    // header back to a single row.
    bool hasBands() const
    {
        // Only bands of shown columns take the second title row.
        for (int i = 0; i < cols().size(); ++i)
            if (!cols()[i].band.isEmpty() && !isSectionHidden(i))
                return true;
        return false;
    }

    // Each row is one text line plus 8 pixels, and the height doubles when a band row is shown;
    // for example, a 13-pixel font gives 21 or 42.
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        const int h = fontMetrics().height() + 8;
        s.setHeight(hasBands() ? 2 * h : h);
        return s;
    }

  protected:
    // Each section of a band draws the whole group's band cell, clipped to its own top half. Side
    // by side, the pieces form one cell with the band text centred across the group. The caption
    // then goes in the lower half.
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        // A section beyond the end of the column list has no band.
        const QString band = logical < cols().size() ? cols()[logical].band : QString();
        QRect titleRect = rect;
        if (!band.isEmpty() && hasBands()) {
            const int half = rect.height() / 2;
            // Band cell spanning the visible columns of the same band next to this one.
            int first = logical, last = logical;
            // Neighbours are walked in logical order with hidden columns included, so a hidden
            // column does not split a band. Hidden columns are then left out of the span.
            while (first > 0 && cols()[first - 1].band == band)
                --first;
            while (last + 1 < cols().size() && cols()[last + 1].band == band)
                ++last;
            // Starting from this section's own edges means the span always covers at least this
            // section.
            int left = rect.left(), right = rect.right();
            for (int i = first; i <= last; ++i) {
                if (isSectionHidden(i))
                    continue;
                // sectionViewportPosition uses the same coordinates as rect, so group members
                // scrolled out of view push the cell past the viewport edge and keep the text
                // centred on the whole group.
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
            // A middle piece with no sort mark, so the band cell gets neither end caps nor a
            // triangle.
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
        // The style's sort indicator is taken out of the option so that the caption keeps its full
        // width. The mark is drawn by hand below when the section is sorted.
        initStyleOptionForIndex(&opt, logical);
        const bool sorted = opt.sortIndicator != QStyleOptionHeader::None;
        opt.sortIndicator = QStyleOptionHeader::None;
        opt.rect = titleRect;
        p->save();
        p->setClipRect(titleRect);
        // The style draws with the painter's font, so any font the model gives for this column has
        // to be set on the painter first.
        const QVariant font = model()->headerData(logical, Qt::Horizontal, Qt::FontRole);
        if (font.canConvert<QFont>())
            p->setFont(qvariant_cast<QFont>(font));
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        if (sorted) {
            // The triangle is 6 pixels wide and 4 high, 3 pixels below the top, and spans from
            // right-9 to right-3 of the title cell.
            const int x = titleRect.right() - 9, y = titleRect.top() + 3;
            QPolygon tri;
            // Descending points down (apex at the bottom); ascending points up.
            if (sortIndicatorOrder() == Qt::DescendingOrder)
                tri << QPoint(x, y) << QPoint(x + 6, y) << QPoint(x + 3, y + 4);
            else
                tri << QPoint(x, y + 4) << QPoint(x + 6, y + 4) << QPoint(x + 3, y);
            p->setRenderHint(QPainter::Antialiasing, false);
            p->setPen(Qt::NoPen);
            // Filled with no outline and no antialiasing, in the caption's button-text colour.
            p->setBrush(palette().color(QPalette::ButtonText));
            p->drawPolygon(tri);
        }
        p->restore();
    }

  private:
    // Read from the grid's current model on every call, so the header follows setGridModel.
    const GridLayout &cols() const { return grid_->gridModel()->columns(); }
    DbGrid *grid_;
};

} // namespace

// own_ is created first, and model_ starts as it, so the proxy has a source before the view is
// given the proxy.
DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent), own_(new RowsModel(this)), model_(own_), proxy_(new GridProxy(this))
{
    proxy_->setGridModel(own_);
    setModel(proxy_);
    auto *header = new BandHeader(this);
    setHorizontalHeader(header);
    header->setSortIndicatorShown(true);
    // Column -1 shows no sort mark until a column is sorted.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // A narrow row marker; rows are one text line plus 6 pixels high.
    verticalHeader()->setFixedWidth(12);
    // titleClicked is always emitted; OrdenarGrilla runs only while sortOnTitleClick_ is set.
    connectAction(header, &QHeaderView::sectionClicked, this, prompts_, [this](int column) {
        emit titleClicked(column);
        if (sortOnTitleClick_)
            OrdenarGrilla(column);
    });
    // The view keeps its model (the proxy) for good, so this selection model stays.
    connectAction(selectionModel(), &QItemSelectionModel::currentRowChanged, this, prompts_,
                  [this](const QModelIndex &cur, const QModelIndex &) {
                      // Row colours skip the current row, which shows the selection colours.
                      proxy_->setPlainRow(cur);
                      // Listeners get the source row, or -1 when the current index is cleared.
                      emit currentRowChanged(cur.isValid() ? sourceOf(cur.row()) : -1);
                  });
}

// The layout is read from the view before switching, so dragged widths and hidden columns move to
// the new model. Going back to own_ (with nullptr) leaves own_'s own column list as it was.
void DbGrid::setGridModel(GridModel *m)
{
    const GridLayout cols = columns();
    model_ = m ? m : own_;
    proxy_->setGridModel(model_);
    if (model_ != own_ && !cols.isEmpty())
        model_->setColumns(cols);
    applyColumnGeometry();
    resort();
    syncSortMark();
}

int DbGrid::sourceOf(int viewRow) const { return proxy_->sourceRow(viewRow); }

void DbGrid::setFormatter(const QString &field, Formatter f)
{
    // Always stored on the own model, so it still holds after setGridModel(nullptr). An outside
    // model also gets it.
    own_->setFormatter(field, f);
    if (model_ != own_)
        model_->setFormatter(field, std::move(f));
}

void DbGrid::setColumns(const GridLayout &columns)
{
    model_->setColumns(columns);
    applyColumnGeometry();
    resort();
    syncSortMark();
    // The header's height depends on which bands are shown, so it is asked to recompute after a
    // new column list.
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

// The width stays the stored one for hidden columns, whose view width reads 0, so unhiding a
// column gives back its old width.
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

// Colours are the grid's own rows' only.
void DbGrid::setRowColor(RowColor f)
{
    // A null function removes row colouring.
    if (!f) {
        proxy_->setRowColor({});
        return;
    }
    // model_ is checked on each call, so switching to an outside model turns the colours off
    // without another setRowColor. A row outside own_'s range also gets an invalid colour, which
    // means the default.
    proxy_->setRowColor([this, f = std::move(f)](int src) {
        return model_ == own_ && src >= 0 && src < own_->rows().size() ? f(own_->rows(), src) : QColor();
    });
}

void DbGrid::setCellColor(CellColor f)
{
    if (!f) {
        proxy_->setCellColor({});
        return;
    }
    proxy_->setCellColor([this, f = std::move(f)](int src, int column) {
        if (model_ != own_ || src < 0 || src >= own_->rows().size() || column < 0 || column >= own_->columns().size())
            return QColor();
        // The callback is given the field name, not the column number, so it does not depend on
        // column order.
        return f(own_->rows(), src, own_->columns()[column].field);
    });
}

// The order matters: the layout must be read from the view before the reset, and given back to the
// model and the view afterwards.
void DbGrid::keepLayout(const std::function<void()> &reset)
{
    // A model reset forgets the widths and hidden columns of the view: carry them over.
    const GridLayout cur = columns();
    reset();
    model_->keepColumns(cur);
    applyColumnGeometry();
    syncSortMark();
}

void DbGrid::resort()
{
    // The grid's own rows sort in the proxy, by field: a new column list may have moved it.
    if (model_ != own_)
        return;
    // -1 when there is no sort field or the field has left the column list. The proxy is re-sorted
    // only when the column or order actually differs.
    const int col = sortField_.isEmpty() ? -1 : model_->columnOf(sortField_);
    if (col != proxy_->sortColumn() || sortOrder_ != proxy_->sortOrder())
        proxy_->sort(col, sortOrder_);
}

void DbGrid::syncSortMark()
{
    int idx = -1;
    const GridLayout &cols = model_->columns();
    // Matched without case; if several columns carry the field, the last one gets the mark. -1
    // clears the mark.
    for (int i = 0; i < cols.size() && !sortField_.isEmpty(); ++i)
        if (cols[i].field.compare(sortField_, Qt::CaseInsensitive) == 0)
            idx = i;
    horizontalHeader()->setSortIndicator(idx, sortOrder_);
}

void DbGrid::setRows(const Rows &rows)
{
    // Afterwards the current row is the first one, at the first visible column. With no rows no
    // index is set, so the -1 is emitted here.
    keepLayout([&] { own_->setRows(rows); });
    if (proxy_->rowCount() > 0)
        setCurrentIndex(proxy_->index(0, firstVisibleColumn()));
    else
        emit currentRowChanged(-1);
}

void DbGrid::modelReset(const std::function<void()> &reset)
{
    // A view row number is kept, not a key. For example, row 7 with 5 rows left after the reset
    // becomes row 4, and no current row (-1) becomes row 0.
    const int row = currentIndex().row();
    keepLayout(reset);
    const int n = proxy_->rowCount();
    if (n > 0)
        setCurrentIndex(proxy_->index(qBound(0, row, n - 1), firstVisibleColumn()));
    else
        emit currentRowChanged(-1);
}

int DbGrid::firstVisibleColumn() const
{
    for (int i = 0; i < model_->columnCount(); ++i)
        if (!isColumnHidden(i))
            return i;
    // 0 when every column is hidden.
    return 0;
}

void DbGrid::requery(const Rows &rows)
{
    // The key is read before the reset; afterwards it may be on another row, or gone.
    const QVariant id = currentId();
    keepLayout([&] { own_->setRows(rows); });
    // When the key is found, selectId has already moved there. Otherwise the first row becomes
    // current; with no rows, -1 is emitted.
    if (!(id.isValid() && selectId(id)) && proxy_->rowCount() > 0)
        setCurrentIndex(proxy_->index(0, firstVisibleColumn()));
    else if (proxy_->rowCount() == 0)
        emit currentRowChanged(-1);
}

const Rows &DbGrid::rows() const { return own_->rows(); }
int DbGrid::rowCount() const { return proxy_->rowCount(); }

int DbGrid::currentSourceRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? sourceOf(cur.row()) : -1;
}

QVariant DbGrid::currentId() const { return currentValue(keyField_); }

QVariant DbGrid::currentValue(const QString &field) const
{
    const int src = currentSourceRow();
    // Asks whichever model is current, so this also works with an outside model.
    return src < 0 ? QVariant() : model_->value(src, field);
}

// Only the grid's own rows are searched. The key column is looked up by keyField_, and the first
// row whose value compares equal is chosen.
bool DbGrid::selectId(const QVariant &id)
{
    const int c = own_->rows().column(keyField_);
    if (c < 0 || !id.isValid() || model_ != own_)
        return false;
    for (int i = 0; i < own_->rows().size(); ++i)
        if (own_->rows().rows[i].value(c) == id) {
            selectSourceRow(i);
            return true;
        }
    return false;
}

void DbGrid::selectSourceRow(int sourceRow)
{
    // -1 means the source row has no displayed row, and then nothing changes.
    const int r = proxy_->proxyRow(sourceRow);
    if (r < 0)
        return;
    // The current column is kept when it is still visible, so moving to another row does not jump
    // sideways.
    const int col = currentIndex().isValid() && !isColumnHidden(currentIndex().column()) ? currentIndex().column()
                                                                                         : firstVisibleColumn();
    setCurrentIndex(proxy_->index(r, col));
    scrollTo(proxy_->index(r, col));
}

QString DbGrid::displayText(int sourceRow, const QString &field) const
{
    // With an outside model, a field that is not in its column list shows as empty text.
    if (model_ != own_) {
        const int col = model_->columnOf(field);
        return col < 0 ? QString() : model_->text(sourceRow, col);
    }
    return own_->fieldText(sourceRow, field);
}

// Each click on a new column starts descending. For example, click "Fecha": sortField_ differs,
// wasDesc is false, so descending. Click again: same field and descending, so ascending. A third
// click: wasDesc is false again, so descending.
void DbGrid::OrdenarGrilla(int column)
{
    const GridLayout &cols = model_->columns();
    if (column < 0 || column >= cols.size())
        return;
    const QString field = cols[column].field;
    // Calculated values, fields the rows do not carry, and an outside model that does not order
    // its rows itself cannot be sorted here.
    const bool outside = model_ != own_;
    // With an outside model the field check is skipped, because that model orders its own rows. A
    // column that cannot be sorted gets a beep when there are prompts, and the sort state is left
    // as it was.
    if ((outside && !model_->sortsRows()) || isCalculated(field) || (!outside && own_->rows().column(field) < 0)) {
        if (prompts_)
            prompts_->beep();
        return;
    }
    const bool wasDesc = sortField_.compare(field, Qt::CaseInsensitive) == 0 && sortOrder_ == Qt::DescendingOrder;
    sortField_ = field;
    sortOrder_ = wasDesc ? Qt::AscendingOrder : Qt::DescendingOrder;
    // A layout change: the current row stays on its row through the new order.
    proxy_->sort(column, sortOrder_);
    syncSortMark();
    // Keeps the current row in sight after it moves in the new order.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

QStringList DbGrid::visibleCaptions() const
{
    QStringList out;
    const GridLayout &cols = model_->columns();
    // Uses the same hidden-column filter as visibleTexts, so captions line up with each row's
    // texts.
    for (int i = 0; i < cols.size(); ++i)
        if (!isColumnHidden(i))
            out << cols[i].caption();
    return out;
}

QVector<QStringList> DbGrid::visibleTexts() const
{
    QVector<QStringList> out;
    out.reserve(proxy_->rowCount());
    // Rows come in displayed order, so the export follows the current sort.
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        const int src = proxy_->sourceRow(r);
        QStringList line;
        for (int i = 0; i < model_->columnCount(); ++i)
            if (!isColumnHidden(i))
                line << model_->text(src, i);
        out << line;
    }
    return out;
}

void DbGrid::ExportarExcel(const QString &defaultName, const QString &title)
{
    // Without prompts there is no way to ask for a file name, so nothing is exported.
    if (!prompts_)
        return;
    setEnabled(false);
    // The grid stays disabled while the export runs. The destructor enables it again even when the
    // export throws.
    struct Enable {
        DbGrid *g;
        ~Enable() { g->setEnabled(true); }
    } enable{this};
    tolvex::ExportarExcel(*prompts_, defaultName, title, visibleCaptions(), visibleTexts());
}

// A right click takes focus and asks for the column dialog. It is not passed on, so the current
// row does not change.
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
