#pragma once
// "Completar datos extra": the unloading date and quota number of the unloading-quota form.
#include <QDate>
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace tolvex
{

class TFrepFACD : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrepFACD(QWidget *parent = nullptr);

    void setValores(const QDate &fecha, const QString &cupo);
    QDate fecha() const;
    QString cupo() const;

  private:
    QDateEdit *dtpFecha_;
    QLineEdit *edtCupo_;
    QPushButton *butOK_;
};

} // namespace tolvex
