#include "tables/consultareportes.h"

namespace tolvex
{

namespace
{

const QString kTodos = QStringLiteral("[Todos]");

// The blank's row carries its two barcode pictures; when the covering index is there the join
// reads only the index (the engine would otherwise pick the row by its key).
QString selectReportes(Db &db)
{
    const bool indice = db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND "
                                                 "name='ixCPxArchivoReporte'"))
                            .isValid();
    // No DISTINCT: CPID is the first column and every join is on a key of one row (the province
    // joins on its agency code, one per province), so no two rows can be equal; sorting the rows
    // to find equal ones cost more than the rest of the query on a large book.
    return QStringLiteral(
               "SELECT CP.CPID, CP.CPNumero, CP.CPFechaCarga AS \"Fecha de carga\", CP.CPCTG AS CTG, "
               "Titulares.TitularNombre AS Titular, CP.CPCosecha AS \"Campaña\", Granos.GranoNombre AS "
               "\"Grano/Especie\", "
               "Tipos.TipoNombre AS Tipo, CP.CPContrato AS Contrato, Procedencias.ProcedenciaDireccion AS Procedencia, "
               "Localidades.LocalidadNombre AS \"Procedencia Localidad\", Provincias.ProvinciaNombre AS \"Procedencia "
               "Provincia\", "
               "LugaresDestino.LugarDestinoNombre AS \"Lugar de destino\", Localidades_1.LocalidadNombre AS \"Lugar de "
               "destino Localidad\", "
               "Provincias_1.ProvinciaNombre AS \"Lugar de destino Provincia\", "
               "CASE WHEN CP.CPPesadaDestino THEN 'Sí' ELSE 'No' END AS \"Carga pesada en destino\", "
               "CASE WHEN CP.CPCalidad=1 THEN 'Conforme' ELSE 'Condicional' END AS \"Declaración de calidad\", "
               "CP.CPKgEstimado AS \"Kgs estimados\", CP.CPBruto AS \"Peso Bruto kg\", CP.CPTara AS \"Peso Tara kg\", "
               "CP.CPNeto AS \"Peso neto kg\", CP.CPKm AS \"Km a recorrer\", CP.CPFletePagado AS \"Flete pagado\", "
               "CP.CPFletePagar AS \"Flete a pagar\", CP.CPCamionID AS \"Camión\", CP.CPAcopladoID AS Acoplado, "
               "CP.CPTarifa AS Tarifa, CP.CPTarifaReferencia AS \"Tarifa de Referencia\", "
               "Intermediarios.IntermediarioNombre AS Intermediario, RemitentesComerciales.RemitenteNombre AS "
               "\"Remitente "
               "Comercial\", "
               "Corredores.CorredorNombre AS \"Corredor Comprador\", Mercados.MercadoNombre AS \"Mercado a Término\", "
               "Corredores_1.CorredorNombre AS \"Corredor Vendedor\", IntermediariosFletes.IntermediarioFleteNombre AS "
               "\"Intermediario del flete\", "
               "Representantes.RepresentanteNombre AS \"Representante/Entregador\", Destinatarios.DestinatarioNombre "
               "AS "
               "Destinatario, "
               "Destinos.DestinoNombre AS Destino, Transportistas.TransportistaNombre AS Transportista, "
               "Choferes.ChoferNombre "
               "AS Chofer, "
               "CP.CPEstablecimiento AS Establecimiento, Procedencias.ProcedenciaRENSPA AS RENSPA, CP.CPArchivoID, "
               "Pagadores.PagadorNombre AS \"Pagador Flete\", CPxArchivo.CPxArchivoEstado, "
               "CPxArchivo.CPxArchivoNombre1 "
               "FROM CP LEFT JOIN Titulares ON CP.CPTitularID=Titulares.TitularID "
               "LEFT JOIN Intermediarios ON CP.CPIntermediarioID=Intermediarios.IntermediarioID "
               "LEFT JOIN RemitentesComerciales ON CP.CPRemitenteID=RemitentesComerciales.RemitenteID "
               "LEFT JOIN Granos ON CP.CPGranoID=Granos.GranoID "
               "LEFT JOIN Tipos ON CP.CPTipoID=Tipos.TipoID "
               "LEFT JOIN Procedencias ON CP.CPProcedenciaID=Procedencias.ProcedenciaID "
               "LEFT JOIN Localidades ON Procedencias.ProcedenciaLocalidadID=Localidades.LocalidadID "
               "LEFT JOIN Provincias ON Localidades.LocalidadProvinciaID=Provincias.ProvinciaAFIPID "
               "LEFT JOIN LugaresDestino ON CP.CPLugarDestinoID=LugaresDestino.LugarDestinoID "
               "LEFT JOIN Localidades AS Localidades_1 ON "
               "LugaresDestino.LugarDestinoLocalidadID=Localidades_1.LocalidadID "
               "LEFT JOIN Provincias AS Provincias_1 ON "
               "Localidades_1.LocalidadProvinciaID=Provincias_1.ProvinciaAFIPID "
               "LEFT JOIN Corredores ON CP.CPCorredorID=Corredores.CorredorID "
               "LEFT JOIN Corredores AS Corredores_1 ON CP.CPCorredorVendedorID=Corredores_1.CorredorID "
               "LEFT JOIN Mercados ON CP.CPMercadoID=Mercados.MercadoID "
               "LEFT JOIN IntermediariosFletes ON CP.CPIntermediarioFleteID=IntermediariosFletes.IntermediarioFleteID "
               "LEFT JOIN Representantes ON CP.CPRepresentanteID=Representantes.RepresentanteID "
               "LEFT JOIN Destinatarios ON CP.CPDestinatarioID=Destinatarios.DestinatarioID "
               "LEFT JOIN Destinos ON CP.CPDestinoID=Destinos.DestinoID "
               "LEFT JOIN Transportistas ON CP.CPTransportistaID=Transportistas.TransportistaID "
               "LEFT JOIN Choferes ON CP.CPChoferID=Choferes.ChoferID "
               "LEFT JOIN Pagadores ON CP.CPPagadorFleteID=Pagadores.PagadorID "
               "LEFT JOIN CPxArchivo ") +
           (indice ? QStringLiteral("INDEXED BY ixCPxArchivoReporte ") : QString()) +
           QStringLiteral("ON CP.CPArchivoID=CPxArchivo.CPxArchivoID ");
}

bool filtra(const QString &t) { return !t.isEmpty() && t != kTodos; }

} // namespace

Rows consultaReportes(Db &db, const FiltrosReportes &f)
{
    QString sql = selectReportes(db) + QStringLiteral("WHERE CPID is not NULL ");
    Params p;
    if (f.seleccion) {
        sql += QStringLiteral("AND Titulares.TitularNombre=? ");
        p << f.titularSeleccion;
    }
    const struct {
        const QString *texto;
        const char *cond;
    } filtros[] = {
        {&f.titular, "AND Titulares.TitularNombre=? "},
        {&f.campana, "AND CP.CPCosecha=? "},
        {&f.grano, "AND Granos.GranoNombre=? "},
        {&f.procedencia, "AND Procedencias.ProcedenciaDireccion=? "},
        {&f.lugarDestino, "AND LugaresDestino.LugarDestinoNombre=? "},
        {&f.cp, "AND CPxArchivo.CPxArchivoCP=? "},
    };
    for (const auto &x : filtros) {
        if (filtra(*x.texto)) {
            sql += QLatin1String(x.cond);
            p << *x.texto;
        }
    }
    sql += QStringLiteral("AND CPxArchivoEstado = -1 ");
    sql += f.seleccion ? QStringLiteral("ORDER BY CP.CPID DESC;") : QStringLiteral("ORDER BY CP.CPFechaCarga;");
    return db.query(sql, p);
}

Rows reporteDeCP(Db &db, qint64 cpid)
{
    return db.query(selectReportes(db) + QStringLiteral("WHERE CP.CPID=?"), {cpid});
}

QStringList columnasGrillaReportes()
{
    return {QStringLiteral("Fecha de carga"),
            QStringLiteral("CPNumero"),
            QStringLiteral("CTG"),
            QStringLiteral("Titular"),
            QStringLiteral("Campaña"),
            QStringLiteral("Grano/Especie"),
            QStringLiteral("Tipo"),
            QStringLiteral("Contrato"),
            QStringLiteral("Establecimiento"),
            QStringLiteral("Procedencia"),
            QStringLiteral("Procedencia Localidad"),
            QStringLiteral("Procedencia Provincia"),
            QStringLiteral("Lugar de destino"),
            QStringLiteral("Lugar de destino Localidad"),
            QStringLiteral("Lugar de destino Provincia"),
            QStringLiteral("Carga pesada en destino"),
            QStringLiteral("Declaración de calidad"),
            QStringLiteral("Kgs estimados"),
            QStringLiteral("Peso Bruto kg"),
            QStringLiteral("Peso Tara kg"),
            QStringLiteral("Peso neto kg"),
            QStringLiteral("Km a recorrer"),
            QStringLiteral("Flete pagado"),
            QStringLiteral("Flete a pagar"),
            QStringLiteral("Tarifa"),
            QStringLiteral("Tarifa de Referencia"),
            QStringLiteral("Camión"),
            QStringLiteral("Acoplado"),
            QStringLiteral("Intermediario"),
            QStringLiteral("Remitente Comercial"),
            QStringLiteral("Corredor Comprador"),
            QStringLiteral("Mercado a Término"),
            QStringLiteral("Corredor Vendedor"),
            QStringLiteral("Representante/Entregador"),
            QStringLiteral("Destinatario"),
            QStringLiteral("Destino"),
            QStringLiteral("Intermediario del flete"),
            QStringLiteral("Transportista"),
            QStringLiteral("Chofer"),
            QStringLiteral("Pagador Flete")};
}

QString tituloColumnaReportes(const QString &field)
{
    if (field == QLatin1String("CPNumero"))
        return QStringLiteral("Número CP");
    if (field == QLatin1String("Peso neto kg"))
        return QStringLiteral("Peso Neto kg");
    return field;
}

QStringList valoresFiltroReportes(Db &db, const QString &lista)
{
    QString sql, campo;
    if (lista == QLatin1String("cmbTitular")) {
        sql = QStringLiteral("SELECT * FROM Titulares ORDER BY TitularNombre");
        campo = QStringLiteral("TitularNombre");
    } else if (lista == QLatin1String("cmbGrano")) {
        sql = QStringLiteral("SELECT * FROM Granos ORDER BY GranoNombre");
        campo = QStringLiteral("GranoNombre");
    } else if (lista == QLatin1String("cmbProcedencia")) {
        sql = QStringLiteral("SELECT * FROM Procedencias ORDER BY ProcedenciaDireccion");
        campo = QStringLiteral("ProcedenciaDireccion");
    } else if (lista == QLatin1String("cmbLugarDestino")) {
        sql = QStringLiteral("SELECT * FROM LugaresDestino ORDER BY LugarDestinoNombre");
        campo = QStringLiteral("LugarDestinoNombre");
    } else if (lista == QLatin1String("cmbCampana")) {
        sql = QStringLiteral("SELECT DISTINCT CPCosecha FROM CP ORDER BY CPCosecha DESC;");
        campo = QStringLiteral("CPCosecha");
    } else if (lista == QLatin1String("cmbCP")) {
        // Only the number: a blank's row also holds its two barcode pictures.
        sql = QStringLiteral(
            "SELECT CPxArchivoCP FROM CPxArchivo WHERE CPxArchivoCP IS NOT NULL ORDER BY CPxArchivoCP ;");
        campo = QStringLiteral("CPxArchivoCP");
    } else {
        return {};
    }
    const Rows r = db.query(sql);
    const int c = r.column(campo);
    QStringList out;
    for (const auto &row : r.rows)
        out << row.value(c).toString();
    return out;
}

qint64 buscarCPPorNumero(Db &db, const QString &numero)
{
    const QVariant id = db.scalar(QStringLiteral("SELECT CPID FROM CP WHERE CPNumero=? ORDER BY CPID DESC LIMIT 1"),
                                  {numero.trimmed()});
    return id.isValid() && !id.isNull() ? id.toLongLong() : -1;
}

} // namespace tolvex
