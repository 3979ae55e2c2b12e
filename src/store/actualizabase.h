#pragma once
#include <QString>

namespace tolvex
{

class Db;

// The schema version this program writes once a database is up to date.
inline constexpr const char *kVersionEsquema = "20210315";

// Brings a database of any earlier generation (or the template) to the current schema. Each
// step is guarded by a test of what it adds and runs in its own transaction, so a file left
// half-way by a failure is completed by the next run. The version is written last; a failing
// step raises its error and leaves the version unwritten. localidadesPath is the companion file
// with the tax agency's locality list.
void ActualizaBase(Db &db, const QString &localidadesPath);

// The two definitions of the flat view of issued waybills (the second also carries the COT
// receipt number).
QString vcpSql(bool conCOT);

} // namespace tolvex
