#pragma once
// `tolvex ctg dummy|consultar|rechazados|patente|detalle|anular|cambiar-destino|constancia`: the CTG
// administrator's operations for scripts.
#include <QStringList>

namespace tolvex
{

struct AppContext;

extern const char *const kUsoCtgAdmin[];

// args: the operation and its options. Exit 0 on success, 1 on a refusal, 2 on wrong arguments.
int comandoCtgAdmin(AppContext &ctx, const QStringList &args);
// tolvex ctg dummy, or any other operation through comandoCtgAdmin.
int comandoCtg(AppContext &ctx, const QStringList &args);

} // namespace tolvex
