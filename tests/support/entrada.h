#pragma once
// User input on real widgets: a drop-down opened and an entry clicked or chosen with the keys,
// the way a clerk does it. Events pending afterwards (a close-up run once the choice is applied)
// are processed before returning.
#include <QString>

class QComboBox;
class QWidget;

namespace tolvex::test
{

// Opens the drop-down of the list and clicks the entry with exactly that text. False when the
// entry is missing or the drop-down did not open.
bool clicEnLista(QComboBox *c, const QString &texto);

// Opens the drop-down, walks to the entry with Down/Up in the drop-down and presses Return.
bool teclasEnLista(QComboBox *c, const QString &texto);

// Moves the focus to another control as the Tab key would.
void salirHacia(QWidget *destino);

} // namespace tolvex::test
