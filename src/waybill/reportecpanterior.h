#pragma once
// The printed page of the earlier form model, kept as data like the current one and drawn by the
// same renderer. Its four copies are one design drawn at slightly different places, each with
// its copy title as fixed text and its object names prefixed emi, tra, des and ins.
#include "waybill/reportecp.h"

#include <QList>
#include <QStringList>

namespace tolvex
{

// The reports of the earlier model: "Carta de Porte" (the four copies) and the one-copy reports
// "CPEmisor", "CPTransportista", "CPDestinatario", "CPInstalacionDestino".
const QStringList &reportesCPAnterior();
// emi, tra, des, ins: the page objects' prefixes, in copy order.
const QStringList &prefijosCopiasAnterior();

// The pages of a report, in order (each page's ReporteCP carries the report's name and the
// page's name). doble: the holder row of double height (repCP2 and its one-copy reports).
QList<ReporteCP> repCPAnterior(const QString &reporte, bool doble);

} // namespace tolvex
