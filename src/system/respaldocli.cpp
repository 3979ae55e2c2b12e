/*
 * Command-line front end for backing up and restoring the database, checking its integrity and
 * printing its recovery key. comandoRespaldo parses the options, installs console prompts built
 * with the --si flag and passes an absolute archive path to guardar or recuperar. Those two drive
 * a Respaldo object and turn its results and Error exceptions into exit codes: 0 on success, 1 on
 * failure or refusal, 2 on a wrong command line. comandoVerificar and comandoClave open
 * tolvex4.mdb directly through ClaveBase, without a Td.
 */
#include "system/respaldocli.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/scriptedprompts.h"
#include "store/clavebase.h"
#include "store/td.h"
#include "system/respaldo.h"

#include <QFileInfo>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace tolvex
{

namespace
{

// Exit code 2 marks a usage mistake, kept apart from 1, which every failed or refused operation
// returns.
int uso(const QString &problema)
{
    std::fprintf(stderr,
                 "%s\nUso: tolvex respaldo guardar ARCHIVO.tolvex [--si]\n"
                 "     tolvex respaldo recuperar ARCHIVO.tolvex [--clave-archivo] [--si]\n",
                 qPrintable(problema));
    return 2;
}

int guardar(AppContext &ctx, const QString &archivo)
{
    Prompts &p = *ctx.prompts;
    Td td(ctx);
    ctx.td = &td;
    if (!QFileInfo::exists(td.rutaBase())) {
        p.error(QStringLiteral("No existe la base de datos %1").arg(td.rutaBase()));
        return 1;
    }
    // The log entry is written before the check, so an attempt is logged even when the user
    // declines to save a damaged database.
    td.GuardaLog(QStringLiteral("Creación de backup"));
    Respaldo r(ctx);
    if (!r.confirmarEstado())
        return 1;
    try {
        r.guardar(archivo);
    } catch (const Error &e) {
        p.error(e.message());
        return 1;
    }
    p.info(textos_respaldo::finalizada);
    return 0;
}

// One line of standard input, not echoed when it is a terminal. The recovery key never travels on
// the command line, where other users and the shell's history could read it.
QString leerClave()
{
    // When stdin is not a terminal, nothing is printed and echo is left alone, so the key can be
    // piped in.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        std::fprintf(stderr, "Clave de recuperación de la copia: ");
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &antes);
        termios sinEco = antes;
        // Only ECHO is cleared; canonical mode stays on, so input still arrives one line at a
        // time.
        sinEco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
    }
    QByteArray linea;
    // Reading stops at a newline or at EOF; empty input gives an empty line.
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        linea += char(c);
    // The saved settings come back before returning; the newline stands in for the Enter key the
    // terminal did not echo.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        std::fprintf(stderr, "\n");
    }
    // trimmed() also drops a trailing '\r' from input typed or piped with CRLF line endings.
    return QString::fromUtf8(linea).trimmed();
}

int recuperar(AppContext &ctx, const QString &archivo, bool conClave)
{
    Prompts &p = *ctx.prompts;
    QByteArray claveArchivo;
    if (conClave) {
        claveArchivo = ClaveBase::desdeRecuperacion(leerClave());
        // An empty result from desdeRecuperacion is reported as no key entered, before any
        // question is asked.
        if (claveArchivo.isEmpty()) {
            p.error(QStringLiteral("No se ingresó la clave de recuperación de la copia."));
            return 1;
        }
    }
    // The second question is asked only after a Yes to the first; either No ends with exit code 1
    // and nothing touched.
    if (!p.askYesNo(QStringLiteral("Atención"), textos_respaldo::importante, Icon::Warning) ||
        !p.askYesNo(QStringLiteral("Atención"), textos_respaldo::confirma, Icon::Question))
        return 1;
    Respaldo r(ctx);
    r.claveArchivo = claveArchivo;
    try {
        if (!r.recuperar(archivo)) {
            p.warning(r.rechazo());
            // The hint about --clave-archivo appears only when the database opened with no known
            // key and no key was given.
            if (r.faltaClave() && !conClave)
                p.warning(QStringLiteral("Si la copia es de otra instalación, indique su clave de recuperación con "
                                         "--clave-archivo (se lee de la entrada estándar)."));
            return 1;
        }
    } catch (const Error &e) {
        p.error(e.message());
        return 1;
    }
    // Opened (and upgraded) as at start; when it does not open the previous database comes back.
    Td td(ctx);
    ctx.td = &td;
    if (td.ConectarBase()) {
        r.confirmarRecuperacion();
        p.info(textos_respaldo::recuperada);
        return 0;
    }
    if (r.volverAnterior())
        p.warning(textos_respaldo::anteriorRestituida);
    else
        p.error(QStringLiteral("La base de datos recuperada no se puede abrir y la anterior no pudo volver. Está "
                               "guardada en %1")
                    .arg(td.rutaBase() + QStringLiteral(".bak")));
    return 1;
}

} // namespace

int comandoRespaldo(AppContext &ctx, const QStringList &args)
{
    bool si = false, conClave = false;
    QStringList resto;
    // Options may come anywhere among the words. Example: "guardar x.tolvex --si" leaves resto =
    // {guardar, x.tolvex} and si = true.
    for (const QString &a : args) {
        if (a == QLatin1String("--si"))
            si = true;
        else if (a == QLatin1String("--clave-archivo"))
            conClave = true;
        else if (a.startsWith(QLatin1String("--")))
            return uso(QStringLiteral("Opción desconocida: ") + a);
        else
            resto << a;
    }
    if (resto.size() != 2 || (resto.at(0) != QLatin1String("guardar") && resto.at(0) != QLatin1String("recuperar")))
        return uso(QStringLiteral("Indique guardar o recuperar y el archivo de la copia."));
    if (conClave && resto.at(0) != QLatin1String("recuperar"))
        return uso(QStringLiteral("--clave-archivo es una opción de recuperar."));
    ConsolePrompts prompts(si);
    ctx.prompts = &prompts;
    ctx.folders.createMissing();
    // The archive path is made absolute against the current directory before any work starts.
    const QString archivo = QFileInfo(resto.at(1)).absoluteFilePath();
    return resto.at(0) == QLatin1String("guardar") ? guardar(ctx, archivo) : recuperar(ctx, archivo, conClave);
}

int comandoVerificar(AppContext &ctx, const QStringList &args)
{
    if (!args.isEmpty()) {
        std::fprintf(stderr, "Uso: tolvex verificar\n");
        return 2;
    }
    const QString base = ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    if (!QFileInfo::exists(base)) {
        std::fprintf(stderr, "No existe la base de datos %s\n", qPrintable(base));
        return 1;
    }
    Verificacion v;
    {
        ClaveBase claves(ctx.config, ctx.folders);
        Db db;
        try {
            claves.abrir(db, base);
            v = verificarBase(db, true);
        } catch (const DbError &e) {
            v.ok = false;
            v.mensajes << e.message();
        }
    }
    if (v.ok) {
        std::printf("ok\n");
        return 0;
    }
    std::printf("%s\n", qPrintable(Respaldo::textoDanos(v)));
    for (const QString &m : v.mensajes)
        std::printf("%s\n", qPrintable(m));
    return 1;
}

int comandoClave(AppContext &ctx, const QStringList &args)
{
    // Exactly one argument, "mostrar", is accepted; anything else is a usage error.
    if (args != QStringList{QStringLiteral("mostrar")}) {
        std::fprintf(stderr, "Uso: tolvex clave mostrar\n");
        return 2;
    }
    ClaveBase claves(ctx.config, ctx.folders);
    const QString base = ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    if (!QFileInfo::exists(base)) {
        std::fprintf(stderr, "No existe la base de datos %s\n", qPrintable(base));
        return 1;
    }
    // A key taken from the configuration is not printed, since the configured password is itself
    // the recovery key.
    if (claves.deConfiguracion()) {
        std::fprintf(stderr, "La base de datos usa la clave de la configuración (Database/Password): esa es su clave "
                             "de recuperación.\n");
        return 1;
    }
    QByteArray clave;
    {
        Db db;
        try {
            clave = claves.abrir(db, base);
        } catch (const DbError &) {
            std::fprintf(stderr, "La base de datos no se abre con la clave de esta instalación.\n");
            return 1;
        }
    }
    // The factory key is refused; the next backup gives the book a key of its own.
    if (clave == ClaveBase::claveAnterior()) {
        std::fprintf(stderr, "La base de datos todavía tiene la clave de fábrica. Recibe una clave propia con la "
                             "próxima copia de seguridad (tolvex respaldo guardar).\n");
        return 1;
    }
    // The key goes to stdout while every message goes to stderr, so the key alone can be captured.
    std::printf("%s\n", qPrintable(ClaveBase::textoRecuperacion(clave)));
    return 0;
}

} // namespace tolvex
