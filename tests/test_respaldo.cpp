// Backup and restore of the database: the archive read back with libzip, a restore, the archives
// that must be refused with the database untouched, a crash between extraction and replacement,
// and the integrity checks that find a damaged database.
#include "base/bloqueo.h"
#include "base/error.h"
#include "store/clavebase.h"
#include "support/testenv.h"
#include "system/respaldo.h"
#include "version.h"
#include "waybill/rendercp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

QByteArray leer(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray huella(const QString &path) { return QCryptographicHash::hash(leer(path), QCryptographicHash::Sha256); }

void escribir(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Entries of an archive, name -> content, read with libzip.
QMap<QString, QByteArray> entradas(const QString &path)
{
    QMap<QString, QByteArray> r;
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z)
        return r;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray buf(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        const zip_int64_t n = zip_fread(f, buf.data(), st.size);
        zip_fclose(f);
        r.insert(QString::fromUtf8(st.name), n == zip_int64_t(st.size) ? buf : QByteArray("<error>"));
    }
    zip_discard(z);
    return r;
}

void hacerZip(const QString &path, const QList<QPair<QString, QByteArray>> &contenido)
{
    QFile::remove(path);
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(z);
    QList<QByteArray> vivos; // the sources read the buffers at zip_close
    for (const auto &[nombre, datos] : contenido) {
        vivos << datos;
        zip_source_t *s = zip_source_buffer(z, vivos.last().constData(), zip_uint64_t(vivos.last().size()), 0);
        QVERIFY(zip_file_add(z, nombre.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(z), 0);
}

// A database file made with the given key, holding Titulares when asked.
QByteArray baseCon(const QString &carpeta, const QByteArray &key, bool conTitulares)
{
    const QString p = carpeta + QStringLiteral("/otra.mdb");
    QFile::remove(p);
    {
        Db db;
        db.open(p, key);
        db.execScript(conTitulares
                          ? QStringLiteral("CREATE TABLE Titulares (TitularID INTEGER PRIMARY KEY, TitularNombre TEXT);"
                                           "INSERT INTO Titulares (TitularNombre) VALUES ('De la copia');")
                          : QStringLiteral("CREATE TABLE Otra (x);"));
    }
    return leer(p);
}

// Overwrites the root page of a table with noise: the file still opens, the table does not read.
void danarTabla(const QString &path, const QString &tabla, const QByteArray &key)
{
    qint64 raiz = 0;
    {
        Db db;
        db.open(path, key);
        raiz = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name=?"), {tabla}).toLongLong();
    }
    QVERIFY(raiz > 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((raiz - 1) * 4096 + 100));
    f.write(QByteArray(600, '\x5a'));
}

QStringList nombresTitulares(Db &db)
{
    QStringList r;
    for (const QVariantList &row :
         db.query(QStringLiteral("SELECT TitularNombre FROM Titulares ORDER BY TitularNombre")).rows)
        r << row.value(0).toString();
    return r;
}

} // namespace

class TestRespaldo : public QObject
{
    Q_OBJECT
  private slots:
    void guardarYLeerConLibzip();
    void recuperarLaCopia();
    void recuperacionesRechazadas_data();
    void recuperacionesRechazadas();
    void corteEntreExtraerYReemplazar_data();
    void corteEntreExtraerYReemplazar();
    void baseDanadaSeAvisaAntesDeGuardar();
    void volverALaAnterior();
    void lineaDeComandos();
    void unaCopiaORecuperacionALaVez();
    void salidasRechazadas_data();
    void salidasRechazadas();
    void entradaDesmesurada();
    void registroQueNoSeEscribe();
    void discoLleno();
};

void TestRespaldo::guardarYLeerConLibzip()
{
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    env.td->GuardaLog(QStringLiteral("Creación de backup"));
    escribir(env.ctx.folders.temp + QStringLiteral("tra.ini"), "[CUIT 20123456786]\r\nToken=abc\r\n");
    // Working files of earlier versions never travel, whatever they hold.
    escribir(env.ctx.folders.temp + QStringLiteral("alias.pem"), "-----BEGIN PRIVATE KEY-----\nxyz\n");
    escribir(env.ctx.folders.temp + QStringLiteral("tra.xml.cms"), "firma");
    env.td->Desconectar();

    const QString destino = env.dataDir() + QStringLiteral("/Copia de seguridad Tolvex.tolvex");
    escribir(destino, "una copia anterior");
    // What a backup killed earlier left: beside the target and, by earlier versions, in TEMP.
    for (const char *resto : {"/.Copia de seguridad Tolvex.tolvex.parcial.Ab12Cd",
                              "/.Copia de seguridad Tolvex.tolvex.mdb.parcial", "/TEMP/tolvex4.mdb.respaldo"})
        escribir(env.dataDir() + QLatin1String(resto), "resto");
    Respaldo r(env.ctx);
    QList<int> avance;
    r.progreso = [&](int p) { avance << p; };
    r.guardar(destino);

    const QMap<QString, QByteArray> e = entradas(destino);
    QStringList nombres = e.keys();
    QVERIFY(nombres.removeOne(QStringLiteral("tolvex4.mdb")));
    // The access tickets stay out: a restore deletes them anyway.
    QCOMPARE(nombres.size(), 1);
    QVERIFY(nombres.first().endsWith(QStringLiteral(".txt"))); // the diagnostic log
    for (auto it = e.begin(); it != e.end(); ++it) {
        QVERIFY2(!it.key().contains(QLatin1Char('/')), qPrintable(it.key()));
        QVERIFY(!it.value().contains("PRIVATE KEY"));
        QVERIFY(!it.value().contains(env.td->clave()));
    }
    QVERIFY(!e.value(QStringLiteral("tolvex4.mdb")).startsWith("SQLite format 3"));

    // The database entry is a whole database of this installation.
    const QString extraida = env.dataDir() + QStringLiteral("/leida.mdb");
    escribir(extraida, e.value(QStringLiteral("tolvex4.mdb")));
    Db db;
    db.open(extraida, env.td->clave());
    QCOMPARE(nombresTitulares(db), QStringList{QStringLiteral("Acopio Norte")});
    QVERIFY(!avance.isEmpty());
    QCOMPARE(avance.last(), 100);

    // No working file is left behind, in TEMP or beside the archive.
    QCOMPARE(QDir(env.dataDir()).entryList({QStringLiteral("*.parcial*")}, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!QFile::exists(env.ctx.folders.temp + QStringLiteral("tolvex4.mdb.respaldo")));

    // A folder that cannot be written: an error, and no archive.
    const QString imposible = env.dataDir() + QStringLiteral("/no/existe/copia.tolvex");
    try {
        r.guardar(imposible);
        QFAIL("no error");
    } catch (const Error &err) {
        QVERIFY(err.message().startsWith(QStringLiteral("No se puede crear el archivo ")));
    }
    QVERIFY(!QFile::exists(imposible));
}

void TestRespaldo::recuperarLaCopia()
{
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    env.td->Desconectar();
    const QString copia = env.dataDir() + QStringLiteral("/copia.tolvex");
    Respaldo(env.ctx).guardar(copia);

    QVERIFY(env.td->ConectarBase());
    addTitular(env.db(), QStringLiteral("Agregado después"), QStringLiteral("20-22222222-3"));
    env.td->Desconectar();
    escribir(env.ctx.folders.temp + QStringLiteral("tra.ini"), "[CUIT 20222222223]\r\n");
    env.ctx.ticket.token = QStringLiteral("t");
    env.ctx.ticket.sign = QStringLiteral("s");

    Respaldo r(env.ctx);
    QVERIFY(r.recuperar(copia));
    QCOMPARE(r.rechazo(), QString());
    QVERIFY(env.td->ConectarBase());
    r.confirmarRecuperacion();
    QCOMPARE(nombresTitulares(env.db()), QStringList{QStringLiteral("Acopio Norte")});
    // The replaced data is in tolvex4.mdb.bak; tickets of the replaced data are gone.
    Db bak;
    bak.open(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb.bak"), env.td->clave());
    QCOMPARE(nombresTitulares(bak), (QStringList{QStringLiteral("Acopio Norte"), QStringLiteral("Agregado después")}));
    QVERIFY(!QFile::exists(env.ctx.folders.temp + QStringLiteral("tra.ini")));
    QVERIFY(!env.ctx.ticket.isValid());
    // No working file is left beside the database.
    QCOMPARE(QDir(env.ctx.folders.adodb)
                 .entryList({QStringLiteral("*.recuperar"), QStringLiteral("*.anterior"), QStringLiteral("*.parcial")},
                            QDir::Files | QDir::Hidden),
             QStringList());
}

void TestRespaldo::recuperacionesRechazadas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensaje");
    const QString base = QStringLiteral("La copia de seguridad no puede ser restaurada.");
    QTest::newRow("sin base de datos") << "sin base" << base;
    QTest::newRow("entrada con ruta") << "ruta" << base;
    QTest::newRow("no es un zip") << "no zip"
                                  << base + QStringLiteral("\r\nEl archivo no es una copia de seguridad de Tolvex.");
    QTest::newRow("otra clave") << "otra clave"
                                << base + QStringLiteral(
                                              "\r\nLa base de datos de la copia no se abre con la clave de esta "
                                              "instalación.");
    QTest::newRow("base dañada") << "danada" << base + QStringLiteral("\r\nLa base de datos de la copia está dañada.");
    QTest::newRow("sin Titulares") << "sin titulares"
                                   << base + QStringLiteral(
                                                 "\r\nLa base de datos de la copia no tiene la tabla Titulares.");
}

void TestRespaldo::recuperacionesRechazadas()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensaje);
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    env.td->Desconectar();
    const QByteArray key = env.td->clave();
    const QString dir = env.dataDir();
    const QString archivo = dir + QStringLiteral("/copia.tolvex");
    const QByteArray log = "Fecha: 01/01/2026\r\n";
    if (caso == QLatin1String("sin base")) {
        hacerZip(archivo, {{QStringLiteral("error.log"), log}});
    } else if (caso == QLatin1String("ruta")) {
        hacerZip(archivo, {{QStringLiteral("../x.mdb"), baseCon(dir, key, true)}, {QStringLiteral("error.log"), log}});
    } else if (caso == QLatin1String("no zip")) {
        escribir(archivo, "esto no es un zip");
    } else if (caso == QLatin1String("otra clave")) {
        hacerZip(archivo, {{QStringLiteral("tolvex4.mdb"), baseCon(dir, "otra clave", true)}});
    } else if (caso == QLatin1String("danada")) {
        // A real database of this installation with many holders, one of its pages overwritten.
        const QString p = dir + QStringLiteral("/danada.mdb");
        QFile::copy(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb"), p);
        {
            Db db;
            db.open(p, key);
            Transaction t(db);
            for (int i = 0; i < 300; ++i)
                addTitular(db, QStringLiteral("Titular número %1 con un nombre largo").arg(i),
                           QStringLiteral("20-00000000-1"));
            t.commit();
        }
        danarTabla(p, QStringLiteral("Titulares"), key);
        hacerZip(archivo, {{QStringLiteral("tolvex4.mdb"), leer(p)}});
    } else {
        QCOMPARE(caso, QStringLiteral("sin titulares"));
        hacerZip(archivo, {{QStringLiteral("tolvex4.mdb"), baseCon(dir, key, false)}});
    }
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    const QByteArray antes = huella(actual);
    escribir(env.ctx.folders.temp + QStringLiteral("tra.ini"), "[CUIT 20123456786]\r\n");

    Respaldo r(env.ctx);
    QVERIFY(!r.recuperar(archivo));
    QCOMPARE(r.rechazo(), mensaje);
    QCOMPARE(huella(actual), antes);
    QVERIFY(env.td->ConectarBase());
    QCOMPARE(nombresTitulares(env.db()), QStringList{QStringLiteral("Acopio Norte")});
    // Nothing was written outside, nor left beside the database; the tickets stay.
    QVERIFY(!QFile::exists(QFileInfo(env.ctx.folders.temp).dir().absolutePath() + QStringLiteral("/../x.mdb")));
    QVERIFY(!QFile::exists(env.ctx.folders.adodb + QStringLiteral("../x.mdb")));
    QVERIFY(!QFile::exists(QDir::currentPath() + QStringLiteral("/../x.mdb")));
    QVERIFY(!QFile::exists(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb.recuperar")));
    QVERIFY(QFile::exists(env.ctx.folders.temp + QStringLiteral("tra.ini")));
}

void TestRespaldo::corteEntreExtraerYReemplazar_data()
{
    QTest::addColumn<QString>("paso");
    QTest::newRow("extraída") << "extraida";
    QTest::newRow("antes de reemplazar") << "reemplazo";
}

// The process dies at a step of the restore: the database file is the old one, whole.
void TestRespaldo::corteEntreExtraerYReemplazar()
{
    QFETCH(QString, paso);
    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    const QString copia = env.dataDir() + QStringLiteral("/copia.tolvex");
    Respaldo(env.ctx).guardar(copia);
    QVERIFY(env.td->ConectarBase());
    addTitular(env.db(), QStringLiteral("Solo en la actual"), QStringLiteral("20-12345678-6"));
    env.td->Desconectar();
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    const QByteArray antes = huella(actual);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        Respaldo r(env.ctx);
        r.puntoControl = [&](const QString &p) {
            if (p == paso)
                _exit(7);
        };
        r.recuperar(copia);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 7);
    QCOMPARE(huella(actual), antes);
    QVERIFY(env.td->ConectarBase());
    QCOMPARE(nombresTitulares(env.db()), QStringList{QStringLiteral("Solo en la actual")});
    QVERIFY(verificarBase(env.db(), true).ok);

    // The next restore goes through over the leftovers.
    env.td->Desconectar();
    Respaldo r(env.ctx);
    QVERIFY(r.recuperar(copia));
    QVERIFY(env.td->ConectarBase());
    QCOMPARE(nombresTitulares(env.db()), QStringList());
}

void TestRespaldo::baseDanadaSeAvisaAntesDeGuardar()
{
    TestEnv env;
    QVERIFY(env.open());
    QVERIFY(verificarBase(env.db(), true).ok);
    QCOMPARE(verificarBase(env.db(), true).mensajes, QStringList{QStringLiteral("ok")});
    {
        Transaction t(env.db());
        for (int i = 0; i < 300; ++i)
            env.db().exec(
                QStringLiteral("INSERT INTO Choferes (ChoferNombre, ChoferCUIT) VALUES (?, ?)"),
                {QStringLiteral("Chofer número %1 con un nombre largo").arg(i), QStringLiteral("20-00000000-1")});
        t.commit();
    }
    env.td->Desconectar();
    const QByteArray key = env.td->clave();
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    danarTabla(actual, QStringLiteral("Choferes"), key);

    // The damaged file still opens and its other tables read.
    QVERIFY(env.td->ConectarBase());
    QVERIFY(env.db().scalar(QStringLiteral("SELECT count(*) FROM Titulares")).isValid());
    env.td->Desconectar();

    for (bool completo : {false, true}) {
        const Verificacion v = verificarArchivo(actual, key, completo);
        QVERIFY(!v.ok);
        QCOMPARE(v.tablas, QStringList{QStringLiteral("Choferes")});
        QVERIFY(!v.mensajes.isEmpty());
    }

    Respaldo r(env.ctx);
    env.prompts.answer(false);
    QVERIFY(!r.confirmarEstado());
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.shown.first().kind, QStringLiteral("yesno"));
    QCOMPARE(env.prompts.shown.first().title, QStringLiteral("Atención"));
    QCOMPARE(env.prompts.lastText(), QStringLiteral("La base de datos está dañada en las tablas: Choferes.\r\n¿Desea "
                                                    "guardar la copia de seguridad de todos modos?"));
    // Answered Yes, the damaged file is saved as it stands.
    env.prompts.answer(true);
    QVERIFY(r.confirmarEstado());
    const QString destino = env.dataDir() + QStringLiteral("/danada.tolvex");
    r.guardar(destino);
    QCOMPARE(entradas(destino).value(QStringLiteral("tolvex4.mdb")), leer(actual));

    // That copy comes back only when the user says so a second time.
    const QString pregunta =
        QStringLiteral("La base de datos de la copia está dañada en las tablas: Choferes.\r\n¿Desea "
                       "recuperarla de todos modos? La base de datos actual quedará guardada "
                       "como tolvex4.mdb.bak.");
    escribir(actual, leer(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb.bak")));
    const QByteArray otra = huella(actual);
    env.prompts.clear();
    env.prompts.answer(false);
    QVERIFY(!r.recuperar(destino));
    QCOMPARE(env.prompts.texts(), QStringList{pregunta});
    QCOMPARE(r.rechazo(),
             textos_respaldo::noRestaurable + QStringLiteral("\r\nLa base de datos de la copia está dañada."));
    QCOMPARE(huella(actual), otra);
    r.terminar();
    env.prompts.clear();
    env.prompts.answer(true);
    QVERIFY(r.recuperar(destino));
    QCOMPARE(env.prompts.texts(), QStringList{pregunta});
    QCOMPARE(leer(actual), entradas(destino).value(QStringLiteral("tolvex4.mdb")));
    QVERIFY(verificarArchivo(actual + QStringLiteral(".bak"), key, true).ok); // the sound book it replaced
}

// The restored file does not open afterwards: the previous database comes back whole.
void TestRespaldo::volverALaAnterior()
{
    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    const QString copia = env.dataDir() + QStringLiteral("/copia.tolvex");
    Respaldo(env.ctx).guardar(copia);
    QVERIFY(env.td->ConectarBase());
    addTitular(env.db(), QStringLiteral("Anterior"), QStringLiteral("20-12345678-6"));
    env.td->Desconectar();
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    const QByteArray antes = huella(actual);
    Respaldo r(env.ctx);
    QVERIFY(r.recuperar(copia));
    QVERIFY(huella(actual) != antes);
    QVERIFY(r.volverAnterior());
    QCOMPARE(huella(actual), antes);
    QVERIFY(env.td->ConectarBase());
    QCOMPARE(nombresTitulares(env.db()), QStringList{QStringLiteral("Anterior")});
}

namespace
{

struct Salida {
    int codigo = -1;
    QString out, err;
};

Salida correr(const QString &datos, const QStringList &args, const QByteArray &entrada = {})
{
    QProcess proc;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TOLVEX_DATA_DIR"), datos);
    proc.setProcessEnvironment(e);
    proc.start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"), args);
    if (!entrada.isEmpty())
        proc.write(entrada);
    proc.closeWriteChannel();
    Salida s;
    if (!proc.waitForFinished(60000))
        return s;
    s.codigo = proc.exitCode();
    s.out = QString::fromUtf8(proc.readAllStandardOutput());
    s.err = QString::fromUtf8(proc.readAllStandardError());
    return s;
}

} // namespace

// tolvex respaldo guardar|recuperar and tolvex verificar, as a nightly job runs them.
void TestRespaldo::lineaDeComandos()
{
    if (!QFile::exists(QStringLiteral(TOLVEX_BIN_DIR "/tolvex")))
        QSKIP("the program is not built");
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    env.td->Desconectar();
    const QString datos = env.dataDir();
    const QString copia = datos + QStringLiteral("/noche.tolvex");
    const QString r = QStringLiteral("respaldo");

    Salida s = correr(datos, {r, QStringLiteral("guardar"), copia});
    QCOMPARE(s.codigo, 0);
    QCOMPARE(s.err, QStringLiteral("Atención: Copia de seguridad finalizada.\n"));
    QVERIFY(entradas(copia).contains(QStringLiteral("tolvex4.mdb")));

    s = correr(datos, {QStringLiteral("verificar")});
    QCOMPARE(s.codigo, 0);
    QCOMPARE(s.out, QStringLiteral("ok\n"));

    {
        Db db;
        db.open(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb"), env.td->clave());
        addTitular(db, QStringLiteral("Agregado después"), QStringLiteral("20-22222222-3"));
    }
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    const QByteArray antes = huella(actual);
    // Without --si the question is answered No: refused, nothing changed.
    s = correr(datos, {r, QStringLiteral("recuperar"), copia});
    QCOMPARE(s.codigo, 1);
    QVERIFY(
        s.err.startsWith(QStringLiteral("Atención: IMPORTANTE: la recuperación de la copia de seguridad reemplazará "
                                        "todos los datos actuales, ¿desea continuar? No")));
    QCOMPARE(huella(actual), antes);

    s = correr(datos, {r, QStringLiteral("recuperar"), copia, QStringLiteral("--si")});
    QCOMPARE(s.codigo, 0);
    QVERIFY(s.err.endsWith(QStringLiteral("Atención: Copia de seguridad recuperada.\n")));
    QVERIFY(env.td->ConectarBase());
    QCOMPARE(nombresTitulares(env.db()), QStringList{QStringLiteral("Acopio Norte")});
    env.td->Desconectar();

    s = correr(datos,
               {r, QStringLiteral("recuperar"), datos + QStringLiteral("/no-hay.tolvex"), QStringLiteral("--si")});
    QCOMPARE(s.codigo, 1);
    QVERIFY(s.err.contains(QStringLiteral("La copia de seguridad no puede ser restaurada.")));

    for (const QStringList &mal : {QStringList{r}, QStringList{r, QStringLiteral("copiar"), copia},
                                   QStringList{r, QStringLiteral("guardar"), copia, QStringLiteral("--no")},
                                   QStringList{QStringLiteral("verificar"), QStringLiteral("de más")}})
        QCOMPARE(correr(datos, mal).codigo, 2);

    {
        Db db;
        db.open(actual, env.td->clave());
        Transaction t(db);
        for (int i = 0; i < 300; ++i)
            db.exec(QStringLiteral("INSERT INTO Choferes (ChoferNombre) VALUES (?)"),
                    {QStringLiteral("Chofer número %1 con un nombre largo").arg(i)});
        t.commit();
    }
    danarTabla(actual, QStringLiteral("Choferes"), env.td->clave());
    s = correr(datos, {QStringLiteral("verificar")});
    QCOMPARE(s.codigo, 1);
    QVERIFY(s.out.startsWith(QStringLiteral("La base de datos está dañada en las tablas: Choferes.\n")));
    // A nightly backup of a damaged database is refused unless --si says otherwise.
    s = correr(datos, {r, QStringLiteral("guardar"), datos + QStringLiteral("/danada.tolvex")});
    QCOMPARE(s.codigo, 1);
    QVERIFY(!QFile::exists(datos + QStringLiteral("/danada.tolvex")));
}

// Two processes at one data folder: backups and restores take turns, a restore waits for no one
// who has the database open, and nobody opens it while a restore is under way.
void TestRespaldo::unaCopiaORecuperacionALaVez()
{
    if (!QFile::exists(QStringLiteral(TOLVEX_BIN_DIR "/tolvex")))
        QSKIP("the program is not built");
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6"));
    env.td->Desconectar();
    const QString datos = env.dataDir();
    const QString copia = datos + QStringLiteral("/copia.tolvex");
    Respaldo(env.ctx).guardar(copia);
    QVERIFY(env.td->ConectarBase());
    addTitular(env.db(), QStringLiteral("Segunda"), QStringLiteral("20-22222222-3"));
    env.td->Desconectar();
    const QString copia2 = datos + QStringLiteral("/copia2.tolvex");
    Respaldo(env.ctx).guardar(copia2);
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    const QByteArray antes = huella(actual);
    const QString r = QStringLiteral("respaldo");
    const QString si = QStringLiteral("--si");

    {
        // Another backup or restore holds the data folder.
        Bloqueo otro;
        QCOMPARE(otro.tomar(archivoBloqueoRespaldo(env.ctx.folders.datos), Bloqueo::Modo::Exclusivo),
                 Bloqueo::Resultado::Tomado);
        Salida s = correr(datos, {r, QStringLiteral("recuperar"), copia, si});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.endsWith(QStringLiteral("Error: ") + textos_respaldo::otroEnCurso + QLatin1Char('\n')),
                 qPrintable(s.err));
        s = correr(datos, {r, QStringLiteral("guardar"), datos + QStringLiteral("/otra.tolvex")});
        QCOMPARE(s.codigo, 1);
        QCOMPARE(s.err, QStringLiteral("Error: ") + textos_respaldo::otroEnCurso + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(datos + QStringLiteral("/otra.tolvex")));
    }
    QCOMPARE(huella(actual), antes);

    // The database open in this process: a restore in another is refused before it touches anything.
    QVERIFY(env.td->ConectarBase());
    Salida s = correr(datos, {r, QStringLiteral("recuperar"), copia, si});
    QCOMPARE(s.codigo, 1);
    QVERIFY2(s.err.endsWith(QStringLiteral("Error: ") + textos_respaldo::baseAbierta + QLatin1Char('\n')),
             qPrintable(s.err));
    env.td->Desconectar();
    QCOMPARE(huella(actual), antes);
    QVERIFY(!QFile::exists(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb.recuperar")));

    // A restore under way in this process: another process does not open the database meanwhile.
    {
        Respaldo rec(env.ctx);
        rec.puntoControl = [&](const QString &paso) {
            if (paso == QLatin1String("reemplazo"))
                s = correr(datos, {QStringLiteral("titular"), QStringLiteral("listar")});
        };
        QVERIFY(rec.recuperar(copia));
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Se está recuperando una copia de seguridad sobre esta base de datos. "
                                               "Espere a que termine y vuelva a intentar.")),
                 qPrintable(s.err));
    }
    QCOMPARE(correr(datos, {QStringLiteral("titular"), QStringLiteral("listar")}).codigo, 0);

    // Two restores started at once: each restores whole or is told to wait; none reports what it did not do.
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TOLVEX_DATA_DIR"), datos);
        p->setProcessEnvironment(e);
        p->start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"),
                 {r, QStringLiteral("recuperar"), p == &a ? copia : copia2, si});
    }
    QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
    QStringList ultima;
    for (QProcess *p : {&a, &b}) {
        const QString err = QString::fromUtf8(p->readAllStandardError());
        if (p->exitCode() == 0) {
            QVERIFY2(err.endsWith(QStringLiteral("Atención: Copia de seguridad recuperada.\n")), qPrintable(err));
        } else {
            QCOMPARE(p->exitCode(), 1);
            QVERIFY2(err.endsWith(QStringLiteral("Error: ") + textos_respaldo::otroEnCurso + QLatin1Char('\n')),
                     qPrintable(err));
        }
    }
    QVERIFY(a.exitCode() == 0 || b.exitCode() == 0);
    QVERIFY(verificarArchivo(actual, env.td->clave(), true).ok);
    QVERIFY(env.td->ConectarBase());
    const QStringList nombres = nombresTitulares(env.db());
    QVERIFY2(nombres == QStringList{QStringLiteral("Acopio Norte")} ||
                 nombres == (QStringList{QStringLiteral("Acopio Norte"), QStringLiteral("Segunda")}),
             qPrintable(nombres.join(QLatin1Char(','))));
}

void TestRespaldo::salidasRechazadas_data()
{
    QTest::addColumn<QString>("ruta"); // under the data folder unless absolute
    QTest::addColumn<QString>("motivo");
    const QString interno = QStringLiteral("es un archivo o una carpeta de uso interno de Tolvex. Elija otro nombre "
                                           "u otra carpeta.");
    QTest::newRow("la base de datos") << "ADODB/tolvex4.mdb" << interno;
    QTest::newRow("su copia .bak") << "ADODB/tolvex4.mdb.bak" << interno;
    QTest::newRow("su diario") << "ADODB/tolvex4.mdb-journal" << interno;
    QTest::newRow("un archivo de trabajo") << "TEMP/tolvex4.mdb.respaldo" << interno;
    QTest::newRow("un registro") << "LOG/error.log" << interno;
    QTest::newRow("el bloqueo de la carpeta") << "respaldo.lock" << interno;
    QTest::newRow("un enlace a la base") << "enlace.tolvex" << interno;
    QTest::newRow("la lista de localidades") << TOLVEX_BIN_DIR "/localidades.mdb" << interno;
    QTest::newRow("una carpeta") << "CPAUX2" << QStringLiteral("es una carpeta. Indique el nombre de un archivo.");
    QTest::newRow("un dispositivo") << "/dev/null"
                                    << QStringLiteral("no es un archivo común (es un dispositivo o una tubería). "
                                                      "Elija otro archivo.");
    QTest::newRow("una tubería") << "tuberia.tolvex"
                                 << QStringLiteral("no es un archivo común (es un dispositivo o una tubería). Elija "
                                                   "otro archivo.");
}

// Outputs that would replace a file of the program, or that are no regular file, are refused by
// every writer with the same words, and nothing changes.
void TestRespaldo::salidasRechazadas()
{
    QFETCH(QString, ruta);
    QFETCH(QString, motivo);
    if (!QFile::exists(QStringLiteral(TOLVEX_BIN_DIR "/tolvex")))
        QSKIP("the program is not built");
    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    const QString datos = env.dataDir();
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    QVERIFY(QFile::link(actual, datos + QStringLiteral("/enlace.tolvex")));
    QVERIFY(QDir().mkpath(datos + QStringLiteral("/CPAUX2")));
    QVERIFY(::mkfifo(QFile::encodeName(datos + QStringLiteral("/tuberia.tolvex")).constData(), 0600) == 0);
    escribir(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb.bak"), "copia anterior");
    const QString destino = ruta.startsWith(QLatin1Char('/')) ? ruta : datos + ruta;
    const QString texto = QStringLiteral("No se puede guardar en %1: ").arg(destino) + motivo;
    QStringList archivos{actual, env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb.bak"),
                         QStringLiteral(TOLVEX_BIN_DIR "/localidades.mdb")};
    QList<QByteArray> antes;
    for (const QString &f : archivos)
        antes << huella(f);

    Salida s = correr(datos, {QStringLiteral("respaldo"), QStringLiteral("guardar"), destino});
    QCOMPARE(s.codigo, 1);
    QCOMPARE(s.err, QStringLiteral("Error: ") + texto + QLatin1Char('\n'));
    if (!QFileInfo(destino).suffix().isEmpty()) {
        s = correr(datos, {QStringLiteral("exportar"), QStringLiteral("cartas"), QStringLiteral("--todas"),
                           QStringLiteral("--salida"), destino});
        QCOMPARE(s.codigo, 1);
        QCOMPARE(s.err, QStringLiteral("Error: ") + texto + QLatin1Char('\n'));
    }
    try {
        escribirArchivoCP(destino, "%PDF-1.4");
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), texto);
    }
    for (int i = 0; i < archivos.size(); ++i)
        QCOMPARE(huella(archivos[i]), antes[i]);
    QVERIFY(QFileInfo(datos + QStringLiteral("/enlace.tolvex")).isSymLink());
    struct stat st;
    QVERIFY(::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
}

// An archive whose database entry would expand far beyond what the archive could hold is refused
// from the archive's directory, before anything is written.
void TestRespaldo::entradaDesmesurada()
{
    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    const QString actual = env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb");
    const QByteArray antes = huella(actual);
    const QString bomba = env.dataDir() + QStringLiteral("/bomba.tolvex");
    hacerZip(bomba, {{QStringLiteral("tolvex4.mdb"), QByteArray(200 * 1024 * 1024, '\0')}});
    const qint64 kb = QFileInfo(bomba).size() / 1024;
    QVERIFY(kb < 1024);
    Respaldo r(env.ctx);
    QVERIFY(!r.recuperar(bomba));
    QCOMPARE(r.rechazo(), textos_respaldo::noRestaurable +
                              QStringLiteral("\r\nEl archivo de la copia está dañado: declara una base de datos de "
                                             "200 MB, imposible en un archivo de %1 KB.")
                                  .arg(kb));
    QVERIFY(!QFile::exists(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb.recuperar")));
    QCOMPARE(huella(actual), antes);
}

// A diagnostic log that cannot be written never ends a backup.
void TestRespaldo::registroQueNoSeEscribe()
{
    if (!QFile::exists(QStringLiteral(TOLVEX_BIN_DIR "/tolvex")))
        QSKIP("the program is not built");
    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    const QString datos = env.dataDir();
    QVERIFY(QDir(env.ctx.folders.log).removeRecursively());
    escribir(datos + QStringLiteral("/LOG"), "no es una carpeta");
    const Salida s =
        correr(datos, {QStringLiteral("respaldo"), QStringLiteral("guardar"), datos + QStringLiteral("/noche.tolvex")});
    QCOMPARE(s.codigo, 0);
    QCOMPARE(s.err, QStringLiteral("Atención: Copia de seguridad finalizada.\n"));
    QVERIFY(entradas(datos + QStringLiteral("/noche.tolvex")).contains(QStringLiteral("tolvex4.mdb")));
}

// A full disk is told as such, with the folder's name, and nothing changes: a backup's working
// copy is written beside the archive (not in the data folder), a restore stops before replacing.
void TestRespaldo::discoLleno()
{
    if (!QFile::exists(QStringLiteral(TOLVEX_BIN_DIR "/tolvex")))
        QSKIP("the program is not built");
    QTemporaryDir chico;
    const QString disco = chico.path();
    if (::mount("tmpfs", QFile::encodeName(disco).constData(), "tmpfs", 0, "size=3200k") != 0)
        QSKIP("no small disk can be mounted here");
    const auto desmontar = qScopeGuard([&] { ::umount2(QFile::encodeName(disco).constData(), MNT_DETACH); });

    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    const QString copia = env.dataDir() + QStringLiteral("copia.tolvex");
    Respaldo(env.ctx).guardar(copia);

    // A data folder on the small disk, its book restored from the copy: the disk fills up.
    const QString datos = disco + QStringLiteral("/datos");
    QVERIFY(QDir().mkpath(datos + QStringLiteral("/ADODB")));
    QVERIFY(QFile::copy(env.ctx.folders.adodb + QStringLiteral("tolvex4.mdb"),
                        datos + QStringLiteral("/ADODB/tolvex4.mdb")));
    const QString libro = datos + QStringLiteral("/ADODB/tolvex4.mdb");
    const QByteArray antes = huella(libro);
    // The small disk's folder is another installation: the copy comes with its recovery key.
    Salida s = correr(datos,
                      {QStringLiteral("respaldo"), QStringLiteral("recuperar"), copia,
                       QStringLiteral("--clave-archivo"), QStringLiteral("--si")},
                      ClaveBase::textoRecuperacion(env.td->clave()).toUtf8() + '\n');
    QCOMPARE(s.codigo, 1);
    QVERIFY2(s.err.endsWith(QStringLiteral("Error: ") + textoSinEspacio(datos + QStringLiteral("/ADODB")) +
                            QLatin1Char('\n')),
             qPrintable(s.err));
    QCOMPARE(huella(libro), antes);
    QCOMPARE(QDir(datos + QStringLiteral("/ADODB"))
                 .entryList({QStringLiteral("*.recuperar"), QStringLiteral("*.parcial")}, QDir::Files | QDir::Hidden),
             QStringList());

    // A backup of the test's book onto the small, nearly full disk.
    s = correr(env.dataDir(),
               {QStringLiteral("respaldo"), QStringLiteral("guardar"), disco + QStringLiteral("/c.tolvex")});
    QCOMPARE(s.codigo, 1);
    QCOMPARE(s.err, QStringLiteral("Error: ") + textoSinEspacio(disco) + QLatin1Char('\n'));
    QCOMPARE(QDir(disco).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestRespaldo)
#include "test_respaldo.moc"
