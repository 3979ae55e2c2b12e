// The manual and the pictures of the windows: every window the screenshot tool draws is drawn
// whole (no text cut, nothing outside its window) and appears in the manual built from the
// repository's text; every section a help entry or F1 names exists in it, and the help entries
// open the viewer at that section's page.
#include "base/appcontext.h"
#include "support/testenv.h"
#include "system/manual.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// "key=value" lines of a file written by the manual builder.
QMap<QString, int> pares(const QString &path)
{
    QMap<QString, int> r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return r;
    while (!f.atEnd()) {
        const QString l = QString::fromUtf8(f.readLine()).trimmed();
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0)
            r.insert(l.left(eq), l.mid(eq + 1).toInt());
    }
    return r;
}

QString correr(const QString &programa, const QStringList &args, int &rc)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(programa, args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        rc = -1;
        return QStringLiteral("no terminó");
    }
    rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString imagenes, manual;
    QStringList ventanas; // pictures the tool wrote

  private slots:
    // The screenshot tool on demo data, as the build runs it, with its check of every window.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        imagenes = dir.filePath(QStringLiteral("imagenes"));
        manual = dir.filePath(QStringLiteral("manual"));
        QDir().mkpath(manual);
        int rc = 0;
        const QString salida =
            correr(QStringLiteral(TOLVEX_BIN_DIR "/tolvex_screens"), {imagenes, QStringLiteral("--verificar")}, rc);
        // The tool names each window's fault on a line of its own.
        QStringList fallas;
        for (const QString &l : salida.split(QLatin1Char('\n')))
            if (l.contains(QLatin1String(".png: ")) || l.startsWith(QLatin1String("FALLO")))
                fallas << l;
        QVERIFY2(rc == 0, qPrintable(fallas.join(QStringLiteral(" | "))));
        QFile lista(imagenes + QStringLiteral("/ventanas.txt"));
        QVERIFY(lista.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!lista.atEnd()) {
            const QString l = QString::fromUtf8(lista.readLine()).trimmed();
            if (!l.isEmpty())
                ventanas << l.section(QLatin1Char('\t'), 0, 0);
        }
        // The main window, the editor, the CPE windows and the tables at least.
        for (const char *v : {"main.png", "editor.png", "editor_anterior.png", "cpe.png", "cpes.png", "reportes.png",
                              "adminctg.png", "cot.png", "sistema.png", "certificados.png", "agregar_lugar.png"})
            QVERIFY2(ventanas.contains(QLatin1String(v)), v);
        for (const QString &v : std::as_const(ventanas))
            QVERIFY2(QFile::exists(imagenes + QLatin1Char('/') + v), qPrintable(v));

        const QString txt =
            qEnvironmentVariable("TOLVEX_TEST_SOURCE_DIR") + QStringLiteral("/doc/manual/ManualUsuario4.txt");
        const QString r = correr(QStringLiteral(TOLVEX_BIN_DIR "/tolvex_mkmanual"), {txt, manual, imagenes}, rc);
        QVERIFY2(rc == 0, qPrintable(r));
    }

    void cadaVentanaEnElManual()
    {
        const QMap<QString, int> puestas = pares(manual + QStringLiteral("/ManualUsuario4.imagenes"));
        QStringList faltan;
        for (const QString &v : std::as_const(ventanas))
            if (puestas.value(v) < 2)
                faltan << v;
        QVERIFY2(faltan.isEmpty(), qPrintable(QStringLiteral("sin imagen en el manual: ") + faltan.join(u' ')));
    }

    void seccionesDeLaAyuda()
    {
        const QMap<QString, int> paginas = pares(manual + QStringLiteral("/ManualUsuario4.paginas"));
        QStringList faltan;
        for (const auto &[ventana, seccion] : seccionesDeVentanas())
            if (paginas.value(seccion) < 2)
                faltan << ventana + QLatin1Char('=') + seccion;
        QVERIFY2(faltan.isEmpty(), qPrintable(QStringLiteral("secciones que no existen: ") + faltan.join(u' ')));
        // The chapters the issue asks for, under their names.
        QFile f(qEnvironmentVariable("TOLVEX_TEST_SOURCE_DIR") + QStringLiteral("/doc/manual/ManualUsuario4.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY(texto.contains(QStringLiteral("\n# 9 Carta de Porte Electrónica\n")));
        QVERIFY(texto.contains(QStringLiteral("\n# 10 Línea de comandos\n")));
    }

    // Each entry of the help button's menu opens the viewer at its section's page.
    void entradasDelMenu()
    {
        TestEnv env;
        QVERIFY(env.open());
        const QString prog = env.ctx.folders.programa;
        QStringList lanzados;
        Lanzador l;
        l.buscar = [](const QString &p) {
            return p == QLatin1String("okular") ? QStringLiteral("/usr/bin/okular") : QString();
        };
        l.iniciar = [&](const QString &p, const QStringList &a) {
            lanzados << p + QLatin1Char(' ') + a.join(u' ');
            return true;
        };
        for (const QString &e : entradasAyuda()) {
            const QString seccion = e.section(QLatin1Char(' '), 1, 1).remove(QStringLiteral(".0"));
            const int pagina = paginaManual(prog, seccion);
            QVERIFY2(pagina > 1, qPrintable(e));
            lanzados.clear();
            abrirManual(env.ctx, e, l);
            QCOMPARE(lanzados,
                     QStringList{QStringLiteral("/usr/bin/okular --page %1 %2").arg(pagina).arg(rutaManual(prog))});
        }
        lanzados.clear();
        abrirManualEn(env.ctx, seccionDeVentana(QStringLiteral("TFCPEs")), l);
        QCOMPARE(lanzados, QStringList{QStringLiteral("/usr/bin/okular --page %1 %2")
                                           .arg(paginaManual(prog, QStringLiteral("9.3")))
                                           .arg(rutaManual(prog))});
    }
};

QTEST_GUILESS_MAIN(TestManual)
#include "test_manual.moc"
