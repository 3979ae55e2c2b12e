#pragma once
// TLS settings of every HTTPS client of the program. Server certificates are always verified
// against the system's trusted authorities; the setting TLS/CAFile names a PEM file whose
// certificates are trusted in addition (a local test authority, or a company proxy's).
#include <QSslConfiguration>

namespace tolvex
{

class Config;

QSslConfiguration tlsConfiguration(const Config &config);

} // namespace tolvex
