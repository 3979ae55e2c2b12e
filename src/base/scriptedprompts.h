#pragma once
// Prompts for tests and scripted runs: questions and dialogs are answered from a queue, and
// everything shown is recorded with its kind, title, icon and text.
#include "base/prompts.h"

#include <QList>
#include <QVariant>

namespace tolvex
{

struct Shown {
    QString kind; // "message", "yesno", "yesno-no" (default No), "secret", "okcancel", "open", "save", "folder",
                  // "beep", "open-system"
    QString title;
    QString text;
    Icon icon = Icon::None;
    FileDialog dialog; // for file dialogs
};

class ScriptedPrompts : public Prompts
{
  public:
    // Answers are consumed in order: bool for questions, QString / QStringList for dialogs.
    // A question with no queued answer is answered No (Cancel) and counted in unanswered.
    void answer(const QVariant &a) { answers_.append(a); }
    QList<Shown> shown;
    int unanswered = 0;
    int busyDepth = 0;
    int beeps = 0;
    QStringList opened;

    void message(const QString &title, const QString &text, Icon icon) override;
    bool askYesNo(const QString &title, const QString &text, Icon icon) override;
    bool askOkCancel(const QString &title, const QString &text, Icon icon) override;
    bool askYesNoDefaultNo(const QString &title, const QString &text, Icon icon) override;
    QString askSecret(const QString &title, const QString &label) override;
    QStringList openFiles(const FileDialog &d, bool multiple) override;
    QString saveFile(const FileDialog &d) override;
    QString chooseFolder(const QString &title, const QString &directory) override;
    void beep() override;
    bool openWithSystem(const QString &path) override;
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }

    // Texts of everything shown, in order (messages and questions).
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear()
    {
        shown.clear();
        answers_.clear();
        unanswered = 0;
        beeps = 0;
        opened.clear();
    }

  private:
    QVariant take();
    QList<QVariant> answers_;
};

// Prompts for the command line: messages go to standard error, questions are answered with the
// fixed answer given and reported.
class ConsolePrompts : public Prompts
{
  public:
    explicit ConsolePrompts(bool yes) : yes_(yes) {}
    void message(const QString &title, const QString &text, Icon icon) override;
    bool askYesNo(const QString &title, const QString &text, Icon icon) override;
    bool askOkCancel(const QString &title, const QString &text, Icon icon) override;
    QStringList openFiles(const FileDialog &, bool) override { return {}; }
    QString saveFile(const FileDialog &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    void beep() override {}
    bool openWithSystem(const QString &) override { return false; }
    void setBusy(bool) override {}

  private:
    bool yes_;
};

} // namespace tolvex
