#pragma once
// "Carta de Porte Electrónica": a truck CPE made from the tables the office keeps (the waybill
// editor's parties, places, grains and drivers, with its look-up lists), every required value
// checked and the missing ones listed before anything is sent, the holder's next number from the
// agency, the confirmation, and the answer: CTG, state, expiry, and the agency's PDF saved and
// opened.
#include "cpe/cpetipos.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tolvex
{

struct AppContext;
class LookupCombo;

class TFCPE : public QDialog
{
    Q_OBJECT
  public:
    explicit TFCPE(AppContext &ctx, QWidget *parent = nullptr);

    // The request as the window's values make it (number left at 0).
    cpe::AutorizarAutomotorSolicitud solicitud() const;
    // The stored CPE after a successful issue, -1 before.
    qint64 emitida() const { return emitida_; }

  private:
    qint64 titular() const;
    void cargarTitular();
    void procedenciaElegida();
    void lugarElegido();
    void choferElegido();
    void butNumeroClick();
    void butEmitirClick();

    AppContext &ctx_;
    qint64 emitida_ = -1;
    QComboBox *cmbTitular;
    QSpinBox *edtSucursal;
    QLabel *lblNumero, *lblCTG, *lblEstado, *lblVencimiento;
    QRadioButton *rbtCampo, *rbtPlanta;
    LookupCombo *cmbProcedencia, *cmbLugarDestino, *cmbGrano;
    QSpinBox *edtPlantaOrigen, *edtPlantaDestino;
    QCheckBox *chkRetiroProductor, *chkFumigada;
    QLineEdit *edtCUITProductor, *edtCUITRemitenteVentaSecundaria2, *edtCUITRecibidor, *edtCUITPagadorFlete;
    QLineEdit *edtCosecha, *edtCamion, *edtAcoplado, *edtTurno;
    QSpinBox *edtBruto, *edtTara, *edtKm;
    QDateTimeEdit *dtpPartida;
    QPlainTextEdit *memObservaciones;
    QMap<QString, LookupCombo *> partes_; // by the CP column of the part ("CPIntermediarioID")
    QPushButton *butNumero, *butEmitir, *butCerrar;
};

} // namespace tolvex
