#include "afip/sntp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

namespace tolvex
{

namespace
{

// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr quint64 kEpocaNtp = 2208988800ULL;

quint64 aNtp(qint64 msecsUnix)
{
    const quint64 secs = quint64(msecsUnix / 1000) + kEpocaNtp;
    const quint64 frac = (quint64(msecsUnix % 1000) << 32) / 1000;
    return (secs << 32) | frac;
}

// Farthest the agency's clock may be from ours before its answer is taken as wrong.
constexpr qint64 kDistanciaMaximaMs = 24LL * 3600 * 1000;

} // namespace

qint64 msDesdeNtp(quint64 ts, qint64 referenciaMs)
{
    const qint64 era = qint64(1) << 32;
    const qint64 secs = qint64(ts >> 32), frac = qint64(ts & 0xffffffffULL);
    // Seconds since 1900 of the reference; the candidate in its era and in the ones beside it.
    const qint64 ref = referenciaMs / 1000 + qint64(kEpocaNtp);
    const qint64 base = (ref >= 0 ? ref / era : ref / era - 1) * era + secs;
    qint64 mejor = base;
    for (const qint64 c : {base - era, base + era})
        if (qAbs(c - ref) < qAbs(mejor - ref))
            mejor = c;
    return (mejor - qint64(kEpocaNtp)) * 1000 + ((frac * 1000) >> 32);
}

QDateTime horaSNTP(const QString &servidor, int timeoutMs)
{
    QString host = servidor.trimmed();
    quint16 port = 123;
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !host.contains(QLatin1Char(']')) && host.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const uint p = host.mid(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return {};
        port = quint16(p);
        host.truncate(colon);
    }
    if (host.isEmpty())
        return {};

    QUdpSocket sock;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&sock, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&sock, &QUdpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&sock, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer reloj;
    reloj.start();
    timer.start(timeoutMs);

    sock.connectToHost(host, port); // resolves the name without blocking
    while (sock.state() != QAbstractSocket::ConnectedState) {
        if (!timer.isActive() || sock.error() != QAbstractSocket::UnknownSocketError)
            return {};
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // Client request: LI 0, version 4, mode 3; our transmit time comes back as the originate time.
    QByteArray pedido(48, '\0');
    pedido[0] = char(0x23);
    const qint64 enviado = QDateTime::currentMSecsSinceEpoch();
    const quint64 tsEnviado = aNtp(enviado);
    qToBigEndian(tsEnviado, reinterpret_cast<uchar *>(pedido.data()) + 40);
    QElapsedTimer ida;
    ida.start();
    if (sock.write(pedido) != 48)
        return {};

    while (timer.isActive()) {
        while (sock.hasPendingDatagrams()) {
            QByteArray r(int(qMax<qint64>(sock.pendingDatagramSize(), 0)), '\0');
            if (sock.readDatagram(r.data(), r.size()) < 48 || r.size() < 48)
                continue;
            const auto *p = reinterpret_cast<const uchar *>(r.constData());
            const int modo = p[0] & 0x07, li = p[0] >> 6, estrato = p[1];
            const quint64 origen = qFromBigEndian<quint64>(p + 24);
            const quint64 transmitido = qFromBigEndian<quint64>(p + 40);
            // A server answer to this very request, from a synchronised server.
            if (modo != 4 || li == 3 || estrato == 0 || estrato > 15 || origen != tsEnviado || transmitido == 0)
                continue;
            const qint64 local = QDateTime::currentMSecsSinceEpoch();
            const qint64 ms = msDesdeNtp(transmitido, local) + ida.elapsed() / 2;
            // A clock a day or more away is a broken server, not a late local clock.
            if (qAbs(ms - local) > kDistanciaMaximaMs)
                continue;
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        }
        if (sock.error() != QAbstractSocket::UnknownSocketError &&
            sock.error() != QAbstractSocket::DatagramTooLargeError)
            return {};
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return {};
}

} // namespace tolvex
