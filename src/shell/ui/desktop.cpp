#include "shell/ui/desktop.h"

#include "base/appcontext.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "base/ui/qtprompts.h"
#include "shell/ui/tfmain.h"
#include "store/td.h"

#include <QFont>
#include <QScopeGuard>
#include <QScreen>

namespace tolvex
{

namespace
{

int ejecutar(TolvexApplication &app, QtPrompts &prompts)
{
    AppContext ctx;
    ctx.prompts = &prompts;

    // FormCreate: version and folders.
    ctx.version = Td::VersionPrograma();
    const QString prog = Folders::carpetaPrograma(QCoreApplication::applicationDirPath());
    ctx.config = Config(prog);
    ctx.folders = Folders::resolve(prog);
    ctx.folders.createMissing();

    // Start order: data module, main window, then the CTG client module (it has no state of its
    // own yet that the windows share).
    Td td(ctx);
    ctx.td = &td;
    // The general error report keeps failing statements in the diagnostic log.
    ErrorLog log([&td](const QString &texto) { td.GuardaLog(texto); });
    TFMain main(ctx);
    prompts.setParent(&main);
    // The prompts outlive the main window, whichever way this ends.
    const auto sinPadre = qScopeGuard([&prompts] { prompts.setParent(nullptr); });

    // Without a window manager (a bare X server) maximising does nothing: take the screen.
    if (QScreen *screen = main.screen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    bool ok = false;
    runAction(&prompts, [&] { ok = main.FormShow(); });
    if (!ok)
        return 1;
    // Start-up timing (bench/): the window drawn once, then the program ends.
    if (qEnvironmentVariableIsSet("TOLVEX_SALIR_AL_MOSTRAR")) {
        QCoreApplication::processEvents();
        return 0;
    }
    main.ComprobarActualizaciones();
    return app.exec();
}

} // namespace

int runDesktop(int argc, char **argv)
{
    // The barcode library is linked into the program: there is nothing to load before the
    // first window.
    TolvexApplication app(argc, argv);
    aplicarAspecto(app);
    // The application title (not a display name: that would be appended to every caption).
    QApplication::setApplicationName(QStringLiteral("Tolvex 4 Administrador de Cartas de Porte"));
    QApplication::setOrganizationName(QStringLiteral("Surcanda"));

    QtPrompts prompts;
    app.setPrompts(&prompts);
    // An error no window caught ends the start with its message, never the program with an abort.
    try {
        return ejecutar(app, prompts);
    } catch (...) {
        reportCurrentException(&prompts);
        return 1;
    }
}

} // namespace tolvex
