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

  private:
    QString msg_;
};

} // namespace tolvex
