/*
 * Opens the waybill editor and the waybill picker for the main window. The editor class is chosen
 * by the request's form model. The editor then gets either the corrected waybill's own blank or
 * the file's available blanks, and runs modally. The picker runs the reports dialog in selection
 * mode and answers the chosen waybill with the blank it was issued on.
 */
#include "shell/ui/abrireditorcp.h"

#include "store/td.h"
#include "tables/ui/tfreportes.h"
#include "waybill/editorcp.h"
#include "waybill/ui/tfnuevacp.h"
#include "waybill/ui/tfnuevacpnueva.h"

#include <memory>

namespace tolvex
{

void abrirEditorCP(TFMain &w, const TFMain::EditorRequest &req)
{
    AppContext &ctx = w.context();
    Db &db = ctx.td->db();
    // Blanks of the earlier form model open in its own editor.
    std::unique_ptr<TFNuevaCPNueva> editor;
    // A TFNuevaCP fits this pointer, so it derives from TFNuevaCPNueva; any model other than
    // "201707", including an empty one, gets TFNuevaCP.
    if (req.modelo != QLatin1String("201707"))
        editor = std::make_unique<TFNuevaCP>(ctx, &w);
    else
        editor = std::make_unique<TFNuevaCPNueva>(ctx, &w);
    TFNuevaCPNueva &ed = *editor;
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
    // Cancelling and accepting with nothing chosen both answer std::nullopt, so callers stop
    // without a message.
    if (dlg.exec() != QDialog::Accepted || !dlg.elegida())
        return std::nullopt;
    TFMain::CPSeleccionada s;
    s.cpId = *dlg.elegida();
    s.cpArchivoId = dlg.filaElegida().value(QStringLiteral("CPArchivoID")).toLongLong();
    return s;
}

} // namespace tolvex
