#include "widgets/lookupcombo.h"

#include <QFocusEvent>
#include <QListView>
#include <QTimer>

namespace tolvex
{

void LookupModel::setRows(const Rows &rows, const QString &keyColumn, const QString &textColumn)
{
    beginResetModel();
    items_.clear();
    const int k = rows.column(keyColumn);
    const int t = rows.column(textColumn);
    items_.reserve(rows.size());
    for (const QVariantList &r : rows.rows)
        items_.append({t >= 0 ? r.at(t).toString() : QString(), k >= 0 ? r.at(k) : QVariant()});
    endResetModel();
}

int LookupModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(items_.size()); }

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
    setCurrentIndex(-1);
}

void LookupCombo::setRows(const Rows &rows, const QString &keyColumn, const QString &textColumn)
{
    const QVariant was = key(), applied = applied_;
    model_->setRows(rows, keyColumn, textColumn);
    setKey(was);
    applied_ = applied;
}

QVariant LookupCombo::key() const { return currentIndex() >= 0 ? currentData(Qt::UserRole) : QVariant(); }

void LookupCombo::setKey(const QVariant &key)
{
    setCurrentIndex(model_->rowOfKey(key));
    applied_ = this->key();
}

namespace
{
bool sameKey(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb;
    return a.toLongLong() == b.toLongLong();
}
} // namespace

void LookupCombo::hidePopup()
{
    // Qt also calls this when the list itself is hidden (its page left): no drop-down was
    // closed then, and no choice made.
    const bool abierta = view()->window()->isVisible();
    QComboBox::hidePopup();
    // A click or Enter in the drop-down closes it first and only then sets the chosen row: act
    // once the event that closed it is done.
    if (!abierta || closeUpPending_)
        return;
    closeUpPending_ = true;
    QTimer::singleShot(0, this, [this] {
        closeUpPending_ = false;
        applied_ = key();
        emit closeUp();
    });
}

void LookupCombo::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    emit focusLeft();
    if (!closeUpPending_ && !sameKey(key(), applied_)) {
        applied_ = key();
        emit changedOnLeave();
    }
}

} // namespace tolvex
