// Opening the book, whole process, as a user starts the program (medians):
//  - `tolvex importar` of a one-waybill file and of a 100-waybill file on a book with its own raw
//    key, and the 100-waybill file through the outside-tool chain, with their ratio;
//  - the same one-waybill import on a book opened with a passphrase (the setting
//    Database/Password), whose key is derived at every open;
//  - `tolvex` showing the main window on the 100,000-waybill store of almacen_bench.h.
//
//   bench_apertura [runs=11] [--sin-ventana]
#include "almacen_bench.h"
#include "support/blankpdf.h"
#include "support/herramientas.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

const QString kTitular = QStringLiteral("Acopio del Sur S.A.");

double mediana(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    const int n = int(v.size());
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median wall time in ms of the program run with args; -1 when a run fails. before runs ahead of
// each timed run (not timed).
double medir(const QProcessEnvironment &e, const QStringList &args, int runs, const std::function<void()> &before = {})
{
    QVector<double> t;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QProcess p;
        p.setProcessEnvironment(e);
        QElapsedTimer c;
        c.start();
        p.start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"), args);
        p.waitForFinished(-1);
        t << c.nsecsElapsed() / 1e6;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::printf("tolvex %s falló: %s\n", qPrintable(args.join(QLatin1Char(' '))),
                        p.readAllStandardError().constData());
            return -1;
        }
    }
    return mediana(t);
}

struct Libro {
    TestEnv env;
    QString pdf1, pdf100;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();

    bool armar()
    {
        if (!env.open())
            return false;
        addTitular(env.db(), kTitular, QStringLiteral("20-12345678-6"));
        BlankPdf p;
        pdf1 = env.dataDir() + QStringLiteral("cp1.pdf");
        if (!p.write(pdf1))
            return false;
        p.waybills = 100;
        p.primerNumero = 22345678;
        pdf100 = env.dataDir() + QStringLiteral("cp100.pdf");
        env.td->Desconectar();
        e.insert(QStringLiteral("TOLVEX_DATA_DIR"), env.dataDir());
        return p.write(pdf100);
    }
    void vaciar()
    {
        env.td->abrir();
        env.db().exec(QStringLiteral("DELETE FROM CPxArchivo"));
        env.db().exec(QStringLiteral("DELETE FROM ArchivosCP"));
        env.td->Desconectar();
    }
    double importar(const QString &pdf, int runs)
    {
        return medir(e, {QStringLiteral("importar"), QStringLiteral("--titular"), QStringLiteral("20123456786"), pdf},
                     runs, [this] { vaciar(); });
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, app.arguments().value(1, QStringLiteral("11")).toInt());
    const bool ventana = !app.arguments().contains(QStringLiteral("--sin-ventana"));
    qunsetenv("TOLVEX_DATABASE_PASSWORD");
    qputenv("TOLVEX_SEGURIDAD_LLAVERO", "no");

    Libro propia;
    if (!propia.armar())
        return 1;
    const double version = medir(propia.e, {QStringLiteral("--version")}, runs);
    const double uno = propia.importar(propia.pdf1, runs);
    const double cien = propia.importar(propia.pdf100, runs);
    QVector<double> tTools;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        if (!leerConHerramientas(propia.pdf100, propia.env.ctx.folders.temp).error.isEmpty())
            return 1;
        tTools << t.nsecsElapsed() / 1e6;
    }
    const double tools = mediana(tTools);

    // The same book shape with a passphrase: the key is derived at every open.
    qputenv("TOLVEX_DATABASE_PASSWORD", "Qm7tz905");
    Libro frase;
    if (!frase.armar())
        return 1;
    frase.e.insert(QStringLiteral("TOLVEX_DATABASE_PASSWORD"), QStringLiteral("Qm7tz905"));
    const double unoFrase = frase.importar(frase.pdf1, runs);
    qunsetenv("TOLVEX_DATABASE_PASSWORD");

    std::printf("Medianas de %d corridas, proceso completo:\n", runs);
    std::printf("  tolvex --version:                          %7.1f ms\n", version);
    std::printf("  importar 1 Carta de Porte (clave propia):  %7.1f ms  (meta: 30 ms)\n", uno);
    std::printf("  importar 1 Carta de Porte (frase):         %7.1f ms\n", unoFrase);
    std::printf("  importar 100 Cartas de Porte:              %7.1f ms\n", cien);
    std::printf("  herramientas, 100 Cartas de Porte:         %7.1f ms  (%.0f veces; meta: 100)\n", tools,
                tools / cien);

    if (ventana) {
        bench::AlmacenTemporal almacen;
        bench::armarAlmacen(almacen.db());
        almacen.td->Desconectar();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TOLVEX_DATA_DIR"), almacen.ctx.folders.datos);
        e.insert(QStringLiteral("TOLVEX_SALIR_AL_MOSTRAR"), QStringLiteral("1"));
        e.insert(QStringLiteral("TOLVEX_ACTUALIZACIONES_URL"), QStringLiteral("http://127.0.0.1:9/"));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const double vent = medir(e, {}, runs);
        std::printf("  ventana principal, 100.000 Cartas de Porte: %6.1f ms  (meta: 250 ms)\n", vent);
    }
    return 0;
}
