#pragma once
// Everything that blocks on the user goes through this interface: message boxes, questions,
// file dialogs, the error beep, opening a file with the system and the busy pointer. The desktop
// implementation shows Qt dialogs; tests and command-line runs install their own.
#include <QString>
#include <QStringList>

namespace tolvex
{

enum class Icon { None, Information, Warning, Error, Question };

struct FileDialog {
    QString title;
    QString filter;     // "Texto (*.ext)|*.ext" as the system writes it; several pairs joined by "|"
    QString defaultExt; // without dot
    QString directory;  // start folder
    QString fileName;   // proposed name
};

class Prompts
{
  public:
    virtual ~Prompts() = default;

    virtual void message(const QString &title, const QString &text, Icon icon) = 0;
    virtual bool askYesNo(const QString &title, const QString &text, Icon icon = Icon::Question) = 0;
    virtual bool askOkCancel(const QString &title, const QString &text, Icon icon = Icon::Question) = 0;
    // A Yes/No question whose default answer (Enter) is No, for what shows or gives away a secret.
    virtual bool askYesNoDefaultNo(const QString &title, const QString &text, Icon icon = Icon::Question)
    {
        return askYesNo(title, text, icon);
    }
    // A secret typed in a hidden input; empty when cancelled (or when nobody can type one).
    virtual QString askSecret(const QString &title, const QString &label)
    {
        (void)title;
        (void)label;
        return {};
    }

    // Empty result: the user cancelled.
    virtual QStringList openFiles(const FileDialog &d, bool multiple) = 0;
    virtual QString saveFile(const FileDialog &d) = 0;
    virtual QString chooseFolder(const QString &title, const QString &directory) = 0;

    virtual void beep() = 0;
    virtual bool openWithSystem(const QString &path) = 0;
    virtual void setBusy(bool busy) = 0;

    // Conveniences with the captions the system uses most.
    void info(const QString &text, const QString &title = QStringLiteral("Atención"))
    {
        message(title, text, Icon::Information);
    }
    void warning(const QString &text, const QString &title = QStringLiteral("Atención"))
    {
        message(title, text, Icon::Warning);
    }
    void error(const QString &text, const QString &title = QStringLiteral("Error"))
    {
        message(title, text, Icon::Error);
    }
};

// Shows the busy pointer for the lifetime of the guard; restored even when an error unwinds.
class BusyCursor
{
  public:
    explicit BusyCursor(Prompts &p) : p_(p) { p_.setBusy(true); }
    ~BusyCursor() { p_.setBusy(false); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

  private:
    Prompts &p_;
};

// Converts the system's filter text ("Name (*.x)|*.x|Other (*.y)|*.y") to Qt's (";;"-separated).
QString qtFilter(const QString &systemFilter);

} // namespace tolvex
