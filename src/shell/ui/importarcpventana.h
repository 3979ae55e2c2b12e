#pragma once

namespace tolvex
{

class TFMain;

// butImportar of the main window: the blank-waybill import with its progress in stStatus.
void ImportarCartasDePorte(TFMain &w);

} // namespace tolvex
