#pragma once
// Prompt for the truck's hours until departure, read by the CTG request (cmbHorasSalida).
#include <QDialog>

class QComboBox;

namespace tolvex
{

class TFHorasSalida : public QDialog
{
    Q_OBJECT
  public:
    explicit TFHorasSalida(QWidget *parent = nullptr);
    QString horas() const; // the list's text, as chosen or typed

  private:
    QComboBox *cmbHorasSalida_;
};

} // namespace tolvex
