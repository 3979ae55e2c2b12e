#pragma once
// The access-ticket file TEMP/tra.ini: one section "CUIT <11 digits>" per holder with the keys
// Token, Sign, CUIT and Fecha (dd/MM/yyyy HH:mm:ss, local time the ticket was obtained).
// A ticket serves until Expira (the expiration the agency wrote, local time, same form) or, in an
// entry without Expira, for five hours from Fecha.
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
    QDateTime expira; // invalid: not known (older entries)
};

// The key of a holder's section for a service: the 11 digits for wsctg (section "CUIT
// 20123456786"), digits, blank and service name for any other ("CUIT 20123456786 wscpe").
QString claveTra(const QString &serial, const QString &servicio = QStringLiteral("wsctg"));
// Whether an entry still serves at `now`.
bool traVigente(const TraEntry &e, const QDateTime &now);

// The holder's entry of the file, when present and readable.
bool leerTraIni(const QString &path, const QString &serial, TraEntry &out);
// Writes (or replaces) the holder's section, keeping the other sections.
void guardarTraIni(const QString &path, const QString &serial, const TraEntry &entry);

// LeerTRA: empties the ticket cache, then loads the holder's ticket from TEMP/tra.ini when it
// still serves at `now`.
void LeerTRA(AppContext &ctx, const QString &titularSerial, const QDateTime &now = QDateTime::currentDateTime(),
             const QString &servicio = QStringLiteral("wsctg"));

} // namespace tolvex
