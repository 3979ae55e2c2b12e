/*
 * Shows parties with CUIT, address and locality, reusing the party window's add and modify flows
 * with default Opciones. It adds a button that opens TFEditarAdicionales for the current row. That
 * dialog saves only the address and the locality ID through the store, then the grid refreshes.
 */
#include "tables/ui/tftablacuitadicionales.h"

#include "base/appcontext.h"
#include "base/ui/errorreport.h"
#include "tables/ui/tfeditaradicionales.h"
#include "widgets/dbgrid.h"

#include <QPushButton>

namespace tolvex
{

namespace
{

TFTablaCUIT::Opciones opcionesAdicionales(const TablaReferencia &ref)
{
    TFTablaCUIT::Opciones op;
    op.captionAgregar = QStringLiteral("Agregar ") + ref.item;
    op.captionModificar = QStringLiteral("Modificar ") + ref.item;
    op.duplicado = QStringLiteral("El registro ingresado ya existe");
    return op;
}

} // namespace

TFTablaCUITAdicionales::TFTablaCUITAdicionales(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
    : TFTablaCUIT(ctx, ref, QStringLiteral("grdCUITadicionales"), opcionesAdicionales(ref), parent)
{
    grid_->setColumns(
        {columna(QStringLiteral("Nombre"), QString(), 260), columna(QStringLiteral("CUIT"), QString(), 100),
         columna(QStringLiteral("Domicilio"), QString(), 220), columna(QStringLiteral("Localidad"), QString(), 160)});
    QPushButton *b = agregarBoton(QStringLiteral("butEditarAdicionales"), QStringLiteral("Editar datos adicionales"));
    connectAction(b, &QPushButton::clicked, this, ctx_.prompts,
                  [this] { accion([this] { butEditarAdicionalesClick(); }); });
    resize(800, 420);
    reabrir();
}

void TFTablaCUITAdicionales::butEditarAdicionalesClick()
{
    if (!hayFilaActual())
        return;
    const QVariant id = grid_->currentId();
    TFEditarAdicionales dlg(ctx_, this);
    // LocalidadID is handed over as the grid's QVariant without conversion, so a row with no
    // locality keeps its null value.
    dlg.setDatos(grid_->currentValue(QStringLiteral("Nombre")).toString(),
                 grid_->currentValue(QStringLiteral("Domicilio")).toString(),
                 grid_->currentValue(QStringLiteral("LocalidadID")));
    if (ejecutarDialogo(dlg) != QDialog::Accepted)
        return;
    // The name is shown in the dialog but not written back; only the address and the locality go
    // to the store.
    store_.guardarAdicionales(id, dlg.domicilio(), dlg.localidadID());
    refrescar();
}

} // namespace tolvex
