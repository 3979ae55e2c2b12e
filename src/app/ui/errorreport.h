#pragma once
// The application's general error report: an error that no handler catches ends the user's
// action, its text is shown in an error box, the busy pointer is restored and the program goes on.
#include <QApplication>
#include <functional>

namespace tolvex
{

class Prompts;

// Runs one user action; any error it throws is reported (title "Error") and swallowed.
// Returns false when the action ended with an error.
bool runAction(Prompts *prompts, const std::function<void()> &action);

// Shows the text of the error being handled (call from a catch block).
void reportCurrentException(Prompts *prompts);

// Connects a signal to a handler that runs as one user action (runAction): what it throws is
// reported and never crosses Qt's signal frames. prompts is read when the signal fires; the
// pointer it refers to (the context's) must outlive the connection.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectAction(Sender *sender, Signal signal, QObject *context, Prompts *const &prompts,
                                      Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [&prompts, handler = std::move(handler)] { runAction(prompts, handler); });
}

// The desktop application: reports errors that escape an event handler instead of ending.
class TolvexApplication : public QApplication
{
  public:
    TolvexApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    void setPrompts(Prompts *p) { prompts_ = p; }
    bool notify(QObject *receiver, QEvent *event) override;

  private:
    Prompts *prompts_ = nullptr;
};

} // namespace tolvex
