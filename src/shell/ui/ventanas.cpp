#include "cot/ui/abrircot.h"
#include "cpe/ui/tfcpe.h"
#include "cpe/ui/tfcpes.h"
#include "ctg/ui/tfadminctg.h"
#include "shell/ui/abrireditorcp.h"
#include "shell/ui/importarcpventana.h"
#include "shell/ui/tfmain.h"
#include "system/manual.h"
#include "system/ui/tfsistema.h"
#include "tables/ui/tfcartasdeporte.h"
#include "tables/ui/tfvercp.h"

// Each window of the program that the main window opens is connected here, one assignment per
// window, when that window exists. Buttons of windows not connected stay disabled.
namespace tolvex
{

void conectarVentanas(TFMain &w)
{
    w.ventanas.importar = [&w] { ImportarCartasDePorte(w); };
    w.ventanas.editor = [&w](const TFMain::EditorRequest &r) { abrirEditorCP(w, r); };
    w.ventanas.seleccionarCP = [&w](const TFMain::SeleccionRequest &r) { return seleccionarCPReportes(w, r); };
    w.ventanas.cot = [&w](qint64 cpId) { abrirCOT(w.context(), cpId, &w); };
    w.ventanas.reportes = [&w] {
        TFCartasDePorte f(w.context(), &w);
        // Its 53 columns need the whole screen (until the user leaves it at another size).
        f.setWindowState(Qt::WindowMaximized);
        f.exec();
    };
    w.ventanas.verCP = [&w](qint64 archivoCPId) {
        TFVerCP f(w.context(), archivoCPId, &w);
        f.exec();
    };
    w.ventanas.sistema = [&w] {
        TFSistema s(w.context(), &w);
        s.titularesCambiados = [&w] {
            w.ActualizaTitulares();
            w.ActualizarArchivos();
        };
        s.conectar = [&w] { return w.Conectar(); };
        s.exec();
    };
    w.ventanas.adminCTG = [&w] {
        TFAdminCTG f(w.context(), &w);
        f.setWindowState(Qt::WindowMaximized);
        f.exec();
    };
    w.ventanas.ayuda = [&w](const QString &item) { abrirManual(w.context(), item); };
    w.ventanas.cpe = [&w] {
        TFCPE f(w.context(), &w);
        f.exec();
    };
    w.ventanas.cpes = [&w] {
        TFCPEs f(w.context(), &w);
        f.exec();
    };
}

} // namespace tolvex
