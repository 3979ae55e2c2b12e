#pragma once
// Command-line verbs of the tax-agency services: `tolvex afip ticket` and `tolvex ctg dummy`.
#include <QStringList>

namespace tolvex
{

struct AppContext;

// tolvex afip ticket --titular CUIT [--servicio wsctg]
int comandoAfip(AppContext &ctx, const QStringList &args);
// tolvex ctg dummy
int comandoCtg(AppContext &ctx, const QStringList &args);

} // namespace tolvex
