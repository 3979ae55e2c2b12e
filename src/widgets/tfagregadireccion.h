#pragma once
// Place dialog: address, province and locality, establishment, RENSPA, postal code and the
// agency's plant number. It edits a DatosDireccion; the caller stores it.
#include "tables/datosdialogos.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tolvex
{

struct AppContext;
class LookupCombo;

class TFAgregaDireccion : public QDialog
{
    Q_OBJECT
  public:
    explicit TFAgregaDireccion(AppContext &ctx, QWidget *parent = nullptr);

    // Fills the boxes. With a province, the locality list holds that province's localities with an
    // agency code; without, every locality.
    void setDatos(const DatosDireccion &d);
    DatosDireccion datos() const;

    // The establishment and RENSPA groups (hidden for destinations).
    void setEstablecimientoVisible(bool visible);
    // The plant number box (shown where places are kept; hidden by default).
    void setPlantaVisible(bool visible);

    // Reloads the locality list for the chosen province (nothing when none is chosen).
    void cmbProvinciaCloseUp();

  protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    AppContext &ctx_;
    QPlainTextEdit *edtDireccion_;
    LookupCombo *cmbProvincia_;
    LookupCombo *cmbLocalidad_;
    QLabel *lblEstablecimiento_;
    QLineEdit *edtEstablecimiento_;
    QLabel *lblRENSPA_;
    QLineEdit *edtRENSPA_;
    QLabel *lblCP_;
    QLineEdit *edtCP_;
    QLabel *lblPlanta_;
    QLineEdit *edtPlanta_;
    // A stored locality that the current list does not hold (one without agency code): kept until
    // the user picks a province or a locality, so that an unchanged place keeps it.
    QVariant localidadFueraDeLista_;
    QVariant provinciaCargada_; // province of the current locality list, invalid for all localities
};

} // namespace tolvex
