// The editor's "Obtener COT" button.
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "base/appcontext.h"
#include "base/ui/errorreport.h"
#include "cot/cotstore.h"
#include "cot/ui/abrircot.h"
#include "waybill/grabarcp.h"

#include <QPlainTextEdit>

namespace tolvex
{

void TFNuevaCPNueva::butCotClick()
{
    runAction(ctx_.prompts, [this] {
        // 1-2. The COT is asked for the waybill as it stands in the editor.
        if (!GrabarCP(db(), *ctx_.prompts, ctx_.editor, valores()))
            return;
        const qint64 id = ctx_.editor.nCPActual;
        abrirCOT(ctx_, id, this);
        // 3-5. The COT code (the receipt number when ARBA sent none) goes into the observations, once.
        const auto cot = textoCOTDeCP(db(), id);
        if (!cot)
            return;
        const QString numero = *cot;
        const QString obs = ui_->granos->edtObservaciones->toPlainText();
        if (obs.trimmed().isEmpty())
            ui_->granos->edtObservaciones->setPlainText(QStringLiteral("COT: ") + numero);
        else if (!obs.contains(numero))
            ui_->granos->edtObservaciones->setPlainText(obs + QStringLiteral(" - COT: ") + numero);
        GrabarCP(db(), *ctx_.prompts, ctx_.editor, valores());
    });
}

} // namespace tolvex
