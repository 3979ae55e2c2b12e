/*
 * Keeps the access tickets in the text file TEMP/tra.ini, parsed and rewritten by hand as INI
 * sections named "CUIT <key>". Section headers and keys are matched without regard to case.
 * claveTra turns a serial and a service into a section key, leerTraIni and guardarTraIni read and
 * replace one section, and traVigente decides whether an entry still serves. LeerTRA combines
 * these to fill ctx.ticket, which it always resets first.
 */
#include "afip/tracache.h"

#include "base/appcontext.h"
#include "base/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace tolvex
{

namespace
{

// This format is used both for writing and as the first choice when reading.
const QString kFecha = QStringLiteral("dd/MM/yyyy HH:mm:ss");

QString seccion(const QString &serial) { return QStringLiteral("CUIT ") + serial; }

QStringList leerLineas(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The file is decoded as Latin-1, matching guardarTraIni's write. Removing CR accepts both CR
    // LF and LF. A missing file gives an empty list, so reading finds nothing and writing starts a
    // new file.
    QString text = QString::fromLatin1(f.readAll());
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'));
}

QDateTime leerFecha(const QString &value)
{
    QDateTime d = QDateTime::fromString(value, kFecha);
    if (!d.isValid())
        d = QDateTime::fromString(value, QStringLiteral("d/M/yyyy H:mm:ss"));
    return d;
}

} // namespace

QString claveTra(const QString &serial, const QString &servicio)
{
    // An empty service is treated as wsctg. For wscpe the key becomes "20123456786 wscpe", so the
    // section is "[CUIT 20123456786 wscpe]".
    return servicio.isEmpty() || servicio == QLatin1String("wsctg") ? serial : serial + QLatin1Char(' ') + servicio;
}

bool traVigente(const TraEntry &e, const QDateTime &now)
{
    // Without a token an entry never serves. A known Expira takes precedence. Otherwise an entry
    // with Fecha 10:00:00 serves until 14:59:59 and stops at 15:00:00. When both dates are
    // invalid, the entry does not serve.
    if (e.token.isEmpty())
        return false;
    if (e.expira.isValid())
        return now < e.expira;
    return e.fecha.isValid() && now < e.fecha.addSecs(5 * 3600);
}

bool leerTraIni(const QString &path, const QString &serial, TraEntry &out)
{
    const QString wanted = QLatin1Char('[') + seccion(serial) + QLatin1Char(']');
    bool inSection = false, found = false;
    TraEntry e;
    for (const QString &raw : leerLineas(path)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header line switches the section on or off. A repeated section matches again,
            // and its keys overwrite the values already gathered.
            inSection = line.compare(wanted, Qt::CaseInsensitive) == 0;
            found = found || inSection;
            continue;
        }
        if (!inSection)
            continue;
        // The split is at the first '=', so the '=' padding at the end of a base64 Token or Sign
        // stays in the value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Token"), Qt::CaseInsensitive) == 0)
            e.token = value;
        else if (key.compare(QLatin1String("Sign"), Qt::CaseInsensitive) == 0)
            e.sign = value;
        else if (key.compare(QLatin1String("CUIT"), Qt::CaseInsensitive) == 0)
            e.cuit = value;
        else if (key.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0)
            e.fecha = leerFecha(value);
        else if (key.compare(QLatin1String("Expira"), Qt::CaseInsensitive) == 0)
            e.expira = leerFecha(value);
    }
    // When the section is missing, `out` is left untouched. A section present with no keys returns
    // an empty token, which traVigente rejects.
    if (found)
        out = e;
    return found;
}

void guardarTraIni(const QString &path, const QString &serial, const TraEntry &entry)
{
    const QString wanted = QLatin1Char('[') + seccion(serial) + QLatin1Char(']');
    QStringList out;
    // The matching section, header included, is dropped wherever it appears, duplicates too. Every
    // other line is kept as read except blank lines, and the new section is appended at the end.
    bool skip = false;
    for (const QString &raw : leerLineas(path)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            skip = line.compare(wanted, Qt::CaseInsensitive) == 0;
        if (!skip && !line.isEmpty())
            out << raw;
    }
    out << wanted << QStringLiteral("Token=") + entry.token << QStringLiteral("Sign=") + entry.sign
        << QStringLiteral("CUIT=") + entry.cuit << QStringLiteral("Fecha=") + entry.fecha.toString(kFecha);
    // Expira is written only when known, converted to local time. Fecha is formatted in whatever
    // time spec it carries.
    if (entry.expira.isValid())
        out << QStringLiteral("Expira=") + entry.expira.toLocalTime().toString(kFecha);
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous file intact before the error is thrown.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write((out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1()) < 0 || !f.commit())
        throw Error(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(path));
}

void LeerTRA(AppContext &ctx, const QString &titularSerial, const QDateTime &now, const QString &servicio)
{
    // The reset comes first, so a missing serial, missing section or expired ticket leaves the
    // cache empty rather than holding a previous ticket.
    ctx.ticket = Ticket{};
    if (titularSerial.isEmpty())
        return;
    TraEntry e;
    if (!leerTraIni(ctx.folders.temp + QStringLiteral("tra.ini"), claveTra(titularSerial, servicio), e))
        return;
    if (traVigente(e, now)) {
        ctx.ticket.token = e.token;
        ctx.ticket.sign = e.sign;
        ctx.ticket.cuitRepresentado = e.cuit;
        ctx.ticket.generationTime = e.fecha;
        // Uses the same five-hour rule as traVigente when Expira is unknown.
        ctx.ticket.expirationTime = e.expira.isValid() ? e.expira : e.fecha.addSecs(5 * 3600);
        ctx.ticket.servicio = servicio;
    }
}

} // namespace tolvex
