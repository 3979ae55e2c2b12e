#pragma once
// A small SOAP 1.1 client shared by the agencies' services (WSAA, CTG, CPE): writes the envelope,
// posts it over HTTPS with the program's TLS settings and reads the answer into a tree whose
// elements are matched by local name (agencies answer with varying namespace prefixes).
#include "base/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QXmlStreamWriter;

namespace tolvex
{

class Config;

// One element of a read XML document: local name, its own text and its child elements.
struct XmlNodo {
    QString nombre;
    QString texto;
    QList<XmlNodo> hijos;

    // First child with that local name; nullptr when there is none.
    const XmlNodo *hijo(QStringView nombre) const;
    // Every child with that local name, in document order.
    QList<const XmlNodo *> hijosLlamados(QStringView nombre) const;
    // First element with that local name anywhere below (depth first); nullptr when none.
    const XmlNodo *buscar(QStringView nombre) const;
};

// Reads a whole XML document into its root element. False (and the reader's message) when it is
// not well formed.
bool leerXml(const QByteArray &xml, XmlNodo &raiz, QString *error = nullptr);

// A SOAP fault answered by the service; message() is its faultstring as the agency wrote it.
class SoapFault : public Error
{
  public:
    SoapFault(const QString &code, const QString &text) : Error(text), code_(code) {}
    // Local part of the faultcode ("coe.alreadyAuthenticated" for "ns1:coe.alreadyAuthenticated").
    const QString &code() const { return code_; }

  private:
    QString code_;
};

// A SOAP 1.1 envelope around the body content that `cuerpo` writes (UTF-8, no XML declaration
// needed by the peers, but written).
QByteArray sobreSoap(const std::function<void(QXmlStreamWriter &)> &cuerpo);

// Outcome unknown: the request may have left and no readable answer came back (time-out,
// connection dropped, an HTTP error page instead of a SOAP answer, a body cut or unreadable, an
// answer that does not fit the operation). The service may have acted on it: look it up, never
// send it again.
class SinRespuesta : public Error
{
  public:
    using Error::Error;
};

// Nothing reached the service (host not found, connection refused, TLS handshake refused, proxy
// refused): the request may be offered again as it stands.
class NoEnviado : public Error
{
  public:
    using Error::Error;
};

struct SoapRespuesta {
    XmlNodo cuerpo;   // the first element inside soap:Body
    QByteArray crudo; // the answer as received (for the trace)
};

// Posts the envelope to the address with that SOAPAction (sent between double quotes) and
// returns the body's first element. Throws SoapFault for a fault, NoEnviado when the request never
// reached the service (also, before sending, for an address that is neither https nor this
// machine), SinRespuesta for every other failure (HTTP error without a fault, an answer that is
// not a SOAP envelope or passes 32 MB, a time-out). timeoutMs 0: 60 seconds.
SoapRespuesta llamarSoap(const Config &config, const QUrl &url, const QByteArray &soapAction, const QByteArray &sobre,
                         int timeoutMs = 0);

// Whether a host may get the lowered TLS security level when it offers only a weak
// Diffie-Hellman group: the agency's own hosts (afip.gov.ar, afip.gob.ar), nothing else.
bool admiteDhDebil(const QString &host);

} // namespace tolvex
