#include "shell/ui/desktop.h"

#include "base/appcontext.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "base/ui/qtprompts.h"
#include "shell/ui/tfmain.h"
#include "store/td.h"
#include "system/manual.h"

#include <QFont>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>

namespace tolvex
{

namespace
{

// F1 in any window opens the manual at the section that explains it (the nearest window, from
// the one with the focus outwards, that the manual explains).
class AyudaF1 : public QObject
{
  public:
    AyudaF1(AppContext &ctx, QObject *parent) : QObject(parent), ctx_(ctx) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_F1 || !o->isWidgetType())
            return false;
        for (QWidget *w = static_cast<QWidget *>(o)->window(); w;
             w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
            QString seccion = seccionDeVentana(w->objectName());
            if (seccion.isEmpty())
                seccion = seccionDeVentana(
                    QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1));
            if (!seccion.isEmpty()) {
                abrirManualEn(ctx_, seccion);
                return true;
            }
        }
        abrirManual(ctx_, QStringLiteral("Manual del usuario"));
        return true;
    }

  private:
    AppContext &ctx_;
};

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
    app.installEventFilter(new AyudaF1(ctx, &main));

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
    recordarVentanas(app);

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
