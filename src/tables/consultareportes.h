#pragma once
// The query of the reports window and waybill picker (TFReportes): the valid issued waybills,
// one row per waybill with the names of every party and place, filtered by the window's lists.
#include "store/db.h"

#include <QString>
#include <QStringList>

namespace tolvex
{

// The filter texts of the reports window. "[Todos]" (or empty) means no filter on that list.
struct FiltrosReportes {
    // Selection mode: only waybills of this holder (the main window's holder), newest first.
    bool seleccion = false;
    QString titularSeleccion;
    QString titular = QStringLiteral("[Todos]");
    QString campana = QStringLiteral("[Todos]");
    QString grano = QStringLiteral("[Todos]");
    QString procedencia = QStringLiteral("[Todos]");
    QString lugarDestino = QStringLiteral("[Todos]");
    QString cp = QStringLiteral("[Todos]");
};

// Opens the query; voided, expired and lost blanks never appear.
Rows consultaReportes(Db &db, const FiltrosReportes &f);
// The same row for one waybill (CPID), without the validity condition; empty when gone.
Rows reporteDeCP(Db &db, qint64 cpid);

// The grid's columns (field names of the query) in display order, and their titles.
QStringList columnasGrillaReportes();
QString tituloColumnaReportes(const QString &field);

// The values of the filter lists, each without the leading "[Todos]".
QStringList valoresFiltroReportes(Db &db, const QString &lista); // "cmbTitular", "cmbGrano", ...

// The newest stored waybill with that number, -1 when there is none.
qint64 buscarCPPorNumero(Db &db, const QString &numero);

} // namespace tolvex
