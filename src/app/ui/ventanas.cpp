#include "app/ui/tfmain.h"

// Each window of the program that the main window opens is connected here, one assignment per
// window, when that window exists. Buttons of windows not connected stay disabled.
namespace tolvex
{

void conectarVentanas(TFMain &w) { (void)w; }

} // namespace tolvex
