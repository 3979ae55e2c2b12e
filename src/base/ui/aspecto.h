#pragma once
class QApplication;
#include <QFont>

namespace tolvex
{

// The program's look: one style on every desktop and a small sans-serif face close to the
// users' familiar one, so that the windows keep their proportions.
void aplicarAspecto(QApplication &app);

// The windows' face (Tahoma where installed, else a metric-alike) at the given pixel size.
QFont fuenteVentana(int pixelSize);

} // namespace tolvex
