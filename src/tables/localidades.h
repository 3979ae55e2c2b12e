#pragma once
// Province and locality lists for the pickers. Localities point to their province by the
// province's ProvinciaAFIPID.
#include "store/db.h"

namespace tolvex
{

// Every province, by name.
Rows provincias(Db &db);
// Every locality, by name.
Rows localidades(Db &db);
// Localities of one province (its ProvinciaAFIPID) that carry an agency code, by name.
Rows localidadesConCodigo(Db &db, const QVariant &provinciaAFIPID);
// Every locality of one province, by name (also those without an agency code).
Rows localidadesDeProvincia(Db &db, const QVariant &provinciaAFIPID);
// The ProvinciaAFIPID of a locality; invalid when the locality does not exist.
QVariant provinciaDeLocalidad(Db &db, const QVariant &localidadID);

} // namespace tolvex
