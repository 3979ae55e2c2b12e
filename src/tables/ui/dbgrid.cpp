/*
 * Shows Rows in a read-only table with single-row selection, through a private model that holds
 * the rows, the column layout and a map from display row to source row, and a header that can draw
 * a band row over grouped columns. DbGrid owns the model and works on its fields directly.
 * setRows, requery and OrdenarGrilla each reset the model through keepLayout, which saves column
 * widths and hidden columns before the reset, puts them back afterwards and restores the sort
 * mark. Listeners receive the current row as a source-row index, never as a display position. Cell
 * text goes through a per-field formatter or the default date and number formatting.
 */
#include "tables/ui/dbgrid.h"

#include "app/prompts.h"
#include "tables/exportarexcel.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

namespace tolvex
{

// Rows in display order over the grid's columns.
class DbGridModel : public QAbstractTableModel
{
  public:
    // The grid is the model's Qt parent, so the model is deleted with it. The grid also supplies
    // the formatting and the current row that data() uses.
    explicit DbGridModel(DbGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

    // The table is flat, so child indexes have no rows. The row count is the length of order_,
    // which setRows keeps equal to rows_.size().
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(order_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(cols_.size()); }

    QVariant data(const QModelIndex &idx, int role) const override
    {
        if (!idx.isValid())
            return {};
        // order_ maps the view row to a row of rows_, and every role below reads that source row,
        // so sorting only reorders indexes and never moves data.
        const int src = order_[idx.row()];
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return text(src, idx.column());
        if (role == Qt::TextAlignmentRole) {
            // Numbers line up on the right, as the users' grids always showed them.
            const int rc = rowCol_[idx.column()];
            // A grid column whose field the rows lack has rc -1 and an invalid variant, so it
            // aligns left.
            const QVariant v = rc >= 0 ? rows_.rows[src].value(rc) : QVariant();
            const int t = v.typeId();
            const bool num = t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double;
            return QVariant::fromValue(Qt::Alignment((num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        }
        // Colours are not applied to the current row, which keeps the view's default foreground.
        // The cell callback is asked before the row callback, and an invalid colour from either
        // one falls through to the next check.
        if (role == Qt::ForegroundRole && cellColor_ && idx.row() != grid_->currentIndex().row()) {
            const QColor c = cellColor_(rows_, src, cols_[idx.column()].field);
            if (c.isValid())
                return c;
        }
        if (role == Qt::ForegroundRole && rowColor_ && idx.row() != grid_->currentIndex().row()) {
            const QColor c = rowColor_(rows_, src);
            if (c.isValid())
                return c;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Only horizontal display titles come from the layout, so row headers show no text.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < cols_.size())
            return cols_[section].caption();
        return {};
    }

    // Gives empty text for a column the rows do not carry or for a source row out of range.
    // Otherwise the text goes through the grid's formatValue so that per-field formatters apply.
    QString text(int src, int col) const
    {
        const int rc = rowCol_[col];
        if (rc < 0 || src < 0 || src >= rows_.size())
            return {};
        const QVariant &v = rows_.rows[src].value(rc);
        return grid_->formatValue(cols_[col].field, v);
    }

    // Replaces the layout and rebuilds rowCol_ within one reset. The rows and their display order
    // are kept.
    void setColumns(const GridLayout &cols)
    {
        beginResetModel();
        cols_ = cols;
        mapColumns();
        endResetModel();
    }

    // rowCol_ is rebuilt because the new rows may place fields at other indexes. The order starts
    // as identity (3 rows give 0,1,2) and is then sorted again by the remembered field, so a
    // reload keeps the current sort.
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

    // The field and direction are stored before sorting so that later setRows calls apply them
    // again.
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
        // With no sort field, or with a field absent from the rows, the order stays as it is,
        // which is identity right after setRows.
        if (sortField_.isEmpty())
            return;
        const int c = rows_.column(sortField_);
        if (c < 0)
            return;
        auto less = [&](int a, int b) {
            const QVariant &va = rows_.rows[a].value(c), &vb = rows_.rows[b].value(c);
            const bool na = va.isNull(), nb = vb.isNull();
            // Nulls sort before values: a null a against a non-null b gives true. Two nulls
            // compare equal, so stable_sort keeps their load order.
            if (na || nb)
                return na && !nb;
            const int ta = va.typeId(), tb = vb.typeId();
            const auto numeric = [](int t) {
                return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
                       t == QMetaType::ULongLong;
            };
            // Mixed types, such as an int against a string, fall through to the text comparison.
            if (numeric(ta) && numeric(tb))
                return va.toDouble() < vb.toDouble();
            return compareJet(va.toString(), vb.toString()) < 0;
        };
        // Descending order swaps the arguments rather than reversing the sorted vector. Rows with
        // equal keys therefore keep their load order in both directions, and nulls move to the
        // end.
        if (sortOrder_ == Qt::AscendingOrder)
            std::stable_sort(order_.begin(), order_.end(), less);
        else
            std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
    }

    // Linear search that returns -1 when the source row is not in the order.
    int viewRowOf(int src) const { return int(order_.indexOf(src)); }

    DbGrid *grid_;
    GridLayout cols_;
    Rows rows_;
    QVector<int> rowCol_; // per grid column: the index in rows_.columns, -1 when absent
    QVector<int> order_;  // display row -> source row
    // Optional colour callbacks set through DbGrid; data() skips them when they are empty.
    DbGrid::RowColor rowColor_;
    DbGrid::CellColor cellColor_;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

  private:
    // Must run after any change to cols_ or rows_, because each index depends on both.
    // rows_.column gives a negative index for a field the rows lack.
    void mapColumns()
    {
        rowCol_.clear();
        for (const GridColumn &c : cols_)
            rowCol_ << rows_.column(c.field);
    }
};

namespace
{

// Title row with an optional band row above grouped columns.
class BandHeader : public QHeaderView
{
  public:
    BandHeader(DbGridModel *m, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_(m)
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
        for (int i = 0; i < m_->cols_.size(); ++i)
            if (!m_->cols_[i].band.isEmpty() && !isSectionHidden(i))
                return true;
        return false;
    }

    // The header height is one text line plus 8 pixels, doubled when a shown column has a band.
    // With a 14-pixel font that gives 22 or 44.
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        const int h = fontMetrics().height() + 8;
        s.setHeight(hasBands() ? 2 * h : h);
        return s;
    }

  protected:
    // Each section in a band draws the whole band cell across its neighbours but clips the drawing
    // to its own top half. The band text therefore stays centred over the group whichever sections
    // get repainted.
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        const QString band = logical < m_->cols_.size() ? m_->cols_[logical].band : QString();
        QRect titleRect = rect;
        if (!band.isEmpty() && hasBands()) {
            const int half = rect.height() / 2;
            // Band cell spanning the visible columns of the same band next to this one.
            int first = logical, last = logical;
            // The neighbour scan also passes over hidden columns, so a hidden member keeps the run
            // joined. A column with a different band, or with none, splits the run.
            while (first > 0 && m_->cols_[first - 1].band == band)
                --first;
            while (last + 1 < m_->cols_.size() && m_->cols_[last + 1].band == band)
                ++last;
            // The span starts from this section's own rect and widens to the visible members. For
            // example, sections at x 100 width 50 and x 150 width 80 give left 100 and right 229.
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
            // The clip keeps this section from painting the band outside its own top half.
            p->setClipRect(rect.adjusted(0, 0, 0, -(rect.height() - half)));
            style()->drawControl(QStyle::CE_Header, &bandOpt, p, this);
            p->restore();
            titleRect = QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
        }

        // The sort mark is a small triangle in the corner: it never takes room from the caption.
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logical);
        // The style's own sort arrow is turned off and replaced by a 6x4 triangle placed 9 pixels
        // in from the right edge and 3 down from the top.
        const bool sorted = opt.sortIndicator != QStyleOptionHeader::None;
        opt.sortIndicator = QStyleOptionHeader::None;
        opt.rect = titleRect;
        p->save();
        p->setClipRect(titleRect);
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        if (sorted) {
            const int x = titleRect.right() - 9, y = titleRect.top() + 3;
            QPolygon tri;
            // The triangle points down for descending order and up for ascending order.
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
    DbGridModel *m_;
};

} // namespace

DbGrid::DbGrid(QWidget *parent) : QTableView(parent), model_(new DbGridModel(this))
{
    setModel(model_);
    auto *header = new BandHeader(model_, this);
    setHorizontalHeader(header);
    header->setSortIndicatorShown(true);
    // Section -1 shows no sort mark until a sort is chosen.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(12);
    // Clicking a title sorts by that column through OrdenarGrilla.
    connect(header, &QHeaderView::sectionClicked, this, &DbGrid::OrdenarGrilla);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &prev) {
                // The row colour skips the current row: repaint both rows.
                if (prev.isValid())
                    viewport()->update(visualRect(prev).adjusted(-2000, 0, 4000, 0));
                // Listeners receive the source row. When nothing is current they receive -1, and
                // order_.value also returns -1 for a row past the end.
                emit currentRowChanged(cur.isValid() ? model_->order_.value(cur.row(), -1) : -1);
            });
}

// A formatter registered for the lower-cased field wins, even for null values. Otherwise null
// shows empty, yyyy-MM-dd text shows as dd/MM/yyyy, and yyyy-MM-dd HH:mm:ss text shows day-first
// with the time. Date-shaped text that does not parse is shown unchanged. Doubles get two decimals
// (3.14159 gives 3.14), and any other type shows its plain string.
QString DbGrid::formatValue(const QString &field, const QVariant &v) const
{
    const auto f = formatters_.constFind(field.toLower());
    if (f != formatters_.constEnd())
        return (*f)(v);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // Stored dates are ISO text; the grid shows them the way the users read dates.
        if (s.size() == 10 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-')) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                return d.toString(QStringLiteral("dd/MM/yyyy"));
        } else if (s.size() == 19 && s[4] == QLatin1Char('-') && s[10] == QLatin1Char(' ')) {
            const QDateTime d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (d.isValid())
                return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
        return s;
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

// Geometry is applied after the model reset. The sort mark is found again by field name, because
// column positions may have changed.
void DbGrid::setColumns(const GridLayout &columns)
{
    model_->setColumns(columns);
    applyColumnGeometry();
    syncSortMark();
    horizontalHeader()->updateGeometry();
}

void DbGrid::applyColumnGeometry()
{
    const GridLayout &cols = model_->cols_;
    for (int i = 0; i < cols.size(); ++i) {
        setColumnWidth(i, cols[i].width);
        setColumnHidden(i, !cols[i].visible);
    }
    // The title row's height depends on which bands are shown.
    horizontalHeader()->updateGeometry();
    updateGeometries();
}

// Widths are read back only for shown columns. Hidden columns keep the width stored in the layout.
GridLayout DbGrid::columns() const
{
    GridLayout out = model_->cols_;
    for (int i = 0; i < out.size(); ++i) {
        out[i].visible = !isColumnHidden(i);
        if (out[i].visible)
            out[i].width = columnWidth(i);
    }
    return out;
}

void DbGrid::setRowColor(RowColor f) { model_->rowColor_ = std::move(f); }
void DbGrid::setCellColor(CellColor f) { model_->cellColor_ = std::move(f); }

// reset should change only the rows or their order, because any cols_ it sets is overwritten by
// the layout saved here.
void DbGrid::keepLayout(const std::function<void()> &reset)
{
    // A model reset forgets the widths and hidden columns of the view: carry them over.
    const GridLayout cur = columns();
    reset();
    model_->cols_ = cur;
    applyColumnGeometry();
    syncSortMark();
}

// When several columns share the sort field, the last one gets the mark. With no sort field or no
// match, -1 clears the mark.
void DbGrid::syncSortMark()
{
    int idx = -1;
    for (int i = 0; i < model_->cols_.size() && !sortField_.isEmpty(); ++i)
        if (model_->cols_[i].field.compare(sortField_, Qt::CaseInsensitive) == 0)
            idx = i;
    horizontalHeader()->setSortIndicator(idx, sortOrder_);
}

// The first row becomes current in the first shown column. An empty list signals -1 explicitly.
void DbGrid::setRows(const Rows &rows)
{
    keepLayout([&] { model_->setRows(rows); });
    if (model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, firstVisibleColumn()));
    else
        emit currentRowChanged(-1);
}

// Returns 0 when every column is hidden.
int DbGrid::firstVisibleColumn() const
{
    for (int i = 0; i < model_->columnCount(); ++i)
        if (!isColumnHidden(i))
            return i;
    return 0;
}

// The key of the current row is read before the reload. If a row with that key is still present it
// stays current; otherwise the first row becomes current, or -1 is signalled when there are no
// rows.
void DbGrid::requery(const Rows &rows)
{
    const QVariant id = currentId();
    keepLayout([&] { model_->setRows(rows); });
    if (!(id.isValid() && selectId(id)) && model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, firstVisibleColumn()));
    else if (model_->rowCount() == 0)
        emit currentRowChanged(-1);
}

const Rows &DbGrid::rows() const { return model_->rows_; }
int DbGrid::rowCount() const { return model_->rowCount(); }

int DbGrid::currentSourceRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? model_->order_.value(cur.row(), -1) : -1;
}

QVariant DbGrid::currentId() const { return currentValue(keyField_); }

// Returns an empty variant when nothing is current or when the field is not in the rows.
QVariant DbGrid::currentValue(const QString &field) const
{
    const int src = currentSourceRow();
    const int c = model_->rows_.column(field);
    if (src < 0 || c < 0)
        return {};
    return model_->rows_.rows[src].value(c);
}

// Compares the key column using QVariant equality, and the first match wins. Returns false when
// keyField_ is absent from the rows or the id is invalid.
bool DbGrid::selectId(const QVariant &id)
{
    const int c = model_->rows_.column(keyField_);
    if (c < 0 || !id.isValid())
        return false;
    for (int i = 0; i < model_->rows_.size(); ++i)
        if (model_->rows_.rows[i].value(c) == id) {
            selectSourceRow(i);
            return true;
        }
    return false;
}

// Keeps the current column while it is still shown, so moving to another row does not jump
// sideways.
void DbGrid::selectSourceRow(int sourceRow)
{
    const int r = model_->viewRowOf(sourceRow);
    if (r < 0)
        return;
    const int col = currentIndex().isValid() && !isColumnHidden(currentIndex().column()) ? currentIndex().column()
                                                                                         : firstVisibleColumn();
    setCurrentIndex(model_->index(r, col));
    scrollTo(model_->index(r, col));
}

// A field that is in the layout (case ignored) goes through its grid column. Any other field is
// formatted straight from the rows, so it still gets formatters and date handling.
QString DbGrid::displayText(int sourceRow, const QString &field) const
{
    for (int i = 0; i < model_->cols_.size(); ++i)
        if (model_->cols_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return model_->text(sourceRow, i);
    const int c = model_->rows_.column(field);
    return c < 0 || sourceRow < 0 || sourceRow >= model_->rows_.size()
               ? QString()
               : formatValue(field, model_->rows_.rows[sourceRow].value(c));
}

void DbGrid::OrdenarGrilla(int column)
{
    if (column < 0 || column >= model_->cols_.size())
        return;
    const QString field = model_->cols_[column].field;
    // Calculated values, and fields the rows do not carry, cannot be sorted on.
    if (isCalculated(field) || model_->rows_.column(field) < 0) {
        if (prompts_)
            prompts_->beep();
        return;
    }
    // Only a second click on the same field while it is sorted descending switches to ascending. A
    // new field, or the same field while ascending, sorts descending.
    const bool wasDesc = sortField_.compare(field, Qt::CaseInsensitive) == 0 && sortOrder_ == Qt::DescendingOrder;
    sortField_ = field;
    sortOrder_ = wasDesc ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The source row is taken before sorting so that the same record stays current after it moves.
    const int src = currentSourceRow();
    keepLayout([&] { model_->sort(sortField_, sortOrder_); });
    if (src >= 0)
        selectSourceRow(src);
}

QStringList DbGrid::visibleCaptions() const
{
    QStringList out;
    for (int i = 0; i < model_->cols_.size(); ++i)
        if (!isColumnHidden(i))
            out << model_->cols_[i].caption();
    return out;
}

// Rows come in display order, so an export follows the current sort and leaves out hidden columns.
QVector<QStringList> DbGrid::visibleTexts() const
{
    QVector<QStringList> out;
    out.reserve(model_->rowCount());
    for (int r = 0; r < model_->rowCount(); ++r) {
        QStringList line;
        for (int i = 0; i < model_->cols_.size(); ++i)
            if (!isColumnHidden(i))
                line << model_->text(model_->order_[r], i);
        out << line;
    }
    return out;
}

void DbGrid::ExportarExcel(const QString &defaultName, const QString &title)
{
    if (!prompts_)
        return;
    // The grid is disabled during the export, and the local guard's destructor enables it again on
    // every exit from this function.
    setEnabled(false);
    struct Enable {
        DbGrid *g;
        ~Enable() { g->setEnabled(true); }
    } enable{this};
    tolvex::ExportarExcel(*prompts_, defaultName, title, visibleCaptions(), visibleTexts());
}

void DbGrid::mousePressEvent(QMouseEvent *e)
{
    // A right click does not change the selection. It focuses the grid and asks for the layout
    // through layoutRequested.
    if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        emit layoutRequested();
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

} // namespace tolvex
