#include "base/folders.h"
#include "shell/cli.h"
#include "shell/ui/desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    tolvex::Folders::soloUsuario();
    // Reprinting and the COT receipt render pages, which needs a GUI application's fonts but never a window.
    if (argc > 1 && (std::strcmp(argv[1], "imprimir") == 0 || std::strcmp(argv[1], "cot") == 0)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        return tolvex::runCommandLine(gui.arguments());
    }
    {
        QCoreApplication core(argc, argv);
        const int rc = tolvex::runCommandLine(core.arguments());
        if (rc >= 0)
            return rc;
    }
    return tolvex::runDesktop(argc, argv);
}
