/*
 * Clears default and auto-default on every QPushButton among the window's descendants.
 */
#include "widgets/sinbotonpordefecto.h"

#include <QPushButton>
#include <QWidget>

namespace tolvex
{

void sinBotonPorDefecto(QWidget *ventana)
{
    for (QPushButton *b : ventana->findChildren<QPushButton *>()) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }
}

} // namespace tolvex
