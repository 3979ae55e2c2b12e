#pragma once
#include <QString>

namespace tolvex
{

// The program's folders. Every value ends with "/".
struct Folders {
    QString programa; // folder of the executable
    QString datos;    // data folder
    QString cpaux;    // grid layouts
    QString adodb;    // database, template and backups
    QString temp;     // working files
    QString log;      // error.log and diagnostic files

    // The program folder: the executable's own folder in a build, or ../share/tolvex/ beside it
    // when installed (the executable in /usr/bin, its read-only files in /usr/share/tolvex/).
    static QString carpetaPrograma(const QString &executableFolder);
    // Chooses the data folder: TOLVEX_DATA_DIR when set; the program folder when INI/go.ini
    // exists there; otherwise config.ini's [DataFolder] DefaultDir: "local" (or no config.ini)
    // gives the user's data folder + "Tolvex/", any other value the shared folder.
    static Folders resolve(const QString &programFolder);
    // Fixes every folder under the given data folder.
    static Folders under(const QString &programFolder, const QString &dataFolder);
    // Creates CPAUX, TEMP and LOG when missing (ADODB comes with the installation). The data
    // folders the user owns are made readable by that user only.
    void createMissing() const;
    // Everything the process creates from now on is readable by its user only (0600 files, 0700
    // folders), whatever umask it was started with.
    static void soloUsuario();
};

QString withSlash(const QString &path);

} // namespace tolvex
