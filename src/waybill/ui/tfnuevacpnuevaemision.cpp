// Issuing and preview buttons of the waybill editor.
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "base/appcontext.h"
#include "base/ui/errorreport.h"
#include "waybill/ui/tfvistapreviacp.h"

#include <QComboBox>

namespace tolvex
{

// The EmisionCP is created on first use and kept for the life of the editor, so issuing and
// preview share one instance.
EmisionCP &TFNuevaCPNueva::emision()
{
    if (!emision_)
        emision_ = std::make_unique<EmisionCP>(ctx_);
    return *emision_;
}

void TFNuevaCPNueva::butEmitirClick()
{
    runAction(ctx_.prompts, [this] {
        // SinNumero opens the number list so a number can be picked, Emitido closes the editor as
        // accepted, and Cancelado leaves it as it is.
        switch (emision().butEmitirClick(valores())) {
        case EmisionCP::Resultado::SinNumero:
            ui_->cmbCPNumero->showPopup();
            break;
        case EmisionCP::Resultado::Emitido:
            accept();
            break;
        case EmisionCP::Resultado::Cancelado:
            break;
        }
    });
}

void TFNuevaCPNueva::butVistaPreviaClick()
{
    runAction(ctx_.prompts, [this] {
        const auto vista = emision().butVistaPreviaClick(valores());
        // No preview means no number was chosen, so the number list is opened, as SinNumero does
        // for issuing.
        if (!vista) {
            ui_->cmbCPNumero->showPopup();
            return;
        }
        // When dialogoVistaPrevia is set, it takes the place of the built-in preview dialog.
        if (dialogoVistaPrevia) {
            dialogoVistaPrevia(vista->rep, vista->datos);
            return;
        }
        TFVistaPreviaCP dlg(vista->rep, vista->datos, titulosCopias(), this, vista->hojas);
        dlg.exec();
    });
}

} // namespace tolvex
