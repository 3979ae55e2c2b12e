#pragma once
// The book's key. Each installation's book has a random 256-bit key of its own, handed to the
// engine as a raw key (no key derivation at open). It is kept out of the data folder and out of
// backups: in the desktop's keyring when one answers, else in a file of the user's configuration
// folder readable by that user only. The setting Database/Password, when set, is the key instead.
//
// The stored record holds up to three keys: the current one, a pending one (saved before a book is
// given it, so that a crash between the two leaves a key that opens the book) and the previous one
// (kept after a change, so that the earlier book put back after a failed restore still opens).
#include "base/config.h"
#include "base/folders.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvex
{

class Db;

class ClaveBase
{
  public:
    ClaveBase(const Config &config, const Folders &folders);

    // The key the book had before each book got its own (the setting's former default).
    static QByteArray claveAnterior();
    // A new random key in the engine's raw form x'<64 hex digits>'.
    static QByteArray nueva();
    // The recovery key as the user writes it down (raw keys in groups of eight hex digits).
    static QString textoRecuperacion(const QByteArray &clave);
    // The key of a recovery text the user typed: 64 hex digits (separators ignored) give a raw
    // key; any other text is taken as a passphrase.
    static QByteArray desdeRecuperacion(const QString &texto);

    // True when the setting Database/Password is set (it may be empty, which is refused).
    bool deConfiguracion() const;
    // The key a book opens with first: the setting's, else the installation's current key (empty
    // when none was made yet).
    QByteArray actual();
    // The key for a new book: the current one, made and saved first when there is none. Throws
    // Error when it cannot be saved.
    QByteArray paraCrear();
    // Every key worth trying on this installation's files, in order: the setting's alone; else
    // current, pending, previous and the old default.
    QList<QByteArray> candidatas();
    // Opens path with the first candidate that opens it and returns that key. A book that opens
    // with the pending key makes it current. Throws the first candidate's DbError when none does.
    QByteArray abrir(Db &db, const QString &path);

    // Gives the closed book at path a new random key when it still has the old default (and the
    // setting is not set). The new key is saved as pending first, the book re-keyed in one
    // transaction, then the key made current: a crash at any point leaves a key that opens it.
    // The template and the .bak copy follow. True when the book was re-keyed.
    bool renovarSiAnterior(const QString &path);

    // Saves k as pending (before the book that has it is put in place) and makes it current
    // (after). The previous current key is kept as the previous one.
    void guardarPendiente(const QByteArray &k);
    void promover();

    // Where the record lives: "llavero" or the file's path (diagnostics, README).
    QString ubicacion();

  private:
    struct Registro {
        QByteArray actual, pendiente, anterior;
        bool enLlavero = false;
        bool existe = false;
        bool sinRespuesta = false; // the keyring failed to answer: it may hold a record
    };
    Registro leer();
    void escribir(Registro r);
    QString cuenta() const;
    QString archivo() const;
    bool llaveroHabilitado() const;
    void seguir(const QByteArray &k);

    const Config &config_;
    const Folders &folders_;
    bool leido_ = false;
    Registro reg_;
};

} // namespace tolvex
