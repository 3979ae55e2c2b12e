#pragma once
// The print-layout question: does the holder's name take a double-height box on the blanks?
// Only "Sí" or "No" close it.
#include <QDialog>
#include <QPixmap>

class QPushButton;

namespace tolvex
{

class Prompts;

class TFTipoCP : public QDialog
{
    Q_OBJECT
  public:
    explicit TFTipoCP(Prompts &prompts, QWidget *parent = nullptr);
    bool respuesta() const { return respuesta_; } // true: double height
    bool contestado() const { return contestado_; }
    void reject() override;

    // The two example pictures (single- and double-height holder box), drawn here.
    static QPixmap ejemplo(bool dobleAltura);

  protected:
    void closeEvent(QCloseEvent *e) override;

  private:
    void contestar(bool si);
    Prompts &prompts_;
    bool respuesta_ = false;
    bool contestado_ = false;
};

} // namespace tolvex
