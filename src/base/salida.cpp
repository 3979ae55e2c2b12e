/*
 * Keeps a process-wide set of protected paths, filled by protegerCarpetas under a mutex.
 * motivoSalidaRechazada resolves the target through its links and classifies it with stat. It then
 * refuses folders, devices and pipes, and also anything inside a protected folder, the executable,
 * the backup lock file, or an existing regular file directly in the program folder. The input
 * check only refuses folders and non-regular files, and the verificar functions throw Error with
 * the same text.
 */
#include "base/salida.h"

#include "base/bloqueo.h"
#include "base/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <sys/stat.h>

namespace tolvex
{

namespace
{

struct Protegidas {
    QStringList carpetas; // nothing inside them is written
    QString raiz;         // the program folder: the files directly in it are not replaced
    QStringList archivos; // files of the data folder itself
    QString ejecutable;
};

// Readers copy protegidas under the lock and compare outside it; until protegerCarpetas runs the
// set is empty, so only the type checks apply.
QMutex mutex;
Protegidas protegidas;

// The path as the system would reach it: links followed (also a last one that points nowhere
// yet), the folders in their canonical form.
QString resolver(const QString &ruta)
{
    QString p = QFileInfo(ruta).absoluteFilePath();
    // At most 40 hops, so a loop of links ends; after that the path is taken as reached.
    for (int i = 0; i < 40; ++i) {
        const QFileInfo fi(p);
        if (!fi.isSymLink())
            break;
        p = fi.symLinkTarget();
    }
    const QFileInfo fi(p);
    if (fi.exists())
        return fi.canonicalFilePath();
    // A last link pointing nowhere yet, such as one to ADODB/nuevo.db, resolves to the canonical
    // ADODB plus "nuevo.db", so the ADODB rule still catches it.
    const QString carpeta = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (carpeta.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : carpeta) + QLatin1Char('/') + fi.fileName();
}

QString canonica(const QString &carpeta)
{
    const QString c = QFileInfo(carpeta).canonicalFilePath();
    // A folder that does not exist yet has no canonical path and is kept as its cleaned absolute
    // path, so it is still protected.
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath()) : c;
}

bool dentro(const QString &p, const QString &carpeta)
{
    // The added "/" keeps "/datos/LOG2" from counting as inside "/datos/LOG".
    return p == carpeta || p.startsWith(carpeta + QLatin1Char('/'));
}

enum class Tipo { NoExiste, Regular, Carpeta, Otro };

Tipo tipo(const QString &p)
{
    struct stat st;
    // stat follows links; a failing stat counts as NoExiste, which both checks let through.
    if (::stat(QFile::encodeName(p).constData(), &st) != 0)
        return Tipo::NoExiste;
    if (S_ISREG(st.st_mode))
        return Tipo::Regular;
    return S_ISDIR(st.st_mode) ? Tipo::Carpeta : Tipo::Otro;
}

} // namespace

void protegerCarpetas(const Folders &f)
{
    Protegidas n;
    // Concatenation relies on each Folders value ending with "/"; an empty root is skipped.
    for (const QString &raiz : {f.datos, f.programa}) {
        if (raiz.isEmpty())
            continue;
        for (const char *sub : {"ADODB", "TEMP", "LOG", "CPAUX", "INI"})
            n.carpetas << canonica(raiz + QLatin1String(sub));
    }
    if (!f.programa.isEmpty())
        n.raiz = canonica(f.programa);
    // The lock file is matched exactly, by its resolved path.
    if (!f.datos.isEmpty())
        n.archivos << resolver(archivoBloqueoRespaldo(f.datos));
    // The configured folders are added as well, covering them wherever they point.
    for (const QString &c : {f.adodb, f.temp, f.log, f.cpaux})
        if (!c.isEmpty())
            n.carpetas << canonica(c);
    if (QCoreApplication::instance())
        n.ejecutable = canonica(QCoreApplication::applicationFilePath());
    QMutexLocker l(&mutex);
    // The set is built first and swapped in whole, so a concurrent check sees either the old set
    // or the new one.
    protegidas = n;
}

QString motivoSalidaRechazada(const QString &ruta)
{
    const QString p = resolver(ruta);
    const Tipo t = tipo(p);
    if (t == Tipo::Carpeta)
        return QStringLiteral("No se puede guardar en %1: es una carpeta. Indique el nombre de un archivo.").arg(ruta);
    if (t == Tipo::Otro)
        return QStringLiteral("No se puede guardar en %1: no es un archivo común (es un dispositivo o una tubería). "
                              "Elija otro archivo.")
            .arg(ruta);
    Protegidas pr;
    {
        QMutexLocker l(&mutex);
        pr = protegidas;
    }
    bool propio = p == pr.ejecutable;
    for (const QString &c : std::as_const(pr.carpetas))
        propio = propio || dentro(p, c);
    // Only an existing regular file directly in the program folder is refused: "config.ini" there
    // is refused, a new "nuevo.txt" there passes.
    propio = propio || pr.archivos.contains(p) || (t == Tipo::Regular && QFileInfo(p).absolutePath() == pr.raiz);
    if (propio)
        return QStringLiteral("No se puede guardar en %1: es un archivo o una carpeta de uso interno de Tolvex. Elija "
                              "otro nombre u otra carpeta.")
            .arg(ruta);
    return {};
}

void verificarSalida(const QString &ruta)
{
    const QString motivo = motivoSalidaRechazada(ruta);
    if (!motivo.isEmpty())
        throw Error(motivo);
}

QString motivoEntradaRechazada(const QString &ruta)
{
    // The path is checked as given; a missing file passes and is left to the reader's open to
    // report.
    switch (tipo(ruta)) {
    case Tipo::Carpeta:
        return QStringLiteral("No se puede leer %1: es una carpeta. Indique un archivo.").arg(ruta);
    case Tipo::Otro:
        return QStringLiteral("No se puede leer %1: no es un archivo común (es un dispositivo o una tubería).")
            .arg(ruta);
    default:
        return {};
    }
}

void verificarEntrada(const QString &ruta)
{
    const QString motivo = motivoEntradaRechazada(ruta);
    if (!motivo.isEmpty())
        throw Error(motivo);
}

} // namespace tolvex
