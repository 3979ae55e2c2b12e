#include "waybill/reimpresioncp.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/prompts.h"
#include "app/scriptedprompts.h"
#include "store/db.h"
#include "store/td.h"
#include "waybill/emisioncp.h"
#include "waybill/prepararcp.h"

#include <QFile>
#include <QLocale>
#include <cstdio>

namespace tolvex {

namespace {

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QString nombrePorId(Db &db, const char *tabla, const char *nombre, const char *id, const QVariant &valor)
{
    if (valor.isNull())
        return {};
    return texto(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                               .arg(QLatin1String(nombre), QLatin1String(tabla), QLatin1String(id)),
                           {valor}));
}

QString tarifaTexto(const QVariant &v)
{
    if (v.isNull() || texto(v).isEmpty() || !(v.toDouble() > 0))
        return {};
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v.toDouble(), 'f', 2);
}

} // namespace

qint64 buscarCPPorNumero(Db &db, const QString &numero)
{
    const QVariant id =
        db.scalar(QStringLiteral("SELECT CPID FROM CP WHERE CPNumero=? ORDER BY CPID DESC LIMIT 1"), {numero.trimmed()});
    return id.isValid() && !id.isNull() ? id.toLongLong() : -1;
}

CPCargada cargarCPGuardada(Db &db, qint64 cpid)
{
    CPCargada c;
    const Rows rows = db.query(QStringLiteral("SELECT * FROM CP WHERE CPID=?"), {cpid});
    if (rows.isEmpty())
        return c;
    c.encontrada = true;
    c.cpid = cpid;
    auto col = [&](const char *name) { return rows.value(0, QString::fromLatin1(name)); };
    ValoresCP &v = c.valores;

    v.cmbCPNumero = texto(col("CPNumero"));
    v.cpxArchivoID = col("CPArchivoID").isNull() ? -1 : col("CPArchivoID").toLongLong();
    v.edtCTG = texto(col("CPCTG"));
    if (col("CPPesadaDestino").toBool()) {
        v.chkPesada = true;
        v.edtKgsEstimados = texto(col("CPKgEstimado"));
    } else {
        v.edtPesoBruto = texto(col("CPBruto"));
        v.edtPesoTara = texto(col("CPTara"));
        v.edtPesoNeto = texto(col("CPNeto"));
    }
    const QDate fecha = QDate::fromString(texto(col("CPFechaCarga")).left(10), QStringLiteral("yyyy-MM-dd"));
    if (fecha.isValid())
        v.dtpFecha = fecha;
    else
        v.chkSinFecha = true;

    // The holder as the editor reads it; the copy kept with the waybill when the row is gone.
    c.titularId = col("CPTitularID").isNull() ? -1 : col("CPTitularID").toLongLong();
    const Rows tit = db.query(QStringLiteral("SELECT TitularNombre, TitularCUIT, TitularImagenFirma, "
                                             "TitularDDJJImagenFirma, TitularDDJJAclaracion, TitularDDJJDNI "
                                             "FROM Titulares WHERE TitularID=?"),
                              {c.titularId});
    if (!tit.isEmpty()) {
        const QVariantList &t = tit.rows[0];
        v.edtTitular = texto(t[0]);
        v.edtCUIT_Titular = texto(t[1]);
        v.chkFirma = !t[2].isNull() && !t[2].toByteArray().isEmpty();
        v.chkDDJJ = !t[3].isNull() || !t[4].isNull() || !t[5].isNull();
    } else {
        v.edtTitular = texto(col("CPTitularNombre"));
        v.edtCUIT_Titular = texto(col("CPTitularCUIT"));
    }

    // Parties: the name the stored id has now, and the CUIT of the first row of that name.
    for (const DefParte &p : defPartes()) {
        const QString nombre = nombrePorId(db, p.tabla, p.nombre, p.id, col(p.columnaCP));
        if (nombre.isEmpty())
            continue;
        ParteCP &x = v.parte(p.parte);
        x.nombre = nombre;
        x.cuit = texto(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=? ORDER BY %4 LIMIT 1")
                                     .arg(QLatin1String(p.cuit), QLatin1String(p.tabla), QLatin1String(p.nombre),
                                          QLatin1String(p.id)),
                                 {nombre}));
    }
    v.edtCamion = texto(col("CPCamionID"));
    v.edtAcoplado = texto(col("CPAcopladoID"));

    // The grain keeps the name stored with the waybill.
    v.cmbGrano = texto(col("CPGranoNombre"));
    v.cmbTipo = nombrePorId(db, "Tipos", "TipoNombre", "TipoID", col("CPTipoID"));
    v.edtCosecha = texto(col("CPCosecha"));
    v.edtContrato = texto(col("CPContrato"));
    v.edtObservaciones = texto(col("CPObservaciones"));

    const QVariant proc = col("CPProcedenciaID");
    if (!proc.isNull()) {
        v.procedenciaKey = proc.toLongLong();
        const Rows r = db.query(
            QStringLiteral("SELECT Procedencias.ProcedenciaDireccion, Localidades.LocalidadNombre, "
                           "Provincias.ProvinciaNombre, Procedencias.ProcedenciaEstablecimiento, "
                           "Procedencias.ProcedenciaRENSPA FROM (Procedencias LEFT JOIN Localidades ON "
                           "Procedencias.ProcedenciaLocalidadID = Localidades.LocalidadID) LEFT JOIN Provincias ON "
                           "Localidades.LocalidadProvinciaID = Provincias.ProvinciaAFIPID WHERE ProcedenciaID=?"),
            {proc});
        if (!r.isEmpty()) {
            v.cmbDireccionProcedenciaQ = texto(r.rows[0][0]);
            v.memProcedencia = texto(r.rows[0][0]);
            v.edtProcedenciaLocalidad = texto(r.rows[0][1]);
            v.edtProcedenciaProvincia = texto(r.rows[0][2]);
            c.sRENSPA = texto(r.rows[0][4]);
        }
    }
    v.edtProcedenciaEstablecimiento = texto(col("CPEstablecimiento"));

    const QVariant dest = col("CPLugarDestinoID");
    if (!dest.isNull()) {
        v.destinoKey = dest.toLongLong();
        const Rows r = db.query(
            QStringLiteral("SELECT LugaresDestino.LugarDestinoNombre, Localidades.LocalidadNombre, "
                           "Provincias.ProvinciaNombre FROM (LugaresDestino LEFT JOIN Localidades ON "
                           "LugaresDestino.LugarDestinoLocalidadID = Localidades.LocalidadID) LEFT JOIN Provincias ON "
                           "Localidades.LocalidadProvinciaID = Provincias.ProvinciaAFIPID WHERE LugarDestinoID=?"),
            {dest});
        if (!r.isEmpty()) {
            v.cmbDireccionDestinoQ = texto(r.rows[0][0]);
            v.memDestino = texto(r.rows[0][0]);
            v.edtLocalidadDestino = texto(r.rows[0][1]);
            v.edtProvinciaDestino = texto(r.rows[0][2]);
        }
    }

    v.edtKm = texto(col("CPKm"));
    v.cmbPagador = nombrePorId(db, "Pagadores", "PagadorNombre", "PagadorID", col("CPPagadorFleteID"));
    v.edtTarifa = tarifaTexto(col("CPTarifa"));
    v.edtTarRef = tarifaTexto(col("CPTarifaReferencia"));
    return c;
}

int imprimirCP(AppContext &ctx, const QString &numero, bool hojasSeparadas, const QString &salida)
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
        CPCargada c = cargarCPGuardada(db, cpid);
        c.valores.chkHojasSeparadas = hojasSeparadas;
        const BanderasTitular flags = banderasTitular(db, c.titularId);
        ReporteCP rep = reporteParaTitular(flags);
        const DatosCP datos = PrepararCP(rep, c.valores, db, c.titularId, c.sRENSPA, flags.largo);
        const QStringList escritos = exportarCopiasCP(rep, datos, salida, hojasSeparadas);
        for (const QString &f : escritos)
            std::fprintf(stdout, "%s\n", qPrintable(f));
        return 0;
    } catch (const Error &e) {
        p.message(QStringLiteral("Error"), e.message(), Icon::Error);
        return 1;
    } catch (const DbError &e) {
        p.message(QStringLiteral("Error"), e.message(), Icon::Error);
        return 1;
    }
}

int comandoImprimir(AppContext &ctx, const QStringList &args)
{
    ConsolePrompts prompts(false);
    ctx.prompts = &prompts;
    QString numero, salida;
    bool hojas = false, mal = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--hojas-separadas"))
            hojas = true;
        else if (a == QLatin1String("--salida") && i + 1 < args.size())
            salida = args[++i];
        else if (!a.startsWith(QLatin1String("--")) && numero.isEmpty())
            numero = a;
        else
            mal = true;
    }
    if (mal || numero.isEmpty() || salida.isEmpty()) {
        prompts.message(QStringLiteral("Error"),
                        QStringLiteral("Uso: tolvex imprimir NUMERO [--hojas-separadas] --salida ARCHIVO.pdf"),
                        Icon::Error);
        return 2;
    }
    Td td(ctx);
    ctx.td = &td;
    // The database is opened as it is: a reprint neither creates, upgrades nor writes it.
    if (!QFile::exists(td.rutaBase())) {
        prompts.message(QStringLiteral("Error"), QStringLiteral("No se encontró la base de datos %1.").arg(td.rutaBase()),
                        Icon::Error);
        return 1;
    }
    try {
        td.db().open(td.rutaBase(), ctx.config.databasePassword().toUtf8());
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
    return imprimirCP(ctx, numero, hojas, salida);
}

} // namespace tolvex
