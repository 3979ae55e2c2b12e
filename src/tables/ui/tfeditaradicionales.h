#pragma once
// The fiscal address of a consignee or carrier: address text, province and locality.
#include <QDialog>
#include <QVariant>

class QLabel;
class QLineEdit;

namespace tolvex
{

struct AppContext;
class LookupCombo;

class TFEditarAdicionales : public QDialog
{
    Q_OBJECT
  public:
    explicit TFEditarAdicionales(AppContext &ctx, QWidget *parent = nullptr);

    // Fills the dialog from a row: with a locality, its province is chosen and the list holds
    // every locality of that province.
    void setDatos(const QString &razonSocial, const QString &domicilio, const QVariant &localidadID);
    QString domicilio() const;
    QVariant localidadID() const; // invalid when none is chosen

  public slots:
    // Requires a locality, then asks for confirmation; closes with OK only on Yes.
    void butAceptarClick();
    void cmbProvinciaCloseUp();

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    AppContext &ctx_;
    QLabel *lblRazonSocial_;
    QLineEdit *edtDomicilioReal_;
    LookupCombo *cmbProvincia_;
    LookupCombo *cmbLocalidad_;
};

} // namespace tolvex
