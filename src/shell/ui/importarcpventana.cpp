/*
 * Runs the blank-waybill import for the main window. Progress texts go to its status bar, and a
 * change in the stored files re-queries its grid. When no holder is chosen, focus moves to the
 * holder list, which opens if the window is shown.
 */
#include "shell/ui/importarcpventana.h"

#include "import/importarcp.h"
#include "shell/ui/tfmain.h"

#include <QComboBox>
#include <QStatusBar>

namespace tolvex
{

void ImportarCartasDePorte(TFMain &w)
{
    AppContext &ctx = w.context();
    ImportarCP imp(ctx);
    imp.dialogo = TFMain::openCP();
    // The callbacks capture the window by reference and are used only while importar runs.
    imp.alEstado = [&w](const QString &texto) {
        w.setStatus(texto);
        // Only the status bar is redrawn while the import runs.
        w.statusBar()->repaint();
    };
    imp.alCambiarArchivos = [&w] { w.ActualizarArchivos(); };
    if (imp.importar(ImportarCP::titularDeLaVentana(ctx)) == ImportarCP::Resultado::SinTitular) {
        if (auto *cmb = w.findChild<QComboBox *>(QStringLiteral("cmbTitulares"))) {
            cmb->setFocus();
            if (w.isVisible())
                cmb->showPopup();
        }
    }
}

} // namespace tolvex
