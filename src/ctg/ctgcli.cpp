/*
 * Implements `tolvex ctg`. comandoCtg sends `dummy` to a status call that needs no holder or
 * ticket, and everything else to comandoCtgAdmin. That function parses the arguments into
 * Opciones, checks which options each operation takes, verifies the CUITs, opens the database,
 * finds the holder by CUIT, obtains an access ticket and passes the built auth to ejecutar.
 * ejecutar runs one operation: the three lists (optionally completed with details through
 * DetallesCTG under a local event loop), one detail, a cancellation or change of destination
 * recorded through EscrituraCTG, or the saved PDF certificate. Exit status is 0 on success, 1 on a
 * failure or refusal, and 2 on a usage error or an invalid CUIT.
 */
#include "ctg/ctgcli.h"

#include "afip/soap.h"
#include "afip/wsaa.h"
#include "base/appcontext.h"
#include "base/error.h"
#include "base/salida.h"
#include "base/scriptedprompts.h"
#include "ctg/adminctg.h"
#include "ctg/ctgservicio.h"
#include "ctg/escrituractg.h"
#include "store/td.h"
#include "tables/exportarexcel.h"
#include "tables/verificacuit.h"

#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace tolvex
{

// Ends with nullptr, where uso's loop stops. Each line starts with "tolvex ctg <operation> ", the
// prefix uso filters on.
const char *const kUsoCtgAdmin[] = {
    "tolvex ctg dummy",
    "tolvex ctg consultar --titular CUIT --desde dd/mm/aaaa [--detalle] [--xlsx ARCHIVO]",
    "tolvex ctg rechazados --titular CUIT [--detalle] [--xlsx ARCHIVO]",
    "tolvex ctg patente --titular CUIT PATENTE [--detalle] [--xlsx ARCHIVO]",
    "tolvex ctg detalle --titular CUIT CTG [--xlsx ARCHIVO]",
    "tolvex ctg anular --titular CUIT CTG --cp NUMERO [--si]",
    "tolvex ctg cambiar-destino --titular CUIT CTG --cp NUMERO --localidad CODIGO --cuit-destino CUIT "
    "--cuit-destinatario CUIT [--km N] [--si]",
    "tolvex ctg constancia --titular CUIT CTG --salida ARCHIVO.pdf [--si]",
    nullptr,
};

namespace
{

// Values are kept as typed; comandoCtgAdmin validates them before ejecutar converts them.
struct Opciones {
    QString operacion;
    QString titular, desde, xlsx, cp, localidad, cuitDestino, cuitDestinatario, km, salida;
    QStringList posicionales;
    bool detalle = false, si = false;
};

int uso(const QString &problema, const QString &operacion)
{
    std::fprintf(stderr, "%s\n", qPrintable(problema));
    // An empty operation prints every line. Otherwise the trailing space in the prefix keeps one
    // operation name from matching a longer one.
    for (int i = 0; kUsoCtgAdmin[i]; ++i)
        if (operacion.isEmpty() ||
            QString::fromUtf8(kUsoCtgAdmin[i]).startsWith(QStringLiteral("tolvex ctg ") + operacion + QLatin1Char(' ')))
            std::fprintf(stderr, "Uso: %s\n", kUsoCtgAdmin[i]);
    // Usage errors exit with 2, apart from the 1 of failures.
    return 2;
}

// The usage line of `tolvex ctg dummy`.
int usoDummy(const QString &problema, const char *linea)
{
    std::fprintf(stderr, "%s\nUso: %s\n", qPrintable(problema), linea);
    return 2;
}

// Standard output gets UTF-8.
void imprimir(const QString &linea) { std::printf("%s\n", linea.toUtf8().constData()); }

void errores(const QList<QString> &l)
{
    // One error per line on standard error, after ctg::conSaltos.
    for (const QString &e : l)
        std::fprintf(stderr, "%s\n", ctg::conSaltos(e).toUtf8().constData());
}

// The table on standard output (tab-separated with a title line) or in a workbook.
int escribirTabla(const Rows &t, const QString &xlsx)
{
    // Every row gets every column, in camposDataAFIP's order and as textoPlanoDataAFIP text,
    // whichever output is chosen.
    const QStringList campos = camposDataAFIP();
    QVector<QStringList> filas;
    for (const QVariantList &r : t.rows) {
        QStringList f;
        for (int c = 0; c < campos.size(); ++c)
            f << textoPlanoDataAFIP(campos[c], r.value(c));
        filas << f;
    }
    // With a workbook, nothing goes to standard output.
    if (!xlsx.isEmpty()) {
        escribirXlsx(xlsx, QStringLiteral("Informe de CTG"), titulosDataAFIP(), filas);
        return 0;
    }
    imprimir(titulosDataAFIP().join(QLatin1Char('\t')));
    for (const QStringList &f : filas)
        imprimir(f.join(QLatin1Char('\t')));
    std::fflush(stdout);
    return 0;
}

// Fills the details of every row, several requests at a time. False (after the message) when a
// request failed.
bool detalles(AppContext &ctx, const ctg::authType &auth, Rows &t, ModoDetalle modo)
{
    // An empty table sends no request.
    if (t.isEmpty())
        return true;
    QStringList ctgs;
    // List index i is row i, so each detail answer lands in the row it was asked for.
    for (int i = 0; i < t.size(); ++i)
        ctgs << t.value(i, QStringLiteral("ctg")).toString();
    // The lambdas below capture t, ok and ctx by reference; this holds because loop.exec keeps
    // this frame alive until terminado.
    DetallesCTG d(ctx.config, auth, consultasSimultaneas(ctx.config));
    QEventLoop loop;
    bool ok = true;
    QObject::connect(&d, &DetallesCTG::detalle, &d, [&](int i, const ctg::consultarDetalleCTGReturnType &r) {
        if (r.consultarDetalleCTGDatos)
            llenarDetalle(t, i, *r.consultarDetalleCTGDatos, modo);
    });
    // The first failure is shown and the rest of the rows stay without details.
    QObject::connect(&d, &DetallesCTG::fallo, &d, [&](int, const FallaCTG &f) {
        ctx.prompts->error(f.mensaje);
        ok = false;
    });
    // Queued, so the quit reaches the running loop even when terminado is emitted inside a
    // callback that the loop is delivering.
    QObject::connect(&d, &DetallesCTG::terminado, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    d.iniciar(ctgs);
    // When the run ended inside iniciar, exec is skipped, as no terminado would follow.
    if (d.activo())
        loop.exec();
    return ok;
}

int ejecutar(AppContext &ctx, const Opciones &o, const ctg::authType &auth)
{
    // One client, built from the configuration, serves every branch below.
    ctg::CTGServicePortType cliente(ctx.config);
    Prompts &prompts = *ctx.prompts;
    const QString &op = o.operacion;
    // The CTG or plate number; empty for the lists that take no positional argument.
    const QString numero = o.posicionales.value(0);

    if (op == QLatin1String("consultar") || op == QLatin1String("rechazados") || op == QLatin1String("patente")) {
        Rows t;
        QList<QString> errs;
        ModoDetalle modo;
        if (op == QLatin1String("consultar")) {
            ctg::consultarCTGRequestType r;
            r.auth = auth;
            r.consultarCTGDatos.fechaEmisionDesde = o.desde;
            const auto res = cliente.consultarCTG(r);
            t = filasConsultaCTG(res);
            errs = res.arrayErrores;
            modo = ModoDetalle::Consulta;
        } else if (op == QLatin1String("rechazados")) {
            ctg::consultarCTGRechazadosRequestType r;
            r.auth = auth;
            const auto res = cliente.consultarCTGRechazados(r);
            t = filasRechazados(res);
            errs = res.arrayErrores;
            modo = ModoDetalle::Rechazados;
        } else {
            ctg::consultarCTGActivosPorPatenteRequestType r;
            r.auth = auth;
            r.patente = numero.toUpper();
            const auto res = cliente.consultarCTGActivosPorPatente(r);
            t = filasPatente(res);
            errs = res.arrayErrores;
            modo = ModoDetalle::Patente;
        }
        // The agency's errors stop the command only when no row came; errors alongside rows are
        // not printed.
        if (!errs.isEmpty() && t.isEmpty()) {
            errores(errs);
            return 1;
        }
        // A failed detail request exits 1 without printing the table.
        if (o.detalle && !detalles(ctx, auth, t, modo))
            return 1;
        return escribirTabla(t, o.xlsx);
    }

    if (op == QLatin1String("detalle")) {
        ctg::consultarDetalleCTGRequestType r;
        r.auth = auth;
        r.ctg = numeroSinPuntos(numero);
        const auto res = cliente.consultarDetalleCTG(r);
        // With no detail, the agency's errors are shown, or a message of our own when it sent
        // none.
        if (!res.consultarDetalleCTGDatos) {
            errores(res.arrayErrores.isEmpty()
                        ? QList<QString>{QStringLiteral("No hay datos para el CTG ") + numero + QLatin1Char('.')}
                        : res.arrayErrores);
            return 1;
        }
        return escribirTabla(filaDetalleCTG(res), o.xlsx);
    }

    if (op == QLatin1String("anular") || op == QLatin1String("cambiar-destino")) {
        const bool anular = op == QLatin1String("anular");
        // Declining the question exits 1 before anything is sent.
        if (!prompts.askYesNo(QStringLiteral("Atención"),
                              anular ? QStringLiteral("¿Confirma la anulación del CTG ") + numero + QStringLiteral("?")
                                     : QStringLiteral("¿Confirma el cambio de Destino y Destinatario a CTG rechazado "
                                                      "con los datos ingresados?")))
            return 1;
        ctg::operacionCTGReturnType res;
        const qint64 nCtg = numeroSinPuntos(numero), nCp = numeroSinPuntos(o.cp);
        // The write is recorded before the request goes out. Each path below then reports its
        // outcome to the record: failure, consulted state, rejection or success.
        ctg::EscrituraCTG registro(ctx.td->db(),
                                   anular ? QStringLiteral("anularCTG")
                                          : QStringLiteral("cambiarDestinoDestinatarioCTGRechazado"),
                                   QStringLiteral("CTG ") + numero,
                                   (anular ? QStringLiteral("Anulación del CTG ")
                                           : QStringLiteral("Cambio de destino y destinatario del CTG ")) +
                                       numero + QStringLiteral(", carta de porte ") + o.cp);
        try {
            if (anular) {
                ctg::anularCTGRequestType r;
                r.auth = auth;
                r.datosAnularCTG.cartaPorte = nCp;
                r.datosAnularCTG.ctg = nCtg;
                res = cliente.anularCTG(r);
            } else {
                ctg::cambiarDestinoDestinatarioCTGRechazadoRequestType r;
                r.auth = auth;
                auto &d = r.datosCambiarDestinoDestinatarioCTGRechazado;
                d.cartaPorte = numeroSinPuntos(o.cp);
                d.ctg = numeroSinPuntos(numero);
                d.codigoLocalidadDestino = o.localidad.toInt();
                d.cuitDestino = digitosCUIT(o.cuitDestino).toLongLong();
                d.cuitDestinatario = digitosCUIT(o.cuitDestinatario).toLongLong();
                // Leaving out --km sends 0.
                d.kmARecorrer = o.km.isEmpty() ? 0 : o.km.toUInt();
                res = cliente.cambiarDestinoDestinatarioCTGRechazado(r);
            }
            ctg::comprobarOperacion(res, nCtg, nCp);
        } catch (const Error &e) {
            QString texto = registro.fallo(e);
            // Only a failure that may have reached the service asks the agency for the CTG's
            // state; other failures are only recorded and shown.
            if (dynamic_cast<const SinRespuesta *>(&e)) {
                // Never sent again: the service tells what it holds now.
                try {
                    const QString estado = ctg::estadoSegunAfip(ctx.config, auth, nCtg);
                    registro.consultada(estado, false);
                    texto += QStringLiteral("\r\n") + estado;
                } catch (const Error &c) {
                    texto += QStringLiteral("\r\nNo se pudo consultar el CTG: ") + c.message();
                }
            }
            prompts.error(texto);
            return 1;
        }
        // No response data means the agency refused. The record keeps all its errors, while the
        // message shows the first, or the empty-answer warning.
        if (!res.datosResponse) {
            registro.rechazada(res.arrayErrores.join(QStringLiteral("\r\n")));
            errores({errorOperacionCTG(anular ? QStringLiteral("de la anulación")
                                              : QStringLiteral("del cambio de Destino y Destinatario"),
                                       res)});
            return 1;
        }
        registro.hecha(QStringLiteral("Código de operación %1").arg(res.datosResponse->codigoOperacion));
        // CRLF becomes LF for the terminal.
        imprimir(mensajeOperacionCTG(anular ? QStringLiteral("Resultado de la anulación de CTG:")
                                            : QStringLiteral("Resultado del cambio de Destino y Destintatario a CTG "
                                                             "rechazado:"),
                                     *res.datosResponse)
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return 0;
    }

    // constancia
    ctg::consultarConstanciaCTGPDFRequestType r;
    // Only `constancia` reaches this point, since every other accepted operation returns above.
    r.auth = auth;
    r.ctg = numeroSinPuntos(numero);
    const auto res = cliente.consultarConstanciaCTGPDF(r);
    // Any agency error means there is no PDF to save.
    if (!res.arrayErrores.isEmpty()) {
        prompts.warning(QStringLiteral("No hay constancia para el CTG seleccionado."));
        errores(res.arrayErrores);
        return 1;
    }
    // An existing file is replaced only after a yes; no exits 1.
    if (QFile::exists(o.salida) &&
        !prompts.askYesNo(QStringLiteral("Confirmar"), QStringLiteral("El archivo \"") + o.salida +
                                                           QStringLiteral("\" ya existe, desea reemplazarlo?")))
        return 1;
    // A non-empty reason from motivoSalidaRechazada stops before anything is written.
    if (const QString motivo = motivoSalidaRechazada(o.salida); !motivo.isEmpty()) {
        prompts.error(motivo);
        return 1;
    }
    // The PDF arrives base64-encoded inside archivo.
    const QByteArray pdf = QByteArray::fromBase64(res.archivo.value_or(QString()).toLatin1());
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile out(o.salida);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        prompts.error(QStringLiteral("No se pudo guardar el archivo ") + o.salida + QLatin1Char('.'));
        return 1;
    }
    return 0;
}

} // namespace

int comandoCtgAdmin(AppContext &ctx, const QStringList &args)
{
    static const QStringList operaciones{QStringLiteral("consultar"), QStringLiteral("rechazados"),
                                         QStringLiteral("patente"),   QStringLiteral("detalle"),
                                         QStringLiteral("anular"),    QStringLiteral("cambiar-destino"),
                                         QStringLiteral("constancia")};
    Opciones o;
    o.operacion = args.value(0);
    // An unknown or missing operation prints every usage line, since the filter passed is empty.
    if (!operaciones.contains(o.operacion))
        return uso(o.operacion.isEmpty() ? QStringLiteral("Falta la operación.")
                                         : QStringLiteral("Operación desconocida: ") + o.operacion,
                   {});
    // Options that take a value, mapped to their fields; a repeated option keeps the last value.
    const QMap<QString, QString *> conValor{
        {QStringLiteral("--titular"), &o.titular},
        {QStringLiteral("--desde"), &o.desde},
        {QStringLiteral("--xlsx"), &o.xlsx},
        {QStringLiteral("--cp"), &o.cp},
        {QStringLiteral("--localidad"), &o.localidad},
        {QStringLiteral("--cuit-destino"), &o.cuitDestino},
        {QStringLiteral("--cuit-destinatario"), &o.cuitDestinatario},
        {QStringLiteral("--km"), &o.km},
        {QStringLiteral("--salida"), &o.salida},
    };
    // Parsing starts after the operation. The word after a value option is taken as its value even
    // when it starts with "--".
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (conValor.contains(a)) {
            if (i + 1 >= args.size())
                return uso(QStringLiteral("Falta el valor después de ") + a + QLatin1Char('.'), o.operacion);
            *conValor.value(a) = args.at(++i);
        } else if (a == QLatin1String("--detalle")) {
            o.detalle = true;
        } else if (a == QLatin1String("--si")) {
            o.si = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return uso(QStringLiteral("Opción desconocida: ") + a, o.operacion);
        } else {
            o.posicionales << a;
        }
    }
    // Which options each operation takes.
    const QString &op = o.operacion;
    // Rules below: --desde exactly for consultar; --xlsx only for the lists and detalle; --detalle
    // only for the three lists; --cp exactly for anular and cambiar-destino; localidad and both
    // destination CUITs required for cambiar-destino and refused elsewhere, with --km optional
    // there; --salida exactly for constancia; --si never for a list.
    const bool lista = op == QLatin1String("consultar") || op == QLatin1String("rechazados") ||
                       op == QLatin1String("patente") || op == QLatin1String("detalle");
    const bool cambiar = op == QLatin1String("cambiar-destino");
    // consultar and rechazados take no positional argument; every other operation takes exactly
    // one.
    const int posicionales = op == QLatin1String("consultar") || op == QLatin1String("rechazados") ? 0 : 1;
    if (o.titular.isEmpty())
        return uso(QStringLiteral("Indique el CUIT del titular con --titular."), op);
    if (o.posicionales.size() != posicionales)
        return uso(posicionales ? QStringLiteral("Indique un solo ") + (op == QLatin1String("patente")
                                                                            ? QStringLiteral("número de patente.")
                                                                            : QStringLiteral("CTG."))
                                : QStringLiteral("Argumento de más: ") + o.posicionales.value(0),
                   op);
    if ((op == QLatin1String("consultar")) != !o.desde.isEmpty() || (!lista && !o.xlsx.isEmpty()) ||
        (o.detalle && (!lista || op == QLatin1String("detalle"))) ||
        ((op == QLatin1String("anular") || cambiar) != !o.cp.isEmpty()) ||
        (!cambiar &&
         (!o.localidad.isEmpty() || !o.cuitDestino.isEmpty() || !o.cuitDestinatario.isEmpty() || !o.km.isEmpty())) ||
        (cambiar && (o.localidad.isEmpty() || o.cuitDestino.isEmpty() || o.cuitDestinatario.isEmpty())) ||
        ((op == QLatin1String("constancia")) != !o.salida.isEmpty()) || (lista && o.si))
        return uso(QStringLiteral("Opciones incorrectas para ") + op + QLatin1Char('.'), op);
    // The date must parse as dd/MM/yyyy, so an impossible day is rejected here and never sent.
    if (op == QLatin1String("consultar") && !QDate::fromString(o.desde, QStringLiteral("dd/MM/yyyy")).isValid())
        return uso(QStringLiteral("Fecha inválida: ") + o.desde + QStringLiteral(" (dd/mm/aaaa)."), op);
    // Accepts digits with optional dots, e.g. "12.345". Empty text, signs and other characters
    // fail.
    auto entero = [](const QString &s) {
        bool ok = false;
        QString(s).remove(QLatin1Char('.')).toULongLong(&ok);
        return ok;
    };
    // For detalle, anular, cambiar-destino and constancia the positional argument is a CTG and
    // must be numeric; a plate is free text.
    if (op != QLatin1String("consultar") && op != QLatin1String("rechazados") && op != QLatin1String("patente") &&
        !entero(o.posicionales.value(0)))
        return uso(QStringLiteral("CTG inválido: ") + o.posicionales.value(0), op);
    if ((!o.cp.isEmpty() && !entero(o.cp)) || (!o.localidad.isEmpty() && !entero(o.localidad)) ||
        (!o.km.isEmpty() && !entero(o.km)))
        return uso(QStringLiteral("Los números de carta de porte, localidad y km llevan solo dígitos."), op);

    // ctx.prompts and ctx.td point at objects of this frame, so every return from here goes
    // through salir, which clears both before returning the status.
    ConsolePrompts prompts(o.si);
    ctx.prompts = &prompts;
    const auto salir = [&](int status) {
        ctx.prompts = nullptr;
        ctx.td = nullptr;
        return status;
    };
    // An invalid holder or destination CUIT exits 2, like the usage errors.
    if (!VerificaCUIT(prompts, o.titular))
        return salir(2);
    for (const QString *c : {&o.cuitDestino, &o.cuitDestinatario})
        if (!c->isEmpty() && !VerificaCUIT(prompts, *c))
            return salir(2);
    // Missing folders are created before the database is opened.
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    if (!td.ConectarBase())
        return salir(1);
    const TitularCTG t = titularPorCUIT(td.db(), o.titular);
    if (!t.encontrado) {
        prompts.warning(QStringLiteral("No hay titulares registrados para ese CUIT."));
        return salir(1);
    }
    // A holder without a digital signature cannot obtain an access ticket, so the command stops
    // here.
    if (t.firma.isEmpty()) {
        prompts.error(QStringLiteral("No es posible utilizar el Administrador de CTG sin los certificados digitales "
                                     "correspondientes.\r\nConsulte el manual de usuario para conocer la forma de "
                                     "generarlos.\r\nProceso cancelado."));
        return salir(1);
    }
    try {
        const Ticket ticket = AdquirirTicket(ctx, t.cuit, t.firma);
        // An invalid ticket exits 1 without running the operation.
        if (!ticket.isValid())
            return salir(1);
        // The auth is built from the ticket's token, sign and represented CUIT, and serves every
        // request of the operation.
        return salir(ejecutar(ctx, o, ctg::autenticacion(ticket.token, ticket.sign, ticket.cuitRepresentado)));
    } catch (const Error &e) {
        prompts.error(e.message());
        return salir(1);
    }
}

int comandoCtg(AppContext &ctx, const QStringList &args)
{
    // Anything other than dummy, including no arguments, goes to the administrator commands.
    if (args.value(0) != QLatin1String("dummy"))
        return comandoCtgAdmin(ctx, args);
    // Only the bare word is accepted; e.g. "dummy x" is reported as "Operación desconocida: dummy
    // x" and exits 2.
    if (args != QStringList{QStringLiteral("dummy")})
        return usoDummy(args.isEmpty() ? QStringLiteral("Falta la operación.")
                                       : QStringLiteral("Operación desconocida: ") + args.join(QLatin1Char(' ')),
                        "tolvex ctg dummy");
    // Used only to show an error; dummy needs no holder, ticket or database.
    ConsolePrompts prompts(false);
    try {
        ctg::CTGServicePortType cliente(ctx.config);
        const ctg::dummyReturnType d = cliente.dummy();
        std::printf("AppServer: %s\nAuthServer: %s\nDbServer: %s\n", qPrintable(d.appserver), qPrintable(d.authserver),
                    qPrintable(d.dbserver));
    } catch (const Error &e) {
        prompts.error(e.message());
        return 1;
    }
    return 0;
}

} // namespace tolvex
