#pragma once
// The access-ticket file TEMP/tra.ini: one section "CUIT <11 digits>" per holder with the keys
// Token, Sign, CUIT and Fecha (dd/MM/yyyy HH:mm:ss, local time the ticket was obtained).
// A ticket serves for five hours from Fecha.
#include <QDateTime>
#include <QString>

namespace tolvex
{

struct AppContext;
struct Ticket;

struct TraEntry {
    QString token;
    QString sign;
    QString cuit;
    QDateTime fecha;
};

// The holder's entry of the file, when present and readable.
bool leerTraIni(const QString &path, const QString &serial, TraEntry &out);
// Writes (or replaces) the holder's section, keeping the other sections.
void guardarTraIni(const QString &path, const QString &serial, const TraEntry &entry);

// LeerTRA: empties the ticket cache, then loads the holder's ticket from TEMP/tra.ini when it is
// younger than five hours at `now`.
void LeerTRA(AppContext &ctx, const QString &titularSerial, const QDateTime &now = QDateTime::currentDateTime());

} // namespace tolvex
