// The program as an office installs it: run by an ordinary user who cannot write the program
// folder, found from /usr/bin beside its read-only files, and its command line's usage.
#include "base/folders.h"
#include "store/db.h"
#include "support/blankpdf.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

const QString kExe = QStringLiteral(TOLVEX_BIN_DIR "/tolvex");

struct Salida {
    int codigo = -1;
    QString out, err;
};

Salida correr(const QString &programa, const QStringList &args,
              const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(programa, args);
    Salida s;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

QStringList listado(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestInstalacion : public QObject
{
    Q_OBJECT
  private slots:
    void usuarioSinPermisoSobreLaCarpetaDelPrograma();
    void carpetaDelProgramaInstalado();
    void lineaDeComandosDesconocida_data();
    void lineaDeComandosDesconocida();
};

// Installed by root, used by a clerk: --init and an import as `nobody`, whose data folder is its
// own and whose program folder (with localidades.mdb) it can only read.
void TestInstalacion::usuarioSinPermisoSobreLaCarpetaDelPrograma()
{
    if (::geteuid() != 0)
        QSKIP("Hace falta correr como root para probar como un usuario sin privilegios (nobody)");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("Falta setpriv para correr como nobody");

    QTemporaryDir raiz(QDir::tempPath() + QStringLiteral("/tolvex-nobody-XXXXXX"));
    QVERIFY(raiz.isValid());
    QVERIFY(::chmod(QFile::encodeName(raiz.path()).constData(), 0755) == 0);
    const QString prog = raiz.filePath(QStringLiteral("programa"));
    const QString datos = raiz.filePath(QStringLiteral("datos"));
    QVERIFY(QDir().mkpath(prog));
    QVERIFY(QDir().mkpath(datos));
    QVERIFY(QFile::copy(kExe, prog + QStringLiteral("/tolvex")));
    QVERIFY(QFile::copy(QStringLiteral(TOLVEX_BIN_DIR "/localidades.mdb"), prog + QStringLiteral("/localidades.mdb")));
    QVERIFY(::chmod(QFile::encodeName(prog).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(prog + QStringLiteral("/tolvex")).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(prog + QStringLiteral("/localidades.mdb")).constData(), 0644) == 0);
    QVERIFY(::chown(QFile::encodeName(datos).constData(), 65534, 65534) == 0);

    BlankPdf pdf;
    pdf.waybills = 2;
    const QString archivo = raiz.filePath(QStringLiteral("cp.pdf"));
    QVERIFY(pdf.write(archivo));
    QVERIFY(::chmod(QFile::encodeName(archivo).constData(), 0644) == 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVEX_DATA_DIR"), datos);
    env.insert(QStringLiteral("HOME"), datos);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    // An office's own key, so that the administrator below opens the clerk's book with it.
    env.insert(QStringLiteral("TOLVEX_DATABASE_PASSWORD"), QStringLiteral("clave de la oficina"));
    const QStringList comoNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), prog + QStringLiteral("/tolvex")};
    const QStringList antes = listado(prog);

    Salida s = correr(setpriv, comoNobody + QStringList{QStringLiteral("--init")}, env);
    QVERIFY2(s.codigo == 0, qPrintable(s.err));
    QVERIFY(s.out.contains(QStringLiteral("Versión del esquema: 20210315")));

    // The holder, added by an administrator; the file stays the clerk's.
    const QString base = datos + QStringLiteral("/ADODB/tolvex4.mdb");
    {
        Db db;
        db.open(base, QByteArrayLiteral("clave de la oficina"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Localidades WHERE LocalidadAFIPID>0")).toInt(), 21693);
        db.exec(QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT) VALUES (?,?)"),
                {QStringLiteral("Acopio del Sur S.A."), QStringLiteral("20-12345678-6")});
    }
    s = correr(setpriv,
               comoNobody + QStringList{QStringLiteral("importar"), QStringLiteral("--titular"),
                                        QStringLiteral("20123456786"), archivo},
               env);
    QVERIFY2(s.codigo == 0, qPrintable(s.err));
    {
        Db db;
        db.open(base, QByteArrayLiteral("clave de la oficina"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM CPxArchivo")).toInt(), 2);
    }
    QCOMPARE(listado(prog), antes); // nothing written beside the program
    QFileInfo fi(base);
    QCOMPARE(fi.ownerId(), 65534u);
}

// Installed, the executable lives in /usr/bin and its read-only files in /usr/share/tolvex/; in a
// build folder they sit beside it.
void TestInstalacion::carpetaDelProgramaInstalado()
{
    QTemporaryDir raiz;
    const QString bin = raiz.filePath(QStringLiteral("usr/bin"));
    const QString share = raiz.filePath(QStringLiteral("usr/share/tolvex"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(share));
    QCOMPARE(Folders::carpetaPrograma(bin), bin + QLatin1Char('/')); // nothing anywhere: its own folder
    QFile(share + QStringLiteral("/localidades.mdb")).open(QIODevice::WriteOnly);
    QCOMPARE(Folders::carpetaPrograma(bin), share + QLatin1Char('/'));
    QFile(bin + QStringLiteral("/localidades.mdb")).open(QIODevice::WriteOnly);
    QCOMPARE(Folders::carpetaPrograma(bin), bin + QLatin1Char('/')); // a build folder wins
}

// An unknown verb or option prints the usage on standard error and exits 2: the window never
// opens (the test would wait for it otherwise).
void TestInstalacion::lineaDeComandosDesconocida_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("verbo desconocido") << QStringList{QStringLiteral("exportarr"), QStringLiteral("x.xlsx")};
    QTest::newRow("opción desconocida") << QStringList{QStringLiteral("--inti")};
    QTest::newRow("opción corta") << QStringList{QStringLiteral("-x")};
}

void TestInstalacion::lineaDeComandosDesconocida()
{
    QFETCH(QStringList, args);
    QTemporaryDir datos;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVEX_DATA_DIR"), datos.path());
    const Salida s = correr(kExe, args, env);
    QCOMPARE(s.codigo, 2);
    QCOMPARE(s.out, QString());
    const QStringList lineas = s.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lineas.value(0), QStringLiteral("Verbo u opción desconocida: ") + args.first());
    QCOMPARE(lineas.value(1), QStringLiteral("Uso:"));
    for (const char *v : {"tolvex --version", "tolvex --init", "tolvex imprimir ", "tolvex importar "})
        QVERIFY2(std::any_of(lineas.begin(), lineas.end(),
                             [&](const QString &l) { return l.trimmed().startsWith(QLatin1String(v)); }),
                 v);
    QVERIFY(listado(datos.path()).isEmpty()); // nothing created for a wrong call

    const Salida ayuda = correr(kExe, {QStringLiteral("--help")}, env);
    QCOMPARE(ayuda.codigo, 0);
    QVERIFY(ayuda.out.startsWith(QStringLiteral("Uso:\n")));
}

QTEST_GUILESS_MAIN(TestInstalacion)
#include "test_instalacion.moc"
