/*
 * Reads and writes the import's rows: holders found by CUIT or by the name kept in Estado, a check
 * for CEE numbers already stored, and Archivo for one file. Archivo's members start in declared
 * order, so the transaction opens before the ArchivosCP row is inserted. Its new id then keys each
 * CPxArchivo row that agregarCP adds through the prepared insert, and all of them stay only if
 * confirmar commits.
 */
#include "import/importstore.h"

namespace tolvex
{

std::optional<TitularRegistrado> ImportStore::titularPorCUIT(const QString &cuit)
{
    const Rows r =
        db_.query(QStringLiteral("SELECT TitularID, TitularNombre FROM Titulares WHERE TitularCUIT = ?"), {cuit});
    // No row means no holder with that CUIT.
    if (r.isEmpty())
        return std::nullopt;
    return TitularRegistrado{r.value(0, QStringLiteral("TitularID")).toLongLong(),
                             r.value(0, QStringLiteral("TitularNombre")).toString()};
}

QString ImportStore::nombreDelEstado()
{
    return db_.scalar(QStringLiteral("SELECT EstadoTitular FROM Estado")).toString();
}

TitularRegistrado ImportStore::titularDelEstado()
{
    TitularRegistrado t;
    t.nombre = nombreDelEstado();
    const QVariant id =
        db_.scalar(QStringLiteral("SELECT TitularID FROM Titulares WHERE TitularNombre = ?"), {t.nombre});
    // An invalid value means no holder has the Estado name, reported as id -1.
    t.id = id.isValid() ? id.toLongLong() : -1;
    return t;
}

bool ImportStore::ceeImportado(const QString &cee)
{
    // A valid value means some row already holds this CEE.
    return db_.scalar(QStringLiteral("SELECT CPxArchivoCEE FROM CPxArchivo WHERE CPxArchivoCEE = ?"), {cee}).isValid();
}

ImportStore::Archivo::Archivo(Db &db, const QString &nombre, const QString &fecha, qint64 titularId,
                              const QString &modelo)
    : tx_(db),
      id_((db.exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, "
                                  "ArchivoCPModelo) VALUES (?,?,?,?)"),
                   {nombre, fecha, titularId, modelo}),
           db.lastInsertId())),
      ins_(db, QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoVENC, CPxArchivoCEE, "
                              "CPxArchivoCP, CPxArchivoEstablecimiento, CPxArchivoImgCP, CPxArchivoImgCEE, "
                              "CPxArchivoEstado) VALUES (?,?,?,?,?,?,?,-1)"))
{
}

void ImportStore::Archivo::agregarCP(const QString &vencimiento, const QString &cee, const QString &numero,
                                     const QString &establecimiento, const QByteArray &imagenCP,
                                     const QByteArray &imagenCEE)
{
    // The statement is prepared once and reset before each waybill is bound and run. Its state,
    // -1, is fixed in the SQL.
    ins_.reset();
    ins_.bindAll({id_, vencimiento, cee, numero, establecimiento, imagenCP, imagenCEE});
    ins_.next();
}

} // namespace tolvex
