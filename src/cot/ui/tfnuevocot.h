#pragma once
// The COT window ("Solicitar COT de Carta de Porte") of one stored waybill: its parties, places,
// product and vehicle read-only, the six options the waybill does not hold, and the actions
// request, reprint the receipt, exit and, with web-service tracing on, save the trace.
#include "cot/cotstore.h"
#include "cot/solicitudcot.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tolvex
{

struct AppContext;

class TFNuevoCOT : public QDialog
{
    Q_OBJECT
  public:
    TFNuevoCOT(AppContext &ctx, qint64 cpid, QWidget *parent = nullptr);

    qint64 cpid() const { return cpid_; }
    bool diagnostico() const { return diagnostico_; }
    const QStringList &traza() const { return traza_; }
    OpcionesCOT opciones() const;
    // The receipt preview (replaceable; by default TFVistaPreviaCOT, modal).
    std::function<void(const ValoresFrCOT &)> vistaPrevia;

    void FormShow();
    void FormActivate();
    void butCotClick();
    void butImprimirClick();
    void butDiagClick();
    void chkConsumidorFinalClick();
    void rdDestinatarioTenedorSIClick();

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    void construir();
    void mostrarComprobante(const ValoresFrCOT &v);
    void habilitarOpciones(bool on);

    AppContext &ctx_;
    qint64 cpid_;
    bool mostrado_ = false;
    bool diagnostico_ = false;
    QStringList traza_;
    DatosCOT datos_;
    std::optional<RegistroCOT> registro_;

    QLabel *lblEmiCUIT, *lblEmiRazonSocial;
    QRadioButton *rdEmisorTenedorSI, *rdEmisorTenedorNO;
    QLabel *lblProdCodigo, *lblProdDescripcion, *lblProdUnidad, *lblProdCantidad;
    QCheckBox *chkProductoNoTerminado;
    QLineEdit *edtImporte;
    QLabel *lblCPNumero, *lblCPFechaEmision, *lblCOT;
    QLabel *lblOriCUIT, *lblOriRazonSocial, *lblOriCalle, *lblOriLocalidad, *lblOriProvincia;
    QLabel *lblTraCUIT, *lblTraRazonSocial, *lblTraCamion, *lblTraAcoplado;
    QRadioButton *rdEntregaOrigenSI, *rdEntregaOrigenNO;
    QLabel *lblDesCUIT, *lblDesRazonSocial, *lblDesCalle, *lblDesLocalidad, *lblDesProvincia;
    QCheckBox *chkConsumidorFinal;
    QRadioButton *rdDestinatarioTenedorSI, *rdDestinatarioTenedorNO;
    QPushButton *butDiag, *butImprimir, *butCot, *butSalir;
};

} // namespace tolvex
