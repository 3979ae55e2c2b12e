/*
 * Creates the EnviosAgencia table and its pending-work index in one transaction unless a table or
 * view of that name already exists, case-insensitively. Column types go through sqliteType like
 * the other schema steps.
 */
#include "store/actualizaenvios.h"

#include "store/db.h"
#include "store/jetddl.h"

#include <QStringList>

namespace tolvex
{

void ActualizaBaseEnvios(Db &db)
{
    if (db.tableExists(QStringLiteral("EnviosAgencia")))
        return;
    const char *const columnas[][2] = {
        {"EnvioID", "COUNTER PRIMARY KEY"}, {"EnvioAgencia", "TEXT(10)"}, {"EnvioOperacion", "TEXT(60)"},
        {"EnvioTitularID", "LONG"},         {"EnvioSucursal", "LONG"},    {"EnvioNroOrden", "LONG"},
        {"EnvioReferencia", "TEXT(60)"},    {"EnvioCPEID", "LONG"},       {"EnvioCPID", "LONG"},
        {"EnvioResumen", "MEMO"},           {"EnvioFecha", "DATE"},       {"EnvioEstado", "TEXT(20)"},
        {"EnvioFechaResultado", "DATE"},    {"EnvioResultado", "MEMO"},
    };
    QStringList defs;
    for (const auto &c : columnas)
        defs << QLatin1String(c[0]) + QLatin1Char(' ') + sqliteType(QLatin1String(c[1]));
    Transaction t(db);
    db.exec(QStringLiteral("CREATE TABLE EnviosAgencia (%1)").arg(defs.join(QStringLiteral(", "))));
    // The index leads with EnvioEstado, then agency and holder, which serves lookups of rows in
    // one state for one agency and holder.
    db.exec(QStringLiteral("CREATE INDEX ixEnviosPendientes ON EnviosAgencia (EnvioEstado, EnvioAgencia, "
                           "EnvioTitularID)"));
    // Until this commit the table and index are not kept; a failure before it leaves the file as
    // it was, so the next run creates both again.
    t.commit();
}

} // namespace tolvex
