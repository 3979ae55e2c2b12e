/*
 * Implements the grid model's column list, its display formatting and its title marks, plus
 * RowsModel, which holds its rows in memory. Formatters, alignments and marks are stored under
 * lower-cased field names, so every lookup by field ignores case. A cell's display text flows from
 * cellValue through formatValue to a registered formatter or defaultText. data() answers the
 * display and tooltip roles with that text and ValueRole with the raw value. RowsModel keeps
 * rowCol_ as a map from layout column to row column, and rebuilds it both when its rows change
 * and, through columnsChanged, when the column list changes.
 */
#include "tables/gridmodel.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFont>

namespace tolvex
{

void GridModel::setColumns(const GridLayout &columns)
{
    // columnsChanged runs inside the reset, so a subclass's mapping already matches the new
    // columns when views ask again.
    beginResetModel();
    cols_ = columns;
    columnsChanged();
    endResetModel();
}

void GridModel::keepColumns(const GridLayout &columns)
{
    // A list of a different length is ignored entirely. Otherwise only positions whose field
    // matches exactly, case included, take width and visibility; titles and bands are kept, and no
    // signal is emitted.
    if (columns.size() != cols_.size())
        return;
    for (int i = 0; i < cols_.size(); ++i)
        if (cols_[i].field == columns[i].field) {
            cols_[i].width = columns[i].width;
            cols_[i].visible = columns[i].visible;
        }
}

int GridModel::columnOf(const QString &field) const
{
    for (int i = 0; i < cols_.size(); ++i)
        if (cols_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GridModel::setFormatter(const QString &field, Formatter f) { formatters_.insert(field.toLower(), std::move(f)); }

QString GridModel::defaultText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // Stored dates are ISO text; grids show them the way the users read dates.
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
    // Only doubles get fixed places: 3.14159 becomes "3.14" and 2.0 becomes "2.00". Integers go
    // through toString unformatted.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

QString GridModel::formatValue(const QString &field, const QVariant &v) const
{
    const auto f = formatters_.constFind(field.toLower());
    if (f != formatters_.constEnd())
        return (*f)(v);
    return defaultText(v);
}

bool GridModel::titleMarked(int column) const
{
    return column >= 0 && column < cols_.size() && marked_.contains(cols_[column].field.toLower());
}

void GridModel::setTitleMarked(int column, bool marked)
{
    // An out-of-range column or an unchanged mark does nothing, so no header signal is sent
    // without a change.
    if (column < 0 || column >= cols_.size() || titleMarked(column) == marked)
        return;
    if (marked)
        marked_.insert(cols_[column].field.toLower());
    else
        marked_.remove(cols_[column].field.toLower());
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::clearTitleMarks()
{
    if (marked_.isEmpty())
        return;
    marked_.clear();
    emit headerDataChanged(Qt::Horizontal, 0, int(cols_.size()) - 1);
}

QString GridModel::text(int row, int column) const
{
    if (column < 0 || column >= cols_.size())
        return {};
    return formatValue(cols_[column].field, cellValue(row, column));
}

QVariant GridModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid())
        return {};
    // The tooltip repeats the formatted cell text.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(idx.row(), idx.column());
    if (role == ValueRole)
        return cellValue(idx.row(), idx.column());
    if (role == Qt::TextAlignmentRole && idx.column() < cols_.size()) {
        // An alignment set for the field wins, with vertical centring always added.
        const auto a = aligns_.constFind(cols_[idx.column()].field.toLower());
        if (a != aligns_.constEnd())
            return QVariant::fromValue(*a | Qt::AlignVCenter);
        // Numbers line up on the right, as the users' grids always showed them.
        const int t = cellValue(idx.row(), idx.column()).typeId();
        // The choice depends on this cell's own type, so a null cell in a number column is aligned
        // left.
        const bool num = t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double;
        return QVariant::fromValue(Qt::Alignment((num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= cols_.size())
        return {};
    if (role == Qt::DisplayRole)
        return cols_[section].caption();
    if (role == Qt::FontRole && titleMarked(section)) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::ForegroundRole && titleMarked(section))
        return QBrush(QColor(Qt::blue));
    return {};
}

void RowsModel::setRows(const Rows &rows)
{
    beginResetModel();
    rows_ = rows;
    // Column positions in the new rows can differ, so the map is rebuilt before the reset ends.
    mapColumns();
    endResetModel();
}

void RowsModel::mapColumns()
{
    rowCol_.clear();
    for (const GridColumn &c : columns())
        rowCol_ << rows_.column(c.field);
}

QVariant RowsModel::cellValue(int row, int column) const
{
    // value(column, -1) also covers out-of-range columns, such as the -1 that columnOf returns for
    // an unknown field.
    const int rc = rowCol_.value(column, -1);
    if (rc < 0 || row < 0 || row >= rows_.size())
        return {};
    return rows_.rows[row].value(rc);
}

QVariant RowsModel::value(int row, const QString &field) const
{
    const int c = rows_.column(field);
    if (c < 0 || row < 0 || row >= rows_.size())
        return {};
    return rows_.rows[row].value(c);
}

QString RowsModel::fieldText(int row, const QString &field) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    const int col = columnOf(field);
    // A listed field whose column is missing from the rows gives empty text. An unlisted field is
    // read straight from the rows and formatted by name.
    if (col >= 0)
        return rowCol_.value(col, -1) < 0 ? QString() : text(row, col);
    const int c = rows_.column(field);
    return c < 0 ? QString() : formatValue(field, rows_.rows[row].value(c));
}

} // namespace tolvex
