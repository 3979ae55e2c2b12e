/*
 * A combo box whose rows carry a database key besides their text. LookupModel holds the rows as
 * pairs of text and key, built from two named columns of a Rows result. LookupCombo shows that
 * model and is driven by key: setRows reloads the model and then reselects the key that was
 * current, and key and setKey read or pick a row through rowOfKey. It also emits a signal when its
 * popup closes and another when it loses focus.
 */
#include "waybill/ui/lookupcombo.h"

#include <QListView>

namespace tolvex {

void LookupModel::setRows(const Rows &rows, const QString &keyColumn, const QString &textColumn)
{
    beginResetModel();
    items_.clear();
    // When either index is negative, that half of every item stays empty: the text becomes an
    // empty string and the key an invalid QVariant.
    const int k = rows.column(keyColumn);
    const int t = rows.column(textColumn);
    items_.reserve(rows.size());
    for (const QVariantList &r : rows.rows)
        items_.append({t >= 0 ? r.at(t).toString() : QString(), k >= 0 ? r.at(k) : QVariant()});
    endResetModel();
}

int LookupModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the root has children.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant LookupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return items_.at(index.row()).first;
    if (role == Qt::UserRole)
        return items_.at(index.row()).second;
    return {};
}

int LookupModel::rowOfKey(const QVariant &key) const
{
    if (!key.isValid() || key.isNull())
        return -1;
    // Keys compare as 64-bit integers, so a key of 42 held as text matches a row whose key is the
    // number 42. Rows with a null key never match, and the first match wins.
    const qint64 k = key.toLongLong();
    for (int i = 0; i < items_.size(); ++i)
        if (!items_.at(i).second.isNull() && items_.at(i).second.toLongLong() == k)
            return i;
    return -1;
}

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent), model_(new LookupModel(this))
{
    setModel(model_);
    // Long lists: no width measured over every row, rows of one height.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    if (auto *lv = qobject_cast<QListView *>(view()))
        lv->setUniformItemSizes(true);
    // The combo starts with nothing selected, so key() is invalid until a row is picked.
    setCurrentIndex(-1);
}

void LookupCombo::setRows(const Rows &rows, const QString &keyColumn, const QString &textColumn)
{
    const QVariant was = key();
    model_->setRows(rows, keyColumn, textColumn);
    // If that key is no longer among the rows, the list ends with no selection.
    setKey(was);
}

QVariant LookupCombo::key() const
{
    // With no row selected the result is an invalid QVariant, not a null one.
    return currentIndex() >= 0 ? currentData(Qt::UserRole) : QVariant();
}

void LookupCombo::setKey(const QVariant &key)
{
    setCurrentIndex(model_->rowOfKey(key));
}

void LookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    // Emitted after the base class has closed the popup, whether or not a row was picked.
    emit closeUp();
}

void LookupCombo::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    emit focusLeft();
}

} // namespace tolvex
