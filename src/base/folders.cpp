/*
 * Works out the program folder, the data folder and its subfolders, and keeps them closed to other
 * users. resolve picks the data folder with elegir, then calls protegerCarpetas on the result.
 * createMissing creates the working subfolders and tightens the modes of existing ones.
 * soloUsuario sets the process umask so that new files are private to the user.
 */
#include "base/folders.h"

#include "base/salida.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace tolvex
{

QString withSlash(const QString &path)
{
    // An empty path stays empty, so under() with an empty data folder gives relative names such as
    // "CPAUX/".
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

Folders Folders::under(const QString &programFolder, const QString &dataFolder)
{
    Folders f;
    f.programa = withSlash(QDir::cleanPath(programFolder));
    f.datos = withSlash(QDir::cleanPath(dataFolder));
    f.cpaux = f.datos + QStringLiteral("CPAUX/");
    f.adodb = f.datos + QStringLiteral("ADODB/");
    f.temp = f.datos + QStringLiteral("TEMP/");
    f.log = f.datos + QStringLiteral("LOG/");
    return f;
}

QString Folders::carpetaPrograma(const QString &executableFolder)
{
    // The executable's folder is used when it holds localidades.mdb. Otherwise ../share/tolvex
    // beside it is tried (/usr/bin leads to /usr/share/tolvex). If neither has the file, the
    // executable's folder is used anyway.
    const QDir exe(executableFolder);
    if (QFile::exists(exe.filePath(QStringLiteral("localidades.mdb"))))
        return withSlash(QDir::cleanPath(executableFolder));
    const QString shared = QDir::cleanPath(exe.filePath(QStringLiteral("../share/tolvex")));
    if (QFile::exists(shared + QStringLiteral("/localidades.mdb")))
        return withSlash(shared);
    return withSlash(QDir::cleanPath(executableFolder));
}

namespace
{

Folders elegir(const QString &programFolder)
{
    // Choices in order: TOLVEX_DATA_DIR; the program folder itself when it has INI/go.ini; the
    // config.ini choice; and last the per-user folder.
    const QString env = qEnvironmentVariable("TOLVEX_DATA_DIR");
    if (!env.isEmpty())
        return Folders::under(programFolder, env);
    const QDir prog(programFolder);
    if (QFile::exists(prog.filePath(QStringLiteral("INI/go.ini"))))
        return Folders::under(programFolder, programFolder);
    const QString perUser =
        withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + QStringLiteral("Tolvex/");
    const QString ini = prog.filePath(QStringLiteral("config.ini"));
    if (QFile::exists(ini)) {
        QSettings s(ini, QSettings::IniFormat);
        const QString dir = s.value(QStringLiteral("DataFolder/DefaultDir")).toString();
        // Any DefaultDir other than "local", a missing key included, picks /var/lib/Tolvex/. The
        // per-user folder is used only with "local" or without config.ini.
        if (dir != QLatin1String("local"))
            return Folders::under(programFolder, QStringLiteral("/var/lib/Tolvex/"));
    }
    return Folders::under(programFolder, perUser);
}

} // namespace

Folders Folders::resolve(const QString &programFolder)
{
    // No output the user names may replace a file of the folders the program runs with.
    const Folders f = elegir(programFolder);
    protegerCarpetas(f);
    return f;
}

void Folders::createMissing() const
{
    // ADODB is not created here; it is only tightened below when it exists.
    for (const QString &d : {cpaux, temp, log})
        QDir().mkpath(d);
    // The book, its copies, the tickets and the logs: folders of earlier runs made with an open
    // umask are closed too. The program folder, when it is the data folder, is left as installed.
    QStringList propias{cpaux, temp, log, adodb};
    if (datos != programa)
        propias << datos;
    for (const QString &d : propias) {
        const QByteArray n = QFile::encodeName(d);
        struct stat st;
        // Only folders owned by the effective user that grant group or other access are changed.
        // For example, 0755 becomes 0700; the owner's bits are kept and the rest are dropped.
        if (::stat(n.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0)
            ::chmod(n.constData(), st.st_mode & 0700);
    }
}

// With umask 077, files and folders created afterwards get no group or other access; a file opened
// with mode 0666 ends up 0600.
void Folders::soloUsuario() { ::umask(077); }

} // namespace tolvex
