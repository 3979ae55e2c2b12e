#pragma once
// A look-up list: a drop-down showing one column of query rows and keyed by another. Holds
// thousands of rows (the locality list) without building an item per row.
#include "store/db.h"

#include <QAbstractListModel>
#include <QComboBox>

namespace tolvex
{

class LookupModel : public QAbstractListModel
{
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(const Rows &rows, const QString &keyColumn, const QString &textColumn);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    int rowOfKey(const QVariant &key) const; // -1 when absent

  private:
    QVector<QPair<QString, QVariant>> items_;
};

class LookupCombo : public QComboBox
{
    Q_OBJECT
  public:
    explicit LookupCombo(QWidget *parent = nullptr);
    void setRows(const Rows &rows, const QString &keyColumn, const QString &textColumn);
    // The chosen row's key; invalid when nothing is chosen.
    QVariant key() const;
    // Chooses the row of the key; nothing is chosen when the key is not among the rows.
    void setKey(const QVariant &key);
    bool hasKey(const QVariant &key) const { return model_->rowOfKey(key) >= 0; }

  signals:
    // The drop-down closed, with or without a new choice. Sent once the choice is applied (Qt
    // closes the drop-down before it sets the new row), so key() is what the user picked.
    void closeUp();
    // The focus moved to another control of the window (not to the drop-down, a message or
    // another application).
    void focusLeft();
    // As focusLeft(), when the key differs from the one the last closeUp() or setKey() left: a
    // choice made with the arrow keys, typing or the wheel on the closed box.
    void changedOnLeave();

  protected:
    void hidePopup() override;
    void focusOutEvent(QFocusEvent *e) override;

  private:
    LookupModel *model_;
    QVariant applied_; // the key the window last acted on
    bool closeUpPending_ = false;
};

} // namespace tolvex
