#pragma once
// Opens the COT window on one stored waybill, modally, and discards it when it closes.
#include <QtGlobal>

class QWidget;

namespace tolvex
{

struct AppContext;

void abrirCOT(AppContext &ctx, qint64 cpid, QWidget *parent);

} // namespace tolvex
