/*
 * Builds the drivers window from the party window. Its options turn on the plate fields and read
 * name and CUIT from the Chofer columns. A CUIT without digits is kept as stored text instead of
 * ticking "Sin CUIT". The constructor then sets the key field and the four columns and loads the
 * rows.
 */
#include "tables/ui/tftablachoferes.h"

#include "widgets/dbgrid.h"

namespace tolvex
{

namespace
{

TFTablaCUIT::Opciones opcionesChoferes()
{
    TFTablaCUIT::Opciones op;
    op.patentes = true;
    op.captionAgregar = QStringLiteral("Agregar chofer");
    op.captionModificar = QStringLiteral("Modifica Choferes");
    op.duplicado = QStringLiteral("El registro ingresado ya existe");
    op.sinCUITAlModificar = false;
    op.campoNombre = QStringLiteral("ChoferNombre");
    op.campoCUIT = QStringLiteral("ChoferCUIT");
    return op;
}

} // namespace

TFTablaChoferes::TFTablaChoferes(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
    : TFTablaCUIT(ctx, ref, QStringLiteral("grdChoferes"), opcionesChoferes(), parent)
{
    // The key field and the columns are set before reabrir() loads the rows, so the rows arrive
    // into a grid that is already configured.
    grid_->setKeyField(QStringLiteral("ChoferID"));
    grid_->setColumns({columna(QStringLiteral("ChoferNombre"), QStringLiteral("Nombre"), 280),
                       columna(QStringLiteral("ChoferCUIT"), QStringLiteral("CUIT/CUIL"), 110),
                       columna(QStringLiteral("ChoferCamion"), QStringLiteral("Camión"), 80),
                       columna(QStringLiteral("ChoferAcoplado"), QStringLiteral("Acoplado"), 80)});
    reabrir();
}

} // namespace tolvex
