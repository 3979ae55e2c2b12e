#pragma once
// ARBA's answer to an uploaded COT request: a refusal of the whole upload (TBError) or the result
// of processing it (TBCOMPROBANTE). The answer's encoding comes from its byte-order mark or its
// XML declaration; Latin-1 when neither names one.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tolvex
{

struct ErrorCOT {
    int codigo = 0;
    QString descripcion;
};

struct RespuestaCOT {
    enum class Tipo {
        Vacia,     // nothing came back
        NoXML,     // text that is not an XML document (a proxy's or server's error page)
        Invalida,  // XML, but a number the agency always sends is missing or not a number
        TBError,   // the upload as a whole was refused
        Rechazado, // processed, the waybill refused (procesado "NO")
        Otorgado,  // processed and granted
    };
    Tipo tipo = Tipo::Vacia;
    QString primeraLinea;              // NoXML: the first non-empty line that came back
    QString detalle;                   // Invalida: what could not be read
    QString codigoError, mensajeError; // TBError
    QList<ErrorCOT> errores;           // Rechazado, in document order
    QString numeroUnico;               // Otorgado
    qint32 numeroComprobante = 0;      // Otorgado
    QString codigoIntegridad;          // Otorgado
    QString cot;                       // Otorgado: the code the truck carries (answers since 2019)
    QString xmlComprobante;            // Otorgado: the TBCOMPROBANTE element as XML text
};

RespuestaCOT leerRespuestaCOT(const QByteArray &respuesta);

// The answer's bytes as text, in the encoding its byte-order mark or declaration names.
QString textoRespuestaCOT(const QByteArray &respuesta);

// A yes/no value as the agency writes it: SI/NO, true/false or 1/0 (any case); nullopt otherwise.
std::optional<bool> siNoCOT(const QString &valor);

// The `cot` element of the first waybill result of a stored TBCOMPROBANTE text; empty without one.
QString cotDeXMLComprobante(const QString &xml);

// The text shown for a refusal or a grant (the agency's own words between the system's).
QString mensajeRespuestaCOT(const RespuestaCOT &r);

// Characters 5-8 + "-" + characters 9-16 of a unique code: the waybill number as ARBA shows it.
QString numeroRemitoCOT(const QString &numeroUnico);

} // namespace tolvex
