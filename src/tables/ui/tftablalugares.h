#pragma once
// Places: origins (with establishment, RENSPA and postal code) and destination places.
#include "tables/tablastore.h"
#include "tables/ui/tftabla.h"

namespace tolvex
{

class TFTablaLugares : public TFTabla
{
    Q_OBJECT
  public:
    TFTablaLugares(AppContext &ctx, const TablaReferencia &ref, QWidget *parent = nullptr);

    void butAgregarClick() override;
    void butModificarClick() override;

  protected:
    Rows consultar() override { return store_.listar(); }
    void borrar(const QVariant &id) override { store_.eliminar(id); }

  private:
    TablaStore store_;
};

} // namespace tolvex
