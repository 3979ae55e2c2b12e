#pragma once
// The trip's CTG asked for from the waybill editor (solicitarCTGInicial): the checks, the
// questions, the locality fix-ups, the request built from the waybill's values and the grant
// stored with the waybill. Messages and questions go through Prompts; the small dialogs the
// request opens (locality, hours, STOP turn, confirmation) are supplied by the window.
#include "base/appcontext.h"
#include "ctg/ctgtipos.h"
#include "tables/datosdialogos.h"
#include "waybill/valorescp.h"

#include <QString>
#include <functional>
#include <optional>

namespace tolvex
{

// What PedirCTG sends, as the editor holds it.
struct DatosPedidoCTG {
    QString cartaPorte;        // text of the number list
    qint64 codigoEspecie = -1; // GranoAFIPID, -1 when the grain has none
    bool incluirRemitente = false;
    bool canjeador = false;   // the sender acts as exchanger
    bool productor = false;   // the sender was declared producer
    bool productorNo = false; // the editor's "Productor No" switch
    QString cuitCanjeador;    // the sender's CUIT when included
    QString cuitCorredor;     // the broker's CUIT when included
    QString cuitDestino, cuitDestinatario, cuitTransportista;
    qint64 localidadOrigen = 0, localidadDestino = 0;
    QString codigoCosecha;
    qint64 pesoNeto = 0;
    int horas = 24;
    QString patente;
    qint64 km = 0;
    QString turno;
};

// The request data of solicitarCTGInicial for these values.
ctg::datosSolicitarCTGInicialType armarSolicitudCTG(const DatosPedidoCTG &d);

// "2021-2022" -> "2122": the last two digits of each year.
QString codigoCosechaCTG(const QString &cosecha);

// The refusal text of an answer without a granted CTG, "<br>" turned into line breaks.
QString mensajeRechazoCTG(const ctg::solicitarCTGReturnType &r);

// The sign as the trace shows it: its first characters only.
QString firmaEnmascarada(const QString &sign);

// PedirCTG: sends the request with the busy pointer shown; on a refusal shows its message
// (caption "Atención") and returns it in rechazo. Transport failures and faults are thrown.
// traza, when given, receives the SOAP request (sign masked) and answer. With the holder's CUIT
// and signature given, a refusal of the ticket itself drops it, one new ticket is asked for
// (into ticket) and the request is sent once more; the agency processed nothing the first time.
ctg::solicitarCTGReturnType PedirCTG(AppContext &ctx, Ticket &ticket, const DatosPedidoCTG &d,
                                     QString *rechazo = nullptr, const std::function<void(const QString &)> &traza = {},
                                     const QString &titularCUIT = {}, const QString &firma = {});

// What the confirmation dialog shows.
struct ConfirmacionCTG {
    QString cuitSolicitante, especie, cuitDestino, cuitDestinatario, cuitTransportista;
    QString cuitCanjeador;
    QString canjeador; // "Canjeador: SI" / "Canjeador: NO" / "Productor: SI"; empty: hidden
    QString cuitCorredor, localidadOrigen, localidadDestino, cosecha, kgs, patente, kms, turno;
};

// The steps the window supplies.
struct PasosSolicitudCTG {
    // The address dialog in locality mode: title, proposed values (address, establishment,
    // province), whether the establishment is shown. nullopt when cancelled.
    std::function<std::optional<DatosDireccion>(const QString &titulo, const DatosDireccion &propuesta,
                                                bool conEstablecimiento)>
        elegirLocalidad;
    std::function<int()> horasSalida;   // 0..24; negative: cancelled, the request stops
    std::function<QString()> turnoSTOP; // as typed
    std::function<bool(const ConfirmacionCTG &)> confirmar;
    std::function<void(const ValoresCP &)> mostrar; // the editor shows the values changed so far
    std::function<void(const QString &)> traza;     // one line of the trace panel
    std::function<void()> desplegarNumeros;         // drops the number list down
};

enum class ResultadoCTG {
    Detenido,  // stopped before a request (a message said why, or the user cancelled)
    Cerrar,    // the signature expired: the editor closes
    Otorgado,  // granted and the waybill saved (or the save told the user why not)
    Rechazado, // the agency refused
};

// butCTGClick: the whole request on the editor's values. v receives the locality fix-ups, the
// CTG and the reference rate; ctx.editor keeps the CTG's dates.
ResultadoCTG solicitarCTG(AppContext &ctx, ValoresCP &v, const PasosSolicitudCTG &pasos);

} // namespace tolvex
