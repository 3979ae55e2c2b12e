/*
 * Read-only lookups of provinces and localities, each a single statement through Db. Localities
 * are tied to a province by LocalidadProvinciaID, which holds the province's ProvinciaAFIPID
 * rather than another province key.
 */
#include "tables/localidades.h"

namespace tolvex
{

Rows provincias(Db &db) { return db.query(QStringLiteral("SELECT * FROM Provincias ORDER BY ProvinciaNombre")); }

Rows localidades(Db &db) { return db.query(QStringLiteral("SELECT * FROM Localidades ORDER BY LocalidadNombre")); }

Rows localidadesConCodigo(Db &db, const QVariant &provinciaAFIPID)
{
    // The LocalidadAFIPID>0 test drops localities whose code is zero, negative or NULL, since a
    // comparison with NULL is never true in a WHERE clause.
    return db.query(QStringLiteral("SELECT * FROM Localidades WHERE LocalidadProvinciaID=? AND LocalidadAFIPID>0 "
                                   "ORDER BY LocalidadNombre"),
                    {provinciaAFIPID});
}

Rows localidadesDeProvincia(Db &db, const QVariant &provinciaAFIPID)
{
    return db.query(QStringLiteral("SELECT * FROM Localidades WHERE LocalidadProvinciaID=? ORDER BY LocalidadNombre"),
                    {provinciaAFIPID});
}

QVariant provinciaDeLocalidad(Db &db, const QVariant &localidadID)
{
    return db.scalar(QStringLiteral("SELECT LocalidadProvinciaID FROM Localidades WHERE LocalidadID=?"), {localidadID});
}

} // namespace tolvex
