// Blank-waybill import: fixtures in the agency's format, read in process and stored, compared
// with what the outside-tool chain reads from the same files.
#include "import/importarcp.h"
#include "import/lectorpdf.h"
#include "import/leercodigobarras.h"
#include "shell/cli.h"
#include "support/blankpdf.h"
#include "support/herramientas.h"
#include "support/testenv.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <utility>

#include <sys/stat.h>

using namespace tolvex;
using namespace tolvex::test;

// Tests blank-waybill import from PDF fixtures that BlankPdf builds, stores or damages in the data
// folder. Each case runs ImportarCP against a shared Fixture database and checks three things: the
// scripted prompts, the status lines and the ArchivosCP/CPxArchivo rows. It also checks that TEMP
// keeps only the access-ticket file, with its bytes unchanged. Other cases compare the in-process
// reader with the external tool chain, and exercise racing imports, the command line, the text
// scanner, grey conversion, the barcode readers and strip cropping. The metatype declarations let
// BlankPdf and Icon travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(tolvex::test::BlankPdf)
Q_DECLARE_METATYPE(tolvex::Icon)

namespace
{

// kTitular/kCuit is the holder every import runs for, and kOtro/kCuitOtro is a second registered
// holder. Fixtures that carry the second CUIT reach the "another holder" branch rather than the
// "unknown CUIT" one.
const QString kTitular = QStringLiteral("Acopio del Sur S.A.");
const QString kCuit = QStringLiteral("20-12345678-6");
const QString kOtro = QStringLiteral("Granos del Norte S.R.L.");
const QString kCuitOtro = QStringLiteral("30-71234567-1");
// This CUIT is written without dashes, and initTestCase checks that it is valid. Its failure
// therefore comes from it not being registered, never from a bad check digit.
const QString kCuitDesconocido = QStringLiteral("27234567891");

// These templates keep %1 for the file path. The data rows fill it only later, in importar(), once
// the path of the written fixture is known.
const QString kConfirma = QStringLiteral("¿Confirma la importación de la carta de porte %1?");
const QString kFinal = QStringLiteral("Importación del archivo %1 finalizada.");
// kFallo has two placeholders. Data rows call arg("%1", reason): QString::arg replaces the
// lowest-numbered marker, so %1 becomes the literal "%1" again and %2 becomes the reason. The
// later m.arg(ruta) then fills in the path.
const QString kFallo =
    QStringLiteral("No se pudo importar el archivo %1: %2. No se guardó ninguna Carta de Porte de ese archivo.");

// Says how importar() turns the written fixture into the file under test. It may keep it as
// written, overwrite it with text, keep its first third, re-encrypt it (with an owner password or
// with a user password), or delete it.
enum class Archivo { Generado, NoPdf, Truncado, ConClavePropietario, ConClaveUsuario, NoExiste };

// The pixels as grey levels, row by row (metadata such as a PNG's page offset left aside).
QByteArray gris(const QImage &i)
{
    // Converting to Grayscale8 first makes images that differ only in storage format, such as
    // Mono, RGB32 or indexed, compare equal when their grey levels match.
    const QImage g = i.convertToFormat(QImage::Format_Grayscale8);
    // The width x height prefix keeps two images with the same bytes but different shapes from
    // comparing equal. For example, a 2x3 and a 3x2 image both have six pixels.
    QByteArray out = QByteArray::number(g.width()) + 'x' + QByteArray::number(g.height()) + ':';
    for (int y = 0; y < g.height(); ++y)
        out.append(reinterpret_cast<const char *>(g.constScanLine(y)), g.width());
    return out;
}

// Decodes a stored PNG column and reduces it to the gris form. If the bytes do not load, the image
// stays null and the result is "0x0:", which fails any comparison with a real strip.
QByteArray desdePng(const QVariant &v)
{
    QImage i;
    i.loadFromData(v.toByteArray(), "PNG");
    return gris(i);
}

// Shared state for every case: the test environment, the id of the main holder, and the status
// lines the last import reported. TestImport builds it once in initTestCase, and init clears its
// tables and lists before each case.
struct Fixture {
    TestEnv env;
    // Stays -1 until abrir() registers the holder. abrir() returns false while the id is not
    // positive.
    qint64 titular = -1;
    QStringList estados;

    // Opens the database and registers both holders. Only the first holder's id is kept, because
    // imports always run for that one; the second exists only so its CUIT is known.
    bool abrir()
    {
        if (!env.open())
            return false;
        titular = addTitular(env.db(), kTitular, kCuit);
        addTitular(env.db(), kOtro, kCuitOtro);
        return titular > 0;
    }
    QString ruta(const QString &nombre) const { return env.dataDir() + nombre; }
    // Writes the fixture under the data folder. On failure it returns an empty path, which callers
    // check with QVERIFY before using it.
    QString escribir(const BlankPdf &p, const QString &nombre = QStringLiteral("cp.pdf"))
    {
        const QString r = ruta(nombre);
        return p.write(r) ? r : QString();
    }
    // Each call builds a new ImportarCP, so no hook or setting leaks between calls. The status
    // callback appends every reported line to estados, which tests read in order.
    ImportarCP::Resultado importar(const QStringList &archivos)
    {
        ImportarCP imp(env.ctx);
        imp.alEstado = [this](const QString &t) { estados << t; };
        return imp.importar({titular, kTitular}, archivos);
    }
    // The table name is joined into the SQL text as it is, so this is only called with literal
    // table names.
    int cuenta(const char *tabla)
    {
        return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla)).toInt();
    }
    // Lists only regular files in TEMP, not "." or "..". Tests expect exactly the ticket file here
    // after an import.
    QStringList temp() const { return QDir(env.ctx.folders.temp).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // The access-ticket cache that lives in TEMP: an import must leave it alone.
    static QByteArray ticketGuardado() { return QByteArrayLiteral("[20123456786]\r\ntoken=abc\r\n"); }
    // QVERIFY inside this void member only returns from it on failure. The calling test goes on
    // and then fails at the later ticket comparison.
    void ponerTicket() const
    {
        QFile f(env.ctx.folders.temp + QStringLiteral("tra.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ticketGuardado());
    }
    // Returns an empty array when the file is missing. That fails the comparison with
    // ticketGuardado() and shows that an import removed the ticket.
    QByteArray ticket() const
    {
        QFile f(env.ctx.folders.temp + QStringLiteral("tra.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// Qt Test runs initTestCase once, then init before each test slot; data slots feed their matching
// slot one row at a time.
class TestImport : public QObject
{
    Q_OBJECT
    // One database for all cases (creating one costs a second); every case starts with no files.
    std::unique_ptr<Fixture> fx;

  private slots:
    void initTestCase()
    {
        // Checks the three CUIT constants with dashes removed. Later cases depend on each being
        // well formed, so they fail only for the reason their row names.
        for (const QString &c : {kCuit, kCuitOtro, kCuitDesconocido})
            QVERIFY(Td::esCUIT(QString(c).remove(QLatin1Char('-'))));
        fx = std::make_unique<Fixture>();
        QVERIFY(fx->abrir());
    }
    void cleanupTestCase() { fx.reset(); }
    void init()
    {
        // CPxArchivo rows point at ArchivosCP rows through CPxArchivoArchivoCPID, so they are
        // deleted before the file rows.
        fx->env.db().exec(QStringLiteral("DELETE FROM CPxArchivo"));
        fx->env.db().exec(QStringLiteral("DELETE FROM ArchivosCP"));
        // lineaDeComandos changes the main window's holder, so it is set back to kTitular before
        // every case.
        fx->env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular = ?"), {kTitular});
        fx->env.prompts.clear();
        fx->estados.clear();
        // TEMP is emptied, so each case sees only the files its own import leaves behind, plus the
        // ticket it writes itself.
        Td::BorrarArchivos(fx->env.ctx.folders.temp, QStringLiteral("*"), false);
    }

    // Every fixture through the whole procedure: the messages, the rows, the strips and TEMP.
    void importar_data()
    {
        // The file kind travels as int so QTest needs no extra metatype, and importar() casts it
        // back to Archivo.
        QTest::addColumn<int>("archivo");
        QTest::addColumn<BlankPdf>("pdf");
        QTest::addColumn<QStringList>("mensajes"); // after the confirmation; %1 is the file
        QTest::addColumn<Icon>("icono");           // of the last message
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("establecimiento");

        // The base fixture has 2 waybills. At 4 pages each, that is 8 pages, whose first pages are
        // 1 and 5.
        const BlankPdf base = [] {
            BlankPdf p;
            p.waybills = 2;
            return p;
        }();
        // Each row gets a copy of base with one change applied, so rows never affect each other.
        auto con = [&](auto cambio) {
            BlankPdf p = base;
            cambio(p);
            return p;
        };
        // modelo expects this value when the RENSPA text is within the lines read; the value is
        // empty when it is not.
        const QString r201707 = QStringLiteral("201707");
        // ok is the single closing message. A row with rows > 0 and ok expects Information and
        // Resultado::Completo.
        const QStringList ok{kFinal};
        const int gen = int(Archivo::Generado);

        // Progress lines number the first page of each waybill, 4k+1: for 2 waybills, pages 1 and
        // 5.
        QTest::newRow("8 páginas: filas de las páginas 1 y 5")
            << gen << base << ok << Icon::Information << 2 << r201707 << "123456";
        QTest::newRow("imagen máscara") << gen << con([](BlankPdf &p) { p.imagen = ImagenCodigo::Mascara; }) << ok
                                        << Icon::Information << 2 << r201707 << "123456";
        QTest::newRow("máscara con Decode invertido")
            << gen << con([](BlankPdf &p) { p.imagen = ImagenCodigo::MascaraInvertida; }) << ok << Icon::Information
            << 2 << r201707 << "123456";
        QTest::newRow("12 páginas") << gen << con([](BlankPdf &p) { p.waybills = 3; }) << ok << Icon::Information << 3
                                    << r201707 << "123456";
        // Past the point where the reader lets go of the pages read so far.
        QTest::newRow("60 Cartas de Porte")
            << gen << con([](BlankPdf &p) { p.waybills = 60; }) << ok << Icon::Information << 60 << r201707 << "123456";
        QTest::newRow("imágenes en línea") << gen << con([](BlankPdf &p) { p.dibujo = Dibujo::EnLinea; }) << ok
                                           << Icon::Information << 2 << r201707 << "123456";
        QTest::newRow("imágenes dentro de un formulario")
            << gen << con([](BlankPdf &p) { p.dibujo = Dibujo::EnFormulario; }) << ok << Icon::Information << 2
            << r201707 << "123456";
        QTest::newRow("árbol de páginas anidado")
            << gen << con([](BlankPdf &p) { p.waybills = 3, p.arbolAnidado = true; }) << ok << Icon::Information << 3
            << r201707 << "123456";
        // renspaLine = -1 leaves the RENSPA text out, so the file row's model stays empty while
        // the waybills still import.
        QTest::newRow("sin RENSPA: modelo anterior")
            << gen << con([](BlankPdf &p) { p.renspaLine = -1; }) << ok << Icon::Information << 2 << ""
            << "123456";
        // The line index is 0-based, so 40 is the 41st line. That is beyond the 39 lines the scan
        // reads, so the model is empty.
        QTest::newRow("RENSPA pasada la línea 39")
            << gen << con([](BlankPdf &p) { p.renspaLine = 40; }) << ok << Icon::Information << 2 << ""
            << "123456";
        // The 39th line is the last one read (0-based 38), the 40th is not.
        QTest::newRow("RENSPA en la línea 39") << gen << con([](BlankPdf &p) { p.renspaLine = 38; }) << ok
                                               << Icon::Information << 2 << r201707 << "123456";
        // Index 39 is the 40th line, one past the 39 read. The model is empty, just as with 40.
        QTest::newRow("RENSPA en la línea 40")
            << gen << con([](BlankPdf &p) { p.renspaLine = 39; }) << ok << Icon::Information << 2 << ""
            << "123456";
        // A CUIT on the last line read (index 38) still matches the holder, so the import
        // completes.
        QTest::newRow("CUIT en la línea 39")
            << gen << con([](BlankPdf &p) { p.cuitLine = 38; }) << ok << Icon::Information << 2 << r201707 << "123456";
        // Seven digits after the word: the establishment is the first six.
        QTest::newRow("establecimiento de siete cifras")
            << gen << con([](BlankPdf &p) { p.establecimiento = QStringLiteral("1234567"); }) << ok << Icon::Information
            << 2 << r201707 << "123456";
        // With "1234AB" the stored establishment is "0", the value used when none is found. The
        // seven-digit row keeps "123456".
        QTest::newRow("establecimiento seguido de letras")
            << gen << con([](BlankPdf &p) { p.establecimiento = QStringLiteral("1234AB"); }) << ok << Icon::Information
            << 2 << r201707 << "0";
        QTest::newRow("sin establecimiento") << gen << con([](BlankPdf &p) { p.establecimiento.clear(); }) << ok
                                             << Icon::Information << 2 << r201707 << "0";

        // Six pages is not a whole number of 4-page waybills. The import stops with a Warning
        // before any row is stored.
        QTest::newRow("6 páginas") << gen << con([](BlankPdf &p) { p.pages = 6; })
                                   << QStringList{QStringLiteral(
                                          "Hay un problema con el archivo seleccionado, no se han encontrado 4 páginas "
                                          "por Carta de Porte. No se puede procesar")}
                                   << Icon::Warning << 0 << ""
                                   << "";
        // The same "modified" message is expected for a changed producer string and for a title
        // placed before the producer.
        const QStringList modificado{QStringLiteral("El PDF ha sido modificado. No se puede procesar")};
        QTest::newRow("productor modificado")
            << gen << con([](BlankPdf &p) { p.producer = QStringLiteral("FPDF 1.53 (modificado)"); }) << modificado
            << Icon::Warning << 0 << ""
            << "";
        QTest::newRow("título antes del productor")
            << gen << con([](BlankPdf &p) { p.title = QStringLiteral("Cartas de Porte"); }) << modificado
            << Icon::Warning << 0 << ""
            << "";
        const QStringList sinTitular{
            QStringLiteral("No hay titulares registrados para ese CUIT. Importación cancelada.")};
        // cuitLine 42 and 39 are both past the lines read, so no CUIT is found. The message is the
        // one for a CUIT with no holder, not a separate "missing" message.
        QTest::newRow("CUIT pasada la línea 39")
            << gen << con([](BlankPdf &p) { p.cuitLine = 42; }) << sinTitular << Icon::Warning << 0 << ""
            << "";
        QTest::newRow("CUIT en la línea 40")
            << gen << con([](BlankPdf &p) { p.cuitLine = 39; }) << sinTitular << Icon::Warning << 0 << ""
            << "";
        // A valid but unregistered CUIT gets the same message as a CUIT that was never found.
        QTest::newRow("CUIT desconocido")
            << gen << con([](BlankPdf &p) { p.cuit = kCuitDesconocido; }) << sinTitular << Icon::Warning << 0 << ""
            << "";
        // The dashes are removed so the fixture's text matches the undashed form the page uses.
        // The registered second holder then reaches the "not the current holder" message.
        QTest::newRow("CUIT de otro titular")
            << gen << con([](BlankPdf &p) { p.cuit = QString(kCuitOtro).remove(QLatin1Char('-')); })
            << QStringList{QStringLiteral(
                   "La carta de porte seleccionada corresponde a un titular que no es el actual. "
                   "Seleccione el titular correcto y vuelva a importar. Importación cancelada.")}
            << Icon::Warning << 0 << ""
            << "";
        // Setting ceeViejo selects the older waybill layout, which is refused with a Warning.
        QTest::newRow("modelo viejo") << gen << con([](BlankPdf &p) {
            p.ceeViejo = QStringLiteral("1234");
        }) << QStringList{QStringLiteral("El PDF corresponde al viejo modelo de Cartas de Porte. No se puede procesar")}
                                      << Icon::Warning << 0 << ""
                                      << "";
        // With 3 waybills, page 5 is the second waybill's first page. The first waybill has
        // already been read, yet Error and zero rows show the whole file is dropped.
        QTest::newRow("página 5 sin código: nada de ese archivo")
            << gen << con([](BlankPdf &p) { p.waybills = 3, p.paginaSinCodigos = 5; })
            << QStringList{kFallo.arg(QStringLiteral("%1"),
                                      QStringLiteral("no se pudo leer el código de barras del número de la página 5"))}
            << Icon::Error << 0 << ""
            << "";
        // Page 9 is the third waybill's first page. After two waybills have been read, nothing of
        // the file is stored.
        QTest::newRow("página 9 sin código: nada de ese archivo")
            << gen << con([](BlankPdf &p) { p.waybills = 3, p.paginaSinCodigos = 9; })
            << QStringList{kFallo.arg(QStringLiteral("%1"),
                                      QStringLiteral("no se pudo leer el código de barras del número de la página 9"))}
            << Icon::Error << 0 << ""
            << "";
        // Without barcode images on page 1, the failure names page 1 and stops with Error.
        QTest::newRow("página 1 sin imágenes")
            << gen << con([](BlankPdf &p) { p.sinImagenes = true; })
            << QStringList{kFallo.arg(QStringLiteral("%1"),
                                      QStringLiteral("la página 1 no tiene las imágenes de los códigos de barra"))}
            << Icon::Error << 0 << ""
            << "";
        // The text file and the truncated file give the same LectorPdf reason. The test takes its
        // wording from LectorPdf instead of copying it.
        QTest::newRow("no es un PDF") << int(Archivo::NoPdf) << base
                                      << QStringList{kFallo.arg(QStringLiteral("%1"), LectorPdf::motivoNoPdf())}
                                      << Icon::Error << 0 << ""
                                      << "";
        QTest::newRow("PDF truncado") << int(Archivo::Truncado) << base
                                      << QStringList{kFallo.arg(QStringLiteral("%1"), LectorPdf::motivoNoPdf())}
                                      << Icon::Error << 0 << ""
                                      << "";
        // The fixture is written and then removed in importar(), so the path exists in the data
        // folder's naming but not on disk.
        QTest::newRow("archivo que no existe")
            << int(Archivo::NoExiste) << base
            << QStringList{kFallo.arg(QStringLiteral("%1"), QStringLiteral("el archivo no existe"))} << Icon::Error << 0
            << ""
            << "";
        // A crafted picture far larger than any barcode is refused before it is decoded.
        QTest::newRow("imagen enorme") << gen << con([](BlankPdf &p) { p.imagenDeclarada = QSize(60000, 60000); })
                                       << QStringList{kFallo.arg(
                                              QStringLiteral("%1"),
                                              QStringLiteral("la imagen 1 de la página 1 es demasiado grande "
                                                             "para ser un código de barras (60000 x 60000 "
                                                             "puntos)"))}
                                       << Icon::Error << 0 << ""
                                       << "";
        // A "do not modify" protection opens without a password, as the agency's tools read it.
        QTest::newRow("PDF con clave de propietario solamente")
            << int(Archivo::ConClavePropietario) << base << ok << Icon::Information << 2 << r201707 << "123456";
        // An owner password alone imports normally, as the row above expects. A user password
        // gives the cipher reason from LectorPdf.
        QTest::newRow("PDF que pide contraseña para abrirse")
            << int(Archivo::ConClaveUsuario) << base
            << QStringList{kFallo.arg(QStringLiteral("%1"), LectorPdf::motivoCifrado())} << Icon::Error << 0 << ""
            << "";
    }

    // Drives one importar_data row: it prepares the file, queues a Yes for the confirmation,
    // imports, and checks the messages, the status lines, TEMP, the ticket and both tables.
    void importar()
    {
        QFETCH(int, archivo);
        QFETCH(BlankPdf, pdf);
        QFETCH(QStringList, mensajes);
        QFETCH(Icon, icono);
        QFETCH(int, filas);
        QFETCH(QString, modelo);
        QFETCH(QString, establecimiento);

        Fixture &f = *fx;
        // The fixture is always written first, even for NoPdf, Truncado and NoExiste, which then
        // reshape the same path.
        QString ruta = f.escribir(pdf);
        QVERIFY(!ruta.isEmpty());
        QFile file(ruta);
        switch (Archivo(archivo)) {
        case Archivo::Generado:
            break;
        case Archivo::NoPdf:
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Esto es un texto con nombre de PDF.\n");
            file.close();
            break;
        // Keeps only the first third of the built bytes, so the start of the file looks like a PDF
        // but the file is cut short.
        case Archivo::Truncado: {
            const QByteArray all = pdf.build();
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(all.left(all.size() / 3));
            file.close();
            break;
        }
        case Archivo::NoExiste:
            QVERIFY(QFile::remove(ruta));
            break;
        // Encrypts into a second name, then replaces the original. The imported path and name stay
        // "cp.pdf", as the ArchivoCPNombre check expects.
        case Archivo::ConClavePropietario:
        case Archivo::ConClaveUsuario: {
            const QString cifrado = f.ruta(QStringLiteral("cifrado.pdf"));
            QFile::remove(cifrado);
            // The user password is "usuario"; an empty string asks cifrarPdf for owner-only
            // protection.
            QVERIFY(cifrarPdf(ruta, cifrado, Archivo(archivo) == Archivo::ConClaveUsuario ? "usuario" : ""));
            QVERIFY(QFile::remove(ruta));
            QVERIFY(QFile::rename(cifrado, ruta));
            break;
        }
        }
        // The ticket is written before the import, so the TEMP and ticket checks show that the
        // import neither removed nor rewrote it.
        f.ponerTicket();
        // Only the confirmation is answered. A later question, such as a duplicate, would find no
        // scripted answer.
        f.env.prompts.answer(true); // the confirmation

        const auto r = f.importar({ruta});

        // The confirmation always comes first, filled with the path; each expected message after
        // it gets the same path.
        QStringList esperados{kConfirma.arg(ruta)};
        for (const QString &m : std::as_const(mensajes))
            esperados << m.arg(ruta);
        QCOMPARE(f.env.prompts.texts(), esperados);
        QCOMPARE(f.env.prompts.shown.last().icon, icono);
        // The last message's title is "Error" for Error rows and "Atención" otherwise, matching
        // the Warning and Information rows.
        QCOMPARE(f.env.prompts.shown.last().title,
                 icono == Icon::Error ? QStringLiteral("Error") : QStringLiteral("Atención"));
        // Any row expecting stored waybills must complete; every row expecting none must report
        // Detenido, including the Warning cases.
        QCOMPARE(r, filas ? ImportarCP::Resultado::Completo : ImportarCP::Resultado::Detenido);
        // busyDepth 0 means every busy indicator shown during the import was also closed, on
        // failing paths too.
        QCOMPARE(f.env.prompts.busyDepth, 0);
        QCOMPARE(f.temp(), QStringList{QStringLiteral("tra.ini")});
        QCOMPARE(f.ticket(), Fixture::ticketGuardado());
        // The first status line names the extraction step, and the last is empty, which clears the
        // status after the import.
        QCOMPARE(f.estados.value(0), QStringLiteral("Importando %1 - Extrayendo datos...").arg(ruta));
        QCOMPARE(f.estados.last(), QString());
        // A file is stored as one ArchivosCP row with one CPxArchivo row per waybill, or not at
        // all.
        QCOMPARE(f.cuenta("ArchivosCP"), filas ? 1 : 0);
        QCOMPARE(f.cuenta("CPxArchivo"), filas);
        if (!filas)
            return;

        QStringList progreso;
        // Expected progress: one line per waybill, numbered by its first page, 4k+1. For 3
        // waybills that is 1, 5 and 9.
        for (int k = 0; k < filas; ++k)
            progreso << QStringLiteral("Importando %1 - Extrayendo códigos de barra CP %2...").arg(ruta).arg(4 * k + 1);
        QCOMPARE(f.estados.mid(1, filas), progreso);

        const Rows a = f.env.db().query(QStringLiteral("SELECT * FROM ArchivosCP"));
        QCOMPARE(a.value(0, QStringLiteral("ArchivoCPNombre")).toString(), QStringLiteral("cp.pdf"));
        QCOMPARE(a.value(0, QStringLiteral("ArchivoCPTitularID")).toLongLong(), f.titular);
        QCOMPARE(a.value(0, QStringLiteral("ArchivoCPModelo")).toString(), modelo);
        // Only the date part (the first 10 characters) is compared with today's ISO date.
        QCOMPARE(a.value(0, QStringLiteral("ArchivoCPFecha")).toString().left(10),
                 QDate::currentDate().toString(Qt::ISODate));
        const Rows c = f.env.db().query(QStringLiteral("SELECT * FROM CPxArchivo ORDER BY CPxArchivoID"));
        for (int k = 0; k < filas; ++k) {
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoArchivoCPID")), a.value(0, QStringLiteral("ArchivoCPID")));
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoCP")).toString(), pdf.numero(k));
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoCEE")).toString(), pdf.cee(k));
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoVENC")).toString(), QStringLiteral("31/12/2026"));
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoEstablecimiento")).toString(), establecimiento);
            // Estado and Procesada are checked as the values every newly imported row starts with.
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoEstado")).toInt(), -1);
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoProcesada")).toInt(), 0);
            // The strips as the page prints them: black bars on white, cut at (0, 9).
            QCOMPARE(desdePng(c.value(k, QStringLiteral("CPxArchivoImgCP"))), gris(tiraEsperada(pdf.numero(k), true)));
            QCOMPARE(desdePng(c.value(k, QStringLiteral("CPxArchivoImgCEE"))), gris(tiraEsperada(pdf.cee(k), false)));
        }
    }

    // The in-process reading gives what the tool chain gives: the producer line, the page count,
    // the text lines and, per waybill, the decoded texts and the strips pixel for pixel.
    void comoLasHerramientas_data()
    {
        // Each row changes the previous BlankPdf, so later rows inherit earlier settings unless
        // they are reset, as the form row resets the image kind.
        QTest::addColumn<BlankPdf>("pdf");
        BlankPdf p;
        p.waybills = 3;
        QTest::newRow("gris de 1 bit") << p;
        p.imagen = ImagenCodigo::Mascara;
        QTest::newRow("máscara") << p;
        p.imagen = ImagenCodigo::Gris;
        p.dibujo = Dibujo::EnFormulario;
        QTest::newRow("dentro de un formulario") << p;
        p.dibujo = Dibujo::Directo;
        p.imagen = ImagenCodigo::Mascara;
        p.establecimiento = QStringLiteral("98AB");
        p.renspaLine = -1;
        QTest::newRow("sin RENSPA, establecimiento con letras") << p;
    }

    void comoLasHerramientas()
    {
        QFETCH(BlankPdf, pdf);
        Fixture &f = *fx;
        const QString ruta = f.escribir(pdf);
        // Runs the external tool chain on the same file, using TEMP as its work folder. Any error
        // skips the case instead of failing it.
        const LecturaHerramientas h = leerConHerramientas(ruta, f.env.ctx.folders.temp);
        if (!h.error.isEmpty())
            QSKIP(qPrintable(QStringLiteral("herramientas no disponibles: ") + h.error));

        LectorPdf l(ruta);
        QCOMPARE(l.paginas(), h.paginas);
        QVERIFY(l.productorEs(QStringLiteral("FPDF 1.53")));
        QCOMPARE(h.primeraLineaInfo.simplified(), QStringLiteral("Producer: FPDF 1.53"));
        // Asking for 5 lines more than the tools produced shows the in-process reader yields no
        // extra lines beyond theirs.
        QCOMPARE(l.lineasTexto(int(h.lineas.size()) + 5), h.lineas);
        QCOMPARE(h.filas.size(), pdf.waybills);

        f.env.prompts.answer(true);
        // The import must store exactly the rows the tools decoded, in page order (CPxArchivoID
        // ascending).
        QCOMPARE(f.importar({ruta}), ImportarCP::Resultado::Completo);
        const Rows c = f.env.db().query(QStringLiteral("SELECT * FROM CPxArchivo ORDER BY CPxArchivoID"));
        QCOMPARE(c.size(), h.filas.size());
        for (int k = 0; k < c.size(); ++k) {
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoCP")).toString(), h.filas[k].numero);
            QCOMPARE(c.value(k, QStringLiteral("CPxArchivoCEE")).toString(), h.filas[k].cee);
            QCOMPARE(desdePng(c.value(k, QStringLiteral("CPxArchivoImgCP"))), gris(h.filas[k].tiraNumero));
            QCOMPARE(desdePng(c.value(k, QStringLiteral("CPxArchivoImgCEE"))), gris(h.filas[k].tiraCEE));
        }
        // The establishment stored for the first waybill must match what EscanearTexto finds in
        // the first 39 lines of the in-process text.
        QCOMPARE(EscanearTexto(l.lineasTexto(39)).establecimiento,
                 c.value(0, QStringLiteral("CPxArchivoEstablecimiento")).toString());
    }

    // A file the readers must repair still imports; what they reported goes to error.log.
    void archivoReparadoQuedaEnElRegistro()
    {
        Fixture &f = *fx;
        BlankPdf p;
        QByteArray bytes = p.build();
        // Everything from the last "startxref" on is replaced by an offset of 999. The file's
        // cross-reference table must then be rebuilt, and the import should still succeed.
        const int sx = int(bytes.lastIndexOf("startxref\n"));
        bytes.replace(sx, bytes.size() - sx, "startxref\n999\n%%EOF\n");
        const QString ruta = f.ruta(QStringLiteral("reparado.pdf"));
        QFile file(ruta);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The old log is removed first, so the check below can only pass on what this import
        // wrote.
        QFile::remove(f.env.ctx.folders.log + QStringLiteral("error.log"));
        f.env.prompts.answer(true);
        QCOMPARE(f.importar({ruta}), ImportarCP::Resultado::Completo);
        QCOMPARE(f.cuenta("CPxArchivo"), 1);
        QFile log(f.env.ctx.folders.log + QStringLiteral("error.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is read as Latin-1, and the check looks for the entry that names the read
        // command and the path.
        QVERIFY(QString::fromLatin1(log.readAll()).contains(QStringLiteral("Comando   : Lectura de ") + ruta));
    }

    void duplicado_data()
    {
        QTest::addColumn<bool>("continuar");
        QTest::newRow("Sí guarda un segundo archivo") << true;
        QTest::newRow("No termina sin guardar") << false;
    }

    void duplicado()
    {
        // continuar is the answer to the duplicate question on the second import of the same file.
        QFETCH(bool, continuar);
        Fixture &f = *fx;
        BlankPdf p;
        p.waybills = 2;
        const QString ruta = f.escribir(p);
        f.env.prompts.answer(true);
        QCOMPARE(f.importar({ruta}), ImportarCP::Resultado::Completo);
        // The first import's prompts are cleared and the ticket is written again, so the checks
        // below cover only the second import.
        f.env.prompts.clear();
        f.ponerTicket();

        // Two answers are queued in order: Yes to the confirmation, then continuar to the
        // duplicate question.
        f.env.prompts.answer(true);
        f.env.prompts.answer(continuar);
        const auto r = f.importar({ruta});
        const QString pregunta = QStringLiteral("La Carta de Porte fue importada con anterioridad. ¿Desea continuar?");
        QCOMPARE(f.env.prompts.texts(), continuar ? QStringList({kConfirma.arg(ruta), pregunta, kFinal.arg(ruta)})
                                                  : QStringList({kConfirma.arg(ruta), pregunta}));
        // The duplicate question is a yes/no prompt; kind "yesno" is what the scripted prompts
        // recorded for it.
        QCOMPARE(f.env.prompts.shown.at(1).kind, QStringLiteral("yesno"));
        QCOMPARE(r, continuar ? ImportarCP::Resultado::Completo : ImportarCP::Resultado::Cancelado);
        QCOMPARE(f.cuenta("ArchivosCP"), continuar ? 2 : 1);
        // Saying Yes stores a second file row with its own 2 waybills: 2 file rows and 4 waybill
        // rows. Saying No leaves the first import's 1 and 2.
        QCOMPARE(f.cuenta("CPxArchivo"), continuar ? 4 : 2);
        QCOMPARE(f.temp(), QStringList{QStringLiteral("tra.ini")});
        QCOMPARE(f.ticket(), Fixture::ticketGuardado());
    }

    // Several files: one question, files before a stop stay, the stop ends the rest.
    void variosArchivos()
    {
        Fixture &f = *fx;
        BlankPdf a, b, c;
        // b fails the producer check, which stops the batch. c comes after it and is never read,
        // even though it is a valid file.
        b.producer = QStringLiteral("Otro");
        // c's own CEE base keeps its waybills from being duplicates of a's. In the second run,
        // only a is the duplicate.
        c.ceeBase = QStringLiteral("7999999999");
        const QStringList rutas{f.escribir(a, QStringLiteral("a.pdf")), f.escribir(b, QStringLiteral("b.pdf")),
                                f.escribir(c, QStringLiteral("c.pdf"))};
        f.env.prompts.answer(true);
        QCOMPARE(f.importar(rutas), ImportarCP::Resultado::Detenido);
        QCOMPARE(f.env.prompts.texts(),
                 QStringList({QStringLiteral("¿Confirma la importación de las cartas de porte seleccionadas?"),
                              QStringLiteral("El PDF ha sido modificado. No se puede procesar")}));
        QCOMPARE(f.env.db().query(QStringLiteral("SELECT ArchivoCPNombre FROM ArchivosCP")).rows,
                 QVector<QVariantList>({{QStringLiteral("a.pdf")}}));

        f.env.prompts.clear();
        f.env.prompts.answer(true);
        // Only the confirmation is answered. c is stored first, then the duplicate question for a
        // finds no answer and takes No, so the result is Cancelado.
        QCOMPARE(f.importar({rutas[2], rutas[0]}), ImportarCP::Resultado::Cancelado);
        QCOMPARE(f.env.prompts.texts(),
                 QStringList({QStringLiteral("¿Confirma la importación de las cartas de porte seleccionadas?"),
                              QStringLiteral("La Carta de Porte fue importada con anterioridad. ¿Desea continuar?")}));
        QCOMPARE(f.cuenta("ArchivosCP"), 2); // c.pdf stored; the duplicate a.pdf refused by default No
    }

    // The same file imported by another connection between this import's first check and its
    // write: the check inside the write transaction finds it, the question comes, nothing is stored twice.
    void mismoArchivoEnOtraConexion()
    {
        Fixture &f = *fx;
        BlankPdf p;
        p.waybills = 2;
        const QString ruta = f.escribir(p);
        ImportarCP imp(f.env.ctx);
        bool hecho = false;
        // The hook runs before this import writes. std::exchange returns the old flag, so only the
        // first call runs the competing import and any later call returns at once.
        imp.antesDeGuardar = [&] {
            if (std::exchange(hecho, true))
                return;
            // The second context copies the first one but has its own prompts and its own Td
            // connected anew. The competing import is stored through a different connection.
            AppContext ctx2 = f.env.ctx;
            ScriptedPrompts p2;
            ctx2.prompts = &p2;
            Td td2(ctx2);
            ctx2.td = &td2;
            QVERIFY(td2.ConectarBase());
            ImportarCP otra(ctx2);
            // confirmar = false lets the competing import run without a scripted confirmation,
            // since p2 has no answers queued.
            otra.confirmar = false;
            QCOMPARE(otra.importar({f.titular, kTitular}, {ruta}), ImportarCP::Resultado::Completo);
        };
        f.env.prompts.answer(true);
        // The first import passed its earlier duplicate check, but the check in the write
        // transaction finds the other connection's rows. The unanswered question takes No, so the
        // result is Cancelado.
        QCOMPARE(imp.importar({f.titular, kTitular}, {ruta}), ImportarCP::Resultado::Cancelado);
        QVERIFY(hecho);
        QCOMPARE(f.env.prompts.texts(),
                 QStringList({kConfirma.arg(ruta),
                              QStringLiteral("La Carta de Porte fue importada con anterioridad. ¿Desea continuar?")}));
        QCOMPARE(f.cuenta("ArchivosCP"), 1);
        // Only the competing import's file row and its 2 waybills exist.
        QCOMPARE(f.cuenta("CPxArchivo"), 2);
    }

    // Two processes import one file at once: it is stored once, the other is told.
    void mismoArchivoEnDosProcesos()
    {
        // TOLVEX_BIN_DIR comes from the build. When the executable is missing, the case is skipped
        // instead of failed.
        if (!QFile::exists(QStringLiteral(TOLVEX_BIN_DIR "/tolvex")))
            QSKIP("the program is not built");
        Fixture &f = *fx;
        BlankPdf p;
        // Twenty waybills make each import long enough for the two processes to overlap.
        p.waybills = 20;
        const QString ruta = f.escribir(p);
        QProcess a, b;
        for (QProcess *proc : {&a, &b}) {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            // Both processes get the test's data folder through TOLVEX_DATA_DIR, so they share
            // this case's database.
            e.insert(QStringLiteral("TOLVEX_DATA_DIR"), f.env.dataDir());
            proc->setProcessEnvironment(e);
            proc->start(QStringLiteral(TOLVEX_BIN_DIR "/tolvex"),
                        {QStringLiteral("importar"), QStringLiteral("--titular"), kCuit, ruta});
        }
        QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
        // Exactly one process must exit with 0; the other must exit with a non-zero code.
        QCOMPARE(QList<int>({a.exitCode(), b.exitCode()}).count(0), 1);
        // The stderr of the process that failed must show the duplicate question answered No.
        const QString err = QString::fromUtf8((a.exitCode() ? a : b).readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("La Carta de Porte fue importada con anterioridad. ¿Desea continuar? No")),
                 qPrintable(err));
        QCOMPARE(f.cuenta("ArchivosCP"), 1);
        QCOMPARE(f.cuenta("CPxArchivo"), 20);
    }

    // A pipe or a folder given as the PDF is refused at once; a file cut short while it is read is
    // an ordinary error that names it.
    void entradaQueNoEsUnArchivo()
    {
        Fixture &f = *fx;
        const QString tuberia = f.ruta(QStringLiteral("tuberia.pdf"));
        // A FIFO named like a PDF is created for the first case, where the import must refuse it.
        // Nothing ever writes to it.
        QVERIFY(::mkfifo(QFile::encodeName(tuberia).constData(), 0600) == 0);
        const QString carpeta = f.ruta(QStringLiteral("carpeta.pdf"));
        QVERIFY(QDir().mkpath(carpeta));
        f.env.prompts.answer(true);
        // Both the FIFO and the folder are refused before reading, with a reason that names the
        // kind of entry.
        QCOMPARE(f.importar({tuberia}), ImportarCP::Resultado::Detenido);
        QCOMPARE(f.env.prompts.texts().last(),
                 kFallo.arg(tuberia, QStringLiteral("no es un archivo común (es un dispositivo o una tubería)")));
        f.env.prompts.answer(true);
        QCOMPARE(f.importar({carpeta}), ImportarCP::Resultado::Detenido);
        QCOMPARE(f.env.prompts.texts().last(), kFallo.arg(carpeta, QStringLiteral("es una carpeta, no un archivo")));

        BlankPdf p;
        p.waybills = 3;
        const QString ruta = f.escribir(p);
        ImportarCP imp(f.env.ctx);
        // The hook runs after the pages have been read and before anything is stored. Cutting the
        // file to 600 bytes at that point must give LectorPdf's "changed" reason.
        imp.antesDeGuardar = [&] { QVERIFY(QFile::resize(ruta, 600)); };
        f.env.prompts.answer(true);
        QCOMPARE(imp.importar({f.titular, kTitular}, {ruta}), ImportarCP::Resultado::Detenido);
        QCOMPARE(f.env.prompts.texts().last(), kFallo.arg(ruta, LectorPdf::motivoCambiado()));
        // The late failure stores nothing: no ArchivosCP row remains.
        QCOMPARE(f.cuenta("ArchivosCP"), 0);
    }

    // A file that fails past its first waybill takes its own file row with it, not the earlier file's.
    void segundoArchivoFallaEnLaPagina5()
    {
        Fixture &f = *fx;
        BlankPdf a, b;
        a.waybills = b.waybills = 2;
        // b's own CEE base and first number keep it from being a duplicate of a. Its failure then
        // comes only from the missing codes on page 5.
        b.ceeBase = QStringLiteral("7888888888");
        b.primerNumero = 22345678;
        // Page 5 is b's second waybill's first page, so b's first waybill is already read when the
        // failure comes.
        b.paginaSinCodigos = 5;
        const QStringList rutas{f.escribir(a, QStringLiteral("a.pdf")), f.escribir(b, QStringLiteral("b.pdf"))};
        f.env.prompts.answer(true);
        QCOMPARE(f.importar(rutas), ImportarCP::Resultado::Detenido);
        QCOMPARE(f.env.prompts.texts().last(),
                 kFallo.arg(rutas[1], QStringLiteral("no se pudo leer el código de barras del número de la página 5")));
        QCOMPARE(f.env.db().query(QStringLiteral("SELECT ArchivoCPNombre FROM ArchivosCP")).rows,
                 QVector<QVariantList>({{QStringLiteral("a.pdf")}}));
        // a.pdf's two waybills remain attached to a.pdf's own row, and no rows of b.pdf remain.
        QCOMPARE(f.env.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM CPxArchivo JOIN ArchivosCP ON "
                                            "CPxArchivoArchivoCPID = ArchivoCPID WHERE ArchivoCPNombre = 'a.pdf'"))
                     .toInt(),
                 2);
        QCOMPARE(f.cuenta("CPxArchivo"), 2);
    }

    // Several files, all good: one question, every file stored, the closing message for a batch.
    void variosArchivosCompletos()
    {
        Fixture &f = *fx;
        BlankPdf a, b;
        // These changes make b's waybill numbers differ from a's, so the batch holds no duplicate.
        b.ceeBase = QStringLiteral("7888888888");
        b.primerNumero = 22345678;
        const QStringList rutas{f.escribir(a, QStringLiteral("a.pdf")), f.escribir(b, QStringLiteral("b.pdf"))};
        f.env.prompts.answer(true);
        QCOMPARE(f.importar(rutas), ImportarCP::Resultado::Completo);
        // With more than one file, both the confirmation and the closing message use the plural
        // forms, and there is no per-file closing message.
        QCOMPARE(f.env.prompts.texts(),
                 QStringList({QStringLiteral("¿Confirma la importación de las cartas de porte seleccionadas?"),
                              QStringLiteral("Importación de archivos finalizada.")}));
        QCOMPARE(f.env.prompts.shown.last().icon, Icon::Information);
        QCOMPARE(f.env.db().query(QStringLiteral("SELECT ArchivoCPNombre FROM ArchivosCP ORDER BY ArchivoCPID")).rows,
                 QVector<QVariantList>({{QStringLiteral("a.pdf")}, {QStringLiteral("b.pdf")}}));
        QCOMPARE(f.cuenta("CPxArchivo"), 2);
    }

    void antesDeImportar()
    {
        Fixture &f = *fx;
        // The same ImportarCP object is reused for three calls, each of which stops at a different
        // step before any file is read.
        ImportarCP imp(f.env.ctx);
        // No holder chosen.
        QCOMPARE(imp.importar({-1, QStringLiteral("Todos")}), ImportarCP::Resultado::SinTitular);
        QCOMPARE(f.env.prompts.texts(),
                 QStringList{QStringLiteral("Por favor, seleccione el titular de la carta de porte a importar")});
        QCOMPARE(f.env.prompts.shown.last().icon, Icon::Information);

        // The dialog, cancelled.
        f.env.prompts.clear();
        // With no file list, importar opens the file dialog. No answer is queued, so it is
        // cancelled, and the dialog is the only prompt.
        QCOMPARE(imp.importar({f.titular, kTitular}), ImportarCP::Resultado::Cancelado);
        QCOMPARE(f.env.prompts.shown.size(), 1);
        const FileDialog d = f.env.prompts.shown.first().dialog;
        QCOMPARE(d.title, QStringLiteral("Seleccione el archivo de Cartas de Porte"));
        // The filter gives the description and the pattern, separated by "|".
        QCOMPARE(d.filter, QStringLiteral("Archivos de Cartas de Porte (*.pdf)|*.pdf"));
        QCOMPARE(d.defaultExt, QStringLiteral("pdf"));

        // Files chosen, confirmation answered No.
        f.env.prompts.clear();
        const QString ruta = f.escribir(BlankPdf());
        // The dialog's answer is the file list, queued before the No for the confirmation, in the
        // order the prompts are asked.
        f.env.prompts.answer(QStringList{ruta});
        f.env.prompts.answer(false);
        QCOMPARE(imp.importar({f.titular, kTitular}), ImportarCP::Resultado::Cancelado);
        // The confirmation is the second prompt, after the dialog, and its title is "Confirme".
        QCOMPARE(f.env.prompts.shown.at(1).title, QStringLiteral("Confirme"));
        QCOMPARE(f.cuenta("ArchivosCP"), 0);
    }

    void escanearTexto_data()
    {
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<QString>("vencimiento");
        QTest::addColumn<QString>("establecimiento");

        const QString venc = QStringLiteral("Número de autorización Vencimiento: 30/06/2027 resto");
        QTest::newRow("campos") << QStringList{QStringLiteral("20123456786 Titular"), venc,
                                               QStringLiteral("Establecimiento 004711 Planta")}
                                << kCuit << "30/06/2027"
                                << "004711";
        // When a line gives a valid CUIT at its start, it replaces an earlier one. No expiry line
        // gives an empty expiry, and no establishment gives "0".
        QTest::newRow("una línea posterior reemplaza")
            << QStringList{QStringLiteral("20123456786"), QStringLiteral("30712345671 otro")} << kCuitOtro << ""
            << "0";
        // The wrong check digit makes the eleven digits no CUIT at all.
        QTest::newRow("dígito verificador inválido") << QStringList{QStringLiteral("20123456787")} << ""
                                                     << ""
                                                     << "0";
        // Twelve digits are not read as a CUIT followed by one more digit.
        QTest::newRow("doce dígitos no es CUIT") << QStringList{QStringLiteral("201234567861")} << ""
                                                 << ""
                                                 << "0";
        // A CUIT is taken only when it begins the line.
        QTest::newRow("CUIT que no empieza la línea") << QStringList{QStringLiteral("CUIT 20123456786")} << ""
                                                      << ""
                                                      << "0";
        // A short digit run is kept as it is, "12", and the blanks and text after it are dropped.
        QTest::newRow("establecimiento corto con blancos")
            << QStringList{QStringLiteral("Establecimiento 12    x")} << ""
            << ""
            << "12";
        // At most six digits are kept, as in the importar row with seven digits.
        QTest::newRow("establecimiento de siete cifras: seis")
            << QStringList{QStringLiteral("Establecimiento 1234567")} << ""
            << ""
            << "123456";
        QTest::newRow("establecimiento seguido de una letra")
            << QStringList{QStringLiteral("Establecimiento 123456X")} << ""
            << ""
            << "123456";
        // Thirty-nine fillers put the CUIT and expiry on the 40th and 41st lines, which are not
        // read, so every field is at its empty default.
        QStringList largo(39, QStringLiteral("relleno"));
        largo << QStringLiteral("20123456786") << venc;
        QTest::newRow("nada después de la línea 39") << largo << ""
                                                     << ""
                                                     << "0";
        // The expiry sits on the 39th line and is read. The establishment and CUIT come after it
        // and are not.
        QStringList justo(38, QStringLiteral("relleno"));
        justo << venc << QStringLiteral("Establecimiento 004711") << QStringLiteral("20123456786");
        QTest::newRow("la línea 39 se lee, la 40 no") << justo << ""
                                                      << "30/06/2027"
                                                      << "0";
    }

    void escanearTexto()
    {
        QFETCH(QStringList, lineas);
        QFETCH(QString, cuit);
        QFETCH(QString, vencimiento);
        QFETCH(QString, establecimiento);
        const DatosTexto d = EscanearTexto(lineas);
        QCOMPARE(d.cuit, cuit);
        QCOMPARE(d.vencimiento, vencimiento);
        QCOMPARE(d.establecimiento, establecimiento);
    }

    void grises_data()
    {
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<int>("gris");
        QTest::newRow("blanco") << qRgb(255, 255, 255) << 255;
        QTest::newRow("negro") << qRgb(0, 0, 0) << 0;
        // Grey is 0.30 R + 0.59 G + 0.11 B, and exact halves round to the even neighbour. For
        // example, 0.30*5 = 1.5 rounds up to 2, and 0.59*2 + 0.11*12 = 2.5 rounds down to 2.
        QTest::newRow("1,5 sube al par") << qRgb(5, 0, 0) << 2;
        QTest::newRow("2,5 baja al par") << qRgb(0, 2, 12) << 2;
        QTest::newRow("16,5 baja al par") << qRgb(0, 0, 150) << 16;
        // 0.59*131 + 0.11*211 = 77.29 + 23.21 = 100.5, which rounds to the even 100.
        QTest::newRow("100,5 baja al par") << qRgb(0, 131, 211) << 100;
        QTest::newRow("252,5 baja al par") << qRgb(249, 254, 254) << 252;
        // 0.59*5 + 0.11*5 = 2.95 + 0.55 = 3.5, which rounds up to the even 4.
        QTest::newRow("3,5 sube al par") << qRgb(0, 5, 5) << 4;
        QTest::newRow("pesos de cada color") << qRgb(100, 0, 0) << 30;
        QTest::newRow("verde") << qRgb(0, 100, 0) << 59;
    }

    void grises()
    {
        QFETCH(QRgb, color);
        QFETCH(int, gris);
        QImage img(3, 2, QImage::Format_RGB32);
        img.fill(color);
        // The result holds one grey byte per pixel, row by row with no padding: 3x2 gives 6 bytes,
        // and index 5 is the last pixel.
        const QByteArray g = grisesParaCodigo(img);
        QCOMPARE(g.size(), 6);
        QCOMPARE(int(uchar(g.at(5))), gris);
        // A two-colour picture (how the strips come out of the PDF) gets the same grey.
        for (const QImage::Format f : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
            // A width of 11 does not fill whole bytes, so each packed row ends in padding. Both
            // bit orders must still give one byte per pixel.
            QImage mono(11, 2, f);
            mono.setColorTable({qRgb(255, 255, 255), color});
            mono.fill(0);
            // Only row 1, column 9 uses the second colour. Its byte is at 11 + 9, its neighbour at
            // 11 + 8 stays white, and so does the end of row 0, at index 10.
            mono.setPixel(9, 1, 1);
            const QByteArray m = grisesParaCodigo(mono);
            QCOMPARE(m.size(), 22);
            QCOMPARE(int(uchar(m.at(11 + 9))), gris);
            QCOMPARE(int(uchar(m.at(11 + 8))), 255);
            QCOMPARE(int(uchar(m.at(10))), 255);
        }
    }

    void leerCodigoBarras()
    {
        QCOMPARE(LeerCodigoBarras(tiraEsperada(QStringLiteral("000412345678"), true)),
                 QStringList{QStringLiteral("000412345678")});
        // barras39 builds a second kind of strip, and it decodes too.
        QCOMPARE(LeerCodigoBarras(barras39(QStringLiteral("1234"), 380, 40, 20, 0, 40)),
                 QStringList{QStringLiteral("1234")});
        // Printed the wrong way round (white bars on black) the strip does not read.
        QImage inv = tiraEsperada(QStringLiteral("000412345678"), true);
        // Inverting the same strip gives white bars on black, and it must decode to nothing.
        inv.invertPixels();
        QCOMPARE(LeerCodigoBarras(inv), QStringList());
        QImage blanco(335, 40, QImage::Format_Grayscale8);
        blanco.fill(255);
        QCOMPARE(LeerCodigoBarras(blanco), QStringList());
        // A blank strip and a null image both give an empty list, not an error.
        QCOMPARE(LeerCodigoBarras(QImage()), QStringList());
    }

    // The strips' reader scans a band of rows first, then every row, then the whole picture: it
    // reads what the full scan reads, wherever the bars are.
    void leerCodigoBarrasPorFilas()
    {
        for (const QString &n : {QStringLiteral("000412345678"), QStringLiteral("123456789012")}) {
            // The CEE strip's text is the number plus two digits, and false selects the CEE form
            // of tiraEsperada.
            const QImage num = tiraEsperada(n, true), cee = tiraEsperada(n + QStringLiteral("12"), false);
            QCOMPARE(LeerCodigoBarrasPorFilas(num), LeerCodigoBarras(num));
            QCOMPARE(LeerCodigoBarrasPorFilas(num), QStringList{n});
            QCOMPARE(LeerCodigoBarrasPorFilas(cee), QStringList{n + QStringLiteral("12")});
        }
        // Bars only in the top rows: the middle band is blank, the scan of every row reads them.
        const QImage arriba = barrasI25(QStringLiteral("000412345678"), 335, 40, 20, 0, 8);
        // Bars only in the top rows leave the middle band blank. Reading every row still finds
        // them, before the whole-picture scan would be needed.
        QCOMPARE(LeerCodigoBarrasPorFilas(arriba), QStringList{QStringLiteral("000412345678")});
        // Bars lying down are read only down the columns: the full scan.
        const QImage acostada = tiraEsperada(QStringLiteral("000412345678"), true).transformed(QTransform().rotate(90));
        // After a 90-degree turn the bars run across the rows. Only the whole-picture scan reads
        // them, and both readers must still give the code.
        QCOMPARE(LeerCodigoBarras(acostada), QStringList{QStringLiteral("000412345678")});
        QCOMPARE(LeerCodigoBarrasPorFilas(acostada), QStringList{QStringLiteral("000412345678")});
        QImage blanco(335, 40, QImage::Format_Mono);
        // In Format_Mono, index 1 of the default colour table is white, so fill(1) makes a blank
        // strip.
        blanco.fill(1);
        QCOMPARE(LeerCodigoBarrasPorFilas(blanco), QStringList());
        QCOMPARE(LeerCodigoBarrasPorFilas(QImage()), QStringList());
    }

    void recorte()
    {
        QImage img(100, 20, QImage::Format_Grayscale8);
        img.fill(0);
        // The strip asked for is 335x40 at (0, 9), but the 100x20 image holds only 100x11 from
        // that point, and the result is cut to fit.
        QCOMPARE(recortarTira(img, 335, 40, 0, 9).size(), QSize(100, 11)); // cut to the picture
        // A start row of 25 is below a 20-row image, so the result is a null image.
        QVERIFY(recortarTira(img, 335, 40, 0, 25).isNull());
        // A bilevel strip: the same pixels as the general copy, from a byte boundary or not.
        QImage mono = barrasI25(QStringLiteral("000412345678"), 400, 60, 20, 6, 50);
        mono = mono.convertToFormat(QImage::Format_Mono);
        // The columns 0 and 8 start on a byte boundary of the packed rows; column 3 does not. Each
        // result must keep Format_Mono and have the pixels that copy() gives.
        for (const int x : {0, 8, 3}) {
            const QImage t = recortarTira(mono, 335, 40, x, 9);
            QCOMPARE(t.format(), QImage::Format_Mono);
            QCOMPARE(t.convertToFormat(QImage::Format_Grayscale8),
                     mono.copy(x, 9, 335, 40).convertToFormat(QImage::Format_Grayscale8));
        }
        // From column 80 of a 400-pixel-wide image, only 320 columns are left, so the width is cut
        // from 335 to 320.
        QCOMPARE(recortarTira(mono, 335, 40, 80, 9).size(), QSize(320, 40));
    }

    // tolvex importar: the holder by CUIT or the main window's, --si for the questions, exit status.
    void lineaDeComandos()
    {
        Fixture &f = *fx;
        BlankPdf p;
        p.waybills = 2;
        const QString ruta = f.escribir(p);
        // runCommandLine finds the database through TOLVEX_DATA_DIR. The variable is removed at
        // the end so later cases are not affected.
        qputenv("TOLVEX_DATA_DIR", f.env.dataDir().toLocal8Bit());
        auto run = [](QStringList a) {
            return runCommandLine(QStringList{QStringLiteral("tolvex"), QStringLiteral("importar")} + a);
        };

        // Exit code 2 is for malformed use: no arguments, --titular with no value, or a CUIT with
        // a wrong check digit.
        QCOMPARE(run({}), 2);
        QCOMPARE(run({QStringLiteral("--titular")}), 2);
        QCOMPARE(run({QStringLiteral("--titular"), QStringLiteral("20-12345678-7"), ruta}), 2);
        // A well-formed CUIT with no registered holder exits with 1. So does a CUIT whose holder
        // does not own the file, and neither stores a file row.
        QCOMPARE(run({QStringLiteral("--titular"), kCuitDesconocido, ruta}), 1);
        QCOMPARE(run({QStringLiteral("--titular"), kCuitOtro, ruta}), 1); // the file is another holder's
        QCOMPARE(f.cuenta("ArchivosCP"), 0);

        // The same holder's CUIT is accepted both without dashes and, further down, with dashes.
        QCOMPARE(run({QStringLiteral("--titular"), QStringLiteral("20123456786"), ruta}), 0);
        QCOMPARE(f.cuenta("CPxArchivo"), 2);
        // Without --si, the duplicate question is answered No, which gives exit code 1 and adds no
        // file row.
        QCOMPARE(run({QStringLiteral("--titular"), kCuit, ruta}), 1); // duplicate: answered No
        QCOMPARE(f.cuenta("ArchivosCP"), 1);

        // Without --titular, the holder chosen in the main window.
        f.env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular = ?"), {QStringLiteral("Todos")});
        QCOMPARE(run({QStringLiteral("--si"), ruta}), 1);
        f.env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular = ?"), {kTitular});
        // With --si, the duplicate question is answered Yes, so a second file row is stored and
        // the command exits with 0.
        QCOMPARE(run({QStringLiteral("--si"), ruta}), 0);
        QCOMPARE(f.cuenta("ArchivosCP"), 2);
        // This case wrote no ticket, and init emptied TEMP, so TEMP must be left with no files at
        // all.
        QCOMPARE(f.temp(), QStringList());
        qunsetenv("TOLVEX_DATA_DIR");
    }
};

// QTEST_GUILESS_MAIN runs the cases without a GUI application. The included moc file holds the
// meta-object code that TestImport's Q_OBJECT needs.
QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
