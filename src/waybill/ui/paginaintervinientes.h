#pragma once
// Page 1 of the waybill editor: the holder and the eleven party lists with their CUIT boxes.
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
    explicit PaginaIntervinientes(QWidget *parent = nullptr);
    void leer(ValoresCP &v) const;
    // Shows the values without running the lists' rules.
    void mostrar(const ValoresCP &v);

    QLineEdit *edtTitular, *edtCUIT_Titular;
    std::array<QComboBox *, kPartes> listas{}; // by Lista, Intermediario to Chofer
    std::array<QLineEdit *, kPartes> cuits{};
};

} // namespace tolvex
