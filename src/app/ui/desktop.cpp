/*
 * Starts a desktop run. It builds the application and the run's AppContext (prompts, version,
 * settings and folders from the executable's folder), opens the database and shows its path. The
 * context points at the local prompts and Td, which live until the function returns.
 */
#include "app/ui/desktop.h"

#include "app/appcontext.h"
#include "app/ui/qtprompts.h"
#include "store/td.h"

#include <QApplication>

namespace tolvex {

int runDesktop(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvex 4 Administrador de Cartas de Porte"));
    QApplication::setOrganizationName(QStringLiteral("Surcanda"));

    AppContext ctx;
    QtPrompts prompts;
    ctx.prompts = &prompts;
    ctx.version = Td::VersionPrograma();
    const QString prog = QCoreApplication::applicationDirPath();
    ctx.config = Config(prog);
    ctx.folders = Folders::resolve(prog);
    // The data subfolders exist before Td is built and the database is connected.
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    // Exit code 1 when the database cannot be connected; 0 after the ready message.
    if (!td.ConectarBase())
        return 1;
    prompts.info(QStringLiteral("Base de datos lista: ") + td.rutaBase());
    return 0;
}

} // namespace tolvex
