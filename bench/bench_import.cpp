// Blank-waybill import of a generated 200-waybill file: in process against the outside-tool chain
// (per waybill pdfimages, two convert crops and zbarimg, through EjecutarComando). Prints both
// medians, their ratio, the peak memory of an import of 20 and of 200 waybills (each in a fresh
// process) and whether both ways give the same rows.
//
//   bench_import [waybills=200] [in-process runs=5] [tool-chain runs=3]
//
// As a user runs it: the whole `tolvex importar` process on a generated file (start-up, database
// opening, reading and storing) against the tool chain on the same file, medians of both:
//
//   bench_import --proceso [waybills=100] [process runs=7] [tool-chain runs=3]
//
// A generated file to profile with: bench_import --generar WAYBILLS FILE.pdf
#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "import/importarcp.h"
#include "store/td.h"
#include "support/blankpdf.h"
#include "support/herramientas.h"
#include "support/testenv.h"
#include "version.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

const QString kTitular = QStringLiteral("Acopio del Sur S.A.");

// A line of /proc/self/status in KB (VmRSS: now, VmHWM: peak since the last reset).
long estadoKB(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(campo))
            return l.mid(qstrlen(campo)).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
void reiniciarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double mediana(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    const int n = int(v.size());
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray pixeles(const QImage &i)
{
    const QImage g = i.convertToFormat(QImage::Format_Grayscale8);
    QByteArray out = QByteArray::number(g.width()) + 'x' + QByteArray::number(g.height()) + ':';
    for (int y = 0; y < g.height(); ++y)
        out.append(reinterpret_cast<const char *>(g.constScanLine(y)), g.width());
    return out;
}

QByteArray pixelesPng(const QVariant &v)
{
    QImage i;
    i.loadFromData(v.toByteArray(), "PNG");
    return pixeles(i);
}

ImportarCP::Resultado importar(AppContext &ctx, qint64 titular, const QString &pdf,
                               std::function<void(const QString &)> alEstado = {})
{
    ScriptedPrompts &p = *static_cast<ScriptedPrompts *>(ctx.prompts);
    p.clear();
    p.answer(true); // confirmation
    p.answer(true); // duplicate question, if asked
    ImportarCP imp(ctx);
    imp.alEstado = alEstado;
    return imp.importar({titular, kTitular}, {pdf});
}

// Child process: open the database of the given data folder, import the file once, print the
// resident memory before the import and its peak during the import.
int medir(const QString &datos, const QString &pdf)
{
    AppContext ctx;
    ScriptedPrompts prompts;
    ctx.version = Td::VersionPrograma();
    ctx.config = Config(QStringLiteral(TOLVEX_BIN_DIR));
    ctx.folders = Folders::under(QStringLiteral(TOLVEX_BIN_DIR), datos);
    ctx.prompts = &prompts;
    Td td(ctx);
    ctx.td = &td;
    prompts.answer(true);
    if (!td.ConectarBase())
        return 1;
    const qint64 titular =
        td.db()
            .scalar(QStringLiteral("SELECT TitularID FROM Titulares WHERE TitularNombre = ?"), {kTitular})
            .toLongLong();
    reiniciarPico();
    const long antes = estadoKB("VmRSS:");
    QStringList pasos; // resident memory at some of the waybills
    int n = 0;
    const auto r = importar(ctx, titular, pdf, [&](const QString &) {
        if (n++ % 50 == 2)
            pasos << QString::number(estadoKB("VmRSS:"));
    });
    if (r != ImportarCP::Resultado::Completo)
        return 1;
    std::printf("%ld %ld %s\n", antes, estadoKB("VmHWM:"), qPrintable(pasos.join(QLatin1Char(','))));
    return 0;
}

// The whole program as a user starts it, against the tool chain.
int proceso(int waybills, int runs, int runsTools)
{
    TestEnv env;
    if (!env.open())
        return 1;
    addTitular(env.db(), kTitular, QStringLiteral("20-12345678-6"));
    BlankPdf p;
    p.waybills = waybills;
    const QString pdf = env.dataDir() + QStringLiteral("cp.pdf");
    if (!p.write(pdf))
        return 1;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TOLVEX_DATA_DIR"), env.dataDir());
    QVector<double> tProc, tVacio;
    for (int i = 0; i < runs; ++i) {
        env.db().exec(QStringLiteral("DELETE FROM CPxArchivo"));
        env.db().exec(QStringLiteral("DELETE FROM ArchivosCP"));
        for (bool vacio : {false, true}) {
            QProcess child;
            child.setProcessEnvironment(e);
            QElapsedTimer t;
            t.start();
            // The empty run stops at the first check (an unknown holder): start-up and opening only.
            child.start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"),
                        {QStringLiteral("importar"), QStringLiteral("--titular"),
                         vacio ? QStringLiteral("27234567891") : QStringLiteral("20123456786"), pdf});
            child.waitForFinished(-1);
            (vacio ? tVacio : tProc) << t.nsecsElapsed() / 1e9;
            if (!vacio && child.exitCode() != 0) {
                std::printf("tolvex importar falló: %s\n", child.readAllStandardError().constData());
                return 1;
            }
        }
    }
    QVector<double> tTools;
    for (int i = 0; i < runsTools; ++i) {
        QElapsedTimer t;
        t.start();
        const LecturaHerramientas h = leerConHerramientas(pdf, env.ctx.folders.temp);
        tTools << t.nsecsElapsed() / 1e9;
        if (!h.error.isEmpty())
            return 1;
    }
    const double mp = mediana(tProc), mv = mediana(tVacio), mt = mediana(tTools);
    std::printf("%d Cartas de Porte\n", waybills);
    std::printf(
        "tolvex importar:  mediana %.3f s de %d corridas (arranque y apertura %.3f s, %.2f ms por Carta de Porte)\n",
        mp, runs, mv, 1000 * (mp - mv) / waybills);
    std::printf("Herramientas:     mediana %.3f s de %d corridas\n", mt, runsTools);
    std::printf("Relación:         %.1f veces más rápido\n", mt / mp);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--medir"))
        return medir(args.value(2), args.value(3));
    if (args.value(1) == QLatin1String("--generar")) { // a file to profile with
        BlankPdf p;
        p.waybills = args.value(2).toInt();
        return p.write(args.value(3)) ? 0 : 1;
    }
    if (args.value(1) == QLatin1String("--proceso"))
        return proceso(args.value(2, QStringLiteral("100")).toInt(), args.value(3, QStringLiteral("7")).toInt(),
                       args.value(4, QStringLiteral("3")).toInt());

    const int waybills = args.value(1, QStringLiteral("200")).toInt();
    const int runsIn = args.value(2, QStringLiteral("5")).toInt();
    const int runsTools = args.value(3, QStringLiteral("3")).toInt();

    TestEnv env;
    if (!env.open())
        return 1;
    const qint64 titular = addTitular(env.db(), kTitular, QStringLiteral("20-12345678-6"));
    BlankPdf p;
    p.waybills = waybills;
    const QString pdf = env.dataDir() + QStringLiteral("cp200.pdf");
    BlankPdf chico = p;
    chico.waybills = 20;
    const QString pdfChico = env.dataDir() + QStringLiteral("cp20.pdf");
    if (!p.write(pdf) || !chico.write(pdfChico))
        return 1;
    std::printf("Archivo: %d Cartas de Porte, %d páginas, %lld bytes\n", waybills, p.pageCount(),
                qlonglong(QFileInfo(pdf).size()));

    // In process.
    QVector<double> tIn;
    for (int i = 0; i < runsIn; ++i) {
        env.db().exec(QStringLiteral("DELETE FROM CPxArchivo"));
        env.db().exec(QStringLiteral("DELETE FROM ArchivosCP"));
        QElapsedTimer t;
        t.start();
        if (importar(env.ctx, titular, pdf) != ImportarCP::Resultado::Completo) {
            std::printf("La importación falló: %s\n", qPrintable(env.prompts.lastText()));
            return 1;
        }
        tIn << t.nsecsElapsed() / 1e9;
    }
    const Rows filas = env.db().query(QStringLiteral(
        "SELECT CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, CPxArchivoEstablecimiento, CPxArchivoImgCP, "
        "CPxArchivoImgCEE FROM CPxArchivo ORDER BY CPxArchivoID"));
    const QString modelo = env.db().scalar(QStringLiteral("SELECT ArchivoCPModelo FROM ArchivosCP")).toString();

    // Tool chain.
    QVector<double> tTools;
    LecturaHerramientas h;
    for (int i = 0; i < runsTools; ++i) {
        QElapsedTimer t;
        t.start();
        h = leerConHerramientas(pdf, env.ctx.folders.temp);
        tTools << t.nsecsElapsed() / 1e9;
        if (!h.error.isEmpty()) {
            std::printf("Las herramientas fallaron: %s\n", qPrintable(h.error));
            return 1;
        }
    }

    // Same rows?
    const DatosTexto d = EscanearTexto(h.lineas.mid(0, 39));
    int distintas = filas.size() == h.filas.size() ? 0 : 1;
    for (int k = 0; k < std::min(int(filas.size()), int(h.filas.size())); ++k) {
        const QVariantList &r = filas.rows[k];
        if (r[0].toString() != h.filas[k].numero || r[1].toString() != h.filas[k].cee ||
            r[2].toString() != d.vencimiento || r[3].toString() != d.establecimiento ||
            pixelesPng(r[4]) != pixeles(h.filas[k].tiraNumero) || pixelesPng(r[5]) != pixeles(h.filas[k].tiraCEE))
            ++distintas;
    }
    if (modelo != d.modelo)
        ++distintas;

    // Peak memory of one import, each in a fresh process.
    auto pico = [&](const QString &archivo) {
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--medir"), env.dataDir(), archivo});
        child.waitForFinished(-1);
        return QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    };
    env.td->Desconectar();
    const QStringList m20 = pico(pdfChico), m200 = pico(pdf);

    const double medIn = mediana(tIn), medTools = mediana(tTools);
    std::printf("En proceso:    mediana %.3f s de %d corridas (%.2f ms por Carta de Porte)\n", medIn, runsIn,
                1000 * medIn / waybills);
    std::printf("Herramientas:  mediana %.3f s de %d corridas (%.1f ms por Carta de Porte)\n", medTools, runsTools,
                1000 * medTools / waybills);
    std::printf("Relación:      %.1f veces más rápido\n", medTools / medIn);
    std::printf("Memoria residente (KB, al empezar -> pico durante la importación): 20 CP %s -> %s; %d CP %s -> %s\n",
                qPrintable(m20.value(0)), qPrintable(m20.value(1)), waybills, qPrintable(m200.value(0)),
                qPrintable(m200.value(1)));
    std::printf("Memoria residente cada 50 Cartas de Porte (KB): %s\n", qPrintable(m200.value(2)));
    std::printf("Filas: %d en proceso, %d con herramientas, %s\n", int(filas.size()), int(h.filas.size()),
                distintas ? qPrintable(QStringLiteral("%1 DISTINTAS").arg(distintas)) : "idénticas");
    return distintas ? 2 : 0;
}
