/*
 * Tries the command-line verbs under a core application; a negative status starts the desktop
 * program instead.
 */
#include "app/cli.h"
#include "app/ui/desktop.h"

#include <QCoreApplication>
#include <memory>

int main(int argc, char **argv)
{
    {
        QCoreApplication core(argc, argv);
        const int rc = tolvex::runCommandLine(core.arguments());
        if (rc >= 0)
            return rc;
    }
    return tolvex::runDesktop(argc, argv);
}
