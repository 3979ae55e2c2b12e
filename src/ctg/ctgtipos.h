/*
 * TOLVEX_C and TOLVEX_L turn each campos() body into calls on a visitor, passing the member's name
 * as its element name and the member itself. The visitor's direction alone decides whether a type
 * is written or read. Every request type starts with auth and then its data. Every response type
 * except dummyReturnType ends with the arrayErrores list. Member names are wire names, so renaming
 * a member, odd casing included, changes the XML that is sent or expected.
 */
#pragma once
// Request and response types of the CTG service (CTGService_v4.0), element by element in wire
// order. Each type lists its elements once, in campos(); the same list writes a request and reads
// an answer (ctgxml.h). std::optional marks the optional elements: unset ones are not sent and stay
// unset when an answer leaves them out. Lists carry the name of their item element.
#include <QList>
#include <QString>
#include <optional>

// clang-format off
namespace tolvex::ctg {

// The stringized member name is the element name. The macro carries its own semicolon, so uses
// inside campos() are written without one.
#define TOLVEX_C(x) v(#x, x);
// Adds the name of each list item's element, such as "error" in arrayErrores.
#define TOLVEX_L(x, item) v(#x, x, item);

// Access ticket of the agency's ticket service.
struct authType {
    QString token;
    QString sign;
    // Held as a number, so the dashes of a written CUIT must be gone before it is stored (see
    // autenticacion).
    qint64 cuitRepresentado = 0;
    // Order here is the order on the wire: token, sign, cuitRepresentado.
    template <class V> void campos(V &v) { TOLVEX_C(token) TOLVEX_C(sign) TOLVEX_C(cuitRepresentado) }
};

// ---- request data ----

struct datosSolicitarCTGInicialType {
    // Plain members have no unset state: one that is never assigned keeps its 0 or empty default
    // instead of being left out the way an optional one is.
    qint64 cartaPorte = 0;
    qint32 codigoEspecie = 0;
    std::optional<qint64> cuitCanjeador;
    std::optional<QString> remitenteComercialComoCanjeador;
    qint64 cuitDestino = 0;
    qint64 cuitDestinatario = 0;
    qint32 codigoLocalidadOrigen = 0;
    qint32 codigoLocalidadDestino = 0;
    QString codigoCosecha;
    qint64 pesoNeto = 0;
    std::optional<qint64> cuitTransportista;
    std::optional<qint32> cantHoras;
    std::optional<QString> patente;
    // Unsigned, unlike the other numeric members, so a negative value cannot be held.
    quint32 kmARecorrer = 0;
    std::optional<qint64> cuitCorredor;
    // The lower-case "como" is part of the element name and must stay as written.
    std::optional<QString> remitenteComercialcomoProductor;
    std::optional<QString> turno;
    std::optional<QString> patenteOpcionalUno;
    std::optional<QString> patenteOpcionalDos;
    template <class V> void campos(V &v)
    {
        // Optional and required elements are interleaved here in the service's order. Moving a
        // TOLVEX_C changes the order of the written elements, even though the struct's member
        // order does not matter.
        TOLVEX_C(cartaPorte) TOLVEX_C(codigoEspecie) TOLVEX_C(cuitCanjeador) TOLVEX_C(remitenteComercialComoCanjeador)
        TOLVEX_C(cuitDestino) TOLVEX_C(cuitDestinatario) TOLVEX_C(codigoLocalidadOrigen) TOLVEX_C(codigoLocalidadDestino)
        TOLVEX_C(codigoCosecha) TOLVEX_C(pesoNeto) TOLVEX_C(cuitTransportista) TOLVEX_C(cantHoras) TOLVEX_C(patente)
        TOLVEX_C(kmARecorrer) TOLVEX_C(cuitCorredor) TOLVEX_C(remitenteComercialcomoProductor) TOLVEX_C(turno)
        TOLVEX_C(patenteOpcionalUno) TOLVEX_C(patenteOpcionalDos)
    }
};

struct datosSolicitarCTGDatoPendienteType {
    qint64 cartaPorte = 0;
    std::optional<qint64> cuitTransportista;
    std::optional<qint32> cantHoras;
    std::optional<QString> patente;
    std::optional<QString> turno;
    template <class V> void campos(V &v)
    {
        // cartaPorte is the only element this type always carries a value for; the other four
        // exist only when set.
        TOLVEX_C(cartaPorte) TOLVEX_C(cuitTransportista) TOLVEX_C(cantHoras) TOLVEX_C(patente) TOLVEX_C(turno)
    }
};

struct datosCTGType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    // The pair that names one CTG; the request built on it (datosAnularCTG) needs nothing else.
    template <class V> void campos(V &v) { TOLVEX_C(cartaPorte) TOLVEX_C(ctg) }
};

struct datosConfirmarArriboType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    qint64 cuitTransportista = 0;
    qint64 cuitChofer = 0;
    qint64 cantKilosCartaPorte = 0;
    // Text rather than bool, so the caller supplies the service's own spelling of the value.
    std::optional<QString> consumoPropio;
    std::optional<qint64> establecimiento;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(cuitTransportista) TOLVEX_C(cuitChofer) TOLVEX_C(cantKilosCartaPorte)
        TOLVEX_C(consumoPropio) TOLVEX_C(establecimiento)
    }
};

struct datosDesviarCTGType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    qint32 codigoLocalidadDestino = 0;
    quint32 kmARecorrer = 0;
    std::optional<QString> turno;
    template <class V> void campos(V &v)
    {
        // Shared by both desvío requests, which add their target after this block.
        TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(codigoLocalidadDestino) TOLVEX_C(kmARecorrer) TOLVEX_C(turno)
    }
};

struct datosRechazarCTGType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    QString motivoRechazo;
    template <class V> void campos(V &v) { TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(motivoRechazo) }
};

struct datosConfirmarDefinitivoType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    // qint64 here, while the species code elsewhere (codigoEspecie, especieType) is qint32.
    std::optional<qint64> especie;
    std::optional<QString> codigoCosecha;
    std::optional<qint64> pesoNeto;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(especie) TOLVEX_C(codigoCosecha) TOLVEX_C(pesoNeto)
    }
};

struct consultarCTGDatosType {
    // Every search key is optional except fechaEmisionDesde, which is always present even when
    // empty.
    std::optional<qint64> ctg;
    std::optional<qint64> cartaPorte;
    std::optional<QString> patente;
    QString fechaEmisionDesde;
    std::optional<QString> fechaEmisionHasta;
    std::optional<qint64> cuitSolicitante;
    std::optional<qint64> cuitDestino;
    std::optional<qint64> cuitCorredor;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(patente) TOLVEX_C(fechaEmisionDesde) TOLVEX_C(fechaEmisionHasta)
        TOLVEX_C(cuitSolicitante) TOLVEX_C(cuitDestino) TOLVEX_C(cuitCorredor)
    }
};

struct datosRegresarAOrigenCTGRechazadoType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    quint32 kmARecorrer = 0;
    template <class V> void campos(V &v) { TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(kmARecorrer) }
};

struct datosCambiarDestinoDestinatarioCTGRechazadoType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    qint32 codigoLocalidadDestino = 0;
    qint64 cuitDestino = 0;
    qint64 cuitDestinatario = 0;
    quint32 kmARecorrer = 0;
    std::optional<QString> turno;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(codigoLocalidadDestino) TOLVEX_C(cuitDestino)
        TOLVEX_C(cuitDestinatario) TOLVEX_C(kmARecorrer) TOLVEX_C(turno)
    }
};

struct datosModificarRemitenteComercialType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    qint64 cuitRemitenteComercialOIntermediario = 0;
    QString remitenteComercialOIntermediarioComoCanjeador;
    std::optional<QString> correspondeRemitenteComercialOIntermediarioProductor;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(cuitRemitenteComercialOIntermediario)
        TOLVEX_C(remitenteComercialOIntermediarioComoCanjeador)
        TOLVEX_C(correspondeRemitenteComercialOIntermediarioProductor)
    }
};

// ---- requests ----

#define TOLVEX_PEDIDO_SOLO_AUTH(Nombre)                                                                                \
    struct Nombre {                                                                                                    \
        authType auth;                                                                                                 \
        template <class V> void campos(V &v) { TOLVEX_C(auth) }                                                       \
    };
// campo{} value-initializes the payload, so a qint64 or qint8 payload starts at 0 and a QString or
// struct payload starts empty or with its own defaults.
#define TOLVEX_PEDIDO(Nombre, Tipo, campo)                                                                             \
    struct Nombre {                                                                                                    \
        authType auth;                                                                                                 \
        Tipo campo{};                                                                                                  \
        template <class V> void campos(V &v) { TOLVEX_C(auth) TOLVEX_C(campo) }                                       \
    };

// Requests of a single scalar (patente, ctg, codigoProvincia) put that value directly after auth
// without a wrapping element. consultarCTGRequestType also serves consultarCTGExcel.
TOLVEX_PEDIDO(solicitarCTGInicialRequestType, datosSolicitarCTGInicialType, datosSolicitarCTGInicial)
TOLVEX_PEDIDO(solicitarCTGDatoPendienteRequestType, datosSolicitarCTGDatoPendienteType, datosSolicitarCTGDatoPendiente)
TOLVEX_PEDIDO(anularCTGRequestType, datosCTGType, datosAnularCTG)
TOLVEX_PEDIDO(confirmarArriboRequestType, datosConfirmarArriboType, datosConfirmarArribo)
TOLVEX_PEDIDO(rechazarCTGRequestType, datosRechazarCTGType, datosRechazarCTG)
TOLVEX_PEDIDO(confirmarDefinitivoRequestType, datosConfirmarDefinitivoType, datosConfirmarDefinitivo)
TOLVEX_PEDIDO(consultarCTGRequestType, consultarCTGDatosType, consultarCTGDatos)
TOLVEX_PEDIDO(consultarCTGActivosPorPatenteRequestType, QString, patente)
TOLVEX_PEDIDO(consultarConstanciaCTGPDFRequestType, qint64, ctg)
TOLVEX_PEDIDO(consultarLocalidadesPorProvinciaRequestType, qint8, codigoProvincia)
TOLVEX_PEDIDO(consultarDetalleCTGRequestType, qint64, ctg)
TOLVEX_PEDIDO(regresarAOrigenCTGRechazadoRequestType, datosRegresarAOrigenCTGRechazadoType,
              datosRegresarAOrigenCTGRechazado)
TOLVEX_PEDIDO(cambiarDestinoDestinatarioCTGRechazadoRequestType, datosCambiarDestinoDestinatarioCTGRechazadoType,
              datosCambiarDestinoDestinatarioCTGRechazado)
TOLVEX_PEDIDO(modificarRemitenteComercialRequestType, datosModificarRemitenteComercialType,
              datosModificarRemitenteComercial)
TOLVEX_PEDIDO_SOLO_AUTH(consultarCTGRechazadosRequestType)
TOLVEX_PEDIDO_SOLO_AUTH(consultarEstablecimientosRequestType)
TOLVEX_PEDIDO_SOLO_AUTH(consultarCosechasRequestType)
TOLVEX_PEDIDO_SOLO_AUTH(consultarProvinciasRequestType)
TOLVEX_PEDIDO_SOLO_AUTH(consultarEspeciesRequestType)
TOLVEX_PEDIDO_SOLO_AUTH(ctgsPendientesResolucionRequestType)

struct desviarCTGAOtroEstablecimientoRequestType {
    authType auth;
    datosDesviarCTGType datosDesviarCTG;
    qint64 establecimiento = 0;
    // The extra element follows the nested datosDesviarCTG block.
    template <class V> void campos(V &v) { TOLVEX_C(auth) TOLVEX_C(datosDesviarCTG) TOLVEX_C(establecimiento) }
};

struct desviarCTGAOtroDestinoRequestType {
    authType auth;
    datosDesviarCTGType datosDesviarCTG;
    qint64 cuitDestino = 0;
    // Same shape as the establecimiento request, but with a destination CUIT as the final element.
    template <class V> void campos(V &v) { TOLVEX_C(auth) TOLVEX_C(datosDesviarCTG) TOLVEX_C(cuitDestino) }
};

#undef TOLVEX_PEDIDO
#undef TOLVEX_PEDIDO_SOLO_AUTH

// ---- response data and items ----

struct datosSolicitarCTGType {
    qint64 ctg = 0;
    QString fechaEmision;
    QString fechaVigenciaDesde;
    QString fechaVigenciaHasta;
    // Optional, so an answer without a reference rate leaves it unset instead of 0.
    std::optional<double> tarifaReferencia;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(ctg) TOLVEX_C(fechaEmision) TOLVEX_C(fechaVigenciaDesde) TOLVEX_C(fechaVigenciaHasta)
        TOLVEX_C(tarifaReferencia)
    }
};

struct controlType {
    QString tipo;
    QString descripcion;
    template <class V> void campos(V &v) { TOLVEX_C(tipo) TOLVEX_C(descripcion) }
};

struct datosSolicitarCTGResponseType {
    qint64 cartaPorte = 0;
    // Optional, so an answer that holds only controls or errors leaves it unset.
    std::optional<datosSolicitarCTGType> datosSolicitarCTG;
    // An optional list tells an absent arrayControles (unset) apart from one that is present but
    // empty (set and empty).
    std::optional<QList<controlType>> arrayControles;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(cartaPorte) TOLVEX_C(datosSolicitarCTG) TOLVEX_L(arrayControles, "control")
    }
};

struct datosOperacionCTGResponseType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    QString fechaHora;
    qint64 codigoOperacion = 0;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(fechaHora) TOLVEX_C(codigoOperacion)
    }
};

struct datosConfirmarDefinitivoResponseType {
    qint64 ctg = 0;
    qint64 cartaPorte = 0;
    QString fechaHora;
    template <class V> void campos(V &v) { TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(fechaHora) }
};

struct datosConsultarCTGType {
    QString fechaSolicitud;
    // ctg and cartaPorte are kept as the answer's text here, unlike the qint64 members of the
    // request types, so they are never parsed as numbers.
    QString ctg;
    QString cartaPorte;
    QString estado;
    // Stays false when the answer does not set it.
    bool imprimeConstancia = false;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(fechaSolicitud) TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(estado) TOLVEX_C(imprimeConstancia)
    }
};

// Every member is text, including ctg and cartaPorte; CTGRechazadosAResolverType holds the same
// data with numeric ctg and cartaPorte.
struct detalleConsultaCTGRechazadoType {
    QString ctg;
    QString cartaPorte;
    QString fechaRechazo;
    QString destino;
    QString destinatario;
    QString observaciones;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(fechaRechazo) TOLVEX_C(destino) TOLVEX_C(destinatario)
        TOLVEX_C(observaciones)
    }
};

struct detalleConsultaCTGActivoType {
    QString ctg;
    QString cartaPorte;
    QString patente;
    // Text, not a number, as the other members of this item.
    QString pesoNeto;
    QString fechaEmision;
    QString fechaVencimiento;
    QString usuarioSolicitante;
    QString usuarioReal;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(patente) TOLVEX_C(pesoNeto) TOLVEX_C(fechaEmision)
        TOLVEX_C(fechaVencimiento) TOLVEX_C(usuarioSolicitante) TOLVEX_C(usuarioReal)
    }
};

struct consultarDetalleCTGDatosReturnType {
    qint64 ctg = 0;
    QString solicitante;
    qint64 cartaPorte = 0;
    QString estado;
    QString fechaEmision;
    QString fechaVigenciaDesde;
    QString fechaVigenciaHasta;
    std::optional<QString> cuitCanjeador;
    std::optional<QString> canjeadorComoRemitenteComercial;
    QString especie;
    // The CUITs here are text, while the request types send them as qint64.
    QString cuitDestino;
    QString cuitDestinatario;
    std::optional<qint64> establecimiento;
    QString localidadOrigen;
    QString localidadDestino;
    QString cosecha;
    std::optional<QString> cuitTransportista;
    std::optional<QString> detalle;
    // Required elements that default to 0 are indistinguishable from a reported 0.
    qint32 cantidadHoras = 0;
    QString patenteVehiculo;
    qint64 pesoNetoCarga = 0;
    quint32 kmARecorrer = 0;
    std::optional<double> tarifaReferencia;
    std::optional<QString> fechaHoraConfirmacionDefinitiva;
    std::optional<QString> cuitCorredor;
    std::optional<QString> remitenteComercialcomoProductor;
    std::optional<QString> ctcCodigo;
    std::optional<QString> turno;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(ctg) TOLVEX_C(solicitante) TOLVEX_C(cartaPorte) TOLVEX_C(estado) TOLVEX_C(fechaEmision)
        TOLVEX_C(fechaVigenciaDesde) TOLVEX_C(fechaVigenciaHasta) TOLVEX_C(cuitCanjeador)
        TOLVEX_C(canjeadorComoRemitenteComercial) TOLVEX_C(especie) TOLVEX_C(cuitDestino) TOLVEX_C(cuitDestinatario)
        TOLVEX_C(establecimiento) TOLVEX_C(localidadOrigen) TOLVEX_C(localidadDestino) TOLVEX_C(cosecha)
        TOLVEX_C(cuitTransportista) TOLVEX_C(detalle) TOLVEX_C(cantidadHoras) TOLVEX_C(patenteVehiculo)
        TOLVEX_C(pesoNetoCarga) TOLVEX_C(kmARecorrer) TOLVEX_C(tarifaReferencia) TOLVEX_C(fechaHoraConfirmacionDefinitiva)
        TOLVEX_C(cuitCorredor) TOLVEX_C(remitenteComercialcomoProductor) TOLVEX_C(ctcCodigo) TOLVEX_C(turno)
    }
};

struct provinciaType {
    // qint8, the same width as the codigoProvincia request.
    qint8 codigo = 0;
    QString descripcion;
    template <class V> void campos(V &v) { TOLVEX_C(codigo) TOLVEX_C(descripcion) }
};

struct localidadType {
    // Same type as codigoLocalidadOrigen and codigoLocalidadDestino in the requests.
    qint32 codigo = 0;
    QString descripcion;
    template <class V> void campos(V &v) { TOLVEX_C(codigo) TOLVEX_C(descripcion) }
};

struct cosechaType {
    // Text, as codigoCosecha is in the requests.
    QString codigo;
    QString descripcion;
    template <class V> void campos(V &v) { TOLVEX_C(codigo) TOLVEX_C(descripcion) }
};

struct especieType {
    // Same type as codigoEspecie in datosSolicitarCTGInicialType.
    qint32 codigo = 0;
    QString descripcion;
    template <class V> void campos(V &v) { TOLVEX_C(codigo) TOLVEX_C(descripcion) }
};

struct CTGRechazadosAResolverType {
    // Numeric ctg and cartaPorte, unlike detalleConsultaCTGRechazadoType.
    qint64 ctg = 0;
    qint64 cartaPorte = 0;
    QString fechaRechazo;
    QString destino;
    QString destinatario;
    QString observaciones;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(fechaRechazo) TOLVEX_C(destino) TOLVEX_C(destinatario)
        TOLVEX_C(observaciones)
    }
};

struct CTGOtorgadosAResolverType {
    qint64 ctg = 0;
    qint64 cartaPorte = 0;
    QString fechaEmision;
    QString destino;
    template <class V> void campos(V &v) { TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(fechaEmision) TOLVEX_C(destino) }
};

struct CTGConfirmadosAResolverType {
    qint64 ctg = 0;
    qint64 cartaPorte = 0;
    QString fechaConfirmacionArribo;
    template <class V> void campos(V &v) { TOLVEX_C(ctg) TOLVEX_C(cartaPorte) TOLVEX_C(fechaConfirmacionArribo) }
};

struct datosModificarRemitenteComercialResponseType {
    qint64 cartaPorte = 0;
    qint64 ctg = 0;
    // Only the previous sender's data is optional; the new one's CUIT and name are always read.
    std::optional<qint64> cuitRemitenteComercialAnterior;
    std::optional<QString> nombreRemitenteComercialAnterior;
    qint64 cuitRemitenteComercialNuevo = 0;
    QString nombreRemitenteComercialNuevo;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(cartaPorte) TOLVEX_C(ctg) TOLVEX_C(cuitRemitenteComercialAnterior)
        TOLVEX_C(nombreRemitenteComercialAnterior) TOLVEX_C(cuitRemitenteComercialNuevo)
        TOLVEX_C(nombreRemitenteComercialNuevo)
    }
};

// ---- responses ----

struct dummyReturnType {
    // Three status texts and no arrayErrores, unlike every other answer.
    QString appserver;
    QString authserver;
    QString dbserver;
    template <class V> void campos(V &v) { TOLVEX_C(appserver) TOLVEX_C(authserver) TOLVEX_C(dbserver) }
};

struct solicitarCTGReturnType {
    QString observacion;
    // Not optional: the nested block is a plain member and keeps its defaults unless the answer
    // fills it.
    datosSolicitarCTGResponseType datosSolicitarCTGResponse;
    // Plain list: an empty one means the answer listed no refusal.
    QList<QString> arrayErrores;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(observacion) TOLVEX_C(datosSolicitarCTGResponse) TOLVEX_L(arrayErrores, "error")
    }
};

struct operacionCTGReturnType {
    // Optional so that a refusal, reported only in arrayErrores, leaves no zeroed operation data
    // to mistake for a result.
    std::optional<datosOperacionCTGResponseType> datosResponse;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_C(datosResponse) TOLVEX_L(arrayErrores, "error") }
};

struct confirmarDefinitivoReturnType {
    std::optional<QString> detalle;
    std::optional<datosConfirmarDefinitivoResponseType> datosResponse;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_C(detalle) TOLVEX_C(datosResponse) TOLVEX_L(arrayErrores, "error") }
};

struct consultarCTGReturnType {
    // Reuses the request's search type for the answer's first element.
    consultarCTGDatosType consultarCTGDatos;
    QList<datosConsultarCTGType> arrayDatosConsultarCTG;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v)
    {
        TOLVEX_C(consultarCTGDatos) TOLVEX_L(arrayDatosConsultarCTG, "datosConsultarCTG") TOLVEX_L(arrayErrores, "error")
    }
};

struct consultarCTGRechazadosReturnType {
    QList<detalleConsultaCTGRechazadoType> arrayConsultarCTGRechazados;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v)
    {
        TOLVEX_L(arrayConsultarCTGRechazados, "detalleConsultaCTGRechazado") TOLVEX_L(arrayErrores, "error")
    }
};

struct consultarCTGActivosPorPatenteReturnType {
    QList<detalleConsultaCTGActivoType> arrayConsultarCTGActivosPorPatenteResponse;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v)
    {
        TOLVEX_L(arrayConsultarCTGActivosPorPatenteResponse, "detalleConsultaCTGActivo") TOLVEX_L(arrayErrores, "error")
    }
};

struct consultarConstanciaCTGPDFReturnType {
    std::optional<QString> archivo; // the PDF in base64
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_C(archivo) TOLVEX_L(arrayErrores, "error") }
};

struct consultarEstablecimientosReturnType {
    // Items are bare numbers, so the visitor reads scalar list items as well as struct items. The
    // list is optional, unlike the other lookup lists.
    std::optional<QList<qint64>> arrayEstablecimientos;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_L(arrayEstablecimientos, "establecimiento") TOLVEX_L(arrayErrores, "error") }
};

struct consultarCosechasReturnType {
    QList<cosechaType> arrayCosechas;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_L(arrayCosechas, "cosecha") TOLVEX_L(arrayErrores, "error") }
};

struct consultarProvinciasReturnType {
    QList<provinciaType> arrayProvincias;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_L(arrayProvincias, "provincia") TOLVEX_L(arrayErrores, "error") }
};

struct consultarLocalidadesPorProvinciaReturnType {
    QList<localidadType> arrayLocalidades;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_L(arrayLocalidades, "localidad") TOLVEX_L(arrayErrores, "error") }
};

struct consultarEspeciesReturnType {
    QList<especieType> arrayEspecies;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_L(arrayEspecies, "especie") TOLVEX_L(arrayErrores, "error") }
};

struct consultarDetalleCTGReturnType {
    std::optional<consultarDetalleCTGDatosReturnType> consultarDetalleCTGDatos;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_C(consultarDetalleCTGDatos) TOLVEX_L(arrayErrores, "error") }
};

struct consultarCTGExcelReturnType {
    // Text as received; nothing in this type decodes it.
    std::optional<QString> archivo;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_C(archivo) TOLVEX_L(arrayErrores, "error") }
};

struct CTGsPendientesResolucionReturnType {
    QList<CTGRechazadosAResolverType> arrayCTGsRechazadosAResolver;
    QList<CTGOtorgadosAResolverType> arrayCTGsOtorgadosAResolver;
    QList<CTGConfirmadosAResolverType> arrayCTGsConfirmadosAResolver;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v)
    {
        // The three lists are read in this order, each with its own item element, before the
        // errors.
        TOLVEX_L(arrayCTGsRechazadosAResolver, "CTGRechazadosAResolver")
        TOLVEX_L(arrayCTGsOtorgadosAResolver, "CTGOtorgadosAResolver")
        TOLVEX_L(arrayCTGsConfirmadosAResolver, "CTGConfirmadosAResolver") TOLVEX_L(arrayErrores, "error")
    }
};

struct modificarRemitenteComercialReturnType {
    // Optional, as in operacionCTGReturnType, so a refused change leaves it unset.
    std::optional<datosModificarRemitenteComercialResponseType> datosResponse;
    QList<QString> arrayErrores;
    template <class V> void campos(V &v) { TOLVEX_C(datosResponse) TOLVEX_L(arrayErrores, "error") }
};

#undef TOLVEX_C
#undef TOLVEX_L

} // namespace tolvex::ctg
// clang-format on
