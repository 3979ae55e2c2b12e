#include "system/ejecutarcomando.h"

#include "base/config.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <climits>

namespace tolvex
{

int tiempoLimiteComandos(const Config &config)
{
    bool ok = false;
    const int s = config.value(QStringLiteral("Herramientas/TiempoLimite"), QString::number(kTiempoLimitePorDefecto))
                      .trimmed()
                      .toInt(&ok);
    return ok ? s : kTiempoLimitePorDefecto;
}

ResultadoComando EjecutarComandoDetalle(const QString &programa, const QStringList &argumentos, const QString &carpeta,
                                        int limiteSegundos)
{
    ResultadoComando r;
    QProcess p;
    // One pipe for both streams keeps the order in which the program wrote them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!carpeta.isEmpty())
        p.setWorkingDirectory(carpeta);
    p.start(programa, argumentos, QIODevice::ReadWrite);
    if (!p.waitForStarted(-1))
        return r;
    r.iniciado = true;
    // Nothing is typed to the tools: a tool that reads its input gets end-of-file, not a hang.
    p.closeWriteChannel();
    const int ms = limiteSegundos > 0 ? int(std::min<qint64>(qint64(limiteSegundos) * 1000, INT_MAX)) : -1;
    if (!p.waitForFinished(ms) && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(-1);
        r.tiempoAgotado = true;
    }
    // Decoded as a whole, so a character split between two reads is not lost.
    r.salida = QString::fromLocal8Bit(p.readAll());
    if (r.tiempoAgotado) {
        if (!r.salida.isEmpty() && !r.salida.endsWith(QLatin1Char('\n')))
            r.salida += QLatin1Char('\n');
        r.salida += QStringLiteral("El programa %1 fue detenido: no terminó en el tiempo límite de %2 s.")
                        .arg(QFileInfo(programa).fileName())
                        .arg(limiteSegundos);
    } else {
        r.codigoSalida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    return r;
}

QString EjecutarComando(const QString &programa, const QStringList &argumentos, const QString &carpeta,
                        int limiteSegundos)
{
    return EjecutarComandoDetalle(programa, argumentos, carpeta, limiteSegundos).salida;
}

QString RutaCorta(const QString &ruta)
{
    if (ruta.isEmpty() || !QFileInfo::exists(ruta))
        return {};
    return ruta;
}

} // namespace tolvex
