#pragma once
// "tolvex cpe": the holder's electronic waybills from the command line (next number, issue from a
// stored paper-form waybill, query, cancel, arrival, unloading, definitive confirmation, list).
#include <QStringList>

namespace tolvex
{

struct AppContext;

int comandoCpe(AppContext &ctx, const QStringList &args);

} // namespace tolvex
