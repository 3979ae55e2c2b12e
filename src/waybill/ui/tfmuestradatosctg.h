#pragma once
// "Confirmar pedido de CTG": the data about to be sent, with Aceptar / Cancelar.
#include "waybill/solicitudctg.h"

#include <QDialog>

namespace tolvex
{

class TFMuestraDatosCTG : public QDialog
{
    Q_OBJECT
  public:
    explicit TFMuestraDatosCTG(const ConfirmacionCTG &c, QWidget *parent = nullptr);
};

} // namespace tolvex
