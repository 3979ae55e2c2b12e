#pragma once
// Page 4 of the waybill editor: freight payer, plates, distance and rates. The rate boxes take
// only what a rate can hold; the plates are written in capitals. The earlier form adds the two
// freight boxes, which a click toggles between "X" and empty (never both "X").
#include "waybill/valorescp.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace tolvex
{

class PaginaTransporte : public QWidget
{
  public:
    explicit PaginaTransporte(ModeloCP modelo = ModeloCP::Actual, QWidget *parent = nullptr);
    void leer(ValoresCP &v) const;
    // Shows the values without running the list's rules.
    void mostrar(const ValoresCP &v);

    QComboBox *cmbPagador;
    QLineEdit *edtCamion, *edtAcoplado, *edtKm, *edtTarRef, *edtTarifa;
    QLineEdit *edtFletePagado = nullptr, *edtFleteAPagar = nullptr; // earlier form only

  protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

} // namespace tolvex
