#pragma once
// The waybill editor of the earlier form model (blank files whose model is not "201707"): the
// same window, caption and steps as TFNuevaCPNueva, configured for that form. It shows nine
// parties (no market, selling broker or freight intermediary), the freight boxes " Flete Pag."
// and " Flete a Pag.", "Optimizar para impresión" instead of the fumigant option, no COT button,
// "Productor No" or trace panel; it checks, prints (its own four-copy layouts), stores and asks
// for the CTG as that form requires.
#include "waybill/ui/tfnuevacpnueva.h"

namespace tolvex
{

class TFNuevaCP : public TFNuevaCPNueva
{
    Q_OBJECT
  public:
    explicit TFNuevaCP(AppContext &ctx, QWidget *parent = nullptr) : TFNuevaCPNueva(ctx, ModeloCP::Anterior, parent) {}
};

} // namespace tolvex
