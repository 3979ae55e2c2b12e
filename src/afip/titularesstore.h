#pragma once
// Store functions of the holders table and of the certificate steps: the holders query, the
// certificate columns, the additional data with the two signature images, and the deletion of a
// holder with everything that belongs to it.
#include "store/db.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace tolvex
{

// The certificate columns of one holder.
struct CertificadosTitular {
    qint64 id = -1;
    QString nombre;
    QString cuit;   // 13 characters with dashes
    QString serial; // the eleven digits
    QString llave;  // TitularLlavePrivada
    QString md5;
    QString cn;
    QString csr;
    QString certificado; // TitularCertificadoAFIP
    QString firma;       // TitularFirmaDigital
};

// What the additional-data dialog edits.
struct AdicionalesTitular {
    QString domicilioReal;
    QVariant localidadReal; // LocalidadID; invalid or null when none is shown
    QString domicilioLegal;
    QVariant localidadLegal;
    QString telefono;
    QByteArray imagenFirma;     // JPEG, empty for none
    QByteArray imagenDDJJFirma; // JPEG, empty for none
    QString ddjjAclaracion;     // stored as NULL when empty
    QString ddjjDNI;            // stored as NULL when empty
    QString cotClave;           // TitularCOTARBAClave
    int cpeSucursal = 1;        // TitularCPESucursal: branch number of the holder's CPEs
};

class TitularesStore
{
  public:
    explicit TitularesStore(Db &db) : db_(db) {}

    // The holders query, ordered by name, with the columns of the holders grid.
    Rows titulares();
    std::optional<CertificadosTitular> certificados(qint64 titularId);
    // The holder with that CUIT (dashes or not); -1 when none.
    qint64 titularPorCUIT(const QString &cuit);

    void guardarLlave(qint64 titularId, const QString &llave, const QString &md5);
    void guardarCSR(qint64 titularId, const QString &csr, const QString &cn);
    void guardarCertificado(qint64 titularId, const QString &certificado);
    void guardarFirma(qint64 titularId, const QString &firma);
    // A key and certificate obtained elsewhere with their signature, in one transaction; the CSR
    // is emptied (it was not made from this key here).
    void guardarImportacion(qint64 titularId, const QString &llave, const QString &md5, const QString &cn,
                            const QString &certificado, const QString &firma);

    AdicionalesTitular adicionales(qint64 titularId);
    // One update of the texts and both images, in one transaction. A locality that is invalid is
    // left as stored.
    void guardarAdicionales(qint64 titularId, const AdicionalesTitular &a);

    // Deletes the holder, its issued waybills, its files and their blanks in one transaction;
    // then the blanks' image files in cpaux (missing ones ignored). Throws DbError on failure,
    // with nothing changed.
    void eliminarTitular(qint64 titularId, const QString &cpaux);

  private:
    Db &db_;
};

} // namespace tolvex
