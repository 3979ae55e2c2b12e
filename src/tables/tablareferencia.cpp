/*
 * Builds, once, the selector's list of reference tables. Three helpers build most entries: parte
 * for party tables taken from the party descriptions, conDomicilio for parties that also carry an
 * address and a locality, and soloNombre for name-only lists. crear fills in the drivers' variant,
 * the two place tables and the distances table by hand. Each entry's table and column names feed
 * both its grid query here and the statements TablaStore builds from them.
 */
#include "tables/tablareferencia.h"

#include "tables/partes.h"

namespace tolvex
{

namespace
{

// Table and column names are plain ASCII identifiers, read here as Latin-1.
QString col(const char *c) { return QLatin1String(c); }

// A party table as the waybill's parties describe it; its rows: name, CUIT and key.
TablaReferencia parte(const char *item, Parte p)
{
    const DefParte &d = defParte(p);
    TablaReferencia t;
    // Selector texts carry accented letters such as "Mercados a término", so item is decoded from
    // UTF-8, while identifiers use Latin-1.
    t.item = QString::fromUtf8(item);
    t.ventana = VentanaTabla::CUIT;
    t.tabla = col(d.tabla);
    t.columnaNombre = col(d.nombre);
    t.columnaCUIT = col(d.cuit);
    t.columnaID = col(d.id);
    // arg() replaces both occurrences of %1, so rows are ordered by the name column;
    // Intermediarios gives "SELECT IntermediarioNombre AS Nombre, IntermediarioCUIT AS CUIT,
    // IntermediarioID AS ID FROM Intermediarios ORDER BY IntermediarioNombre".
    t.consulta = QStringLiteral("SELECT %1 AS Nombre, %2 AS CUIT, %3 AS ID FROM %4 ORDER BY %1")
                     .arg(t.columnaNombre, t.columnaCUIT, t.columnaID, t.tabla);
    return t;
}

// A party with an address: its address and locality columns are named after the party
// (DestinatarioNombre: DestinatarioDomicilio, DestinatarioDomicilioLocalidadID).
TablaReferencia conDomicilio(const char *item, Parte p)
{
    TablaReferencia t = parte(item, p);
    // raiz is the name column less its trailing "Nombre": "TransportistaNombre" gives
    // "Transportista", and from it "TransportistaDomicilio" and
    // "TransportistaDomicilioLocalidadID".
    const QString raiz = t.columnaNombre.chopped(int(qstrlen("Nombre")));
    t.ventana = VentanaTabla::CUITAdicionales;
    t.columnaDomicilio = raiz + QLatin1String("Domicilio");
    t.columnaLocalidad = raiz + QLatin1String("DomicilioLocalidadID");
    // The LEFT JOIN keeps parties without a locality, with a NULL Localidad. The party's columns
    // are prefixed with its table in the join and the ordering, since Localidades is in the same
    // statement.
    t.consulta =
        QStringLiteral("SELECT %1 AS Nombre, %2 AS CUIT, %3 AS ID, %4 AS Domicilio, Localidades.LocalidadNombre "
                       "AS Localidad, %5 AS LocalidadID FROM %6 LEFT JOIN Localidades ON %6.%5 = "
                       "Localidades.LocalidadID ORDER BY %6.%1")
            .arg(t.columnaNombre, t.columnaCUIT, t.columnaID, t.columnaDomicilio, t.columnaLocalidad, t.tabla);
    return t;
}

TablaReferencia soloNombre(const char *item, const char *tabla, const char *singular, const char *consulta)
{
    TablaReferencia t;
    t.item = QString::fromUtf8(item);
    t.ventana = VentanaTabla::Granos;
    t.tabla = QLatin1String(tabla);
    // The name and id columns are the singular plus "Nombre" and "ID", so "Grano" gives
    // GranoNombre and GranoID. columnaCUIT stays empty, which TablaStore reads as a list without
    // CUIT.
    t.columnaNombre = QLatin1String(singular) + QLatin1String("Nombre");
    t.columnaID = QLatin1String(singular) + QLatin1String("ID");
    t.consulta = QLatin1String(consulta);
    return t;
}

QVector<TablaReferencia> crear()
{
    QVector<TablaReferencia> v;
    // The push order is the selector's order and differs from the Parte order: Mercado, fourth in
    // Parte, is pushed second to last.
    v << parte("Intermediarios", Parte::Intermediario);
    v << parte("Remitentes comerciales", Parte::RemitenteComercial);
    v << parte("Corredores", Parte::Corredor);
    v << parte("Representantes/Entregadores", Parte::Representante);
    v << conDomicilio("Destinatarios", Parte::Destinatario);
    v << parte("Destinos", Parte::Destino);
    v << conDomicilio("Transportistas", Parte::Transportista);
    // The drivers' window shows every column of the table.
    TablaReferencia choferes = parte("Choferes", Parte::Chofer);
    // The query is replaced after parte(), so the table and column names it set are kept. The
    // window kind changes to Choferes, which makes TablaStore also write the truck and trailer
    // columns.
    choferes.consulta = QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(choferes.tabla, choferes.columnaNombre);
    choferes.ventana = VentanaTabla::Choferes;
    v << choferes;
    // Only grains with an agency code are listed. The Ocultar column shows the flag that
    // TablaStore::ocultarMostrar toggles.
    v << soloNombre("Granos/Especies", "Granos", "Grano",
                    "SELECT GranoNombre AS Nombre, GranoID AS ID, GranoARBAID AS ARBAID, GranoOcultar AS Ocultar "
                    "FROM Granos WHERE GranoAFIPID IS NOT NULL ORDER BY GranoNombre");
    v << soloNombre("Tipos de grano", "Tipos", "Tipo",
                    "SELECT TipoNombre AS Nombre, TipoID AS ID FROM Tipos ORDER BY TipoNombre");

    TablaReferencia proc;
    proc.item = QStringLiteral("Procedencias de los granos");
    proc.ventana = VentanaTabla::Lugares;
    proc.tabla = QStringLiteral("Procedencias");
    // Origins have no name column: the address stands in for it, so the place statements in
    // TablaStore check duplicates by address.
    proc.columnaNombre = QStringLiteral("ProcedenciaDireccion");
    proc.columnaID = QStringLiteral("ProcedenciaID");
    proc.columnaLocalidad = QStringLiteral("ProcedenciaLocalidadID");
    proc.columnaEstablecimiento = QStringLiteral("ProcedenciaEstablecimiento");
    proc.columnaRENSPA = QStringLiteral("ProcedenciaRENSPA");
    proc.columnaCP = QStringLiteral("ProcedenciaCP");
    proc.columnaPlanta = QStringLiteral("ProcedenciaPlanta");
    // Both joins are LEFT JOINs, so origins without a locality, or whose locality matches no
    // province, still appear. Provinces are matched on ProvinciaAFIPID, the key that localities
    // store.
    proc.consulta = QStringLiteral(
        "SELECT Procedencias.ProcedenciaDireccion AS Direccion, Localidades.LocalidadNombre AS Localidad, "
        "Provincias.ProvinciaNombre AS Provincia, Procedencias.ProcedenciaID as ID, Localidades.LocalidadID as "
        "LocalidadID, "
        "Provincias.ProvinciaAFIPID as ProvinciaAFIPID, Procedencias.ProcedenciaEstablecimiento AS Establecimiento, "
        "Procedencias.ProcedenciaRENSPA AS RENSPA, ProcedenciaCP, Procedencias.ProcedenciaPlanta AS Planta FROM "
        "(Procedencias LEFT JOIN Localidades ON "
        "Procedencias.ProcedenciaLocalidadID = Localidades.LocalidadID) LEFT JOIN Provincias ON "
        "Localidades.LocalidadProvinciaID = Provincias.ProvinciaAFIPID ORDER BY Procedencias.ProcedenciaDireccion");
    v << proc;

    TablaReferencia dest;
    dest.item = QStringLiteral("Destinos de los granos");
    dest.ventana = VentanaTabla::Lugares;
    dest.tabla = QStringLiteral("LugaresDestino");
    dest.columnaNombre = QStringLiteral("LugarDestinoNombre");
    dest.columnaID = QStringLiteral("LugarDestinoID");
    dest.columnaLocalidad = QStringLiteral("LugarDestinoLocalidadID");
    dest.columnaCP = QStringLiteral("LugarDestinoCP");
    dest.columnaPlanta = QStringLiteral("LugarDestinoPlanta");
    // '' AS Establecimiento gives destinations an empty establishment column like the one in the
    // origins' grid; this entry sets no establishment or RENSPA column.
    dest.consulta = QStringLiteral(
        "SELECT LugarDestinoNombre AS Direccion, Localidades.LocalidadNombre AS Localidad, "
        "Provincias.ProvinciaNombre AS Provincia, LugarDestinoID as ID, Localidades.LocalidadID as LocalidadID, "
        "Provincias.ProvinciaAFIPID as ProvinciaAFIPID, '' AS Establecimiento, LugarDestinoCP, "
        "LugarDestinoPlanta AS Planta FROM (LugaresDestino "
        "LEFT JOIN Localidades ON LugaresDestino.LugarDestinoLocalidadID = Localidades.LocalidadID) LEFT JOIN "
        "Provincias ON Localidades.LocalidadProvinciaID = Provincias.ProvinciaAFIPID ORDER BY LugarDestinoNombre");
    v << dest;

    v << soloNombre("Pagador del Flete", "Pagadores", "Pagador",
                    "SELECT PagadorNombre AS Nombre, PagadorID AS ID FROM Pagadores ORDER BY PagadorNombre");

    TablaReferencia dist;
    dist.item = QStringLiteral("Tabla de distancias");
    dist.ventana = VentanaTabla::Distancias;
    dist.tabla = QStringLiteral("Distancias");
    dist.columnaID = QStringLiteral("DistanciaID");
    v << dist;

    v << parte("Mercados a término", Parte::Mercado);
    v << parte("Intermediarios de fletes", Parte::IntermediarioFlete);
    return v;
}

} // namespace

const QVector<TablaReferencia> &tablasReferencia()
{
    // Built on the first call and kept until the program ends, so the references TablaStore holds
    // to these entries stay valid.
    static const QVector<TablaReferencia> v = crear();
    return v;
}

} // namespace tolvex
