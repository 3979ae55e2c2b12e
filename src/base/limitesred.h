#pragma once
// Limits every call to an outside service keeps: passwords and requests travel only over https
// (plain http is allowed to this machine alone, where the test servers live), and an answer is
// read up to 32 MB.
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace tolvex
{

constexpr qint64 kRespuestaMaxima = 32 * 1024 * 1024;

// https to any host, or http to 127.0.0.1, ::1 or localhost.
bool direccionSegura(const QUrl &url);
QString mensajeDireccionInsegura(const QUrl &url);

// Aborts the reply as soon as its answer announces or passes kRespuestaMaxima; *excedida then
// becomes true. The flag must outlive the reply.
void limitarRespuesta(QNetworkReply *reply, bool *excedida);
QString mensajeRespuestaExcedida(const QString &servicio);

} // namespace tolvex
