#pragma once
// The COT request of one stored waybill, as the COT window and the command line run it: the
// checks, the confirmation, the request record, its validation, the upload, the reading of
// ARBA's answer and the storing of a granted COT. Everything the user sees goes through the
// context's Prompts; the receipt question and the preview are left to the caller.
#include "cot/cotstore.h"
#include "cot/frcot.h"
#include "cot/tcot.h"

#include <QStringList>
#include <optional>

namespace tolvex
{

struct AppContext;

// The six options the waybill does not hold, with the window's defaults.
struct OpcionesCOT {
    bool consumidorFinal = false;
    bool emisorTenedor = true;
    bool destinatarioTenedor = true;
    bool entregaOrigen = false;
    bool productoNoTerminado = false;
    QString importe = QStringLiteral("0,00");
};

// The options as a stored request file sent them (its 02 record); nullopt without one.
std::optional<OpcionesCOT> opcionesDesdeArchivoCOT(const QString &archivo);

// An amount as typed ("1500,50", "1500.5", "0"); nullopt when it is not a number.
std::optional<double> leerImporteCOT(const QString &texto);

// The request record of the waybill with those options (number of 12 or 13 characters).
TCOT armarTCOT(const DatosCOT &d, const OpcionesCOT &o, double importe);

struct ResultadoCOT {
    enum class Estado {
        NoEnviado,  // a check failed, the user said No, or nothing usable came back
        NoOtorgado, // ARBA refused the upload or the waybill
        Otorgado,
        Pendiente, // the upload may have reached ARBA and no readable answer came: never re-sent unasked
    };
    Estado estado = Estado::NoEnviado;
    QString mensaje;          // the text shown last
    qint64 registroId = -1;   // Otorgado: the new RegistroCOT row (-1 when it could not be stored)
    ValoresFrCOT comprobante; // Otorgado: the receipt's values
};

class SolicitudCOT
{
  public:
    // traza: the diagnostic trace list of the window in diagnostic mode, or null.
    explicit SolicitudCOT(AppContext &ctx, QStringList *traza = nullptr);

    // The whole request of the waybill d with the options o.
    ResultadoCOT butCotClick(const DatosCOT &d, const OpcionesCOT &o);
    // Validates the record; when valid writes, names and uploads it.
    ResultadoCOT PreparaCOT(const TCOT &cot, const DatosCOT &d);
    ResultadoCOT ObtieneCOT(const QString &url, const QString &usuario, const QString &clave,
                            const QString &nombreArchivo, const QByteArray &texto, qint64 cpid);

    QString ultimoArchivo() const { return ultimoArchivo_; } // path of the last file written to TEMP

  private:
    ResultadoCOT negado(const QString &texto);
    AppContext &ctx_;
    QStringList *traza_;
    QString ultimoArchivo_;
};

} // namespace tolvex
