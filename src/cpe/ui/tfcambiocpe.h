#pragma once
// The forms of the changes to an issued CPE: a detour (desvío), the return to origin, a new
// destination and recipient for a rejected one, and the edit of an active one. Each is filled
// from the tables with the waybill editor's look-up lists, starts with what the CPE holds, and
// lists every missing value when Aceptar is pressed (it stays open until they are given).
#include "cpe/cambiocpe.h"
#include "cpe/cpegestion.h"
#include "cpe/cpetipos.h"
#include "tables/partes.h"

#include <QDialog>
#include <QMap>

class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace tolvex
{

struct AppContext;
class LookupCombo;

// Fills a look-up list with a party table of the waybill (names keyed by id), nothing chosen.
void cargarListaParte(LookupCombo *c, Db &db, Parte p);

class TFCambioCPE : public QDialog
{
    Q_OBJECT
  public:
    enum class Tipo { Desvio, RegresoOrigen, NuevoDestino, Editar };
    TFCambioCPE(AppContext &ctx, Tipo tipo, qint64 cpeID, QWidget *parent = nullptr);

    // What the form holds, for each kind of change.
    cpe::CambioDestinoCPE cambioDestino() const;
    cpe::TransporteCambio transporte() const;
    cpe::EditarAutomotorSolicitud edicion() const;
    cpe::ReferenciasCPE referencias() const;

    // The missing values, one per item (what Aceptar lists).
    QStringList faltan() const;

  private:
    cpe::ValoresCambioCPE valores() const;
    void lugarElegido();
    void choferElegido();
    void aceptar();

    AppContext &ctx_;
    Tipo tipo_;
    QMap<Parte, LookupCombo *> partes_;
    LookupCombo *cmbLugarDestino = nullptr, *cmbGrano = nullptr;
    QSpinBox *edtPlantaDestino = nullptr, *edtKm = nullptr, *edtBruto = nullptr;
    QDateTimeEdit *dtpPartida = nullptr;
    QLineEdit *edtTurno = nullptr, *edtCosecha = nullptr, *edtCamion = nullptr, *edtAcoplado = nullptr,
              *edtCUITRemitenteVentaSecundaria2 = nullptr;
    QPlainTextEdit *memObservaciones = nullptr;
};

} // namespace tolvex
