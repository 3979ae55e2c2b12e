#pragma once
// "tolvex cot solicitar" and "tolvex cot comprobante": the COT request of a stored waybill and the
// reprint of its receipt, without windows. Messages go to standard error, the receipt's values to
// standard output; 0 on success, 1 on any refusal, 2 for wrong arguments.
#include <QStringList>

namespace tolvex
{

struct AppContext;

int comandoCOT(AppContext &ctx, const QStringList &args);

} // namespace tolvex
