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
    // True when the setting is given (environment or config.ini), even empty.
    bool contains(const QString &key) const;
    QString programFolder() const { return programFolder_; }

    // Settings used in several places, with their defaults.
    // The office's own database key; empty when not set (each book then has a random key of its own).
    QString databasePassword() const { return value(QStringLiteral("Database/Password")); }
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
