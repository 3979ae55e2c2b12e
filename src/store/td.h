#pragma once
// The data module: owns the one database connection and offers the shared data services.
#include "base/bloqueo.h"
#include "base/config.h"
#include "base/folders.h"
#include "store/db.h"

#include <QString>
#include <type_traits>

namespace tolvex
{

class Prompts;

// What the data module reads of the running program, each time it needs it (callers may change
// them after the module is made): the folders, the settings that hold the database key, the
// version its messages show and where it asks the user. The objects must outlive the module.
struct EntornoTd {
    const Folders *folders;
    const Config *config;
    const QString *version;
    Prompts *const *prompts;

    EntornoTd(const Folders &f, const Config &c, const QString &v, Prompts *const &p)
        : folders(&f), config(&c), version(&v), prompts(&p)
    {
    }
    // Any context with those four members (the application context) gives them.
    template <class Contexto>
    requires(!std::is_same_v<std::remove_cv_t<Contexto>, EntornoTd>) EntornoTd(Contexto &ctx)
        : EntornoTd(ctx.folders, ctx.config, ctx.version, ctx.prompts)
    {
    }
};

class Td
{
  public:
    explicit Td(EntornoTd entorno);

    Db &db() { return db_; }

    // Opens ADODB/tolvex4.mdb (copied from the template cp.mdb when missing), asks before
    // upgrading an older-generation file and upgrades it. False when the database is not open
    // (the user refused, or the error message was shown).
    bool ConectarBase();
    // False when the user refuses the upgrade of an older-generation file. Backs both files up
    // before anything changes.
    bool ConfirmaActualizacion();
    void Desconectar()
    {
        db_.close();
        uso_.soltar();
    }
    // Marks the book open by this process (a shared lock that a restore in another process waits
    // for). False, after telling the user, while another process restores a backup over it.
    // ConectarBase takes it; a caller that opens the book itself calls it first.
    bool tomarUso();
    // Opens the book as it stands (no creation, no upgrade) with the installation's key. Throws.
    void abrir();
    // The key of this installation's book: the one it opened with, else the one a new book gets
    // (made and saved when there is none yet).
    QByteArray clave();

    QString rutaBase() const;        // ADODB/tolvex4.mdb
    QString rutaPlantilla() const;   // ADODB/cp.mdb
    QString rutaLocalidades() const; // localidades.mdb in the program folder

    // CUIT check digit test over the first eleven characters (digits only). A character that is
    // not a digit, or a text shorter than eleven, raises Error.
    static bool esCUIT(const QString &cuit);

    // Appends one three-line entry to LOG/error.log. A log that cannot be written is passed over.
    void GuardaError(const QString &tmpCMD, const QString &resultado);
    // Writes one diagnostic file LOG/yyyymmdd-hhmmss.txt; returns its path, empty when it cannot
    // be written (never an error: a log never ends an operation).
    QString GuardaLog(const QString &texto);
    static QString VersionPrograma();
    // The path itself when it exists, empty otherwise (no short names on this system).
    static QString GetShortName(const QString &sLongName);
    // Deletes what matches folder/mask without asking; folders too when subfolders is true.
    static void BorrarArchivos(const QString &folder, const QString &mask, bool subfolders);

    // The main window's file list: every file with its counts, filtered by holder name (empty or
    // "Todos" = all) and by availability ("Todos", "Con CP disponibles", "Sin CP disponibles").
    // Adds the calculated columns TotalAnuladas and Disponibles.
    Rows archivosCP(const QString &titular, const QString &ver);
    // Names of the calculated (not stored) columns of the file list.
    static QStringList columnasCalculadasArchivos();

    // What the holders grid shows for a key or certificate column instead of its content.
    static QString textoTitular(const QString &column, const QVariant &value);

    // Distances of one origin with the calculated destination name CLugarDestinoNombre.
    Rows distancias(qint64 procedenciaId);

  private:
    EntornoTd env_;
    Bloqueo uso_; // released after the connection closes
    Db db_;
    QByteArray clave_;
};

// Creates the template database at the given path from the SQL kept with the program.
void crearPlantilla(const QString &path, const QByteArray &key);

} // namespace tolvex
