// Issued-waybill list benchmark on the store of almacen_bench.h (100,000 waybills, 90,000 of them
// in the campaign 2025/2026). Times, as medians: opening the list on one campaign (the window,
// and the model alone), a value filter's distinct list of text columns, applying a filter,
// reading pages while scrolling, and the export of every row to .xlsx with its peak memory.
#include "almacen_bench.h"
#include "tables/cartasdeporte.h"
#include "tables/consultapaginada.h"
#include "tables/ui/tfcartasdeporte.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScrollBar>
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

// Median processor time of the last medianMs: the machine may be shared, and the processor time
// is what the work itself costs.
static double cpuMediana = 0;

// Median wall time of the runs.
static double medianMs(int runs, const std::function<void()> &f)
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
    cpuMediana = c[c.size() / 2];
    return t[t.size() / 2];
}

// Resident memory now and at its peak, in MB.
static double memoriaMb(const char *clave)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(clave))
            return l.mid(int(qstrlen(clave))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::AlmacenTemporal almacen;
    AppContext &ctx = almacen.ctx;
    Db &db = almacen.db();
    bench::armarAlmacen(db);

    EstadoCartas e;
    e.cosecha = cosechaInicial(db);
    int filas = 0;

    // The window: construction, layout, campaign, key query and the first screen of rows.
    const double ventana = medianMs(7, [&] {
        TFCartasDePorte w(ctx);
        w.resize(1200, 700);
        w.show();
        QApplication::processEvents();
        filas = w.grilla()->rowCount();
    });
    std::printf("abrir la lista en la ventana, campaña %s (%d filas): mediana %.1f ms (objetivo < 500 ms); "
                "procesador %.1f ms\n",
                qPrintable(e.cosecha), filas, ventana, cpuMediana);

    ConsultaPaginada m(db, QStringLiteral("vCP"), QStringLiteral("CPID"));
    m.setColumns(disenoCartas());
    auto pantalla = [&] {
        for (int r = 0; r < 40 && r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                m.text(r, c);
    };
    const bool indice = indiceLista(db);
    const double abrir = medianMs(7, [&] {
        const Sentencia s = clavesCartas(e, indice);
        m.abrirClaves(s.sql, s.params);
        pantalla();
    });
    std::printf("abrir la lista, solo el modelo (%d filas): mediana %.1f ms; procesador %.1f ms\n", m.rowCount(), abrir,
                cpuMediana);

    for (const char *campo : {"Grano/Especie", "Transportista", "Contrato", "CPxArchivoCEE"}) {
        int n = 0;
        const int c = columnaCarta(QString::fromUtf8(campo));
        const double t = medianMs(7, [&] { n = valoresDistintos(db, e, c).size(); });
        std::printf("valores de un filtro, columna %s (%d valores): mediana %.1f ms (objetivo < 200 ms); "
                    "procesador %.1f ms\n",
                    campo, n, t, cpuMediana);
    }

    EstadoCartas f = e;
    f.filtros[columnaCarta(QStringLiteral("Grano/Especie"))].valores = {QStringLiteral("Soja")};
    f.filtros[columnaCarta(QStringLiteral("Transportista"))].valores = {QStringLiteral("Nombre 5"),
                                                                        QStringLiteral("Nombre 10")};
    const double filtrar = medianMs(7, [&] {
        const Sentencia s = clavesCartas(f, indice);
        m.abrirClaves(s.sql, s.params);
        pantalla();
    });
    std::printf("aplicar un filtro (grano y transportista, %d filas): mediana %.1f ms (objetivo < 300 ms); "
                "procesador %.1f ms\n",
                m.rowCount(), filtrar, cpuMediana);

    // Scrolling: a page read on each jump to an unread part of the list.
    {
        const Sentencia s = condicionCartas(e);
        m.abrir(s.sql, s.params);
        QRandomGenerator rnd(17);
        const double pagina = medianMs(201, [&] {
            const int r = int(rnd.bounded(m.rowCount()));
            for (int c = 0; c < m.columnCount(); ++c)
                m.text(r, c);
        });
        std::printf("desplazamiento: una pantalla en un lugar cualquiera de %d filas: mediana %.2f ms; "
                    "páginas en memoria: %d de 200 filas\n",
                    m.rowCount(), pagina, m.cachedPages());
        // The view scrolled from top to bottom.
        TFCartasDePorte w(ctx);
        w.resize(1200, 700);
        w.show();
        QApplication::processEvents();
        QScrollBar *sb = w.grilla()->verticalScrollBar();
        QElapsedTimer t;
        t.start();
        int pasos = 0;
        for (int v = 0; v <= sb->maximum(); v += sb->pageStep() * 25, ++pasos) {
            sb->setValue(v);
            w.grilla()->viewport()->repaint();
        }
        std::printf("desplazamiento de la grilla de arriba abajo en %d saltos: %.1f ms por salto\n", pasos,
                    t.elapsed() / double(qMax(1, pasos)));
    }

    // Export: every waybill of every campaign.
    EstadoCartas todas = e;
    todas.todas = true;
    const QString ruta = almacen.dir.path() + QStringLiteral("/cartas.xlsx");
    const double antes = memoriaMb("VmHWM:");
    qint64 escritas = 0;
    const double diez = medianMs(1, [&] {
        EstadoCartas x = e;
        x.filtros[columnaCarta(QStringLiteral("Transportista"))].valores = {
            QStringLiteral("Nombre 7"), QStringLiteral("Nombre 8"), QStringLiteral("Nombre 9"),
            QStringLiteral("Nombre 10"), QStringLiteral("Nombre 11")};
        escritas = exportarCartas(db, x, disenoCartas(), ruta);
    });
    const double pico10 = memoriaMb("VmHWM:");
    const qint64 primeras = escritas;
    std::printf("exportar %lld filas: %.0f ms, memoria máxima %.1f MB (antes %.1f MB)\n", escritas, diez, pico10,
                antes);
    const double exportar = medianMs(3, [&] { escritas = exportarCartas(db, todas, disenoCartas(), ruta); });
    std::printf("exportar %lld filas a .xlsx: mediana %.0f ms (objetivo < 10000 ms), procesador %.0f ms, %.1f MB; "
                "memoria máxima %.1f MB (tras exportar %lld filas: %.1f MB)\n",
                escritas, exportar, cpuMediana, QFileInfo(ruta).size() / 1048576.0, memoriaMb("VmHWM:"), primeras,
                pico10);
    return 0;
}
