#include "afip/direccionesafip.h"

#include "base/config.h"

namespace tolvex
{

bool homologacion(const Config &config)
{
    return config.value(QStringLiteral("AFIP/Homologacion")).trimmed() == QLatin1String("1");
}

QUrl direccionWSAA(const Config &config)
{
    return QUrl(config.value(QStringLiteral("AFIP/WSAA"),
                             homologacion(config) ? QStringLiteral("https://wsaahomo.afip.gov.ar/ws/services/LoginCms")
                                                  : QStringLiteral("https://wsaa.afip.gov.ar/ws/services/LoginCms")));
}

QUrl direccionWSCTG(const Config &config)
{
    return QUrl(config.value(QStringLiteral("AFIP/WSCTG"),
                             homologacion(config)
                                 ? QStringLiteral("https://fwshomo.afip.gov.ar/wsctg/services/CTGService_v4.0")
                                 : QStringLiteral("https://serviciosjava.afip.gob.ar/wsctg/services/CTGService_v4.0")));
}

QUrl direccionWSCPE(const Config &config)
{
    return QUrl(config.value(QStringLiteral("AFIP/WSCPE"),
                             homologacion(config)
                                 ? QStringLiteral("https://cpea-ws-qaext.afip.gob.ar/wscpe/services/soap")
                                 : QStringLiteral("https://cpea-ws.afip.gob.ar/wscpe/services/soap")));
}

QString servidorSNTP(const Config &config)
{
    return config.value(QStringLiteral("AFIP/SNTP"), QStringLiteral("time.afip.gov.ar"));
}

} // namespace tolvex
