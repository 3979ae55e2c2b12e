// Store benchmark: a book of 2,000 files x 50 blanks with 100,000 issued waybills. Times the
// main window's file list (all holders; one holder with available blanks), a full read of the
// issued-waybill view and a blank look-up by CEE. Prints medians.
#include "app/appcontext.h"
#include "app/scriptedprompts.h"
#include "store/td.h"
#include "version.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tolvex;

static double medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer e;
        e.start();
        f();
        t.push_back(e.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    AppContext ctx;
    ScriptedPrompts prompts;
    prompts.answer(true);
    ctx.prompts = &prompts;
    ctx.version = Td::VersionPrograma();
    ctx.config = Config(QStringLiteral(TOLVEX_BIN_DIR));
    ctx.folders = Folders::under(QStringLiteral(TOLVEX_BIN_DIR), dir.path());
    ctx.folders.createMissing();
    Td td(ctx);
    if (!td.ConectarBase()) {
        std::fprintf(stderr, "no se pudo abrir la base\n");
        return 1;
    }
    Db &db = td.db();
    const int holders = 20, files = 2000, blanks = 50;
    QElapsedTimer build;
    build.start();
    {
        Transaction t(db);
        for (int h = 1; h <= holders; ++h)
            db.exec(QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT) VALUES (?, '20-12345678-6')"),
                    {QStringLiteral("Titular %1").arg(h, 2, 10, QLatin1Char('0'))});
        for (const char *table : {"Intermediarios (IntermediarioNombre)", "Corredores (CorredorNombre)",
                                  "Destinatarios (DestinatarioNombre)", "Transportistas (TransportistaNombre)",
                                  "Choferes (ChoferNombre)", "Procedencias (ProcedenciaDireccion)",
                                  "LugaresDestino (LugarDestinoNombre)"})
            for (int i = 0; i < 50; ++i)
                db.exec(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(QLatin1String(table)), {QStringLiteral("Nombre %1").arg(i)});
        Stmt file(db, QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) VALUES (?,?,?,'201707')"));
        Stmt blank(db, QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, "
                                      "CPxArchivoProcesada, CPxArchivoEstado, CPxArchivoImgCP) VALUES (?,?,?,?,?,-1,?)"));
        Stmt cp(db, QStringLiteral("INSERT INTO CP (CPNumero, CPArchivoID, CPTitularID, CPTitularNombre, CPFechaCarga, CPIntermediarioID, "
                                   "CPCorredorID, CPDestinatarioID, CPTransportistaID, CPChoferID, CPProcedenciaID, CPLugarDestinoID, "
                                   "CPBruto, CPTara, CPNeto) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,30000,12000,18000)"));
        const QByteArray png(600, 'x');
        qint64 n = 0, issued = 0;
        for (int f = 0; f < files; ++f) {
            const int h = f % holders + 1;
            file.reset();
            file.bindAll({QStringLiteral("lote%1.pdf").arg(f), QDate(2020, 1, 1).addDays(f).toString(Qt::ISODate), h});
            file.next();
            const qint64 fid = db.lastInsertId();
            for (int b = 0; b < blanks; ++b) {
                ++n;
                // Every file but a few has all its blanks issued: 100,000 waybills in all.
                const bool used = issued < 100000 && (f % 10 != 0 || b < 25);
                blank.reset();
                blank.bindAll({fid, QStringLiteral("0004%1").arg(n, 8, 10, QLatin1Char('0')),
                               QStringLiteral("3%1").arg(n, 13, 10, QLatin1Char('0')), QStringLiteral("31/12/2027"), used, png});
                blank.next();
                if (used) {
                    ++issued;
                    const qint64 bid = db.lastInsertId();
                    const int p = int(n % 50) + 1;
                    cp.reset();
                    cp.bindAll({QStringLiteral("0004%1").arg(n, 8, 10, QLatin1Char('0')), bid, h, QStringLiteral("Titular"),
                                QStringLiteral("2026-05-01"), p, p, p, p, p, p, p});
                    cp.next();
                }
            }
        }
        t.commit();
        std::printf("datos: %lld blancos, %lld cartas de porte emitidas (%.1f s)\n", n, issued, build.elapsed() / 1000.0);
    }
    // Top up to exactly 100,000 issued waybills on the remaining blanks' files.
    const qlonglong have = db.scalar(QStringLiteral("SELECT count(*) FROM CP")).toLongLong();
    db.exec(QStringLiteral("INSERT INTO CP (CPNumero, CPArchivoID, CPTitularID) SELECT CPxArchivoCP, CPxArchivoID, 1 FROM CPxArchivo "
                           "WHERE NOT CPxArchivoProcesada LIMIT ?"), {100000 - have});
    db.exec(QStringLiteral("ANALYZE"));
    std::printf("CP: %lld filas\n", db.scalar(QStringLiteral("SELECT count(*) FROM CP")).toLongLong());

    int rows = 0;
    const double all = medianMs(21, [&] { rows = td.archivosCP(QStringLiteral("Todos"), QStringLiteral("Todos")).size(); });
    std::printf("lista de archivos, todos los titulares (%d filas): mediana %.2f ms (objetivo < 50 ms)\n", rows, all);
    const double one = medianMs(21, [&] { rows = td.archivosCP(QStringLiteral("Titular 11"), QStringLiteral("Con CP disponibles")).size(); });
    std::printf("lista de archivos, un titular con CP disponibles (%d filas): mediana %.2f ms (objetivo < 50 ms)\n", rows, one);
    const double view = medianMs(5, [&] { rows = db.query(QStringLiteral("SELECT * FROM vCP")).size(); });
    std::printf("lectura completa de vCP (%d filas): mediana %.1f ms (objetivo < 1000 ms)\n", rows, view);
    int k = 0;
    const double cee = medianMs(1001, [&] {
        const QString c = QStringLiteral("3%1").arg((k++ * 97) % 100000 + 1, 13, 10, QLatin1Char('0'));
        rows = db.query(QStringLiteral("SELECT CPxArchivoID FROM CPxArchivo WHERE CPxArchivoCEE=?"), {c}).size();
    });
    std::printf("búsqueda de un blanco por CEE: mediana %.3f ms (objetivo < 1 ms)\n", cee);
    return 0;
}
