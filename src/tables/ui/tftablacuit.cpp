/*
 * Runs the add and modify flows of a party table. Each flow builds a TFAgregaItem dialog shaped by
 * the Opciones (caption, CUIT group, plate group), runs it, writes through the TablaStore and
 * refreshes the grid. Adding checks for a duplicate first and then selects the new row. Modifying
 * fills the dialog from the current row through datosFilaActual before writing back. The public
 * constructor gives the plain name-and-CUIT layout, while subclasses use the protected one and set
 * their own columns.
 */
#include "tables/ui/tftablacuit.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "store/td.h"
#include "tables/verificacuit.h"
#include "widgets/dbgrid.h"
#include "widgets/tfagregaitem.h"

namespace tolvex
{

// The aggregate sets cuit, patentes, both captions and duplicado in that order. The remaining
// fields keep their defaults, so name and CUIT come from Nombre and CUIT and sinCUITAlModificar
// stays on.
TFTablaCUIT::TFTablaCUIT(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
    : TFTablaCUIT(ctx, ref, QStringLiteral("grdCUIT"),
                  Opciones{true, false, QStringLiteral("Agregar ") + ref.item, QStringLiteral("Modificar ") + ref.item,
                           QStringLiteral("El registro ingresado ya existe en la tabla")},
                  parent)
{
    grid_->setColumns(
        {columna(QStringLiteral("Nombre"), QString(), 340), columna(QStringLiteral("CUIT"), QString(), 110)});
    reabrir();
}

TFTablaCUIT::TFTablaCUIT(AppContext &ctx, const TablaReferencia &ref, const QString &gridName, const Opciones &op,
                         QWidget *parent)
    : TFTabla(ctx, ref, gridName, parent), store_(ctx.td->db(), ref), op_(op)
{
}

void TFTablaCUIT::prepararDialogo(TFAgregaItem &dlg, const QString &caption) const
{
    dlg.setWindowTitle(caption);
    dlg.setCUITVisible(op_.cuit);
    dlg.setPatentesVisible(op_.patentes);
}

DatosItem TFTablaCUIT::datosFilaActual() const
{
    DatosItem d;
    d.nombre = grid_->currentValue(op_.campoNombre).toString();
    if (op_.cuit) {
        const QString cuit = grid_->currentValue(op_.campoCUIT).toString();
        // A party stored without CUIT holds no digits (the dialog's empty form is all dashes and
        // blanks): it reopens with "Sin CUIT" ticked.
        if (op_.sinCUITAlModificar && digitosCUIT(cuit).isEmpty())
            d.sinCUIT = true;
        else
            d.cuit = cuit;
    }
    if (op_.patentes) {
        d.camion = grid_->currentValue(QStringLiteral("ChoferCamion")).toString();
        d.acoplado = grid_->currentValue(QStringLiteral("ChoferAcoplado")).toString();
    }
    return d;
}

void TFTablaCUIT::butAgregarClick()
{
    TFAgregaItem dlg(ctx_, this);
    prepararDialogo(dlg, op_.captionAgregar);
    if (ejecutarDialogo(dlg) != QDialog::Accepted)
        return;
    const DatosItem d = dlg.datos();
    // A party without CUIT, because the table has none or the dialog's "Sin CUIT" is ticked, is
    // matched by name; otherwise it is matched by CUIT. Two parties with the same name but
    // different CUITs are therefore both accepted.
    const bool existe = (!op_.cuit || d.sinCUIT) ? store_.existeNombre(d.nombre) : store_.existeCUIT(d.cuit);
    if (existe) {
        ctx_.prompts->info(op_.duplicado);
        return;
    }
    const qint64 id = store_.agregar(d);
    refrescar();
    grid_->selectId(id);
}

void TFTablaCUIT::butModificarClick()
{
    if (!hayFilaActual())
        return;
    const QVariant id = grid_->currentId();
    TFAgregaItem dlg(ctx_, this);
    prepararDialogo(dlg, op_.captionModificar);
    dlg.setDatos(datosFilaActual());
    if (ejecutarDialogo(dlg) != QDialog::Accepted)
        return;
    store_.modificar(id, dlg.datos());
    refrescar();
}

} // namespace tolvex
