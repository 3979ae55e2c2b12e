/*
 * Turns the editor's values into column and value pairs for table CP and stores them while
 * claiming the waybill's blank, all in one transaction. Number and rate boxes are parsed by entero
 * and tarifa, which throw Rechazo. valoresInvalidosCP runs the same parses in advance so the
 * issuer can refuse before writing files, and GrabarCP catches Rechazo and reports it. A new
 * waybill first claims its blank with a conditional update and then inserts; an existing one is
 * checked, updated, and its blank marked. st.nCPActual changes only after the commit.
 */
#include "waybill/grabarcp.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "store/db.h"
#include "waybill/editorcp.h"

#include <QLocale>
#include <QPair>
#include <limits>

namespace tolvex
{

namespace
{

// Exception type carrying the user message; it is thrown and caught only inside this file.
struct Rechazo {
    QString mensaje;
};

QString rechazo(const QString &campo, const QString &texto)
{
    // Quotes the text as typed, before trimming.
    return QStringLiteral("El valor ingresado en %1 (\"%2\") no es un número válido. La Carta de Porte no se ha "
                          "guardado.")
        .arg(campo, texto);
}

// A whole-number box: empty stores nothing (null).
QVariant entero(const QString &texto, const QString &campo)
{
    // Surrounding spaces are ignored: " 12 " stores 12.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    // Must fit a 32-bit integer: "3000000000" is refused, and so is "1.000", because toLongLong
    // accepts no separators.
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        throw Rechazo{rechazo(campo, texto)};
    return n;
}

// A rate read with the system's number format ("1500,50" where the comma is the decimal
// separator). A text that is not a number, such as the separator alone, is refused.
double tarifa(const QString &texto, const QString &campo)
{
    // Default locale, which follows the system's number format; with group separators rejected,
    // "1.500,50" fails where the comma is the decimal separator.
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // Empty text does not parse, so callers skip empty boxes before calling.
    const double n = loc.toDouble(texto.trimmed(), &ok);
    if (!ok)
        throw Rechazo{rechazo(campo, texto)};
    return n;
}

// Stored as an ISO text date; an invalid date stores null.
QVariant fecha(const QDate &d) { return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(); }

} // namespace

// Mirrors GrabarCP's parses in the same order, so the message returned is the one GrabarCP would
// show first; the parsed values are discarded.
QString valoresInvalidosCP(const ValoresCP &v)
{
    try {
        entero(v.edtKgsEstimados, QStringLiteral("Kgs. Estimados"));
        entero(v.edtPesoBruto, QStringLiteral("Peso Bruto"));
        entero(v.edtPesoTara, QStringLiteral("Peso Tara"));
        entero(v.edtPesoNeto, QStringLiteral("Peso Neto"));
        entero(v.edtKm, QStringLiteral("Km a recorrer"));
        if (!v.edtTarifa.trimmed().isEmpty())
            tarifa(v.edtTarifa, QStringLiteral("Tarifa"));
        if (!v.edtTarRef.trimmed().isEmpty())
            tarifa(v.edtTarRef, QStringLiteral("Tarifa de Referencia"));
    } catch (const Rechazo &r) {
        return r.mensaje;
    }
    return {};
}

bool GrabarCP(Db &db, Prompts &prompts, EditorState &st, const ValoresCP &v)
{
    QList<QPair<QString, QVariant>> cols;
    // The order of appends fixes the order of the column names and of the bound parameters built
    // from them.
    auto put = [&](const char *col, const QVariant &value) { cols.append({QString::fromLatin1(col), value}); };
    try {
        // With no date checked, the loading date is stored as null.
        put("CPFechaCarga", v.chkSinFecha ? QVariant() : fecha(v.dtpFecha));
        put("CPNumero", v.cmbCPNumero);
        put("CPCTG", v.edtCTG);
        put("CPTitularID", BuscarID(db, v.edtTitular, QStringLiteral("Titulares"), QStringLiteral("TitularNombre"),
                                    QStringLiteral("TitularID")));
        const bool anterior = v.modelo == ModeloCP::Anterior;
        // Only the parties of the form model get columns; the others are left unchanged on update
        // and get their defaults on insert.
        for (const DefParte &p : defPartes())
            if (parteDelModelo(v.modelo, p.parte))
                cols.append({QString::fromLatin1(p.columnaCP),
                             BuscarID(db, v.parte(p.parte).nombre, QString::fromLatin1(p.tabla),
                                      QString::fromLatin1(p.nombre), QString::fromLatin1(p.id))});
        put("CPGranoID", BuscarID(db, v.cmbGrano, QStringLiteral("Granos"),
                                  QStringLiteral("GranoAFIPID>0 AND GranoNombre"), QStringLiteral("GranoID")));
        put("CPTipoID",
            BuscarID(db, v.cmbTipo, QStringLiteral("Tipos"), QStringLiteral("TipoNombre"), QStringLiteral("TipoID")));
        put("CPCosecha", v.edtCosecha);
        put("CPContrato", v.edtContrato);
        put("CPPesadaDestino", v.chkPesada ? 1 : 0);
        put("CPKgEstimado", entero(v.edtKgsEstimados, QStringLiteral("Kgs. Estimados")));
        // The quality chosen is stored in both models, so that loading it chooses it again; with
        // neither chosen the stored value stays as it is.
        if (v.rbtConforme)
            put("CPCalidad", 1);
        else if (v.rbtCondicional)
            put("CPCalidad", 0);
        put("CPBruto", entero(v.edtPesoBruto, QStringLiteral("Peso Bruto")));
        put("CPTara", entero(v.edtPesoTara, QStringLiteral("Peso Tara")));
        put("CPNeto", entero(v.edtPesoNeto, QStringLiteral("Peso Neto")));
        put("CPObservaciones", v.edtObservaciones);
        // Origin columns are written only when an origin key is chosen; otherwise an update keeps
        // the stored ones.
        if (v.procedenciaKey) {
            put("CPProcedenciaID", *v.procedenciaKey);
            put("CPProcedenciaLocalidad", v.edtProcedenciaLocalidad);
            put("CPProcedenciaProvincia", v.edtProcedenciaProvincia);
        }
        if (v.destinoKey) {
            put("CPLugarDestinoID", *v.destinoKey);
            put("CPLugarDestinoLocalidad", v.edtLocalidadDestino);
            put("CPLugarDestinoProvincia", v.edtProvinciaDestino);
        }
        put("CPTitularNombre", v.edtTitular);
        put("CPTitularCUIT", v.edtCUIT_Titular);
        put("CPGranoNombre", v.cmbGrano);
        put("CPPagadorFleteID", BuscarID(db, v.cmbPagador, QStringLiteral("Pagadores"), QStringLiteral("PagadorNombre"),
                                         QStringLiteral("PagadorID")));
        put("CPEstablecimiento", v.edtProcedenciaEstablecimiento.trimmed());
        put("CPCamionID", v.edtCamion);
        put("CPAcopladoID", v.edtAcoplado);
        put("CPKm", entero(v.edtKm, QStringLiteral("Km a recorrer")));
        // Freight amounts belong to the earlier model only.
        if (anterior) {
            put("CPFletePagado", v.edtFletePagado);
            put("CPFletePagar", v.edtFleteAPagar);
        }
        // An empty rate box leaves its column out: null on insert, unchanged on update.
        if (!v.edtTarifa.trimmed().isEmpty())
            put("CPTarifa", tarifa(v.edtTarifa, QStringLiteral("Tarifa")));
        if (!v.edtTarRef.trimmed().isEmpty())
            put("CPTarifaReferencia", tarifa(v.edtTarRef, QStringLiteral("Tarifa de Referencia")));
        put("CPArchivoID", v.cpxArchivoID);
        put("CPCTGFechaEmision", st.sCTGFechaEmision);
        put("CPCTGFechaVigenciaDesde", st.sCTGFechaVigenciaDesde);
        put("CPCTGFechaVigenciaHasta", st.sCTGFechaVigenciaHasta);
        put("CPCupoStaFeFecha", fecha(st.dCupoFecha));
        put("CPCupoStaFeNumero", st.sCupoNumero);
    } catch (const Rechazo &r) {
        prompts.message(QStringLiteral("Atención"), r.mensaje, Icon::Warning);
        return false;
    }

    // Two parallel lists, so that name i binds parameter i.
    QStringList names;
    Params params;
    for (const auto &c : cols) {
        names.append(c.first);
        params.append(c.second);
    }

    // The waybill and its blank's mark go in together or not at all.
    Transaction tx(db);
    // -1 marks a waybill not stored yet.
    qint64 id = st.nCPActual;
    if (id == -1) {
        // The blank is claimed only while still unused and still valid: two clerks issuing from one
        // file at once never store two waybills on it, and a blank voided or lost meanwhile is not issued.
        if (db.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoProcesada=1 WHERE CPxArchivoID=? AND "
                                   "IFNULL(CPxArchivoProcesada,0)=0 AND IFNULL(CPxArchivoEstado,-1)=-1"),
                    {v.cpxArchivoID}) != 1) {
            // The claim did not affect exactly one row, because the blank was used, voided or
            // missing. Reports its number and the next usable one in the same file.
            const QString usada =
                db.scalar(QStringLiteral("SELECT CPxArchivoCP FROM CPxArchivo WHERE CPxArchivoID=?"), {v.cpxArchivoID})
                    .toString();
            // Next usable blank: same file, not processed, state -1, lowest ID first.
            const QVariant proxima = db.scalar(
                QStringLiteral("SELECT CPxArchivoCP FROM CPxArchivo WHERE CPxArchivoArchivoCPID=(SELECT "
                               "CPxArchivoArchivoCPID FROM CPxArchivo WHERE CPxArchivoID=?) AND "
                               "IFNULL(CPxArchivoProcesada,0)=0 AND CPxArchivoEstado=-1 ORDER BY CPxArchivoID LIMIT 1"),
                {v.cpxArchivoID});
            QString texto =
                QStringLiteral("La Carta de Porte %1 fue utilizada mientras tanto por otro usuario. La Carta "
                               "de Porte no se ha guardado.")
                    .arg(usada.isEmpty() ? v.cmbCPNumero : usada);
            texto += proxima.isValid() ? QStringLiteral(" La próxima disponible es la %1.").arg(proxima.toString())
                                       : QStringLiteral(" No quedan Cartas de Porte disponibles en ese archivo.");
            prompts.message(QStringLiteral("Atención"), texto, Icon::Warning);
            return false;
        }
        // One placeholder per column.
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks.append(QStringLiteral("?"));
        db.exec(QStringLiteral("INSERT INTO CP (%1) VALUES (%2)")
                    .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                params);
        id = db.lastInsertId();
    } else {
        // The row being edited no longer exists, so nothing is updated.
        if (!db.scalar(QStringLiteral("SELECT CPID FROM CP WHERE CPID=?"), {id}).isValid()) {
            prompts.message(QStringLiteral("Atención"),
                            QStringLiteral("Se ha producido un error al intentar modificar la Carta de Porte"),
                            Icon::Error);
            return false;
        }
        QStringList sets;
        for (const QString &n : names)
            sets.append(n + QStringLiteral("=?"));
        // The ID goes last, matching the WHERE placeholder that follows the SET list.
        params.append(id);
        db.exec(QStringLiteral("UPDATE CP SET %1 WHERE CPID=?").arg(sets.join(QLatin1Char(','))), params);
        // On update the blank is marked without the conditions used when claiming a new one.
        db.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoProcesada=1 WHERE CPxArchivoID=?"), {v.cpxArchivoID});
    }
    tx.commit();
    // Updated only after commit, so a failed store keeps -1 and a retry inserts again.
    st.nCPActual = id;
    return true;
}

} // namespace tolvex
