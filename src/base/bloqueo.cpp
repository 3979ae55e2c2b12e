#include "base/bloqueo.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tolvex
{

namespace
{

// One open lock file per path and process, with the holds taken on it.
struct Abierto {
    int fd = -1;
    int compartidos = 0;
    int exclusivos = 0;
};

QHash<QString, Abierto> &abiertos()
{
    static QHash<QString, Abierto> h;
    return h;
}

bool flockSinEsperar(int fd, int op)
{
    for (;;) {
        if (::flock(fd, op | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

QString archivoBloqueoRespaldo(const QString &carpetaDatos)
{
    QString d = carpetaDatos;
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d + QStringLiteral("respaldo.lock");
}

QString archivoBloqueoBase(const QString &rutaBase) { return rutaBase + QStringLiteral(".lock"); }

Bloqueo::Resultado Bloqueo::tomar(const QString &archivo, Modo modo)
{
    soltar();
    auto &h = abiertos();
    auto it = h.find(archivo);
    if (it == h.end()) {
        const QByteArray p = QFile::encodeName(archivo);
        int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC); // a lock works on a file opened for reading
        if (fd < 0)
            return Resultado::SinArchivo;
        if (!flockSinEsperar(fd, modo == Modo::Exclusivo ? LOCK_EX : LOCK_SH)) {
            ::close(fd);
            return Resultado::Ocupado;
        }
        it = h.insert(archivo, Abierto{fd, 0, 0});
    } else if (modo == Modo::Exclusivo && it->exclusivos == 0) {
        // This process holds it shared: it becomes exclusive when no other process shares it.
        // Linux may drop the shared lock while trying; it is taken again when that fails.
        if (!flockSinEsperar(it->fd, LOCK_EX)) {
            flockSinEsperar(it->fd, LOCK_SH);
            return Resultado::Ocupado;
        }
    }
    (modo == Modo::Exclusivo ? it->exclusivos : it->compartidos)++;
    archivo_ = archivo;
    modo_ = modo;
    return Resultado::Tomado;
}

void Bloqueo::soltar()
{
    if (archivo_.isEmpty())
        return;
    auto &h = abiertos();
    auto it = h.find(archivo_);
    archivo_.clear();
    if (it == h.end())
        return;
    (modo_ == Modo::Exclusivo ? it->exclusivos : it->compartidos)--;
    if (it->exclusivos == 0 && it->compartidos == 0) {
        ::close(it->fd); // closing drops the lock
        h.erase(it);
    } else if (modo_ == Modo::Exclusivo && it->exclusivos == 0) {
        flockSinEsperar(it->fd, LOCK_SH);
    }
}

} // namespace tolvex
