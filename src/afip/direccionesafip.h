#pragma once
// Addresses of the tax agency's services: settings whose defaults are the production addresses,
// or the agency's test environment when AFIP/Homologacion is 1.
#include <QString>
#include <QUrl>

namespace tolvex
{

class Config;

bool homologacion(const Config &config);
QUrl direccionWSAA(const Config &config);   // AFIP/WSAA
QUrl direccionWSCTG(const Config &config);  // AFIP/WSCTG
QUrl direccionWSCPE(const Config &config);  // AFIP/WSCPE
QString servidorSNTP(const Config &config); // AFIP/SNTP, "host" or "host:port"

} // namespace tolvex
