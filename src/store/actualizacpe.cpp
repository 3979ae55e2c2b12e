/*
 * Brings a file to the electronic-waybill schema. One catalogue read decides whether anything is
 * missing. Only then does a single immediate transaction create the CPE and CPEEventos tables with
 * their indexes and add the three plant and branch columns. Column lists are written as "name
 * TYPE" text and mapped to engine types through sqliteType. Each step is guarded by a presence
 * test, so a rerun on a half-updated file only adds what is still absent.
 */
#include "store/actualizacpe.h"

#include "store/db.h"
#include "store/jetddl.h"

#include <QStringList>

namespace tolvex
{

namespace
{

// Splits the list at commas, trims each entry and cuts it at its first space: "CPEID COUNTER
// PRIMARY KEY" gives the name CPEID and hands "COUNTER PRIMARY KEY" whole to sqliteType. The lists
// passed here must therefore hold no comma inside a type.
void crear(Db &db, const char *tabla, const char *columnas)
{
    QStringList defs;
    for (const QString &c : QString::fromLatin1(columnas).split(QLatin1Char(','))) {
        const QString t = c.trimmed();
        const int sp = t.indexOf(QLatin1Char(' '));
        defs << t.left(sp) + QLatin1Char(' ') + sqliteType(t.mid(sp + 1));
    }
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(tabla), defs.join(QStringLiteral(", "))));
}

void columna(Db &db, const char *tabla, const char *nombre, const char *tipo)
{
    if (!db.hasColumn(QLatin1String(tabla), QLatin1String(nombre)))
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(QLatin1String(tabla), QLatin1String(nombre), sqliteType(QLatin1String(tipo))));
}

} // namespace

void ActualizaBaseCPE(Db &db)
{
    // One read when everything is in place (every start of the program).
    const Rows hecho = db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND name IN "
                                               "('CPE','CPEEventos','Titulares','Procedencias','LugaresDestino')"));
    // Each found table contributes " name CREATE-text". The spaces around " CPE " and " CPEEventos
    // " make them match those table names rather than longer identifiers such as CPEEventoCPEID.
    // The other three are column names looked for inside their own tables' CREATE text.
    QString definiciones;
    for (const QVariantList &r : hecho.rows)
        definiciones += QLatin1Char(' ') + r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString();
    bool completo = true;
    for (const char *n : {" CPE ", " CPEEventos ", "TitularCPESucursal", "ProcedenciaPlanta", "LugarDestinoPlanta"})
        completo = completo && definiciones.contains(QLatin1String(n));
    // With everything present no transaction is opened, which keeps the common start to a single
    // catalogue read.
    if (completo)
        return;
    // Every step shares one BEGIN IMMEDIATE. If any step throws, the Transaction destructor rolls
    // all of them back and the next run redoes them.
    Transaction t(db);
    if (!db.tableExists(QStringLiteral("CPE")))
        crear(db, "CPE",
              "CPEID COUNTER PRIMARY KEY, CPETitularID LONG, CPETipo LONG, CPESucursal LONG, CPENroOrden LONG, "
              "CPECTG TEXT(20), CPEEstado TEXT(2), CPEFechaEmision DATE, CPEFechaInicioEstado DATE, "
              "CPEFechaVencimiento DATE, CPEFechaPartida DATE, CPECPID LONG, CPEGranoID LONG, CPECosecha TEXT(9), "
              "CPEProcedenciaID LONG, CPEProcedenciaPlanta LONG, CPEProcedenciaProvincia LONG, "
              "CPEProcedenciaLocalidad LONG, CPERetiroProductor YESNO, CPEProductorCUIT TEXT(13), "
              "CPEIntermediarioID LONG, CPERemitenteID LONG, CPERemitenteSecundario2CUIT TEXT(13), CPEMercadoID LONG, "
              "CPECorredorID LONG, CPECorredorVendedorID LONG, CPERepresentanteID LONG, CPERecibidorCUIT TEXT(13), "
              "CPEDestinatarioID LONG, CPEDestinoID LONG, CPELugarDestinoID LONG, CPELugarDestinoPlanta LONG, "
              "CPETransportistaID LONG, CPEChoferID LONG, CPEPagadorFleteCUIT TEXT(13), "
              "CPEIntermediarioFleteID LONG, CPEBruto LONG, CPETara LONG, CPEBrutoDescarga LONG, "
              "CPETaraDescarga LONG, CPECamion TEXT(7), CPEAcoplado TEXT(7), CPEKm LONG, CPETurno TEXT(30), "
              "CPEFumigada YESNO, CPEObservaciones MEMO, CPEPedido MEMO, CPERespuesta MEMO, CPEPDF LONGBINARY");
    // Both indexes are made in the branch that creates CPEEventos. IF NOT EXISTS keeps them from
    // failing when an index is already there.
    if (!db.tableExists(QStringLiteral("CPEEventos"))) {
        crear(db, "CPEEventos",
              "CPEEventoID COUNTER PRIMARY KEY, CPEEventoCPEID LONG, CPEEventoFecha DATE, "
              "CPEEventoOperacion TEXT(50), CPEEventoEstadoAnterior TEXT(2), CPEEventoEstado TEXT(2), "
              "CPEEventoTexto MEMO");
        db.exec(
            QStringLiteral("CREATE INDEX IF NOT EXISTS ixCPETitular ON CPE (CPETitularID, CPESucursal, CPENroOrden)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ixCPEEventos ON CPEEventos (CPEEventoCPEID)"));
    }
    columna(db, "Titulares", "TitularCPESucursal", "LONG");
    columna(db, "Procedencias", "ProcedenciaPlanta", "LONG");
    columna(db, "LugaresDestino", "LugarDestinoPlanta", "LONG");
    // Without this commit the destructor rolls back every table and column added above.
    t.commit();
}

} // namespace tolvex
