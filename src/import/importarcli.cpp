/*
 * Parses the import command's arguments, then prepares the context the import needs: console
 * prompts, created folders and a connected database. The holder comes either from a CUIT given
 * with --titular or from the one last chosen in the main window, and its id is stored in the
 * context. ImportarCP then runs over the named files without its own confirmation question, and
 * each progress text is printed as a line on standard output. After the import the context's
 * pointers to the stack-held prompts and database are cleared, and the result becomes the exit
 * code.
 */
#include "import/importarcli.h"

#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "import/importarcp.h"
#include "import/importstore.h"
#include "store/td.h"
#include "tables/verificacuit.h"

#include <QFileInfo>
#include <cstdio>

namespace tolvex
{

namespace
{

// Prints the problem and the usage line to standard error and gives 2, the exit code for wrong
// arguments.
int uso(const char *problema)
{
    std::fprintf(stderr, "%s\nUso: tolvex importar [--titular CUIT] [--si] ARCHIVO.pdf...\n", problema);
    return 2;
}

} // namespace

int comandoImportar(AppContext &ctx, const QStringList &args)
{
    bool si = false;
    QString cuit;
    QStringList archivos;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--si")) {
            si = true;
        } else if (a == QLatin1String("--titular")) {
            // --titular needs a following value; the index is moved past it so that the CUIT is
            // not taken as a file name.
            if (++i >= args.size())
                return uso("Falta el CUIT después de --titular.");
            cuit = args.at(i);
        } else if (a.startsWith(QLatin1String("--"))) {
            // Any other word starting with two dashes is rejected as an unknown option rather than
            // read as a file.
            return uso(qPrintable(QStringLiteral("Opción desconocida: ") + a));
        } else {
            // Relative paths are resolved against the current directory, so the import and its
            // messages get full paths.
            archivos << QFileInfo(a).absoluteFilePath();
        }
    }
    if (archivos.isEmpty())
        return uso("Indique los archivos PDF a importar.");

    ConsolePrompts prompts(si);
    ctx.prompts = &prompts;
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    if (!td.ConectarBase())
        return 1;

    TitularActual titular;
    if (!cuit.isEmpty()) {
        if (!VerificaCUIT(prompts, cuit))
            return 2;
        const QString d = digitosCUIT(cuit);
        // Example: the digits 20123456789 become 20-12345678-9, the dashed form in which holders
        // are looked up.
        const QString conGuiones = d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.mid(10);
        const auto r = ImportStore(td.db()).titularPorCUIT(conGuiones);
        if (!r) {
            prompts.warning(QStringLiteral("No hay titulares registrados para ese CUIT. Importación cancelada."));
            return 1;
        }
        titular.id = r->id;
        titular.nombre = r->nombre;
    } else {
        // The holder last chosen in the main window.
        const TitularRegistrado t = ImportStore(td.db()).titularDelEstado();
        titular.id = t.id;
        titular.nombre = t.nombre;
    }
    ctx.nTitular = titular.id;

    ImportarCP imp(ctx);
    imp.confirmar = false; // naming the files on the command line is the confirmation
    // Each text is printed and flushed at once so progress shows while files are read; the empty
    // text sent when clearing the status is skipped.
    imp.alEstado = [](const QString &texto) {
        if (!texto.isEmpty()) {
            std::printf("%s\n", qPrintable(texto));
            std::fflush(stdout);
        }
    };
    const ImportarCP::Resultado r = imp.importar(titular, archivos);
    ctx.prompts = nullptr;
    ctx.td = nullptr;
    // Only a complete import gives 0; a cancelled, stopped or holder-less import gives 1.
    return r == ImportarCP::Resultado::Completo ? 0 : 1;
}

} // namespace tolvex
