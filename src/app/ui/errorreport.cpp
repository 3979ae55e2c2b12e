#include "app/ui/errorreport.h"

#include "app/error.h"
#include "app/prompts.h"

#include <QMessageBox>
#include <exception>

namespace tolvex
{

namespace
{

QString currentText()
{
    try {
        throw;
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Error desconocido");
    }
}

} // namespace

void reportCurrentException(Prompts *prompts)
{
    const QString text = currentText();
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
        return true;
    }
}

} // namespace tolvex
