/*
 * Moves COT data between the database and the request. leerDatosCOT gathers a waybill with its
 * holder, origin, destination, grain and carrier in one query. guardarCOTOtorgado stores a grant,
 * links the waybill and settles its upload in one transaction. The RegistroCOT readers rebuild a
 * record and fall back to the stored answer for the code when the column is missing or empty, so
 * files with or without the RegistroCOTCodigo column work on both write and read.
 */
#include "cot/cotstore.h"

#include "cot/respuestacot.h"
#include "store/db.h"
#include "store/enviosagencia.h"

namespace tolvex
{

namespace
{

// NULL reads as an empty string, so absent joined data shows as blank fields.
QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The LEFT JOINs keep the waybill when a referenced row is missing, giving NULL in its columns;
// provinces are matched on their AFIP id while the ARBA id is what is read. The weight is the
// estimate when the load is weighed at destination, else the net weight.
const QString kConsulta = QStringLiteral(
    "SELECT DISTINCT CP.CPID, CP.CPNumero, CP.CPCOTID, CP.CPArchivoID, CP.CPFechaCarga AS CPCarga, "
    "CP.CPTitularID, Titulares.TitularNombre AS Emisor, Titulares.TitularCUIT AS EmisorCUIT, "
    "Procedencias.ProcedenciaDireccion AS OrigenDireccion, Procedencias.ProcedenciaCP AS OrigenCP, "
    "Loca_O.LocalidadNombre AS OrigenLocalidad, Prov_O.ProvinciaNombre AS OrigenProvincia, "
    "Prov_O.ProvinciaARBAID AS OrigenProvinciaARBAID, "
    "Destinatarios.DestinatarioNombre AS Destinatario, Destinatarios.DestinatarioCUIT AS DestinatarioCUIT, "
    "LugaresDestino.LugarDestinoNombre AS DestinoDireccion, LugaresDestino.LugarDestinoCP AS DestinoCP, "
    "Loca_D.LocalidadNombre AS DestinoLocalidad, Prov_D.ProvinciaNombre AS DestinoProvincia, "
    "Prov_D.ProvinciaARBAID AS DestinoProvinciaARBAID, "
    "Granos.GranoNombre AS Grano, Granos.GranoARBAID AS GranoARBAID, "
    "CASE WHEN CP.CPPesadaDestino THEN CP.CPKgEstimado ELSE CP.CPNeto END AS CPPeso, "
    "Transportistas.TransportistaNombre AS Transportista, Transportistas.TransportistaCUIT AS TransportistaCUIT, "
    "CP.CPCamionID AS CPCamion, CP.CPAcopladoID AS CPAcoplado "
    "FROM CP "
    "LEFT JOIN Titulares ON CP.CPTitularID = Titulares.TitularID "
    "LEFT JOIN Procedencias ON CP.CPProcedenciaID = Procedencias.ProcedenciaID "
    "LEFT JOIN Localidades AS Loca_O ON Procedencias.ProcedenciaLocalidadID = Loca_O.LocalidadID "
    "LEFT JOIN Provincias AS Prov_O ON Loca_O.LocalidadProvinciaID = Prov_O.ProvinciaAFIPID "
    "LEFT JOIN Destinatarios ON CP.CPDestinatarioID = Destinatarios.DestinatarioID "
    "LEFT JOIN LugaresDestino ON CP.CPLugarDestinoID = LugaresDestino.LugarDestinoID "
    "LEFT JOIN Localidades AS Loca_D ON LugaresDestino.LugarDestinoLocalidadID = Loca_D.LocalidadID "
    "LEFT JOIN Provincias AS Prov_D ON Loca_D.LocalidadProvinciaID = Prov_D.ProvinciaAFIPID "
    "LEFT JOIN Granos ON CP.CPGranoID = Granos.GranoID "
    "LEFT JOIN Transportistas ON CP.CPTransportistaID = Transportistas.TransportistaID "
    "WHERE CP.CPID = ? LIMIT 1");

} // namespace

DatosCOT leerDatosCOT(Db &db, qint64 cpid)
{
    DatosCOT d;
    const Rows r = db.query(kConsulta, {cpid});
    // No row leaves encontrada false and cpid at -1, which callers take as not found.
    if (r.isEmpty())
        return d;
    auto v = [&](const char *c) { return r.value(0, QString::fromLatin1(c)); };
    auto t = [&](const char *c) { return texto(v(c)); };
    d.encontrada = true;
    d.cpid = cpid;
    d.CPNumero = t("CPNumero");
    // A NULL CPCOTID becomes 0, meaning no COT is linked; the ids below use -1 for NULL instead.
    d.CPCOTID = v("CPCOTID").isNull() ? 0 : v("CPCOTID").toLongLong();
    d.CPArchivoID = v("CPArchivoID").isNull() ? -1 : v("CPArchivoID").toLongLong();
    // Only the first ten characters are parsed, so a stored date followed by a time still reads;
    // an unparseable value gives an invalid date.
    d.CPCarga = QDate::fromString(t("CPCarga").left(10), Qt::ISODate);
    d.titularId = v("CPTitularID").isNull() ? -1 : v("CPTitularID").toLongLong();
    d.Emisor = t("Emisor");
    d.EmisorCUIT = t("EmisorCUIT");
    d.OrigenDireccion = t("OrigenDireccion");
    d.OrigenCP = t("OrigenCP");
    d.OrigenLocalidad = t("OrigenLocalidad");
    d.OrigenProvincia = t("OrigenProvincia");
    d.OrigenProvinciaARBAID = t("OrigenProvinciaARBAID");
    d.Destinatario = t("Destinatario");
    d.DestinatarioCUIT = t("DestinatarioCUIT");
    d.DestinoDireccion = t("DestinoDireccion");
    d.DestinoCP = t("DestinoCP");
    d.DestinoLocalidad = t("DestinoLocalidad");
    d.DestinoProvincia = t("DestinoProvincia");
    d.DestinoProvinciaARBAID = t("DestinoProvinciaARBAID");
    d.Grano = t("Grano");
    d.GranoARBAID = t("GranoARBAID");
    // A NULL weight becomes 0.
    d.CPPeso = v("CPPeso").toDouble();
    d.Transportista = t("Transportista");
    d.TransportistaCUIT = t("TransportistaCUIT");
    d.CPCamion = t("CPCamion");
    d.CPAcoplado = t("CPAcoplado");
    return d;
}

QString claveCOTARBA(Db &db, qint64 titularId)
{
    return texto(db.scalar(QStringLiteral("SELECT TitularCOTARBAClave FROM Titulares WHERE TitularID=?"), {titularId}));
}

qint64 guardarCOTOtorgado(Db &db, const RegistroCOT &r, qint64 envioID)
{
    Transaction t(db);
    // A file the program has not upgraded yet still takes the grant; the code stays in the answer.
    const bool conCodigo = db.hasColumn(QStringLiteral("RegistroCOT"), QStringLiteral("RegistroCOTCodigo"));
    // The hash is cut to 40 characters and the code, below, to 50; an empty code is stored as
    // NULL.
    Params valores{r.cpid, r.nombreArchivo, r.archivo, r.comprobante, r.hash.left(40), r.xmlRespuesta};
    if (conCodigo)
        valores << (r.cot.isEmpty() ? QVariant() : QVariant(r.cot.left(50)));
    // Column name and placeholder are added together, so the statement has six or seven of each,
    // matching valores.
    db.exec(QStringLiteral("INSERT INTO RegistroCOT (RegistroCOTCPID, RegistroCOTNombreArchivo, RegistroCOTArchivo, "
                           "RegistroCOTComprobante, RegistroCOTHash, RegistroCOTXMLRespuesta%1) VALUES (?,?,?,?,?,?%2)")
                .arg(conCodigo ? QStringLiteral(", RegistroCOTCodigo") : QString(),
                     conCodigo ? QStringLiteral(",?") : QString()),
            valores);
    const qint64 id = db.lastInsertId();
    // Exactly one row must change; otherwise the throw comes before the commit, so the inserted
    // record does not stay.
    if (db.exec(QStringLiteral("UPDATE CP SET CPCOTID=? WHERE CPID=?"), {id, r.cpid}) != 1)
        throw DbError(QStringLiteral("La Carta de Porte ya no existe en la base de datos."));
    // The upload is settled inside the same transaction, so a failed link leaves it unsettled as
    // well.
    envios::cerrar(db, envioID, kEnvioHecho, QStringLiteral("COT otorgado, comprobante %1").arg(r.comprobante));
    t.commit();
    return id;
}

std::optional<RegistroCOT> leerRegistroCOT(Db &db, qint64 id)
{
    // SELECT * lets the optional code column be read only when this file has it.
    const Rows r = db.query(QStringLiteral("SELECT * FROM RegistroCOT WHERE RegistroCOTID=?"), {id});
    if (r.isEmpty())
        return std::nullopt;
    RegistroCOT c;
    c.id = id;
    c.cpid = r.value(0, QStringLiteral("RegistroCOTCPID")).toLongLong();
    c.nombreArchivo = texto(r.value(0, QStringLiteral("RegistroCOTNombreArchivo")));
    c.archivo = texto(r.value(0, QStringLiteral("RegistroCOTArchivo")));
    c.comprobante = r.value(0, QStringLiteral("RegistroCOTComprobante")).toLongLong();
    c.hash = texto(r.value(0, QStringLiteral("RegistroCOTHash")));
    c.xmlRespuesta = texto(r.value(0, QStringLiteral("RegistroCOTXMLRespuesta")));
    if (r.hasColumn(QStringLiteral("RegistroCOTCodigo")))
        c.cot = texto(r.value(0, QStringLiteral("RegistroCOTCodigo")));
    // A row stored before the code had its own column still holds it in the answer.
    if (c.cot.isEmpty())
        c.cot = cotDeXMLComprobante(c.xmlRespuesta);
    return c;
}

std::optional<qint64> comprobanteCOTDeCP(Db &db, qint64 cpid)
{
    // When a waybill has several records, the one with the highest id wins.
    const QVariant v = db.scalar(QStringLiteral("SELECT RegistroCOTComprobante FROM RegistroCOT WHERE "
                                                "RegistroCOTCPID=? ORDER BY RegistroCOTID DESC LIMIT 1"),
                                 {cpid});
    // Invalid when no row matched, null when the column is NULL; both give nullopt.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<QString> textoCOTDeCP(Db &db, qint64 cpid)
{
    // The latest record's id is fetched so that leerRegistroCOT applies its fallback to the answer
    // for the code.
    const QVariant id = db.scalar(
        QStringLiteral(
            "SELECT RegistroCOTID FROM RegistroCOT WHERE RegistroCOTCPID=? ORDER BY RegistroCOTID DESC LIMIT 1"),
        {cpid});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    const auto reg = leerRegistroCOT(db, id.toLongLong());
    if (!reg)
        return std::nullopt;
    // For example, a record with no code and receipt 123 prints "123".
    return reg->cot.isEmpty() ? QString::number(reg->comprobante) : reg->cot;
}

} // namespace tolvex
