#pragma once
// Prompt for the STOP turn code, read by the CTG request (edtTurnoSTOP).
#include <QDialog>

class QLineEdit;

namespace tolvex
{

class TFTurnoSTOP : public QDialog
{
    Q_OBJECT
  public:
    explicit TFTurnoSTOP(QWidget *parent = nullptr);
    QString turno() const;

  private:
    QLineEdit *edtTurnoSTOP_;
};

} // namespace tolvex
