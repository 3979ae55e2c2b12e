/*
 * Reads and writes the Titulares table and the rows that depend on it, through db_. titulares
 * returns the joined list used for listing. certificados and adicionales load one row into plain
 * structs. Each guardar method updates its own group of columns. guardarImportacion,
 * guardarAdicionales and eliminarTitular run inside a Transaction and commit only at the end.
 * textoONulo and blobONulo turn blank values into NULL.
 */
#include "afip/titularesstore.h"

#include <QFile>
#include <QStringList>

namespace tolvex
{

namespace
{

// Both localities are LEFT JOINs, so a holder without them still appears, with NULL locality
// names. TieneFirma says only whether the signature image exists and does not return it. The
// trailing space lets callers append ORDER BY.
const char *const kSelect =
    "SELECT t.TitularNombre AS Nombre, t.TitularCUIT AS CUIT, t.TitularID, t.TitularDomicilioReal, "
    "lr.LocalidadNombre AS LocalidadDR, t.TitularDomicilioLegal, ll.LocalidadNombre AS LocalidadDL, "
    "t.TitularTelefono, t.TitularLlavePrivada, t.TitularCertificadoAFIP, t.TitularCN, t.TitularFirmaDigital, "
    "t.TitularMD5, t.TitularCSR, "
    "CASE WHEN length(t.TitularImagenFirma)>0 THEN 'SI' ELSE 'NO' END AS TieneFirma, "
    "t.TitularDomicilioRealLocalidadID, t.TitularDomicilioLegalLocalidadID, t.TitularDDJJImagenFirma, "
    "t.TitularDDJJDNI, t.TitularDDJJAclaracion "
    "FROM Titulares t LEFT JOIN Localidades lr ON lr.LocalidadID=t.TitularDomicilioRealLocalidadID "
    "LEFT JOIN Localidades ll ON ll.LocalidadID=t.TitularDomicilioLegalLocalidadID ";

// Trims first, so a value of only spaces is also stored as NULL.
QVariant textoONulo(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

QVariant blobONulo(const QByteArray &b) { return b.isEmpty() ? QVariant() : QVariant(b); }

} // namespace

Rows TitularesStore::titulares()
{
    return db_.query(QLatin1String(kSelect) + QStringLiteral("ORDER BY t.TitularNombre"));
}

// A missing id gives nullopt. Columns are read by position, so the indexes must follow the SELECT
// order. serial is the CUIT without hyphens: "20-12345678-9" gives "20123456789".
std::optional<CertificadosTitular> TitularesStore::certificados(qint64 titularId)
{
    const Rows r = db_.query(
        QStringLiteral("SELECT TitularID, TitularNombre, TitularCUIT, TitularLlavePrivada, TitularMD5, TitularCN, "
                       "TitularCSR, TitularCertificadoAFIP, TitularFirmaDigital FROM Titulares WHERE TitularID=?"),
        {titularId});
    if (r.isEmpty())
        return std::nullopt;
    const QVariantList &v = r.rows[0];
    CertificadosTitular c;
    c.id = v.value(0).toLongLong();
    c.nombre = v.value(1).toString();
    c.cuit = v.value(2).toString();
    c.serial = c.cuit;
    c.serial.remove(QLatin1Char('-'));
    c.llave = v.value(3).toString();
    c.md5 = v.value(4).toString();
    c.cn = v.value(5).toString();
    c.csr = v.value(6).toString();
    c.certificado = v.value(7).toString();
    c.firma = v.value(8).toString();
    return c;
}

// Hyphens are removed from both the stored and the given CUIT, so "20-12345678-9" and
// "20123456789" find the same row. With duplicates the lowest TitularID wins. A missing row or a
// NULL gives -1.
qint64 TitularesStore::titularPorCUIT(const QString &cuit)
{
    QString d = cuit;
    d.remove(QLatin1Char('-'));
    const QVariant v = db_.scalar(QStringLiteral("SELECT TitularID FROM Titulares WHERE replace(TitularCUIT,'-','')=? "
                                                 "ORDER BY TitularID LIMIT 1"),
                                  {d.trimmed()});
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

// Key and MD5 are written together in one statement, so they are replaced as a pair.
void TitularesStore::guardarLlave(qint64 titularId, const QString &llave, const QString &md5)
{
    db_.exec(QStringLiteral("UPDATE Titulares SET TitularLlavePrivada=?, TitularMD5=? WHERE TitularID=?"),
             {llave, md5, titularId});
}

void TitularesStore::guardarCSR(qint64 titularId, const QString &csr, const QString &cn)
{
    db_.exec(QStringLiteral("UPDATE Titulares SET TitularCSR=?, TitularCN=? WHERE TitularID=?"), {csr, cn, titularId});
}

void TitularesStore::guardarCertificado(qint64 titularId, const QString &certificado)
{
    db_.exec(QStringLiteral("UPDATE Titulares SET TitularCertificadoAFIP=? WHERE TitularID=?"),
             {certificado, titularId});
}

void TitularesStore::guardarFirma(qint64 titularId, const QString &firma)
{
    db_.exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularID=?"), {firma, titularId});
}

// Replaces the key, MD5, CN, certificate and signature and sets the CSR to NULL, all in one
// transaction.
void TitularesStore::guardarImportacion(qint64 titularId, const QString &llave, const QString &md5, const QString &cn,
                                        const QString &certificado, const QString &firma)
{
    Transaction tx(db_);
    db_.exec(QStringLiteral("UPDATE Titulares SET TitularLlavePrivada=?, TitularMD5=?, TitularCN=?, TitularCSR=NULL, "
                            "TitularCertificadoAFIP=?, TitularFirmaDigital=? WHERE TitularID=?"),
             {llave, md5, cn, certificado, firma, titularId});
    tx.commit();
}

// A missing id returns the default-constructed struct.
AdicionalesTitular TitularesStore::adicionales(qint64 titularId)
{
    const Rows r = db_.query(
        QStringLiteral("SELECT TitularDomicilioReal, TitularDomicilioRealLocalidadID, TitularDomicilioLegal, "
                       "TitularDomicilioLegalLocalidadID, TitularTelefono, TitularImagenFirma, TitularDDJJImagenFirma, "
                       "TitularDDJJAclaracion, TitularDDJJDNI, TitularCOTARBAClave, TitularCPESucursal FROM Titulares "
                       "WHERE TitularID=?"),
        {titularId});
    AdicionalesTitular a;
    if (r.isEmpty())
        return a;
    const QVariantList &v = r.rows[0];
    a.domicilioReal = v.value(0).toString();
    a.localidadReal = v.value(1);
    a.domicilioLegal = v.value(2).toString();
    a.localidadLegal = v.value(3);
    a.telefono = v.value(4).toString();
    a.imagenFirma = v.value(5).toByteArray();
    a.imagenDDJJFirma = v.value(6).toByteArray();
    a.ddjjAclaracion = v.value(7).toString();
    a.ddjjDNI = v.value(8).toString();
    a.cotClave = v.value(9).toString();
    // A NULL branch number is read as 1.
    a.cpeSucursal = v.value(10).isNull() ? 1 : v.value(10).toInt();
    return a;
}

// The set lambda appends the column name and its bound value together, so the placeholders stay in
// step with the parameters. titularId is appended last for the WHERE clause. A locality that is
// invalid or null is left out of the SET list, so the stored locality is kept rather than cleared.
void TitularesStore::guardarAdicionales(qint64 titularId, const AdicionalesTitular &a)
{
    QStringList sets;
    Params p;
    const auto set = [&](const char *column, const QVariant &value) {
        sets << QLatin1String(column) + QStringLiteral("=?");
        p << value;
    };
    set("TitularDomicilioReal", a.domicilioReal.trimmed());
    if (a.localidadReal.isValid() && !a.localidadReal.isNull())
        set("TitularDomicilioRealLocalidadID", a.localidadReal);
    set("TitularDomicilioLegal", a.domicilioLegal.trimmed());
    set("TitularDDJJAclaracion", textoONulo(a.ddjjAclaracion));
    set("TitularDDJJDNI", textoONulo(a.ddjjDNI));
    set("TitularCOTARBAClave", a.cotClave.trimmed());
    set("TitularCPESucursal", a.cpeSucursal);
    if (a.localidadLegal.isValid() && !a.localidadLegal.isNull())
        set("TitularDomicilioLegalLocalidadID", a.localidadLegal);
    set("TitularTelefono", a.telefono.trimmed());
    set("TitularImagenFirma", blobONulo(a.imagenFirma));
    set("TitularDDJJImagenFirma", blobONulo(a.imagenDDJJFirma));
    p << titularId;
    Transaction tx(db_);
    db_.exec(QStringLiteral("UPDATE Titulares SET ") + sets.join(QStringLiteral(", ")) +
                 QStringLiteral(" WHERE TitularID=?"),
             p);
    tx.commit();
}

// Collects the file names first, then deletes child rows before their parents (CPxArchivo, CP,
// ArchivosCP, Titulares) in one transaction. cpaux is used as a prefix exactly as given, so it
// must end with a path separator. Failures from QFile::remove are not checked.
void TitularesStore::eliminarTitular(qint64 titularId, const QString &cpaux)
{
    QStringList archivos;
    {
        Transaction tx(db_);
        const Rows blancos = db_.query(
            QStringLiteral("SELECT CPxArchivoNombre1, CPxArchivoNombre2, CPxArchivoNombre3, CPxArchivoNombre4 "
                           "FROM CPxArchivo WHERE CPxArchivoArchivoCPID IN "
                           "(SELECT ArchivoCPID FROM ArchivosCP WHERE ArchivoCPTitularID=?)"),
            {titularId});
        for (const QVariantList &row : blancos.rows)
            for (const QVariant &v : row) {
                // NULL columns give empty names, which are skipped.
                const QString n = v.toString();
                // Plain names only: a stored name never reaches outside CPAUX.
                if (!n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
                    n != QLatin1String("..") && n != QLatin1String("."))
                    archivos << cpaux + n;
            }
        db_.exec(QStringLiteral("DELETE FROM CPxArchivo WHERE CPxArchivoArchivoCPID IN "
                                "(SELECT ArchivoCPID FROM ArchivosCP WHERE ArchivoCPTitularID=?)"),
                 {titularId});
        db_.exec(QStringLiteral("DELETE FROM CP WHERE CPTitularID=?"), {titularId});
        db_.exec(QStringLiteral("DELETE FROM ArchivosCP WHERE ArchivoCPTitularID=?"), {titularId});
        db_.exec(QStringLiteral("DELETE FROM Titulares WHERE TitularID=?"), {titularId});
        tx.commit();
    }
    // The files go only once the rows are gone for good.
    for (const QString &f : archivos)
        QFile::remove(f);
}

} // namespace tolvex
