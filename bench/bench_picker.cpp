// Waybill picker benchmark: a book of 100,000 blanks (each with its two barcode pictures) and
// 100,000 issued waybills, all of one holder (the picker's worst case: it lists every waybill of
// the holder). Times opening the picker in selection mode, as "Corregir Carta de Porte" and
// "Copiar CP" do, until its grid shows its first rows; then a title click and the filter line.
// Prints medians.
#include "almacen_bench.h"
#include "tables/consultareportes.h"
#include "tables/ui/tfreportes.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>
#include <vector>

using namespace tolvex;

static double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median wall time and median processor time of the runs: the machine may be shared, and the
// processor time is what the work itself costs.
struct Medianas {
    double pared, cpu;
};

static Medianas medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> t, c;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer e;
        e.start();
        const double c0 = cpuMs();
        f();
        c.push_back(cpuMs() - c0);
        t.push_back(e.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    std::sort(c.begin(), c.end());
    return {t[t.size() / 2], c[c.size() / 2]};
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::AlmacenTemporal almacen;
    AppContext &ctx = almacen.ctx;
    Db &db = almacen.db();
    const int files = 2000, blanks = 50;
    QElapsedTimer build;
    build.start();
    {
        Transaction t(db);
        db.exec(QStringLiteral(
            "INSERT INTO Titulares (TitularNombre, TitularCUIT) VALUES ('Titular Unico', '20-12345678-6')"));
        for (const char *table :
             {"Intermediarios (IntermediarioNombre)", "Corredores (CorredorNombre)",
              "Destinatarios (DestinatarioNombre)", "Transportistas (TransportistaNombre)", "Choferes (ChoferNombre)",
              "Procedencias (ProcedenciaDireccion)", "LugaresDestino (LugarDestinoNombre)"})
            for (int i = 0; i < 50; ++i)
                db.exec(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(QLatin1String(table)),
                        {QStringLiteral("Nombre %1").arg(i)});
        Stmt file(db, QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, "
                                     "ArchivoCPModelo) VALUES (?,?,1,'201707')"));
        Stmt blank(
            db,
            QStringLiteral(
                "INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, "
                "CPxArchivoProcesada, CPxArchivoEstado, CPxArchivoImgCP, CPxArchivoImgCEE) VALUES (?,?,?,?,1,-1,?,?)"));
        Stmt cp(
            db,
            QStringLiteral(
                "INSERT INTO CP (CPNumero, CPArchivoID, CPTitularID, CPTitularNombre, CPFechaCarga, CPCTG, CPCosecha, "
                "CPIntermediarioID, CPCorredorID, CPDestinatarioID, CPTransportistaID, CPChoferID, CPProcedenciaID, "
                "CPLugarDestinoID, CPGranoID, CPBruto, CPTara, CPNeto, CPTarifa) "
                "VALUES (?,?,1,'Titular Unico',?,?,'2025/2026',?,?,?,?,?,?,?,1,30000,12000,18000,1500.5)"));
        // Two pictures per blank (small, to keep the book on disk modest: they are never read).
        const QByteArray img(1000, 'x');
        qint64 n = 0;
        for (int f = 0; f < files; ++f) {
            file.reset();
            file.bindAll({QStringLiteral("lote%1.pdf").arg(f), QDate(2020, 1, 1).addDays(f).toString(Qt::ISODate)});
            file.next();
            const qint64 fid = db.lastInsertId();
            for (int b = 0; b < blanks; ++b) {
                ++n;
                const QString numero = QStringLiteral("0004%1").arg(n, 8, 10, QLatin1Char('0'));
                blank.reset();
                blank.bindAll({fid, numero, QStringLiteral("3%1").arg(n, 13, 10, QLatin1Char('0')),
                               QStringLiteral("31/12/2027"), img, img});
                blank.next();
                const qint64 bid = db.lastInsertId();
                const int p = int(n % 50) + 1;
                cp.reset();
                cp.bindAll({numero, bid, QDate(2025, 1, 1).addDays(int(n % 365)).toString(Qt::ISODate),
                            QStringLiteral("1%1").arg(n, 7, 10, QLatin1Char('0')), p, p, p, p, p, p, p});
                cp.next();
            }
        }
        t.commit();
    }
    db.exec(QStringLiteral("ANALYZE"));
    std::printf("datos: %lld blancos, %lld cartas de porte de un titular (%.1f s)\n",
                db.scalar(QStringLiteral("SELECT count(*) FROM CPxArchivo")).toLongLong(),
                db.scalar(QStringLiteral("SELECT count(*) FROM CP")).toLongLong(), build.elapsed() / 1000.0);

    int rows = 0;
    FiltrosReportes fl;
    fl.seleccion = true;
    fl.titularSeleccion = QStringLiteral("Titular Unico");
    // For comparison: every row of the query read at once (the picker reads them on demand).
    const Medianas consulta = medianMs(5, [&] { rows = consultaReportes(db, fl).size(); });
    std::printf("consulta completa, todas las filas leídas (%d filas): mediana %.1f ms (procesador %.1f ms)\n", rows,
                consulta.pared, consulta.cpu);
    const Medianas abrir = medianMs(7, [&] {
        TFReportes dlg(ctx);
        dlg.modoSeleccion(QStringLiteral("Seleccione la carta de porte a corregir"), QStringLiteral("Titular Unico"),
                          true);
        dlg.show();
        QCoreApplication::processEvents();
        rows = dlg.grilla()->rowCount();
    });
    std::printf(
        "abrir el selector de cartas de porte (%d filas): mediana %.1f ms, procesador %.1f ms (objetivo < 300 ms)\n",
        rows, abrir.pared, abrir.cpu);

    // Title click and filter line on the open picker.
    TFReportes dlg(ctx);
    dlg.modoSeleccion(QStringLiteral("Seleccione la carta de porte a corregir"), QStringLiteral("Titular Unico"), true);
    dlg.show();
    QCoreApplication::processEvents();
    DbGrid *g = dlg.grilla();
    const int transportista = g->gridModel()->columnOf(QStringLiteral("Transportista"));
    const Medianas orden = medianMs(5, [&] {
        g->OrdenarGrilla(transportista);
        QCoreApplication::processEvents();
    });
    std::printf("clic en el título Transportista (%d filas): mediana %.1f ms (procesador %.1f ms)\n", g->rowCount(),
                orden.pared, orden.cpu);
    auto *ctg = dlg.findChild<QLineEdit *>(QStringLiteral("filtro_CTG"));
    const Medianas linea = medianMs(5, [&] {
        ctg->setText(QStringLiteral("0009"));
        dlg.aplicarFiltroLinea();
        QCoreApplication::processEvents();
        rows = g->rowCount();
        ctg->clear();
    });
    std::printf("línea de filtro, CTG contiene 0009 (%d filas): mediana %.1f ms (procesador %.1f ms)\n", rows,
                linea.pared, linea.cpu);
    return 0;
}
