#pragma once
#include <QString>
#include <stdexcept>

namespace tolvex
{

// An error whose text is shown to the user as it stands (Spanish, the system's own words).
class Error : public std::runtime_error
{
  public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), msg_(message) {}
    const QString &message() const { return msg_; }
    // What the diagnostic log takes beside the message, never shown to the user (empty: nothing).
    virtual QString logDetail() const { return {}; }

  private:
    QString msg_;
};

} // namespace tolvex
