// The book's key and the files' modes: a random raw key per book kept out of the data folder, the
// old default key replaced after a backup check in a step a crash cannot leave half done, the
// recovery key that restores a backup on another PC, and every file of the data folder readable by
// its user only whatever the umask.
#include "base/config.h"
#include "store/clavebase.h"
#include "support/blankpdf.h"
#include "support/testenv.h"
#include "system/respaldo.h"
#include "version.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

const QString kTolvex = QStringLiteral(TOLVEX_BIN_DIR "/tolvex");

struct Salida {
    int codigo = -1;
    QString out, err;
};

Salida correr(const QString &datos, const QStringList &args, const QByteArray &entrada = {},
              const QStringList &extra = {})
{
    QProcess proc;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TOLVEX_DATA_DIR"), datos);
    for (const QString &kv : extra)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    proc.setProcessEnvironment(e);
    proc.start(kTolvex, args);
    proc.write(entrada);
    proc.closeWriteChannel();
    Salida s;
    if (!proc.waitForFinished(60000))
        return s;
    s.codigo = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    s.out = QString::fromUtf8(proc.readAllStandardOutput());
    s.err = QString::fromUtf8(proc.readAllStandardError());
    return s;
}

bool abre(const QString &path, const QByteArray &key)
{
    Db db;
    try {
        db.open(path, key);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

int modo(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QString titular(const QString &base, const QByteArray &key)
{
    Db db;
    db.open(base, key);
    return db.scalar(QStringLiteral("SELECT TitularNombre FROM Titulares ORDER BY TitularID")).toString();
}

// A book of an earlier version: made with the setting's former default key.
void libroConClaveAnterior(TestEnv &env)
{
    qputenv("TOLVEX_DATABASE_PASSWORD", ClaveBase::claveAnterior());
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Viejo"), QStringLiteral("20-12345678-6"));
    env.td->Desconectar();
    qunsetenv("TOLVEX_DATABASE_PASSWORD");
}

} // namespace

class TestClave : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        if (!QFile::exists(kTolvex))
            QSKIP("the program is not built");
        qunsetenv("TOLVEX_DATABASE_PASSWORD");
    }
    void nuevaBaseTieneClavePropia();
    void claveDeLaConfiguracionGana();
    void textoDeRecuperacion();
    void archivosSoloDelUsuario();
    void renovacionSobreviveCortes_data();
    void renovacionSobreviveCortes();
    void recuperarEnOtraPC();
};

// A new book gets a random raw key, saved for its user only outside the data folder; another data
// folder gets another key; the old default key opens neither.
void TestClave::nuevaBaseTieneClavePropia()
{
    TestEnv a, b;
    QVERIFY(a.open());
    QVERIFY(b.open());
    const QByteArray ka = a.td->clave(), kb = b.td->clave();
    QVERIFY(ka.startsWith("x'") && ka.endsWith('\'') && ka.size() == 67);
    QVERIFY(ka != kb);
    a.td->Desconectar();
    QVERIFY(abre(a.td->rutaBase(), ka));
    QVERIFY(!abre(a.td->rutaBase(), ClaveBase::claveAnterior()));
    QVERIFY(!abre(a.td->rutaBase(), kb));

    ClaveBase claves(a.ctx.config, a.ctx.folders);
    const QString archivo = claves.ubicacion();
    QVERIFY2(QFile::exists(archivo), qPrintable(archivo));
    QVERIFY(!archivo.startsWith(a.dataDir()));
    QCOMPARE(modo(archivo), 0600);
    QCOMPARE(modo(QFileInfo(archivo).absolutePath()), 0700);
    // Nothing in the data folder carries the key.
    QDirIterator it(a.dataDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QByteArray hex = ka.mid(2, 64);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray d = f.readAll();
        QVERIFY2(!d.contains(hex) && !d.contains(hex.toLower()), qPrintable(f.fileName()));
    }
    // The key is read back on the next open, through the command line too.
    QVERIFY(a.open());
    QCOMPARE(a.td->clave(), ka);
    a.td->Desconectar();
    const Salida s = correr(a.dataDir(), {QStringLiteral("clave"), QStringLiteral("mostrar")});
    QCOMPARE(s.codigo, 0);
    QCOMPARE(ClaveBase::desdeRecuperacion(s.out.trimmed()), ka);
}

// An office that chose its key keeps it: no key is made, and the recovery key is not printed.
void TestClave::claveDeLaConfiguracionGana()
{
    TestEnv env;
    qputenv("TOLVEX_DATABASE_PASSWORD", "clave de la oficina");
    QVERIFY(env.open());
    env.td->Desconectar();
    QVERIFY(abre(env.td->rutaBase(), "clave de la oficina"));
    const QString archivo = ClaveBase(env.ctx.config, env.ctx.folders).ubicacion();
    qunsetenv("TOLVEX_DATABASE_PASSWORD");
    QVERIFY(!QFile::exists(archivo));
    const Salida s = correr(env.dataDir(), {QStringLiteral("clave"), QStringLiteral("mostrar")}, {},
                            {QStringLiteral("TOLVEX_DATABASE_PASSWORD=clave de la oficina")});
    QCOMPARE(s.codigo, 1);
    QVERIFY(s.out.isEmpty());
    QVERIFY(!s.err.contains(QStringLiteral("clave de la oficina")));
    QCOMPARE(s.err.trimmed(), QStringLiteral("La base de datos usa la clave de la configuración (Database/Password): "
                                             "esa es su clave de recuperación."));
    QCOMPARE(correr(env.dataDir(), {QStringLiteral("clave")}).codigo, 2);
}

void TestClave::textoDeRecuperacion()
{
    const QByteArray k = ClaveBase::nueva();
    const QString t = ClaveBase::textoRecuperacion(k);
    QCOMPARE(t.size(), 64 + 7);
    QCOMPARE(t.count(QLatin1Char('-')), 7);
    QCOMPARE(ClaveBase::desdeRecuperacion(t), k);
    QCOMPARE(
        ClaveBase::desdeRecuperacion(QStringLiteral("  ") + t.toLower().replace(QLatin1Char('-'), QLatin1Char(' '))),
        k);
    // Any other text is a passphrase, as typed.
    QCOMPARE(ClaveBase::desdeRecuperacion(QStringLiteral(" clave-de-la-oficina ")), QByteArray("clave-de-la-oficina"));
}

// Under an open umask, the program's files and folders are still its user's only: the book, its
// template and .bak, the logs, the working files and the backup archive; folders left open by an
// earlier run are closed.
void TestClave::archivosSoloDelUsuario()
{
    QTemporaryDir dir;
    const QString datos = dir.filePath(QStringLiteral("datos"));
    QVERIFY(QDir().mkpath(datos + QStringLiteral("/LOG")));
    QVERIFY(QFile::setPermissions(datos + QStringLiteral("/LOG"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                                      QFileDevice::ExeOther));
    const mode_t antes = ::umask(022);
    BlankPdf pdf;
    const QString archivo = dir.filePath(QStringLiteral("cartas.pdf"));
    QVERIFY(pdf.write(archivo));
    const QString copia = dir.filePath(QStringLiteral("copia.tolvex"));
    Salida s = correr(datos, {QStringLiteral("--init")});
    QCOMPARE(s.codigo, 0);
    {
        Config config(QStringLiteral(TOLVEX_BIN_DIR));
        const Folders folders = Folders::under(QStringLiteral(TOLVEX_BIN_DIR), datos);
        Db db;
        ClaveBase(config, folders).abrir(db, folders.adodb + QStringLiteral("tolvex4.mdb"));
        addTitular(db, QStringLiteral("Acopio Sur"), QStringLiteral("20-12345678-6"));
    }
    s = correr(datos, {QStringLiteral("importar"), QStringLiteral("--titular"), QStringLiteral("20123456786"),
                       QStringLiteral("--si"), archivo});
    QVERIFY2(s.codigo == 0, qPrintable(s.err));
    s = correr(datos, {QStringLiteral("respaldo"), QStringLiteral("guardar"), copia});
    QVERIFY2(s.codigo == 0, qPrintable(s.err));
    s = correr(datos, {QStringLiteral("respaldo"), QStringLiteral("recuperar"), copia, QStringLiteral("--si")});
    QVERIFY2(s.codigo == 0, qPrintable(s.err));
    ::umask(antes);

    QCOMPARE(modo(copia), 0600);
    QStringList vistos;
    QDirIterator it(datos, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        vistos << QDir(datos).relativeFilePath(p);
        QCOMPARE(modo(p), QFileInfo(p).isDir() ? 0700 : 0600);
    }
    QCOMPARE(modo(datos), 0700);
    for (const char *n : {"ADODB/tolvex4.mdb", "ADODB/tolvex4.mdb.bak", "ADODB/cp.mdb", "LOG", "TEMP", "CPAUX"})
        QVERIFY2(vistos.contains(QLatin1String(n)), n);
}

void TestClave::renovacionSobreviveCortes_data()
{
    QTest::addColumn<QString>("paso");
    QTest::newRow("sin corte") << QString();
    QTest::newRow("clave pendiente guardada") << QStringLiteral("pendiente");
    QTest::newRow("base con la clave nueva") << QStringLiteral("rekey");
    QTest::newRow("clave nueva vigente") << QStringLiteral("promovida");
}

// A book with the old default key gets a key of its own at the next backup whose check passes. A
// crash at any step leaves a book that opens, and the next backup finishes the change; the archive
// then written does not open with the old key.
void TestClave::renovacionSobreviveCortes()
{
    QFETCH(QString, paso);
    TestEnv env;
    libroConClaveAnterior(env);
    const QString datos = env.dataDir();
    const QString base = env.td->rutaBase();
    const QString copia = datos + QStringLiteral("/copia.tolvex");
    const QStringList guardar{QStringLiteral("respaldo"), QStringLiteral("guardar"), copia};

    if (!paso.isEmpty()) {
        const Salida s = correr(datos, guardar, {}, {QStringLiteral("TOLVEX_CORTE_CLAVE=") + paso});
        QCOMPARE(s.codigo, 9);
        QVERIFY(!QFile::exists(copia));
        const Salida v = correr(datos, {QStringLiteral("verificar")});
        QVERIFY2(v.codigo == 0, qPrintable(v.out + v.err));
        QCOMPARE(v.out.trimmed(), QStringLiteral("ok"));
    }
    Salida s = correr(datos, guardar);
    QVERIFY2(s.codigo == 0, qPrintable(s.err));
    QCOMPARE(s.err.trimmed(), QStringLiteral("Atención: Copia de seguridad finalizada."));

    ClaveBase claves(env.ctx.config, env.ctx.folders);
    const QByteArray k = claves.actual();
    QVERIFY(k.startsWith("x'"));
    QVERIFY(!abre(base, ClaveBase::claveAnterior()));
    QCOMPARE(titular(base, k), QStringLiteral("Acopio Viejo"));
    // The template and the copy of earlier data follow; the archive carries the new key only.
    QVERIFY(!abre(env.td->rutaPlantilla(), ClaveBase::claveAnterior()));
    QVERIFY(abre(env.td->rutaPlantilla(), k));
    {
        TestEnv otra;
        QVERIFY(otra.open());
        otra.td->Desconectar();
        Respaldo ro(otra.ctx);
        QVERIFY(!ro.recuperar(copia));
        QVERIFY(ro.faltaClave());
    }
    s = correr(datos, {QStringLiteral("clave"), QStringLiteral("mostrar")});
    QCOMPARE(s.codigo, 0);
    QCOMPARE(ClaveBase::desdeRecuperacion(s.out.trimmed()), k);
    // A second backup leaves the key as it is.
    QCOMPARE(correr(datos, guardar).codigo, 0);
    QCOMPARE(ClaveBase(env.ctx.config, env.ctx.folders).actual(), k);
}

// A backup restores on another installation with the recovery key written down on the first,
// read from standard input; the restored book keeps that key. A wrong key changes nothing.
void TestClave::recuperarEnOtraPC()
{
    TestEnv a, b;
    QVERIFY(a.open());
    addTitular(a.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    a.td->Desconectar();
    QVERIFY(b.open());
    addTitular(b.db(), QStringLiteral("Otra PC"), QStringLiteral("20-12345678-6"));
    b.td->Desconectar();
    const QString copia = a.dataDir() + QStringLiteral("/norte.tolvex");
    QCOMPARE(correr(a.dataDir(), {QStringLiteral("respaldo"), QStringLiteral("guardar"), copia}).codigo, 0);
    const Salida clave = correr(a.dataDir(), {QStringLiteral("clave"), QStringLiteral("mostrar")});
    QCOMPARE(clave.codigo, 0);
    const QStringList recuperar{QStringLiteral("respaldo"), QStringLiteral("recuperar"), copia, QStringLiteral("--si")};

    Salida s = correr(b.dataDir(), recuperar);
    QCOMPARE(s.codigo, 1);
    QVERIFY2(
        s.err.contains(QStringLiteral("La base de datos de la copia no se abre con la clave de esta instalación.")),
        qPrintable(s.err));
    QVERIFY(s.err.contains(QStringLiteral("--clave-archivo")));

    s = correr(b.dataDir(), recuperar + QStringList{QStringLiteral("--clave-archivo")}, QByteArray(64, 'A') + '\n');
    QCOMPARE(s.codigo, 1);
    QVERIFY2(s.err.contains(QStringLiteral("La clave de recuperación ingresada no abre la base de datos de la copia.")),
             qPrintable(s.err));
    const QByteArray kb = ClaveBase(b.ctx.config, b.ctx.folders).actual();
    QCOMPARE(titular(b.td->rutaBase(), kb), QStringLiteral("Otra PC"));

    s = correr(b.dataDir(), recuperar + QStringList{QStringLiteral("--clave-archivo")}, clave.out.toUtf8());
    QVERIFY2(s.codigo == 0, qPrintable(s.err));
    QVERIFY(s.err.contains(QStringLiteral("Copia de seguridad recuperada.")));
    QVERIFY(!s.err.contains(clave.out.trimmed()));
    const QByteArray ka = ClaveBase::desdeRecuperacion(clave.out.trimmed());
    QCOMPARE(ClaveBase(b.ctx.config, b.ctx.folders).actual(), ka);
    QCOMPARE(titular(b.td->rutaBase(), ka), QStringLiteral("Acopio Norte"));
    s = correr(b.dataDir(), {QStringLiteral("clave"), QStringLiteral("mostrar")});
    QCOMPARE(s.out, clave.out);
    // The earlier book, kept as .bak, still opens with the earlier key.
    QCOMPARE(titular(b.td->rutaBase() + QStringLiteral(".bak"), kb), QStringLiteral("Otra PC"));
    QCOMPARE(correr(b.dataDir(), {QStringLiteral("verificar")}).codigo, 0);
}

QTEST_GUILESS_MAIN(TestClave)
#include "test_clave.moc"
