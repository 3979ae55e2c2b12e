/*
 * Converts grid column layouts to and from a tab-separated text that starts with a fixed marker
 * line, reads and writes that text as files, and packs or unpacks a folder's .def and .ini files
 * with libzip. layoutToText and layoutFromText reverse each other, except that clean() turns tabs
 * and line breaks into blanks, so a title written with a tab reloads with a space. Layout saves
 * and extractions go through QSaveFile, so a write that fails leaves the earlier file in place.
 * Every failure is reported by throwing Error with a Spanish message.
 */
#include "tables/gridlayout.h"

#include "base/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

namespace tolvex
{

namespace
{

// layoutFromText accepts a file only when its first line equals this text after trimming.
const QString kHeader = QStringLiteral("# Tolvex grid layout");

// A tab or line break left in a value would split one field or line into two on reading. For
// example, "Saldo\tfinal" is written as "Saldo final".
QString clean(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

Error invalid(const QString &fileName)
{
    return Error(QStringLiteral("El archivo ") + fileName +
                 QStringLiteral(" no contiene una configuración de grilla válida."));
}

QString zipMessage(zip_t *za) { return za ? QString::fromLocal8Bit(zip_strerror(za)) : QString(); }

} // namespace

QString layoutToText(const GridLayout &layout)
{
    // Fields are written in the order layoutFromText reads them, f[0] to f[4]. Visibility is
    // written as 1 or 0, and an empty band still gets its leading tab.
    QString out = kHeader + QLatin1Char('\n');
    for (const GridColumn &c : layout)
        out += clean(c.field) + QLatin1Char('\t') + clean(c.title) + QLatin1Char('\t') + QString::number(c.width) +
               QLatin1Char('\t') + (c.visible ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\t') +
               clean(c.band) + QLatin1Char('\n');
    return out;
}

GridLayout layoutFromText(const QString &text, const QString &fileName)
{
    // Splits on '\n' only; each line's trailing '\r' is chopped below, so files with CRLF line
    // ends load too.
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != kHeader)
        throw invalid(fileName);
    GridLayout layout;
    // Starts at 1 to skip the marker line. Blank lines, including the empty piece after the final
    // '\n', are skipped.
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        bool ok = false;
        // At least four fields and a non-empty field name are needed. The band is optional, so a
        // four-field line loads with an empty band.
        if (f.size() < 4 || f[0].isEmpty())
            throw invalid(fileName);
        GridColumn c;
        c.field = f[0];
        c.title = f[1];
        c.width = f[2].toInt(&ok);
        // A width such as "abc" or "-5" rejects the whole file, not just that column.
        if (!ok || c.width < 0)
            throw invalid(fileName);
        // Any text other than "0" counts as visible, including "1" and an empty field.
        c.visible = f[3] != QLatin1String("0");
        c.band = f.size() > 4 ? f[4] : QString();
        layout << c;
    }
    // A file that holds the marker line and nothing else is rejected.
    if (layout.isEmpty())
        throw invalid(fileName);
    return layout;
}

void saveLayoutFile(const QString &path, const GridLayout &layout)
{
    // Creates the target folder first. QSaveFile writes a temporary file and replaces the target
    // only on commit.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(layoutToText(layout).toUtf8()) < 0 || !f.commit())
        throw Error(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(path));
}

GridLayout loadLayoutFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se encuentra el archivo ") + QDir::toNativeSeparators(path));
    // The text is decoded as UTF-8. The error message names only the file, not its folder.
    return layoutFromText(QString::fromUtf8(f.readAll()), QFileInfo(path).fileName());
}

QString layoutDefPath(const QString &cpaux, const QString &gridName)
{
    // Plain concatenation, so cpaux must already end in a separator: "C:/aux/" with "Cuentas"
    // gives "C:/aux/Cuentas.def".
    return cpaux + gridName + QStringLiteral(".def");
}
QString layoutIniPath(const QString &cpaux, const QString &gridName)
{
    return cpaux + gridName + QStringLiteral(".ini");
}

void exportLayouts(const QString &cpaux, const QString &gridName, bool all, const QString &zipPath)
{
    QDir dir(cpaux);
    // Without all, "Cuentas.*" takes every file of that base name, whatever its extension. Names
    // are sorted, so archive entries follow name order.
    const QStringList names =
        all ? dir.entryList({QStringLiteral("*.def"), QStringLiteral("*.ini")}, QDir::Files, QDir::Name)
            : dir.entryList({gridName + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    QFile::remove(zipPath);
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        throw Error(QStringLiteral("No se pudo crear el archivo ") + QDir::toNativeSeparators(zipPath));
    for (const QString &name : names) {
        const QByteArray src = QFile::encodeName(dir.filePath(name));
        // libzip reads the source file's contents only when the archive is closed, so read errors
        // can surface in zip_close below.
        zip_source_t *s = zip_source_file(za, src.constData(), 0, -1);
        // When zip_file_add fails, the archive has not taken the source, so it is freed here. When
        // it succeeds, the archive owns it.
        if (!s || zip_file_add(za, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The message is taken before zip_discard, which frees za.
            const QString msg = zipMessage(za);
            if (s)
                zip_source_free(s);
            zip_discard(za);
            QFile::remove(zipPath);
            throw Error(QStringLiteral("No se pudo agregar ") + name + QStringLiteral(" al archivo: ") + msg);
        }
    }
    // libzip writes nothing for an archive without entries; leave a valid empty one.
    if (names.isEmpty()) {
        // Discards the archive so libzip neither writes nor removes anything, then writes the
        // empty archive file directly.
        zip_discard(za);
        QFile f(zipPath);
        static const char emptyZip[22] = {'P', 'K', 5, 6};
        if (!f.open(QIODevice::WriteOnly) || f.write(emptyZip, sizeof emptyZip) != sizeof emptyZip)
            throw Error(QStringLiteral("No se pudo crear el archivo ") + QDir::toNativeSeparators(zipPath));
        return;
    }
    // When zip_close fails, za stays open, so it must still be discarded.
    if (zip_close(za) < 0) {
        const QString msg = zipMessage(za);
        zip_discard(za);
        QFile::remove(zipPath);
        throw Error(QStringLiteral("No se pudo crear el archivo ") + QDir::toNativeSeparators(zipPath) +
                    QStringLiteral(": ") + msg);
    }
}

QStringList extractLayouts(const QString &zipPath, const QString &cpaux)
{
    int err = 0;
    // A missing file and a damaged archive give the same message.
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!za)
        throw Error(QStringLiteral("El archivo ") + QFileInfo(zipPath).fileName() +
                    QStringLiteral(" no es una configuración de grillas válida."));
    // Discards the read-only archive on every exit, including the throws inside the loops.
    struct Closer {
        zip_t *z;
        ~Closer() { zip_discard(z); }
    } closer{za};

    QDir().mkpath(cpaux);
    QStringList done;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // Each entry is visited once per suffix but matches only one suffix. As a result, all .def
    // files are written, and listed in the result, before any .ini file.
    for (const QString &suffix : {QStringLiteral(".def"), QStringLiteral(".ini")}) {
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *raw = zip_get_name(za, zip_uint64_t(i), 0);
            if (!raw)
                continue;
            const QString name = QString::fromUtf8(raw);
            // Only plain names: an entry must not write outside CPAUX.
            if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix, Qt::CaseInsensitive))
                continue;
            zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0);
            if (!zf)
                throw Error(QStringLiteral("No se pudo leer ") + name + QStringLiteral(": ") + zipMessage(za));
            QByteArray data;
            char buf[8192];
            zip_int64_t got;
            // Reads in 8 KiB pieces until zip_fread returns 0 at the end or -1 on an error.
            while ((got = zip_fread(zf, buf, sizeof buf)) > 0)
                data.append(buf, int(got));
            // The entry is closed before got is checked, so a read error does not leave it open.
            zip_fclose(zf);
            if (got < 0)
                throw Error(QStringLiteral("No se pudo leer ") + name);
            // Overwrites any file of the same name in cpaux. Files extracted before a later throw
            // stay written.
            QSaveFile out(cpaux + name);
            if (!out.open(QIODevice::WriteOnly) || out.write(data) < 0 || !out.commit())
                throw Error(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(cpaux + name));
            done << name;
        }
    }
    return done;
}

} // namespace tolvex
