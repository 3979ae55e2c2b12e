#pragma once
#include <QStringList>

namespace tolvex
{

struct AppContext;

// tolvex importar [--titular CUIT] [--si] ARCHIVO.pdf...: the blank-waybill import without a
// window. Messages go to standard error, progress to standard output; questions are answered No
// unless --si is given. Returns 0 when every file was imported, 1 when the import stopped, 2 on
// wrong arguments.
int comandoImportar(AppContext &ctx, const QStringList &args);

} // namespace tolvex
