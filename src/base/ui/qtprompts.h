/*
 * Shows the program's prompts as Qt dialogs: messages, questions, secrets, file choices and system
 * opening from the Prompts interface all open as modal windows over one parent window, which can
 * be changed later.
 */
#pragma once
// The desktop implementation of the prompts: Qt message boxes and file dialogs.
#include "base/prompts.h"

class QWidget;

namespace tolvex
{

class QtPrompts : public Prompts
{
  public:
    // A null parent leaves the dialogs without an owner window until setParent gives one.
    explicit QtPrompts(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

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
    void setBusy(bool busy) override;

  private:
    // Read at each call, so a change by setParent affects only the dialogs opened after it.
    QWidget *parent_;
};

} // namespace tolvex
