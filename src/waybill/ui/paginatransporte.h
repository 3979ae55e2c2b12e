#pragma once
// Page 4 of the waybill editor: freight payer, plates, distance and rates. The rate boxes take
// only what a rate can hold; the plates are written in capitals.
#include "waybill/valorescp.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace tolvex
{

class PaginaTransporte : public QWidget
{
  public:
    explicit PaginaTransporte(QWidget *parent = nullptr);
    void leer(ValoresCP &v) const;
    // Shows the values without running the list's rules.
    void mostrar(const ValoresCP &v);

    QComboBox *cmbPagador;
    QLineEdit *edtCamion, *edtAcoplado, *edtKm, *edtTarRef, *edtTarifa;

  protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

} // namespace tolvex
