#include "tables/tablareferencia.h"

namespace tolvex
{

namespace
{

TablaReferencia parte(const char *item, const char *tabla, const char *singular, const char *consulta)
{
    TablaReferencia t;
    t.item = QString::fromUtf8(item);
    t.ventana = VentanaTabla::CUIT;
    t.tabla = QLatin1String(tabla);
    t.columnaNombre = QLatin1String(singular) + QLatin1String("Nombre");
    t.columnaCUIT = QLatin1String(singular) + QLatin1String("CUIT");
    t.columnaID = QLatin1String(singular) + QLatin1String("ID");
    t.consulta = QLatin1String(consulta);
    return t;
}

TablaReferencia conDomicilio(TablaReferencia t, const char *singular)
{
    t.ventana = VentanaTabla::CUITAdicionales;
    t.columnaDomicilio = QLatin1String(singular) + QLatin1String("Domicilio");
    t.columnaLocalidad = QLatin1String(singular) + QLatin1String("DomicilioLocalidadID");
    return t;
}

TablaReferencia soloNombre(const char *item, const char *tabla, const char *singular, const char *consulta)
{
    TablaReferencia t = parte(item, tabla, singular, consulta);
    t.ventana = VentanaTabla::Granos;
    t.columnaCUIT.clear();
    return t;
}

QVector<TablaReferencia> crear()
{
    QVector<TablaReferencia> v;
    v << parte("Intermediarios", "Intermediarios", "Intermediario",
               "SELECT Intermediarios.IntermediarioNombre AS Nombre, Intermediarios.IntermediarioCUIT AS CUIT, "
               "Intermediarios.IntermediarioID AS ID FROM Intermediarios ORDER BY Intermediarios.IntermediarioNombre");
    v << parte("Remitentes comerciales", "RemitentesComerciales", "Remitente",
               "SELECT RemitenteNombre AS Nombre, RemitenteCUIT AS CUIT, RemitenteID AS ID FROM RemitentesComerciales "
               "ORDER BY RemitenteNombre");
    v << parte("Corredores", "Corredores", "Corredor",
               "SELECT CorredorNombre AS Nombre, CorredorCUIT AS CUIT, CorredorID AS ID FROM Corredores "
               "ORDER BY CorredorNombre");
    v << parte("Representantes/Entregadores", "Representantes", "Representante",
               "SELECT RepresentanteNombre AS Nombre, RepresentanteCUIT AS CUIT, RepresentanteID AS ID "
               "FROM Representantes ORDER BY RepresentanteNombre");
    v << conDomicilio(parte("Destinatarios", "Destinatarios", "Destinatario",
                            "SELECT DestinatarioNombre AS Nombre, DestinatarioCUIT AS CUIT, DestinatarioID AS ID, "
                            "DestinatarioDomicilio AS Domicilio, Localidades.LocalidadNombre AS Localidad, "
                            "DestinatarioDomicilioLocalidadID AS LocalidadID FROM Destinatarios LEFT JOIN Localidades "
                            "ON Destinatarios.DestinatarioDomicilioLocalidadID = Localidades.LocalidadID "
                            "ORDER BY Destinatarios.DestinatarioNombre"),
                      "Destinatario");
    v << parte(
        "Destinos", "Destinos", "Destino",
        "SELECT DestinoNombre AS Nombre, DestinoCUIT AS CUIT, DestinoID AS ID FROM Destinos ORDER BY DestinoNombre");
    v << conDomicilio(
        parte("Transportistas", "Transportistas", "Transportista",
              "SELECT Transportistas.TransportistaNombre AS Nombre, Transportistas.TransportistaCUIT AS CUIT, "
              "Transportistas.TransportistaID AS ID, Transportistas.TransportistaDomicilio AS Domicilio, "
              "Localidades.LocalidadNombre AS Localidad, TransportistaDomicilioLocalidadID AS LocalidadID "
              "FROM Transportistas LEFT JOIN Localidades ON "
              "Transportistas.TransportistaDomicilioLocalidadID = Localidades.LocalidadID "
              "ORDER BY Transportistas.TransportistaNombre"),
        "Transportista");
    TablaReferencia choferes = parte("Choferes", "Choferes", "Chofer", "SELECT * FROM Choferes ORDER BY ChoferNombre");
    choferes.ventana = VentanaTabla::Choferes;
    v << choferes;
    v << soloNombre("Granos/Especies", "Granos", "Grano",
                    "SELECT GranoNombre AS Nombre, GranoID AS ID, GranoARBAID AS ARBAID, GranoOcultar AS Ocultar "
                    "FROM Granos WHERE GranoAFIPID IS NOT NULL ORDER BY GranoNombre");
    v << soloNombre("Tipos de grano", "Tipos", "Tipo",
                    "SELECT TipoNombre AS Nombre, TipoID AS ID FROM Tipos ORDER BY TipoNombre");

    TablaReferencia proc;
    proc.item = QStringLiteral("Procedencias de los granos");
    proc.ventana = VentanaTabla::Lugares;
    proc.tabla = QStringLiteral("Procedencias");
    proc.columnaNombre = QStringLiteral("ProcedenciaDireccion");
    proc.columnaID = QStringLiteral("ProcedenciaID");
    proc.columnaLocalidad = QStringLiteral("ProcedenciaLocalidadID");
    proc.columnaEstablecimiento = QStringLiteral("ProcedenciaEstablecimiento");
    proc.columnaRENSPA = QStringLiteral("ProcedenciaRENSPA");
    proc.columnaCP = QStringLiteral("ProcedenciaCP");
    proc.consulta = QStringLiteral(
        "SELECT Procedencias.ProcedenciaDireccion AS Direccion, Localidades.LocalidadNombre AS Localidad, "
        "Provincias.ProvinciaNombre AS Provincia, Procedencias.ProcedenciaID as ID, Localidades.LocalidadID as "
        "LocalidadID, "
        "Provincias.ProvinciaAFIPID as ProvinciaAFIPID, Procedencias.ProcedenciaEstablecimiento AS Establecimiento, "
        "Procedencias.ProcedenciaRENSPA AS RENSPA, ProcedenciaCP FROM (Procedencias LEFT JOIN Localidades ON "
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
    dest.consulta = QStringLiteral(
        "SELECT LugarDestinoNombre AS Direccion, Localidades.LocalidadNombre AS Localidad, "
        "Provincias.ProvinciaNombre AS Provincia, LugarDestinoID as ID, Localidades.LocalidadID as LocalidadID, "
        "Provincias.ProvinciaAFIPID as ProvinciaAFIPID, '' AS Establecimiento, LugarDestinoCP FROM (LugaresDestino "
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

    v << parte(
        "Mercados a término", "Mercados", "Mercado",
        "SELECT MercadoNombre AS Nombre, MercadoCUIT AS CUIT, MercadoID AS ID FROM Mercados ORDER BY MercadoNombre");
    v << parte("Intermediarios de fletes", "IntermediariosFletes", "IntermediarioFlete",
               "SELECT IntermediarioFleteNombre AS Nombre, IntermediarioFleteCUIT AS CUIT, IntermediarioFleteID AS ID "
               "FROM IntermediariosFletes ORDER BY IntermediarioFleteNombre");
    return v;
}

} // namespace

const QVector<TablaReferencia> &tablasReferencia()
{
    static const QVector<TablaReferencia> v = crear();
    return v;
}

} // namespace tolvex
