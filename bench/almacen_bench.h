/*
 * Provides the benchmark store that the bench programs share, opened the way the program opens it
 * and then filled with rows. AlmacenTemporal makes a temporary folder, an AppContext that answers
 * every question Yes, and a Td connected to a database under that folder. armarAlmacen takes that
 * Td's Db and fills it in one transaction through prepared statements: holders, the party tables,
 * then for each file its blanks and the waybills issued on them. After committing, it tops the
 * waybill table up to its target count, refreshes the planner statistics and prints the counts.
 * Callers build an AlmacenTemporal first and pass its db() to armarAlmacen.
 */
#pragma once
// The benchmark store shared by the bench programs, and the throw-away store it is built in: 20 holders, 2,000 files x
// 50 blanks and 100,000 issued waybills spread over two campaigns (nine in ten in 2025/2026), five grains, fifty
// parties of each kind, weights, rates and contracts.
#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "store/db.h"
#include "store/td.h"
#include "version.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tolvex::bench
{

// A store opened as the program opens it, in a folder removed at the end; questions are answered
// Yes. Exits with a message when the store cannot be opened.
struct AlmacenTemporal {
    // Members are destroyed in reverse order, so td closes before ctx and before this folder is
    // removed.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    AppContext ctx;
    std::unique_ptr<Td> td;

    AlmacenTemporal()
    {
        // The Yes answer is queued before the Td exists, so any question asked while ConectarBase
        // opens the store is already answered.
        prompts.answer(true);
        ctx.prompts = &prompts;
        ctx.version = Td::VersionPrograma();
        ctx.config = Config(QStringLiteral(TOLVEX_BIN_DIR));
        ctx.folders = Folders::under(QStringLiteral(TOLVEX_BIN_DIR), dir.path());
        ctx.folders.createMissing();
        td = std::make_unique<Td>(ctx);
        if (!td->ConectarBase()) {
            std::fprintf(stderr, "no se pudo abrir la base\n");
            std::exit(1);
        }
        // ctx.td is set only once the connection has succeeded.
        ctx.td = td.get();
    }
    Db &db() { return td->db(); }
};

inline void armarAlmacen(Db &db)
{
    const int holders = 20, files = 2000, blanks = 50;
    QElapsedTimer build;
    build.start();
    {
        // All rows inserted in this block are committed together at t.commit(); the top-up and
        // ANALYZE below run outside it.
        Transaction t(db);
        for (int h = 1; h <= holders; ++h)
            db.exec(QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT) VALUES (?, '20-12345678-6')"),
                    {QStringLiteral("Titular %1").arg(h, 2, 10, QLatin1Char('0'))});
        // Each string carries its own column list, so the INSERT fills one name column per table,
        // with fifty rows per table.
        for (const char *table :
             {"Intermediarios (IntermediarioNombre)", "Corredores (CorredorNombre)",
              "Destinatarios (DestinatarioNombre)", "Transportistas (TransportistaNombre)", "Choferes (ChoferNombre)",
              "Procedencias (ProcedenciaDireccion)", "LugaresDestino (LugarDestinoNombre)"})
            for (int i = 0; i < 50; ++i)
                db.exec(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(QLatin1String(table)),
                        {QStringLiteral("Nombre %1").arg(i)});
        // The three statements are prepared once and, for each row, reset and then rebound.
        Stmt file(db, QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, "
                                     "ArchivoCPModelo) VALUES (?,?,?,'201707')"));
        Stmt blank(db, QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, "
                                      "CPxArchivoVENC, CPxArchivoProcesada, CPxArchivoEstado, CPxArchivoImgCP) "
                                      "VALUES (?,?,?,?,?,-1,?)"));
        Stmt cp(db,
                QStringLiteral("INSERT INTO CP (CPNumero, CPArchivoID, CPTitularID, CPTitularNombre, CPFechaCarga, "
                               "CPIntermediarioID, CPCorredorID, CPDestinatarioID, CPTransportistaID, CPChoferID, "
                               "CPProcedenciaID, CPLugarDestinoID, CPBruto, CPTara, CPNeto, CPCosecha, CPGranoNombre, "
                               "CPTarifa, CPContrato, CPTitularCUIT, CPCTG) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,12000,?,?,?,?,?,'20-12345678-6',?)"));
        static const char *granos[] = {"Soja", "Maíz", "Trigo", "Girasol", "Sorgo"};
        const QByteArray png(600, 'x');
        // n counts every blank inserted and numbers them from 1; issued counts only the blanks
        // that got a waybill.
        qint64 n = 0, issued = 0;
        for (int f = 0; f < files; ++f) {
            // Files go round the holders in turn: file 0 goes to holder 1, file 19 to holder 20,
            // and file 20 to holder 1 again.
            const int h = f % holders + 1;
            file.reset();
            file.bindAll({QStringLiteral("lote%1.pdf").arg(f), QDate(2020, 1, 1).addDays(f).toString(Qt::ISODate), h});
            file.next();
            // The id of the new file becomes the foreign key of its fifty blanks.
            const qint64 fid = db.lastInsertId();
            for (int b = 0; b < blanks; ++b) {
                ++n;
                // Every file but a few has all its blanks issued: 100,000 waybills in all.
                const bool used = issued < 100000 && (f % 10 != 0 || b < 25);
                blank.reset();
                blank.bindAll({fid, QStringLiteral("0004%1").arg(n, 8, 10, QLatin1Char('0')),
                               QStringLiteral("3%1").arg(n, 13, 10, QLatin1Char('0')), QStringLiteral("31/12/2027"),
                               used, png});
                blank.next();
                if (used) {
                    ++issued;
                    const qint64 bid = db.lastInsertId();
                    // p runs from 1 to 50, one value for each of the fifty rows in every party
                    // table. For example, n = 1 gives p = 2, a net weight of 20,100, a gross
                    // weight of 32,100, a load date of 2025-04-02, the campaign 2025/2026, the
                    // grain "Maíz" and a rate of 1012.5.
                    const int p = int(n % 50) + 1;
                    const int neto = 20000 + int(n % 97) * 100;
                    cp.reset();
                    cp.bindAll(
                        {QStringLiteral("0004%1").arg(n, 8, 10, QLatin1Char('0')), bid, h, QStringLiteral("Titular"),
                         QDate(2025, 4, 1).addDays(int(n % 360)).toString(Qt::ISODate), p, p, p, p, p, p, p,
                         neto + 12000, neto, n % 10 == 0 ? QStringLiteral("2024/2025") : QStringLiteral("2025/2026"),
                         QString::fromUtf8(granos[n % 5]), 1000.0 + double(n % 40) * 12.5,
                         QStringLiteral("C-%1").arg(n % 300), QStringLiteral("%1").arg(10000000 + n)});
                    cp.next();
                }
            }
        }
        t.commit();
        std::printf("datos: %lld blancos, %lld cartas de porte emitidas (%.1f s)\n", n, issued,
                    build.elapsed() / 1000.0);
    }
    // Top up to exactly 100,000 issued waybills on the remaining blanks' files.
    const qlonglong have = db.scalar(QStringLiteral("SELECT count(*) FROM CP")).toLongLong();
    db.exec(QStringLiteral("INSERT INTO CP (CPNumero, CPArchivoID, CPTitularID) SELECT CPxArchivoCP, CPxArchivoID, 1 "
                           "FROM CPxArchivo WHERE NOT CPxArchivoProcesada LIMIT ?"),
            {100000 - have});
    // ANALYZE refreshes the statistics that the query planner uses on the freshly loaded tables.
    db.exec(QStringLiteral("ANALYZE"));
    std::printf("CP: %lld filas\n", db.scalar(QStringLiteral("SELECT count(*) FROM CP")).toLongLong());
}

} // namespace tolvex::bench
