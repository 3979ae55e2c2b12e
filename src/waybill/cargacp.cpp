/*
 * Turns an issued waybill into the values the editor loads, and decides what confirming a party
 * list's text leads to. cargaCP reads the stored row and its report names through leerCPGuardada.
 * In a correction it also copies what belongs to one trip: the CTG and its dates, the number, the
 * weights, the plates, the reference rate and the quota. elegirParte looks the text up in its list
 * and reports the next step, so the caller needs no database logic of its own.
 */
#include "waybill/cargacp.h"

#include "tables/verificacuit.h"

namespace tolvex
{

namespace
{

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// A stored address key: none for an empty column or the add entry's -1.
std::optional<qint64> claveGuardada(const QVariant &k)
{
    // A null, invalid or negative key gives none, so the add entry's -1 reads as "no address"; 42
    // gives 42.
    if (k.isNull() || !k.isValid() || k.toLongLong() < 0)
        return std::nullopt;
    return k.toLongLong();
}

// Only the first ten characters (yyyy-MM-dd) are parsed, so a stored time part after the date is
// ignored; text that does not parse gives an invalid date.
QDate fechaGuardada(const QVariant &v) { return QDate::fromString(texto(v).left(10), Qt::ISODate); }

} // namespace

CargaCP cargaCP(Db &db, qint64 cpid, bool corregir)
{
    CargaCP c;
    const CPGuardada g = leerCPGuardada(db, cpid);
    // Every other field keeps its default, so the editor leaves every control alone.
    if (!g.encontrada)
        return c;
    c.encontrada = true;
    c.corregir = corregir;
    const QVariantMap &cp = g.cp;
    const QVariantMap &rep = g.reporte;
    const auto col = [&cp](const char *n) { return cp.value(QLatin1String(n)); };

    if (corregir) {
        c.ctg = texto(col("CPCTG"));
        c.ctgFechaEmision = texto(col("CPCTGFechaEmision"));
        c.ctgFechaVigenciaDesde = texto(col("CPCTGFechaVigenciaDesde"));
        c.ctgFechaVigenciaHasta = texto(col("CPCTGFechaVigenciaHasta"));
        c.numero = texto(col("CPNumero"));
        c.pesadaDestino = col("CPPesadaDestino").toBool();
        // A load weighed at destination brings only its estimate, and any other load only its
        // three weights; the other set stays empty.
        if (c.pesadaDestino) {
            c.kgsEstimados = texto(col("CPKgEstimado"));
        } else {
            c.pesoBruto = texto(col("CPBruto"));
            c.pesoTara = texto(col("CPTara"));
            c.pesoNeto = texto(col("CPNeto"));
        }
        c.camion = texto(col("CPCamionID"));
        c.acoplado = texto(col("CPAcopladoID"));
    }

    const QDate fecha = fechaGuardada(col("CPFechaCarga"));
    if (fecha.isValid() && fecha > QDate(1899, 12, 30))
        c.fecha = fecha;

    // The first kPartesCopia lists are loaded in both modes, and grain, type and payer after them;
    // the driver is added only when correcting.
    for (int l = 0; l < kPartesCopia; ++l)
        c.nombres[l] = texto(rep.value(columnaReporte(Lista(l))));
    c.cargaChofer = corregir;
    if (corregir)
        c.nombres[LChofer] = texto(rep.value(columnaReporte(LChofer)));
    for (Lista l : {LGrano, LTipo, LPagador})
        c.nombres[l] = texto(rep.value(columnaReporte(l)));

    c.cosecha = texto(rep.value(QStringLiteral("Campaña")));
    c.contrato = texto(rep.value(QStringLiteral("Contrato")));
    c.observaciones = texto(col("CPObservaciones"));
    c.procedencia = claveGuardada(col("CPProcedenciaID"));
    c.establecimiento = texto(col("CPEstablecimiento"));
    c.destino = claveGuardada(col("CPLugarDestinoID"));
    c.km = texto(col("CPKm"));
    c.tarifa = formatoTarifa(col("CPTarifa"));
    if (corregir) {
        c.tarifaReferencia = formatoTarifa(col("CPTarifaReferencia"));
        c.cupoFecha = fechaGuardada(col("CPCupoStaFeFecha"));
        c.cupoNumero = texto(col("CPCupoStaFeNumero"));
    }
    c.pesadaGuardada = col("CPPesadaDestino").toBool();
    // calidadConforme is false both for 0 and for no value; calidad keeps those two cases apart.
    c.calidadConforme = !col("CPCalidad").isNull() && col("CPCalidad").toInt() == 1;
    if (!col("CPCalidad").isNull())
        c.calidad = col("CPCalidad").toInt() == 1;
    c.fletePagado = texto(col("CPFletePagado"));
    c.fletePagar = texto(col("CPFletePagar"));
    return c;
}

EleccionParte elegirParte(Db &db, Lista lista, const QString &t)
{
    EleccionParte e;
    const ListaCP &x = listasCP()[lista];
    // The lookup runs first, so a row whose name matches wins over the "[Agregar...]" entry; empty
    // text is never looked up and stays Vacia.
    const auto fila = t.isEmpty() ? std::nullopt : filaPorNombre(db, x, t);
    if (fila) {
        e.tipo = EleccionParte::Encontrada;
        e.cuit = cuitGuardado(fila->value(x.sCUIT).toString());
        if (lista == LChofer) {
            e.camion = fila->value(QStringLiteral("ChoferCamion")).toString().trimmed();
            e.acoplado = fila->value(QStringLiteral("ChoferAcoplado")).toString().trimmed();
        }
    } else if (t == QLatin1String("[Agregar...]")) {
        e.tipo = EleccionParte::Agregar;
    } else if (!t.isEmpty()) {
        e.tipo = EleccionParte::Preguntar;
    }
    return e;
}

} // namespace tolvex
