/*
 * Runs the `tolvex cpe` verbs from the command line. It checks every option it can from the
 * arguments alone, then verifies the CUITs, opens the database through a Td, finds the holder's
 * row and hands the work to a GestorCPE built for that holder. The change verbs go to
 * comandoCpeCambio before any of this. While the command runs, ctx.prompts and ctx.td point at
 * locals, and limpiar resets them on each return after they are set. Exit status is 2 for usage or
 * CUIT errors, 1 for a "no" answer, missing data and agency or database errors, and 0 on success.
 */
#include "cpe/cpecli.h"

#include "base/appcontext.h"
#include "base/salida.h"
#include "base/scriptedprompts.h"
#include "cpe/cpecambiocli.h"
#include "cpe/cpedesdecp.h"
#include "cpe/cpegestion.h"
#include "cpe/cpexml.h"
#include "cpe/opcionescli.h"
#include "store/db.h"
#include "store/td.h"
#include "tables/verificacuit.h"

#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <cstdio>

namespace tolvex
{

using namespace cpe;

namespace
{

// Usage text for every verb, printed by uso after the specific problem.
const char *const kUso = "tolvex cpe ultimo --titular CUIT [--sucursal N]\n"
                         "     tolvex cpe autorizar --titular CUIT --desde-cp NUMERO [--sucursal N] "
                         "[--partida \"dd/mm/aaaa hh:mm\"] [--pagador-flete CUIT] [--si] [--pdf ARCHIVO.pdf]\n"
                         "     tolvex cpe consultar --titular CUIT (--ctg N | --numero SSSSS-NNNNNNNN) "
                         "[--pdf ARCHIVO.pdf]\n"
                         "     tolvex cpe anular|arribo|descargado --titular CUIT SSSSS-NNNNNNNN [--si]\n"
                         "     tolvex cpe confirmar --titular CUIT SSSSS-NNNNNNNN --bruto KG --tara KG [--si]\n"
                         "     tolvex cpe rechazar --titular CUIT SSSSS-NNNNNNNN [--observaciones TEXTO] [--si]\n"
                         "     tolvex cpe regreso --titular CUIT SSSSS-NNNNNNNN --km KM "
                         "[--partida \"dd/mm/aaaa hh:mm\"] [--turno TURNO] [--si]\n"
                         "     tolvex cpe listar --titular CUIT [--estado AC]\n"
                         "     tolvex cpe pendientes --titular CUIT\n"
                         "     tolvex cpe resolver --titular CUIT SSSSS-NNNNNNNN\n"
                         "     tolvex cpe desvio|nuevo-destino|modificar --titular CUIT SSSSS-NNNNNNNN ... [--si]\n";

// Reports a command-line mistake on standard error, followed by the usage text, and returns 2, the
// status comandoCpe uses for every malformed call.
int uso(const QString &problema)
{
    std::fprintf(stderr, "%s\nUso: %s", qPrintable(problema), kUso);
    return 2;
}

const QString kFecha = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// An unset date prints as an empty string, so rows lacking a date still print every column; valid
// dates are shown through horaArgentina, with seconds.
QString fecha(const QDateTime &d) { return d.isValid() ? horaArgentina(d).toString(kFecha) : QString(); }

// Prints the fields shown after any operation that yields a CPE id.
void imprimirFila(const FilaCPE &f)
{
    std::printf("Número: %s\n", qPrintable(f.numero()));
    std::printf("CTG: %s\n", qPrintable(f.ctg));
    std::printf("Estado: %s (%s)\n", qPrintable(f.estado), qPrintable(nombreEstado(f.estado)));
    std::printf("Emisión: %s\n", qPrintable(fecha(f.emision)));
    std::printf("Vencimiento: %s\n", qPrintable(fecha(f.vencimiento)));
}

// Writes the agency's PDF where asked; false (and the reason on standard error) when it cannot.
bool guardarPdf(Prompts &prompts, const QByteArray &pdf, const QString &ruta)
{
    // An empty answer is reported as a warning rather than an error, but it still counts as
    // failure.
    if (pdf.isEmpty()) {
        prompts.warning(QStringLiteral("La AFIP no entregó el PDF de esa Carta de Porte Electrónica."));
        return false;
    }
    // A non-empty reason from motivoSalidaRechazada means the path must not be written, so nothing
    // is created.
    if (const QString motivo = motivoSalidaRechazada(ruta); !motivo.isEmpty()) {
        prompts.error(motivo);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) {
        prompts.error(QStringLiteral("No se pudo grabar el archivo ") + ruta);
        return false;
    }
    std::printf("PDF: %s\n", qPrintable(ruta));
    return true;
}

// Argentine local time typed as "dd/mm/aaaa hh:mm".
QDateTime leerPartida(const QString &t)
{
    // The padded form is tried first; the second format accepts a day, month or hour typed without
    // a leading zero.
    QDateTime d = QDateTime::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm"));
    if (!d.isValid())
        d = QDateTime::fromString(t.trimmed(), QStringLiteral("d/M/yyyy H:mm"));
    // The typed wall-clock time is kept and marked as UTC-3, so 10:00 typed means 13:00 UTC.
    // Unparsable text stays invalid, and the caller reports it.
    if (d.isValid())
        d.setOffsetFromUtc(-3 * 3600);
    return d;
}

} // namespace

// Validates everything it can from the arguments before creating prompts or touching the database,
// so a usage error never opens the base.
int comandoCpe(AppContext &ctx, const QStringList &args)
{
    static const QStringList verbos{"ultimo",    "autorizar", "consultar", "anular",  "arribo",     "descargado",
                                    "confirmar", "listar",    "rechazar",  "regreso", "pendientes", "resolver"};
    const QString verbo = args.value(0);
    // desvio, nuevo-destino and modificar go to comandoCpeCambio with args untouched, verb first,
    // before any option is parsed here.
    if (verbo == QLatin1String("desvio") || verbo == QLatin1String("nuevo-destino") ||
        verbo == QLatin1String("modificar"))
        return comandoCpeCambio(ctx, args);
    if (!verbos.contains(verbo))
        return uso(verbo.isEmpty() ? QStringLiteral("Falta la operación.")
                                   : QStringLiteral("Operación desconocida: ") + verbo);

    // Options with a value, flags and at most one plain argument (the CPE number).
    static const QStringList conValor{"--titular", "--sucursal",      "--desde-cp", "--partida", "--pagador-flete",
                                      "--pdf",     "--ctg",           "--numero",   "--bruto",   "--tara",
                                      "--estado",  "--observaciones", "--km",       "--turno"};
    OpcionesCpe opciones;
    // leerOpcionesCpe splits args into values for the names in conValor, the --si flag and the
    // plain number; any problem it returns is a usage error.
    if (const QString problema = leerOpcionesCpe(args, conValor, opciones); !problema.isEmpty())
        return uso(problema);
    const QMap<QString, QString> &op = opciones.valores;
    const bool si = opciones.si;
    const QString &numero = opciones.numero;
    const QString cuit = op.value(QStringLiteral("--titular"));
    // Every verb handled here requires --titular.
    if (cuit.isEmpty())
        return uso(QStringLiteral("Indique el CUIT del titular con --titular."));

    // What each verb takes.
    const bool cambio = verbo == QLatin1String("anular") || verbo == QLatin1String("arribo") ||
                        verbo == QLatin1String("descargado") || verbo == QLatin1String("confirmar") ||
                        verbo == QLatin1String("rechazar") || verbo == QLatin1String("regreso") ||
                        verbo == QLatin1String("resolver");
    int sucursalNum = -1;
    qint64 ordenNum = 0;
    if (cambio) {
        // leerNumeroCPE fills sucursalNum and ordenNum, which the later calls use instead of the
        // text.
        if (!leerNumeroCPE(numero, sucursalNum, ordenNum))
            return uso(numero.isEmpty() ? QStringLiteral("Indique el número de la CPE (SSSSS-NNNNNNNN).")
                                        : QStringLiteral("Número de CPE inválido: ") + numero);
    } else if (!numero.isEmpty()) {
        return uso(QStringLiteral("Argumento de más: ") + numero);
    }
    int bruto = 0, tara = 0;
    if (verbo == QLatin1String("confirmar")) {
        bool ok1 = false, ok2 = false;
        // A missing option reads as an empty string, which fails toInt, so both kilos must be
        // given; no range is checked here.
        bruto = op.value(QStringLiteral("--bruto")).toInt(&ok1);
        tara = op.value(QStringLiteral("--tara")).toInt(&ok2);
        if (!ok1 || !ok2)
            return uso(QStringLiteral("Indique los kilos de descarga con --bruto y --tara."));
    }
    // -1 means not given, and then the holder's sucursal from GestorCPE is used. Accepted values
    // run from 0 to 99999.
    int sucursalOpcion = -1;
    if (op.contains(QStringLiteral("--sucursal"))) {
        bool ok = false;
        sucursalOpcion = op.value(QStringLiteral("--sucursal")).toInt(&ok);
        if (!ok || sucursalOpcion < 0 || sucursalOpcion > 99999)
            return uso(QStringLiteral("Sucursal inválida: ") + op.value(QStringLiteral("--sucursal")));
    }
    qint64 ctg = 0;
    if (verbo == QLatin1String("consultar")) {
        const bool porCtg = op.contains(QStringLiteral("--ctg")), porNumero = op.contains(QStringLiteral("--numero"));
        // porCtg == porNumero is true both when neither option is given and when both are, and
        // either case is rejected.
        if (porCtg == porNumero)
            return uso(QStringLiteral("Indique --ctg o --numero."));
        bool ok = true;
        if (porCtg)
            ctg = op.value(QStringLiteral("--ctg")).toLongLong(&ok);
        else
            ok = leerNumeroCPE(op.value(QStringLiteral("--numero")), sucursalNum, ordenNum);
        // A CTG must be positive, because ctg > 0 later selects consultarCTG over the lookup by
        // number.
        if (!ok || (porCtg && ctg <= 0))
            return uso(QStringLiteral("Número inválido."));
    }
    // Partida defaults to now, and --partida is read only for autorizar and regreso; other verbs
    // ignore the option.
    QDateTime partida = QDateTime::currentDateTimeUtc();
    TransporteCambio regreso;
    if (verbo == QLatin1String("regreso")) {
        bool ok = false;
        regreso.kmRecorrer = op.value(QStringLiteral("--km")).toInt(&ok);
        if (!ok)
            return uso(QStringLiteral("Indique los kilómetros a recorrer con --km."));
        // A blank --turno leaves codigoTurno unset instead of empty, since faltantesTransporte
        // rejects an empty turno that is present.
        if (!op.value(QStringLiteral("--turno")).trimmed().isEmpty())
            regreso.codigoTurno = op.value(QStringLiteral("--turno")).trimmed();
    }
    if (verbo == QLatin1String("autorizar") || verbo == QLatin1String("regreso")) {
        if (verbo == QLatin1String("autorizar") && op.value(QStringLiteral("--desde-cp")).isEmpty())
            return uso(QStringLiteral("Indique la carta de porte con --desde-cp."));
        if (op.contains(QStringLiteral("--partida"))) {
            partida = leerPartida(op.value(QStringLiteral("--partida")));
            if (!partida.isValid())
                return uso(QStringLiteral("Fecha de partida inválida: ") + op.value(QStringLiteral("--partida")));
        }
    }

    // ctx points at these stack objects from here on, so limpiar clears both pointers before every
    // return.
    ConsolePrompts prompts(si);
    ctx.prompts = &prompts;
    const auto limpiar = [&](int status) {
        ctx.prompts = nullptr;
        ctx.td = nullptr;
        return status;
    };
    // Invalid CUITs count as usage errors (2) and are checked before the database is opened.
    if (!VerificaCUIT(prompts, cuit))
        return limpiar(2);
    const QString pagador = op.value(QStringLiteral("--pagador-flete"));
    if (!pagador.isEmpty() && !VerificaCUIT(prompts, pagador))
        return limpiar(2);
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    if (!td.ConectarBase())
        return limpiar(1);

    // The CUIT may be stored with or without dashes, so both forms are searched; digits
    // 20123456789 become 20-12345678-9. With several matches, the lowest TitularID is used.
    const QString d = digitosCUIT(cuit);
    const QString conGuiones = d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.mid(10);
    const QVariant titular = td.db().scalar(QStringLiteral("SELECT TitularID FROM Titulares WHERE TitularCUIT = ? OR "
                                                           "TitularCUIT = ? ORDER BY TitularID LIMIT 1"),
                                            {conGuiones, d});
    if (!titular.isValid()) {
        prompts.warning(QStringLiteral("No hay titulares registrados para ese CUIT."));
        return limpiar(1);
    }

    // GestorCPE and every agency call run inside the try, so Cancelado ends quietly with 1 and an
    // Error is shown through prompts.
    try {
        GestorCPE g(ctx, titular.toLongLong());
        const int sucursal = sucursalOpcion >= 0 ? sucursalOpcion : g.sucursal();
        if (verbo == QLatin1String("listar")) {
            std::printf("Número\tCTG\tEstado\tEmisión\tVencimiento\tPartida\n");
            // --estado is trimmed and upper-cased; without it, an empty filter is passed.
            for (const FilaCPE &f : g.listar(op.value(QStringLiteral("--estado")).trimmed().toUpper()))
                std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", qPrintable(f.numero()), qPrintable(f.ctg), qPrintable(f.estado),
                            qPrintable(fecha(f.emision)), qPrintable(fecha(f.vencimiento)),
                            qPrintable(fecha(f.partida)));
            return limpiar(0);
        }
        if (verbo == QLatin1String("pendientes")) {
            // Writes whose outcome the agency has not told: resolved with "cpe resolver".
            const QList<EnvioAgencia> p = g.pendientes();
            // Only the header or the message prints, and the loop below does nothing when the list
            // is empty.
            if (p.isEmpty())
                prompts.message(QStringLiteral("Información"),
                                QStringLiteral("No hay operaciones pendientes con la AFIP."), Icon::Information);
            else
                std::printf("Número\tOperación\tFecha\tPedido\n");
            for (const EnvioAgencia &e : p)
                std::printf("%s\t%s\t%s\t%s\n", qPrintable(e.referencia), qPrintable(e.operacion),
                            qPrintable(fecha(e.fecha)), qPrintable(e.resumen));
            return limpiar(0);
        }
        if (verbo == QLatin1String("resolver")) {
            std::printf("%s\n", qPrintable(g.resolver(sucursalNum, ordenNum)));
            return limpiar(0);
        }
        if (verbo == QLatin1String("ultimo")) {
            // The next number is the last order number used in that sucursal plus one.
            const qint64 u = g.ultimoNroOrden(sucursal);
            std::printf("Sucursal: %d\n", sucursal);
            std::printf("Último número de orden: %lld\n", static_cast<long long>(u));
            std::printf("Próximo número: %s\n", qPrintable(numeroCPE(sucursal, u + 1)));
            return limpiar(0);
        }
        if (verbo == QLatin1String("autorizar")) {
            const QString cp = op.value(QStringLiteral("--desde-cp"));
            PedidoCPE p = pedidoDesdeCP(td.db(), g.titularID(), cp, sucursal, 1, partida, pagador);
            // Missing data is reported before the agency is asked anything, as one warning listing
            // each item.
            const QStringList falta = faltantes(p.solicitud);
            if (!falta.isEmpty()) {
                prompts.warning(QStringLiteral("Faltan datos para emitir la Carta de Porte Electrónica:\r\n- ") +
                                falta.join(QStringLiteral("\r\n- ")));
                return limpiar(1);
            }
            // comprobarSinPendientes runs before the last number is read; the order number sent is
            // that last number plus one, so a last number of 41 sends 42.
            g.comprobarSinPendientes(sucursal);
            const qint64 siguiente = g.ultimoNroOrden(sucursal) + 1;
            p.solicitud.cabecera.nroOrden = siguiente;
            if (!prompts.askYesNo(QStringLiteral("Atención"),
                                  QStringLiteral("¿Confirma la emisión de la Carta de Porte Electrónica ") +
                                      numeroCPE(sucursal, siguiente) +
                                      QStringLiteral(" con los datos de la carta de "
                                                     "porte ") +
                                      cp.trimmed() + QStringLiteral("?"),
                                  Icon::Question))
                return limpiar(1);
            // The CPE is issued only after a yes. The PDF is fetched afterwards, so a failed save
            // returns 1 although the CPE stays issued.
            const qint64 id = g.autorizar(p.solicitud, p.refs);
            imprimirFila(g.fila(id));
            if (op.contains(QStringLiteral("--pdf")) &&
                !guardarPdf(prompts, g.pdf(id), op.value(QStringLiteral("--pdf"))))
                return limpiar(1);
            return limpiar(0);
        }
        if (verbo == QLatin1String("consultar")) {
            const qint64 id = ctg > 0 ? g.consultarCTG(ctg) : g.consultar(sucursalNum, ordenNum);
            imprimirFila(g.fila(id));
            if (op.contains(QStringLiteral("--pdf")) &&
                !guardarPdf(prompts, g.pdf(id), op.value(QStringLiteral("--pdf"))))
                return limpiar(1);
            return limpiar(0);
        }

        // State changes: the CPE as the agency holds it first (stored when the program lacked it).
        qint64 id = g.buscar(sucursalNum, ordenNum);
        if (id < 0)
            id = g.consultar(sucursalNum, ordenNum);
        const QString n = numeroCPE(sucursalNum, ordenNum);
        QString pregunta;
        // Each question names the CPE. The final else is confirmar, the only change verb left once
        // resolver has returned, and it repeats the kilos.
        if (verbo == QLatin1String("anular"))
            pregunta =
                QStringLiteral("¿Confirma la anulación de la Carta de Porte Electrónica ") + n + QLatin1Char('?');
        else if (verbo == QLatin1String("arribo"))
            pregunta = QStringLiteral("¿Confirma el arribo de la Carta de Porte Electrónica ") + n + QLatin1Char('?');
        else if (verbo == QLatin1String("descargado"))
            pregunta = QStringLiteral("¿Confirma la descarga en destino de la Carta de Porte Electrónica ") + n +
                       QLatin1Char('?');
        else if (verbo == QLatin1String("rechazar"))
            pregunta = QStringLiteral("¿Confirma el rechazo de la Carta de Porte Electrónica ") + n + QLatin1Char('?');
        else if (verbo == QLatin1String("regreso"))
            pregunta = QStringLiteral("¿Confirma el regreso a origen de la Carta de Porte Electrónica ") + n +
                       QLatin1Char('?');
        else
            pregunta = QStringLiteral("¿Confirma definitivamente la Carta de Porte Electrónica ") + n +
                       QStringLiteral(" con %1 kg brutos y %2 kg de tara en la descarga?").arg(bruto).arg(tara);
        // A "no" answer ends with 1 before any change is sent.
        if (!prompts.askYesNo(QStringLiteral("Atención"), pregunta, Icon::Question))
            return limpiar(1);
        if (verbo == QLatin1String("anular"))
            g.anular(id);
        else if (verbo == QLatin1String("arribo"))
            g.confirmarArribo(id);
        else if (verbo == QLatin1String("descargado"))
            g.descargadoDestino(id);
        else if (verbo == QLatin1String("rechazar"))
            g.rechazo(id, op.value(QStringLiteral("--observaciones")));
        else if (verbo == QLatin1String("regreso")) {
            // Transport data is checked only after the question, with partida taken from --partida
            // or the current time.
            regreso.fechaHoraPartida = partida;
            const QStringList falta = faltantesTransporte(regreso);
            if (!falta.isEmpty()) {
                prompts.warning(QStringLiteral("Faltan datos para el regreso a origen:\r\n- ") +
                                falta.join(QStringLiteral("\r\n- ")));
                return limpiar(1);
            }
            g.regresoOrigen(id, regreso);
        } else
            g.confirmacionDefinitiva(id, bruto, tara);
        imprimirFila(g.fila(id));
        return limpiar(0);
    } catch (const Cancelado &) {
        return limpiar(1);
    } catch (const Error &e) {
        prompts.error(e.message());
        return limpiar(1);
    }
}

} // namespace tolvex
