#pragma once
// A small SNTP client (RFC 4330) on QUdpSocket: asks a time server once and waits a few seconds.
#include <QDateTime>
#include <QString>

namespace tolvex
{

// The server's time (UTC) for "host" or "host:port" (port 123 by default); an invalid date-time
// when the server does not answer within timeoutMs or answers something unusable, a time more
// than a day away from the local clock included.
QDateTime horaSNTP(const QString &servidor, int timeoutMs = 3000);

// An NTP timestamp (seconds since 1900 in the high 32 bits) as milliseconds since 1970, read in
// the NTP era (1900-2036, 2036-2172, ...) that puts it nearest the reference time.
qint64 msDesdeNtp(quint64 ts, qint64 referenciaMs);

} // namespace tolvex
