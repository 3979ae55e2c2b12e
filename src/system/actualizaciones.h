#pragma once
// The update check: version.txt and novedades.txt from the maker's update folder (the setting
// Actualizaciones/URL, a base address ending in "/"). Both requests run in the background, so an
// unreachable server never holds a window; failures are silent.
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace tolvex
{

class ComprobadorActualizaciones : public QObject
{
    Q_OBJECT
  public:
    ComprobadorActualizaciones(const QString &baseUrl, const QString &versionPrograma, QObject *parent = nullptr);

    // Starts the check; the answers arrive as signals.
    void iniciar();
    // Time-out of each request, in milliseconds.
    void setTimeout(int ms) { timeout_ = ms; }
    bool terminado() const { return terminado_; }

  signals:
    // version.txt announces another version (line ends removed).
    void versionDistinta(const QString &anunciada);
    // The release notes, UTF-8 decoded; empty when they could not be fetched or are empty.
    void novedades(const QString &texto, bool disponibles);
    // Both requests are over (or the first failed).
    void finalizado();

  private:
    void pedir(const QString &archivo, void (ComprobadorActualizaciones::*fin)(QNetworkReply *));
    void versionRecibida(QNetworkReply *r);
    void novedadesRecibidas(QNetworkReply *r);
    void terminar();

    QNetworkAccessManager *red_;
    QString base_, version_;
    int timeout_ = 20000;
    bool terminado_ = false;
};

} // namespace tolvex
