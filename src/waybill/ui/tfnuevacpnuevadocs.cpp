// The editor's "DDJJ Fumigantes" and "Cupo Descarga" buttons.
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "waybill/documentoscp.h"
#include "waybill/ui/tfrepfacd.h"
#include "waybill/ui/tfvistapreviacp.h"

#include <QComboBox>

namespace tolvex
{

namespace
{

void vistaPrevia(AppContext &ctx, QWidget *parent, const ReporteCP &rep, const DatosCP &datos)
{
    TFVistaPreviaCP dlg(rep, datos, {QString()}, parent);
    dlg.conSalida(*ctx.prompts, QStringLiteral("ddjj.pdf"));
    dlg.exec();
}

} // namespace

void TFNuevaCPNueva::butDDJJClick()
{
    runAction(ctx_.prompts, [this] {
        // 1. A declaration is for a chosen waybill number.
        if (ui_->cmbCPNumero->currentIndex() < 0 || ui_->cmbCPNumero->currentText().isEmpty()) {
            ctx_.prompts->message(QStringLiteral("Atención"), QStringLiteral("Por favor seleccione una carta de porte"),
                                  Icon::Information);
            ui_->cmbCPNumero->setFocus();
            ui_->cmbCPNumero->showPopup();
            return;
        }
        const ValoresCP v = valores();
        // 2. The Córdoba logos, when the load comes from there and the user wants them.
        const bool cordoba =
            procedenciaCordoba(v) &&
            ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                   QStringLiteral("La procedencia de la mercadería es Córdoba, desea la DDJJ con los "
                                                  "logos de la provincia?"),
                                   Icon::Question);
        // 3-4.
        const DatosCP datos = datosDDJJ(db(), v, ctx_.nTitular, cordoba);
        vistaPrevia(ctx_, this, frDDJJ304(cordoba), datos);
    });
}

void TFNuevaCPNueva::butFACDClick()
{
    runAction(ctx_.prompts, [this] {
        // 1-2. The unloading date and quota number, offered as last stored or accepted.
        TFrepFACD dlg(this);
        dlg.setValores(ctx_.editor.dCupoFecha, ctx_.editor.sCupoNumero);
        if (dlg.exec() != QDialog::Accepted)
            return;
        // 3. They go with the waybill the next time it is stored.
        ctx_.editor.dCupoFecha = dlg.fecha();
        ctx_.editor.sCupoNumero = dlg.cupo();
        const DatosCP datos = datosFACD(valores(), dlg.fecha(), dlg.cupo());
        vistaPrevia(ctx_, this, repFACD(), datos);
    });
}

} // namespace tolvex
