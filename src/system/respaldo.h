#pragma once
// Backup and restore of the database (the .tolvex zip archive), and the integrity checks that
// keep a damaged database from being trusted.
//
// Invariants: the chosen backup file is replaced only by a complete archive that has been read
// back; ADODB/tolvex4.mdb is replaced only by a file that opens with the database key, passes the
// integrity check and holds Titulares, and only by a rename, so a crash leaves one whole file.
// Nothing named inside an archive reaches the file system: entries are matched by base name and
// written to fixed names.
#include "base/bloqueo.h"
#include "base/prompts.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tolvex
{

struct AppContext;
class Db;

// The result of SQLite's quick or full integrity check.
struct Verificacion {
    bool ok = true;
    QStringList mensajes; // the engine's lines ("ok" when sound)
    QStringList tablas;   // tables found damaged, when they can be named
};

// Runs PRAGMA quick_check (or integrity_check when completo) and names the damaged tables.
// An engine error while checking counts as damage.
Verificacion verificarBase(Db &db, bool completo);
// The same on a file opened with the key; a file that does not open is reported as damage.
Verificacion verificarArchivo(const QString &path, const QByteArray &key, bool completo);

// Copies a database page by page through the engine (a consistent copy even while a hot journal
// is pending); throws DbError.
void copiarBase(const QString &origen, const QString &destino, const QByteArray &key);

class Respaldo
{
  public:
    explicit Respaldo(AppContext &ctx);

    // Progress of the long steps, 0 to 100.
    std::function<void(int)> progreso;
    // Called at the named steps of a restore ("extraida", "reemplazo"); tests stop the process
    // there to prove a crash loses nothing.
    std::function<void(const QString &paso)> puntoControl;

    // The dialogs of the system window.
    static FileDialog dlgSave();
    static FileDialog dlgOpen();

    // The recovery key of the archive to restore, when the user gave one (an archive of another
    // installation). The restored book keeps it as this installation's key.
    QByteArray claveArchivo;
    // After a refused restore: true when the archive's database did not open with any key known here
    // (the user may give its recovery key and try again).
    bool faltaClave() const { return faltaClave_; }

    // Quick check of the current database before a backup. True when it may go ahead: the check
    // passed, or the user answered Yes to saving a damaged database.
    bool confirmarEstado();

    // Writes the archive to destino. The caller has closed its connection. A book that passed the
    // check and still has the old default key gets a key of its own first. Throws Error, also when
    // another backup or restore of this data folder is running or destino is refused as an output.
    void guardar(const QString &destino);

    // Restores the archive. True when ADODB/tolvex4.mdb was replaced; false with rechazo() set when
    // the archive was refused (nothing changed). Throws Error on a failure of the file system, and
    // before touching anything when another backup or restore of this data folder is running or
    // another process has the database open. From then on until this object ends (or terminar())
    // no other process opens the database; this one may, to check the restored file.
    // A sound archive whose database is damaged is restored only when the user says Yes.
    bool recuperar(const QString &origen);
    // Lets other processes at the data folder again.
    void terminar();
    QString rechazo() const { return rechazo_; }
    // After a restore whose database does not open: the previous file comes back. True when done.
    bool volverAnterior();
    // After a restore whose database opened: the previous file's extra link is dropped.
    void confirmarRecuperacion();

    // Texts shown to the user.
    static QString preguntaDanada(const Verificacion &v);
    static QString preguntaCopiaDanada(const Verificacion &v);
    static QString textoDanos(const Verificacion &v);

  private:
    QString rutaBase() const;
    void paso(const QString &nombre);
    void borrarTrabajoTemp();
    // The data folder's backup lock; throws Error when another backup or restore holds it. Without
    // a lock file (a folder the user may only read) a backup goes on, a restore does not.
    void tomarRespaldo(bool obligatorio);

    AppContext &ctx_;
    QString rechazo_;
    bool verificada_ = false; // the quick check before the backup passed
    bool faltaClave_ = false;
    Bloqueo respaldo_, base_;
};

// Texts of the window and the command line.
namespace textos_respaldo
{
inline const QString finalizada = QStringLiteral("Copia de seguridad finalizada.");
inline const QString recuperada = QStringLiteral("Copia de seguridad recuperada.");
inline const QString noRestaurable = QStringLiteral("La copia de seguridad no puede ser restaurada.");
inline const QString importante =
    QStringLiteral("IMPORTANTE: la recuperación de la copia de seguridad reemplazará todos "
                   "los datos actuales, ¿desea continuar?");
inline const QString confirma = QStringLiteral("¿Confirma la recuperación del archivo seleccionado? Todos los datos "
                                               "actuales serán reemplazados");
inline const QString otroEnCurso = QStringLiteral("Hay otra copia de seguridad o recuperación en curso en esta "
                                                  "carpeta de datos. Espere a que termine y vuelva a intentar.");
inline const QString baseAbierta =
    QStringLiteral("La base de datos está abierta en otra ventana o proceso de Tolvex. Ciérrelo y vuelva a intentar "
                   "la recuperación.");
inline const QString anteriorRestituida =
    QStringLiteral("La base de datos recuperada no se puede abrir. Se volvió a la base de datos anterior "
                   "(tolvex4.mdb.bak).");
} // namespace textos_respaldo

} // namespace tolvex
