#pragma once
// New holder: company name and CUIT ("Aceptar" only with a name and a valid CUIT), then the
// print-layout question TFTipoCP, then the holder is updated (same CUIT) or appended.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tolvex
{

struct AppContext;
class Prompts;

class TFNuevoTitular : public QDialog
{
    Q_OBJECT
  public:
    TFNuevoTitular(Prompts &prompts, QWidget *parent = nullptr);
    QString nombre() const; // trimmed
    QString cuit() const;   // as typed through the mask, with its dashes
    void butAceptarClick();

    // The whole new-holder step: both dialogs and the store. True when a holder was stored; the
    // caller refreshes its holder list (TFMain::ActualizaTitulares).
    static bool Registrar(QWidget *parent, AppContext &ctx);

  private:
    Prompts &prompts_;
    QLineEdit *edtRazonSocial, *edtCUIT;
    QPushButton *butAceptar, *butCancelar;
};

} // namespace tolvex
