#pragma once
// Parties with a fiscal address (consignees, carriers): the party window plus the address dialog.
#include "tables/ui/tftablacuit.h"

namespace tolvex
{

class TFTablaCUITAdicionales : public TFTablaCUIT
{
    Q_OBJECT
  public:
    TFTablaCUITAdicionales(AppContext &ctx, const TablaReferencia &ref, QWidget *parent = nullptr);

  public slots:
    void butEditarAdicionalesClick();
};

} // namespace tolvex
