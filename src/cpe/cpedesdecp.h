#pragma once
// The electronic waybill request made from the program's tables: a stored paper-form waybill
// (offices moving from the paper book keep their tables) or the window's choices, and the check
// of every value the service requires, listed by name before anything is sent.
#include "cpe/cpegestion.h"
#include "cpe/cpetipos.h"

#include <QDateTime>
#include <QStringList>

namespace tolvex
{
class Db;
}

namespace tolvex::cpe
{

struct PedidoCPE {
    AutorizarAutomotorSolicitud solicitud;
    ReferenciasCPE refs;
};

// A CUIT of the tables ("20-12345678-6", any separators) as the service takes it; 0 when it is
// empty or not a valid CUIT.
qint64 cuitNumero(const QString &cuit);
// "2025/2026" -> 2526 (the service's campaign); 0 when it is not such a campaign.
int cosechaCPE(const QString &campana);

// The CUIT of the party chosen in table `tabla` (as the waybill editor's parts name it), 0 when
// none or without a valid CUIT.
qint64 cuitParte(Db &db, const char *tabla, const char *columnaCuit, const char *columnaId, qint64 id);

// Fills origin (field or plant) and destination from the places' ids.
void origenDesdeProcedencia(Db &db, qint64 procedenciaID, AutorizarAutomotorSolicitud &s);
void destinoDesdeLugar(Db &db, qint64 lugarDestinoID, AutorizarAutomotorSolicitud &s);

// The request with the data of the holder's stored waybill number `numeroCP`. Throws Error when
// there is no such waybill. The freight payer is `pagadorFlete` or else the holder.
PedidoCPE pedidoDesdeCP(Db &db, qint64 titularID, const QString &numeroCP, int sucursal, qint64 nroOrden,
                        const QDateTime &partida, const QString &pagadorFlete = {});

// What is missing or out of range, one name per item; empty when the request can be sent.
QStringList faltantes(const AutorizarAutomotorSolicitud &s);

// The destination of a change from the tables' ids and the typed plant (a field without plant).
DestinoSolicitud destinoCambio(Db &db, const CambioDestinoCPE &c);
// What is missing for a new destination (the detour needs a plant) and for a new trip.
QStringList faltantesDestino(const DestinoSolicitud &d, bool plantaObligatoria);
QStringList faltantesTransporte(const TransporteCambio &t);
// What is missing for an edit.
QStringList faltantesEdicion(const EditarAutomotorSolicitud &s);

} // namespace tolvex::cpe
