#pragma once
// The application's general error report: an error that no handler catches ends the user's
// action, its text is shown in an error box, the busy pointer is restored and the program goes on.
#include "base/errorreport.h"

#include <QApplication>
#include <functional>
#include <type_traits>

namespace tolvex
{

class Prompts;

// Runs one user action; any error it throws is reported (title "Error") and swallowed.
// Returns false when the action ended with an error.
bool runAction(Prompts *prompts, const std::function<void()> &action);

// Shows the text of the error being handled (call from a catch block).
void reportCurrentException(Prompts *prompts);

namespace detail
{

// Calls a connected handler with the signal's arguments when it takes them, else without; a
// member function is called on the connection's context.
template <typename Context, typename Handler, typename... Args>
void callHandler(Context *context, Handler &handler, const Args &...args)
{
    if constexpr (std::is_invocable_v<Handler &, const Args &...>)
        std::invoke(handler, args...);
    else if constexpr (std::is_invocable_v<Handler &>)
        std::invoke(handler);
    else if constexpr (std::is_invocable_v<Handler &, Context *, const Args &...>)
        std::invoke(handler, context, args...);
    else {
        static_assert(std::is_invocable_v<Handler &, Context *>, "handler cannot take the signal's arguments");
        std::invoke(handler, context);
    }
}

template <typename Sender, typename Signal, typename Context, typename Handler, typename GetPrompts>
QMetaObject::Connection connectReported(Sender *sender, Signal signal, Context *context, GetPrompts prompts,
                                        Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [prompts, context, handler = std::move(handler)](const auto &...args) mutable {
                                runAction(prompts(), [&] { callHandler(context, handler, args...); });
                            });
}

} // namespace detail

// Connects a signal to a handler that runs as one user action (runAction): what it throws is
// reported and never crosses Qt's signal frames. Every handler of a window is connected this way;
// only Qt's own slots (accept, reject, deleteLater) are connected directly. The handler takes the
// signal's arguments or none; a member function pointer is called on context.
// A prompts pointer variable is read when the signal fires (it must outlive the connection); a
// pointer value (or nullptr: plain message boxes) or a Prompts object is kept as given.
template <typename Sender, typename Signal, typename Context, typename Handler>
QMetaObject::Connection connectAction(Sender *sender, Signal signal, Context *context, Prompts *const &prompts,
                                      Handler handler)
{
    return detail::connectReported(
        sender, signal, context, [&prompts] { return prompts; }, std::move(handler));
}

template <typename Sender, typename Signal, typename Context, typename Handler>
QMetaObject::Connection connectAction(Sender *sender, Signal signal, Context *context, Prompts *&&prompts,
                                      Handler handler)
{
    return detail::connectReported(
        sender, signal, context, [p = prompts] { return p; }, std::move(handler));
}

template <typename Sender, typename Signal, typename Context, typename Handler>
QMetaObject::Connection connectAction(Sender *sender, Signal signal, Context *context, Prompts &prompts,
                                      Handler handler)
{
    return detail::connectReported(
        sender, signal, context, [p = &prompts] { return p; }, std::move(handler));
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
