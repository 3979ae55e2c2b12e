/*
 * ScriptedPrompts records each call in shown and answers questions and dialogs from a
 * first-in-first-out queue through take. Beeps are counted and opened files only listed.
 * ConsolePrompts prints to standard error and returns its fixed answer; it inherits
 * askYesNoDefaultNo, which then asks askYesNo, and askSecret, which gives an empty text.
 */
#include "base/scriptedprompts.h"

#include <cstdio>

namespace tolvex
{

// An empty queue counts the call in unanswered and returns an invalid QVariant, whose toBool is
// false and toString empty: No, Cancel, or a cancelled dialog.
QVariant ScriptedPrompts::take()
{
    if (answers_.isEmpty()) {
        ++unanswered;
        return {};
    }
    return answers_.takeFirst();
}

void ScriptedPrompts::message(const QString &title, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("message"), title, text, icon, {}});
}

bool ScriptedPrompts::askYesNo(const QString &title, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("yesno"), title, text, icon, {}});
    return take().toBool();
}

bool ScriptedPrompts::askOkCancel(const QString &title, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("okcancel"), title, text, icon, {}});
    return take().toBool();
}

bool ScriptedPrompts::askYesNoDefaultNo(const QString &title, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("yesno-no"), title, text, icon, {}});
    return take().toBool();
}

QString ScriptedPrompts::askSecret(const QString &title, const QString &label)
{
    // The label is recorded as the text, so texts() and lastText() include it.
    shown.append({QStringLiteral("secret"), title, label, Icon::None, {}});
    return take().toString();
}

QStringList ScriptedPrompts::openFiles(const FileDialog &d, bool)
{
    shown.append({QStringLiteral("open"), d.title, {}, Icon::None, d});
    const QVariant a = take();
    // A QStringList answer is returned whole and a string becomes a one-item list; an empty string
    // or a missing answer gives an empty list. multiple is ignored.
    return a.typeId() == QMetaType::QStringList ? a.toStringList()
                                                : (a.toString().isEmpty() ? QStringList() : QStringList{a.toString()});
}

QString ScriptedPrompts::saveFile(const FileDialog &d)
{
    shown.append({QStringLiteral("save"), d.title, {}, Icon::None, d});
    return take().toString();
}

QString ScriptedPrompts::chooseFolder(const QString &title, const QString &directory)
{
    // Only title and directory are filled, so a test can check the folder the dialog started in.
    FileDialog d;
    d.title = title;
    d.directory = directory;
    shown.append({QStringLiteral("folder"), title, {}, Icon::None, d});
    return take().toString();
}

void ScriptedPrompts::beep()
{
    ++beeps;
    shown.append({QStringLiteral("beep"), {}, {}, Icon::None, {}});
}

bool ScriptedPrompts::openWithSystem(const QString &path)
{
    opened << path;
    return true;
}

QStringList ScriptedPrompts::texts() const
{
    QStringList t;
    // Entries with no text, such as beeps and file dialogs, are left out.
    for (const Shown &s : shown)
        if (!s.text.isEmpty())
            t << s.text;
    return t;
}

void ConsolePrompts::message(const QString &title, const QString &text, Icon)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}

bool ConsolePrompts::askYesNo(const QString &title, const QString &text, Icon)
{
    // The assumed answer is printed after the question, so the log shows what was chosen.
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(title), qPrintable(text), yes_ ? "Sí" : "No");
    return yes_;
}

bool ConsolePrompts::askOkCancel(const QString &title, const QString &text, Icon)
{
    std::fprintf(stderr, "%s: %s %s\n", qPrintable(title), qPrintable(text), yes_ ? "Aceptar" : "Cancelar");
    return yes_;
}

} // namespace tolvex
