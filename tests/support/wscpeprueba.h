#pragma once
// A local stand-in for the agency in electronic waybill tests: one HTTPS server that answers WSAA
// (a new token per ticket) and WSCPE with the recorded shapes. It checks the order and presence
// of the request elements as the service's schema does (a fault otherwise), numbers CPEs per
// branch, keeps their states and answers the state changes as the agency does.
#include "support/agenciaprueba.h"
#include "support/tlstestserver.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

namespace tolvex::test
{

class WscpePrueba
{
  public:
    WscpePrueba();
    bool listen() { return server.listen(); }
    // Points AFIP/WSAA, AFIP/WSCPE and TLS/CAFile at this server (process environment).
    void apuntar() const;

    struct Cpe {
        int sucursal = 0;
        qint64 nroOrden = 0;
        qint64 ctg = 0;
        QString estado;
        QDateTime emision, inicioEstado, vencimiento, partida;
        QString origen; // "productor" or "operador"
        int bruto = 0, tara = 0, brutoDescarga = 0, taraDescarga = 0;
        QStringList dominios;
    };

    TlsTestServer server;
    SntpPrueba sntp;
    QMap<QPair<int, qint64>, Cpe> cpes;
    QMap<int, qint64> ultimo; // last order number per branch
    QByteArray pdf;           // the PDF answered with every CPE

    // Knobs for the next calls.
    QString errorCodigo, errorDescripcion; // next autorizar or state change refused with this error
    bool vencerToken = false;              // next call answered "Token Vencido" (once)
    bool callarAutorizar = false;          // next autorizar stored but never answered (once)
    bool callarTodo = false;               // no answer to anything
    // The next write (autorizar or a state change) is done, then answered badly (once): "504" a
    // gateway's HTML page, "cortada" a 200 cut mid-body, "reset" the connection dropped, "otra"
    // an answer naming another CPE, "tipo" an answer whose number is not a number; "perdida": the
    // authorisation is lost before the agency acts on it (a 504 page, nothing granted).
    QString fallaEscritura;
    bool rechazarConsultas = false; // ConsultarCPEAutomotor answered with a 504 page

    // What was asked, by operation (the request body's element, e.g. "AutorizarCPEAutomotorReq").
    QStringList operaciones;
    QList<QByteArray> cuerpos;
    QStringList tokens; // the token of each WSCPE call
    int tickets = 0;    // WSAA tickets handed out

    // The last request of an operation, as received.
    QByteArray ultimo_pedido(const QString &elemento) const;

  private:
    TlsTestServer::Response atender(const TlsTestServer::Request &r);
};

// Fault and answer texts as the service writes them.
QByteArray respuestaCPE(const QString &op, const QByteArray &respuesta);

} // namespace tolvex::test
