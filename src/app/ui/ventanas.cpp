/*
 * Fills the main window's ventanas hooks with lambdas that open each window. Most hooks build a
 * dialog on the stack, parented to the main window and given its context, and run it modally, so
 * the dialog is destroyed when it closes. Every lambda captures the main window by reference, so
 * the hooks must not outlive it.
 */
#include "afip/ui/tfadminctg.h"
#include "afip/ui/tfcpe.h"
#include "afip/ui/tfcpes.h"
#include "app/manual.h"
#include "app/ui/abrireditorcp.h"
#include "app/ui/importarcpventana.h"
#include "app/ui/tfmain.h"
#include "app/ui/tfsistema.h"
#include "cot/ui/abrircot.h"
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
    // Passes the picker's result through unchanged, empty when nothing was chosen.
    w.ventanas.seleccionarCP = [&w](const TFMain::SeleccionRequest &r) { return seleccionarCPReportes(w, r); };
    w.ventanas.cot = [&w](qint64 cpId) { abrirCOT(w.context(), cpId, &w); };
    w.ventanas.reportes = [&w] {
        TFCartasDePorte f(w.context(), &w);
        f.exec();
    };
    w.ventanas.verCP = [&w](qint64 archivoCPId) {
        TFVerCP f(w.context(), archivoCPId, &w);
        f.exec();
    };
    w.ventanas.sistema = [&w] {
        TFSistema s(w.context(), &w);
        // After a holder change, the holders are reloaded before the files.
        s.titularesCambiados = [&w] {
            w.ActualizaTitulares();
            w.ActualizarArchivos();
        };
        // The system window connects through the main window's Conectar and receives its result.
        s.conectar = [&w] { return w.Conectar(); };
        s.exec();
    };
    w.ventanas.adminCTG = [&w] {
        TFAdminCTG f(w.context(), &w);
        // Maximized before exec, so the window opens at full size.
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
