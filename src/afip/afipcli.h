#pragma once
// Command-line verb of the agency's ticket service: `tolvex afip ticket`.
#include <QStringList>

namespace tolvex
{

struct AppContext;

// tolvex afip ticket --titular CUIT [--servicio wsctg]
int comandoAfip(AppContext &ctx, const QStringList &args);

} // namespace tolvex
