/*
 * Runs one command-line verb of the program without a window. runCommandLine sets up a diagnostic
 * log that writes through the database helper, then hands the arguments to despachar. despachar
 * picks the verb from the first argument after the program name, builds a fresh program context
 * with contexto, and passes the remaining arguments to that verb's handler. Help and version print
 * and return 0, an unknown verb prints the usage to the error stream and returns 2, and no verb at
 * all returns -1 so the caller can start the desktop program. An exception escaping a verb becomes
 * an error message and exit 1.
 */
#include "shell/cli.h"

#include "afip/afipcli.h"
#include "afip/titularcli.h"
#include "base/appcontext.h"
#include "base/errorreport.h"
#include "base/scriptedprompts.h"
#include "cot/cotcli.h"
#include "cpe/cpecli.h"
#include "ctg/ctgcli.h"
#include "import/importarcli.h"
#include "store/actualizabase.h"
#include "store/td.h"
#include "system/respaldocli.h"
#include "tables/exportarcartascli.h"
#include "waybill/reimpresioncp.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace tolvex
{

namespace
{

// Connects to the database and reports the data folder, the database path and the schema version;
// returns 1 when the connection fails, 0 otherwise.
int init(AppContext &ctx)
{
    ConsolePrompts prompts(true);
    // The prompts and the database helper live on this function's stack, so the pointers stored in
    // ctx point to live objects only while init runs.
    ctx.prompts = &prompts;
    Td td(ctx);
    ctx.td = &td;
    // Checked before connecting because connecting can create the file; afterwards the file would
    // always exist and the message could not tell an opened database from a created one.
    const bool existed = QFile::exists(td.rutaBase());
    if (!td.ConectarBase())
        return 1;
    std::printf("Carpeta de datos: %s\n", qPrintable(ctx.folders.datos));
    std::printf("%s: %s\n", existed ? "Base de datos abierta" : "Base de datos creada", qPrintable(td.rutaBase()));
    // The query runs only after the connection succeeded, reading the version kept in the Estado
    // table.
    std::printf("Versión del esquema: %s\n",
                qPrintable(td.db().scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString()));
    return 0;
}

// The program-wide values of a run without windows: version, settings and folders.
AppContext contexto()
{
    AppContext ctx;
    ctx.version = Td::VersionPrograma();
    // The settings and the data folders are both resolved from the program folder, which is
    // derived from the executable's folder, so every verb of a run sees the same places.
    const QString prog = Folders::carpetaPrograma(QCoreApplication::applicationDirPath());
    ctx.config = Config(prog);
    ctx.folders = Folders::resolve(prog);
    return ctx;
}

// One line per verb, in the order README gives them.
const char *const kUso[] = {
    "tolvex",
    "tolvex --version",
    "tolvex --init",
    "tolvex imprimir NUMERO [--hojas-separadas] [--salida ARCHIVO.pdf] [--ddjj ARCHIVO.pdf [--cordoba]] [--cupo "
    "ARCHIVO.pdf]",
    "tolvex importar [--titular CUIT] [--si] ARCHIVO.pdf...",
    "tolvex cot solicitar NUMERO [--importe 1500,50] [--consumidor-final] [--emisor-tenedor si|no] "
    "[--destinatario-tenedor si|no] [--entrega-origen si|no] [--no-terminado] [--si] [--comprobante ARCHIVO.pdf]",
    "tolvex cot comprobante NUMERO --salida ARCHIVO.pdf",
    "tolvex titular agregar --nombre TEXTO --cuit CUIT [--doble-altura]",
    "tolvex titular listar",
    "tolvex certificado csr --titular CUIT [--regenerar] --salida ARCHIVO.csr",
    "tolvex certificado cargar --titular CUIT ARCHIVO.crt",
    "tolvex certificado firma --titular CUIT [--regenerar]",
    "tolvex certificado estado --titular CUIT",
    "tolvex certificado importar --titular CUIT --llave ARCHIVO.key --certificado ARCHIVO.crt",
    "tolvex respaldo guardar ARCHIVO.tolvex [--si]",
    "tolvex respaldo recuperar ARCHIVO.tolvex [--clave-archivo] [--si]",
    "tolvex verificar",
    "tolvex clave mostrar",
    "tolvex exportar cartas [--campana 2025/2026|--todas] [--anuladas] [--filtro COLUMNA=VALOR]... --salida "
    "ARCHIVO.xlsx",
    "tolvex afip ticket --titular CUIT [--servicio wsctg]",
    "tolvex ctg dummy",
    "tolvex cpe ultimo --titular CUIT [--sucursal N]",
    "tolvex cpe autorizar --titular CUIT --desde-cp NUMERO [--sucursal N] [--partida \"dd/mm/aaaa hh:mm\"] "
    "[--pagador-flete CUIT] [--si] [--pdf ARCHIVO.pdf]",
    "tolvex cpe consultar --titular CUIT (--ctg N | --numero SSSSS-NNNNNNNN) [--pdf ARCHIVO.pdf]",
    "tolvex cpe anular|arribo|descargado --titular CUIT SSSSS-NNNNNNNN [--si]",
    "tolvex cpe confirmar --titular CUIT SSSSS-NNNNNNNN --bruto KG --tara KG [--si]",
    "tolvex cpe rechazar --titular CUIT SSSSS-NNNNNNNN [--observaciones TEXTO] [--si]",
    "tolvex cpe regreso --titular CUIT SSSSS-NNNNNNNN --km KM [--partida \"dd/mm/aaaa hh:mm\"] [--turno TURNO] [--si]",
    "tolvex cpe desvio --titular CUIT SSSSS-NNNNNNNN [--destino CUIT] --lugar-destino NOMBRE [--planta N] --km KM "
    "[--partida \"dd/mm/aaaa hh:mm\"] [--turno TURNO] [--si]",
    "tolvex cpe nuevo-destino --titular CUIT SSSSS-NNNNNNNN [--destino CUIT] --lugar-destino NOMBRE [--destinatario "
    "CUIT] [--planta N] --km KM [--partida \"dd/mm/aaaa hh:mm\"] [--turno TURNO] [--si]",
    "tolvex cpe modificar --titular CUIT SSSSS-NNNNNNNN [--intermediario CUIT] [--remitente CUIT] "
    "[--remitente-secundario2 CUIT] [--corredor CUIT] [--corredor-vendedor CUIT] [--destinatario CUIT] [--destino "
    "CUIT] [--lugar-destino NOMBRE] [--planta N] [--transportista CUIT] [--chofer CUIT] [--grano NOMBRE] [--cosecha "
    "2025/2026] [--bruto KG] [--camion PATENTE] [--acoplado PATENTE] [--km KM] [--observaciones TEXTO] [--si]",
    "tolvex cpe listar --titular CUIT [--estado AC]",
    "tolvex cpe pendientes --titular CUIT",
    "tolvex cpe resolver --titular CUIT SSSSS-NNNNNNNN",
    "tolvex ctg consultar --titular CUIT --desde dd/mm/aaaa [--detalle] [--xlsx ARCHIVO]",
    "tolvex ctg rechazados --titular CUIT [--detalle] [--xlsx ARCHIVO]",
    "tolvex ctg patente --titular CUIT PATENTE [--detalle] [--xlsx ARCHIVO]",
    "tolvex ctg detalle --titular CUIT CTG [--xlsx ARCHIVO]",
    "tolvex ctg anular --titular CUIT CTG --cp NUMERO [--si]",
    "tolvex ctg cambiar-destino --titular CUIT CTG --cp NUMERO --localidad CODIGO --cuit-destino CUIT "
    "--cuit-destinatario CUIT [--km N] [--si]",
    "tolvex ctg constancia --titular CUIT CTG --salida ARCHIVO.pdf [--si]",
};

// Writes the usage header and each line of kUso, indented, to the given stream: standard output
// for help, standard error after an unknown verb.
void imprimirUso(std::FILE *out)
{
    std::fprintf(out, "Uso:\n");
    for (const char *linea : kUso)
        std::fprintf(out, "  %s\n", linea);
}

int despachar(const QStringList &args)
{
    // With no verb, -1 tells the caller to open the desktop program.
    if (args.size() < 2)
        return -1;
    const QString cmd = args.at(1);
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h")) {
        imprimirUso(stdout);
        return 0;
    }
    if (cmd == QLatin1String("--version")) {
        std::printf("%s\n", qPrintable(Td::VersionPrograma()));
        return 0;
    }
    if (cmd == QLatin1String("--init")) {
        AppContext ctx = contexto();
        // Only --init creates the missing folders before connecting; the other verbs take the
        // folders as they find them.
        ctx.folders.createMissing();
        return init(ctx);
    }
    // A verb's own arguments start at index 2: for tolvex importar --si a.pdf, comandoImportar
    // receives the list --si, a.pdf.
    if (cmd == QLatin1String("imprimir")) {
        AppContext ctx = contexto();
        return comandoImprimir(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("cot")) {
        AppContext ctx = contexto();
        return comandoCOT(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("titular")) {
        AppContext ctx = contexto();
        return comandoTitular(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("certificado")) {
        AppContext ctx = contexto();
        return comandoCertificado(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("respaldo")) {
        AppContext ctx = contexto();
        return comandoRespaldo(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("clave")) {
        AppContext ctx = contexto();
        return comandoClave(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("verificar")) {
        AppContext ctx = contexto();
        return comandoVerificar(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("exportar")) {
        AppContext ctx = contexto();
        return comandoExportar(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("afip")) {
        AppContext ctx = contexto();
        return comandoAfip(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("ctg")) {
        AppContext ctx = contexto();
        return comandoCtg(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("cpe")) {
        AppContext ctx = contexto();
        return comandoCpe(ctx, args.mid(2));
    }
    if (cmd == QLatin1String("importar")) {
        AppContext ctx = contexto();
        return comandoImportar(ctx, args.mid(2));
    }
    // Anything else is a mistake of the caller: never start the window for it.
    std::fprintf(stderr, "Verbo u opción desconocida: %s\n", qPrintable(cmd));
    // Exit 2 keeps a mistyped verb apart from the 1 that an uncaught error gives in
    // runCommandLine.
    imprimirUso(stderr);
    return 2;
}

} // namespace

int runCommandLine(const QStringList &args)
{
    // Checked before the context, the database helper and the log are built, so starting the
    // desktop program costs none of them.
    if (args.size() < 2)
        return -1;
    // What the user is not shown goes to the diagnostic log; an error no step caught ends the verb
    // with its message and exit 1, never the program with an abort.
    const AppContext registro = contexto();
    // td is declared before log, so it is destroyed after it: the log's callback writes through td
    // for as long as the log exists.
    Td td(registro);
    ErrorLog log([&td](const QString &texto) { td.GuardaLog(texto); });
    try {
        return despachar(args);
    } catch (...) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(currentErrorText()));
        return 1;
    }
}

} // namespace tolvex
