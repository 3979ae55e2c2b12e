/*
 * Lists origin or destination places with address, locality, province and plant, plus
 * establishment and RENSPA for origins. Add and modify both use TFAgregaDireccion and show the
 * establishment group only for origins. Adding rejects a place the store already has and selects
 * the new row. Modifying fills the dialog from the current row, including province, locality and
 * postal code, before writing back.
 */
#include "tables/ui/tftablalugares.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "store/td.h"
#include "widgets/dbgrid.h"
#include "widgets/tfagregadireccion.h"

namespace tolvex
{

TFTablaLugares::TFTablaLugares(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
    : TFTabla(ctx, ref, QStringLiteral("dbgLugares"), parent), store_(ctx.td->db(), ref)
{
    const bool origen = ref.esProcedencias();
    // For origins, Establecimiento and RENSPA are shown and share the width, so the address column
    // is 260 wide; for destinations those two are hidden and the address takes 466.
    grid_->setColumns({columna(QStringLiteral("Direccion"), QStringLiteral("Dirección"), origen ? 260 : 466),
                       columna(QStringLiteral("Localidad"), QString(), 160),
                       columna(QStringLiteral("Provincia"), QString(), 130),
                       columna(QStringLiteral("Establecimiento"), QString(), 100, origen),
                       columna(QStringLiteral("RENSPA"), QString(), 110, origen),
                       columna(QStringLiteral("Planta"), QStringLiteral("Planta N°"), 70)});
    resize(820, 440);
    reabrir();
}

void TFTablaLugares::butAgregarClick()
{
    TFAgregaDireccion dlg(ctx_, this);
    dlg.setWindowTitle(QStringLiteral("Datos del lugar"));
    dlg.setEstablecimientoVisible(ref_.esProcedencias());
    dlg.setPlantaVisible(true);
    if (ejecutarDialogo(dlg) != QDialog::Accepted)
        return;
    const DatosDireccion d = dlg.datos();
    if (store_.existeLugar(d)) {
        ctx_.prompts->info(QStringLiteral("El registro ingresado ya existe"));
        return;
    }
    const qint64 id = store_.agregarLugar(d);
    refrescar();
    grid_->selectId(id);
}

void TFTablaLugares::butModificarClick()
{
    if (!hayFilaActual(true))
        return;
    const QVariant id = grid_->currentId();
    DatosDireccion d;
    d.direccion = grid_->currentValue(QStringLiteral("Direccion")).toString();
    d.provinciaAFIPID = grid_->currentValue(QStringLiteral("ProvinciaAFIPID"));
    d.localidadID = grid_->currentValue(QStringLiteral("LocalidadID"));
    // The postal code is read from the column named in ref_.columnaCP instead of a fixed field.
    d.cp = grid_->currentValue(ref_.columnaCP).toString();
    const QVariant planta = grid_->currentValue(QStringLiteral("Planta"));
    // A null plant gives empty text so the dialog shows a blank field.
    d.planta = planta.isNull() ? QString() : planta.toString();
    if (ref_.esProcedencias()) {
        d.establecimiento = grid_->currentValue(QStringLiteral("Establecimiento")).toString();
        d.renspa = grid_->currentValue(QStringLiteral("RENSPA")).toString();
    }
    TFAgregaDireccion dlg(ctx_, this);
    dlg.setWindowTitle(QStringLiteral("Datos del lugar"));
    dlg.setEstablecimientoVisible(ref_.esProcedencias());
    dlg.setPlantaVisible(true);
    dlg.setDatos(d);
    if (ejecutarDialogo(dlg) != QDialog::Accepted)
        return;
    store_.modificarLugar(id, dlg.datos());
    refrescar();
}

} // namespace tolvex
