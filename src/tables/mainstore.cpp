/*
 * Store calls of the main window on the holders (Titulares), the one-row Estado table of saved
 * filters, and imported files (ArchivosCP) with their blanks (CPxArchivo) and waybills (CP). Each
 * method runs its own statements on the shared Db. The two that change several rows,
 * eliminarArchivo and registrarTitular, wrap them in a Transaction that takes effect at commit.
 * Lookups by holder name take the lowest TitularID when names repeat, and "not found" comes back
 * as -1, empty text or false.
 */
#include "tables/mainstore.h"

#include <QFile>

namespace tolvex
{

QStringList MainStore::nombresTitulares()
{
    QStringList out;
    const Rows r = db_.query(QStringLiteral("SELECT TitularNombre FROM Titulares ORDER BY TitularNombre"));
    for (const QVariantList &row : r.rows)
        out << row.value(0).toString();
    return out;
}

QString MainStore::estadoTitular()
{
    return db_.scalar(QStringLiteral("SELECT EstadoTitular FROM Estado LIMIT 1")).toString();
}
QString MainStore::estadoVer() { return db_.scalar(QStringLiteral("SELECT EstadoVer FROM Estado LIMIT 1")).toString(); }

void MainStore::guardarFiltros(const QString &titular, const QString &ver)
{
    // Estado is treated as one row. An empty table gets its row on the first call. The UPDATE has
    // no WHERE, so it rewrites every row and keeps any extra rows in step.
    const Rows r = db_.query(QStringLiteral("SELECT EstadoTitular, EstadoVer FROM Estado LIMIT 1"));
    if (r.isEmpty()) {
        db_.exec(QStringLiteral("INSERT INTO Estado (EstadoTitular, EstadoVer) VALUES (?,?)"), {titular, ver});
        return;
    }
    // Exact comparison: a change of case only is a change too.
    if (r.rows[0].value(0).toString() != titular || r.rows[0].value(1).toString() != ver)
        db_.exec(QStringLiteral("UPDATE Estado SET EstadoTitular=?, EstadoVer=?"), {titular, ver});
}

qint64 MainStore::titularIdPorNombre(const QString &nombre)
{
    const QVariant v = db_.scalar(
        QStringLiteral("SELECT TitularID FROM Titulares WHERE TitularNombre=? ORDER BY TitularID LIMIT 1"), {nombre});
    // No row gives an invalid value, and a NULL gives a null one; both map to -1.
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

QString MainStore::titularSerial(qint64 titularId)
{
    return db_.scalar(QStringLiteral("SELECT TitularSerial FROM Titulares WHERE TitularID=?"), {titularId}).toString();
}

QString MainStore::firmaDigitalPorNombre(const QString &nombre)
{
    return db_
        .scalar(QStringLiteral(
                    "SELECT TitularFirmaDigital FROM Titulares WHERE TitularNombre=? ORDER BY TitularID LIMIT 1"),
                {nombre})
        .toString();
}

bool MainStore::flag(qint64 titularId, const char *column)
{
    // The column name comes from the two fixed callers below.
    const QVariant v = db_.scalar(
        QStringLiteral("SELECT %1 FROM Titulares WHERE TitularID=?").arg(QLatin1String(column)), {titularId});
    // No holder, NULL and 0 all give false. Any other integer counts as set, so a stored 2 reads
    // as true.
    return v.isValid() && !v.isNull() && v.toLongLong() != 0;
}

bool MainStore::titularDoble(qint64 titularId) { return flag(titularId, "TitularDobleAltura"); }
bool MainStore::titularLargo(qint64 titularId) { return flag(titularId, "TitularNombreLargo"); }

bool MainStore::hayTitulares() { return db_.scalar(QStringLiteral("SELECT count(*) FROM Titulares")).toLongLong() > 0; }

std::optional<MainStore::Blanco> MainStore::primerBlancoDisponible(qint64 archivoCPId)
{
    // A blank is available only while unprocessed (Procesada=0) and in state -1, and the lowest
    // CPxArchivoID wins. length() of a NULL image is NULL, which reads as 0, so a missing image
    // and an empty one both give tieneImagen false.
    const Rows r = db_.query(
        QStringLiteral("SELECT CPxArchivoID, length(CPxArchivoImgCP) FROM CPxArchivo WHERE CPxArchivoArchivoCPID=? "
                       "AND CPxArchivoProcesada=0 AND CPxArchivoEstado=-1 ORDER BY CPxArchivoID LIMIT 1"),
        {archivoCPId});
    if (r.isEmpty())
        return std::nullopt;
    return Blanco{r.rows[0].value(0).toLongLong(), r.rows[0].value(1).toLongLong() > 0};
}

std::optional<MainStore::BlancoArchivo> MainStore::blanco(qint64 cpxArchivoId)
{
    const Rows r = db_.query(
        QStringLiteral("SELECT CPxArchivoID, CPxArchivoArchivoCPID, length(CPxArchivoImgCP), ArchivoCPModelo, "
                       "ArchivoCPNombre FROM CPxArchivo LEFT JOIN ArchivosCP ON ArchivoCPID=CPxArchivoArchivoCPID "
                       "WHERE CPxArchivoID=?"),
        {cpxArchivoId});
    if (r.isEmpty())
        return std::nullopt;
    const QVariantList &row = r.rows[0];
    // archivoCPId comes from the blank's own column, so a NULL there gives -1. When the file row
    // is missing, the LEFT JOIN still returns the blank, with modelo and archivoNombre empty.
    return BlancoArchivo{row.value(0).toLongLong(), row.value(1).isNull() ? -1 : row.value(1).toLongLong(),
                         row.value(2).toLongLong() > 0, row.value(3).toString(), row.value(4).toString()};
}

void MainStore::eliminarArchivo(qint64 archivoCPId, const QString &cpaux)
{
    QStringList archivos;
    {
        // If any statement here throws before commit, the exception leaves the function before the
        // removal loop, so no image file is deleted for rows that still exist.
        Transaction tx(db_);
        const Rows blancos =
            db_.query(QStringLiteral("SELECT CPxArchivoID, CPxArchivoNombre1, CPxArchivoNombre2, CPxArchivoNombre3, "
                                     "CPxArchivoNombre4 FROM CPxArchivo WHERE CPxArchivoArchivoCPID=?"),
                      {archivoCPId});
        for (const QVariantList &row : blancos.rows) {
            for (int i = 1; i <= 4; ++i) {
                const QString n = row.value(i).toString();
                // Plain names only: a stored name never reaches outside CPAUX.
                if (!n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
                    n != QLatin1String("..") && n != QLatin1String("."))
                    archivos << cpaux + n;
            }
            // Waybills point to their blank through CPArchivoID, so they go blank by blank before
            // the blanks, and the blanks go before their file row.
            db_.exec(QStringLiteral("DELETE FROM CP WHERE CPArchivoID=?"), {row.value(0)});
        }
        db_.exec(QStringLiteral("DELETE FROM CPxArchivo WHERE CPxArchivoArchivoCPID=?"), {archivoCPId});
        db_.exec(QStringLiteral("DELETE FROM ArchivosCP WHERE ArchivoCPID=?"), {archivoCPId});
        tx.commit();
    }
    // The files go only once the rows are gone for good.
    for (const QString &f : archivos)
        QFile::remove(f);
}

qint64 MainStore::registrarTitular(const QString &nombre, const QString &cuit, bool dobleAltura)
{
    // The CUIT is matched and stored trimmed with its dashes; the serial is the same text without
    // dashes, so " 20-12345678-9 " gives CUIT "20-12345678-9" and serial "20123456789".
    const QString n = nombre.trimmed(), c = cuit.trimmed();
    QString serial = c;
    serial.remove(QLatin1Char('-'));
    Transaction tx(db_);
    const QVariant id = db_.scalar(
        QStringLiteral("SELECT TitularID FROM Titulares WHERE TitularCUIT=? ORDER BY TitularID LIMIT 1"), {c});
    qint64 out;
    if (id.isValid() && !id.isNull()) {
        out = id.toLongLong();
        // An existing holder keeps its old serial, because only name, CUIT and flag are rewritten.
        // When several holders share the CUIT, only the lowest id changes.
        db_.exec(QStringLiteral(
                     "UPDATE Titulares SET TitularNombre=?, TitularCUIT=?, TitularDobleAltura=? WHERE TitularID=?"),
                 {n, c, dobleAltura ? 1 : 0, out});
    } else {
        db_.exec(QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT, TitularSerial, TitularDobleAltura) "
                                "VALUES (?,?,?,?)"),
                 {n, c, serial, dobleAltura ? 1 : 0});
        // The id is read right after the INSERT, inside the still-open transaction.
        out = db_.lastInsertId();
    }
    tx.commit();
    return out;
}

QString MainStore::cosechaPropuesta(const QDate &hoy)
{
    const int y = hoy.year();
    // With year 2024, December gives "2024/2025" and months 1 to 11 give "2023/2024".
    return hoy.month() == 12 ? QStringLiteral("%1/%2").arg(y).arg(y + 1) : QStringLiteral("%1/%2").arg(y - 1).arg(y);
}

} // namespace tolvex
