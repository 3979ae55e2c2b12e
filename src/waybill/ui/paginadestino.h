#pragma once
// Page 3 of the waybill editor: the destination address.
#include "waybill/valorescp.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace tolvex
{

class LookupCombo;

class PaginaDestino : public QWidget
{
  public:
    explicit PaginaDestino(ModeloCP modelo = ModeloCP::Actual, QWidget *parent = nullptr);
    void leer(ValoresCP &v) const;
    // Shows the values without running the address list's rules.
    void mostrar(const ValoresCP &v);

    LookupCombo *cmbDireccionDestinoQ;
    QPlainTextEdit *memDestino;
    QLineEdit *edtLocalidadDestino, *edtProvinciaDestino;
};

} // namespace tolvex
