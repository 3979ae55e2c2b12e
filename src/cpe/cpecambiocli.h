#pragma once
// `tolvex cpe desvio|nuevo-destino|modificar`: the changes to an issued CPE that the CPE list's
// windows make, with their checks, missing-value list and question (--si answers it).
#include <QStringList>

namespace tolvex
{

struct AppContext;

// args starts with the verb.
int comandoCpeCambio(AppContext &ctx, const QStringList &args);

} // namespace tolvex
