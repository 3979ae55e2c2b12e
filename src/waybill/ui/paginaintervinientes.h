#pragma once
// Page 1 of the waybill editor: the holder and the party lists with their CUIT boxes (eleven on
// the current form, eight on the earlier one).
#include "waybill/editorcp.h"
#include "waybill/valorescp.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;

namespace tolvex
{

class PaginaIntervinientes : public QWidget
{
  public:
    explicit PaginaIntervinientes(ModeloCP modelo = ModeloCP::Actual, QWidget *parent = nullptr);
    void leer(ValoresCP &v) const;
    // Shows the values without running the lists' rules.
    void mostrar(const ValoresCP &v);

    QLineEdit *edtTitular, *edtCUIT_Titular;
    std::array<QComboBox *, kPartes> listas{}; // by Lista, Intermediario to Chofer; null when the form lacks it
    std::array<QLineEdit *, kPartes> cuits{};
};

} // namespace tolvex
