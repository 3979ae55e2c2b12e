/*
 * Declares the request and answer structs of the truck waybill service, each a set of plain
 * members with default values plus a campos(v) template that calls a visitor once per element. The
 * two visitors are Escritor and Lector from cpexml.h: Escritor turns a request into nested XML
 * elements, and Lector fills an answer struct from the nodes the service returned. The same campos
 * list therefore fixes both the element names and their order in each direction. Request defaults
 * such as 0 or kTipoAutomotor are sent as they are when the caller does not change them. Answer
 * members keep their defaults when their element is absent.
 */
#pragma once
// Request and answer types of the agency's electronic waybill service (WSCPE), truck path and its
// catalogues. Each type lists its elements once, in campos(), in the order the service's schema
// fixes (a different order is refused as a schema error); the same list writes a request and reads
// an answer (cpexml.h). std::optional marks optional elements: unset ones are never sent. A QList
// named alone is an element repeated in place (several `dominio`); with an item name it is a
// wrapper holding those items (`errores` / `error`).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// clang-format off
namespace tolvex::cpe {

// Stringizing makes the element name exactly the member's name, so renaming a member changes the
// XML the service sees. The trailing semicolon lets uses follow each other with no separators.
#define CPE_C(x) v(#x, x);
// The extra item name makes Escritor write a wrapper element holding one item element per entry.
// Lector clears the list first and leaves it empty when the wrapper is absent.
#define CPE_L(x, item) v(#x, x, item);

// Waybill type of the truck path.
inline constexpr int kTipoAutomotor = 74;

// escribirOperacion writes this as the `auth` element ahead of `solicitud` in calls that use
// authentication.
struct Auth {
    QString token;
    QString sign;
    // Written as plain decimal digits by Escritor's qint64 overload, with no dashes.
    qint64 cuitRepresentada = 0;
    template <class V> void campos(V &v) { CPE_C(token) CPE_C(sign) CPE_C(cuitRepresentada) }
};

// ---- pieces shared by several operations ----

struct CartaPorte {
    // The default 74 lets truck requests leave the type unset.
    qint32 tipoCPE = kTipoAutomotor;
    qint32 sucursal = 0;
    qint64 nroOrden = 0;
    template <class V> void campos(V &v) { CPE_C(tipoCPE) CPE_C(sucursal) CPE_C(nroOrden) }
};

// Read from each `error` item inside the `errores` wrapper of an answer.
struct ErrorCPE {
    QString codigo;
    QString descripcion;
    template <class V> void campos(V &v) { CPE_C(codigo) CPE_C(descripcion) }
};

struct Metadata {
    QString servidor;
    QString fechaHora;
    template <class V> void campos(V &v) { CPE_C(servidor) CPE_C(fechaHora) }
};

struct TransporteCambio {
    // Escritor formats this through textoFechaHora, not through Qt's own format.
    QDateTime fechaHoraPartida;
    qint32 kmRecorrer = 0;
    // When unset, no codigoTurno element is written at all, not even an empty one.
    std::optional<QString> codigoTurno;
    template <class V> void campos(V &v) { CPE_C(fechaHoraPartida) CPE_C(kmRecorrer) CPE_C(codigoTurno) }
};

// The field flag comes before the province here, while DestinoDesvio puts it last; swapping either
// order gets a schema refusal.
struct DestinoSolicitud {
    qint64 cuit = 0;
    bool esDestinoCampo = false;
    qint32 codProvincia = 0;
    qint32 codLocalidad = 0;
    // Left out of the request when unset.
    std::optional<qint32> planta;
    template <class V> void campos(V &v)
    {
        CPE_C(cuit) CPE_C(esDestinoCampo) CPE_C(codProvincia) CPE_C(codLocalidad) CPE_C(planta)
    }
};

// Gives a lone CUIT its own wrapper, so `destinatario` is written as an element that contains a
// `cuit` child.
struct Cuit {
    qint64 cuit = 0;
    template <class V> void campos(V &v) { CPE_C(cuit) }
};

// ---- autorizarCPEAutomotor ----

struct CabeceraAutomotorSolicitud {
    // The element is named tipoCP, unlike tipoCPE in CartaPorte, because the name comes straight
    // from the member.
    qint32 tipoCP = kTipoAutomotor;
    qint64 cuitSolicitante = 0;
    qint32 sucursal = 0;
    qint64 nroOrden = 0;
    template <class V> void campos(V &v) { CPE_C(tipoCP) CPE_C(cuitSolicitante) CPE_C(sucursal) CPE_C(nroOrden) }
};

struct OrigenOperador {
    qint32 codProvincia = 0;
    qint32 codLocalidad = 0;
    qint32 planta = 0;
    template <class V> void campos(V &v) { CPE_C(codProvincia) CPE_C(codLocalidad) CPE_C(planta) }
};

struct OrigenProductor {
    qint32 codProvincia = 0;
    qint32 codLocalidad = 0;
    std::optional<QString> nroRenspa;
    template <class V> void campos(V &v) { CPE_C(codProvincia) CPE_C(codLocalidad) CPE_C(nroRenspa) }
};

// Either a plant of an operator or a producer's field, never both.
struct OrigenAutomotorSolicitud {
    // The writer emits whichever optional is set, so callers pick the origin kind by setting
    // exactly one of the two.
    std::optional<OrigenOperador> operador;
    std::optional<OrigenProductor> productor;
    template <class V> void campos(V &v) { CPE_C(operador) CPE_C(productor) }
};

struct RetiroProductor {
    qint64 cuitRemitenteComercialProductor = 0;
    template <class V> void campos(V &v) { CPE_C(cuitRemitenteComercialProductor) }
};

struct Intervinientes {
    std::optional<qint64> cuitRemitenteComercialVentaPrimaria;
    std::optional<qint64> cuitRemitenteComercialVentaSecundaria;
    std::optional<qint64> cuitRemitenteComercialVentaSecundaria2;
    std::optional<qint64> cuitMercadoATermino;
    std::optional<qint64> cuitCorredorVentaPrimaria;
    std::optional<qint64> cuitCorredorVentaSecundaria;
    std::optional<qint64> cuitRepresentanteEntregador;
    std::optional<qint64> cuitRepresentanteRecibidor;
    // True only when all eight CUITs are unset. A set Intervinientes with nothing inside would
    // still be written as an empty element, because the writer omits only unset optionals.
    bool vacio() const
    {
        return !cuitRemitenteComercialVentaPrimaria && !cuitRemitenteComercialVentaSecundaria &&
               !cuitRemitenteComercialVentaSecundaria2 && !cuitMercadoATermino && !cuitCorredorVentaPrimaria &&
               !cuitCorredorVentaSecundaria && !cuitRepresentanteEntregador && !cuitRepresentanteRecibidor;
    }
    template <class V> void campos(V &v)
    {
        CPE_C(cuitRemitenteComercialVentaPrimaria) CPE_C(cuitRemitenteComercialVentaSecundaria)
        CPE_C(cuitRemitenteComercialVentaSecundaria2) CPE_C(cuitMercadoATermino) CPE_C(cuitCorredorVentaPrimaria)
        CPE_C(cuitCorredorVentaSecundaria) CPE_C(cuitRepresentanteEntregador) CPE_C(cuitRepresentanteRecibidor)
    }
};

struct DatosCargaSolicitud {
    qint32 codGrano = 0;
    qint32 cosecha = 0;
    // Weights are whole numbers sent as decimal text, for example 30000 for the gross weight.
    qint32 pesoBruto = 0;
    qint32 pesoTara = 0;
    template <class V> void campos(V &v) { CPE_C(codGrano) CPE_C(cosecha) CPE_C(pesoBruto) CPE_C(pesoTara) }
};

struct TransporteAutomotorSolicitud {
    qint64 cuitTransportista = 0;
    // As a plain QList, each plate becomes its own `dominio` element in place; an empty list
    // writes none.
    QList<QString> dominio; // truck first, then the trailer
    QDateTime fechaHoraPartida;
    qint32 kmRecorrer = 0;
    std::optional<QString> codigoTurno;
    qint64 cuitChofer = 0;
    // Written with exactly two decimals, for example 1234.5 becomes "1234.50".
    std::optional<double> tarifa;
    qint64 cuitPagadorFlete = 0;
    std::optional<qint64> cuitIntermediarioFlete;
    // Sent as "true" or "false".
    bool mercaderiaFumigada = false;
    template <class V> void campos(V &v)
    {
        CPE_C(cuitTransportista) CPE_C(dominio) CPE_C(fechaHoraPartida) CPE_C(kmRecorrer) CPE_C(codigoTurno)
        CPE_C(cuitChofer) CPE_C(tarifa) CPE_C(cuitPagadorFlete) CPE_C(cuitIntermediarioFlete)
        CPE_C(mercaderiaFumigada)
    }
};

struct AutorizarAutomotorSolicitud {
    CabeceraAutomotorSolicitud cabecera;
    OrigenAutomotorSolicitud origen;
    // Both flags are plain bools, so they are always written, even when false.
    bool correspondeRetiroProductor = false;
    bool esSolicitanteCampo = false;
    // Written only when set.
    std::optional<RetiroProductor> retiroProductor;
    // Written only when set. When it is set but every CUIT is unset, it still goes out as an empty
    // element.
    std::optional<Intervinientes> intervinientes;
    DatosCargaSolicitud datosCarga;
    DestinoSolicitud destino;
    Cuit destinatario;
    TransporteAutomotorSolicitud transporte;
    std::optional<QString> observaciones;
    template <class V> void campos(V &v)
    {
        CPE_C(cabecera) CPE_C(origen) CPE_C(correspondeRetiroProductor) CPE_C(esSolicitanteCampo)
        CPE_C(retiroProductor) CPE_C(intervinientes) CPE_C(datosCarga) CPE_C(destino) CPE_C(destinatario)
        CPE_C(transporte) CPE_C(observaciones)
    }
};

// ---- the other truck operations ----

struct ConsultarUltNroOrdenSolicitud {
    // Branch comes before type here, the reverse of CartaPorte.
    qint32 sucursal = 0;
    qint32 tipoCPE = kTipoAutomotor;
    template <class V> void campos(V &v) { CPE_C(sucursal) CPE_C(tipoCPE) }
};

// All three are optional, so a request with none set writes an empty `solicitud` element.
struct ConsultarAutomotorSolicitud {
    std::optional<qint64> cuitSolicitante;
    std::optional<CartaPorte> cartaPorte;
    std::optional<qint64> nroCTG;
    template <class V> void campos(V &v) { CPE_C(cuitSolicitante) CPE_C(cartaPorte) CPE_C(nroCTG) }
};

struct AnularCPESolicitud {
    CartaPorte cartaPorte;
    // Motive and remarks are left out when unset. Only the waybill key is always sent.
    std::optional<qint64> anulacionMotivo;
    std::optional<QString> anulacionObservaciones;
    template <class V> void campos(V &v) { CPE_C(cartaPorte) CPE_C(anulacionMotivo) CPE_C(anulacionObservaciones) }
};

// confirmarArriboCPE and descargadoDestinoCPE.
struct SolicitanteCartaPorte {
    qint64 cuitSolicitante = 0;
    CartaPorte cartaPorte;
    template <class V> void campos(V &v) { CPE_C(cuitSolicitante) CPE_C(cartaPorte) }
};

struct IntervinientesConfirmacion {
    std::optional<qint64> cuitRepresentanteRecibidor;
    template <class V> void campos(V &v) { CPE_C(cuitRepresentanteRecibidor) }
};

struct ConfirmacionAutomotorSolicitud {
    qint64 cuitSolicitante = 0;
    CartaPorte cartaPorte;
    // Left out entirely when unset.
    std::optional<IntervinientesConfirmacion> intervinientes;
    qint32 pesoBrutoDescarga = 0;
    qint32 pesoTaraDescarga = 0;
    template <class V> void campos(V &v)
    {
        CPE_C(cuitSolicitante) CPE_C(cartaPorte) CPE_C(intervinientes) CPE_C(pesoBrutoDescarga) CPE_C(pesoTaraDescarga)
    }
};

struct RechazoSolicitud {
    qint64 cuitSolicitante = 0;
    CartaPorte cartaPorte;
    std::optional<qint64> rechazoMotivo;
    std::optional<QString> rechazoObservaciones;
    template <class V> void campos(V &v)
    {
        CPE_C(cuitSolicitante) CPE_C(cartaPorte) CPE_C(rechazoMotivo) CPE_C(rechazoObservaciones)
    }
};

struct Contingencia {
    // Always written, even as an empty element when the text is empty. The description is left out
    // when unset.
    QString concepto;
    std::optional<QString> descripcion;
    template <class V> void campos(V &v) { CPE_C(concepto) CPE_C(descripcion) }
};

struct InformarContingenciaSolicitud {
    CartaPorte cartaPorte;
    Contingencia contingencia;
    template <class V> void campos(V &v) { CPE_C(cartaPorte) CPE_C(contingencia) }
};

struct ReactivacionDestino {
    std::optional<qint64> cuitTransportista;
    std::optional<qint64> nroOperativo;
    template <class V> void campos(V &v) { CPE_C(cuitTransportista) CPE_C(nroOperativo) }
};

struct CerrarContingenciaSolicitud {
    CartaPorte cartaPorte;
    QString concepto;
    // Each of the two blocks is written only when set, in this order after the concept.
    std::optional<ReactivacionDestino> reactivacionDestino;
    std::optional<Contingencia> motivoDesactivacionCP;
    template <class V> void campos(V &v)
    {
        CPE_C(cartaPorte) CPE_C(concepto) CPE_C(reactivacionDestino) CPE_C(motivoDesactivacionCP)
    }
};

// The detour's destination lists the plant before the field flag.
struct DestinoDesvio {
    qint64 cuit = 0;
    qint32 codProvincia = 0;
    qint32 codLocalidad = 0;
    // Unlike DestinoSolicitud, the plant here is not optional and is always sent, 0 included.
    qint32 planta = 0;
    bool esDestinoCampo = false;
    template <class V> void campos(V &v)
    {
        CPE_C(cuit) CPE_C(codProvincia) CPE_C(codLocalidad) CPE_C(planta) CPE_C(esDestinoCampo)
    }
};

struct DesvioAutomotorSolicitud {
    qint64 cuitSolicitante = 0;
    CartaPorte cartaPorte;
    DestinoDesvio destino;
    TransporteCambio transporte;
    template <class V> void campos(V &v) { CPE_C(cuitSolicitante) CPE_C(cartaPorte) CPE_C(destino) CPE_C(transporte) }
};

struct RegresoOrigenSolicitud {
    CartaPorte cartaPorte;
    TransporteCambio transporte;
    template <class V> void campos(V &v) { CPE_C(cartaPorte) CPE_C(transporte) }
};

struct NuevoDestinoDestinatarioSolicitud {
    CartaPorte cartaPorte;
    DestinoSolicitud destino;
    // Left out when unset.
    std::optional<Cuit> destinatario;
    TransporteCambio transporte;
    template <class V> void campos(V &v) { CPE_C(cartaPorte) CPE_C(destino) CPE_C(destinatario) CPE_C(transporte) }
};

struct EditarAutomotorSolicitud {
    // Always written. Only the optional members after it may be dropped from the edit request.
    qint64 nroCTG = 0;
    std::optional<qint64> cuitRemitenteComercialVentaPrimaria;
    std::optional<qint64> cuitRemitenteComercialVentaSecundaria;
    std::optional<qint64> cuitRemitenteComercialVentaSecundaria2;
    std::optional<qint64> cuitCorredorVentaPrimaria;
    std::optional<qint64> cuitCorredorVentaSecundaria;
    qint64 cuitDestinatario = 0;
    qint64 cuitChofer = 0;
    qint64 cuitTransportista = 0;
    DestinoSolicitud destino;
    std::optional<qint32> cosecha;
    qint32 pesoBruto = 0;
    qint32 codGrano = 0;
    // The plates are repeated in place like in TransporteAutomotorSolicitud, between codGrano and
    // kmRecorrer.
    QList<QString> dominio;
    std::optional<qint32> kmRecorrer;
    std::optional<double> tarifa;
    std::optional<QString> observaciones;
    template <class V> void campos(V &v)
    {
        CPE_C(nroCTG) CPE_C(cuitRemitenteComercialVentaPrimaria) CPE_C(cuitRemitenteComercialVentaSecundaria)
        CPE_C(cuitRemitenteComercialVentaSecundaria2) CPE_C(cuitCorredorVentaPrimaria)
        CPE_C(cuitCorredorVentaSecundaria) CPE_C(cuitDestinatario) CPE_C(cuitChofer) CPE_C(cuitTransportista)
        CPE_C(destino) CPE_C(cosecha) CPE_C(pesoBruto) CPE_C(codGrano) CPE_C(dominio) CPE_C(kmRecorrer)
        CPE_C(tarifa) CPE_C(observaciones)
    }
};

// ---- catalogues and lists ----

// At most three days between the two dates (the agency refuses wider windows).
struct ConsultarCPEPorDestinoSolicitud {
    qint32 planta = 0;
    // Both dates are written as yyyy-MM-dd with no time part. For example, a window that starts on
    // day D ends on day D+3 at the latest.
    QDate fechaPartidaDesde;
    QDate fechaPartidaHasta;
    // Left out when unset.
    std::optional<qint64> tipoCartaPorte;
    template <class V> void campos(V &v)
    {
        CPE_C(planta) CPE_C(fechaPartidaDesde) CPE_C(fechaPartidaHasta) CPE_C(tipoCartaPorte)
    }
};

struct ConsultarPlantasSolicitud {
    qint64 cuit = 0;
    template <class V> void campos(V &v) { CPE_C(cuit) }
};

struct ConsultarLocalidadesPorProvinciaSolicitud {
    qint32 codProvincia = 0;
    template <class V> void campos(V &v) { CPE_C(codProvincia) }
};

struct ConsultarLocalidadesProductorSolicitud {
    qint64 cuit = 0;
    template <class V> void campos(V &v) { CPE_C(cuit) }
};

// ---- answers ----

struct CabeceraRespuesta {
    // In answers, a numeric element with empty or non-numeric text makes Lector call
    // respuestaInvalida. A number padded with spaces is trimmed before parsing.
    qint32 tipoCartaPorte = 0;
    qint32 sucursal = 0;
    qint64 nroOrden = 0;
    qint64 nroCTG = 0;
    // An empty date element leaves this field null. Text that leerFechaHora cannot turn into a
    // valid date-time makes the answer invalid.
    QDateTime fechaEmision;
    QString estado;
    QDateTime fechaInicioEstado;
    QDateTime fechaVencimiento;
    QString observaciones;
    // The order here is only the order in which Lector looks elements up. Lector finds each child
    // by name, so answer fields need not be listed in the service's order.
    template <class V> void campos(V &v)
    {
        CPE_C(tipoCartaPorte) CPE_C(sucursal) CPE_C(nroOrden) CPE_C(nroCTG) CPE_C(fechaEmision) CPE_C(estado)
        CPE_C(fechaInicioEstado) CPE_C(fechaVencimiento) CPE_C(observaciones)
    }
};

struct OrigenRespuesta {
    qint64 cuit = 0;
    qint32 codProvincia = 0;
    qint32 codLocalidad = 0;
    QString domicilio;
    qint32 planta = 0;
    template <class V> void campos(V &v)
    {
        CPE_C(cuit) CPE_C(codProvincia) CPE_C(codLocalidad) CPE_C(domicilio) CPE_C(planta)
    }
};

struct RetiroProductorRespuesta {
    qint64 cuitRemitenteComercialProductor = 0;
    template <class V> void campos(V &v) { CPE_C(cuitRemitenteComercialProductor) }
};

struct DatosCargaRespuesta {
    qint32 codGrano = 0;
    qint32 pesoBruto = 0;
    qint32 pesoTara = 0;
    qint32 cosecha = 0;
    qint32 pesoBrutoDescarga = 0;
    qint32 pesoTaraDescarga = 0;
    template <class V> void campos(V &v)
    {
        CPE_C(codGrano) CPE_C(pesoBruto) CPE_C(pesoTara) CPE_C(cosecha) CPE_C(pesoBrutoDescarga)
        CPE_C(pesoTaraDescarga)
    }
};

struct DestinoRespuesta {
    qint64 cuit = 0;
    qint32 codProvincia = 0;
    qint32 codLocalidad = 0;
    qint32 planta = 0;
    template <class V> void campos(V &v) { CPE_C(cuit) CPE_C(codProvincia) CPE_C(codLocalidad) CPE_C(planta) }
};

struct TransporteRespuesta {
    qint64 cuitTransportista = 0;
    QList<QString> dominio;
    QDateTime fechaHoraPartida;
    qint32 kmRecorrer = 0;
    // A plain QString in the answer, so it stays empty when absent, while the request side uses an
    // optional.
    QString codigoTurno;
    qint64 cuitChofer = 0;
    // These optionals are engaged only when their element is present in the answer; a present
    // element that cannot be parsed throws.
    std::optional<double> tarifaReferencia;
    std::optional<double> tarifa;
    qint64 cuitPagadorFlete = 0;
    // Stays 0 when the answer has no such element.
    qint64 cuitIntermediarioFlete = 0;
    // Lector takes "true" or "1" as true and "false" or "0" as false; any other text makes the
    // answer invalid.
    bool mercaderiaFumigada = false;
    template <class V> void campos(V &v)
    {
        CPE_C(cuitTransportista) CPE_C(dominio) CPE_C(fechaHoraPartida) CPE_C(kmRecorrer) CPE_C(codigoTurno)
        CPE_C(cuitChofer) CPE_C(tarifaReferencia) CPE_C(tarifa) CPE_C(cuitPagadorFlete)
        CPE_C(cuitIntermediarioFlete) CPE_C(mercaderiaFumigada)
    }
};

// Every answer ends with the agency's errors (absent or empty when all went well) and metadata.
struct RespuestaBase {
    // Lector clears this before reading, so an absent or empty `errores` wrapper both yield an
    // empty list.
    QList<ErrorCPE> errores;
    // Every answer type except DummyRespuesta lists these two members last in its campos.
    Metadata metadata;
};

// autorizarCPEAutomotor and consultarCPEAutomotor.
struct DetalleAutomotorRespuesta : RespuestaBase {
    // Engaged only when the answer carries a `cabecera` element; the other members keep their
    // defaults when their elements are missing.
    std::optional<CabeceraRespuesta> cabecera;
    OrigenRespuesta origen;
    bool correspondeRetiroProductor = false;
    RetiroProductorRespuesta retiroProductor;
    Intervinientes intervinientes;
    DatosCargaRespuesta datosCarga;
    DestinoRespuesta destino;
    Cuit destinatario;
    TransporteRespuesta transporte;
    // The PDF is decoded from base64 with decoding errors aborting, so a damaged PDF makes the
    // whole answer invalid rather than short.
    QByteArray pdf;
    template <class V> void campos(V &v)
    {
        CPE_C(cabecera) CPE_C(origen) CPE_C(correspondeRetiroProductor) CPE_C(retiroProductor)
        CPE_C(intervinientes) CPE_C(datosCarga) CPE_C(destino) CPE_C(destinatario) CPE_C(transporte) CPE_C(pdf)
        CPE_L(errores, "error") CPE_C(metadata)
    }
};

// The answer of every state change.
struct CartaPorteRespuesta : RespuestaBase {
    std::optional<CabeceraRespuesta> cabecera;
    QByteArray pdf;
    template <class V> void campos(V &v) { CPE_C(cabecera) CPE_C(pdf) CPE_L(errores, "error") CPE_C(metadata) }
};

struct UltNroOrdenRespuesta : RespuestaBase {
    // Engaged only when the answer includes the element.
    std::optional<qint64> nroOrden;
    template <class V> void campos(V &v) { CPE_C(nroOrden) CPE_L(errores, "error") CPE_C(metadata) }
};

// Not derived from RespuestaBase and has no errores, so this answer carries only the three server
// texts.
struct DummyRespuesta {
    QString appserver;
    QString authserver;
    QString dbserver;
    template <class V> void campos(V &v) { CPE_C(appserver) CPE_C(authserver) CPE_C(dbserver) }
};

struct CartaPorteDestino {
    qint64 tipoCartaPorte = 0;
    qint64 nroCTG = 0;
    QDateTime fechaPartida;
    QString estado;
    QDateTime fechaUltimaModificacion;
    template <class V> void campos(V &v)
    {
        CPE_C(tipoCartaPorte) CPE_C(nroCTG) CPE_C(fechaPartida) CPE_C(estado) CPE_C(fechaUltimaModificacion)
    }
};

struct PorDestinoRespuesta : RespuestaBase {
    // Each `cartaPorte` element directly under the answer becomes one entry, in document order;
    // there is no wrapper element.
    QList<CartaPorteDestino> cartaPorte;
    template <class V> void campos(V &v) { CPE_C(cartaPorte) CPE_L(errores, "error") CPE_C(metadata) }
};

struct Planta {
    qint32 nroPlanta = 0;
    qint32 codProvincia = 0;
    qint32 codLocalidad = 0;
    // The coordinates are kept as text as received; no number parsing is applied.
    QString latitud;
    QString longitud;
    QString ubicacionGeoreferencial;
    template <class V> void campos(V &v)
    {
        CPE_C(nroPlanta) CPE_C(codProvincia) CPE_C(codLocalidad) CPE_C(latitud) CPE_C(longitud)
        CPE_C(ubicacionGeoreferencial)
    }
};

struct PlantasRespuesta : RespuestaBase {
    QList<Planta> planta;
    template <class V> void campos(V &v) { CPE_C(planta) CPE_L(errores, "error") CPE_C(metadata) }
};

struct CodigoDescripcion {
    // Codes are read as text, so numeric codes keep the exact form the service sent.
    QString codigo;
    QString descripcion;
    template <class V> void campos(V &v) { CPE_C(codigo) CPE_C(descripcion) }
};

struct ProvinciasRespuesta : RespuestaBase {
    // Like the other catalogue lists, each repeated element in place becomes one entry, and an
    // absent element leaves the list empty.
    QList<CodigoDescripcion> provincia;
    template <class V> void campos(V &v) { CPE_C(provincia) CPE_L(errores, "error") CPE_C(metadata) }
};

struct LocalidadesRespuesta : RespuestaBase {
    QList<CodigoDescripcion> localidad;
    template <class V> void campos(V &v) { CPE_C(localidad) CPE_L(errores, "error") CPE_C(metadata) }
};

struct TiposGranoRespuesta : RespuestaBase {
    QList<CodigoDescripcion> grano;
    template <class V> void campos(V &v) { CPE_C(grano) CPE_L(errores, "error") CPE_C(metadata) }
};

#undef CPE_C
#undef CPE_L

} // namespace tolvex::cpe
// clang-format on
