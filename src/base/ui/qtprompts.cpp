#include "base/ui/qtprompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

namespace tolvex
{

namespace
{

QMessageBox::Icon qtIcon(Icon i)
{
    switch (i) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

int ask(QWidget *parent, const QString &title, const QString &text, Icon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton def)
{
    QMessageBox box(qtIcon(icon), title, text, buttons, parent);
    box.setDefaultButton(def);
    if (buttons & QMessageBox::Yes)
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    if (buttons & QMessageBox::No)
        box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    if (buttons & QMessageBox::Cancel)
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    if (buttons & QMessageBox::Ok)
        box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    // The busy pointer must not hide the question.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    QApplication::restoreOverrideCursor();
    return r;
}

// Where a file dialog opens: the folder asked for when it exists, else the documents folder, else
// the home folder; a missing folder given to the dialog would be typed in as a file name.
QString inicio(const FileDialog &d)
{
    QString dir = d.directory;
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    return d.fileName.isEmpty() ? dir : QDir(dir).filePath(d.fileName);
}

QString withExtension(const QString &file, const QString &ext)
{
    if (file.isEmpty() || ext.isEmpty() || !QFileInfo(file).suffix().isEmpty())
        return file;
    return file + QLatin1Char('.') + ext;
}

} // namespace

void QtPrompts::message(const QString &title, const QString &text, Icon icon)
{
    ask(parent_, title, text, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::askYesNo(const QString &title, const QString &text, Icon icon)
{
    return ask(parent_, title, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool QtPrompts::askOkCancel(const QString &title, const QString &text, Icon icon)
{
    return ask(parent_, title, text, icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

QStringList QtPrompts::openFiles(const FileDialog &d, bool multiple)
{
    const QString start = inicio(d);
    if (multiple)
        return QFileDialog::getOpenFileNames(parent_, d.title, start, qtFilter(d.filter));
    const QString f = QFileDialog::getOpenFileName(parent_, d.title, start, qtFilter(d.filter));
    return f.isEmpty() ? QStringList() : QStringList{f};
}

QString QtPrompts::saveFile(const FileDialog &d)
{
    const QString start = inicio(d);
    // Overwrite questions are the system's own, asked by the caller.
    return withExtension(QFileDialog::getSaveFileName(parent_, d.title, start, qtFilter(d.filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite),
                         d.defaultExt);
}

QString QtPrompts::chooseFolder(const QString &title, const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent_, title, directory);
}

void QtPrompts::beep() { QApplication::beep(); }

bool QtPrompts::openWithSystem(const QString &path)
{
    // A web address (the download page) opens as it is; anything else is a local file.
    const bool web = path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
    return QDesktopServices::openUrl(web ? QUrl(path) : QUrl::fromLocalFile(path));
}

void QtPrompts::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace tolvex
