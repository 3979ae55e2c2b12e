#include "support/agenciaprueba.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

namespace tolvex::test
{

SntpPrueba::SntpPrueba(QObject *parent) : QObject(parent), sock_(new QUdpSocket(this))
{
    // Port 0 lets the system pick a free port; hostPort reports the port it chose.
    sock_->bind(QHostAddress::LocalHost, 0);
    connect(sock_, &QUdpSocket::readyRead, this, &SntpPrueba::onReadyRead);
}

QString SntpPrueba::hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(sock_->localPort()); }

void SntpPrueba::onReadyRead()
{
    while (sock_->hasPendingDatagrams()) {
        QByteArray in(int(sock_->pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 port = 0;
        sock_->readDatagram(in.data(), in.size(), &from, &port);
        // Every datagram is counted, even one that gets no answer because hora is invalid or the
        // datagram is shorter than the 48-byte NTP header.
        ++pedidos;
        if (!hora.isValid() || in.size() < 48)
            continue;
        const auto respuesta = [&](const QDateTime &h, quint64 origen) {
            QByteArray out(48, '\0');
            out[0] = char(0x24); // LI 0, version 4, mode 4 (server)
            out[1] = 1;          // stratum 1
            // The client's transmit time is echoed as the originate time at offset 24; the receive
            // and transmit times go at offsets 32 and 40.
            qToBigEndian(origen, reinterpret_cast<uchar *>(out.data()) + 24);
            // NTP counts seconds from 1900 and Unix from 1970, so 2208988800 is added: a time of
            // Unix 0 is sent as 2208988800.
            const quint64 secs = quint64(h.toSecsSinceEpoch()) + 2208988800ULL;
            // The whole seconds go in the upper 32 bits with a zero fraction, and the same value
            // is written as both the receive and the transmit time.
            qToBigEndian(secs << 32, reinterpret_cast<uchar *>(out.data()) + 32);
            qToBigEndian(secs << 32, reinterpret_cast<uchar *>(out.data()) + 40);
            sock_->writeDatagram(out, from, port);
        };
        // The originate time is the client's transmit time; the stray answer's is a second earlier.
        const quint64 origen = qFromBigEndian<quint64>(reinterpret_cast<const uchar *>(in.constData()) + 40);
        // The stray answer is sent first, and its originate time is one second less than the
        // request's (1 shifted left by 32 in the 32.32 format), so it does not match the request.
        if (horaAjena.isValid())
            respuesta(horaAjena, origen - (quint64(1) << 32));
        respuesta(hora, origen);
    }
}

QByteArray sobreRespuesta(const QByteArray &cuerpo)
{
    // Wraps the given body in a SOAP 1.1 envelope with the xsd and xsi namespaces declared.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<soapenv:Body>" +
           cuerpo + "</soapenv:Body></soapenv:Envelope>";
}

QByteArray faultSoap(const QString &code, const QString &text)
{
    // The fault code is inserted as given, while the message text is escaped so that any markup in
    // it stays plain text.
    return sobreRespuesta("<soapenv:Fault><faultcode xmlns:ns1=\"http://xml.apache.org/axis/\">ns1:" + code.toUtf8() +
                          "</faultcode><faultstring>" + text.toHtmlEscaped().toUtf8() +
                          "</faultstring><detail><ns2:hostname xmlns:ns2=\"http://xml.apache.org/axis/\">wsaa"
                          "</ns2:hostname></detail></soapenv:Fault>");
}

QByteArray respuestaLoginCms(const QString &token, const QString &sign, const QDateTime &generation,
                             const QDateTime &expiration)
{
    const auto iso = [](const QDateTime &d) {
        // Times are written at UTC−3 with a fixed suffix: 12:00 UTC becomes
        // "...T09:00:00.000-03:00".
        return d.toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
               QStringLiteral("-03:00");
    };
    const QString ticket =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<loginTicketResponse version=\"1.0\">\n    <header>\n"
                       "        <source>CN=wsaa, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239</source>\n"
                       "        <destination>SERIALNUMBER=CUIT 20123456786, CN=agrouno</destination>\n"
                       "        <uniqueId>1234567890</uniqueId>\n"
                       "        <generationTime>%1</generationTime>\n"
                       "        <expirationTime>%2</expirationTime>\n    </header>\n"
                       "    <credentials>\n        <token>%3</token>\n        <sign>%4</sign>\n    </credentials>\n"
                       "</loginTicketResponse>\n")
            .arg(iso(generation), iso(expiration), token, sign);
    // The ticket XML is escaped and sent as the text of loginCmsReturn, not as nested elements.
    return sobreRespuesta("<loginCmsResponse xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><loginCmsReturn>" +
                          ticket.toHtmlEscaped().toUtf8() + "</loginCmsReturn></loginCmsResponse>");
}

} // namespace tolvex::test
