#pragma once
// What the import reads and writes in the database: the holders it checks the file against, the
// CEE numbers already imported, and one file's rows stored whole or not at all.
#include "store/db.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tolvex
{

struct TitularRegistrado {
    qint64 id = -1;
    QString nombre;
};

class ImportStore
{
  public:
    explicit ImportStore(Db &db) : db_(db) {}

    // The holder registered with this CUIT (written with its dashes), if any.
    std::optional<TitularRegistrado> titularPorCUIT(const QString &cuit);
    // The holder last chosen in the main window (the name kept in Estado) and its id, -1 when no
    // holder has that name.
    TitularRegistrado titularDelEstado();
    // The name kept in Estado.
    QString nombreDelEstado();
    // Whether a waybill with this CEE was imported before.
    bool ceeImportado(const QString &cee);

    // One imported file: its ArchivosCP row and a CPxArchivo row per waybill, in one transaction
    // that is rolled back unless confirmar() is called.
    class Archivo
    {
      public:
        Archivo(Db &db, const QString &nombre, const QString &fecha, qint64 titularId, const QString &modelo);
        void agregarCP(const QString &vencimiento, const QString &cee, const QString &numero,
                       const QString &establecimiento, const QByteArray &imagenCP, const QByteArray &imagenCEE);
        void confirmar() { tx_.commit(); }

      private:
        Transaction tx_;
        qint64 id_;
        Stmt ins_;
    };

  private:
    Db &db_;
};

} // namespace tolvex
