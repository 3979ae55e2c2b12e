#pragma once
// Page 2 of the waybill editor: grain, type, harvest, contract, weights, quality, remarks and the
// origin of the load. The page keeps its own small rules (harvest arrows, net weight, the
// weighed-at-destination switch, the 150 characters of the remarks).
#include "waybill/valorescp.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace tolvex
{

class LookupCombo;

class PaginaGranos : public QWidget
{
  public:
    explicit PaginaGranos(ModeloCP modelo = ModeloCP::Actual, QWidget *parent = nullptr);
    void leer(ValoresCP &v) const;
    // Shows the values without running the lists' rules.
    void mostrar(const ValoresCP &v);

    // "La carga será pesada en destino" changed: the estimate or the weights are offered, and
    // the ones no longer offered are emptied.
    void pesadaCambiada();
    void recalcularNeto();
    // Neither quality button selected.
    void sinCalidad();

    QComboBox *cmbGrano, *cmbTipo;
    QToolButton *spbAnterior, *spbSiguiente;
    QLineEdit *edtCosecha, *edtContrato;
    QCheckBox *chkPesada;
    QLineEdit *edtKgsEstimados;
    QRadioButton *rbtConforme, *rbtCondicional;
    QLineEdit *edtPesoBruto, *edtPesoTara, *edtPesoNeto;
    QPlainTextEdit *edtObservaciones;
    LookupCombo *cmbDireccionProcedenciaQ;
    QPlainTextEdit *memProcedencia;
    QLineEdit *edtProcedenciaEstablecimiento, *edtProcedenciaLocalidad, *edtProcedenciaProvincia;
};

} // namespace tolvex
