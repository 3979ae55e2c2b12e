/*
 * Runs the COT window for waybill cpid modally, then discards it.
 */
#include "cot/ui/abrircot.h"

#include "cot/ui/tfnuevocot.h"

namespace tolvex
{

void abrirCOT(AppContext &ctx, qint64 cpid, QWidget *parent)
{
    TFNuevoCOT w(ctx, cpid, parent);
    w.exec();
}

} // namespace tolvex
