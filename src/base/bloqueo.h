#pragma once
// Advisory locks on lock files (flock), so that two processes of the program using one data folder
// either take turns or refuse. The system drops a process's locks when it ends, however it ends.
//
// Locks on one file are kept per process: a shared and an exclusive hold taken by the same process
// share one lock, which is exclusive while any exclusive hold lives and shared otherwise.
#include <QString>

namespace tolvex
{

class Bloqueo
{
  public:
    enum class Modo { Compartido, Exclusivo };
    enum class Resultado {
        Tomado,    // held until soltar() or the destructor
        Ocupado,   // another process holds a lock that excludes this one
        SinArchivo // the lock file cannot be created or opened
    };

    Bloqueo() = default;
    ~Bloqueo() { soltar(); }
    Bloqueo(const Bloqueo &) = delete;
    Bloqueo &operator=(const Bloqueo &) = delete;

    // Takes the lock without waiting. The lock file is created (readable by its user only) when
    // missing and is never removed: removing a lock file would let two processes lock two files.
    Resultado tomar(const QString &archivo, Modo modo);
    void soltar();
    bool tomado() const { return !archivo_.isEmpty(); }

  private:
    QString archivo_;
    Modo modo_ = Modo::Compartido;
};

// The lock files of a data folder and of its database.
QString archivoBloqueoRespaldo(const QString &carpetaDatos); // one backup or restore at a time
QString archivoBloqueoBase(const QString &rutaBase);         // shared while the book is open

} // namespace tolvex
