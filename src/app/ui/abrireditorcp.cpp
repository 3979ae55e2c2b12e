/*
 * Opens the waybill editor for a request from the main window, and runs the reports window as a
 * picker that hands back the waybill the user chose. The editor is set up from the request before
 * it runs modally.
 */
#include "app/ui/abrireditorcp.h"

#include "store/td.h"
#include "tables/ui/tfreportes.h"
#include "waybill/editorcp.h"
#include "waybill/ui/tfnuevacpnueva.h"

namespace tolvex
{

void abrirEditorCP(TFMain &w, const TFMain::EditorRequest &req)
{
    AppContext &ctx = w.context();
    // Only form model "201707" is handled; any other model gets an information message and no
    // window opens.
    if (req.modelo != QLatin1String("201707")) {
        // The editor of the earlier form model is not part of this program yet.
        ctx.prompts->info(QStringLiteral("Las Cartas de Porte de este archivo corresponden al modelo anterior y no "
                                         "se pueden emitir con esta versión del programa."));
        return;
    }
    Db &db = ctx.td->db();
    TFNuevaCPNueva ed(ctx, &w);
    // A correction loads the single blank found by cpxArchivoId and the CPID being corrected.
    // Otherwise the editor gets the file's available blanks and the file's name.
    if (req.correccion()) {
        ed.setBlancos(blancoPorId(db, req.cpxArchivoId));
        ed.setCorreccion(req.cpidCorreccion);
    } else {
        ed.setBlancos(blancosDisponibles(db, req.archivoCPId));
        ed.setArchivo(req.archivoNombre);
    }
    ed.setCosecha(req.cosecha);
    ed.exec();
}

std::optional<TFMain::CPSeleccionada> seleccionarCPReportes(TFMain &w, const TFMain::SeleccionRequest &req)
{
    TFReportes dlg(w.context(), &w);
    dlg.modoSeleccion(req.caption, req.titular, true);
    // Cancelling, or accepting with nothing chosen, gives an empty result.
    if (dlg.exec() != QDialog::Accepted || !dlg.elegida())
        return std::nullopt;
    TFMain::CPSeleccionada s;
    s.cpId = *dlg.elegida();
    // Read from the chosen row's CPArchivoID column; toLongLong gives 0 when the column is absent.
    s.cpArchivoId = dlg.filaElegida().value(QStringLiteral("CPArchivoID")).toLongLong();
    return s;
}

} // namespace tolvex
