#pragma once
// A small SNTP client (RFC 4330) on QUdpSocket: asks a time server once and waits a few seconds.
#include <QDateTime>
#include <QString>

namespace tolvex
{

// The server's time (UTC) for "host" or "host:port" (port 123 by default); an invalid date-time
// when the server does not answer within timeoutMs or answers something unusable.
QDateTime horaSNTP(const QString &servidor, int timeoutMs = 3000);

} // namespace tolvex
