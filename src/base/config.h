#pragma once
// Program settings. A value comes from the environment (TOLVEX_ + key in upper case, "/" as
// "_", e.g. TOLVEX_DATABASE_PASSWORD) when set, otherwise from config.ini in the program folder,
// otherwise from the default given by the caller.
#include <QString>

namespace tolvex
{

class Config
{
  public:
    explicit Config(const QString &programFolder = {});
    QString value(const QString &key, const QString &defaultValue = {}) const;
    QString programFolder() const { return programFolder_; }

    // Settings used in several places, with their defaults.
    QString databasePassword() const { return value(QStringLiteral("Database/Password"), QStringLiteral("Qm7tz905")); }
    // The maker's update folder (ending in "/") and download page.
    QString updateUrl() const
    {
        return value(QStringLiteral("Actualizaciones/URL"), QStringLiteral("https://www.surcanda.com.ar/tolvex4/"));
    }
    QString downloadPage() const
    {
        return value(QStringLiteral("Actualizaciones/Descarga"),
                     QStringLiteral("https://www.surcanda.com.ar/tolvex4/descargas.html"));
    }
    QString makerWebAddress() const
    {
        return value(QStringLiteral("General/WebAddress"), QStringLiteral("www.surcanda.com.ar"));
    }

  private:
    QString programFolder_;
};

} // namespace tolvex
