/*
 * Builds the TLS configuration from Qt's default, with peer verification forced, adding the CA
 * certificates read from TLS/CAFile when set.
 */
#include "base/tlsconfig.h"

#include "base/config.h"

#include <QSslCertificate>

namespace tolvex
{

QSslConfiguration tlsConfiguration(const Config &config)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = config.value(QStringLiteral("TLS/CAFile"));
    if (!caFile.isEmpty())
        c.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    return c;
}

} // namespace tolvex
