/*
 * Keeps a chain of ErrorLog writers through one global pointer and each log's previous one. It
 * turns the exception being handled into the user's text and sends its log detail to the innermost
 * writer, or to the warning output when there is none.
 */
#include "base/errorreport.h"

#include "base/error.h"

#include <exception>

namespace tolvex
{

namespace
{

ErrorLog *currentLog = nullptr;

} // namespace

ErrorLog::ErrorLog(std::function<void(const QString &)> write) : write_(std::move(write)), previous_(currentLog)
{
    currentLog = this;
}

// Restores the outer log, so logs must end in the reverse order of their creation.
ErrorLog::~ErrorLog() { currentLog = previous_; }

void anotarDiagnostico(const QString &texto)
{
    try {
        if (currentLog && currentLog->write_)
            currentLog->write_(texto);
        else
            qWarning("%s", qUtf8Printable(texto));
    } catch (...) {
    }
}

QString currentErrorText()
{
    QString text, log;
    try {
        // Rethrows the current exception to sort it by type. Called outside a catch block, this
        // ends the program through std::terminate.
        throw;
    } catch (const Error &e) {
        text = e.message();
        log = e.logDetail();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Error desconocido");
    }
    if (!log.isEmpty()) {
        try {
            if (currentLog && currentLog->write_)
                currentLog->write_(log);
            else
                qWarning("%s", qUtf8Printable(log));
        } catch (...) {
            // The writer itself threw, so the detail goes to the warning output and the user's
            // text is still returned.
            qWarning("%s", qUtf8Printable(log));
        }
    }
    return text;
}

} // namespace tolvex
