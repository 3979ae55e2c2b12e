#pragma once
// Windows whose buttons store, send to an agency or delete have no default button: Enter in a
// box, or on a focused button, never presses them; only a click, Space or the button's own
// shortcut does.
class QWidget;

namespace tolvex
{

// Turns off default and auto-default on every push button the window holds; call it once the
// window is built.
void sinBotonPorDefecto(QWidget *ventana);

} // namespace tolvex
