#pragma once
#include <QStringList>

namespace tolvex
{

struct AppContext;

// tolvex respaldo guardar ARCHIVO.tolvex [--si] | tolvex respaldo recuperar ARCHIVO.tolvex
// [--clave-archivo] [--si] (the archive's recovery key read from standard input):
// backup and restore without a window, with the window's checks and messages (on standard
// error). Questions are answered No unless --si is given. Returns 0 when done, 1 on a refusal,
// 2 on wrong arguments.
int comandoRespaldo(AppContext &ctx, const QStringList &args);

// tolvex verificar: SQLite's full integrity check of the database; prints "ok" or the damage.
// Returns 0 when sound, 1 when damaged or missing, 2 on wrong arguments.
int comandoVerificar(AppContext &ctx, const QStringList &args);

// tolvex clave mostrar: prints the book's recovery key (standard output), to be written down and
// kept away from the PC. Returns 0 when printed, 1 when there is none to show, 2 on wrong arguments.
int comandoClave(AppContext &ctx, const QStringList &args);

} // namespace tolvex
