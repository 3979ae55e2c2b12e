#pragma once
// Drivers: the party window with the truck and trailer plates.
#include "tables/ui/tftablacuit.h"

namespace tolvex
{

class TFTablaChoferes : public TFTablaCUIT
{
    Q_OBJECT
  public:
    TFTablaChoferes(AppContext &ctx, const TablaReferencia &ref, QWidget *parent = nullptr);
};

} // namespace tolvex
