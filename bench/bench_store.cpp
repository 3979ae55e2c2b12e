// Store benchmark on the store of almacen_bench.h (2,000 files x 50 blanks, 100,000 issued
// waybills). Times the main window's file list (all holders; one holder with available blanks), a full read of the
// issued-waybill view and a blank look-up by CEE. Prints medians.
#include "almacen_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    bench::AlmacenTemporal almacen;
    Td &td = *almacen.td;
    Db &db = almacen.db();
    bench::armarAlmacen(db);

    int rows = 0;
    const double all =
        medianMs(21, [&] { rows = td.archivosCP(QStringLiteral("Todos"), QStringLiteral("Todos")).size(); });
    std::printf("lista de archivos, todos los titulares (%d filas): mediana %.2f ms (objetivo < 50 ms)\n", rows, all);
    const double one = medianMs(
        21, [&] { rows = td.archivosCP(QStringLiteral("Titular 11"), QStringLiteral("Con CP disponibles")).size(); });
    std::printf("lista de archivos, un titular con CP disponibles (%d filas): mediana %.2f ms (objetivo < 50 ms)\n",
                rows, one);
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
