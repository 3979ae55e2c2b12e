#pragma once
// The editor's rules that need no window: what loading an issued waybill puts in each control
// (a correction or a copy), and what confirming the text of a party list leads to.
#include "store/db.h"
#include "waybill/editorcp.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace tolvex
{

// An issued waybill as the editor loads it. Values a mode does not load are left empty and the
// editor does not touch their controls.
struct CargaCP {
    bool encontrada = false;
    bool corregir = false;

    // A correction only: the CTG and its dates (stored again by every store of the correction),
    // the number (the only one the number list offers), and the weights of a weighed load or the
    // estimate of a load weighed at destination.
    QString ctg;
    QString ctgFechaEmision, ctgFechaVigenciaDesde, ctgFechaVigenciaHasta;
    QString numero;
    bool pesadaDestino = false;
    QString kgsEstimados;
    QString pesoBruto, pesoTara, pesoNeto;

    // Invalid when the stored date is not after the zero date: "Sin fecha".
    QDate fecha;
    // The names each list selects, by Lista. The driver only in a correction (a copy leaves the
    // driver list alone); a copy starts as a weighed load.
    std::array<QString, kListas> nombres;
    bool cargaChofer = false;
    QString camion, acoplado; // a correction only

    QString cosecha, contrato, observaciones;
    // The address keys as chosen; none for a waybill stored without one (-1 or empty).
    std::optional<qint64> procedencia, destino;
    QString establecimiento;
    QString km;
    QString tarifa, tarifaReferencia; // formatted as the boxes show them; no reference rate in a copy
    // The unloading quota belongs to one trip: a correction only.
    QDate cupoFecha;
    QString cupoNumero;
    // The stored quality: true "Conforme", false "Condicional", none when none was stored.
    std::optional<bool> calidad;

    // What the earlier form model loads in both modes: weighed at destination, the quality
    // (CPCalidad 1: "Conforme") and the two freight boxes.
    bool pesadaGuardada = false;
    bool calidadConforme = false;
    QString fletePagado, fletePagar;
};

// Reads the issued waybill and applies the loading rules of the mode. encontrada is false when
// no waybill has that id.
CargaCP cargaCP(Db &db, qint64 cpid, bool corregir);

// What confirming the text of a party list (leaving it, Return, its close-up) leads to.
struct EleccionParte {
    enum Tipo {
        Encontrada, // a row has that name: its CUIT (and a driver's plates) fill the boxes
        Vacia,      // no text: the boxes are cleared
        Agregar,    // "[Agregar...]": the quick-add dialog
        Preguntar,  // an unknown name: ask whether to add it
    } tipo = Vacia;
    QString cuit;             // Encontrada: as the CUIT box shows it
    QString camion, acoplado; // Encontrada on the driver list
};
EleccionParte elegirParte(Db &db, Lista lista, const QString &texto);

} // namespace tolvex
