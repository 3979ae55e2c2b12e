#pragma once
// How the main window opens the waybill editor and the waybill picker (TFMain::Ventanas).
#include "shell/ui/tfmain.h"

#include <optional>

namespace tolvex
{

// Opens the editor of the file's form model on the request's blank (new waybill) or on the
// stored waybill (correction), modally.
void abrirEditorCP(TFMain &w, const TFMain::EditorRequest &req);

// The reports window in selection mode for the main window's buttons; the chosen waybill.
std::optional<TFMain::CPSeleccionada> seleccionarCPReportes(TFMain &w, const TFMain::SeleccionRequest &req);

} // namespace tolvex
