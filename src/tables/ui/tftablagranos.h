#pragma once
// Name-only lists: the official grains (only hidden or shown), cargo types and freight payers.
#include "tables/ui/tftablacuit.h"

class QPushButton;

namespace tolvex
{

class TFTablaGranos : public TFTablaCUIT
{
    Q_OBJECT
  public:
    TFTablaGranos(AppContext &ctx, const TablaReferencia &ref, QWidget *parent = nullptr);

  public slots:
    void butOcultarClick();

  private:
    QPushButton *butOcultar_;
};

} // namespace tolvex
