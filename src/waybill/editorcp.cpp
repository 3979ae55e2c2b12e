/*
 * Implements the waybill editor's store look-ups and derived values over Db. The pick-list
 * bindings are built once, on the first call to listasCP, from the party description plus three
 * fixed lists, and captionLista, consultaLista and the quick-add read them by Lista index. Table
 * and column names come from those bindings and are joined into the SQL text; only the values are
 * bound. Insert helpers return db.lastInsertId, so nothing may insert on the same connection
 * between the exec and that call. The text helpers at the end touch no store.
 */
#include "waybill/editorcp.h"

#include "tables/verificacuit.h"

#include "base/error.h"
#include "tables/consultareportes.h"

#include <QLocale>
#include <QRegularExpression>

namespace tolvex
{

namespace
{

// Arguments are taken in ListaCP's field order, so the aggregate initialiser fills control through
// caption in sequence. The fixed names are Latin-1, while tipo and caption arrive already decoded
// by the caller because they may hold accented text.
ListaCP L(const char *control, const char *tabla, const QString &tipo, const char *cuit, const char *nombre,
          const char *id, const char *columnaCP, const char *edt, const QString &caption)
{
    return ListaCP{QLatin1String(control),   QLatin1String(tabla),  tipo,
                   QLatin1String(cuit),      QLatin1String(nombre), QLatin1String(id),
                   QLatin1String(columnaCP), QLatin1String(edt),    caption};
}

// Maps column name to value for row i; i must be a valid row. A short row yields invalid
// QVariants, and a repeated column name keeps the later value.
QVariantMap filaMap(const Rows &r, int i)
{
    QVariantMap m;
    for (int c = 0; c < r.columns.size(); ++c)
        m.insert(r.columns.at(c), r.rows.at(i).value(c));
    return m;
}

} // namespace

// The party lists come from the one description of the party tables; the editor adds the
// caption it shows before each list.
static_assert(LIntermediario == int(Parte::Intermediario) && LMercado == int(Parte::Mercado) &&
                  LIntermediarioFlete == int(Parte::IntermediarioFlete) && LChofer == int(Parte::Chofer) &&
                  LChofer + 1 == kPartes,
              "the party lists follow Parte");

// The function-local static is initialised once, even with concurrent first calls. Positions in
// out follow the order of defPartes, but each caption is picked by p.parte. Callers index by
// Lista, so defPartes must yield exactly kPartes parties in Parte order for LPagador, LTipo and
// LGrano to land on the three rows appended after them.
const QVector<ListaCP> &listasCP()
{
    static const QVector<ListaCP> listas = [] {
        // Indexed by the Parte value; the leading space is part of the shown label.
        static const char *const captions[kPartes] = {" Intermediario",
                                                      " Remitente comercial",
                                                      " Corredor comprador",
                                                      " Mercado a Término",
                                                      " Corredor Vendedor",
                                                      " Representante/Entregador",
                                                      " Destinatario",
                                                      " Destino",
                                                      " Intermediario del flete",
                                                      " Transportista",
                                                      " Chofer"};
        QVector<ListaCP> out;
        for (const DefParte &p : defPartes())
            out.append(L(p.lista, p.tabla, QString::fromUtf8(p.tipo), p.cuit, p.nombre, p.id, p.columnaCP, p.cuitBox,
                         QString::fromUtf8(captions[static_cast<int>(p.parte)])));
        // These three lists have neither a CUIT column nor a CUIT box, so agregarItem stores only
        // their name. The grain list also has an empty sTipo.
        out.append(L("cmbPagador", "Pagadores", QStringLiteral("Pagador del Flete"), "", "PagadorNombre", "PagadorID",
                     "CPPagadorFleteID", "", QStringLiteral(" Pagador del Flete")));
        out.append(L("cmbTipo", "Tipos", QStringLiteral("Tipo de grano"), "", "TipoNombre", "TipoID", "CPTipoID", "",
                     QStringLiteral(" Tipo")));
        out.append(L("cmbGrano", "Granos", QString(), "", "GranoNombre", "GranoID", "CPGranoID", "",
                     QStringLiteral(" Grano/Especie")));
        return out;
    }();
    return listas;
}

QString captionLista(Lista l, ModeloCP m)
{
    // The earlier form names the buying broker just "Corredor".
    if (m == ModeloCP::Anterior && l == LCorredor)
        return QStringLiteral(" Corredor");
    return listasCP().at(l).caption;
}

// Pagador, Tipo and Grano lie past the parties and are on every model; only party lists ask
// parteDelModelo.
bool listaDelModelo(Lista l, ModeloCP m) { return l >= kPartes || parteDelModelo(m, static_cast<Parte>(l)); }

// Only the grain list is filtered, to grains with an AFIP id above 0 that are not hidden. Every
// other list shows all rows of its table, ordered by its name column.
QString consultaLista(Lista l)
{
    if (l == LGrano)
        return QStringLiteral("SELECT * FROM Granos WHERE GranoAFIPID>0 AND GranoOcultar=0 ORDER BY GranoNombre");
    const ListaCP &x = listasCP().at(l);
    return QStringLiteral("SELECT * FROM ") + x.sTabla + QStringLiteral(" ORDER BY ") + x.sNombre;
}

// Must stay in Lista order; l is not range-checked, so it must be below kListas.
QString columnaReporte(Lista l)
{
    static const char *const cols[kListas] = {"Intermediario",
                                              "Remitente Comercial",
                                              "Corredor Comprador",
                                              "Mercado a Término",
                                              "Corredor Vendedor",
                                              "Representante/Entregador",
                                              "Destinatario",
                                              "Destino",
                                              "Intermediario del flete",
                                              "Transportista",
                                              "Chofer",
                                              "Pagador Flete",
                                              "Tipo",
                                              "Grano/Especie"};
    return QString::fromUtf8(cols[l]);
}

// Returns -1 for an empty search text, for no matching row, and for a NULL id. The -1 value is
// also the key of the "[Agregar...]" rows. When several rows share the name, LIMIT 1 takes
// whichever the database returns first.
qint64 BuscarID(Db &db, const QString &sBuscar, const QString &sTabla, const QString &sCampo, const QString &sCampoID)
{
    if (sBuscar.isEmpty())
        return -1;
    const QVariant v = db.scalar(QStringLiteral("SELECT ") + sCampoID + QStringLiteral(" FROM ") + sTabla +
                                     QStringLiteral(" WHERE ") + sCampo + QStringLiteral("=? LIMIT 1"),
                                 {sBuscar});
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

// Same convention as BuscarID, but a grain whose GranoAFIPID is 0 returns 0, not -1.
qint64 BuscarGranoAFIPID(Db &db, const QString &grano)
{
    if (grano.isEmpty())
        return -1;
    const QVariant v = db.scalar(QStringLiteral("SELECT GranoAFIPID FROM Granos WHERE GranoNombre=? LIMIT 1"), {grano});
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

// There is no LIMIT; with duplicate names the first returned row is used. The map holds every
// column of the table.
std::optional<QVariantMap> filaPorNombre(Db &db, const ListaCP &lista, const QString &nombre)
{
    const Rows r = db.query(QStringLiteral("SELECT * FROM ") + lista.sTabla + QStringLiteral(" WHERE ") +
                                lista.sNombre + QStringLiteral("=?"),
                            {nombre});
    if (r.isEmpty())
        return std::nullopt;
    return filaMap(r, 0);
}

// With no row, encontrado stays false and every text is empty. The picture columns are only tested
// for NULL and never decoded. An empty but non-NULL clarification or DNI still makes tieneDDJJ
// true.
TitularEditor leerTitularEditor(Db &db, qint64 titularId)
{
    TitularEditor t;
    const Rows r =
        db.query(QStringLiteral("SELECT TitularNombre, TitularCUIT, TitularImagenFirma, TitularDDJJImagenFirma, "
                                "TitularDDJJAclaracion, TitularDDJJDNI FROM Titulares WHERE TitularID=?"),
                 {titularId});
    if (r.isEmpty())
        return t;
    const QVariantList &row = r.rows.first();
    t.encontrado = true;
    t.nombre = row.value(0).toString();
    t.cuit = row.value(1).toString();
    t.tieneFirma = !row.value(2).isNull();
    t.tieneDDJJ = !row.value(3).isNull() || !row.value(4).isNull() || !row.value(5).isNull();
    return t;
}

// A blank is offered while it is not processed and its state is -1. Ordering by id keeps the
// import order.
Rows blancosDisponibles(Db &db, qint64 archivoCPId)
{
    return db.query(QStringLiteral("SELECT * FROM CPxArchivo WHERE CPxArchivoArchivoCPID=? AND NOT CPxArchivoProcesada "
                                   "AND CPxArchivoEstado=-1 ORDER BY CPxArchivoID"),
                    {archivoCPId});
}

Rows blancoPorId(Db &db, qint64 cpxArchivoId)
{
    return db.query(QStringLiteral("SELECT * FROM CPxArchivo WHERE CPxArchivoID=?"), {cpxArchivoId});
}

// Every row of Agregar produces one entry with -1 keys. The Orden column stays in the result.
Rows consultaProcedencias(Db &db)
{
    // The names are sorted before the "[Agregar...]" row is appended, so it always comes last.
    return db.query(QStringLiteral(
        "SELECT * FROM (SELECT ProcedenciaID, ProcedenciaDireccion, ProcedenciaLocalidadID, ProcedenciaProvinciaID, "
        "ProcedenciaEstablecimiento, 0 AS Orden FROM Procedencias "
        "UNION ALL SELECT -1 AS ProcedenciaID, Nombre AS ProcedenciaDireccion, -1 AS ProcedenciaLocalidadID, "
        "-1 AS ProcedenciaProvinciaID, NULL AS ProcedenciaEstablecimiento, 1 AS Orden FROM Agregar) "
        "ORDER BY Orden, ProcedenciaDireccion COLLATE JET"));
}

// Same shape as the origin list: real places first by name, then the Agregar rows with key -1.
Rows consultaLugaresDestino(Db &db)
{
    return db.query(QStringLiteral("SELECT * FROM (SELECT LugarDestinoID, LugarDestinoNombre, LugarDestinoLocalidadID, "
                                   "0 AS Orden FROM LugaresDestino "
                                   "UNION ALL SELECT -1 AS LugarDestinoID, Nombre AS LugarDestinoNombre, -1 AS "
                                   "LugarDestinoLocalidadID, 1 AS Orden "
                                   "FROM Agregar) ORDER BY Orden, LugarDestinoNombre COLLATE JET"));
}

// The LEFT JOINs keep the place when its locality or province is missing, leaving those texts
// empty. The province is matched on ProvinciaAFIPID. Only the establishment is trimmed on read.
DireccionCP leerProcedencia(Db &db, qint64 procedenciaId)
{
    DireccionCP d;
    const Rows r = db.query(
        QStringLiteral(
            "SELECT Procedencias.ProcedenciaDireccion, Localidades.LocalidadNombre, Provincias.ProvinciaNombre, "
            "Procedencias.ProcedenciaEstablecimiento, Procedencias.ProcedenciaRENSPA FROM (Procedencias "
            "LEFT JOIN Localidades ON Procedencias.ProcedenciaLocalidadID = Localidades.LocalidadID) "
            "LEFT JOIN Provincias ON Localidades.LocalidadProvinciaID = Provincias.ProvinciaAFIPID "
            "WHERE ProcedenciaID=?"),
        {procedenciaId});
    if (r.isEmpty())
        return d;
    const QVariantList &row = r.rows.first();
    d.direccion = row.value(0).toString();
    d.localidad = row.value(1).toString();
    d.provincia = row.value(2).toString();
    d.establecimiento = row.value(3).toString().trimmed();
    d.renspa = row.value(4).toString();
    return d;
}

// A destination has no establishment or RENSPA, so those fields stay empty.
DireccionCP leerLugarDestino(Db &db, qint64 lugarDestinoId)
{
    DireccionCP d;
    const Rows r = db.query(
        QStringLiteral(
            "SELECT LugaresDestino.LugarDestinoNombre, Localidades.LocalidadNombre, Provincias.ProvinciaNombre "
            "FROM (LugaresDestino LEFT JOIN Localidades ON LugaresDestino.LugarDestinoLocalidadID = "
            "Localidades.LocalidadID) LEFT JOIN Provincias ON Localidades.LocalidadProvinciaID = "
            "Provincias.ProvinciaAFIPID WHERE LugarDestinoID=?"),
        {lugarDestinoId});
    if (r.isEmpty())
        return d;
    const QVariantList &row = r.rows.first();
    d.direccion = row.value(0).toString();
    d.localidad = row.value(1).toString();
    d.provincia = row.value(2).toString();
    return d;
}

// An unset locality binds a null QVariant, which stores NULL.
qint64 AgregarProcedencia(Db &db, const QString &direccion, std::optional<qint64> localidadId,
                          const QString &establecimiento, const QString &renspa, const QString &cp)
{
    // The new id comes from the insert itself; no marker is written into the address.
    db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID, "
                           "ProcedenciaEstablecimiento, ProcedenciaRENSPA, ProcedenciaCP) VALUES (?,?,?,?,?)"),
            {direccion.trimmed(), localidadId ? QVariant(*localidadId) : QVariant(), establecimiento.trimmed(),
             renspa.trimmed(), cp.trimmed()});
    return db.lastInsertId();
}

qint64 AgregarDestino(Db &db, const QString &direccion, std::optional<qint64> localidadId, const QString &cp)
{
    db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID, LugarDestinoCP) "
                           "VALUES (?,?,?)"),
            {direccion.trimmed(), localidadId ? QVariant(*localidadId) : QVariant(), cp.trimmed()});
    return db.lastInsertId();
}

// Drivers are recognised by the table name "Choferes". The CUIT is stored exactly as passed,
// untrimmed, while the name and plates are trimmed.
qint64 agregarItem(Db &db, const ListaCP &lista, const QString &nombre, const QString &cuit, const QString &camion,
                   const QString &acoplado)
{
    if (lista.sTabla == QLatin1String("Choferes")) {
        db.exec(QStringLiteral("INSERT INTO Choferes (ChoferNombre, ChoferCUIT, ChoferCamion, ChoferAcoplado) "
                               "VALUES (?,?,?,?)"),
                {nombre.trimmed(), cuit, camion.trimmed(), acoplado.trimmed()});
    } else if (!lista.sCUIT.isEmpty()) {
        db.exec(QStringLiteral("INSERT INTO ") + lista.sTabla + QStringLiteral(" (") + lista.sNombre +
                    QStringLiteral(", ") + lista.sCUIT + QStringLiteral(") VALUES (?,?)"),
                {nombre.trimmed(), cuit});
    } else {
        db.exec(QStringLiteral("INSERT INTO ") + lista.sTabla + QStringLiteral(" (") + lista.sNombre +
                    QStringLiteral(") VALUES (?)"),
                {nombre.trimmed()});
    }
    return db.lastInsertId();
}

// Only the km column is read, taken from the first matching row; a NULL km reads as 0 through
// toInt.
int BuscarDistancia(Db &db, std::optional<qint64> procedenciaId, std::optional<qint64> lugarDestinoId)
{
    if (!procedenciaId || !lugarDestinoId)
        return 0;
    const Rows r = db.query(QStringLiteral("SELECT DistanciaDescripcion, DistanciaKm FROM Distancias "
                                           "WHERE DistanciaProcedenciaID=? AND DistanciaLugarDestinoID=?"),
                            {*procedenciaId, *lugarDestinoId});
    return r.isEmpty() ? 0 : r.rows.first().value(1).toInt();
}

// Existing pairs are not checked. Adding the same pair twice stores two rows, and BuscarDistancia
// reads whichever comes first.
void agregarDistancia(Db &db, qint64 procedenciaId, qint64 lugarDestinoId, int km)
{
    db.exec(QStringLiteral("INSERT INTO Distancias (DistanciaProcedenciaID, DistanciaLugarDestinoID, DistanciaKm) "
                           "VALUES (?,?,?)"),
            {procedenciaId, lugarDestinoId, km});
}

// No Estado row or a NULL flag gives an invalid QVariant, which reads as false.
bool distanciasActivas(Db &db)
{
    return db.scalar(QStringLiteral("SELECT EstadoDistancias FROM Estado LIMIT 1")).toBool();
}

// toLongLong yields 0 for non-numeric text, so "12a" also counts as 0. For example, "30000" and
// "12000" give "18000", while "" and "500" give "-500".
QString pesoNeto(const QString &bruto, const QString &tara)
{
    const qint64 b = bruto.trimmed().isEmpty() ? 0 : bruto.trimmed().toLongLong();
    const qint64 t = tara.trimmed().isEmpty() ? 0 : tara.trimmed().toLongLong();
    return QString::number(b - t);
}

// Only ASCII digits pass, so digits from other scripts are rejected. 0x08 is the backspace
// character a key press delivers. With separator ',' and text "12,5", another ',' is refused.
bool aceptaTeclaTarifa(const QString &texto, QChar c, QChar separador)
{
    if (c.isDigit() && c.unicode() < 128)
        return true;
    if (c == QChar(0x08))
        return true;
    if (c == separador)
        return !texto.contains(separador);
    return false;
}

// Only dots are removed, and then the ends are trimmed. So "12.345.678" becomes 8 characters and
// is valid, and letters or inner spaces also count toward the 8.
bool ctgValido(const QString &ctg)
{
    if (ctg.trimmed().isEmpty())
        return true;
    QString s = ctg;
    s.remove(QLatin1Char('.'));
    return s.trimmed().length() == 8;
}

// Null, invalid or empty input gives an empty text. Non-numeric text converts to 0, and NaN also
// fails !(v > 0), so both give an empty text too. For example, 1234.5 on a comma-decimal system
// gives "1234,50", with no group separator.
QString formatoTarifa(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid() || valor.toString().isEmpty())
        return {};
    const double v = valor.toDouble();
    if (!(v > 0))
        return {};
    QLocale l = QLocale::system();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', 2);
}

// Each missing item is appended after "\r", so the message lines follow the order of these checks.
// The weight line is added only when both estimated kgs and gross weight are empty; either one is
// enough.
QString faltantesCTG(const ValoresCP &v)
{
    QString t;
    auto falta = [&](const QString &valor, const char *item) {
        if (valor.trimmed().isEmpty())
            t += QStringLiteral("\r") + QString::fromUtf8(item);
    };
    // A CUIT counts when it has digits: "  -        - " is the masked box's empty form.
    auto faltaCUIT = [&](Parte p, const char *item) { falta(digitosCUIT(v.parte(p).cuit), item); };
    faltaCUIT(Parte::Destinatario, " 1-DATOS TRASLADO - CUIT Destinatario");
    faltaCUIT(Parte::Destino, " 1-DATOS TRASLADO - CUIT Destino");
    faltaCUIT(Parte::Transportista, " 1-DATOS TRASLADO - CUIT Transportista");
    falta(v.cmbGrano, " 2-DATOS GRANOS - Grano/Especie");
    if (v.edtKgsEstimados.trimmed().isEmpty() && v.edtPesoBruto.trimmed().isEmpty())
        t += QStringLiteral("\r 2-DATOS GRANOS - Kgs. estimados o Peso Bruto");
    falta(v.edtProcedenciaLocalidad, " 2-DATOS GRANOS - Localidad");
    falta(v.edtLocalidadDestino, " 3-DESTINO - Localidad");
    falta(v.edtCamion, " 4-DATOS TRANSPORTE - Camión (patente)");
    falta(v.edtKm, " 4-DATOS TRANSPORTE - Km a recorrer");
    if (t.isEmpty())
        return {};
    return QStringLiteral("Atención, faltan los siguientes datos:") + t +
           QStringLiteral("\r\rDebe completarlos para poder solicitar el CTG");
}

// With no CP row, encontrada stays false and both maps are empty. A CP row whose reports query
// returns nothing gives encontrada true with an empty reporte. Only the first row of each query is
// kept.
CPGuardada leerCPGuardada(Db &db, qint64 cpid)
{
    CPGuardada g;
    const Rows cp = db.query(QStringLiteral("SELECT * FROM CP WHERE CPID=?"), {cpid});
    if (cp.isEmpty())
        return g;
    g.encontrada = true;
    g.cp = filaMap(cp, 0);
    const Rows rep = reporteDeCP(db, cpid);
    if (!rep.isEmpty())
        g.reporte = filaMap(rep, 0);
    return g;
}

} // namespace tolvex
