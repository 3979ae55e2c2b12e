/*
 * Runs the `afip ticket` command: it parses the arguments, checks the holder's CUIT, connects to
 * the store, finds the holder under either CUIT spelling, requires a stored digital signature,
 * then asks AdquirirTicket for a ticket and prints where it came from, the service and its expiry.
 * Exit status is 2 for usage errors or a rejected CUIT, 1 for failures and 0 for success. While
 * the command runs, ctx.prompts and ctx.td point at locals of comandoAfip, and salir clears them
 * on the returns that follow the creation of the store.
 */
#include "afip/afipcli.h"

#include "afip/wsaa.h"
#include "base/appcontext.h"
#include "base/error.h"
#include "base/scriptedprompts.h"
#include "store/td.h"
#include "tables/verificacuit.h"

#include <cstdio>

namespace tolvex
{

namespace
{

// Prints the problem and the usage line to stderr and returns 2, the usage-error exit status.
int uso(const QString &problema, const char *linea)
{
    std::fprintf(stderr, "%s\nUso: %s\n", qPrintable(problema), linea);
    return 2;
}

const char *const kUsoTicket = "tolvex afip ticket --titular CUIT [--servicio wsctg]";

// Reports an error that no step caught, as the general error report would.
int fallo(Prompts &prompts, const QString &texto)
{
    prompts.error(texto);
    return 1;
}

} // namespace

int comandoAfip(AppContext &ctx, const QStringList &args)
{
    // value(0) gives an empty string on an empty list, so a bare `afip` reaches the "Falta la
    // operación" branch without indexing out of range.
    if (args.value(0) != QLatin1String("ticket"))
        return uso(args.isEmpty() ? QStringLiteral("Falta la operación.")
                                  : QStringLiteral("Operación desconocida: ") + args.first(),
                   kUsoTicket);
    QString cuit, servicio = QStringLiteral("wsctg");
    // Each option consumes the following argument; repeating an option overwrites the earlier
    // value.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--titular") || a == QLatin1String("--servicio")) {
            if (i + 1 >= args.size())
                return uso(QStringLiteral("Falta el valor después de ") + a + QLatin1Char('.'), kUsoTicket);
            (a == QLatin1String("--titular") ? cuit : servicio) = args.at(++i);
        } else {
            return uso(QStringLiteral("Opción desconocida: ") + a, kUsoTicket);
        }
    }
    if (cuit.isEmpty())
        return uso(QStringLiteral("Indique el CUIT del titular con --titular."), kUsoTicket);
    // The service name must be non-empty and must not contain a space.
    if (servicio.isEmpty() || servicio.contains(QLatin1Char(' ')))
        return uso(QStringLiteral("Servicio inválido: ") + servicio, kUsoTicket);

    ConsolePrompts prompts(false);
    // Installed in the context so that code reached through ctx reports to the console.
    ctx.prompts = &prompts;
    if (!VerificaCUIT(prompts, cuit))
        return 2;
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    // The context must not keep pointers to prompts and td, which are destroyed when this function
    // returns.
    const auto salir = [&](int status) {
        ctx.prompts = nullptr;
        ctx.td = nullptr;
        return status;
    };
    if (!td.ConectarBase())
        return salir(1);

    const QString d = digitosCUIT(cuit);
    // Example: digits 20123456786 become 20-12345678-6; the query matches either spelling and
    // takes the lowest TitularID.
    const QString conGuiones = d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.mid(10);
    const Rows r = td.db().query(QStringLiteral("SELECT TitularCUIT, TitularFirmaDigital FROM Titulares "
                                                "WHERE TitularCUIT = ? OR TitularCUIT = ? ORDER BY TitularID LIMIT 1"),
                                 {conGuiones, d});
    if (r.isEmpty()) {
        prompts.warning(QStringLiteral("No hay titulares registrados para ese CUIT."));
        return salir(1);
    }
    const QString firma = r.value(0, QStringLiteral("TitularFirmaDigital")).toString();
    if (firma.isEmpty()) {
        prompts.error(QStringLiteral("No es posible obtener un CTG sin los certificados digitales correspondientes.\r\n"
                                     "Consulte el manual de usuario para conocer la forma de generarlos.\r\n"
                                     "Proceso cancelado."));
        return salir(1);
    }
    try {
        OrigenTicket origen = OrigenTicket::Ninguno;
        // AdquirirTicket fills origen, which selects the first printed line: WSAA, the tra.ini
        // file, or memory for any other value.
        const Ticket t =
            AdquirirTicket(ctx, r.value(0, QStringLiteral("TitularCUIT")).toString(), firma, servicio, &origen);
        if (!t.isValid())
            return salir(1);
        std::printf("Ticket: %s\n", origen == OrigenTicket::WSAA         ? "nuevo, obtenido de WSAA"
                                    : origen == OrigenTicket::ArchivoTra ? "guardado en tra.ini"
                                                                         : "en memoria");
        std::printf("Servicio: %s\n", qPrintable(servicio));
        // The expiry is converted to local time before printing.
        std::printf("Vence: %s\n",
                    qPrintable(t.expirationTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    } catch (const Error &e) {
        // A thrown Error is shown through the console prompts and ends the command with status 1.
        return salir(fallo(prompts, e.message()));
    }
    return salir(0);
}

} // namespace tolvex
