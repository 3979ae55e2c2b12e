// The outside-tool runner: argument lists without a shell, both output streams in order, long
// output whole, programs that cannot start, the time limit and its setting.
#include "base/config.h"
#include "system/ejecutarcomando.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvex;

class TestRunner : public QObject
{
    Q_OBJECT

  private slots:
    // Each row names a program, its argument list and the exact text expected back; salida
    // compares whole strings, so every trailing newline counts.
    void salida_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("esperado");
        // Each write is flushed before the next, so the order of arrival is the order written.
        QTest::newRow("salida y errores intercalados")
            << "/bin/sh"
            << QStringList{"-c", "echo uno; sleep 0.1; echo dos >&2; sleep 0.1; echo tres; sleep 0.1; echo cuatro >&2"}
            << "uno\ndos\ntres\ncuatro\n";
        // The single argument carries blanks, quotes, $HOME, a semicolon and an asterisk. The row
        // passes only if printf receives it as one argument with nothing expanded, since any
        // splitting or expansion would change the bracketed text.
        QTest::newRow("argumento con blancos y acentos llega entero")
            << "/usr/bin/printf" << QStringList{"[%s]", "Cartas de Porte Año 2026/señor \"x\" $HOME;*"}
            << "[Cartas de Porte Año 2026/señor \"x\" $HOME;*]";
        // A program that cannot start gives back empty text rather than any message.
        QTest::newRow("programa que no existe: texto vacío") << "/no/existe/pdfinfo" << QStringList{} << "";
    }

    void salida()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, esperado);
        QCOMPARE(EjecutarComando(programa, argumentos, QDir::tempPath()), esperado);
    }

    void salidaLarga()
    {
        // Far more than any pipe chunk, mixing both streams.
        const QString script = QStringLiteral("i=0; while [ $i -lt 3000 ]; do echo \"linea $i de la salida estandar\"; "
                                              "i=$((i+1)); done; echo fin >&2");
        const ResultadoComando r =
            EjecutarComandoDetalle(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, QDir::tempPath());
        const QStringList lines = r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3001);
        QCOMPARE(lines.at(2999), QStringLiteral("linea 2999 de la salida estandar"));
        QCOMPARE(lines.last(), QStringLiteral("fin"));
        QVERIFY(r.iniciado);
        QCOMPARE(r.codigoSalida, 0);
        QVERIFY(!r.tiempoAgotado);
    }

    void carpetaDeTrabajo()
    {
        QTemporaryDir dir;
        // The canonical path is compared because pwd may print the directory with symbolic links
        // resolved while dir.path() keeps them.
        QCOMPARE(EjecutarComando(QStringLiteral("/bin/pwd"), {}, dir.path()).trimmed(),
                 QDir(dir.path()).canonicalPath());
    }

    void noInicia()
    {
        // Unlike EjecutarComando, the detailed result tells a failed start apart from a program
        // that simply printed nothing.
        const ResultadoComando r = EjecutarComandoDetalle(QStringLiteral("/no/existe/convert"), {}, QDir::tempPath());
        QVERIFY(!r.iniciado);
        QVERIFY(r.salida.isEmpty());
    }

    void tiempoLimite()
    {
        QElapsedTimer t;
        t.start();
        // The fourth argument sets a 1 s limit. exec makes sleep replace the shell, and the 30 s
        // bound only checks that the wait ended well before the 60 s sleep would have.
        const ResultadoComando r = EjecutarComandoDetalle(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo empiezo; exec sleep 60")},
            QDir::tempPath(), 1);
        QVERIFY(t.elapsed() < 30000);
        QVERIFY(r.tiempoAgotado);
        QCOMPARE(r.salida,
                 QStringLiteral("empiezo\nEl programa sh fue detenido: no terminó en el tiempo límite de 1 s."));
    }

    void tiempoLimiteConfigurado()
    {
        // Unset, the variable leaves the default, a number replaces it, and text that is not a
        // number falls back to the default. The variable is removed at the end so later tests see
        // the default.
        QCOMPARE(tiempoLimiteComandos(Config()), kTiempoLimitePorDefecto);
        qputenv("TOLVEX_HERRAMIENTAS_TIEMPOLIMITE", "45");
        QCOMPARE(tiempoLimiteComandos(Config()), 45);
        qputenv("TOLVEX_HERRAMIENTAS_TIEMPOLIMITE", "mucho");
        QCOMPARE(tiempoLimiteComandos(Config()), kTiempoLimitePorDefecto);
        qunsetenv("TOLVEX_HERRAMIENTAS_TIEMPOLIMITE");
    }

    void rutaCorta()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("carpeta con blancos ñ"));
        QVERIFY(QDir().mkpath(ruta));
        // An existing path with blanks and ñ comes back unchanged, while a missing file or an
        // empty path gives an empty string.
        QCOMPARE(RutaCorta(ruta), ruta);
        QCOMPARE(RutaCorta(ruta + QStringLiteral("/no existe.pdf")), QString());
        QCOMPARE(RutaCorta(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestRunner)
#include "test_runner.moc"
