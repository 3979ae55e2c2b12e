/*
 * Runs the COT request and the receipt reprint from the command line. comandoCOT picks the verb
 * and hands the remaining arguments to solicitar or reimprimir. Each of those installs console
 * prompts in the context, parses its options, opens the existing database through abrir and looks
 * the waybill up by number before acting. solicitar refuses a waybill that already has a COT or
 * whose earlier request is still pending, then runs the same request as the window; reimprimir
 * rebuilds the receipt from the stored record. The context keeps pointers to the local prompts and
 * Td, valid only during the call.
 */
#include "cot/cotcli.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/scriptedprompts.h"
#include "cot/cotstore.h"
#include "cot/frcot.h"
#include "cot/solicitudcot.h"
#include "store/db.h"
#include "store/enviosagencia.h"
#include "store/td.h"
#include "tables/consultareportes.h"

#include <QFile>
#include <cstdio>

namespace tolvex
{

namespace
{

// Shown for every argument error and for an unknown verb, always with exit code 2.
const QString kUso = QStringLiteral(
    "Uso: tolvex cot solicitar NUMERO [--importe 1500,50] [--consumidor-final] [--emisor-tenedor si|no] "
    "[--destinatario-tenedor si|no] [--entrega-origen si|no] [--no-terminado] [--si] [--comprobante ARCHIVO.pdf]\n"
    "     tolvex cot comprobante NUMERO --salida ARCHIVO.pdf");

void imprimirValores(const ValoresFrCOT &v)
{
    std::printf("Código único: %s\nNúmero comprobante: %s\nCódigo de integridad: %s\nCarta de Porte: %s\n",
                qPrintable(v.CODIGOUNICO), qPrintable(v.NUMEROCOMPROBANTE), qPrintable(v.CODIGOINTEGRIDAD),
                qPrintable(v.NUMEROREMITO));
    // The COT line is left out when the grant carried no code.
    if (!v.COT.isEmpty())
        std::printf("COT: %s\n", qPrintable(v.COT));
    std::fflush(stdout);
}

// Opens the database as it is (neither created nor upgraded). False after telling why.
bool abrir(AppContext &ctx, Td &td)
{
    Prompts &p = *ctx.prompts;
    if (!QFile::exists(td.rutaBase())) {
        p.message(QStringLiteral("Error"), QStringLiteral("No se encontró la base de datos %1.").arg(td.rutaBase()),
                  Icon::Error);
        return false;
    }
    // A failing tomarUso returns false without a message from this function.
    if (!td.tomarUso())
        return false;
    try {
        td.abrir();
        // A missing RegistroCOT table marks a database the program has not upgraded, where a grant
        // could not be stored.
        if (!td.db().tableExists(QStringLiteral("RegistroCOT"))) {
            p.message(QStringLiteral("Error"),
                      QStringLiteral("La base de datos no está actualizada. Abra el programa una vez antes de "
                                     "solicitar el COT."),
                      Icon::Error);
            return false;
        }
    } catch (const std::exception &) {
        p.message(QStringLiteral("Error"),
                  QStringLiteral("Hay problemas para conectarse a la base de datos, por favor verifique la "
                                 "instalación"),
                  Icon::Error);
        return false;
    }
    return true;
}

// "si" / "no" of an option; nullopt for anything else.
std::optional<bool> siNo(const QString &v)
{
    if (v == QLatin1String("si"))
        return true;
    if (v == QLatin1String("no"))
        return false;
    return std::nullopt;
}

int solicitar(AppContext &ctx, const QStringList &args)
{
    QString numero, comprobante;
    OpcionesCOT o;
    bool si = false, mal = false, tenedorDicho = false;
    // The loop stops at the first bad argument.
    for (int i = 0; i < args.size() && !mal; ++i) {
        const QString &a = args[i];
        // Options that need a value check this first, so --importe or --comprobante given as the
        // last word falls through to the final branch and marks the arguments wrong.
        const bool hayValor = i + 1 < args.size();
        auto opcion = [&](bool &campo) {
            // The value is consumed even when it is neither si nor no, so "--emisor-tenedor tal"
            // counts as one wrong option, not as an option followed by the number.
            const auto v = hayValor ? siNo(args[++i]) : std::nullopt;
            if (v)
                campo = *v;
            else
                mal = true;
        };
        if (a == QLatin1String("--importe") && hayValor)
            o.importe = args[++i];
        else if (a == QLatin1String("--consumidor-final"))
            o.consumidorFinal = true;
        else if (a == QLatin1String("--emisor-tenedor"))
            opcion(o.emisorTenedor);
        else if (a == QLatin1String("--destinatario-tenedor")) {
            opcion(o.destinatarioTenedor);
            // Recorded so that a stated "si" can be told apart from the default after the loop.
            tenedorDicho = true;
        } else if (a == QLatin1String("--entrega-origen"))
            opcion(o.entregaOrigen);
        else if (a == QLatin1String("--no-terminado"))
            o.productoNoTerminado = true;
        else if (a == QLatin1String("--si"))
            si = true;
        else if (a == QLatin1String("--comprobante") && hayValor)
            comprobante = args[++i];
        else if (!a.startsWith(QLatin1String("--")) && numero.isEmpty())
            numero = a;
        else
            mal = true;
    }
    // As in the window, a consumer-final recipient is never a holder.
    if (o.consumidorFinal) {
        // Checked after the loop, so "--destinatario-tenedor si" together with
        // "--consumidor-final" is refused in either order; an explicit "no" or no mention passes.
        if (tenedorDicho && o.destinatarioTenedor)
            mal = true;
        o.destinatarioTenedor = false;
    }
    // Created before the argument check so even the usage error goes through them; the --si flag
    // is handed to them.
    ConsolePrompts prompts(si);
    ctx.prompts = &prompts;
    if (mal || numero.isEmpty()) {
        prompts.message(QStringLiteral("Error"), kUso, Icon::Error);
        return 2;
    }
    Td td(ctx);
    ctx.td = &td;
    if (!abrir(ctx, td))
        return 1;
    try {
        const qint64 cpid = buscarCPPorNumero(td.db(), numero);
        // A negative id means no waybill has that number.
        if (cpid < 0) {
            prompts.message(QStringLiteral("Atención"),
                            QStringLiteral("No existe una Carta de Porte con el número %1.").arg(numero), Icon::Error);
            return 1;
        }
        const DatosCOT d = leerDatosCOT(td.db(), cpid);
        // A positive CPCOTID means a grant is already linked; the message shows "?" for the
        // receipt when its record cannot be read.
        if (d.CPCOTID > 0) {
            const auto reg = leerRegistroCOT(td.db(), d.CPCOTID);
            prompts.message(QStringLiteral("Atención"),
                            QStringLiteral("La Carta de Porte %1 ya tiene COT otorgado (comprobante %2).")
                                .arg(numero, reg ? QString::number(reg->comprobante) : QStringLiteral("?")),
                            Icon::Error);
            return 1;
        }
        // A request whose outcome ARBA never told: --si does not stand for checking it at ARBA.
        for (const EnvioAgencia &pend : envios::pendientes(td.db(), QStringLiteral("COT")))
            if (pend.cpID == cpid) {
                prompts.message(QStringLiteral("Atención"),
                                QStringLiteral("El pedido de COT de la Carta de Porte %1 (archivo %2) quedó pendiente: "
                                               "no se sabe si ARBA lo otorgó.\r\nConsulte en el sitio de ARBA si "
                                               "tiene COT; si no lo tiene, pídalo de nuevo desde la ventana de COT.")
                                    .arg(numero, pend.referencia),
                                Icon::Error);
                return 1;
            }
        SolicitudCOT s(ctx);
        const ResultadoCOT r = s.butCotClick(d, o);
        // Any outcome other than a grant returns 1 without printing values.
        if (r.estado != ResultadoCOT::Estado::Otorgado)
            return 1;
        imprimirValores(r.comprobante);
        if (!comprobante.isEmpty()) {
            // The receipt file is written before the exit code is chosen, so it exists even when
            // the grant got no stored record.
            exportarFrCOT(r.comprobante, comprobante);
            std::printf("%s\n", qPrintable(comprobante));
        }
        // 0 only when the grant was stored with a record id; printed values without a stored
        // record still give 1.
        return r.registroId > 0 ? 0 : 1;
    } catch (const Error &e) {
        prompts.message(QStringLiteral("Error"), e.message(), Icon::Error);
    }
    return 1;
}

int reimprimir(AppContext &ctx, const QStringList &args)
{
    // Built with false, unlike solicitar, which passes its --si flag.
    ConsolePrompts prompts(false);
    ctx.prompts = &prompts;
    QString numero, salida;
    bool mal = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--salida") && i + 1 < args.size())
            salida = args[++i];
        else if (!a.startsWith(QLatin1String("--")) && numero.isEmpty())
            numero = a;
        else
            mal = true;
    }
    // --salida is required: a reprint without an output file is a usage error.
    if (mal || numero.isEmpty() || salida.isEmpty()) {
        prompts.message(QStringLiteral("Error"), kUso, Icon::Error);
        return 2;
    }
    Td td(ctx);
    ctx.td = &td;
    if (!abrir(ctx, td))
        return 1;
    try {
        const qint64 cpid = buscarCPPorNumero(td.db(), numero);
        // A number that matches nothing gives empty data, whose encontrada is false.
        const DatosCOT d = cpid < 0 ? DatosCOT{} : leerDatosCOT(td.db(), cpid);
        if (!d.encontrada) {
            prompts.message(QStringLiteral("Atención"),
                            QStringLiteral("No existe una Carta de Porte con el número %1.").arg(numero), Icon::Error);
            return 1;
        }
        // nullopt both when no COT is linked and when the linked record is missing; both give the
        // same message.
        const auto reg = d.CPCOTID > 0 ? leerRegistroCOT(td.db(), d.CPCOTID) : std::nullopt;
        if (!reg) {
            prompts.message(QStringLiteral("Atención"),
                            QStringLiteral("La Carta de Porte %1 no tiene COT otorgado.").arg(numero), Icon::Error);
            return 1;
        }
        // The receipt is rebuilt from the stored receipt number, hash and code, without asking
        // ARBA again.
        const ValoresFrCOT v = valoresFrCOTReimpresion(d.CPNumero, reg->comprobante, reg->hash, reg->cot);
        exportarFrCOT(v, salida);
        imprimirValores(v);
        std::printf("%s\n", qPrintable(salida));
        return 0;
    } catch (const Error &e) {
        prompts.message(QStringLiteral("Error"), e.message(), Icon::Error);
    }
    return 1;
}

} // namespace

int comandoCOT(AppContext &ctx, const QStringList &args)
{
    // value(0) gives an empty string when nothing follows "cot", which falls to the usage message.
    const QString verbo = args.value(0);
    if (verbo == QLatin1String("solicitar"))
        return solicitar(ctx, args.mid(1));
    if (verbo == QLatin1String("comprobante"))
        return reimprimir(ctx, args.mid(1));
    ConsolePrompts prompts(false);
    prompts.message(QStringLiteral("Error"), kUso, Icon::Error);
    return 2;
}

} // namespace tolvex
