/*
 * reportCurrentException takes the text of the error being handled, clears every override cursor,
 * and shows the text through prompts or a parentless critical box; runAction and notify both end
 * there, and so do the handlers connected through connectAction.
 */
#include "base/ui/errorreport.h"

#include "base/prompts.h"

#include <QMessageBox>

namespace tolvex
{

void reportCurrentException(Prompts *prompts)
{
    const QString text = currentErrorText();
    // Whatever busy pointers the action left behind go away before the box is shown.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (prompts)
        prompts->error(text);
    else
        QMessageBox::critical(nullptr, QStringLiteral("Error"), text);
}

bool runAction(Prompts *prompts, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        reportCurrentException(prompts);
        return false;
    }
}

bool TolvexApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException(prompts_);
        // Returning true marks the event as handled, so the event loop goes on.
        return true;
    }
}

} // namespace tolvex
