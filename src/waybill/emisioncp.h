#pragma once
// Issuing and preview of a waybill of the current form model: the checks and questions, the save
// dialog, the PDF copies and the store. Everything the user is asked goes through Prompts, so the
// editor window only hands over its values and reacts to the outcome.
#include "waybill/prepararcp.h"
#include "waybill/rendercp.h"
#include "waybill/valorescp.h"

#include <QStringList>
#include <optional>

namespace tolvex
{

struct AppContext;
class Db;

// Writes the copies of a prepared report: one four-page PDF at ruta, or, with separate sheets,
// four one-page files named from ruta without its last four characters + " EMISOR.pdf" and so
// on. Every file is produced in memory first and written whole; throws Error naming the file
// that could not be written. Returns the files written.
QStringList exportarCopiasCP(const ReporteCP &rep, const DatosCP &datos, const QString &ruta, bool hojasSeparadas);

// The same for the earlier form model: the four-page report "Carta de Porte", or with separate
// sheets each file from its own one-page report, prepared from the values.
QStringList exportarCopiasCPAnterior(Db &db, qint64 nTitular, const BanderasTitular &b, const ValoresCP &v,
                                     const QString &ruta);

// The four names of the separate sheets for a chosen file.
QStringList archivosHojasSeparadas(const QString &ruta);

// Truck and trailer plates: "ABC123" or "AB123CD" (the whole text); an empty plate passes.
bool patenteValida(const QString &patente);

class EmisionCP
{
  public:
    explicit EmisionCP(AppContext &ctx);

    enum class Resultado {
        SinNumero, // no number selected: the editor drops its number list down
        Cancelado, // a No, a cancelled dialog or a refusal: the editor stays open
        Emitido,   // the PDF is written and the waybill stored: the editor closes
    };

    Resultado butEmitirClick(const ValoresCP &v);
    bool VerificarDatosFaltantes(const ValoresCP &v);

    // The four prepared copies for the preview; nullopt when the number check stopped it.
    struct Vista {
        ReporteCP rep;
        DatosCP datos;
        QList<ReporteCP> hojas; // earlier model: one design per page (rep is the first)
    };
    std::optional<Vista> butVistaPreviaClick(const ValoresCP &v);

    // The layouts of this editor (the long-name font change stays on them while it lives).
    ReporteCP &reporte(bool doble) { return doble ? repCP2_ : repCP_; }

  private:
    bool chequeosIniciales(const ValoresCP &v, bool emision);

    AppContext &ctx_;
    ReporteCP repCP_;
    ReporteCP repCP2_;
};

} // namespace tolvex
