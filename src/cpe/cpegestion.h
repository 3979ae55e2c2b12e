#pragma once
// The holder's electronic waybills (CPE): each call to the agency's WSCPE service with the
// holder's own `wscpe` ticket (an expired ticket is dropped and obtained again once), and what the
// agency answered kept in CPE and CPEEventos, one transaction per operation. The agency's
// refusals are thrown as RechazoCPE with its codes and texts; nothing is stored for them.
#include "base/appcontext.h"
#include "base/error.h"
#include "cpe/cpeservicio.h"
#include "store/db.h"
#include "store/enviosagencia.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace tolvex::cpe
{

// The agency's name in the record of writes (EnviosAgencia) and the authorisation's operation.
extern const QString kAgenciaCPE;
extern const char *const kAutorizar;

// The agency refused the request (its `errores`, as written).
class RechazoCPE : public Error
{
  public:
    RechazoCPE(const QList<ErrorCPE> &errores);
    QList<ErrorCPE> errores;
    bool tiene(const QString &codigo) const;
};

// The action was stopped after the user was told why (no ticket, for instance).
class Cancelado : public Error
{
  public:
    Cancelado() : Error(QString()) {}
};

// "SSSSS-NNNNNNNN"
QString numeroCPE(int sucursal, qint64 nroOrden);
// Reads "SSSSS-NNNNNNNN" (leading zeros optional); false when it is not such a number.
bool leerNumeroCPE(const QString &texto, int &sucursal, qint64 &nroOrden);
// Meaning of a state code ("AC" -> "Activa").
QString nombreEstado(const QString &estado);

// Ids of the program's tables as CP keeps them (-1: not chosen), stored beside the request.
struct ReferenciasCPE {
    qint64 cpID = -1;
    qint64 granoID = -1;
    QString cosecha; // "2025/2026"
    qint64 procedenciaID = -1;
    qint64 lugarDestinoID = -1;
    qint64 intermediarioID = -1;
    qint64 remitenteID = -1;
    qint64 mercadoID = -1;
    qint64 corredorID = -1;
    qint64 corredorVendedorID = -1;
    qint64 representanteID = -1;
    qint64 destinatarioID = -1;
    qint64 destinoID = -1;
    qint64 transportistaID = -1;
    qint64 choferID = -1;
    qint64 intermediarioFleteID = -1;
};

// A new destination for a CPE: on its way (desvío) or rejected (nuevo destino/destinatario). The
// destination party and place as the tables hold them, with the plant typed for it.
struct CambioDestinoCPE {
    qint64 destinoID = -1;       // destination party (its CUIT)
    qint64 lugarDestinoID = -1;  // place (its province and locality)
    qint64 destinatarioID = -1;  // new recipient (nuevo destino only; -1 keeps the CPE's)
    int planta = 0;              // 0: a field
    TransporteCambio transporte; // new departure, km and turn
};

// One stored CPE, as the lists show it.
struct FilaCPE {
    qint64 id = -1;
    int sucursal = 0;
    qint64 nroOrden = 0;
    QString ctg;
    QString estado;
    QDateTime emision, inicioEstado, vencimiento, partida;
    QString numero() const { return numeroCPE(sucursal, nroOrden); }
};

// The holder's CPEs for the list window: key CPEID, Numero, CTG, Estado, EstadoNombre, the dates
// (stored text, Argentine time), the parties' names and the weights.
Rows consultaCPEs(Db &db, qint64 titularID);
// "2026-03-15 07:30:00" (as stored) -> "15/03/2026 07:30"; empty for none.
QString fechaCPE(const QVariant &almacenada);

class GestorCPE
{
  public:
    // The holder by TitularID. Throws Error when it is not registered.
    GestorCPE(AppContext &ctx, qint64 titularID);
    ~GestorCPE();

    qint64 titularID() const { return titularID_; }
    QString titularCUIT() const { return cuit_; } // 11 digits
    // The holder's branch number for CPEs (TitularCPESucursal, 1 when not set).
    int sucursal() const { return sucursal_; }
    CpePortType &cliente() { return *cliente_; }

    // Runs a call with the holder's wscpe ticket; an expired ticket is dropped and the call made
    // once more with a new one. Throws Cancelado when no ticket could be had (the user was told).
    template <class F> auto conTicket(F f) -> decltype(f(std::declval<CpePortType &>()))
    {
        prepararTicket(false);
        try {
            return f(*cliente_);
        } catch (const TicketVencidoCPE &) {
            prepararTicket(true);
            return f(*cliente_);
        }
    }

    // Last order number the agency holds for the branch (0 when none).
    qint64 ultimoNroOrden(int sucursal);
    // Authorises the request and stores it with the answer; the stored CPEID. Before it leaves, the
    // request (a CPE row without state) and its pending record are committed. The plant numbers the
    // agency accepted are kept in the chosen places. A refusal, or a request that never reached the
    // agency, keeps nothing but the record. When the outcome is unknown (no answer, an unreadable
    // one, one for another CPE, a store that failed after the yes) the agency is asked for that
    // number, never sent it again: found, it is stored; its "not found" (800) marks it "No
    // autorizada"; any other failure leaves it pending, and Error says how to resolve it.
    // Refused while an authorisation of the same branch is pending.
    qint64 autorizar(const AutorizarAutomotorSolicitud &s, const ReferenciasCPE &refs);

    // The holder's writes whose outcome is unknown, oldest first.
    QList<EnvioAgencia> pendientes();
    // Throws Error (naming the pending CPE) while an authorisation of that branch is pending.
    void comprobarSinPendientes(int sucursal);
    // Asks the agency for a CPE with pending writes and stores what it holds (or, on its "not
    // found", marks the request "No autorizada"); the outcome in words. Throws when nothing is
    // pending for it or the look-up fails (the records stay pending).
    QString resolver(int sucursal, qint64 nroOrden);

    // Queries the agency for a stored CPE and keeps what it holds (state, dates, PDF).
    void actualizar(qint64 cpeID);
    // Queries by number or CTG; stores the CPE when the program did not have it. Its CPEID.
    qint64 consultar(int sucursal, qint64 nroOrden);
    qint64 consultarCTG(qint64 ctg);

    void anular(qint64 cpeID);
    void confirmarArribo(qint64 cpeID);
    void descargadoDestino(qint64 cpeID);
    void confirmacionDefinitiva(qint64 cpeID, int pesoBrutoDescarga, int pesoTaraDescarga);
    void informarContingencia(qint64 cpeID, const QString &concepto, const QString &descripcion);
    void cerrarContingencia(qint64 cpeID, const QString &concepto, const QString &descripcion = {});
    // The destination's refusal of a CPE whose arrival was confirmed.
    void rechazo(qint64 cpeID, const QString &observaciones);
    // A new destination on the way; the plant is required.
    void desvio(qint64 cpeID, const CambioDestinoCPE &c);
    // The truck goes back to its origin.
    void regresoOrigen(qint64 cpeID, const TransporteCambio &t);
    // A rejected CPE sent to another destination (and recipient, when chosen).
    void nuevoDestinoDestinatario(qint64 cpeID, const CambioDestinoCPE &c);
    // The CPE's data changed while it is active (by its CTG); refs are the tables' ids kept with it.
    void editar(qint64 cpeID, const EditarAutomotorSolicitud &s, const ReferenciasCPE &refs);

    // The stored CPE by number, -1 when the program has none.
    qint64 buscar(int sucursal, qint64 nroOrden);
    FilaCPE fila(qint64 cpeID);
    QByteArray pdf(qint64 cpeID);
    // The holder's CPEs, newest first; estado filters when not empty.
    QList<FilaCPE> listar(const QString &estado = {});

  private:
    void prepararTicket(bool renovar);
    // Throws while a write of that CPE is pending: nothing more is sent for it until resolved.
    void comprobarSinPendientes(int sucursal, qint64 nroOrden);
    QString comoResolver(const QString &numero) const;
    // The answer must name the CPE asked for (and its CTG when known); SinRespuesta otherwise.
    void comprobarCabecera(const std::optional<CabeceraRespuesta> &c, int sucursal, qint64 nroOrden, qint64 ctg) const;
    // Settles the pending records of a CPE number (in the caller's transaction).
    void cerrarPendientes(int sucursal, qint64 nroOrden, qint64 cpeID, const QString &texto, bool noOtorgada);
    qint64 insertarCPE(const DetalleAutomotorRespuesta &r, const AutorizarAutomotorSolicitud *s,
                       const ReferenciasCPE *refs, const QByteArray &pedido);
    CartaPorte cartaPorte(qint64 cpeID);
    qint64 guardarDetalle(qint64 cpeID, const DetalleAutomotorRespuesta &r, const QString &operacion,
                          const AutorizarAutomotorSolicitud *s, const ReferenciasCPE *refs, const QByteArray &pedido);
    void cambioEstado(qint64 cpeID, const char *operacion,
                      const std::function<CartaPorteRespuesta(CpePortType &, const CartaPorte &)> &llamada,
                      const std::function<void(Db &)> &ademas = {}, const QString &texto = {});
    void guardarDestino(Db &db, qint64 cpeID, const CambioDestinoCPE &c, const DestinoSolicitud &d);
    void recordarPlantas(const AutorizarAutomotorSolicitud &s, const ReferenciasCPE &refs);
    void evento(qint64 cpeID, const QString &operacion, const QString &anterior, const QString &estado,
                const QString &texto);

    AppContext &ctx_;
    qint64 titularID_;
    QString cuit_, cuitConGuiones_, firma_;
    int sucursal_ = 1;
    std::unique_ptr<CpePortType> cliente_;
};

} // namespace tolvex::cpe
