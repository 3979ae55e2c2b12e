#include "app/ui/errorreport.h"

#include "app/error.h"
#include "app/prompts.h"
#include "store/db.h"

#include <QMessageBox>
#include <exception>

namespace tolvex
{

namespace
{

ErrorLog *currentLog = nullptr;

// The text the user is shown; what is for the log only (a failing statement) goes to `log`.
QString currentText(QString &log)
{
    try {
        throw;
    } catch (const DbError &e) {
        if (!e.sql().isEmpty())
            log = e.message() + QLatin1Char('\n') + e.sql();
        return e.message();
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Error desconocido");
    }
}

} // namespace

ErrorLog::ErrorLog(std::function<void(const QString &)> write) : write_(std::move(write)), previous_(currentLog)
{
    currentLog = this;
}

ErrorLog::~ErrorLog() { currentLog = previous_; }

void reportCurrentException(Prompts *prompts)
{
    QString log;
    const QString text = currentText(log);
    if (!log.isEmpty()) {
        // A log that cannot be written must not hide the error from the user.
        try {
            if (currentLog && currentLog->write_)
                currentLog->write_(log);
            else
                qWarning("%s", qUtf8Printable(log));
        } catch (...) {
            qWarning("%s", qUtf8Printable(log));
        }
    }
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
