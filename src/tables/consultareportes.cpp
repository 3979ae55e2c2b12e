/*
 * Builds the reports query over the waybill table CP from two fixed tables: kCampos gives the
 * select list and kUniones the joins. condiciones turns a FiltrosReportes into a WHERE clause and
 * pushes each value into a Params in the same order as the ? placeholders. consultaReportes runs
 * the whole query in one statement. ModeloReportes builds a statement that returns only CPIDs,
 * with the filters, filter line and title-click order, and hands it to its paging base class. It
 * registers one SQL function per model for the filter line and removes it again in its destructor.
 */
#include "tables/consultareportes.h"

#include "tables/unionescp.h"

namespace tolvex
{

namespace
{

// The text the filter lists show for "no filter"; filtra treats it the same as an empty text.
const QString kTodos = QStringLiteral("[Todos]");

// The query's columns in order: expression and name (none when the column keeps its own name).
struct Campo {
    // The SQL written into the select list.
    const char *expr;
    // The AS alias, or null so the column keeps the part of expr after its first dot.
    const char *nombre;
};
// Each column's name, as nombreCampo gives it, is what expresionCampo matches. Grid fields,
// filter-line keys and title-click orders only reach SQL through these names. CPID must stay
// first, because the reasoning against DISTINCT in selectReportes depends on it.
const Campo kCampos[] = {
    {"CP.CPID", nullptr},
    {"CP.CPNumero", nullptr},
    {"CP.CPFechaCarga", "Fecha de carga"},
    {"CP.CPCTG", "CTG"},
    {"Titulares.TitularNombre", "Titular"},
    {"CP.CPCosecha", "Campaña"},
    {"Granos.GranoNombre", "Grano/Especie"},
    {"Tipos.TipoNombre", "Tipo"},
    {"CP.CPContrato", "Contrato"},
    {"Procedencias.ProcedenciaDireccion", "Procedencia"},
    {"Localidades.LocalidadNombre", "Procedencia Localidad"},
    {"Provincias.ProvinciaNombre", "Procedencia Provincia"},
    {"LugaresDestino.LugarDestinoNombre", "Lugar de destino"},
    {"Localidades_1.LocalidadNombre", "Lugar de destino Localidad"},
    {"Provincias_1.ProvinciaNombre", "Lugar de destino Provincia"},
    {"CASE WHEN CP.CPPesadaDestino THEN 'Sí' ELSE 'No' END", "Carga pesada en destino"},
    {"CASE WHEN CP.CPCalidad=1 THEN 'Conforme' ELSE 'Condicional' END", "Declaración de calidad"},
    {"CP.CPKgEstimado", "Kgs estimados"},
    {"CP.CPBruto", "Peso Bruto kg"},
    {"CP.CPTara", "Peso Tara kg"},
    {"CP.CPNeto", "Peso neto kg"},
    {"CP.CPKm", "Km a recorrer"},
    {"CP.CPFletePagado", "Flete pagado"},
    {"CP.CPFletePagar", "Flete a pagar"},
    {"CP.CPCamionID", "Camión"},
    {"CP.CPAcopladoID", "Acoplado"},
    {"CP.CPTarifa", "Tarifa"},
    {"CP.CPTarifaReferencia", "Tarifa de Referencia"},
    {"Intermediarios.IntermediarioNombre", "Intermediario"},
    {"RemitentesComerciales.RemitenteNombre", "Remitente Comercial"},
    {"Corredores.CorredorNombre", "Corredor Comprador"},
    {"Mercados.MercadoNombre", "Mercado a Término"},
    {"Corredores_1.CorredorNombre", "Corredor Vendedor"},
    {"IntermediariosFletes.IntermediarioFleteNombre", "Intermediario del flete"},
    {"Representantes.RepresentanteNombre", "Representante/Entregador"},
    {"Destinatarios.DestinatarioNombre", "Destinatario"},
    {"Destinos.DestinoNombre", "Destino"},
    {"Transportistas.TransportistaNombre", "Transportista"},
    {"Choferes.ChoferNombre", "Chofer"},
    {"CP.CPEstablecimiento", "Establecimiento"},
    {"Procedencias.ProcedenciaRENSPA", "RENSPA"},
    {"CP.CPArchivoID", nullptr},
    {"Pagadores.PagadorNombre", "Pagador Flete"},
    {"CPxArchivo.CPxArchivoEstado", nullptr},
    {"CPxArchivo.CPxArchivoNombre1", nullptr},
};

// The joins, each after the ones its condition names. %1 is where the blank's index is named.
const char *const kUniones[][2] = {
    {"Titulares", "LEFT JOIN Titulares ON CP.CPTitularID=Titulares.TitularID"},
    {"Intermediarios", "LEFT JOIN Intermediarios ON CP.CPIntermediarioID=Intermediarios.IntermediarioID"},
    {"RemitentesComerciales", "LEFT JOIN RemitentesComerciales ON CP.CPRemitenteID=RemitentesComerciales.RemitenteID"},
    {"Granos", "LEFT JOIN Granos ON CP.CPGranoID=Granos.GranoID"},
    {"Tipos", "LEFT JOIN Tipos ON CP.CPTipoID=Tipos.TipoID"},
    {"Procedencias", "LEFT JOIN Procedencias ON CP.CPProcedenciaID=Procedencias.ProcedenciaID"},
    {"Localidades", "LEFT JOIN Localidades ON Procedencias.ProcedenciaLocalidadID=Localidades.LocalidadID"},
    {"Provincias", "LEFT JOIN Provincias ON Localidades.LocalidadProvinciaID=Provincias.ProvinciaAFIPID"},
    {"LugaresDestino", "LEFT JOIN LugaresDestino ON CP.CPLugarDestinoID=LugaresDestino.LugarDestinoID"},
    {"Localidades_1", "LEFT JOIN Localidades AS Localidades_1 ON "
                      "LugaresDestino.LugarDestinoLocalidadID=Localidades_1.LocalidadID"},
    {"Provincias_1", "LEFT JOIN Provincias AS Provincias_1 ON "
                     "Localidades_1.LocalidadProvinciaID=Provincias_1.ProvinciaAFIPID"},
    {"Corredores", "LEFT JOIN Corredores ON CP.CPCorredorID=Corredores.CorredorID"},
    {"Corredores_1", "LEFT JOIN Corredores AS Corredores_1 ON CP.CPCorredorVendedorID=Corredores_1.CorredorID"},
    {"Mercados", "LEFT JOIN Mercados ON CP.CPMercadoID=Mercados.MercadoID"},
    {"IntermediariosFletes",
     "LEFT JOIN IntermediariosFletes ON CP.CPIntermediarioFleteID=IntermediariosFletes.IntermediarioFleteID"},
    {"Representantes", "LEFT JOIN Representantes ON CP.CPRepresentanteID=Representantes.RepresentanteID"},
    {"Destinatarios", "LEFT JOIN Destinatarios ON CP.CPDestinatarioID=Destinatarios.DestinatarioID"},
    {"Destinos", "LEFT JOIN Destinos ON CP.CPDestinoID=Destinos.DestinoID"},
    {"Transportistas", "LEFT JOIN Transportistas ON CP.CPTransportistaID=Transportistas.TransportistaID"},
    {"Choferes", "LEFT JOIN Choferes ON CP.CPChoferID=Choferes.ChoferID"},
    {"Pagadores", "LEFT JOIN Pagadores ON CP.CPPagadorFleteID=Pagadores.PagadorID"},
    {"CPxArchivo", "LEFT JOIN CPxArchivo %1ON CP.CPArchivoID=CPxArchivo.CPxArchivoID"},
};

// The name the result exposes for the column. For example, "CP.CPNumero" has no alias, so its name
// is "CPNumero".
QString nombreCampo(const Campo &c)
{
    if (c.nombre)
        return QString::fromUtf8(c.nombre);
    const QString e = QString::fromUtf8(c.expr);
    // With no dot, indexOf gives -1 and mid(0) returns the whole expression.
    return e.mid(e.indexOf(QLatin1Char('.')) + 1);
}

// The expression of a column of the query by its name; empty when there is none.
QString expresionCampo(const QString &nombre)
{
    // A linear, case-insensitive scan where the first match wins. For example, "fecha de carga"
    // gives "CP.CPFechaCarga". Callers skip names that give an empty result, so an unknown field
    // adds no SQL.
    for (const Campo &c : kCampos)
        if (nombreCampo(c).compare(nombre, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.expr);
    return {};
}

// "FROM CP" with the joins the given SQL needs (all of them when todas).
QString desde(Db &db, const QString &sqlUsado, bool todas)
{
    // The blank's row carries its two barcode pictures; when the covering index is there the join
    // reads only the index (the engine would otherwise pick the row by its key).
    const bool indice = db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND "
                                                 "name='ixCPxArchivoReporte'"))
                            .isValid();
    // Only the CPxArchivo entry holds %1. In every other join the replace changes nothing.
    QVector<UnionCP> uniones;
    for (const auto &u : kUniones)
        uniones.append(
            {QLatin1String(u[0]),
             QString::fromUtf8(u[1]).replace(QLatin1String("%1"),
                                             indice ? QStringLiteral("INDEXED BY ixCPxArchivoReporte ") : QString())});
    // sqlUsado and todas are passed on unchanged, so desdeCP decides which joins are kept.
    return desdeCP(uniones, sqlUsado, todas);
}

// Each aliased column is written as expr AS "name", for example CP.CPFechaCarga AS "Fecha de
// carga". Result columns keep the order of kCampos.
QString selectReportes(Db &db)
{
    // No DISTINCT: CPID is the first column and every join is on a key of one row (the province
    // joins on its agency code, one per province), so no two rows can be equal; sorting the rows
    // to find equal ones cost more than the rest of the query on a large book.
    QStringList cols;
    for (const Campo &c : kCampos)
        cols << (c.nombre ? QString::fromUtf8(c.expr) + QStringLiteral(" AS \"") + QString::fromUtf8(c.nombre) +
                                QLatin1Char('"')
                          : QString::fromUtf8(c.expr));
    // todas is true here because the select list names every joined table. sqlUsado is then not
    // needed.
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QLatin1Char(' ') + desde(db, {}, true);
}

bool filtra(const QString &t) { return !t.isEmpty() && t != kTodos; }

// "WHERE ..." of the filters, without the order.
QString condiciones(const FiltrosReportes &f, Params &p)
{
    // A first condition, so that every later piece can start with "AND ".
    QString sql = QStringLiteral("WHERE CPID is not NULL ");
    // The selection condition comes first, so its value is also the first parameter. Conditions
    // and parameters must be appended in the same order for the ? placeholders to line up.
    if (f.seleccion) {
        sql += QStringLiteral("AND Titulares.TitularNombre=? ");
        p << f.titularSeleccion;
    }
    // Pairs each filter text with its condition, so a single loop appends both in step.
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
    // For example, if only grano is "Soja", the result is "WHERE CPID is not NULL AND
    // Granos.GranoNombre=? AND CPxArchivoEstado = -1 " with p = ["Soja"].
    for (const auto &x : filtros) {
        if (filtra(*x.texto)) {
            sql += QLatin1String(x.cond);
            p << *x.texto;
        }
    }
    // Always added. The CPxArchivo join is a LEFT JOIN, but a CP row without a matching CPxArchivo
    // row has NULL here. NULL never equals -1, so such rows drop out.
    sql += QStringLiteral("AND CPxArchivoEstado = -1 ");
    return sql;
}

// Selection mode puts the highest CPID first; otherwise rows go by load date. claves also uses
// this order to break ties after the title-click column.
QString ordenBase(const FiltrosReportes &f)
{
    return f.seleccion ? QStringLiteral("CP.CPID DESC") : QStringLiteral("CP.CPFechaCarga");
}

} // namespace

// Only the base order is applied here, and all matching rows are returned by one query.
Rows consultaReportes(Db &db, const FiltrosReportes &f)
{
    Params p;
    const QString sql =
        selectReportes(db) + condiciones(f, p) + QStringLiteral("ORDER BY ") + ordenBase(f) + QLatin1Char(';');
    // p holds exactly the values condiciones pushed, in placeholder order.
    return db.query(sql, p);
}

// The base class is given the table "CP" and its key "CPID". The page select is the full column
// list, with the key written as "CP.CPID".
ModeloReportes::ModeloReportes(Db &db, QObject *parent)
    : ConsultaPaginada(db, QStringLiteral("CP"), QStringLiteral("CPID"), parent), db_(db)
{
    setPageSelect(selectReportes(db), QStringLiteral("CP.CPID"));
    // The filter line compares the text each cell shows: the engine asks the grid's formats.
    static int serie = 0;
    // The static counter gives each model its own name, for example tolvex_linea_1 and then
    // tolvex_linea_2. Two models on one Db therefore never replace each other's function.
    funcion_ = QStringLiteral("tolvex_linea_%1").arg(++serie);
    // Arguments are the field name, the cell value and the wanted text. formatValue renders the
    // value as the grid would for that field, and a case-insensitive contains decides the match.
    // The result is 1 or 0 because SQL has no boolean. The lambda captures this, which is why the
    // destructor unregisters it.
    db_.createFunction(funcion_, 3, [this](const QVariantList &a) -> QVariant {
        return formatValue(a.value(0).toString(), a.value(1)).contains(a.value(2).toString(), Qt::CaseInsensitive) ? 1
                                                                                                                   : 0;
    });
}

ModeloReportes::~ModeloReportes()
{
    try {
        // Registering the name again with an empty callable drops the lambda that points at this
        // model.
        db_.createFunction(funcion_, 3, {});
    } catch (const DbError &) { // the connection is already closed
    }
}

void ModeloReportes::consultar(const FiltrosReportes &f, const QList<QPair<QString, QString>> &linea)
{
    // The filters and filter line are kept so that sort can rebuild the same key statement later.
    // orden_ is left alone, so the title-click order carries over.
    filtros_ = f;
    linea_ = linea;
    // Until this is set, sort only records the order, and the next consultar applies it through
    // claves.
    abierto_ = true;
    Params p;
    const QString sql = claves(p);
    abrirClaves(sql, p);
}

void ModeloReportes::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column is ignored and leaves the current order unchanged.
    if (column < 0 || column >= columns().size())
        return;
    // The column's field name is stored rather than its index. expresionCampo later maps it to
    // SQL, and a field not in kCampos orders by the base order only.
    orden_ = columns()[column].field;
    descendente_ = order == Qt::DescendingOrder;
    if (!abierto_)
        return;
    Params p;
    const QString sql = claves(p);
    reordenar(sql, p);
}

QString ModeloReportes::claves(Params &p) const
{
    // condiciones pushes its values first, so the filter-line values that follow come after them
    // in p, just as their placeholders come later in the text.
    QString where = condiciones(filtros_, p);
    for (const auto &t : linea_) {
        const QString expr = expresionCampo(t.first);
        // An entry whose field is not a query column, or whose text is empty, adds neither a
        // condition nor parameters.
        if (expr.isEmpty() || t.second.isEmpty())
            continue;
        where += QStringLiteral("AND ") + funcion_ + QStringLiteral("(?, ") + expr + QStringLiteral(", ?) ");
        // Two parameters per entry. For example, ("Grano/Especie", "soj") adds "AND
        // tolvex_linea_1(?, Granos.GranoNombre, ?) " with "Grano/Especie" and "soj". The field
        // name tells formatValue which format to use.
        p << t.first << t.second;
    }
    // The title-click order first (empty values first, text as the store compares it), then the
    // query's own order for equal values.
    QString orden = QStringLiteral("ORDER BY ");
    // When orden_ is empty or unknown, expr is empty and only the base order remains. For example,
    // "Titular" sorted descending gives "ORDER BY Titulares.TitularNombre COLLATE JET DESC,
    // CP.CPFechaCarga".
    const QString expr = expresionCampo(orden_);
    if (!expr.isEmpty())
        orden +=
            expr + QStringLiteral(" COLLATE JET") + (descendente_ ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    // Always last, so rows with equal values keep the query's own order.
    orden += ordenBase(filtros_);
    // Only the joins the conditions and the order name are walked; the blank's always is.
    return QStringLiteral("SELECT CP.CPID ") + desde(db_, where + orden + QStringLiteral(" CPxArchivo.x"), false) +
           where + orden;
}

Rows reporteDeCP(Db &db, qint64 cpid)
{
    // Only the CPID condition is applied, so rows with any CPxArchivo state come back. The single
    // parameter is cpid.
    return db.query(selectReportes(db) + QStringLiteral("WHERE CP.CPID=?"), {cpid});
}

// Each name must equal a nombreCampo of kCampos, or ordering and the filter line find no SQL for
// it. The order differs from kCampos. CPID, RENSPA, CPArchivoID, CPxArchivoEstado and
// CPxArchivoNombre1 are in the query but not in the grid.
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

// Only these two fields get their own title; every other title is the field name itself.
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
    // Each known list name picks a statement and the column to read back.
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
        // DISTINCT and DESC list each stored campaign once, newest first.
        sql = QStringLiteral("SELECT DISTINCT CPCosecha FROM CP ORDER BY CPCosecha DESC;");
        campo = QStringLiteral("CPCosecha");
    } else if (lista == QLatin1String("cmbCP")) {
        // Only the number: a blank's row also holds its two barcode pictures.
        sql = QStringLiteral(
            "SELECT CPxArchivoCP FROM CPxArchivo WHERE CPxArchivoCP IS NOT NULL ORDER BY CPxArchivoCP ;");
        campo = QStringLiteral("CPxArchivoCP");
    } else {
        // An unknown list name returns an empty list without running any query.
        return {};
    }
    const Rows r = db.query(sql);
    // The column is looked up by name because the SELECT * statements do not fix its position.
    const int c = r.column(campo);
    QStringList out;
    for (const auto &row : r.rows)
        out << row.value(c).toString();
    return out;
}

qint64 buscarCPPorNumero(Db &db, const QString &numero)
{
    // The number is trimmed first. When several rows share it, ORDER BY CPID DESC LIMIT 1 picks
    // the highest CPID.
    const QVariant id = db.scalar(QStringLiteral("SELECT CPID FROM CP WHERE CPNumero=? ORDER BY CPID DESC LIMIT 1"),
                                  {numero.trimmed()});
    // No row gives an invalid value, and a NULL CPID gives a null one; both return -1.
    return id.isValid() && !id.isNull() ? id.toLongLong() : -1;
}

} // namespace tolvex
