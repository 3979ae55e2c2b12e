#pragma once
// Store functions of the main window: holder list, the saved filters, blank checks for issuing,
// deleting an import file with everything that belongs to it, and the new holder.
#include "store/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvex
{

class MainStore
{
  public:
    explicit MainStore(Db &db) : db_(db) {}

    // Holder names ordered by name.
    QStringList nombresTitulares();
    // Estado.EstadoTitular and Estado.EstadoVer.
    QString estadoTitular();
    QString estadoVer();
    // Stores the two filter texts when they differ from the saved ones (one update).
    void guardarFiltros(const QString &titular, const QString &ver);
    // TitularID of the holder with that name, -1 when none.
    qint64 titularIdPorNombre(const QString &nombre);
    // TitularSerial (11 CUIT digits) of a holder, empty when unknown.
    QString titularSerial(qint64 titularId);
    // TitularFirmaDigital of the holder with that name; empty when there is none or no holder.
    QString firmaDigitalPorNombre(const QString &nombre);
    // The two print flags of a holder; false when the holder is not found.
    bool titularDoble(qint64 titularId);
    bool titularLargo(qint64 titularId);
    bool hayTitulares();

    // First unused normal blank of a file and whether it carries the waybill image. std::nullopt
    // when the file has none.
    struct Blanco {
        qint64 id = -1;
        bool tieneImagen = false;
    };
    std::optional<Blanco> primerBlancoDisponible(qint64 archivoCPId);
    // One blank by id (for corrections), with the file it belongs to.
    struct BlancoArchivo {
        qint64 id = -1;
        qint64 archivoCPId = -1;
        bool tieneImagen = false;
        QString modelo;
        QString archivoNombre;
    };
    std::optional<BlancoArchivo> blanco(qint64 cpxArchivoId);

    // Deletes a file, its blanks and their waybills in one transaction, then the blanks' four
    // image files in cpaux (missing ones ignored).
    void eliminarArchivo(qint64 archivoCPId, const QString &cpaux);

    // Updates the holder with that CUIT (name and CUIT) or appends a new one; sets the
    // double-height print flag. Returns the holder's id.
    qint64 registrarTitular(const QString &nombre, const QString &cuit, bool dobleAltura);

    // Campaign proposed on a date: previous/current year in months 1-11, current/next in December.
    static QString cosechaPropuesta(const QDate &hoy);

  private:
    bool flag(qint64 titularId, const char *column);
    Db &db_;
};

} // namespace tolvex
