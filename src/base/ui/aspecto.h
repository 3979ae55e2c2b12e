#pragma once
class QApplication;
class QWidget;
#include <QFont>

namespace tolvex
{

// The program's look: one style on every desktop and a small sans-serif face close to the
// users' familiar one, so that the windows keep their proportions; Qt's own dialogs (files,
// colours, the standard buttons) in Spanish; and every dialog opened wide enough for its title and
// its controls (ajustarVentana).
void aplicarAspecto(QApplication &app);

// The windows' face (Tahoma where installed, else a metric-alike) at the given pixel size.
QFont fuenteVentana(int pixelSize);

// Loads Qt's Spanish translations (Debian's qt6-translations-l10n); false when they are missing.
bool cargarTraduccionesQt(QApplication &app);

// The width a window needs so that a desktop's title bar shows its whole title (the title in a
// title bar's bold face, plus room for the bar's buttons).
int anchoTitulo(const QWidget *ventana);

// Grows a window that is narrower than its title or smaller than the controls placed in it, never
// beyond its screen. Run once on every dialog when it is first shown.
void ajustarVentana(QWidget *ventana);

// The desktop program's windows reopen at the size and place they were left (per window name, in
// the user's settings).
void recordarVentanas(QApplication &app);

} // namespace tolvex
