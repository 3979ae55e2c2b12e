// Data-store services: opening and the upgrade question, the file list's counts, the CUIT check,
// the logs, names as typed, folders and the command-line initialisation.
#include "base/error.h"
#include "base/errorreport.h"
#include "base/folders.h"
#include "store/actualizabase.h"
#include "support/testenv.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An older-generation database: the template as it ships, before any upgrade.
void makeOlderFile(TestEnv &env)
{
    // Builds the template with the installation's key, then copies it as the database; the copy
    // fails if a database already exists there.
    crearPlantilla(env.td->rutaPlantilla(), env.td->clave());
    QVERIFY(QFile::copy(env.td->rutaPlantilla(), env.td->rutaBase()));
}

// Inserts a file row for holder titular and returns its new id.
qint64 addFile(Db &db, qint64 titular, const QString &nombre, const QString &fecha)
{
    db.exec(
        QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID) VALUES (?,?,?)"),
        {nombre, fecha, titular});
    return db.lastInsertId();
}

// Inserts n blanks into file with the given processed flag and state. numero is shared across
// calls and incremented before use, so numbers never repeat: the first blank of a test gets 0004
// followed by 00000001, that is 000400000001, and the tenth 000400000010.
void addBlanks(Db &db, qint64 file, int n, bool procesada, int estado, int &numero)
{
    for (int i = 0; i < n; ++i)
        db.exec(QStringLiteral(
                    "INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoVENC, CPxArchivoProcesada, "
                    "CPxArchivoEstado) VALUES (?,?,?,?,?)"),
                {file, QStringLiteral("0004%1").arg(++numero, 8, 10, QLatin1Char('0')), QStringLiteral("31/12/2027"),
                 procesada, estado});
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT
  private slots:
    void firstStartCreatesFromTemplate();
    void olderFileAsksAndBacksUpBeforeChanging();
    void olderFileRefusedIsLeftUntouched();
    void wrongPasswordReportsConnectionProblem();
    void fileListCounts();
    void fileListFilters();
    void cuitCheck_data();
    void cuitCheck();
    void cuitCheckRefusesNonDigits_data();
    void cuitCheckRefusesNonDigits();
    void errorLogFormat();
    void diagnosticLogFormat();
    void logThatCannotBeWrittenIsPassedOver();
    void engineFailuresInSpanish();
    void namesStoredAsTypedAndComparedIgnoringCase();
    void namesSortAsASpanishReaderExpects();
    void queryReadsEveryValueWhole();
    void holderDisplayTexts();
    void distanceDestinationName();
    void shortNameAndFileRemoval();
    void dataFolderRules();
    void commandLineInit();
    void emptyKeyRefused();
    void keyWithCommaReadWhole();
    void notATolvexFileIsNoOlderVersion_data();
    void notATolvexFileIsNoOlderVersion();
};

void TestStore::firstStartCreatesFromTemplate()
{
    // No database exists yet; the Yes is queued for the upgrade question raised by the template's
    // generation.
    TestEnv env;
    QVERIFY(!QFile::exists(env.td->rutaBase()));
    env.prompts.answer(true);
    QVERIFY(env.td->ConectarBase());
    QVERIFY(QFile::exists(env.td->rutaBase()));
    QVERIFY(QFile::exists(env.td->rutaPlantilla()));
    // The template is of the earlier generation, so the question was asked once.
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.shown[0].kind, QStringLiteral("yesno"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString(),
             QStringLiteral("20210315"));
    // Every busy indicator begun during creation and upgrade was ended.
    QCOMPARE(env.prompts.busyDepth, 0);
    // The next start asks nothing.
    env.td->Desconectar();
    // Cleared so only prompts from the second connection count.
    env.prompts.clear();
    QVERIFY(env.td->ConectarBase());
    QVERIFY(env.prompts.shown.isEmpty());
}

void TestStore::olderFileAsksAndBacksUpBeforeChanging()
{
    TestEnv env;
    makeOlderFile(env);
    // The file's bytes before connecting, compared with the .bak below.
    const QByteArray original = readAll(env.td->rutaBase());
    env.prompts.answer(true);
    QVERIFY(env.td->ConectarBase());
    const Shown q = env.prompts.shown.value(0);
    QCOMPARE(q.title, QStringLiteral("Tolvex 4 Administrador de Cartas de Porte"));
    QCOMPARE(q.text,
             QStringLiteral("Se van a efectuar tareas de actualización sobre la base de datos, pueden tomar cierto "
                            "tiempo. ¿Confirma la actualización?"));
    QCOMPARE(q.icon, Icon::Question);
    // Both backups hold the files as they were before the upgrade.
    QCOMPARE(readAll(env.td->rutaBase() + QStringLiteral(".bak")), original);
    QVERIFY(QFile::exists(env.td->rutaPlantilla() + QStringLiteral(".bak")));
    // The backup opens with the same key and lacks the TitularLlavePrivada column, so it was taken
    // before the upgrade changed anything.
    Db bak;
    bak.open(env.td->rutaBase() + QStringLiteral(".bak"), env.td->clave());
    QVERIFY(!bak.hasColumn(QStringLiteral("Titulares"), QStringLiteral("TitularLlavePrivada")));
}

void TestStore::olderFileRefusedIsLeftUntouched()
{
    TestEnv env;
    makeOlderFile(env);
    const QByteArray original = readAll(env.td->rutaBase());
    // No to the question: the connection fails, the database stays closed, the bytes are unchanged
    // and no .bak is written.
    env.prompts.answer(false);
    QVERIFY(!env.td->ConectarBase());
    QVERIFY(!env.td->db().isOpen());
    QCOMPARE(env.prompts.shown.size(), 1); // the question, no message of its own
    QCOMPARE(readAll(env.td->rutaBase()), original);
    QVERIFY(!QFile::exists(env.td->rutaBase() + QStringLiteral(".bak")));
}

void TestStore::wrongPasswordReportsConnectionProblem()
{
    TestEnv env;
    QVERIFY(env.open());
    env.td->Desconectar();
    // The variable supplies the key. It is unset before the check so that a failing QVERIFY, which
    // returns at once, cannot leave it set for later tests.
    qputenv("TOLVEX_DATABASE_PASSWORD", "otra");
    const bool ok = env.td->ConectarBase();
    qunsetenv("TOLVEX_DATABASE_PASSWORD");
    QVERIFY(!ok);
    QCOMPARE(env.prompts.lastText(),
             QStringLiteral("Hay problemas para conectarse a la base de datos, por favor verifique la instalación"));
    // The error title carries the build's version.
    QCOMPARE(env.prompts.shown.last().title, QStringLiteral("Error - Tolvex ADO v") + QStringLiteral(TOLVEX_VERSION));
}

void TestStore::fileListCounts()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    const qint64 t = addTitular(db, QStringLiteral("Agro Uno"), QStringLiteral("20-12345678-6"));
    const qint64 f = addFile(db, t, QStringLiteral("lote.pdf"), QStringLiteral("2026-03-01"));
    // Ten blanks in four groups: processed with state -1 (2), processed with state 0 (1),
    // unprocessed with state 1 (2), unprocessed with state -1 (5). Expected: Emitidas 2+1=3,
    // DisponiblesAnuladas 2, EmitidasAnuladas 1, TotalAnuladas 1+2=3, Disponibles 5, CantidadCP
    // 10.
    int n = 0;
    addBlanks(db, f, 2, true, -1, n);  // issued
    addBlanks(db, f, 1, true, 0, n);   // issued, then voided
    addBlanks(db, f, 2, false, 1, n);  // voided before use
    addBlanks(db, f, 5, false, -1, n); // available
    const Rows r = env.td->archivosCP(QStringLiteral("Todos"), QStringLiteral("Todos"));
    QCOMPARE(r.size(), 1);
    const struct {
        const char *column;
        QVariant value;
    } expected[] = {{"CantidadCP", 10},
                    {"Emitidas", 3},
                    {"DisponiblesAnuladas", 2},
                    {"EmitidasAnuladas", 1},
                    {"TotalAnuladas", 3},
                    {"Disponibles", 5},
                    {"CBDesde", QStringLiteral("000400000001")},
                    {"CBHasta", QStringLiteral("000400000010")},
                    {"Vencimiento", QStringLiteral("31/12/2027")},
                    {"TitularNombre", QStringLiteral("Agro Uno")},
                    {"ArchivoCPNombre", QStringLiteral("lote.pdf")}};
    // Compared as text, so an integer count matches whatever numeric type the query returns;
    // CBDesde and CBHasta are the first and last numbers inserted.
    for (const auto &e : expected)
        QCOMPARE(r.value(0, QLatin1String(e.column)).toString(), e.value.toString());
}

void TestStore::fileListFilters()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    const qint64 b = addTitular(db, QStringLiteral("Beta SA"), QStringLiteral("20-12345678-6"));
    // Lower-case alfa against capitalised Beta: a plain byte order would put Beta first, so the
    // expected order proves case is ignored. a1 has only processed blanks, a2 and b1 only
    // unprocessed ones.
    const qint64 a = addTitular(db, QStringLiteral("alfa srl"), QStringLiteral("20-00000000-1"));
    int n = 0;
    addBlanks(db, addFile(db, b, QStringLiteral("b1.pdf"), QStringLiteral("2026-01-10")), 2, false, -1, n);
    addBlanks(db, addFile(db, a, QStringLiteral("a1.pdf"), QStringLiteral("2026-02-10")), 2, true, -1, n);
    addBlanks(db, addFile(db, a, QStringLiteral("a2.pdf"), QStringLiteral("2026-01-05")), 1, false, -1, n);
    auto names = [&](const QString &t, const QString &v) {
        QStringList out;
        const Rows r = env.td->archivosCP(t, v);
        for (int i = 0; i < r.size(); ++i)
            out << r.value(i, QStringLiteral("ArchivoCPNombre")).toString();
        return out;
    };
    // Both "Todos": by holder name (case ignored), then import date.
    QCOMPARE(names("Todos", "Todos"), (QStringList{"a2.pdf", "a1.pdf", "b1.pdf"}));
    // Any other combination: by import date only.
    QCOMPARE(names("Todos", "Con CP disponibles"), (QStringList{"a2.pdf", "b1.pdf"}));
    // Only a1 has no available blank.
    QCOMPARE(names("Todos", "Sin CP disponibles"), (QStringList{"a1.pdf"}));
    // A holder filter keeps its files in import-date order, a2 before a1, and matches the name in
    // any case.
    QCOMPARE(names("alfa srl", "Todos"), (QStringList{"a2.pdf", "a1.pdf"}));
    QCOMPARE(names("ALFA SRL", "Con CP disponibles"), (QStringList{"a2.pdf"}));
}

void TestStore::cuitCheck_data()
{
    // Row names state the remainder case each number exercises; the last row shows that characters
    // after the eleventh are not read.
    QTest::addColumn<QString>("cuit");
    QTest::addColumn<bool>("valid");
    QTest::newRow("remainder 10 needs 1") << "20000000001" << true;
    QTest::newRow("remainder 0 needs 0") << "00000000000" << true;
    QTest::newRow("remainder 1 needs 9") << "00008000009" << true;
    QTest::newRow("remainder 1 refuses 0") << "00008000000" << false;
    QTest::newRow("ordinary") << "20123456786" << true;
    QTest::newRow("wrong digit") << "20123456787" << false;
    QTest::newRow("only the first eleven read") << "20123456786XYZ" << true;
}

void TestStore::cuitCheck()
{
    QFETCH(QString, cuit);
    QFETCH(bool, valid);
    QCOMPARE(Td::esCUIT(cuit), valid);
}

void TestStore::cuitCheckRefusesNonDigits_data()
{
    QTest::addColumn<QString>("cuit");
    QTest::newRow("dashes") << "20-12345678-6";
    QTest::newRow("letter") << "2012345678A";
    QTest::newRow("short") << "2012345";
    QTest::newRow("empty") << "";
}

void TestStore::cuitCheckRefusesNonDigits()
{
    QFETCH(QString, cuit);
    // Fewer than eleven characters or a non-digit among them throws Error instead of returning
    // false; a CUIT written with dashes is refused the same way.
    QVERIFY_THROWS_EXCEPTION(Error, Td::esCUIT(cuit));
}

void TestStore::errorLogFormat()
{
    TestEnv env;
    // The result's line break is written as \r\n in the log, as the pattern requires; each entry
    // is appended, two in this file.
    env.td->GuardaError(QStringLiteral("pdfinfo lote.pdf"), QStringLiteral("línea 1\nlínea 2"));
    env.td->GuardaError(QStringLiteral("otro"), QStringLiteral("x"));
    const QByteArray log = readAll(env.ctx.folders.log + QStringLiteral("error.log"));
    // Read as Latin-1 so the í byte written by the log becomes the í of the pattern.
    const QString text = QString::fromLatin1(log);
    static const QRegularExpression re(QStringLiteral(
        "^Fecha: \\d\\d/\\d\\d/\\d{4} Hora: \\d\\d:\\d\\d:\\d\\d\r\nComando   : pdfinfo lote.pdf\r\nResultado : línea "
        "1\r\nlínea 2\r\n"
        "Fecha: \\d\\d/\\d\\d/\\d{4} Hora: \\d\\d:\\d\\d:\\d\\d\r\nComando   : otro\r\nResultado : x\r\n$"));
    QVERIFY2(re.match(text).hasMatch(), log.constData());
    QVERIFY(log.contains("l\xEDnea")); // 8-bit code page
}

void TestStore::diagnosticLogFormat()
{
    TestEnv env;
    // Returns the path of a new file under LOG named by date and time.
    const QString path = env.td->GuardaLog(QStringLiteral("primera\nsegunda"));
    QVERIFY(QRegularExpression(QStringLiteral("/LOG/\\d{8}-\\d{6}\\.txt$")).match(path).hasMatch());
    const QString dashes(70, QLatin1Char('-'));
    const QStringList lines = QString::fromLatin1(readAll(path)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 8); // seven lines and the final line end
    QCOMPARE(lines[0], dashes);
    QVERIFY(QRegularExpression(QStringLiteral("^Fecha: \\d\\d/\\d\\d/\\d{4} - Hora: \\d\\d:\\d\\d:\\d\\d$"))
                .match(lines[1])
                .hasMatch());
    // The label has a space before the colon and none after it.
    QCOMPARE(lines[2], QStringLiteral("Versión :") + QStringLiteral(TOLVEX_VERSION));
    QCOMPARE(lines[3], dashes);
    QCOMPARE(lines.mid(4, 2), (QStringList{"primera", "segunda"}));
    QCOMPARE(lines[6], dashes);
}

// A LOG folder that cannot be written: the logs are passed over, nothing throws.
void TestStore::logThatCannotBeWrittenIsPassedOver()
{
    TestEnv env;
    // The LOG folder is replaced by a plain file of the same name without its trailing separator,
    // so nothing can be created inside it. GuardaLog answers an empty path and GuardaError returns
    // quietly; the test passes if neither throws.
    QVERIFY(QDir(env.ctx.folders.log).removeRecursively());
    QFile f(env.ctx.folders.log.chopped(1));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(env.td->GuardaLog(QStringLiteral("texto")), QString());
    env.td->GuardaError(QStringLiteral("comando"), QStringLiteral("salida"));
}

// A damaged, read-only or unreachable file is told in Spanish with what to do; the engine's own
// words go to the diagnostic log only.
void TestStore::engineFailuresInSpanish()
{
    TestEnv env;
    QStringList log;
    // Collects each text handed to the error log, to check that the engine's own words land there.
    ErrorLog registro([&log](const QString &t) { log << t; });
    const QString path = env.dataDir() + QStringLiteral("plana.db");
    {
        Db db;
        // A plain database with no key and 400 rows of 200 characters, about 80000 bytes, so the
        // table spans many pages and the noise written later lands in its data.
        db.open(path, {});
        db.execScript(QStringLiteral("CREATE TABLE t (x TEXT);"));
        Transaction t(db);
        for (int i = 0; i < 400; ++i)
            db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QString(200, QLatin1Char('a' + i % 26))});
        t.commit();
    }
    // Runs f and returns the message of the DbError it throws, or an empty string when nothing is
    // thrown.
    auto mensaje = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const DbError &e) {
            return e.message();
        }
        return QString();
    };

    Db ro;
    // Writing through a read-only connection gives the Spanish text with the path; the engine's
    // text is checked in the log.
    ro.openReadOnly(path);
    QCOMPARE(mensaje([&] { ro.exec(QStringLiteral("INSERT INTO t VALUES ('b')")); }),
             QStringLiteral("No se puede escribir en la base de datos %1: el archivo o su carpeta es de solo lectura. "
                            "Verifique los permisos de la carpeta de datos.")
                 .arg(path));
    QVERIFY(log.last().contains(QLatin1String("attempt to write a readonly database")));
    ro.close();

    // A path in a folder that does not exist, so opening fails.
    const QString lejos = env.dataDir() + QStringLiteral("no/existe.db");
    QCOMPARE(
        mensaje([&] {
            Db db;
            db.open(lejos, {});
        }),
        QStringLiteral("No se puede abrir la base de datos %1. Verifique que la carpeta exista y que tenga permiso "
                       "para escribir en ella.")
            .arg(lejos));

    // A page of the table overwritten with noise.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // 4096 × 3 + 50 = 12338 is 50 bytes into the fourth 4096-byte page, and 3000 bytes end at
    // 15338, still inside that page.
    QVERIFY(f.seek(4096 * 3 + 50));
    f.write(QByteArray(3000, '\x5a'));
    f.close();
    // Cleared so the entry checked is the corruption's rather than the read-only write's.
    log.clear();
    QCOMPARE(mensaje([&] {
                 Db db;
                 db.open(path, {});
                 db.query(QStringLiteral("SELECT * FROM t"));
             }),
             QStringLiteral("La base de datos %1 está dañada. Ejecute tolvex verificar y recupere la última copia de "
                            "seguridad.")
                 .arg(path));
    QVERIFY(!log.isEmpty());
    QVERIFY2(log.last().contains(QLatin1String("database disk image is malformed")), qPrintable(log.join('|')));
}

void TestStore::namesStoredAsTypedAndComparedIgnoringCase()
{
    TestEnv env;
    QVERIFY(env.open());
    // Quotes, periods and an accented capital, stored byte for byte as typed.
    const QString name = QStringLiteral("Agro \"La Unión\" S.A.");
    const qint64 id = addTitular(env.db(), name, QStringLiteral("20-12345678-6"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT TitularNombre FROM Titulares WHERE TitularID=?"), {id}).toString(),
             name);
    // The case differs from the stored name, the accented letter included, and the lookup still
    // finds the row.
    QCOMPARE(env.db()
                 .scalar(QStringLiteral("SELECT TitularID FROM Titulares WHERE TitularNombre=?"),
                         {QStringLiteral("AGRO \"LA UNIÓN\" s.a.")})
                 .toLongLong(),
             id);
    env.db().exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPTitularID) VALUES ('f.pdf', ?)"),
                  {id});
    // The file list's holder filter finds the holder by the same name.
    QCOMPARE(env.td->archivosCP(name, QStringLiteral("Todos")).size(), 1);
}

void TestStore::namesSortAsASpanishReaderExpects()
{
    TestEnv env;
    QVERIFY(env.open());
    // Mixed case and accents, inserted out of order.
    for (const char *n : {"oso", "Nube", "ñandú", "Alba", "álamo", "NUEZ", "nuca"})
        env.db().exec(QStringLiteral("INSERT INTO Choferes (ChoferNombre) VALUES (?)"), {QString::fromUtf8(n)});
    QStringList got;
    for (const QVariantList &r :
         env.db().query(QStringLiteral("SELECT ChoferNombre FROM Choferes ORDER BY ChoferNombre")).rows)
        got << r[0].toString();
    // Accents are ignored at first, so álamo precedes Alba as alamo precedes alba; case is
    // ignored, giving Nube, nuca, NUEZ; and ñ sorts after n.
    QCOMPARE(got, QString::fromUtf8("álamo Alba Nube nuca NUEZ ñandú oso").split(QLatin1Char(' ')));
}

void TestStore::queryReadsEveryValueWhole()
{
    // Texts repeated and unique, past the point where a column stops sharing its texts, with
    // nulls, numbers, reals and bytes between them.
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    {
        Transaction t(db);
        // One transaction for all 5000 inserts. Rows 0, 7, 14 and each seventh after get a CTG
        // text, the others a null.
        for (int i = 0; i < 5000; ++i)
            db.exec(
                QStringLiteral("INSERT INTO CP (CPNumero, CPTitularNombre, CPCTG, CPTarifa, CPKm) VALUES (?,?,?,?,?)"),
                {QStringLiteral("N%1").arg(i), QStringLiteral("Titular %1").arg(i % 3),
                 i % 7 ? QVariant() : QVariant(QStringLiteral("ñ%1").arg(i)), i * 0.5, i});
        t.commit();
    }
    const Rows r = db.query(
        QStringLiteral("SELECT CPNumero, CPTitularNombre, CPCTG, CPTarifa, CPKm, x'00ff' AS b FROM CP ORDER BY CPID"));
    QCOMPARE(r.size(), 5000);
    for (int i = 0; i < 5000; ++i) {
        QCOMPARE(r.rows[i][0].toString(), QStringLiteral("N%1").arg(i));
        QCOMPARE(r.rows[i][1].toString(), QStringLiteral("Titular %1").arg(i % 3));
        // Each value is checked, so a text cut short, a null read as empty or a blob stopped at
        // its zero byte would show.
        QCOMPARE(r.rows[i][2].isNull(), i % 7 != 0);
        if (i % 7 == 0)
            QCOMPARE(r.rows[i][2].toString(), QStringLiteral("ñ%1").arg(i));
        QCOMPARE(r.rows[i][3].toDouble(), i * 0.5);
        QCOMPARE(r.rows[i][4].toLongLong(), qlonglong(i));
        QCOMPARE(r.rows[i][5].toByteArray(), QByteArray("\x00\xff", 2));
    }
}

void TestStore::holderDisplayTexts()
{
    // Each pair shows a value counted as loaded and one counted as missing; a null variant and an
    // empty string both give the missing text.
    const struct {
        const char *column;
        QVariant value;
        const char *text;
    } cases[] = {
        {"TitularCertificadoAFIP", QStringLiteral("-----BEGIN"), "[Certificado AFIP cargado]"},
        {"TitularCertificadoAFIP", QVariant(), "[Falta Certificado AFIP]"},
        {"TitularFirmaDigital", QStringLiteral("x"), "[Firma Digital cargada]"},
        {"TitularFirmaDigital", QString(), "[Falta Firma Digital]"},
        {"TitularLlavePrivada", QStringLiteral("x"), "[Llave Privada cargada]"},
        {"TitularLlavePrivada", QVariant(), "[Falta Llave Privada]"},
    };
    for (const auto &c : cases)
        QCOMPARE(Td::textoTitular(QLatin1String(c.column), c.value), QString::fromUtf8(c.text));
}

void TestStore::distanceDestinationName()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // One distance with a destination and two without; only the first two have origin 4.
    db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre) VALUES ('Puerto San Martín')"));
    const qint64 dest = db.lastInsertId();
    db.exec(
        QStringLiteral(
            "INSERT INTO Distancias (DistanciaProcedenciaID, DistanciaLugarDestinoID, DistanciaKm) VALUES (4, ?, 350)"),
        {dest});
    db.exec(QStringLiteral("INSERT INTO Distancias (DistanciaProcedenciaID, DistanciaKm) VALUES (4, 10)"));
    db.exec(QStringLiteral("INSERT INTO Distancias (DistanciaProcedenciaID, DistanciaKm) VALUES (5, 20)"));
    // The origin-4 row without a destination is still listed, with an empty destination name; the
    // origin-5 row is left out.
    const Rows r = env.td->distancias(4);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.value(0, QStringLiteral("CLugarDestinoNombre")).toString(), QStringLiteral("Puerto San Martín"));
    QCOMPARE(r.value(1, QStringLiteral("CLugarDestinoNombre")).toString(), QString());
}

void TestStore::shortNameAndFileRemoval()
{
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    // An existing folder comes back as given; a file that does not exist gives an empty string.
    QCOMPARE(Td::GetShortName(base), base);
    QCOMPARE(Td::GetShortName(base + QStringLiteral("falta.pdf")), QString());
    for (const char *f : {"a.png", "b.png", "c.txt"}) {
        QFile file(base + QLatin1String(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(base + QStringLiteral("sub/x"));
    // The pattern removes only matching files; with false the subfolder stays, with true it is
    // removed as well.
    Td::BorrarArchivos(base, QStringLiteral("*.png"), false);
    QCOMPARE(QDir(base).entryList(QDir::Files), QStringList{"c.txt"});
    Td::BorrarArchivos(base, QStringLiteral("*"), false);
    QVERIFY(QDir(base).entryList(QDir::Files).isEmpty());
    QVERIFY(QFileInfo::exists(base + QStringLiteral("sub")));
    Td::BorrarArchivos(base, QStringLiteral("*"), true);
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("sub")));
}

void TestStore::dataFolderRules()
{
    QTemporaryDir prog;
    const QString p = prog.path() + QLatin1Char('/');
    // Unset so the environment cannot override the rules checked before the end.
    qunsetenv("TOLVEX_DATA_DIR");
    // With no config file the data folder ends in Tolvex and is not the program folder.
    QVERIFY(Folders::resolve(p).datos.endsWith(QStringLiteral("/Tolvex/")));
    QVERIFY(Folders::resolve(p).datos != p);
    {
        QFile ini(p + QStringLiteral("config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[DataFolder]\nDefaultDir=todos\n");
    }
    QCOMPARE(Folders::resolve(p).datos, QStringLiteral("/var/lib/Tolvex/"));
    QDir().mkpath(p + QStringLiteral("INI"));
    // An empty INI/go.ini makes the program folder the data folder, even with config.ini present,
    // with ADODB under it.
    QFile go(p + QStringLiteral("INI/go.ini"));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    const Folders f = Folders::resolve(p);
    QCOMPARE(f.datos, p);
    QCOMPARE(f.adodb, p + QStringLiteral("ADODB/"));
    // The environment variable comes before both files; the log folder is LOG under it.
    qputenv("TOLVEX_DATA_DIR", "/tmp/otra");
    QCOMPARE(Folders::resolve(p).log, QStringLiteral("/tmp/otra/LOG/"));
    qunsetenv("TOLVEX_DATA_DIR");
}

void TestStore::commandLineInit()
{
    QTemporaryDir data;
    // The built binary runs with TOLVEX_DATA_DIR pointing at an empty temporary folder, each run
    // allowed up to 60 seconds.
    QProcess proc;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TOLVEX_DATA_DIR"), data.path());
    proc.setProcessEnvironment(e);
    const QString exe = QStringLiteral(TOLVEX_BIN_DIR "/tolvex");
    proc.start(exe, {QStringLiteral("--init")});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 0);
    QVERIFY(QString::fromUtf8(proc.readAllStandardOutput()).contains(QStringLiteral("Versión del esquema: 20210315")));
    // --init creates the database and three folders under the data folder.
    for (const char *d : {"ADODB/tolvex4.mdb", "CPAUX", "TEMP", "LOG"})
        QVERIFY2(QFileInfo::exists(data.filePath(QLatin1String(d))), d);
    // A database that cannot be opened: the connection message on standard error, non-zero exit.
    e.insert(QStringLiteral("TOLVEX_DATABASE_PASSWORD"), QStringLiteral("otra"));
    // The same data folder, now holding the database created above, so a different password cannot
    // open it.
    proc.setProcessEnvironment(e);
    proc.start(exe, {QStringLiteral("--init")});
    QVERIFY(proc.waitForFinished(60000));
    QVERIFY(proc.exitCode() != 0);
    QVERIFY(QString::fromUtf8(proc.readAllStandardError())
                .contains(QStringLiteral(
                    "Hay problemas para conectarse a la base de datos, por favor verifique la instalación")));
    // --version prints only the version, surrounding white space aside.
    proc.start(exe, {QStringLiteral("--version")});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(proc.readAllStandardOutput()).trimmed(), QStringLiteral(TOLVEX_VERSION));
}

// An empty key (a script expanding an unset variable) never yields a database in clear: nothing
// is created, the user is told why.
void TestStore::emptyKeyRefused()
{
    TestEnv env;
    // Set but empty, which differs from unset; it is unset again before the checks.
    qputenv("TOLVEX_DATABASE_PASSWORD", "");
    const bool ok = env.td->ConectarBase();
    qunsetenv("TOLVEX_DATABASE_PASSWORD");
    QVERIFY(!ok);
    QVERIFY(!env.td->db().isOpen());
    QCOMPARE(
        env.prompts.texts(),
        QStringList{QStringLiteral("La clave de la base de datos está vacía (Database/Password). No se abre ni se crea "
                                   "una base de datos sin clave, por favor verifique la configuración")});
    QCOMPARE(env.prompts.shown[0].icon, Icon::Error);
    // No file at all in the database folder.
    QCOMPARE(QDir(env.ctx.folders.adodb).entryList(QDir::Files), QStringList());
    // crearPlantilla refuses the empty key too, by throwing Error, and writes no template.
    QVERIFY_THROWS_EXCEPTION(Error, crearPlantilla(env.td->rutaPlantilla(), QByteArray()));
    QVERIFY(!QFile::exists(env.td->rutaPlantilla()));

    // The same from the command line: the message on standard error, exit 1, no file.
    QTemporaryDir data;
    QProcess proc;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TOLVEX_DATA_DIR"), data.path());
    e.insert(QStringLiteral("TOLVEX_DATABASE_PASSWORD"), QString());
    proc.setProcessEnvironment(e);
    proc.start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"), {QStringLiteral("--init")});
    QVERIFY(proc.waitForFinished(60000));
    // Exactly 1, and neither database file is created.
    QCOMPARE(proc.exitCode(), 1);
    QVERIFY(QString::fromUtf8(proc.readAllStandardError())
                .contains(QStringLiteral("La clave de la base de datos está vacía")));
    QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("ADODB/tolvex4.mdb"))));
    QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("ADODB/cp.mdb"))));
}

// The INI reader would split an unquoted comma into a list; the key is read whole.
void TestStore::keyWithCommaReadWhole()
{
    QTemporaryDir prog;
    // Config reads the config.ini of the folder given; the variable is unset since it would supply
    // the key instead.
    QFile ini(prog.filePath(QStringLiteral("config.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\nPassword=clave,con,comas\n");
    ini.close();
    qunsetenv("TOLVEX_DATABASE_PASSWORD");
    QCOMPARE(Config(prog.path()).databasePassword(), QStringLiteral("clave,con,comas"));
}

// A file that is not a Tolvex database of any generation is a connection problem: no upgrade
// question, and the earlier backup (perhaps the last good copy) is not overwritten.
void TestStore::notATolvexFileIsNoOlderVersion_data()
{
    // kind 0 is an empty file, 1 an SQLite file with no key holding an unrelated table, 2 a file
    // opened with the installation's key holding the same table and no Titulares.
    QTest::addColumn<int>("kind");
    QTest::newRow("0 bytes") << 0;
    QTest::newRow("another program's SQLite file") << 1;
    QTest::newRow("encrypted with the key, no Titulares") << 2;
}

void TestStore::notATolvexFileIsNoOlderVersion()
{
    QFETCH(int, kind);
    TestEnv env;
    QDir().mkpath(env.ctx.folders.adodb);
    const QString base = env.td->rutaBase();
    if (kind == 0) {
        QFile f(base);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        Db other;
        other.open(base, kind == 1 ? QByteArray() : env.td->clave());
        other.exec(QStringLiteral("CREATE TABLE Clientes (Nombre TEXT)"));
    }
    // An earlier backup, which must survive.
    QFile bak(base + QStringLiteral(".bak"));
    QVERIFY(bak.open(QIODevice::WriteOnly));
    bak.write("la última copia buena");
    bak.close();
    const QByteArray before = readAll(base);

    env.prompts.answer(true); // would consent to an upgrade, were one asked
    // The connection fails with only the connection message, so the queued Yes is never consumed
    // by an upgrade question.
    QVERIFY(!env.td->ConectarBase());
    QCOMPARE(env.prompts.texts(),
             QStringList{QStringLiteral(
                 "Hay problemas para conectarse a la base de datos, por favor verifique la instalación")});
    // Neither the backup nor the file itself changed, and no template backup was made.
    QCOMPARE(readAll(base + QStringLiteral(".bak")), QByteArray("la última copia buena"));
    QCOMPARE(readAll(base), before);
    QVERIFY(!QFile::exists(env.td->rutaPlantilla() + QStringLiteral(".bak")));
}

// No QApplication is built; the command-line tests start the binary as a separate process.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
