// Issuing a waybill end to end, offscreen: the checks and questions in their order, the save
// dialog and remembered folder, one four-page PDF or four separate files read back with poppler,
// the store, the refusals that write and store nothing, the preview, the editor's buttons and
// the reprint command.
#include "support/pdftexto.h"
#include "support/testenv.h"

#include "version.h"
#include "waybill/editorcp.h"
#include "waybill/emisioncp.h"
#include "waybill/grabarcp.h"
#include "waybill/reimpresioncp.h"
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfvistapreviacp.h"

#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Copy titles in page order for one issued PDF. Separate sheets reuse them in file names: choosing
// Lote.pdf gives "Lote EMISOR.pdf", "Lote TRANSPORTISTA.pdf" and so on.
const QString kTitulos[4] = {QStringLiteral("EMISOR"), QStringLiteral("TRANSPORTISTA"), QStringLiteral("DESTINATARIO"),
                             QStringLiteral("INSTALACION DESTINO")};

// Small grayscale PNG, white with one black bar. It is stored as both the waybill and CEE image of
// the blank, and its content is never checked.
QByteArray png()
{
    QImage img(120, 30, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter(&img).fillRect(10, 2, 100, 20, Qt::black);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The copy title printed on each page, read from its box.
QStringList titulosImpresos(const PdfLeido &pdf)
{
    // The title box from the layout, widened by 1 mm on each side so words touching its border
    // still count.
    const QRectF caja = repCP().cajaDe(QStringLiteral("HOJA_TITULO"))->mm.adjusted(-1, -1, 1, 1);
    QStringList out;
    // One string per page: the words whose rectangles lie inside the box, joined by single spaces.
    // A page with no such word yields an empty string, so the page count is kept.
    for (const auto &ws : pdf.palabras) {
        QStringList t;
        for (const PalabraPdf &w : ws)
            if (caja.contains(w.mm))
                t.append(w.texto);
        out.append(t.join(QLatin1Char(' ')));
    }
    return out;
}

// Fresh data folder and output folder per test. The ids stay -1 if env.open() fails, because the
// constructor then returns before inserting anything. Tests relying on them fail on their later
// checks rather than here.
struct Fixture {
    TestEnv env;
    QTemporaryDir salida;
    qint64 titular = -1, archivo = -1, blanco = -1, campo = -1, puerto = -1;

    Fixture()
    {
        if (!env.open())
            return;
        Db &db = env.db();
        // The holder also becomes the context's current holder, so issuing files the waybill under
        // it.
        titular = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        env.ctx.nTitular = titular;
        // One imported file for this holder with one blank waybill. CPxArchivoProcesada starts at
        // 0 (unused), and usado() watches it change.
        db.exec(QStringLiteral(
                    "INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) "
                    "VALUES ('lote.pdf', '2021-05-01', ?, '201707')"),
                {titular});
        archivo = db.lastInsertId();
        db.exec(QStringLiteral(
                    "INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, "
                    "CPxArchivoImgCP, CPxArchivoImgCEE, CPxArchivoEstablecimiento, CPxArchivoProcesada, "
                    "CPxArchivoEstado) VALUES (?, '000012345678', '71234567890123', '31/12/2021', ?, ?, '0', 0, -1)"),
                {archivo, png(), png()});
        blanco = db.lastInsertId();
        // One row per party table, each named "Parte " plus its variable, for example "Parte
        // TRANSPORTISTA". completo() fills the same names and CUIT, so every party can be found.
        for (const DefParte &p : defPartes())
            db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, '20-12345678-6')")
                        .arg(QLatin1String(p.tabla), QLatin1String(p.nombre), QLatin1String(p.cuit)),
                    {QStringLiteral("Parte ") + QLatin1String(p.variable)});
        db.exec(QStringLiteral("INSERT INTO Pagadores (PagadorNombre) VALUES ('Paga Todo')"));
        db.exec(QStringLiteral(
            "INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaRENSPA) VALUES ('Campo La Loma', "
            "'01.001.0.00001/01')"));
        campo = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre) VALUES ('Puerto Quequen')"));
        puerto = db.lastInsertId();
    }

    // Values with every box the missing-data check looks at filled in. Tests clear one field to
    // raise a single item. The weights agree: 30000 gross minus 12000 tare is 18000 net. The rates
    // use a decimal comma, read under the es-AR locale from initTestCase: "1500,50" is stored as
    // 1500.5.
    ValoresCP completo() const
    {
        ValoresCP v;
        v.cmbCPNumero = QStringLiteral("000012345678");
        v.cpxArchivoID = blanco;
        v.dtpFecha = QDate(2021, 3, 7);
        v.edtCTG = QStringLiteral("10234567");
        v.edtTitular = QStringLiteral("Agro Sur SA");
        v.edtCUIT_Titular = QStringLiteral("30-70000000-7");
        for (const DefParte &p : defPartes())
            v.parte(p.parte) = {QStringLiteral("Parte ") + QLatin1String(p.variable), QStringLiteral("20-12345678-6")};
        v.cmbGrano = QStringLiteral("Soja");
        v.cmbTipo = QStringLiteral("Grano");
        v.edtCosecha = QStringLiteral("2020/2021");
        v.edtContrato = QStringLiteral("Sin contrato");
        v.edtPesoBruto = QStringLiteral("30000");
        v.edtPesoTara = QStringLiteral("12000");
        v.edtPesoNeto = QStringLiteral("18000");
        v.procedenciaKey = campo;
        // Both the combo text and the memo carry the place name, paired with the key of the row
        // the fixture inserted.
        v.cmbDireccionProcedenciaQ = v.memProcedencia = QStringLiteral("Campo La Loma");
        v.destinoKey = puerto;
        v.cmbDireccionDestinoQ = v.memDestino = QStringLiteral("Puerto Quequen");
        v.cmbPagador = QStringLiteral("Paga Todo");
        v.edtCamion = QStringLiteral("AB123CD");
        v.edtAcoplado = QStringLiteral("ABC123");
        v.edtKm = QStringLiteral("350");
        v.edtTarifa = QStringLiteral("1500,50");
        v.edtTarRef = QStringLiteral("1420,00");
        return v;
    }

    // Path inside the temporary output folder, which starts empty, so file counts there are exact.
    QString ruta(const QString &nombre) const { return QDir(salida.path()).filePath(nombre); }
    int filasCP() { return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CP")).toInt(); }
    // True once issuing has marked the fixture's blank as processed.
    bool usado()
    {
        return env.db()
            .scalar(QStringLiteral("SELECT CPxArchivoProcesada FROM CPxArchivo WHERE CPxArchivoID=?"), {blanco})
            .toBool();
    }
    // File names offered by each save dialog that was shown. Its size tells how many times the
    // dialog appeared.
    QStringList dialogos() const
    {
        QStringList out;
        for (const Shown &s : env.prompts.shown)
            if (s.kind == QLatin1String("save"))
                out.append(s.dialog.fileName);
        return out;
    }
};

// Expected confirmation text. For separadas = true it reads "...Se creará un PDF en hojas
// separadas con los datos ingresados"; otherwise that phrase is absent.
QString confirmacion(bool separadas)
{
    return QStringLiteral("¿Confirma la emisión de la Carta de Porte? Se creará un PDF ") +
           (separadas ? QStringLiteral("en hojas separadas ") : QString()) + QStringLiteral("con los datos ingresados");
}

} // namespace

class TestIssue : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void unPdfDeCuatroPaginas();
    void hojasSeparadas();
    void todasLasListasVacias();
    void faltantesNoVuelveAlEditor();
    void faltaUnSoloDato_data();
    void faltaUnSoloDato();
    void patentes_data();
    void patentes();
    void sinNumero();
    void archivoExistente();
    void carpetaRecordada_data();
    void carpetaRecordada();
    void cancelarDialogo();
    void pdfQueNoSePuedeEscribir();
    void tarifaIlegibleAntesDeEscribir();
    void nadaQuedaSiNoSeGuarda();
    void ctgLuegoEmisionActualizaUnaFila();
    void vistaPrevia();
    void botonesDelEditor();
    void ventanaVistaPrevia();
    void reimpresion();
    void reimpresionDesdeElPrograma();

  private:
    // Folder that QSettings is pointed at for both formats, so the remembered save folder never
    // lands in the real user settings.
    QTemporaryDir settingsDir_;
};

void TestIssue::initTestCase()
{
    // Spanish (Argentina) locale, so numbers written with a decimal comma parse and print the way
    // the tests expect.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

// Clears the settings before every test, so a SAVE folder remembered by one test cannot change the
// dialog directory seen by another.
void TestIssue::init() { QSettings(QStringLiteral("Surcanda"), QStringLiteral("Tolvex")).clear(); }

// Answers in order: Yes to the confirmation, the path to the save dialog, No to opening the PDF.
// The test checks the prompt texts and dialog fields. It then reads the PDF back for four pages
// with the four titles, the carrier name and the rate. One CP row must exist, the blank must be
// used, and the folder must be remembered.
void TestIssue::unPdfDeCuatroPaginas()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    const QString ruta = f.ruta(QStringLiteral("CP000012345678.pdf"));
    p.answer(true);  // confirmation
    p.answer(ruta);  // save dialog
    p.answer(false); // do not open it
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(f.completo()), EmisionCP::Resultado::Emitido);

    // Exactly three prompts: confirmation, save dialog, and the question to open the new PDF.
    QCOMPARE(p.shown.size(), 3);
    QCOMPARE(p.shown[0].text, confirmacion(false));
    QCOMPARE(p.shown[0].title, QStringLiteral("Atención"));
    const FileDialog &d = p.shown[1].dialog;
    QCOMPARE(d.title, QStringLiteral("Guardar carta de porte"));
    QCOMPARE(d.filter, QStringLiteral("Adobe Acrobat|*.pdf"));
    QCOMPARE(d.defaultExt, QStringLiteral("pdf"));
    QCOMPARE(d.fileName, QStringLiteral("CP000012345678.pdf"));
    QCOMPARE(p.shown[2].text, QStringLiteral("Se ha generado el PDF con la Carta de Porte en ") + ruta +
                                  QStringLiteral(", desea abrirla ahora?"));
    QVERIFY(p.opened.isEmpty());
    // Zero means every busy state entered during issuing was left again.
    QCOMPARE(p.busyDepth, 0);

    const PdfLeido pdf = leerPdfArchivo(ruta);
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.paginas(), 4);
    QCOMPARE(titulosImpresos(pdf), QStringList(std::begin(kTitulos), std::end(kTitulos)));
    for (const QString &t : pdf.textos) {
        QVERIFY(t.contains(QStringLiteral("Parte TRANSPORTISTA")));
        QVERIFY(t.contains(QStringLiteral("1500,50")));
    }
    QCOMPARE(f.filasCP(), 1);
    QVERIFY(f.usado());
    // After issuing, the editor state points at the CP row just stored.
    QVERIFY(f.env.ctx.editor.nCPActual > 0);
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT CPTarifa FROM CP")).toDouble(), 1500.5);
    // SAVE holds the folder of the chosen file, with a trailing slash, not the file itself.
    QCOMPARE(QSettings(QStringLiteral("Surcanda"), QStringLiteral("Tolvex")).value(QStringLiteral("SAVE")).toString(),
             f.salida.path() + QLatin1Char('/'));
}

// With separate sheets the success question offers to open the folder, and Yes opens exactly the
// output folder. The name chosen in the dialog is only a base. Four one-page files named after it
// are written instead of it, and each carries its own title.
void TestIssue::hojasSeparadas()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    const QString lote = f.ruta(QStringLiteral("Lote.pdf"));
    // An older copy file is replaced without asking; only Lote.pdf would be asked about.
    QFile viejo(f.ruta(QStringLiteral("Lote EMISOR.pdf")));
    QVERIFY(viejo.open(QIODevice::WriteOnly));
    viejo.write("viejo");
    viejo.close();
    p.answer(true);
    p.answer(lote);
    p.answer(true); // open the folder
    ValoresCP v = f.completo();
    v.chkHojasSeparadas = true;
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::Emitido);
    QCOMPARE(p.shown[0].text, confirmacion(true));
    QCOMPARE(p.shown.size(), 3);
    QCOMPARE(p.shown[2].text, QStringLiteral("Se ha generado el PDF en hojas separadas con la Carta de Porte en ") +
                                  f.salida.path() + QStringLiteral(", desea abrir la carpeta ahora?"));
    QCOMPARE(p.opened, QStringList{f.salida.path()});
    // The chosen file itself is never created.
    QVERIFY(!QFile::exists(lote));
    for (const QString &t : kTitulos) {
        const QString archivo = f.ruta(QStringLiteral("Lote ") + t + QStringLiteral(".pdf"));
        const PdfLeido pdf = leerPdfArchivo(archivo);
        QVERIFY2(pdf.ok, qPrintable(archivo));
        QCOMPARE(pdf.paginas(), 1);
        QCOMPARE(titulosImpresos(pdf), QStringList{t});
    }
    // Exactly four files, so the old EMISOR sheet was overwritten rather than kept beside a new
    // one.
    QCOMPARE(QDir(f.salida.path()).entryList(QDir::Files).size(), 4);
    QCOMPARE(f.filasCP(), 1);
}

// Only the number, blank, date and holder are set. The second Yes lets the issue go on despite the
// long missing-data list. Each party and list left empty is stored as -1 in its CP column. The
// later calls show the check passes silently when nothing is missing.
void TestIssue::todasLasListasVacias()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    ValoresCP v;
    v.cmbCPNumero = QStringLiteral("000012345678");
    v.cpxArchivoID = f.blanco;
    v.dtpFecha = QDate(2021, 3, 7);
    v.edtTitular = QStringLiteral("Agro Sur SA");
    p.answer(true); // confirmation
    p.answer(true); // go on despite the missing data
    p.answer(f.ruta(QStringLiteral("CP.pdf")));
    p.answer(false);
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::Emitido);
    // Items are separated by a bare \r and listed in a fixed order. The question follows after an
    // empty line (\r\r).
    const QString esperado = QStringLiteral(
        "Atención, faltan los siguientes datos:\r - CTG\r - Intermediario\r - Remitente comercial\r - Corredor "
        "comprador"
        "\r - Mercado a Término\r - Corredor Vendedor\r - Representante/Entregador\r - Destinatario\r - Destino"
        "\r - Transportista\r - Intermediario del flete\r - Chofer\r - Grano/Especie\r - Cosecha"
        "\r - Kgs. estimados o Peso Bruto\r - Dirección de procedencia\r - Dirección de destino\r - Pagador del flete"
        "\r - Camión\r - Acoplado\r - Km a recorrer\r - Tarifa de Referencia"
        "\r\r¿Desea continuar con la emisión de la Carta de Porte?");
    QCOMPARE(p.shown[1].text, esperado);
    QCOMPARE(p.shown[1].icon, Icon::Warning);
    QCOMPARE(p.shown[1].title, QStringLiteral("Atención"));
    const Rows r = f.env.db().query(QStringLiteral(
        "SELECT CPIntermediarioID, CPRemitenteID, CPCorredorID, CPMercadoID, CPCorredorVendedorID, CPRepresentanteID, "
        "CPDestinatarioID, CPDestinoID, CPIntermediarioFleteID, CPTransportistaID, CPChoferID, CPGranoID, CPTipoID, "
        "CPPagadorFleteID FROM CP"));
    QCOMPARE(r.size(), 1);
    // Each of the fourteen id columns, one for each empty party, grain, type and payer, is stored
    // as -1.
    for (const QVariant &id : r.rows[0])
        QCOMPARE(id.toLongLong(), -1);
    QVERIFY(QFile::exists(f.ruta(QStringLiteral("CP.pdf"))));

    // Nothing missing: no question at all.
    EmisionCP e2(f.env.ctx);
    p.clear();
    // Returns true and shows nothing when no item is missing.
    QVERIFY(e2.VerificarDatosFaltantes(f.completo()));
    QVERIFY(p.shown.isEmpty());
    // Gross weight stands in for the estimated kilograms and the other way round.
    ValoresCP w = f.completo();
    w.edtPesoBruto.clear();
    // Estimated kilograms count in place of the gross weight, so the combined item is not raised.
    w.edtKgsEstimados = QStringLiteral("28000");
    QVERIFY(e2.VerificarDatosFaltantes(w));
    QVERIFY(p.shown.isEmpty());
}

namespace
{

// Each missing-data item and the one box that raises it.
struct Falta {
    // Text of one line of the warning, including its leading " - " marker.
    const char *item;
    // Empties the one field that raises this item in a completo() value.
    void (*vaciar)(ValoresCP &);
};
// One entry per item, in the order the warning lists them. The driver is set to three spaces, so a
// blank-only name counts as missing. The weight item needs both gross weight and estimated
// kilograms cleared, since either alone satisfies it.
const Falta kFaltas[] = {
    {" - CTG", [](ValoresCP &v) { v.edtCTG.clear(); }},
    {" - Intermediario", [](ValoresCP &v) { v.parte(Parte::Intermediario).nombre.clear(); }},
    {" - Remitente comercial", [](ValoresCP &v) { v.parte(Parte::RemitenteComercial).nombre.clear(); }},
    {" - Corredor comprador", [](ValoresCP &v) { v.parte(Parte::Corredor).nombre.clear(); }},
    {" - Mercado a Término", [](ValoresCP &v) { v.parte(Parte::Mercado).nombre.clear(); }},
    {" - Corredor Vendedor", [](ValoresCP &v) { v.parte(Parte::CorredorVendedor).nombre.clear(); }},
    {" - Representante/Entregador", [](ValoresCP &v) { v.parte(Parte::Representante).nombre.clear(); }},
    {" - Destinatario", [](ValoresCP &v) { v.parte(Parte::Destinatario).nombre.clear(); }},
    {" - Destino", [](ValoresCP &v) { v.parte(Parte::Destino).nombre.clear(); }},
    {" - Transportista", [](ValoresCP &v) { v.parte(Parte::Transportista).nombre.clear(); }},
    {" - Intermediario del flete", [](ValoresCP &v) { v.parte(Parte::IntermediarioFlete).nombre.clear(); }},
    {" - Chofer", [](ValoresCP &v) { v.parte(Parte::Chofer).nombre = QStringLiteral("   "); }},
    {" - Grano/Especie", [](ValoresCP &v) { v.cmbGrano.clear(); }},
    {" - Cosecha", [](ValoresCP &v) { v.edtCosecha.clear(); }},
    {" - Kgs. estimados o Peso Bruto", [](ValoresCP &v) { v.edtPesoBruto.clear(), v.edtKgsEstimados.clear(); }},
    {" - Dirección de procedencia", [](ValoresCP &v) { v.cmbDireccionProcedenciaQ.clear(); }},
    {" - Dirección de destino", [](ValoresCP &v) { v.cmbDireccionDestinoQ.clear(); }},
    {" - Pagador del flete", [](ValoresCP &v) { v.cmbPagador.clear(); }},
    {" - Camión", [](ValoresCP &v) { v.edtCamion.clear(); }},
    {" - Acoplado", [](ValoresCP &v) { v.edtAcoplado.clear(); }},
    {" - Km a recorrer", [](ValoresCP &v) { v.edtKm.clear(); }},
    {" - Tarifa de Referencia", [](ValoresCP &v) { v.edtTarRef.clear(); }},
};

} // namespace

// One box left empty at a time: the warning names exactly that item, no other.
void TestIssue::faltaUnSoloDato_data()
{
    // The row name skips the three-character " - " prefix by offsetting the pointer: " - CTG"
    // becomes "CTG".
    QTest::addColumn<int>("falta");
    for (int i = 0; i < int(std::size(kFaltas)); ++i)
        QTest::newRow(kFaltas[i].item + 3) << i;
}

void TestIssue::faltaUnSoloDato()
{
    QFETCH(int, falta);
    Fixture f;
    ValoresCP v = f.completo();
    // Exactly one field is emptied, and No is queued for the warning.
    kFaltas[falta].vaciar(v);
    f.env.prompts.answer(false);
    EmisionCP e(f.env.ctx);
    // No to the warning makes the check return false. The only prompt text is the header, this
    // single item, and the question.
    QVERIFY(!e.VerificarDatosFaltantes(v));
    QCOMPARE(f.env.prompts.texts(),
             QStringList{QStringLiteral("Atención, faltan los siguientes datos:\r") +
                         QString::fromUtf8(kFaltas[falta].item) +
                         QStringLiteral("\r\r¿Desea continuar con la emisión de la Carta de Porte?")});
}

// The reference rate holds only spaces and counts as missing alongside the CTG. Answering No
// returns Cancelado, and after that no CP row exists, the blank is unused and the output folder
// holds no file.
void TestIssue::faltantesNoVuelveAlEditor()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    ValoresCP v = f.completo();
    v.edtCTG.clear();
    v.edtTarRef = QStringLiteral("  ");
    p.answer(true);
    p.answer(false); // No to the missing-data warning
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::Cancelado);
    QCOMPARE(p.shown.size(), 2);
    QCOMPARE(p.shown[1].text, QStringLiteral("Atención, faltan los siguientes datos:\r - CTG\r - Tarifa de Referencia"
                                             "\r\r¿Desea continuar con la emisión de la Carta de Porte?"));
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado());
    QVERIFY(QDir(f.salida.path()).entryList(QDir::Files).isEmpty());
}

// Plates are accepted in the forms ABC123 and AB123CD. Each bad plate adds its own warning, the
// truck's before the trailer's, and issuing still goes on. Empty or blank plates raise no plate
// warning here, because the missing-data check covers them instead.
void TestIssue::patentes_data()
{
    QTest::addColumn<QString>("camion");
    QTest::addColumn<QString>("acoplado");
    QTest::addColumn<QStringList>("avisos");
    const QString camion =
        QStringLiteral("La patente del camión no corresponde con los formatos \"ABC123\" ni \"AB123CD\".\r\n"
                       "Se continuará con la emisión.");
    const QString acoplado = QStringLiteral("La patente del acoplado no corresponde con los formatos \"ABC123\" ni "
                                            "\"AB123CD\".\r\nSe continuará con la emisión.");
    QTest::newRow("AB123CD y ABC123 pasan") << "AB123CD"
                                            << "ABC123" << QStringList();
    QTest::newRow("vacías pasan") << ""
                                  << " " << QStringList();
    QTest::newRow("AB12CD en el camión") << "AB12CD"
                                         << "ABC123" << QStringList{camion};
    QTest::newRow("ABCD123 en el acoplado") << "AB123CD"
                                            << "ABCD123" << QStringList{acoplado};
    QTest::newRow("las dos mal") << "A1"
                                 << "AB1234C" << QStringList{camion, acoplado};
}

void TestIssue::patentes()
{
    QFETCH(QString, camion);
    QFETCH(QString, acoplado);
    QFETCH(QStringList, avisos);
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    ValoresCP v = f.completo();
    v.edtCamion = camion;
    v.edtAcoplado = acoplado;
    p.answer(true); // confirmation
    // An empty or blank plate also raises the missing-data warning, which needs one more Yes
    // before the save dialog.
    if (camion.trimmed().isEmpty() || acoplado.trimmed().isEmpty())
        p.answer(true); // the missing-data warning
    p.answer(f.ruta(QStringLiteral("CP.pdf")));
    p.answer(false);
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::Emitido);
    QStringList shownAvisos;
    // Only prompts of kind "message" are kept. Valid plates expect an empty list, so the
    // confirmation and the save dialog are of other kinds.
    for (const Shown &s : p.shown)
        if (s.kind == QLatin1String("message"))
            shownAvisos.append(s.text);
    QCOMPARE(shownAvisos, avisos);
    QCOMPARE(f.filasCP(), 1);
}

// An empty number stops issuing with one information prompt, before any confirmation. Preview is
// also refused, and nothing is stored.
void TestIssue::sinNumero()
{
    Fixture f;
    ValoresCP v = f.completo();
    v.cmbCPNumero.clear();
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::SinNumero);
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown[0].text, QStringLiteral("Por favor seleccione una carta de porte"));
    QCOMPARE(f.env.prompts.shown[0].icon, Icon::Information);
    QVERIFY(!e.butVistaPreviaClick(v));
    QCOMPARE(f.filasCP(), 0);
}

// The chosen file already exists. No to replacing it brings the save dialog back, so it is shown
// twice. The same path with Yes then overwrites it. The third prompt is the replace question, and
// the old contents give way to a four-page PDF.
void TestIssue::archivoExistente()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    const QString existe = f.ruta(QStringLiteral("CP000012345678.pdf"));
    QFile x(existe);
    QVERIFY(x.open(QIODevice::WriteOnly));
    x.write("anterior");
    x.close();
    p.answer(true);
    p.answer(existe);
    p.answer(false); // do not replace: the dialog again
    p.answer(existe);
    p.answer(true); // replace
    p.answer(false);
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(f.completo()), EmisionCP::Resultado::Emitido);
    QCOMPARE(f.dialogos().size(), 2);
    QCOMPARE(p.shown[2].text,
             QStringLiteral("El archivo ") + existe + QStringLiteral(" ya existe. ¿Desea reemplazarlo?"));
    QCOMPARE(p.shown[2].icon, Icon::Warning);
    QCOMPARE(leerPdfArchivo(existe).paginas(), 4);
}

// Three states of the SAVE setting, each checked against the directory the save dialog starts in.
void TestIssue::carpetaRecordada_data()
{
    QTest::addColumn<int>("caso"); // 0 no value, 1 empty value, 2 a folder
    QTest::newRow("sin valor SAVE: la carpeta del diálogo") << 0;
    QTest::newRow("SAVE vacío: Mis documentos") << 1;
    QTest::newRow("SAVE con carpeta") << 2;
}

void TestIssue::carpetaRecordada()
{
    QFETCH(int, caso);
    Fixture f;
    QSettings s(QStringLiteral("Surcanda"), QStringLiteral("Tolvex"));
    if (caso == 1)
        s.setValue(QStringLiteral("SAVE"), QString());
    if (caso == 2)
        s.setValue(QStringLiteral("SAVE"), QStringLiteral("/srv/cartas/"));
    s.sync();
    f.env.prompts.answer(true);
    f.env.prompts.answer(QString()); // cancel
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(f.completo()), EmisionCP::Resultado::Cancelado);
    // The first prompt is the confirmation, so the second is the save dialog. With no SAVE value
    // the directory is left empty. An empty value falls back to the documents folder with a
    // trailing slash. A stored folder is used exactly as written.
    const QString dir = f.env.prompts.shown[1].dialog.directory;
    if (caso == 0)
        QCOMPARE(dir, QString());
    else if (caso == 1)
        QCOMPARE(dir, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/'));
    else
        QCOMPARE(dir, QStringLiteral("/srv/cartas/"));
}

// An empty path from the save dialog counts as cancel. No CP row is stored, the blank stays unused
// and SAVE is not written. The same EmisionCP is then reused: No to the confirmation returns
// Cancelado after that single prompt.
void TestIssue::cancelarDialogo()
{
    Fixture f;
    f.env.prompts.answer(true);
    f.env.prompts.answer(QString());
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(f.completo()), EmisionCP::Resultado::Cancelado);
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado());
    QVERIFY(!QSettings(QStringLiteral("Surcanda"), QStringLiteral("Tolvex")).contains(QStringLiteral("SAVE")));
    // No to the confirmation ends before the dialog.
    f.env.prompts.clear();
    f.env.prompts.answer(false);
    QCOMPARE(e.butEmitirClick(f.completo()), EmisionCP::Resultado::Cancelado);
    QCOMPARE(f.env.prompts.shown.size(), 1);
}

// The path points into folders that do not exist, so writing fails. An error names the path and
// suggests checks. Busy state is balanced, and nothing is stored. The editor's current CP stays
// -1, since no row was created.
void TestIssue::pdfQueNoSePuedeEscribir()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    const QString ruta = f.ruta(QStringLiteral("no/existe/CP.pdf"));
    p.answer(true);
    p.answer(ruta);
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(f.completo()), EmisionCP::Resultado::Cancelado);
    QCOMPARE(p.shown.last().text,
             QStringLiteral("No se pudo guardar el archivo %1. Verifique que la carpeta exista, que tenga permiso para "
                            "escribir en ella y que haya espacio en el disco.")
                 .arg(ruta));
    QCOMPARE(p.shown.last().icon, Icon::Error);
    QCOMPARE(p.busyDepth, 0);
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado());
    QCOMPARE(f.env.ctx.editor.nCPActual, -1);
}

// A rate of "," is rejected right after the confirmation and before the save dialog. The second
// prompt names the bad value in quotes, no dialog is shown, and no row is stored.
void TestIssue::tarifaIlegibleAntesDeEscribir()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    ValoresCP v = f.completo();
    v.edtTarifa = QStringLiteral(",");
    p.answer(true);
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::Cancelado);
    QCOMPARE(p.shown.size(), 2);
    QCOMPARE(p.shown[1].text, QStringLiteral("El valor ingresado en Tarifa (\",\") no es un número válido. La Carta de "
                                             "Porte no se ha guardado."));
    QVERIFY(f.dialogos().isEmpty());
    QCOMPARE(f.filasCP(), 0);
}

// A waybill that cannot be stored, or a copy sheet that cannot be written, leaves no file behind
// and never ends on the success question.
void TestIssue::nadaQuedaSiNoSeGuarda()
{
    {
        // Current CP 999 points at no row, so storing the waybill fails. The error message ends
        // the issue, the PDF chosen in the dialog is not left on disk, and the blank stays unused.
        Fixture f;
        ScriptedPrompts &p = f.env.prompts;
        f.env.ctx.editor.nCPActual = 999; // a correction whose row is gone
        const QString ruta = f.ruta(QStringLiteral("CP.pdf"));
        p.answer(true);
        p.answer(ruta);
        EmisionCP e(f.env.ctx);
        QCOMPARE(e.butEmitirClick(f.completo()), EmisionCP::Resultado::Cancelado);
        QCOMPARE(p.lastText(), QStringLiteral("Se ha producido un error al intentar modificar la Carta de Porte"));
        QVERIFY(!QFile::exists(ruta));
        QCOMPARE(f.filasCP(), 0);
        QVERIFY(!f.usado());
    }
    {
        // A folder named like the third sheet makes that sheet fail. The test then expects no
        // regular file in the output folder, so the sheets already written are gone too. The last
        // prompt is an error, and no row is stored.
        Fixture f;
        ScriptedPrompts &p = f.env.prompts;
        // The third sheet's name is taken by a folder: it cannot be written.
        QVERIFY(QDir(f.salida.path()).mkdir(QStringLiteral("Lote DESTINATARIO.pdf")));
        p.answer(true);
        p.answer(f.ruta(QStringLiteral("Lote.pdf")));
        ValoresCP v = f.completo();
        v.chkHojasSeparadas = true;
        EmisionCP e(f.env.ctx);
        QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::Cancelado);
        QCOMPARE(p.shown.last().icon, Icon::Error);
        QCOMPARE(QDir(f.salida.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(f.filasCP(), 0);
    }
}

// GrabarCP stores the waybill and sets the current CP id. Issuing afterwards must update that same
// row, not add a second one. The new observations text proves the update landed.
void TestIssue::ctgLuegoEmisionActualizaUnaFila()
{
    Fixture f;
    // The CTG request stores the waybill first.
    QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, f.completo()));
    const qint64 id = f.env.ctx.editor.nCPActual;
    f.env.prompts.answer(true);
    f.env.prompts.answer(f.ruta(QStringLiteral("CP.pdf")));
    f.env.prompts.answer(false);
    ValoresCP v = f.completo();
    v.edtObservaciones = QStringLiteral("Emitida");
    EmisionCP e(f.env.ctx);
    QCOMPARE(e.butEmitirClick(v), EmisionCP::Resultado::Emitido);
    QCOMPARE(f.filasCP(), 1);
    QCOMPARE(f.env.ctx.editor.nCPActual, id);
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT CPObservaciones FROM CP WHERE CPID=?"), {id}).toString(),
             QStringLiteral("Emitida"));
}

// Preview applies the same plate check. Its warning lacks the "Se continuará" line that issuing
// adds. Preview returns the layout and data without storing anything or marking the blank. The
// holder flags set here change the layout: the TITULAR box is 12.6 mm high and the holder text is
// 7 pt.
void TestIssue::vistaPrevia()
{
    Fixture f;
    ValoresCP v = f.completo();
    v.edtCamion = QStringLiteral("AB12CD");
    f.env.ctx.editor.sRENSPA = QStringLiteral("01.001.0.00001/01");
    f.env.db().exec(QStringLiteral("UPDATE Titulares SET TitularDobleAltura=1, TitularNombreLargo=1"));
    EmisionCP e(f.env.ctx);
    const auto vista = e.butVistaPreviaClick(v);
    QVERIFY(vista);
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown[0].text,
             QStringLiteral("La patente del camión no corresponde con los formatos \"ABC123\" ni \"AB123CD\"."));
    QCOMPARE(vista->datos.variables.value(QStringLiteral("RENSPA")), QStringLiteral("01.001.0.00001/01"));
    QCOMPARE(vista->rep.cajaDe(QStringLiteral("TITULAR"))->mm.height(), 12.6); // repCP2
    QCOMPARE(vista->rep.buscar(QStringLiteral("Titular"))->pt, 7.0);
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado());
    QCOMPARE(f.env.prompts.busyDepth, 0);
}

// The editor is driven through its own buttons. dialogoVistaPrevia is replaced, so preview calls
// the lambda instead of opening a window. Only the blanks, file name and harvest are set. Issuing
// therefore raises the missing-data warning, and the four queued answers are confirm, go on, path,
// and do not open. The dialog ends Accepted with the row stored and the blank used.
void TestIssue::botonesDelEditor()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    TFNuevaCPNueva ed(f.env.ctx);
    ed.setBlancos(blancosDisponibles(f.env.db(), f.archivo));
    ed.setArchivo(QStringLiteral("lote.pdf"));
    ed.setCosecha(QStringLiteral("2020/2021"));
    ed.FormShow();

    // Preview: shown through the editor's preview function, nothing stored, editor open.
    int vistas = 0;
    ed.dialogoVistaPrevia = [&](const ReporteCP &, const DatosCP &d) {
        ++vistas;
        QCOMPARE(d.variables.value(QStringLiteral("TITULAR")), QStringLiteral("Agro Sur SA"));
    };
    ed.findChild<QPushButton *>(QStringLiteral("butVistaPrevia"))->click();
    QCOMPARE(vistas, 1);
    QCOMPARE(f.filasCP(), 0);

    // Issue: everything missing but the number; Yes to everything.
    const QString ruta = f.ruta(QStringLiteral("editor.pdf"));
    p.clear();
    p.answer(true);
    p.answer(true);
    p.answer(ruta);
    p.answer(false);
    ed.findChild<QPushButton *>(QStringLiteral("butEmitir"))->click();
    QCOMPARE(ed.result(), int(QDialog::Accepted));
    QCOMPARE(leerPdfArchivo(ruta).paginas(), 4);
    QCOMPARE(f.filasCP(), 1);
    QVERIFY(f.usado());
}

// The preview window opens on page 1 of 4 with Anterior disabled. Última moves to page 4 and
// disables Siguiente. Doubling the zoom doubles the page pixmap width, within 2 px for rounding.
// The final loop fails on any push button at all, since only tool buttons are expected.
void TestIssue::ventanaVistaPrevia()
{
    Fixture f;
    EmisionCP e(f.env.ctx);
    const auto vista = e.butVistaPreviaClick(f.completo());
    QVERIFY(vista);
    TFVistaPreviaCP dlg(vista->rep, vista->datos, titulosCopias());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Carta de Porte"));
    auto *pagina = dlg.findChild<QLabel *>(QStringLiteral("lblPagina"));
    auto *hoja = dlg.findChild<QLabel *>(QStringLiteral("hoja"));
    QCOMPARE(pagina->text(), QStringLiteral("Página 1 de 4"));
    QVERIFY(!dlg.findChild<QToolButton *>(QStringLiteral("butAnterior"))->isEnabled());
    const int ancho = hoja->pixmap().width();
    QVERIFY(ancho > 700);
    dlg.findChild<QToolButton *>(QStringLiteral("butUltima"))->click();
    QCOMPARE(pagina->text(), QStringLiteral("Página 4 de 4"));
    QVERIFY(!dlg.findChild<QToolButton *>(QStringLiteral("butSiguiente"))->isEnabled());
    dlg.findChild<QToolButton *>(QStringLiteral("butAnterior"))->click();
    // Anterior from the fourth page shows the third, which pagina() reports as 2, so the index
    // counts from zero.
    QCOMPARE(dlg.pagina(), 2);
    dlg.setZoom(2.0);
    QVERIFY(qAbs(hoja->pixmap().width() - 2 * ancho) <= 2);
    // Only navigation and zoom: no button prints, exports or edits.
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        QFAIL(qPrintable(QStringLiteral("unexpected button ") + b->text()));
}

// The waybill is stored once, and the database file is hashed before reprinting. It is then loaded
// as a correction would load it, and printed through comandoImprimir as one file, as separate
// sheets, and in failing cases. The final hash must match, so neither loading nor printing writes
// the database.
void TestIssue::reimpresion()
{
    Fixture f;
    ValoresCP v = f.completo();
    f.env.ctx.editor.sRENSPA = QStringLiteral("01.001.0.00001/01");
    QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, v));
    const QString base = f.env.td->rutaBase();
    auto hash = [&] {
        QFile db(base);
        db.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(db.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray antes = hash();

    // Loaded the way a correction loads it.
    const CPCargada c = cargarCPGuardada(f.env.db(), f.env.ctx.editor.nCPActual);
    QVERIFY(c.encontrada);
    // The stored 1500.5 comes back as text through formatoTarifa, not as the "1500,50" typed in.
    QCOMPARE(c.valores.edtTarifa, formatoTarifa(1500.5));
    QCOMPARE(c.valores.parte(Parte::Chofer).nombre, QStringLiteral("Parte CHOFER"));
    QCOMPARE(c.valores.parte(Parte::Chofer).cuit, QStringLiteral("20-12345678-6"));
    QCOMPARE(c.valores.memProcedencia, QStringLiteral("Campo La Loma"));
    QCOMPARE(c.sRENSPA, QStringLiteral("01.001.0.00001/01"));
    // Neither radio button comes back set after loading.
    QVERIFY(!c.valores.rbtConforme && !c.valores.rbtCondicional);

    // One file, through the command's own entry (a context of its own on the same data folder).
    AppContext ctx = f.env.ctx;
    const QString uno = f.ruta(QStringLiteral("reimpresa.pdf"));
    QCOMPARE(comandoImprimir(ctx, {QStringLiteral("000012345678"), QStringLiteral("--salida"), uno}), 0);
    const PdfLeido pdf = leerPdfArchivo(uno);
    QCOMPARE(pdf.paginas(), 4);
    QCOMPARE(titulosImpresos(pdf), QStringList(std::begin(kTitulos), std::end(kTitulos)));
    QVERIFY(pdf.textos[0].contains(QStringLiteral("Parte INTERMEDIARIO")));
    QVERIFY(pdf.textos[0].contains(QStringLiteral("01.001.0.00001/01")));
    QVERIFY(pdf.textos[0].contains(QStringLiteral("10234567")));

    // Separate sheets.
    ctx = f.env.ctx;
    QCOMPARE(comandoImprimir(ctx, {QStringLiteral("000012345678"), QStringLiteral("--hojas-separadas"),
                                   QStringLiteral("--salida"), f.ruta(QStringLiteral("Dia.pdf"))}),
             0);
    for (const QString &t : kTitulos)
        QCOMPARE(leerPdfArchivo(f.ruta(QStringLiteral("Dia ") + t + QStringLiteral(".pdf"))).paginas(), 1);
    QVERIFY(!QFile::exists(f.ruta(QStringLiteral("Dia.pdf"))));

    // Unknown number, unwritable file, missing arguments: non-zero.
    ctx = f.env.ctx;
    // Exit codes: 1 for an unknown number or an unwritable output, 2 when --salida and its path
    // are missing.
    QCOMPARE(comandoImprimir(ctx, {QStringLiteral("999"), QStringLiteral("--salida"), uno}), 1);
    ctx = f.env.ctx;
    QCOMPARE(comandoImprimir(ctx, {QStringLiteral("000012345678"), QStringLiteral("--salida"),
                                   f.ruta(QStringLiteral("no/hay/x.pdf"))}),
             1);
    ctx = f.env.ctx;
    QCOMPARE(comandoImprimir(ctx, {QStringLiteral("000012345678")}), 2);

    // Same bytes as before reprinting: the database file was not modified.
    QCOMPARE(hash(), antes);
}

// The built executable prints the stored waybill through the imprimir verb, with the fixture's
// data folder in TOLVEX_DATA_DIR. QT_QPA_PLATFORM is removed from its environment. Number 123 does
// not exist, so the run exits 1 and states this on standard error. The test is skipped when the
// executable is missing.
void TestIssue::reimpresionDesdeElPrograma()
{
    const QString programa = QStringLiteral(TOLVEX_BIN_DIR "/tolvex");
    if (!QFile::exists(programa))
        QSKIP("the program is not built");
    Fixture f;
    QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, f.completo()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVEX_DATA_DIR"), f.env.dataDir());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess proc;
    proc.setProcessEnvironment(env);
    const QString salida = f.ruta(QStringLiteral("cli.pdf"));
    proc.start(programa,
               {QStringLiteral("imprimir"), QStringLiteral("000012345678"), QStringLiteral("--salida"), salida});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 0);
    QCOMPARE(leerPdfArchivo(salida).paginas(), 4);

    proc.start(programa, {QStringLiteral("imprimir"), QStringLiteral("123"), QStringLiteral("--salida"), salida});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 1);
    QVERIFY(QString::fromUtf8(proc.readAllStandardError())
                .contains(QStringLiteral("No existe una Carta de Porte con el número 123.")));
}

QTEST_MAIN(TestIssue)
#include "test_issue.moc"
