#pragma once
// "Editar datos adicionales" of a holder: both addresses with their province and locality lists,
// telephone, the two signature images, the fumigant declaration's signer and the COT password.
// The dialog edits an AdicionalesTitular; the caller confirms and stores it.
#include "afip/titularesstore.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tolvex
{

struct AppContext;
class LookupCombo;

class TFEditarAdicionalesTitulares : public QDialog
{
    Q_OBJECT
  public:
    explicit TFEditarAdicionalesTitulares(AppContext &ctx, QWidget *parent = nullptr);

    void setDatos(const QString &nombre, const QString &cuit, const AdicionalesTitular &a);
    // What the user typed; a locality is invalid when its list shows none.
    AdicionalesTitular datos() const;

  public slots:
    void cmbProvinciaRCloseUp();
    void cmbProvinciaLCloseUp();
    void butSeleccionarClick();
    void butEliminarClick();
    void butDDJJSeleccionarClick();
    void butDDJJEliminarClick();
    void chkMostrarClick();

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    void ponerLocalidad(LookupCombo *prov, LookupCombo *loc, const QVariant &localidad);
    void restringir(LookupCombo *prov, LookupCombo *loc);
    bool elegirImagen(QByteArray &destino, QLabel *img);
    static void mostrarImagen(QLabel *img, const QByteArray &jpeg);

    AppContext &ctx_;
    QLabel *lblRazonSocial_, *lblCUIT_, *imgFirma_, *imgDDJJFirma_;
    QLineEdit *edtDomicilioReal_, *edtDomicilioLegal_, *edtTelefono_, *edtDDJJAclaracion_, *edtDDJJDNI_,
        *edtCOTARBAClave_;
    QSpinBox *edtCPESucursal_ = nullptr;
    LookupCombo *cmbProvinciaR_, *cmbLocalidadR_, *cmbProvinciaL_, *cmbLocalidadL_;
    QCheckBox *chkMostrar_;
    QByteArray firma_, ddjjFirma_;
};

} // namespace tolvex
