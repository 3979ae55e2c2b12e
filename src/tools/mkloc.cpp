// Build tool: writes the companion locality list (a plain database file) from the CSV kept with
// the sources: LocalidadNombre,LocalidadProvinciaID,LocalidadAFIPID.
#include "store/db.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace tolvex;

// Splits one CSV line on commas outside quotes; a doubled quote inside quotes gives one quote, and
// the enclosing quotes are dropped. For example, "A, B",2,3 gives the fields "A, B", "2" and "3".
// A quote that is never closed runs to the end of the line, and fields are not trimmed.
static QStringList splitCsv(const QString &line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

int main(int argc, char **argv)
{
    // The exit code is 2 for wrong usage and 1 for any read, parse, database or rename failure.
    if (argc != 3) {
        std::fprintf(stderr, "uso: tolvex_mkloc localidades.csv localidades.mdb\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "No se puede leer %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    // The file is built under a .tmp name beside the output, so an existing output is untouched
    // until the commit succeeds.
    const QString tmp = out + QStringLiteral(".tmp");
    QFile::remove(tmp);
    try {
        Db db;
        db.open(tmp, {});
        db.exec(QStringLiteral("CREATE TABLE Localidades (LocalidadID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "LocalidadNombre TEXT(50), LocalidadProvinciaID INTEGER, LocalidadAFIPID INTEGER)"));
        Transaction t(db);
        Stmt ins(
            db, QStringLiteral(
                    "INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID, LocalidadAFIPID) VALUES (?,?,?)"));
        QTextStream ts(&in);
        ts.readLine(); // header
        int n = 0;
        while (!ts.atEnd()) {
            const QString line = ts.readLine();
            if (line.trimmed().isEmpty())
                continue;
            const QStringList f = splitCsv(line);
            // A wrong field count stops the whole build before commit, so no partial list is
            // installed.
            if (f.size() != 3) {
                std::fprintf(stderr, "Línea inválida: %s\n", qPrintable(line));
                return 1;
            }
            // The prepared statement is reset before each row so it can be bound again.
            ins.reset();
            // toInt gives 0 for non-numeric text, so a bad province or AFIP value is stored as 0
            // without any error.
            ins.bindAll({f[0], f[1].toInt(), f[2].toInt()});
            ins.next();
            ++n;
        }
        t.commit();
        db.close();
        // QFile::rename does not overwrite an existing file, so the old output is removed first.
        QFile::remove(out);
        if (!QFile::rename(tmp, out))
            return 1;
        std::printf("%d localidades\n", n);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
