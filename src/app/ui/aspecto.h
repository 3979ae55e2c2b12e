#pragma once
class QApplication;

namespace tolvex {

// The program's look: one style on every desktop and a small sans-serif face close to the
// users' familiar one, so that the windows keep their proportions.
void aplicarAspecto(QApplication &app);

} // namespace tolvex
