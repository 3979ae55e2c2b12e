// The documents that travel with a load: the fumigant declaration in both variants and the
// unloading-quota form, read back from their PDFs (texts and positions against a table of the
// forms' measures kept here), their values from the editor and the tables, the editor's two
// buttons driven as a user does, and "tolvex imprimir --ddjj/--cupo".
#include "support/pdftexto.h"
#include "support/testenv.h"

#include "waybill/documentoscp.h"
#include "waybill/editorcp.h"
#include "waybill/reimpresioncp.h"
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfrepfacd.h"
#include "waybill/ui/tfvistapreviacp.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Builds a 120 x 40 white JPEG with a black bar, entirely in memory through QBuffer. The fixture
// stores it as the holder's signature image, so the declaration has a "FirmaDDJJ" image to carry.
QByteArray jpeg()
{
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The QPainter is a temporary, so it is destroyed at the end of this statement. Painting is
    // therefore finished before the image is saved below.
    QPainter(&img).fillRect(10, 10, 100, 20, Qt::black);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return b;
}

// Returns the first word whose text matches exactly, or nullptr. The pointer points into ws and is
// valid only while that list lives unchanged.
const PalabraPdf *palabra(const QList<PalabraPdf> &ws, const QString &t)
{
    for (const PalabraPdf &w : ws)
        if (w.texto == t)
            return &w;
    return nullptr;
}

// Every word of a text inside the box (sheet millimetres, 1 mm tolerance).
void enCaja(const QList<PalabraPdf> &ws, const QString &texto, const QRectF &caja)
{
    // Widens the box by 1 mm on every side. For example, a box at (10, 20) sized 5 x 5 becomes (9,
    // 19) sized 7 x 7.
    const QRectF tol = caja.adjusted(-1, -1, 1, 1);
    // Each space-separated word is checked on its own, so "Carta de Porte N°:" becomes four
    // lookups. A multi-word text passes even if its words are not adjacent on the page.
    for (const QString &t : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const PalabraPdf *w = palabra(ws, t);
        // A missing word fails here, and QVERIFY2 returns from this helper only. The failure is
        // recorded, and the calling test goes on to its next line.
        QVERIFY2(w, qPrintable(QStringLiteral("falta ") + t));
        // A word that occurs several times passes if any one of its occurrences lies in the box.
        // The first occurrence found above is used only for the position shown in the message.
        bool ok = false;
        for (const PalabraPdf &x : ws)
            ok = ok || (x.texto == t && tol.contains(x.mm));
        // The message gives the word's first position and the expected box, all in millimetres
        // with one decimal.
        QVERIFY2(ok, qPrintable(QStringLiteral("%1 (en %2, %3) fuera de (%4, %5, %6 x %7)")
                                    .arg(t)
                                    .arg(w->mm.x(), 0, 'f', 1)
                                    .arg(w->mm.y(), 0, 'f', 1)
                                    .arg(caja.x(), 0, 'f', 1)
                                    .arg(caja.y(), 0, 'f', 1)
                                    .arg(caja.width(), 0, 'f', 1)
                                    .arg(caja.height(), 0, 'f', 1)));
    }
}

// The declaration's measures, from the printable area's corner (margins 15.875 and 10.58).
QRectF ddjj(double x, double y, double w, double h) { return QRectF(x + 15.875, y + 10.58, w, h); }
// The quota form's, margins 10.
QRectF facd(double x, double y, double w, double h) { return QRectF(x + 10, y + 10, w, h); }

// A store with a holder that has addresses and a declaration signer, a known transport company
// and recipient with fiscal addresses, and one waybill blank.
struct Fixture {
    // Test environment providing the database, the context passed to the editor and the scripted
    // prompts.
    TestEnv env;
    // Row ids of the created holder, waybill file and blank. They stay -1 if the environment fails
    // to open.
    qint64 titular = -1, archivo = -1, blanco = -1;
    QString locCba, locSf;

    Fixture()
    {
        // If opening fails, the constructor returns with every id still -1 and both locality names
        // empty.
        if (!env.open())
            return;
        Db &db = env.db();
        titular = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        env.ctx.nTitular = titular;
        // Returns the first locality by ID in the named province as [id, name]. value(0) gives an
        // empty list when the province has none, so the later value(1) yields an empty string.
        auto loc = [&](const char *prov) {
            return db
                .query(QStringLiteral("SELECT LocalidadID, LocalidadNombre FROM Localidades JOIN Provincias ON "
                                      "LocalidadProvinciaID=ProvinciaAFIPID WHERE ProvinciaNombre=? "
                                      "ORDER BY LocalidadID LIMIT 1"),
                       {QString::fromLatin1(prov)})
                .rows.value(0);
        };
        const QVariantList cba = loc("CORDOBA"), sf = loc("SANTA FE");
        locCba = cba.value(1).toString();
        locSf = sf.value(1).toString();
        // The real address goes in Córdoba and the legal address in Santa Fe. This split is why
        // the declaration test expects the Santa Fe locality three times and the Córdoba one at
        // least once.
        db.exec(QStringLiteral("UPDATE Titulares SET TitularDomicilioReal='Ruta 9 km 500', "
                               "TitularDomicilioRealLocalidadID=?, TitularDomicilioLegal='San Martin 250', "
                               "TitularDomicilioLegalLocalidadID=?, TitularTelefono='0351-4445566', "
                               "TitularDDJJAclaracion='Ana Gomez', TitularDDJJDNI='22333444', "
                               "TitularDDJJImagenFirma=? WHERE TitularID=?"),
                {cba.value(0), sf.value(0), jpeg(), titular});
        // The name and CUIT here match those in valores(), so datosDDJJ can find this company's
        // address "Belgrano 77" and its Santa Fe locality.
        db.exec(QStringLiteral("INSERT INTO Transportistas (TransportistaNombre, TransportistaCUIT, "
                               "TransportistaDomicilio, TransportistaDomicilioLocalidadID) VALUES "
                               "('Fletes SRL', '30-44444444-5', 'Belgrano 77', ?)"),
                {sf.value(0)});
        // The recipient likewise matches valores() by name and CUIT, giving "Costanera 1" and a
        // third Santa Fe locality.
        db.exec(QStringLiteral("INSERT INTO Destinatarios (DestinatarioNombre, DestinatarioCUIT, "
                               "DestinatarioDomicilio, DestinatarioDomicilioLocalidadID) VALUES "
                               "('Exportadora Norte', '30-55555555-6', 'Costanera 1', ?)"),
                {sf.value(0)});
        // Creates a waybill file for the holder, with one blank under it.
        db.exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, "
                               "ArchivoCPModelo) VALUES ('lote.pdf', '2021-05-01', ?, '201707')"),
                {titular});
        archivo = db.lastInsertId();
        // The blank's number equals valores().cmbCPNumero. This match lets the editor offer it and
        // lets comandoImprimir find the stored waybill by that number.
        db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, "
                               "CPxArchivoVENC, CPxArchivoEstablecimiento) VALUES (?, '000012345678', "
                               "'71234567890123', '31/12/2021', '0')"),
                {archivo});
        // comandoImprimir uses this blank's id as the stored waybill's CPArchivoID.
        blanco = db.lastInsertId();
    }

    // What the editor shows, every value made of words found once on the page.
    static ValoresCP valores()
    {
        // Each value is given as text, in the shape the editor's fields hold it, and the cases in
        // valoresDeLaDeclaracion alter one field at a time.
        ValoresCP v;
        v.cmbCPNumero = QStringLiteral("000012345678");
        v.edtCTG = QStringLiteral("10100200300");
        v.dtpFecha = QDate(2021, 5, 7);
        v.edtTitular = QStringLiteral("Agro Sur SA");
        v.edtCUIT_Titular = QStringLiteral("30-70000000-7");
        v.edtProcedenciaEstablecimiento = QStringLiteral("est123");
        v.cmbGrano = QStringLiteral("Soja");
        v.cmbTipo = QStringLiteral("Primera");
        // The net weight is printed as "28500 kg" by default. The "pesada" case switches the
        // printed weight to the estimated 30000 instead.
        v.edtPesoNeto = QStringLiteral("28500");
        v.edtKgsEstimados = QStringLiteral("30000");
        v.edtObservaciones = QStringLiteral("obsx");
        v.memProcedencia = QStringLiteral("Campo Loma");
        v.edtProcedenciaLocalidad = QStringLiteral("ORIGENLOC");
        // "CORDOBA" in upper case is the spelling that makes the editor ask about the Córdoba
        // logos.
        v.edtProcedenciaProvincia = QStringLiteral("CORDOBA");
        v.parte(Parte::Transportista) = {QStringLiteral("Fletes SRL"), QStringLiteral("30-44444444-5")};
        v.edtCamion = QStringLiteral("AB123CD");
        v.edtAcoplado = QStringLiteral("XY987ZW");
        v.edtKm = QStringLiteral("345");
        v.parte(Parte::Chofer) = {QStringLiteral("Juan Perez"), QStringLiteral("20-22222222-3")};
        v.parte(Parte::Destinatario) = {QStringLiteral("Exportadora Norte"), QStringLiteral("30-55555555-6")};
        v.parte(Parte::Destino) = {QStringLiteral("Terminal Quequen"), QStringLiteral("30-66666666-7")};
        v.memDestino = QStringLiteral("Puerto Ruta3");
        v.edtLocalidadDestino = QStringLiteral("DESTLOC");
        v.edtProvinciaDestino = QStringLiteral("DESTPROV");
        // Ticked, so the holder's signer name, ID number and signature image are included.
        v.chkDDJJ = true;
        return v;
    }

    // Each call builds a new editor over the shared context. With conBlanco false the editor gets
    // an empty blank list, so no waybill number can be chosen. The setters run before FormShow so
    // the form shows them when it opens.
    std::unique_ptr<TFNuevaCPNueva> editor(bool conBlanco = true)
    {
        auto ed = std::make_unique<TFNuevaCPNueva>(env.ctx);
        ed->setBlancos(conBlanco ? blancosDisponibles(env.db(), archivo) : Rows());
        ed->setArchivo(QStringLiteral("lote.pdf"));
        ed->setCosecha(QStringLiteral("2021/2022"));
        ed->FormShow();
        return ed;
    }
};

// Runs f on the modal window of type T once it is the active one.
template <typename T> void enModal(std::function<void(T *)> f)
{
    // The timer fires inside whatever event loop runs next, including the loop of a modal dialog
    // opened by a blocking click. If the active modal window is not yet a visible T, the call
    // re-arms itself every 10 ms until it is.
    QTimer::singleShot(10, [f] {
        // qobject_cast yields null when no modal window is active or the active one is of another
        // type.
        T *m = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!m || !m->isVisible()) {
            enModal<T>(f);
            return;
        }
        f(m);
    });
}

// In the preview: exports (the save dialog answered with ruta) and closes it.
void exportarYCerrar(ScriptedPrompts &prompts, const QString &ruta)
{
    // prompts is captured by reference, so it must outlive the timer; the fixture's environment
    // does. The answer is queued before the export click, so the save dialog receives ruta. An
    // empty ruta cancels the save.
    enModal<TFVistaPreviaCP>([&prompts, ruta](TFVistaPreviaCP *v) {
        prompts.answer(ruta);
        QTest::mouseClick(v->findChild<QToolButton *>(QStringLiteral("butExportar")), Qt::LeftButton);
        // Closing the preview ends its modal loop, which lets the test's own click on the editor
        // button return.
        v->reject();
    });
}

} // namespace

// Each test creates its own Fixture, so database changes do not carry from one test to another.
class TestDocumentos : public QObject
{
    Q_OBJECT

  private slots:
    void declaracionEnSusCajas_data();
    void declaracionEnSusCajas();
    void valoresDeLaDeclaracion_data();
    void valoresDeLaDeclaracion();
    void cupoEnSusCajas();
    void editorDeclaracion();
    void editorSinNumero();
    void editorCupo();
    void comandoImprimir();
};

// Runs the declaration layout check once for the generic form and once for the Córdoba form.
void TestDocumentos::declaracionEnSusCajas_data()
{
    QTest::addColumn<bool>("cordoba");
    QTest::newRow("genérica") << false;
    QTest::newRow("Córdoba") << true;
}

void TestDocumentos::declaracionEnSusCajas()
{
    QFETCH(bool, cordoba);
    Fixture f;
    // Builds the declaration data from the editor values and the store's tables, then renders it
    // with the form chosen by the same flag.
    const DatosCP d = datosDDJJ(f.env.db(), Fixture::valores(), f.titular, cordoba);
    const PdfLeido pdf = leerPdf(pdfDocumentoCP(frDDJJ304(cordoba), d));
    QVERIFY(pdf.ok);
    // The whole declaration must fit on a single page.
    QCOMPARE(pdf.paginas(), 1);
    const QList<PalabraPdf> &ws = pdf.palabras[0];

    // Fixed texts and values where the form has them.
    const struct {
        // The texts are UTF-8 bytes, turned into QString at the loop below so that "°" and "ó"
        // compare correctly.
        const char *texto;
        QRectF caja;
    } filas[] = {
        {"ANEXO I", ddjj(0, 25.7, 177.8, 5.5)},
        {"Declaración Jurada", ddjj(0, 40.5, 177.8, 5.3)},
        {"Carta de Porte N°:", ddjj(1.1, 49.2, 32, 5.3)},
        {"000012345678", ddjj(32.8, 49.2, 40, 5.3)},
        {"Fecha de Carga:", ddjj(122.2, 49.2, 30, 5.3)},
        {"07/05/2021", ddjj(151.6, 49.2, 26, 5.3)},
        {"Datos del remitente", ddjj(0, 55.8, 177.8, 6)},
        {"Agro Sur SA", ddjj(38.1, 61.5, 101.6, 6)},
        {"30-70000000-7", ddjj(140.5, 61.5, 36, 6)},
        {"est123", ddjj(1.1, 68, 176, 6)},
        {"Ruta 9 km 500", ddjj(1.1, 74.7, 91, 6)},
        {"San Martin 250", ddjj(1.1, 81, 91, 6)},
        {"0351-4445566", ddjj(1.1, 86.6, 91, 5.6)},
        {"Soja / Primera", ddjj(1.1, 99.8, 176, 6)},
        {"28500 kg", ddjj(1.1, 105.1, 90.5, 6)},
        {"obsx", ddjj(1.1, 110.4, 176, 6)},
        {"Campo Loma", ddjj(1.1, 126.3, 91, 6)},
        {"ORIGENLOC", ddjj(92.1, 126.3, 51.8, 6)},
        {"Fletes SRL", ddjj(38.1, 145.3, 101.6, 6)},
        {"Belgrano 77", ddjj(1.1, 150.6, 91, 6)},
        {"AB123CD", ddjj(1.1, 155.9, 61, 6)},
        {"XY987ZW", ddjj(62.4, 155.9, 65.7, 6)},
        {"345", ddjj(128.1, 155.9, 48, 6)},
        {"Juan Perez", ddjj(1.1, 171.8, 176, 6)},
        {"20-22222222-3", ddjj(1.1, 178.1, 176, 6)},
        {"Exportadora Norte", ddjj(38.1, 195.1, 101.6, 6)},
        {"Costanera 1", ddjj(1.1, 201.4, 91, 6)},
        {"Puerto Ruta3", ddjj(1.1, 219.4, 91, 6)},
        {"DESTLOC", ddjj(92.1, 219.4, 51.8, 6)},
        {"DESTPROV", ddjj(143.9, 219.4, 33, 6)},
        {"Declaro bajo juramento", ddjj(0, 231.5, 177.8, 5)},
        {"Usuario Responsable/Firma:", ddjj(0, 248.5, 60, 5.5)},
        {"Ana Gomez", ddjj(0, 255.9, 125, 5.5)},
        {"22333444", ddjj(0, 263.3, 125, 5.5)},
    };
    // Worked example: "28500 kg" at ddjj(1.1, 105.1, 90.5, 6) is the page box (16.975, 115.68)
    // sized 90.5 x 6. Both "28500" and "kg" must fall inside it, within 1 mm.
    for (const auto &fila : filas)
        enCaja(ws, QString::fromUtf8(fila.texto), fila.caja);
    QCOMPARE(pdf.textos[0].count(f.locSf), 3); // legal address, transport company, recipient
    // The holder's real address locality is printed only once the fixture has set it in Córdoba.
    QVERIFY(pdf.textos[0].contains(f.locCba));

    // The variant: resolution, CTG line and logos.
    enCaja(ws, cordoba ? QStringLiteral("Resolución N° 304/2010") : QStringLiteral("Resolución N° ..."),
           ddjj(0, 32.0, 177.8, 5.5));
    // The CTG label and the CTG value appear only in the generic variant.
    QCOMPARE(pdf.textos[0].contains(QStringLiteral("CTG N°:")), !cordoba);
    QCOMPARE(pdf.textos[0].contains(QStringLiteral("10100200300")), !cordoba);
    if (!cordoba) {
        enCaja(ws, QStringLiteral("CTG N°:"), ddjj(73.6, 49.2, 18, 5.3));
        enCaja(ws, QStringLiteral("10100200300"), ddjj(90.8, 49.2, 31.4, 5.3));
    }
    // The header logo is an image in the data, present only for Córdoba. The footer logo belongs
    // to the Córdoba form itself, which is why it is looked up in the form.
    QCOMPARE(d.imagenes.value(QStringLiteral("header_cordoba")).isNull(), !cordoba);
    QCOMPARE(frDDJJ304(cordoba).buscar(QStringLiteral("footer_cordoba")) != nullptr, cordoba);
    // Present because chkDDJJ is ticked and the holder has a stored signature image.
    QVERIFY(!d.imagenes.value(QStringLiteral("FirmaDDJJ")).isNull());
}

void TestDocumentos::valoresDeLaDeclaracion_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("esperado");
    // Each row names a case that alters one input, the variable to read back and the value it must
    // have. An empty case keeps the fixture values unchanged.
    QTest::newRow("sin fecha") << "sinfecha"
                               << "FECHACARGA"
                               << "";
    QTest::newRow("pesada en destino") << "pesada"
                                       << "PESO"
                                       << "30000 kg";
    QTest::newRow("peso neto") << ""
                               << "PESO"
                               << "28500 kg";
    QTest::newRow("grano sin tipo") << "sintipo"
                                    << "GRANO"
                                    << "Soja";
    QTest::newRow("establecimiento en blanco") << "sinest"
                                               << "ESTABLECIMIENTO"
                                               << "";
    QTest::newRow("transportista con otra CUIT") << "otracuit"
                                                 << "DOM_TRANSPORTISTA"
                                                 << "";
    QTest::newRow("transportista que no está") << "otrotransp"
                                               << "LOCALIDAD_TRANSPORTISTA"
                                               << "";
    QTest::newRow("transportista conocido") << ""
                                            << "DOM_TRANSPORTISTA"
                                            << "Belgrano 77";
    QTest::newRow("destinatario vacío") << "sindest"
                                        << "DOM_DESTINATARIO"
                                        << "";
    QTest::newRow("sin datos DDJJ elegidos") << "sinddjj"
                                             << "DDJJ_ACLARACION"
                                             << "";
    QTest::newRow("titular que no está") << "sintitular"
                                         << "TELEFONO"
                                         << "";
}

void TestDocumentos::valoresDeLaDeclaracion()
{
    QFETCH(QString, caso);
    QFETCH(QString, variable);
    QFETCH(QString, esperado);
    Fixture f;
    ValoresCP v = Fixture::valores();
    qint64 titular = f.titular;
    // Blank strings of spaces stand for empty fields. For example, a type of "  " must give "Soja"
    // alone, without the " / Primera" part.
    if (caso == QLatin1String("sinfecha"))
        v.chkSinFecha = true;
    else if (caso == QLatin1String("pesada"))
        v.chkPesada = true;
    else if (caso == QLatin1String("sintipo"))
        v.cmbTipo = QStringLiteral("  ");
    else if (caso == QLatin1String("sinest"))
        v.edtProcedenciaEstablecimiento = QStringLiteral("   ");
    else if (caso == QLatin1String("otracuit"))
        v.parte(Parte::Transportista).cuit = QStringLiteral("30-99999999-9");
    else if (caso == QLatin1String("otrotransp"))
        v.parte(Parte::Transportista).nombre = QStringLiteral("Fletes \"Nuevos\" SRL");
    else if (caso == QLatin1String("sindest"))
        v.parte(Parte::Destinatario).nombre = QStringLiteral("  ");
    else if (caso == QLatin1String("sinddjj"))
        v.chkDDJJ = false;
    else if (caso == QLatin1String("sintitular"))
        titular = 9999;
    // Always the generic variant, because these variables do not depend on the logos.
    const DatosCP d = datosDDJJ(f.env.db(), v, titular, false);
    QCOMPARE(d.variables.value(variable), esperado);
    // Three calls run in order: altered CUIT, then known values, then the altered CUIT again. This
    // sequence yields "", then "Belgrano 77", then "" again.
    if (caso == QLatin1String("otracuit")) {
        // A known company in the same run does not leave its address behind.
        QCOMPARE(datosDDJJ(f.env.db(), Fixture::valores(), titular, false).variables.value(variable),
                 QStringLiteral("Belgrano 77"));
        QCOMPARE(datosDDJJ(f.env.db(), v, titular, false).variables.value(variable), QString());
    }
    // Unticking the option drops the signature image as well as the signer's name.
    if (caso == QLatin1String("sinddjj"))
        QVERIFY(d.imagenes.value(QStringLiteral("FirmaDDJJ")).isNull());
}

// Uses no store, because datosFACD takes only the editor values, a date and a quota number.
void TestDocumentos::cupoEnSusCajas()
{
    ValoresCP v = Fixture::valores();
    const QDate fecha(2021, 6, 15);
    // Records the default locale at the start, so that each pass can restore it.
    const QLocale antes;
    // The date reads dd/mm/aaaa whatever the desktop's language ("15 Dec 2026" under C was a fault).
    const QLocale idiomas[] = {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale::c(),
                               QLocale(QLocale::English, QLocale::UnitedStates)};
    // The first pass sets the C locale and keeps the trailer. The second sets US English and
    // blanks the trailer.
    for (bool acoplado : {true, false}) {
        QLocale::setDefault(idiomas[acoplado ? 1 : 2]);
        // Restores the default locale at the end of each pass, even when a failed QCOMPARE returns
        // early.
        const auto restaurar = qScopeGuard([&antes] { QLocale::setDefault(antes); });
        // With an empty quota number, the date alone must still read 15/06/2021 under the locale
        // just set.
        QCOMPARE(datosFACD(v, fecha, {}).variables.value(QStringLiteral("facdFECHA")), QStringLiteral("15/06/2021"));
        // The layout checks below run under Spanish (Argentina).
        QLocale::setDefault(idiomas[0]);
        // v keeps this change, which is harmless because the second pass is the last.
        if (!acoplado)
            v.edtAcoplado = QStringLiteral("  ");
        const DatosCP d = datosFACD(v, fecha, QStringLiteral("C-7788"));
        // The domain joins truck and trailer with " - ", or shows the truck alone when the trailer
        // is blank.
        QCOMPARE(d.variables.value(QStringLiteral("facdDOMINIO")),
                 acoplado ? QStringLiteral("AB123CD - XY987ZW") : QStringLiteral("AB123CD"));
        const PdfLeido pdf = leerPdf(pdfDocumentoCP(repFACD(), d));
        QVERIFY(pdf.ok);
        QCOMPARE(pdf.paginas(), 1);
        const QList<PalabraPdf> &ws = pdf.palabras[0];
        const struct {
            const char *texto;
            QRectF caja;
        } filas[] = {
            {"Provincia de Santa Fe", facd(11.6, 27.3, 39.7, 4.2)},
            {"Ministerio de Seguridad", facd(11.6, 31.0, 39.7, 4.5)},
            {"ANEXO III", facd(17.5, 47.2, 155.7, 6)},
            {"Empresa emisora del", facd(17.1, 74.8, 48.5, 11.2)},
            {"Terminal Quequen", facd(65.6, 74.8, 107.6, 11.2)},
            {"Domicilio de descarga:", facd(17.1, 86.0, 48.5, 11.6)},
            {"Puerto Ruta3, DESTLOC, DESTPROV", facd(65.6, 86.0, 107.6, 11.6)},
            {"Día:", facd(65.6, 97.6, 12, 6.9)},
            {"Nº de cupo asignado:", facd(17.1, 104.5, 48.5, 6.6)},
            {"C-7788", facd(65.6, 104.5, 107.6, 6.6)},
            {"Agro Sur SA", facd(65.6, 111.1, 107.6, 11.3)},
            {"Juan Perez", facd(65.6, 122.4, 107.6, 6.6)},
            {"Dominio:", facd(17.1, 129.0, 48.5, 6.9)},
            {"Localidad: ORIGENLOC", facd(65.6, 135.9, 107.6, 5.6)},
            {"Provincia: CORDOBA", facd(65.6, 141.5, 107.6, 5.6)},
            {"Firma", facd(17.2, 164.0, 84.7, 4.5)},
            {"Aclaración", facd(17.2, 178.6, 84.7, 4.5)},
            {"DNI", facd(17.2, 193.1, 84.7, 4.5)},
            {"Cargo", facd(17.2, 207.7, 84.7, 4.5)},
        };
        for (const auto &fila : filas)
            enCaja(ws, QString::fromUtf8(fila.texto), fila.caja);
        // The date must lie in the value column on the same row as the "Día:" label.
        enCaja(ws, QStringLiteral("15/06/2021"), facd(65.6, 97.6, 107.6, 6.9));
        // Checked word by word, so on the first pass "AB123CD", "-" and "XY987ZW" must each fall
        // in the domain row.
        enCaja(ws, d.variables.value(QStringLiteral("facdDOMINIO")), facd(65.6, 129.0, 107.6, 6.9));
        // The title twice: above the table and as its header row.
        QCOMPARE(pdf.textos[0].count(QStringLiteral("FORMULARIO DE ASIGNACIÓN DE CUPO DE DESCARGA")), 2);
    }
}

// Three passes: "CORDOBA" answered yes, "CORDOBA" answered no, and the accented "Córdoba", which
// the test expects to raise no question.
void TestDocumentos::editorDeclaracion()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    for (const auto &[provincia, si] :
         {std::pair{"CORDOBA", true}, std::pair{"CORDOBA", false}, std::pair{"Córdoba", true}}) {
        // A new editor each pass, so no choice from an earlier pass carries over.
        auto ed = f.editor();
        ed->findChild<QLineEdit *>(QStringLiteral("edtProcedenciaProvincia"))->setText(QString::fromUtf8(provincia));
        ed->findChild<QLineEdit *>(QStringLiteral("edtCTG"))->setText(QStringLiteral("10100200300"));
        // Clears earlier answers, shown texts and opened files before this pass queues its own.
        p.clear();
        const bool pregunta = QString::fromUtf8(provincia) == QLatin1String("CORDOBA");
        // The yes/no answer is queued only when the question is expected, so it is not left for
        // the save dialog to consume.
        if (pregunta)
            p.answer(si);
        const QString ruta = f.env.dataDir() + QStringLiteral("/ddjj.pdf");
        // Removing the old file ensures the read below sees only this pass's export.
        QFile::remove(ruta);
        // Armed before the click, because the click blocks while the preview is open.
        exportarYCerrar(p, ruta);
        QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("butDDJJ")), Qt::LeftButton);

        const QString texto = QStringLiteral("La procedencia de la mercadería es Córdoba, desea la DDJJ con los logos "
                                             "de la provincia?");
        QCOMPARE(p.texts().contains(texto), pregunta);
        const PdfLeido pdf = leerPdfArchivo(ruta);
        QVERIFY(pdf.ok);
        // The logos appear only when the question was asked and answered yes. In that case the
        // 304/2010 resolution replaces the CTG line.
        const bool logos = pregunta && si;
        QCOMPARE(pdf.textos[0].contains(QStringLiteral("304/2010")), logos);
        QCOMPARE(pdf.textos[0].contains(QStringLiteral("10100200300")), !logos);
        QVERIFY(pdf.textos[0].contains(QStringLiteral("000012345678")));
        QVERIFY(pdf.textos[0].contains(QStringLiteral("Agro Sur SA")));
        // The holder's signer comes with "Incluir datos DDJJ fumigantes", ticked for this holder.
        QVERIFY(ed->findChild<QCheckBox *>(QStringLiteral("chkDDJJ"))->isChecked());
        QVERIFY(pdf.textos[0].contains(QStringLiteral("Ana Gomez")));
        // The exported file is opened exactly once, with the chosen path.
        QCOMPARE(p.opened, QStringList{ruta});
    }

    // Unticking the option leaves the signer out; cancelling the save dialog writes nothing.
    auto ed = f.editor();
    // The click toggles chkDDJJ, which starts out ticked for this holder.
    QTest::mouseClick(ed->findChild<QCheckBox *>(QStringLiteral("chkDDJJ")), Qt::LeftButton);
    p.clear();
    const QString ruta = f.env.dataDir() + QStringLiteral("/sin.pdf");
    exportarYCerrar(p, ruta);
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("butDDJJ")), Qt::LeftButton);
    QVERIFY(!leerPdfArchivo(ruta).textos.value(0).contains(QStringLiteral("Ana Gomez")));
    p.clear();
    const QString cancelado = f.env.dataDir() + QStringLiteral("/cancelado.pdf");
    // An empty answer cancels the save dialog.
    exportarYCerrar(p, QString());
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("butDDJJ")), Qt::LeftButton);
    QVERIFY(!QFile::exists(cancelado));
    // No file is opened after a cancelled save.
    QVERIFY(p.opened.isEmpty());
}

void TestDocumentos::editorSinNumero()
{
    Fixture f;
    // Without blanks there is no waybill number, so the DDJJ button must warn and open no preview.
    auto ed = f.editor(false);
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("butDDJJ")), Qt::LeftButton);
    QCOMPARE(f.env.prompts.lastText(), QStringLiteral("Por favor seleccione una carta de porte"));
    QCOMPARE(f.env.prompts.shown.last().title, QStringLiteral("Atención"));
    // No preview or other modal window may remain open after the warning.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDocumentos::editorCupo()
{
    Fixture f;
    ScriptedPrompts &p = f.env.prompts;
    auto ed = f.editor();
    // The quota button is enabled once a blank is available.
    QVERIFY(ed->findChild<QPushButton *>(QStringLiteral("butFACD"))->isEnabled());

    // Cancelled: nothing changes and no preview opens.
    enModal<TFrepFACD>([](TFrepFACD *d) {
        // The first opening offers today's date and an empty quota number.
        QCOMPARE(d->windowTitle(), QStringLiteral("Completar datos extra"));
        QCOMPARE(d->findChild<QDateEdit *>(QStringLiteral("dtpFecha"))->date(), QDate::currentDate());
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("edtCupo"))->text(), QString());
        // Escape rejects the dialog, so nothing is stored in the context and no preview follows.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("butFACD")), Qt::LeftButton);
    // The quota number in the shared context stays empty after the cancel.
    QCOMPARE(f.env.ctx.editor.sCupoNumero, QString());

    // Accepted: the values are kept for the next store and printed.
    const QDate fecha(2021, 6, 15);
    enModal<TFrepFACD>([fecha](TFrepFACD *d) {
        // The date is set directly, and the quota number is typed into the focused field as a user
        // would.
        d->findChild<QDateEdit *>(QStringLiteral("dtpFecha"))->setDate(fecha);
        QLineEdit *cupo = d->findChild<QLineEdit *>(QStringLiteral("edtCupo"));
        cupo->setFocus();
        QTest::keyClicks(cupo, QStringLiteral("C-7788"));
        // OK accepts the dialog. The preview that follows is handled by the exportarYCerrar timer
        // armed below, before the click, and each timer waits for its own window type.
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("butOK")), Qt::LeftButton);
    });
    const QString ruta = f.env.dataDir() + QStringLiteral("/cupo.pdf");
    exportarYCerrar(p, ruta);
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("butFACD")), Qt::LeftButton);
    // The accepted values are stored in the shared context.
    QCOMPARE(f.env.ctx.editor.sCupoNumero, QStringLiteral("C-7788"));
    QCOMPARE(f.env.ctx.editor.dCupoFecha, fecha);
    const PdfLeido pdf = leerPdfArchivo(ruta);
    QVERIFY(pdf.ok);
    QVERIFY(pdf.textos[0].contains(QStringLiteral("C-7788")));
    // The printed date uses dd/MM/yyyy, matching the form's fixed format.
    QVERIFY(pdf.textos[0].contains(fecha.toString(QStringLiteral("dd/MM/yyyy"))));
    QVERIFY(pdf.textos[0].contains(QStringLiteral("Agro Sur SA")));

    // The next opening offers what was accepted.
    enModal<TFrepFACD>([fecha](TFrepFACD *d) {
        QCOMPARE(d->findChild<QDateEdit *>(QStringLiteral("dtpFecha"))->date(), fecha);
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("edtCupo"))->text(), QStringLiteral("C-7788"));
        // Rejecting the dialog here leaves the stored values unchanged.
        d->reject();
    });
    QTest::mouseClick(ed->findChild<QPushButton *>(QStringLiteral("butFACD")), Qt::LeftButton);
}

void TestDocumentos::comandoImprimir()
{
    Fixture f;
    Db &db = f.env.db();
    // Takes the first Córdoba locality, so the stored waybill's origin lies in Córdoba.
    const qint64 cba = db.scalar(QStringLiteral("SELECT LocalidadID FROM Localidades JOIN Provincias ON "
                                                "LocalidadProvinciaID=ProvinciaAFIPID WHERE ProvinciaNombre='CORDOBA' "
                                                "LIMIT 1"))
                           .toLongLong();
    // The origin address matches valores().memProcedencia.
    db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID) VALUES "
                           "('Campo Loma', ?)"),
            {cba});
    const qint64 proc = db.lastInsertId();
    // A stored waybill on the fixture's holder, with an empty trailer, a quota date and a quota
    // number. With no trailer, the expected domain is the truck alone.
    db.exec(QStringLiteral("INSERT INTO CP (CPArchivoID, CPTitularID, CPNumero, CPCTG, CPFechaCarga, CPProcedenciaID, "
                           "CPCamionID, CPAcopladoID, CPCupoStaFeFecha, CPCupoStaFeNumero) VALUES (?, ?, "
                           "'000012345678', '10100200300', '2021-05-07', ?, 'AB123CD', '', '2021-06-15', 'C-7788')"),
            {f.blanco, f.titular, proc});
    const QString dir = f.env.dataDir();
    const QString a = dir + QStringLiteral("/d.pdf"), b = dir + QStringLiteral("/c.pdf");
    // The command runs on the environment's context, so its prompts and its td must be set there
    // first.
    f.env.ctx.prompts = &f.env.prompts;
    f.env.ctx.td = f.env.td.get();
    // Writes the declaration to a and the quota form to b. A result of 0 means both were written.
    QCOMPARE(imprimirDocumentosCP(f.env.ctx, QStringLiteral("000012345678"), a, true, b), 0);
    const PdfLeido d = leerPdfArchivo(a), c = leerPdfArchivo(b);
    QVERIFY(d.ok && c.ok);
    // A Córdoba origin is expected to produce the 304/2010 variant without any question being
    // asked.
    QVERIFY(d.textos[0].contains(QStringLiteral("304/2010")));
    QVERIFY(d.textos[0].contains(QStringLiteral("Ana Gomez")));
    QVERIFY(c.textos[0].contains(QStringLiteral("C-7788")));
    QVERIFY(c.textos[0].contains(QStringLiteral("15/06/2021")));
    QVERIFY(c.textos[0].contains(QStringLiteral("AB123CD")));
    // With no trailer, no " - " follows the truck plate.
    QVERIFY(!c.textos[0].contains(QStringLiteral("AB123CD -")));

    // An unknown number returns 1 and shows the message checked below.
    QCOMPARE(imprimirDocumentosCP(f.env.ctx, QStringLiteral("999"), a, false, QString()), 1);
    QCOMPARE(f.env.prompts.lastText(), QStringLiteral("No existe una Carta de Porte con el número 999."));
    // The expected result for this argument list, which carries the --cordoba option, is 2.
    QCOMPARE(tolvex::comandoImprimir(f.env.ctx, {QStringLiteral("000012345678"), QStringLiteral("--cordoba")}), 2);
}

QTEST_MAIN(TestDocumentos)
#include "test_documentos.moc"
