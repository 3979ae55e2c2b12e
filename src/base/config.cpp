/*
 * Looks up a setting by key, in order: an environment variable named after the key, then
 * config.ini in the program folder, then the caller's default. contains checks the same two
 * sources.
 */
#include "base/config.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace tolvex
{

Config::Config(const QString &programFolder) : programFolder_(programFolder) {}

QString Config::value(const QString &key, const QString &defaultValue) const
{
    // For example, "Actualizaciones/URL" becomes TOLVEX_ACTUALIZACIONES_URL. A variable that is
    // set but empty still wins over config.ini.
    const QByteArray env = "TOLVEX_" + key.toUpper().replace(QLatin1Char('/'), QLatin1Char('_')).toLatin1();
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    // With no program folder, only the environment and the default count.
    if (!programFolder_.isEmpty()) {
        const QString ini = QDir(programFolder_).filePath(QStringLiteral("config.ini"));
        if (QFile::exists(ini)) {
            QSettings s(ini, QSettings::IniFormat);
            if (s.contains(key)) {
                // The INI reader splits an unquoted comma into a list: give the text back whole.
                const QVariant v = s.value(key);
                // For example, an unquoted value a,b is read as the list [a, b] and returned as
                // "a,b".
                return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
            }
        }
    }
    return defaultValue;
}

bool Config::contains(const QString &key) const
{
    const QByteArray env = "TOLVEX_" + key.toUpper().replace(QLatin1Char('/'), QLatin1Char('_')).toLatin1();
    if (qEnvironmentVariableIsSet(env.constData()))
        return true;
    if (programFolder_.isEmpty())
        return false;
    const QString ini = QDir(programFolder_).filePath(QStringLiteral("config.ini"));
    return QFile::exists(ini) && QSettings(ini, QSettings::IniFormat).contains(key);
}

} // namespace tolvex
