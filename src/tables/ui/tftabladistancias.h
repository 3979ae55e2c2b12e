#pragma once
// Distances from each origin to the destination places, and the setting that lets the editor take
// the kilometres from this table.
#include "tables/distanciasstore.h"
#include "tables/ui/tftabla.h"

class QCheckBox;

namespace tolvex
{

class LookupCombo;

class TFTablaDistancias : public TFTabla
{
    Q_OBJECT
  public:
    TFTablaDistancias(AppContext &ctx, const TablaReferencia &ref, QWidget *parent = nullptr);

    void butAgregarClick() override;
    void butModificarClick() override;
    void butEliminarClick() override;

    // Chooses an origin and shows its distances.
    void seleccionarProcedencia(const QVariant &procedenciaID);

  public slots:
    void chkDistanciasClick();

  protected:
    Rows consultar() override;
    void borrar(const QVariant &id) override { store_.eliminar(id); }

  private:
    DistanciasStore store_;
    QCheckBox *chkDistancias_;
    LookupCombo *cmbProcedencias_;
};

} // namespace tolvex
