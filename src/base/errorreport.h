#pragma once
// The general error report's part without windows: the text the user is shown for the error being
// handled, and the diagnostic log that takes what the user is not shown.
#include <QString>
#include <functional>

namespace tolvex
{

// Where the general error report writes what the user is not shown (the failing statement of a
// database error). While an ErrorLog lives, reported errors go to its writer; without one they go
// to the program's warning output.
class ErrorLog
{
  public:
    explicit ErrorLog(std::function<void(const QString &)> write);
    ~ErrorLog();
    ErrorLog(const ErrorLog &) = delete;
    ErrorLog &operator=(const ErrorLog &) = delete;

  private:
    std::function<void(const QString &)> write_;
    ErrorLog *previous_;
    friend QString currentErrorText();
    friend void anotarDiagnostico(const QString &texto);
};

// Writes a text the user is not shown to the current ErrorLog (the program's warning output
// without one). A log that cannot be written is passed over: it never ends an operation.
void anotarDiagnostico(const QString &texto);

// The text of the error being handled (call from a catch block). Its detail for the log (the
// failing statement of a database error) goes to the current ErrorLog; a log that cannot be
// written never hides the error.
QString currentErrorText();

} // namespace tolvex
