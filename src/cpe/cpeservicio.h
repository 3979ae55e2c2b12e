#pragma once
// Client of the agency's electronic waybill service (WSCPE, portType CpePortType): SOAP 1.1 over
// HTTPS, one synchronous call per operation. The agency's refusals come back in each answer's
// `errores`; a schema fault, an expired ticket, a connection failure and an unreadable answer are
// thrown (TicketVencidoCPE for the expired ticket, NoEnviado when the request never reached the
// agency, SinRespuesta when what it did is unknown: no answer, or one that cannot be read).
#include "base/config.h"
#include "base/error.h"
#include "cpe/cpetipos.h"

#include <QByteArray>
#include <QUrl>

namespace tolvex::cpe
{

// The service refused the ticket as expired ("Token Vencido").
class TicketVencidoCPE : public Error
{
  public:
    using Error::Error;
};

class CpePortType
{
  public:
    // Bound to AFIP/WSCPE (or the given address).
    explicit CpePortType(const Config &config, const QUrl &direccion = {});

    Auth auth;

    DummyRespuesta dummy();
    UltNroOrdenRespuesta consultarUltNroOrden(const ConsultarUltNroOrdenSolicitud &s);
    DetalleAutomotorRespuesta autorizarCPEAutomotor(const AutorizarAutomotorSolicitud &s);
    DetalleAutomotorRespuesta consultarCPEAutomotor(const ConsultarAutomotorSolicitud &s);
    CartaPorteRespuesta anularCPE(const AnularCPESolicitud &s);
    CartaPorteRespuesta confirmarArriboCPE(const SolicitanteCartaPorte &s);
    CartaPorteRespuesta descargadoDestinoCPE(const SolicitanteCartaPorte &s);
    CartaPorteRespuesta confirmacionDefinitivaCPEAutomotor(const ConfirmacionAutomotorSolicitud &s);
    CartaPorteRespuesta rechazoCPE(const RechazoSolicitud &s);
    CartaPorteRespuesta informarContingencia(const InformarContingenciaSolicitud &s);
    CartaPorteRespuesta cerrarContingenciaCPE(const CerrarContingenciaSolicitud &s);
    CartaPorteRespuesta desvioCPEAutomotor(const DesvioAutomotorSolicitud &s);
    CartaPorteRespuesta regresoOrigenCPEAutomotor(const RegresoOrigenSolicitud &s);
    CartaPorteRespuesta nuevoDestinoDestinatarioCPEAutomotor(const NuevoDestinoDestinatarioSolicitud &s);
    CartaPorteRespuesta editarCPEAutomotor(const EditarAutomotorSolicitud &s);
    PlantasRespuesta consultarPlantas(const ConsultarPlantasSolicitud &s);
    ProvinciasRespuesta consultarProvincias();
    LocalidadesRespuesta consultarLocalidadesPorProvincia(const ConsultarLocalidadesPorProvinciaSolicitud &s);
    LocalidadesRespuesta consultarLocalidadesProductor(const ConsultarLocalidadesProductorSolicitud &s);
    TiposGranoRespuesta consultarTiposGrano();
    // Refuses (without calling) a window of more than three days.
    PorDestinoRespuesta consultarCPEPorDestino(const ConsultarCPEPorDestinoSolicitud &s);

    // The last request envelope (the ticket's token and sign masked) and answer, for traces and
    // for storing what was sent.
    QByteArray ultimoPedido;
    QByteArray ultimaRespuesta;

    // CPE/Timeout in ms (default 60 s).
    int timeoutMs = 60000;

  private:
    template <class Resp, class Sol> Resp llamar(const char *operacion, const Sol *s, bool conAuth = true);
    Config config_;
    QUrl url_;
};

// An Auth from a ticket's texts (cuitRepresentada: the 11 digits, dashes allowed).
Auth autenticacion(const QString &token, const QString &sign, const QString &cuitRepresentada);

// The agency's errors as one text, each "codigo: descripcion" on its own line.
QString textoErrores(const QList<ErrorCPE> &errores);

} // namespace tolvex::cpe
