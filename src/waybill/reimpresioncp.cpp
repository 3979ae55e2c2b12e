/*
 * Rebuilds the editor's values for a stored waybill and prints it from the command line without
 * opening the editor. comandoImprimir parses the arguments and checks that the database file
 * exists. It takes the database for use, opens it and checks that the file has the expected
 * column. It then calls imprimirCP for the waybill copies and imprimirDocumentosCP for the
 * fumigant declaration and the quota form. Both look the waybill up by number and build their
 * values with cargarCPGuardada, which reads the stored row and its report names into a ValoresCP.
 * An Error thrown while loading or writing becomes a message through ctx.prompts and a result of
 * 1.
 */
#include "waybill/reimpresioncp.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/prompts.h"
#include "base/scriptedprompts.h"
#include "store/db.h"
#include "store/td.h"
#include "waybill/documentoscp.h"
#include "waybill/editorcp.h"
#include "waybill/emisioncp.h"
#include "waybill/prepararcp.h"

#include <QFile>
#include <cstdio>

namespace tolvex
{

namespace
{

// A null column reads as an empty string; any other value goes through QVariant::toString.
QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

// When leerCPGuardada finds nothing, the result keeps encontrada false, cpid and titularId at -1
// and every value at its default.
CPCargada cargarCPGuardada(Db &db, qint64 cpid)
{
    CPCargada c;
    const CPGuardada g = leerCPGuardada(db, cpid);
    if (!g.encontrada)
        return c;
    c.encontrada = true;
    c.cpid = cpid;
    // col reads a column of the stored waybill row by name; nombre reads the name the stored
    // report gives an entry of a list, empty when null.
    auto col = [&](const char *name) { return g.cp.value(QString::fromLatin1(name)); };
    auto nombre = [&](Lista l) { return texto(g.reporte.value(columnaReporte(l))); };
    ValoresCP &v = c.valores;

    // 1: the number, CTG and weights of the waybill itself.
    v.cmbCPNumero = texto(col("CPNumero"));
    // -1 when the waybill has no file link; this id is also what the model query below is bound
    // to.
    v.cpxArchivoID = col("CPArchivoID").isNull() ? -1 : col("CPArchivoID").toLongLong();
    v.edtCTG = texto(col("CPCTG"));
    // When weighed at destination, only the estimated kilos are restored and gross, tare and net
    // stay empty; otherwise those three are restored and the estimate stays empty.
    if (col("CPPesadaDestino").toBool()) {
        v.chkPesada = true;
        v.edtKgsEstimados = texto(col("CPKgEstimado"));
    } else {
        v.edtPesoBruto = texto(col("CPBruto"));
        v.edtPesoTara = texto(col("CPTara"));
        v.edtPesoNeto = texto(col("CPNeto"));
    }
    // 2
    const QDate fecha = QDate::fromString(texto(col("CPFechaCarga")).left(10), Qt::ISODate);
    // A date that does not parse, or one not later than the cut-off in the code, ticks chkSinFecha
    // and leaves dtpFecha unset.
    if (fecha.isValid() && fecha > QDate(1899, 12, 30))
        v.dtpFecha = fecha;
    else
        v.chkSinFecha = true;

    // The holder as the editor reads it; the copy kept with the waybill when the row is gone.
    c.titularId = col("CPTitularID").isNull() ? -1 : col("CPTitularID").toLongLong();
    // The holder's current name and CUIT win when the lookup finds the row; the signature and
    // declaration options are taken from the lookup in either case.
    const TitularEditor t = leerTitularEditor(db, c.titularId);
    v.edtTitular = t.encontrado ? t.nombre : texto(col("CPTitularNombre"));
    v.edtCUIT_Titular = t.encontrado ? t.cuit : texto(col("CPTitularCUIT"));
    v.chkFirma = t.tieneFirma;
    v.chkDDJJ = t.tieneDDJJ;

    // 3-4: each party by the name the reports give it, its CUIT from the first row of that name.
    for (int l = 0; l <= LChofer; ++l) {
        const QString n = nombre(Lista(l));
        if (n.isEmpty())
            continue;
        // filaPorNombre finds a row of that name in the list's table, and the CUIT is read from
        // the column the list names as sCUIT.
        const auto fila = filaPorNombre(db, listasCP()[l], n);
        if (!fila)
            continue; // no longer in the list: printed empty, as the editor leaves it unselected
        v.partes[l] = {n, texto(fila->value(listasCP()[l].sCUIT))};
    }
    v.edtCamion = texto(col("CPCamionID"));
    v.edtAcoplado = texto(col("CPAcopladoID"));

    // 5. The grain keeps its stored name even when it is no longer offered in the editor.
    v.cmbGrano = nombre(LGrano).isEmpty() ? texto(col("CPGranoNombre")) : nombre(LGrano);
    v.cmbTipo = nombre(LTipo);
    v.edtCosecha = texto(g.reporte.value(QStringLiteral("Campaña")));
    v.edtContrato = texto(g.reporte.value(QStringLiteral("Contrato")));
    // 6: neither quality option is restored.  7
    v.edtObservaciones = texto(col("CPObservaciones"));

    // 8-9: the addresses as if chosen in their lists.
    if (!col("CPProcedenciaID").isNull()) {
        v.procedenciaKey = col("CPProcedenciaID").toLongLong();
        const DireccionCP d = leerProcedencia(db, *v.procedenciaKey);
        v.cmbDireccionProcedenciaQ = v.memProcedencia = d.direccion;
        v.edtProcedenciaLocalidad = d.localidad;
        v.edtProcedenciaProvincia = d.provincia;
        c.sRENSPA = d.renspa;
    }
    // The establishment comes from the waybill row whether or not an origin address is stored.
    v.edtProcedenciaEstablecimiento = texto(col("CPEstablecimiento"));
    if (!col("CPLugarDestinoID").isNull()) {
        v.destinoKey = col("CPLugarDestinoID").toLongLong();
        const DireccionCP d = leerLugarDestino(db, *v.destinoKey);
        v.cmbDireccionDestinoQ = v.memDestino = d.direccion;
        v.edtLocalidadDestino = d.localidad;
        v.edtProvinciaDestino = d.provincia;
    }

    // 10-11
    v.edtKm = texto(col("CPKm"));
    v.cmbPagador = nombre(LPagador);
    // Both rates go through formatoTarifa, so they show as the editor shows them.
    v.edtTarifa = formatoTarifa(col("CPTarifa"));
    v.edtTarRef = formatoTarifa(col("CPTarifaReferencia"));

    // A blank of the earlier form model prints on that form, with the quality and the freight
    // boxes as its editor restores them.
    const Rows modelo = db.query(QStringLiteral("SELECT a.ArchivoCPModelo FROM CPxArchivo x JOIN ArchivosCP a ON "
                                                "a.ArchivoCPID=x.CPxArchivoArchivoCPID WHERE x.CPxArchivoID=?"),
                                 {v.cpxArchivoID});
    // Any stored model other than "201707" switches to the earlier form; no row, as with no file
    // link, keeps the model ValoresCP starts with.
    if (!modelo.isEmpty() && modelo.rows[0][0].toString() != QLatin1String("201707")) {
        v.modelo = ModeloCP::Anterior;
        // On the earlier form the declaration option is left unticked even when the holder has
        // one.
        v.chkDDJJ = false;
        // Conforme only when CPCalidad is exactly 1; null or any other value selects condicional,
        // so exactly one of the two options is set.
        const bool conforme = !col("CPCalidad").isNull() && col("CPCalidad").toInt() == 1;
        v.rbtConforme = conforme;
        v.rbtCondicional = !conforme;
        v.edtFletePagado = texto(col("CPFletePagado"));
        v.edtFleteAPagar = texto(col("CPFletePagar"));
        // Parties that the earlier model has no boxes for are emptied, so none of their values
        // reach its pages.
        for (const DefParte &d : defPartes())
            if (!parteDelModelo(v.modelo, d.parte))
                v.parte(d.parte) = {};
    }
    return c;
}

// Writes the copies of the waybill to salida, through the earlier-form exporter or through the
// current layout prepared by PrepararCP, and prints each written path on its own line on standard
// output.
int imprimirCP(AppContext &ctx, const QString &numero, bool hojasSeparadas, const QString &salida)
{
    // The caller must have set ctx.prompts and ctx.td; comandoImprimir sets both before calling.
    Prompts &p = *ctx.prompts;
    Db &db = ctx.td->db();
    try {
        const qint64 cpid = buscarCPPorNumero(db, numero);
        // A negative id means that no waybill has this number.
        if (cpid < 0) {
            p.message(QStringLiteral("Atención"),
                      QStringLiteral("No existe una Carta de Porte con el número %1.").arg(numero), Icon::Error);
            return 1;
        }
        CPCargada c = cargarCPGuardada(db, cpid);
        // The separate-sheets choice comes from the command line, not from the stored row.
        c.valores.chkHojasSeparadas = hojasSeparadas;
        const BanderasTitular flags = banderasTitular(db, c.titularId);
        QStringList escritos;
        if (c.valores.modelo == ModeloCP::Anterior) {
            escritos = exportarCopiasCPAnterior(db, c.titularId, flags, c.valores, salida);
        } else {
            // rep is a local copy, so the 7-point holder box PrepararCP may set affects this print
            // only.
            ReporteCP rep = reporteParaTitular(flags);
            const DatosCP datos = PrepararCP(rep, c.valores, db, c.titularId, c.sRENSPA, flags.largo);
            escritos = exportarCopiasCP(rep, datos, salida, hojasSeparadas);
        }
        for (const QString &f : escritos)
            std::fprintf(stdout, "%s\n", qPrintable(f));
        return 0;
    } catch (const Error &e) {
        p.message(QStringLiteral("Error"), e.message(), Icon::Error);
        return 1;
    }
}

// Each document is written only when its path is not empty, and its path is then printed on
// standard output; with both paths empty nothing is written and the result is 0.
int imprimirDocumentosCP(AppContext &ctx, const QString &numero, const QString &ddjj, bool cordoba, const QString &cupo)
{
    Prompts &p = *ctx.prompts;
    Db &db = ctx.td->db();
    try {
        const qint64 cpid = buscarCPPorNumero(db, numero);
        if (cpid < 0) {
            p.message(QStringLiteral("Atención"),
                      QStringLiteral("No existe una Carta de Porte con el número %1.").arg(numero), Icon::Error);
            return 1;
        }
        const CPCargada c = cargarCPGuardada(db, cpid);
        if (!ddjj.isEmpty()) {
            // Logos need both the --cordoba flag and an origin that procedenciaCordoba accepts.
            const bool logos = cordoba && procedenciaCordoba(c.valores);
            escribirArchivoCP(ddjj, pdfDocumentoCP(frDDJJ304(logos), datosDDJJ(db, c.valores, c.titularId, logos)));
            std::fprintf(stdout, "%s\n", qPrintable(ddjj));
        }
        if (!cupo.isEmpty()) {
            // The quota date and number are read straight from the CP row, since the loaded values
            // do not carry them.
            const Rows r =
                db.query(QStringLiteral("SELECT CPCupoStaFeFecha, CPCupoStaFeNumero FROM CP WHERE CPID=?"), {cpid});
            QDate fecha;
            QString numeroCupo;
            if (!r.isEmpty()) {
                // Same rule as for the loading date: only the first ten characters count, and a
                // date not later than the cut-off counts as none.
                const QDate f = QDate::fromString(texto(r.rows[0][0]).left(10), Qt::ISODate);
                if (f.isValid() && f > QDate(1899, 12, 30))
                    fecha = f;
                numeroCupo = texto(r.rows[0][1]);
            }
            // With no row or no usable date the date falls back to today; with no row the quota
            // number also stays empty.
            if (!fecha.isValid())
                fecha = QDate::currentDate(); // what the quota dialog offers
            escribirArchivoCP(cupo, pdfDocumentoCP(repFACD(), datosFACD(c.valores, fecha, numeroCupo)));
            std::fprintf(stdout, "%s\n", qPrintable(cupo));
        }
        return 0;
    } catch (const Error &e) {
        p.message(QStringLiteral("Error"), e.message(), Icon::Error);
        return 1;
    }
}

// Returns 2 for wrong usage and 1 when the database cannot be used or a print fails. Otherwise it
// returns 0. ctx.prompts and ctx.td are pointed at objects local to this function, so they hold
// only while it runs.
int comandoImprimir(AppContext &ctx, const QStringList &args)
{
    ConsolePrompts prompts(false);
    ctx.prompts = &prompts;
    QString numero, salida, ddjj, cupo;
    bool hojas = false, mal = false, cordoba = false;
    // An unknown option, a second bare number, or --salida, --ddjj or --cupo given last with no
    // value all fall to the last branch and mark the call as wrong.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--hojas-separadas"))
            hojas = true;
        else if (a == QLatin1String("--salida") && i + 1 < args.size())
            salida = args[++i];
        else if (a == QLatin1String("--ddjj") && i + 1 < args.size())
            ddjj = args[++i];
        else if (a == QLatin1String("--cupo") && i + 1 < args.size())
            cupo = args[++i];
        else if (a == QLatin1String("--cordoba"))
            cordoba = true;
        else if (!a.startsWith(QLatin1String("--")) && numero.isEmpty())
            numero = a;
        else
            mal = true;
    }
    // At least one output file is needed; --hojas-separadas needs --salida and --cordoba needs
    // --ddjj. Example: "imprimir 123 --cordoba --cupo c.pdf" returns 2 because --ddjj is missing.
    if (mal || numero.isEmpty() || (salida.isEmpty() && ddjj.isEmpty() && cupo.isEmpty()) ||
        (hojas && salida.isEmpty()) || (cordoba && ddjj.isEmpty())) {
        prompts.message(QStringLiteral("Error"),
                        QStringLiteral("Uso: tolvex imprimir NUMERO [--hojas-separadas] [--salida ARCHIVO.pdf] "
                                       "[--ddjj ARCHIVO.pdf [--cordoba]] [--cupo ARCHIVO.pdf]"),
                        Icon::Error);
        return 2;
    }
    Td td(ctx);
    ctx.td = &td;
    // The database is opened as it is: a reprint neither creates, upgrades nor writes it.
    if (!QFile::exists(td.rutaBase())) {
        prompts.message(QStringLiteral("Error"),
                        QStringLiteral("No se encontró la base de datos %1.").arg(td.rutaBase()), Icon::Error);
        return 1;
    }
    // When the database cannot be taken for use the command ends with 1 and no message from this
    // function.
    if (!td.tomarUso())
        return 1;
    try {
        td.abrir();
        // This column is the one checked to decide whether the file is up to date; an older file
        // is refused, not upgraded.
        if (!td.db().hasColumn(QStringLiteral("Titulares"), QStringLiteral("TitularDobleAltura"))) {
            prompts.message(QStringLiteral("Error"),
                            QStringLiteral("La base de datos no está actualizada. Abra el programa una vez antes de "
                                           "reimprimir."),
                            Icon::Error);
            return 1;
        }
    } catch (const std::exception &) {
        prompts.message(QStringLiteral("Error"),
                        QStringLiteral("Hay problemas para conectarse a la base de datos, por favor verifique la "
                                       "instalación"),
                        Icon::Error);
        return 1;
    }
    // Copies go first; when they fail, the declaration and quota form are not attempted.
    if (!salida.isEmpty()) {
        const int r = imprimirCP(ctx, numero, hojas, salida);
        if (r != 0)
            return r;
    }
    // Only --salida was given, so there is nothing more to write.
    if (ddjj.isEmpty() && cupo.isEmpty())
        return 0;
    return imprimirDocumentosCP(ctx, numero, ddjj, cordoba, cupo);
}

} // namespace tolvex
