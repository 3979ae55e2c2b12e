/*
 * Runs the `cpe desvio`, `nuevo-destino` and `modificar` verbs from the command line. The verb
 * picks a TipoCambioCPE and the options it accepts. The number, range, date and CUIT checks all
 * run before the database is opened. Console prompts and a Td are then placed in the context, the
 * owner is found by CUIT, and the CPE is fetched through GestorCPE. Starting values are built as
 * the windows build them, the given options override them, and faltanCambio and a confirmation
 * decide whether the change is sent. ctx holds pointers to the local prompts and Td, so every
 * return after they are set goes through limpiar. Exit codes are 0 for done, 1 for a failure or
 * refusal, and 2 for a wrong argument.
 */
#include "cpe/cpecambiocli.h"

#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "cpe/cambiocpe.h"
#include "cpe/cpegestion.h"
#include "cpe/cpexml.h"
#include "cpe/opcionescli.h"
#include "store/db.h"
#include "store/td.h"
#include "tables/verificacuit.h"

#include <QMap>
#include <cstdio>

namespace tolvex
{

using namespace cpe;

namespace
{

const char *const kUsoCambio =
    "tolvex cpe desvio --titular CUIT SSSSS-NNNNNNNN [--destino CUIT] --lugar-destino NOMBRE [--planta N] --km KM "
    "[--partida \"dd/mm/aaaa hh:mm\"] [--turno TURNO] [--si]\n"
    "     tolvex cpe nuevo-destino --titular CUIT SSSSS-NNNNNNNN [--destino CUIT] --lugar-destino NOMBRE "
    "[--destinatario CUIT] [--planta N] --km KM [--partida \"dd/mm/aaaa hh:mm\"] [--turno TURNO] [--si]\n"
    "     tolvex cpe modificar --titular CUIT SSSSS-NNNNNNNN [--intermediario CUIT] [--remitente CUIT] "
    "[--remitente-secundario2 CUIT] [--corredor CUIT] [--corredor-vendedor CUIT] [--destinatario CUIT] "
    "[--destino CUIT] [--lugar-destino NOMBRE] [--planta N] [--transportista CUIT] [--chofer CUIT] "
    "[--grano NOMBRE] [--cosecha 2025/2026] [--bruto KG] [--camion PATENTE] [--acoplado PATENTE] [--km KM] "
    "[--observaciones TEXTO] [--si]\n";

// Always returns 2, the exit code for a wrong argument.
int uso(const QString &problema)
{
    std::fprintf(stderr, "%s\nUso: %s", qPrintable(problema), kUsoCambio);
    return 2;
}

// The party options by CUIT, and which verbs take them.
struct OpcionParte {
    const char *opcion;
    Parte parte;
    bool enCambioDestino;
};
// Walked twice: first to check each given CUIT's syntax before the database opens, then to resolve
// each CUIT to a table row.
const OpcionParte kOpcionesParte[] = {
    {"--intermediario", Parte::Intermediario, false},
    {"--remitente", Parte::RemitenteComercial, false},
    {"--corredor", Parte::Corredor, false},
    {"--corredor-vendedor", Parte::CorredorVendedor, false},
    {"--destinatario", Parte::Destinatario, true}, // nuevo-destino and modificar
    {"--destino", Parte::Destino, true},
    {"--transportista", Parte::Transportista, false},
    {"--chofer", Parte::Chofer, false},
};

// Argentine local time typed as "dd/mm/aaaa hh:mm".
QDateTime leerPartida(const QString &t)
{
    // Tries the zero-padded form first, then the unpadded one, so "d/M/yyyy H:mm" input such as
    // single-digit days and hours is also accepted.
    QDateTime d = QDateTime::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm"));
    if (!d.isValid())
        d = QDateTime::fromString(t.trimmed(), QStringLiteral("d/M/yyyy H:mm"));
    if (d.isValid())
        d.setOffsetFromUtc(-3 * 3600);
    return d;
}

bool entero(const QString &t, int minimo, int maximo, int &v)
{
    bool ok = false;
    // v is written even when the text is not a number or is out of range, but the function then
    // returns false.
    v = t.trimmed().toInt(&ok);
    return ok && v >= minimo && v <= maximo;
}

// The row of the party table whose CUIT is that one (any separators), -1 when none.
qint64 parteConCuit(Db &db, Parte p, const QString &cuit)
{
    const DefParte &d = defParte(p);
    // Strips dashes and spaces from the stored CUIT and compares it with the typed CUIT's digits,
    // so "NN-NNNNNNNN-N" and "NNNNNNNNNNN" match the same row. On duplicates the lowest id wins.
    const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE replace(replace(%3,'-',''),' ','')=? ORDER "
                                                "BY %1 LIMIT 1")
                                     .arg(QLatin1String(d.id), QLatin1String(d.tabla), QLatin1String(d.cuit)),
                                 {digitosCUIT(cuit)});
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

// A row by its name, as the window's list shows it (case and outer blanks aside); -1 when none.
qint64 porNombre(Db &db, const char *tabla, const char *id, const char *nombre, const QString &texto)
{
    // Table and column names come from the callers' constants, and only the typed name is bound.
    // Duplicate names resolve to the lowest id.
    const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE lower(trim(%3))=lower(?) ORDER BY %1 LIMIT 1")
                                     .arg(QLatin1String(id), QLatin1String(tabla), QLatin1String(nombre)),
                                 {texto.trimmed()});
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

void imprimirFila(const FilaCPE &f)
{
    const auto fecha = [](const QDateTime &d) {
        // Dates are shown in Argentine time, and an invalid date prints as empty.
        return d.isValid() ? horaArgentina(d).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
    };
    std::printf("Número: %s\n", qPrintable(f.numero()));
    std::printf("CTG: %s\n", qPrintable(f.ctg));
    std::printf("Estado: %s (%s)\n", qPrintable(f.estado), qPrintable(nombreEstado(f.estado)));
    std::printf("Emisión: %s\n", qPrintable(fecha(f.emision)));
    std::printf("Vencimiento: %s\n", qPrintable(fecha(f.vencimiento)));
}

} // namespace

int comandoCpeCambio(AppContext &ctx, const QStringList &args)
{
    // With no arguments the verb is empty, and it falls through to the unknown-operation message.
    const QString verbo = args.value(0);
    TipoCambioCPE tipo;
    if (verbo == QLatin1String("desvio"))
        tipo = TipoCambioCPE::Desvio;
    else if (verbo == QLatin1String("nuevo-destino"))
        tipo = TipoCambioCPE::NuevoDestino;
    else if (verbo == QLatin1String("modificar"))
        tipo = TipoCambioCPE::Editar;
    else
        return uso(QStringLiteral("Operación desconocida: ") + verbo);
    const bool editar = tipo == TipoCambioCPE::Editar;

    // What each verb takes: the window's fields, nothing more.
    QStringList conValor{"--titular", "--destino", "--lugar-destino", "--planta", "--km"};
    // Only modificar takes the party, grain, load and remarks options. Only the other verbs take a
    // departure time and a shift.
    if (editar)
        conValor << QStringList{"--intermediario",
                                "--remitente",
                                "--remitente-secundario2",
                                "--corredor",
                                "--corredor-vendedor",
                                "--destinatario",
                                "--transportista",
                                "--chofer",
                                "--grano",
                                "--cosecha",
                                "--bruto",
                                "--camion",
                                "--acoplado",
                                "--observaciones"};
    else
        conValor << QStringList{"--partida", "--turno"};
    // nuevo-destino adds the recipient, which the detour does not take.
    if (tipo == TipoCambioCPE::NuevoDestino)
        conValor << QStringLiteral("--destinatario");
    OpcionesCpe opciones;
    if (const QString problema = leerOpcionesCpe(args, conValor, opciones); !problema.isEmpty())
        return uso(problema);
    const QMap<QString, QString> &op = opciones.valores;
    const bool si = opciones.si;
    const QString &numero = opciones.numero;
    const QString cuit = op.value(QStringLiteral("--titular"));
    if (cuit.isEmpty())
        return uso(QStringLiteral("Indique el CUIT del titular con --titular."));
    int sucursal = 0;
    qint64 orden = 0;
    // Splits "SSSSS-NNNNNNNN" into sucursal and orden, telling a missing number apart from a
    // malformed one.
    if (!leerNumeroCPE(numero, sucursal, orden))
        return uso(numero.isEmpty() ? QStringLiteral("Indique el número de la CPE (SSSSS-NNNNNNNN).")
                                    : QStringLiteral("Número de CPE inválido: ") + numero);
    // Numbers in the window's ranges; anything else is a wrong argument.
    const struct {
        const char *opcion;
        int maximo;
        const char *que;
    } numeros[] = {{"--planta", 999999, "Planta"}, {"--km", 99999, "Kilómetros"}, {"--bruto", 88000, "Peso bruto"}};
    QMap<QString, int> valorNumero;
    for (const auto &n : numeros) {
        const QString o = QLatin1String(n.opcion);
        if (!op.contains(o))
            continue;
        int v = 0;
        if (!entero(op.value(o), 0, n.maximo, v))
            return uso(QStringLiteral("%1 inválido: %2").arg(QLatin1String(n.que), op.value(o)));
        valorNumero.insert(o, v);
    }
    // The departure defaults to the current time at UTC−3. It is used only by the non-edit verbs.
    QDateTime partida = QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600);
    if (op.contains(QStringLiteral("--partida"))) {
        partida = leerPartida(op.value(QStringLiteral("--partida")));
        if (!partida.isValid())
            return uso(QStringLiteral("Fecha de partida inválida: ") + op.value(QStringLiteral("--partida")));
    }

    ConsolePrompts prompts(si);
    // prompts is local, so ctx.prompts must be cleared before returning. limpiar does that and
    // also clears ctx.td, which later points at the local td.
    ctx.prompts = &prompts;
    const auto limpiar = [&](int status) {
        ctx.prompts = nullptr;
        ctx.td = nullptr;
        return status;
    };
    // A malformed CUIT counts as a wrong argument (2), checked before any folder or database work.
    if (!VerificaCUIT(prompts, cuit))
        return limpiar(2);
    for (const OpcionParte &p : kOpcionesParte) {
        const QString c = op.value(QLatin1String(p.opcion));
        if (!c.isEmpty() && !VerificaCUIT(prompts, c))
            return limpiar(2);
    }
    // Missing folders are created before the database connection is opened.
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    if (!td.ConectarBase())
        return limpiar(1);
    Db &db = td.db();
    const QString d = digitosCUIT(cuit);
    // Builds the "NN-NNNNNNNN-N" form so the owner matches whether its CUIT is stored with or
    // without dashes.
    const QString conGuiones = d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.mid(10);
    const QVariant titular = db.scalar(QStringLiteral("SELECT TitularID FROM Titulares WHERE TitularCUIT = ? OR "
                                                      "TitularCUIT = ? ORDER BY TitularID LIMIT 1"),
                                       {conGuiones, d});
    // No row means no owner registered for that CUIT.
    if (!titular.isValid()) {
        prompts.warning(QStringLiteral("No hay titulares registrados para ese CUIT."));
        return limpiar(1);
    }

    try {
        GestorCPE g(ctx, titular.toLongLong());
        // The CPE as the agency holds it first (stored when the program lacked it).
        qint64 id = g.buscar(sucursal, orden);
        if (id < 0)
            id = g.consultar(sucursal, orden);

        // The form's starting values: the edit starts from the whole CPE, a new destination from
        // its destination party only (as the windows do).
        ValoresCambioCPE v = valoresGuardadosCPE(db, id);
        // The non-edit verbs therefore take the place, km and recipient only from the options.
        if (!editar) {
            ValoresCambioCPE nuevo;
            nuevo.partes.insert(Parte::Destino, v.parte(Parte::Destino));
            nuevo.partida = partida;
            nuevo.turno = op.value(QStringLiteral("--turno"));
            v = nuevo;
        }
        // Runs after the starting values are set, so a given party replaces the stored one.
        for (const OpcionParte &p : kOpcionesParte) {
            const QString o = QLatin1String(p.opcion);
            if (!op.contains(o))
                continue;
            const qint64 fila = parteConCuit(db, p.parte, op.value(o));
            if (fila < 0) {
                prompts.warning(QStringLiteral("No hay un %1 con CUIT %2 en la tabla %3.")
                                    .arg(QString::fromUtf8(defParte(p.parte).tipo).toLower(), op.value(o),
                                         QLatin1String(defParte(p.parte).tabla)));
                return limpiar(1);
            }
            v.partes.insert(p.parte, fila);
            // A chosen driver brings his usual plates, unless they are given.
            if (p.parte == Parte::Chofer) {
                const Rows r = db.query(
                    QStringLiteral("SELECT ChoferCamion, ChoferAcoplado FROM Choferes WHERE ChoferID=?"), {fila});
                if (!r.isEmpty() && !r.rows[0][0].toString().trimmed().isEmpty())
                    v.camion = r.rows[0][0].toString().trimmed();
                if (!r.isEmpty() && !r.rows[0][1].toString().trimmed().isEmpty())
                    v.acoplado = r.rows[0][1].toString().trimmed();
            }
        }
        if (op.contains(QStringLiteral("--lugar-destino"))) {
            const QString nombre = op.value(QStringLiteral("--lugar-destino"));
            v.lugarDestinoID = porNombre(db, "LugaresDestino", "LugarDestinoID", "LugarDestinoNombre", nombre);
            if (v.lugarDestinoID < 0) {
                prompts.warning(QStringLiteral("No hay un lugar de destino llamado %1.").arg(nombre.trimmed()));
                return limpiar(1);
            }
            // As in the window: the place brings its plant number.
            v.planta = plantaDeLugar(db, v.lugarDestinoID);
        }
        if (op.contains(QStringLiteral("--grano"))) {
            const QString nombre = op.value(QStringLiteral("--grano"));
            v.granoID = porNombre(db, "Granos", "GranoID", "GranoNombre", nombre);
            if (v.granoID < 0) {
                prompts.warning(QStringLiteral("No hay un grano llamado %1.").arg(nombre.trimmed()));
                return limpiar(1);
            }
        }
        if (valorNumero.contains(QStringLiteral("--planta")))
            v.planta = valorNumero.value(QStringLiteral("--planta"));
        if (valorNumero.contains(QStringLiteral("--km")))
            v.km = valorNumero.value(QStringLiteral("--km"));
        if (valorNumero.contains(QStringLiteral("--bruto")))
            v.bruto = valorNumero.value(QStringLiteral("--bruto"));
        // Copied as typed. Trimming, upper-casing and CUIT parsing happen later in cambiocpe.
        const std::pair<const char *, QString *> textos[] = {{"--cosecha", &v.cosecha},
                                                             {"--camion", &v.camion},
                                                             {"--acoplado", &v.acoplado},
                                                             {"--observaciones", &v.observaciones},
                                                             {"--remitente-secundario2", &v.cuitVentaSecundaria2}};
        for (const auto &[o, campo] : textos)
            if (op.contains(QLatin1String(o)))
                *campo = op.value(QLatin1String(o));

        // Runs the same checks the windows run. Any missing item stops with exit 1 before anything
        // is sent.
        const QStringList falta = faltanCambio(db, tipo, v);
        if (!falta.isEmpty()) {
            prompts.warning(avisoFaltanCambio(tipo, falta));
            return limpiar(1);
        }
        // A declined confirmation exits with 1 and sends nothing.
        if (!prompts.askYesNo(QStringLiteral("Atención"), preguntaCambio(tipo, numeroCPE(sucursal, orden)),
                              Icon::Question))
            return limpiar(1);
        switch (tipo) {
        case TipoCambioCPE::Desvio:
            g.desvio(id, cambioDestinoCPE(v));
            break;
        case TipoCambioCPE::NuevoDestino:
            g.nuevoDestinoDestinatario(id, cambioDestinoCPE(v));
            break;
        case TipoCambioCPE::Editar:
            g.editar(id, edicionCPE(db, v), referenciasCambio(v));
            break;
        // No verb here maps to a return to origin, so this case only completes the switch.
        case TipoCambioCPE::RegresoOrigen:
            break;
        }
        // Prints the CPE row as it stands after the change.
        imprimirFila(g.fila(id));
        return limpiar(0);
    } catch (const Cancelado &) {
        // A cancellation exits with 1 and no message, while an Error is shown before exiting with
        // 1.
        return limpiar(1);
    } catch (const Error &e) {
        prompts.error(e.message());
        return limpiar(1);
    }
}

} // namespace tolvex
