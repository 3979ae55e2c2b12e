#pragma once
// Client of the agency's CTG service (CTGServicePortType): SOAP 1.1 over HTTPS, one synchronous
// call per operation. A SOAP fault, an HTTP or connection failure and an unreadable answer are
// thrown as one Error with the agency's (or the connection's) text. The agency's refusals come
// back in each answer's arrayErrores.
#include "base/config.h"
#include "ctg/ctgtipos.h"

#include <QByteArray>
#include <QUrl>

namespace tolvex::ctg
{

class CTGServicePortType
{
  public:
    // Bound to AFIP/WSCTG (or the given address).
    explicit CTGServicePortType(const Config &config, const QUrl &direccion = {});

    dummyReturnType dummy();
    solicitarCTGReturnType solicitarCTGInicial(const solicitarCTGInicialRequestType &r);
    solicitarCTGReturnType solicitarCTGDatoPendiente(const solicitarCTGDatoPendienteRequestType &r);
    operacionCTGReturnType anularCTG(const anularCTGRequestType &r);
    operacionCTGReturnType confirmarArribo(const confirmarArriboRequestType &r);
    operacionCTGReturnType desviarCTGAOtroEstablecimiento(const desviarCTGAOtroEstablecimientoRequestType &r);
    operacionCTGReturnType desviarCTGAOtroDestino(const desviarCTGAOtroDestinoRequestType &r);
    operacionCTGReturnType rechazarCTG(const rechazarCTGRequestType &r);
    confirmarDefinitivoReturnType confirmarDefinitivo(const confirmarDefinitivoRequestType &r);
    consultarCTGReturnType consultarCTG(const consultarCTGRequestType &r);
    consultarCTGRechazadosReturnType consultarCTGRechazados(const consultarCTGRechazadosRequestType &r);
    consultarCTGActivosPorPatenteReturnType
    consultarCTGActivosPorPatente(const consultarCTGActivosPorPatenteRequestType &r);
    consultarConstanciaCTGPDFReturnType consultarConstanciaCTGPDF(const consultarConstanciaCTGPDFRequestType &r);
    consultarEstablecimientosReturnType consultarEstablecimientos(const consultarEstablecimientosRequestType &r);
    consultarCosechasReturnType consultarCosechas(const consultarCosechasRequestType &r);
    consultarProvinciasReturnType consultarProvincias(const consultarProvinciasRequestType &r);
    consultarLocalidadesPorProvinciaReturnType
    consultarLocalidadesPorProvincia(const consultarLocalidadesPorProvinciaRequestType &r);
    consultarEspeciesReturnType consultarEspecies(const consultarEspeciesRequestType &r);
    consultarDetalleCTGReturnType consultarDetalleCTG(const consultarDetalleCTGRequestType &r);
    consultarCTGExcelReturnType consultarCTGExcel(const consultarCTGRequestType &r);
    operacionCTGReturnType regresarAOrigenCTGRechazado(const regresarAOrigenCTGRechazadoRequestType &r);
    operacionCTGReturnType
    cambiarDestinoDestinatarioCTGRechazado(const cambiarDestinoDestinatarioCTGRechazadoRequestType &r);
    CTGsPendientesResolucionReturnType CTGsPendientesResolucion(const ctgsPendientesResolucionRequestType &r);
    modificarRemitenteComercialReturnType modificarRemitenteComercial(const modificarRemitenteComercialRequestType &r);

    // The last request envelope (the ticket's sign masked) and answer, for the editor's trace panel.
    QByteArray ultimoPedido;
    QByteArray ultimaRespuesta;

    // CTG/Timeout in ms, 60 seconds by default; 0 or less also means 60 seconds.
    int timeoutMs = 60000;

  private:
    template <class Resp, class Req>
    Resp llamar(const char *operacion, const Req *req, const char *elemento = "response");
    Config config_;
    QUrl url_;
};

// An authType from a ticket's texts (cuitRepresentado: the 11 digits).
authType autenticacion(const QString &token, const QString &sign, const QString &cuitRepresentado);

// The answer's texts with every "<br>" (any letter case) turned into a line break.
QString conSaltos(const QString &texto);

} // namespace tolvex::ctg
