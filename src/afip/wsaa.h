#pragma once
// Access tickets of the agency's ticket service (WSAA): the signed ticket request, the loginCms
// call, the memory cache (AppContext::ticket) and TEMP/tra.ini.
#include "base/appcontext.h"

#include <QByteArray>
#include <QString>

namespace tolvex
{

extern const QString kNamespaceWSAA;

// Where the ticket handed out by AdquirirTicket came from.
enum class OrigenTicket { Ninguno, Memoria, ArchivoTra, WSAA };

// The failure result: token and sign empty, cuitRepresentado "1". The user has been told why.
Ticket ticketFallido();

// loginCms: sends the base64 CMS as in0 and returns the login ticket response XML text.
// Throws SoapFault / Error as llamarSoap does; `crudo` receives the SOAP answer for the trace.
QString loginCms(const Config &config, const QByteArray &cms, QByteArray *crudo = nullptr);

// Reads token, sign and expirationTime out of a login ticket response. Throws Error when the
// token or the sign is missing.
Ticket leerTicketRespuesta(const QString &xml);

// ObtenerTicket: a fresh ticket from WSAA for the holder (TitularCUIT, dashes optional) signed
// with its digital signature text, or the failure result after a message. Errors other than the
// ones the agency's faults map to are thrown (the general error report shows them); nothing is
// cached here.
Ticket ObtenerTicket(AppContext &ctx, const QString &titularCUIT, const QString &firma,
                     const QString &servicio = QStringLiteral("wsctg"));

// Ticket acquisition: the cached ticket when it belongs to this holder and service and has not
// expired, else the holder's entry of tra.ini, else ObtenerTicket; a new ticket is stored in the
// cache and in tra.ini. The failure result when ObtenerTicket failed.
Ticket AdquirirTicket(AppContext &ctx, const QString &titularCUIT, const QString &firma,
                      const QString &servicio = QStringLiteral("wsctg"), OrigenTicket *origen = nullptr);

// Whether the agency's text says it refused the access ticket itself ("Token o Sign invalidos",
// an expired or unknown token), as it does after it restarted or revoked its tickets.
bool ticketRechazado(const QString &texto);

// Drops the holder's ticket for the service from the memory cache and from tra.ini, so that the
// next AdquirirTicket asks WSAA for a new one. Other holders and services are kept.
void DescartarTicket(AppContext &ctx, const QString &titularCUIT, const QString &servicio = QStringLiteral("wsctg"));

} // namespace tolvex
