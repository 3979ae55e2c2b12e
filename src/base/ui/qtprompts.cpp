#include "base/ui/qtprompts.h"
#include "base/salida.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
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
    // Enter answers No: storing, sending or deleting takes a deliberate "Sí".
    return ask(parent_, title, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompts::askYesNoDefaultNo(const QString &title, const QString &text, Icon icon)
{
    return ask(parent_, title, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString QtPrompts::askSecret(const QString &title, const QString &label)
{
    QInputDialog d(parent_);
    d.setWindowTitle(title);
    d.setLabelText(label);
    d.setTextEchoMode(QLineEdit::Password);
    d.setOkButtonText(QStringLiteral("Aceptar"));
    d.setCancelButtonText(QStringLiteral("Cancelar"));
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool ok = d.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    return ok ? d.textValue() : QString();
}

bool QtPrompts::askOkCancel(const QString &title, const QString &text, Icon icon)
{
    return ask(parent_, title, text, icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
           QMessageBox::Ok;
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
    QString start = inicio(d);
    for (;;) {
        // Overwrite questions are the system's own, asked by the caller.
        const QString ruta = withExtension(QFileDialog::getSaveFileName(parent_, d.title, start, qtFilter(d.filter),
                                                                        nullptr, QFileDialog::DontConfirmOverwrite),
                                           d.defaultExt);
        // A file of the program, a folder or a device is refused and the dialog comes back.
        const QString motivo = ruta.isEmpty() ? QString() : motivoSalidaRechazada(ruta);
        if (motivo.isEmpty())
            return ruta;
        error(motivo);
        start = ruta;
    }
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
    const QString destino = web ? path : QFileInfo(path).absoluteFilePath();
    // The desktop's opener says whether a program took the file: it ends at once with an error
    // when none is installed. One that keeps running has handed the file over.
    const QString abridor = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    bool abierto = false;
    if (!abridor.isEmpty()) {
        auto *p = new QProcess(qApp);
        p->setProgram(abridor);
        p->setArguments({destino});
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                p->deleteLater();
        });
        p->start();
        if (p->waitForStarted(5000)) {
            abierto = !p->waitForFinished(3000) || (p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0);
        }
    } else {
        abierto = QDesktopServices::openUrl(web ? QUrl(path) : QUrl::fromLocalFile(destino));
    }
    if (!abierto)
        message(QStringLiteral("Atención"),
                QStringLiteral("No hay un programa instalado para abrir ") + QDir::toNativeSeparators(destino) +
                    QStringLiteral("\r\n\r\nInstale un lector de PDF (o el programa que corresponda) o abra el "
                                   "archivo desde esa ubicación."),
                Icon::Warning);
    return abierto;
}

void QtPrompts::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace tolvex
