#include "system/respaldocli.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/scriptedprompts.h"
#include "store/td.h"
#include "system/respaldo.h"

#include <QFileInfo>
#include <cstdio>

namespace tolvex
{

namespace
{

int uso(const QString &problema)
{
    std::fprintf(stderr, "%s\nUso: tolvex respaldo guardar|recuperar ARCHIVO.tolvex [--si]\n", qPrintable(problema));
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

int recuperar(AppContext &ctx, const QString &archivo)
{
    Prompts &p = *ctx.prompts;
    if (!p.askYesNo(QStringLiteral("Atención"), textos_respaldo::importante, Icon::Warning) ||
        !p.askYesNo(QStringLiteral("Atención"), textos_respaldo::confirma, Icon::Question))
        return 1;
    Respaldo r(ctx);
    try {
        if (!r.recuperar(archivo)) {
            p.warning(r.rechazo());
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
    bool si = false;
    QStringList resto;
    for (const QString &a : args) {
        if (a == QLatin1String("--si"))
            si = true;
        else if (a.startsWith(QLatin1String("--")))
            return uso(QStringLiteral("Opción desconocida: ") + a);
        else
            resto << a;
    }
    if (resto.size() != 2 || (resto.at(0) != QLatin1String("guardar") && resto.at(0) != QLatin1String("recuperar")))
        return uso(QStringLiteral("Indique guardar o recuperar y el archivo de la copia."));
    ConsolePrompts prompts(si);
    ctx.prompts = &prompts;
    ctx.folders.createMissing();
    const QString archivo = QFileInfo(resto.at(1)).absoluteFilePath();
    return resto.at(0) == QLatin1String("guardar") ? guardar(ctx, archivo) : recuperar(ctx, archivo);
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
    const Verificacion v = verificarArchivo(base, ctx.config.databasePassword().toUtf8(), true);
    if (v.ok) {
        std::printf("ok\n");
        return 0;
    }
    std::printf("%s\n", qPrintable(Respaldo::textoDanos(v)));
    for (const QString &m : v.mensajes)
        std::printf("%s\n", qPrintable(m));
    return 1;
}

} // namespace tolvex
