// The COT window through the user's input: the options and their coupling, a request granted and
// one refused by a local server playing ARBA, the granted mode on reopening, the receipt's
// preview and export, the trace, and the two ways in (main window, waybill editor).
#include "support/arbatest.h"
#include "support/pdftexto.h"

#include "cot/cotstore.h"
#include "cot/ui/tfnuevocot.h"
#include "cot/ui/tfvistapreviacot.h"
#include "shell/ui/tfmain.h"
#include "waybill/editorcp.h"
#include "waybill/ui/tfnuevacpnueva.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Looks a child up by object name and type; qFatal ends the whole run when it is missing, so a
// renamed or retyped control stops the test at once instead of dereferencing a null pointer.
template <typename T> T *w(QWidget *p, const char *name)
{
    T *x = p->findChild<T *>(QLatin1String(name));
    if (!x)
        qFatal("missing control %s", name);
    return x;
}

// The click goes through QTest's event delivery, so the widget's own clicked and toggled handlers
// run as they would for a user; the name must exist or w aborts the run.
void clic(QWidget *p, const char *name) { QTest::mouseClick(w<QWidget>(p, name), Qt::LeftButton); }

// Runs f on the next modal window that opens (inside the caller's exec()).
void enModal(std::function<void(QWidget *)> f)
{
    // A zero-delay timer fires only once an event loop runs, which is the exec() loop of the
    // dialog opened by the caller's next click; if no modal widget is active yet, the callback
    // queues itself again and checks on a later pass.
    QTimer::singleShot(0, [f] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m) {
            enModal(f); // not shown yet
            return;
        }
        // f runs inside the modal's own loop, so it must close that dialog (butSalir, butCerrar)
        // or the caller's click never returns.
        f(m);
    });
}

// Replaces the whole content as a user would: focus, select all, Backspace to drop the selection,
// then one key event per character, so handlers tied to user edits fire, which setText would not
// trigger.
void escribir(QLineEdit *e, const QString &texto)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
}

// kU is the unique code the printed receipt must show; kCodigo is the code conCodigo inserts and
// that the label, the result message and the PDF must show.
const QString kU = QStringLiteral("0740000112345678");
const QString kCodigo = QStringLiteral("2015000123456789");

// The granted answer with the `cot` element ARBA adds since its 2019 design, UTF-8 with a BOM.
QByteArray conCodigo(QByteArray latin1)
{
    // Inserts the cot element right after the closing procesado tag; the replace on the encoding
    // name only changes the declaration, while fromLatin1 and toUtf8 convert the bytes, so
    // accented letters become two-byte sequences after the UTF-8 byte-order mark.
    latin1.replace("</procesado>", "</procesado>\n      <cot>" + kCodigo.toLatin1() + "</cot>");
    latin1.replace("ISO-8859-1", "UTF-8");
    return "\xEF\xBB\xBF" + QString::fromLatin1(latin1).toUtf8();
}

} // namespace

// Each slot constructs its own ArbaFixture and windows, so no database row, queued answer or
// server request is shared between slots.
class TestCOTUI : public QObject
{
    Q_OBJECT
  private slots:
    void vistaYAcoplamiento();
    void otorgadoYReapertura();
    void codigoCOTEnVentana();
    void rechazadoYDiagnostico();
    void desdeLaVentanaPrincipal();
    void desdeElEditor_data();
    void desdeElEditor();
};

// Checks the labels filled from the fixture's waybill, the defaults of every option, and the
// coupling between the consumer-final box and the recipient-holder radio buttons.
void TestCOTUI::vistaYAcoplamiento()
{
    ArbaFixture f;
    TFNuevoCOT v(f.env.ctx, f.cpid);
    v.show();
    QCOMPARE(v.windowTitle(), QStringLiteral("Solicitar COT de Carta de Porte"));
    QCOMPARE(v.size(), QSize(732, 555));
    QCOMPARE(w<QLabel>(&v, "lblEmiCUIT")->text(), kCuitTitular);
    QCOMPARE(w<QLabel>(&v, "lblEmiRazonSocial")->text(), QStringLiteral("Agro-Sur SA"));
    QCOMPARE(w<QLabel>(&v, "lblProdCodigo")->text(), QStringLiteral("120190"));
    QCOMPARE(w<QLabel>(&v, "lblProdUnidad")->text(), QStringLiteral("Kilogramo(s)"));
    QCOMPARE(w<QLabel>(&v, "lblProdCantidad")->text(), QStringLiteral("30000"));
    QCOMPARE(w<QLabel>(&v, "lblCPNumero")->text(), QStringLiteral("000112345678"));
    // The expected emission date is today's date, so the fixture's waybill carries the day the
    // test runs.
    QCOMPARE(w<QLabel>(&v, "lblCPFechaEmision")->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(w<QLabel>(&v, "lblOriLocalidad")->text(), QStringLiteral("Pergamino"));
    QCOMPARE(w<QLabel>(&v, "lblOriProvincia")->text(), QStringLiteral("PROVINCIA PRUEBA"));
    QCOMPARE(w<QLabel>(&v, "lblTraCamion")->text(), QStringLiteral("AB123CD"));
    QCOMPARE(w<QLabel>(&v, "lblDesCUIT")->text(), kCuitDestinatario);
    QCOMPARE(w<QLabel>(&v, "lblDesLocalidad")->text(), QStringLiteral("Junín"));
    // Defaults.
    QVERIFY(w<QRadioButton>(&v, "rdEmisorTenedorSI")->isChecked());
    QVERIFY(w<QRadioButton>(&v, "rdEntregaOrigenNO")->isChecked());
    QVERIFY(w<QRadioButton>(&v, "rdDestinatarioTenedorSI")->isChecked());
    QVERIFY(!w<QCheckBox>(&v, "chkConsumidorFinal")->isChecked());
    QVERIFY(!w<QCheckBox>(&v, "chkProductoNoTerminado")->isChecked());
    QCOMPARE(w<QLineEdit>(&v, "edtImporte")->text(), QStringLiteral("0,00"));
    QVERIFY(w<QLineEdit>(&v, "edtImporte")->alignment() & Qt::AlignRight);
    QVERIFY(w<QPushButton>(&v, "butImprimir")->isHidden());
    QVERIFY(w<QPushButton>(&v, "butDiag")->isHidden());
    QVERIFY(w<QPushButton>(&v, "butCot")->isEnabled());
    // Consumer final is never a holder, and a holder is not a consumer final.
    clic(&v, "chkConsumidorFinal");
    QVERIFY(w<QCheckBox>(&v, "chkConsumidorFinal")->isChecked());
    QVERIFY(w<QRadioButton>(&v, "rdDestinatarioTenedorNO")->isChecked());
    clic(&v, "rdDestinatarioTenedorSI");
    QVERIFY(!w<QCheckBox>(&v, "chkConsumidorFinal")->isChecked());
    QVERIFY(w<QRadioButton>(&v, "rdDestinatarioTenedorSI")->isChecked());
    clic(&v, "chkConsumidorFinal");
    clic(&v, "chkConsumidorFinal"); // unticking also leaves "No"
    QVERIFY(w<QRadioButton>(&v, "rdDestinatarioTenedorNO")->isChecked());
    // Leaving after only toggling options rejects the dialog and shows no prompt, so nothing is
    // asked or sent until butCot.
    clic(&v, "butSalir");
    QCOMPARE(v.result(), int(QDialog::Rejected));
    QVERIFY(f.env.prompts.shown.isEmpty());
}

void TestCOTUI::otorgadoYReapertura()
{
    ArbaFixture f;
    // Queues a granted answer carrying the unique code, voucher number 91248293 and an integrity
    // code; the window must show all three afterwards.
    f.responder(respuestaOtorgada(kU, 91248293, QStringLiteral("15cdd26deef17cb36465252fb5165087")));
    {
        TFNuevoCOT v(f.env.ctx, f.cpid);
        v.show();
        // The amount uses a decimal comma; the request body further down expects it as 150050,
        // i.e. 1500,50 written in hundredths without a separator.
        escribir(w<QLineEdit>(&v, "edtImporte"), QStringLiteral("1500,50"));
        clic(&v, "rdEntregaOrigenSI");
        clic(&v, "rdEmisorTenedorNO");
        clic(&v, "chkProductoNoTerminado");
        // Answers are queued before the click because each message box is modal; they are consumed
        // in the order the prompts appear.
        f.env.prompts.answer(true);  // ¿Confirma la operación?
        f.env.prompts.answer(false); // ¿Desea imprimir comprobante?
        clic(&v, "butCot");
        const QStringList t = f.env.prompts.texts();
        // Exactly three prompts: the confirmation, the result text with CRLF line breaks, and the
        // print question; declining printing is what keeps the preview from opening.
        QCOMPARE(t.size(), 3);
        QCOMPARE(t[0], QStringLiteral("¿Confirma la operación?"));
        QCOMPARE(t[1], QStringLiteral("La Carta de Porte 0001-12345678 ha sido procesado sin inconvenientes.\r\n\r\n"
                                      "COT otorgado.\r\n\r\nNúmero de comprobante: 91248293\r\n"
                                      "Código de integridad : 15cdd26deef17cb36465252fb5165087\r\n"));
        QCOMPARE(t[2], QStringLiteral("¿Desea imprimir comprobante?"));
        QCOMPARE(f.env.prompts.shown[2].title, QStringLiteral("Atencion"));
        // After the grant the same window disables the request button but shows no reprint button;
        // the reprint appears only on the reopened window.
        QVERIFY(!w<QPushButton>(&v, "butCot")->isEnabled());
        QVERIFY(w<QPushButton>(&v, "butImprimir")->isHidden()); // until the window is opened again
        // The request is split into form parts; part 1 holds pipe-separated lines, and the checks
        // pin the options chosen above and the amount in hundredths.
        const QList<ParteForm> partes = partesForm(f.server.requests.value(0));
        QVERIFY(partes.value(1).cuerpo.contains("|SI|30712345671|AgroSur SA|0|"));
        QVERIFY(partes.value(1).cuerpo.contains("|AB123CD|AC456DE|1|150050\r\n"));
    }
    // The closing brace destroys the first window before this check; the waybill row must then
    // point to a stored COT.
    QVERIFY(f.env.db().scalar(QStringLiteral("SELECT CPCOTID FROM CP WHERE CPID=?"), {f.cpid}).toLongLong() > 0);

    // Reopened: the options as they were sent, disabled, and the reprint.
    f.env.prompts.clear();
    // A waybill that already has a COT opens in granted mode: options as they were sent, inputs
    // locked, and the reprint button shown.
    TFNuevoCOT v(f.env.ctx, f.cpid);
    v.show();
    QVERIFY(w<QRadioButton>(&v, "rdEntregaOrigenSI")->isChecked());
    QVERIFY(w<QRadioButton>(&v, "rdEmisorTenedorNO")->isChecked());
    QVERIFY(w<QRadioButton>(&v, "rdDestinatarioTenedorSI")->isChecked());
    QVERIFY(w<QCheckBox>(&v, "chkProductoNoTerminado")->isChecked());
    QVERIFY(!w<QCheckBox>(&v, "chkConsumidorFinal")->isChecked());
    QCOMPARE(w<QLineEdit>(&v, "edtImporte")->text(), QStringLiteral("1500,50"));
    // QVERIFY2 reports the name of whichever control is still enabled.
    for (const char *n :
         {"edtImporte", "chkConsumidorFinal", "chkProductoNoTerminado", "rdEmisorTenedorSI", "rdEmisorTenedorNO",
          "rdEntregaOrigenSI", "rdEntregaOrigenNO", "rdDestinatarioTenedorSI", "rdDestinatarioTenedorNO", "butCot"})
        QVERIFY2(!w<QWidget>(&v, n)->isEnabled(), n);
    QVERIFY(w<QPushButton>(&v, "butImprimir")->isVisible());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Remito.pdf"));
    // The queued path answers the save dialog that butExportar opens inside the preview.
    f.env.prompts.answer(pdf);
    QString titulo;
    // The preview is modal inside butImprimir's click; the callback records its object name to
    // prove which dialog opened, exports, then closes it so the click returns.
    enModal([&](QWidget *m) {
        titulo = m->objectName();
        clic(m, "butExportar");
        clic(m, "butCerrar");
    });
    clic(&v, "butImprimir");
    QCOMPARE(titulo, QStringLiteral("TFVistaPreviaCOT"));
    QCOMPARE(f.env.prompts.shown.value(0).kind, QStringLiteral("save"));
    // The suggested file name is "Remito", without an extension.
    QCOMPARE(f.env.prompts.shown.value(0).dialog.fileName, QStringLiteral("Remito"));
    const PdfLeido leido = leerPdfArchivo(pdf);
    QVERIFY(leido.ok);
    // simplified() collapses line breaks and repeated spaces from the PDF layout, so the contains
    // checks do not depend on where the text wraps.
    const QString texto = leido.textos.value(0).simplified();
    QVERIFY2(texto.contains(QStringLiteral("Código único: 0740000112345678")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("Número comprobante: 91248293")));
    // The integrity code is printed in upper case although the answer carried it in lower case.
    QVERIFY(texto.contains(QStringLiteral("Código de integridad: 15CDD26DEEF17CB36465252FB5165087")));
    // The label's twelve digits 000112345678 are printed as 0001-12345678: four digits, a dash,
    // then eight.
    QVERIFY(texto.contains(QStringLiteral("Carta de Porte: 0001-12345678")));
}

// The lblCOT label is empty before the request, shows the cot element's code right after the grant
// and again on reopening, and the exported receipt carries it as "COT: ".
void TestCOTUI::codigoCOTEnVentana()
{
    ArbaFixture f;
    f.responder(conCodigo(respuestaOtorgada(kU)));
    {
        TFNuevoCOT v(f.env.ctx, f.cpid);
        v.show();
        QCOMPARE(w<QLabel>(&v, "lblCOT")->text(), QString());
        f.env.prompts.answer(true);  // ¿Confirma la operación?
        f.env.prompts.answer(false); // ¿Desea imprimir comprobante?
        clic(&v, "butCot");
        // The result message ends with a CRLF-delimited line carrying the code.
        QVERIFY(
            f.env.prompts.texts().value(1).endsWith(QStringLiteral("\r\nCOT: ") + kCodigo + QStringLiteral("\r\n")));
        QCOMPARE(w<QLabel>(&v, "lblCOT")->text(), kCodigo);
    }
    f.env.prompts.clear();
    TFNuevoCOT v(f.env.ctx, f.cpid);
    v.show();
    QCOMPARE(w<QLabel>(&v, "lblCOT")->text(), kCodigo);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Remito.pdf"));
    f.env.prompts.answer(pdf);
    enModal([&](QWidget *m) {
        clic(m, "butExportar");
        clic(m, "butCerrar");
    });
    clic(&v, "butImprimir");
    const PdfLeido leido = leerPdfArchivo(pdf);
    QVERIFY(leido.ok);
    const QString texto = leido.textos.value(0).simplified();
    QVERIFY2(texto.contains(QStringLiteral("COT: ") + kCodigo), qPrintable(texto));
}

void TestCOTUI::rechazadoYDiagnostico()
{
    ArbaFixture f;
    // With the trace on, the diagnostic button is visible from the moment the window opens, before
    // any request.
    f.env.ctx.trazaWS = true;
    f.responder(respuestaRechazada());
    TFNuevoCOT v(f.env.ctx, f.cpid);
    v.show();
    QVERIFY(w<QPushButton>(&v, "butDiag")->isVisible());
    // Only the confirmation is queued: a refusal shows the reasons and never asks about printing.
    f.env.prompts.answer(true);
    clic(&v, "butCot");
    QVERIFY(f.env.prompts.lastText().startsWith(
        QStringLiteral("El COT no ha sido procesado por los siguientes motivos:\r\n\r\n07 - ")));
    // Still in the request mode: the user may correct and try again.
    QVERIFY(w<QPushButton>(&v, "butCot")->isEnabled());
    QVERIFY(w<QLineEdit>(&v, "edtImporte")->isEnabled());
    // A refused request stores nothing in RegistroCOT.
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);

    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("diagnostico.txt"));
    f.env.prompts.answer(ruta);
    clic(&v, "butDiag");
    // The last prompt is the save dialog opened by butDiag; its filter uses a description|pattern
    // form.
    const Shown &s = f.env.prompts.shown.last();
    QCOMPARE(s.title, QStringLiteral("Guardar diagnostico"));
    QCOMPARE(s.dialog.filter, QStringLiteral("Archivo de texto|*.txt"));
    QCOMPARE(s.dialog.fileName, QStringLiteral("diagnostico"));
    QFile file(ruta);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString diag = QString::fromUtf8(file.readAll());
    // The trace starts with the command marker, then the POST to the local server, whose port
    // varies per run.
    QVERIFY(diag.startsWith(QStringLiteral("tmpCMD\nPOST https://127.0.0.1:")));
    QVERIFY(diag.contains(QStringLiteral(" user=30712345671 password=****\nresultado\n")));
    QVERIFY(diag.contains(QStringLiteral("<procesado>NO</procesado>")));
    // The key must appear neither in the saved trace nor in anything the fixture records as
    // written; the trace shows the user with the password masked.
    QVERIFY(!diag.contains(kClave));
    QVERIFY(!f.textoEscrito().contains(kClave));
}

void TestCOTUI::desdeLaVentanaPrincipal()
{
    ArbaFixture f;
    // The holder's name is set so the picker request can be checked to carry it.
    f.env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular='Agro-Sur SA'"));
    TFMain m(f.env.ctx);
    conectarVentanas(m);
    QList<TFMain::SeleccionRequest> pedidos;
    std::optional<TFMain::CPSeleccionada> eleccion;
    // Replaces the picker: each request is recorded, and the current value of eleccion is
    // returned, where an empty optional means the user cancelled.
    m.ventanas.seleccionarCP = [&](const TFMain::SeleccionRequest &r) {
        pedidos << r;
        return eleccion;
    };
    m.actualizarBotones();
    // The main window must connect before butCOT acts; the prompts cleared here are any shown
    // while connecting.
    QVERIFY(m.Conectar());
    f.env.prompts.clear();

    // With the picker cancelled, no window and no message is shown.
    clic(&m, "butCOT"); // picker cancelled
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos[0].caption, QStringLiteral("Seleccione la carta de porte a solicitar COT"));
    QCOMPARE(pedidos[0].titular, QStringLiteral("Agro-Sur SA"));
    QVERIFY(f.env.prompts.shown.isEmpty());

    // A waybill of an older version (its blank has no picture).
    f.env.db().exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoImgCP=NULL WHERE CPxArchivoID=?"), {f.blanco});
    eleccion = TFMain::CPSeleccionada{f.blanco, f.cpid};
    clic(&m, "butCOT");
    QCOMPARE(f.env.prompts.lastText(),
             QStringLiteral("La carta de porte seleccionada corresponde a una versión anterior de Tolvex. Para usarla "
                            "deberá volver a importar el PDF correspondiente."));
    QCOMPARE(f.env.prompts.shown.last().icon, Icon::Warning);

    // A second waybill is created; its blank's ID is read back so the picker can return a
    // consistent pair.
    const qint64 otra = f.otraCP(QStringLiteral("0000187654321"));
    const qint64 blancoOtra =
        f.env.db().scalar(QStringLiteral("SELECT CPArchivoID FROM CP WHERE CPID=?"), {otra}).toLongLong();
    eleccion = TFMain::CPSeleccionada{blancoOtra, otra};
    QString numero;
    // The modal is the COT window of the chosen waybill; its number label proves which waybill it
    // loaded.
    enModal([&](QWidget *v) {
        numero = w<QLabel>(v, "lblCPNumero")->text();
        clic(v, "butSalir");
    });
    clic(&m, "butCOT");
    QCOMPARE(numero, QStringLiteral("0000187654321"));
}

void TestCOTUI::desdeElEditor_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("despues");
    QTest::addColumn<QByteArray>("respuesta");
    // Two blanks are replaced by the COT text rather than kept with a separator; existing text
    // gets " - " and the COT appended; with a cot element in the answer, that code replaces the
    // voucher number.
    QTest::newRow("vacias") << QStringLiteral("  ") << QStringLiteral("COT: 91248293") << respuestaOtorgada(kU);
    QTest::newRow("con texto") << QStringLiteral("Lote 4") << QStringLiteral("Lote 4 - COT: 91248293")
                               << respuestaOtorgada(kU);
    // Since 2019 ARBA sends the code the truck carries: that is the COT printed.
    QTest::newRow("con codigo COT") << QStringLiteral("Lote 4") << QStringLiteral("Lote 4 - COT: ") + kCodigo
                                    << conCodigo(respuestaOtorgada(kU));
}

void TestCOTUI::desdeElEditor()
{
    QFETCH(QString, antes);
    QFETCH(QString, despues);
    QFETCH(QByteArray, respuesta);
    ArbaFixture f;
    f.responder(respuesta);
    // Blanks are loaded before setCorreccion so the editor opens the existing waybill for
    // correction.
    TFNuevaCPNueva ed(f.env.ctx);
    ed.setBlancos(blancoPorId(f.env.db(), f.blanco));
    ed.setCorreccion(f.cpid);
    ed.show();
    auto *obs = w<QPlainTextEdit>(&ed, "edtObservaciones");
    obs->setFocus();
    // Select-all before typing replaces whatever observations the waybill already had.
    obs->selectAll();
    QTest::keyClicks(obs, antes);
    QVERIFY(w<QPushButton>(&ed, "butCot")->isEnabled());
    f.env.prompts.clear();
    f.env.prompts.answer(true);  // confirm
    f.env.prompts.answer(false); // no receipt
    qint64 ventana = -1;
    // The static_cast relies on the modal being a TFNuevoCOT; the cpid read proves the editor
    // passed its own waybill, then the callback requests and leaves.
    enModal([&](QWidget *v) {
        ventana = static_cast<TFNuevoCOT *>(v)->cpid();
        clic(v, "butCot");
        clic(v, "butSalir");
    });
    clic(&ed, "butCot");
    QCOMPARE(ventana, f.cpid);
    // The grant updates the editor's observations and the stored row alike.
    QCOMPARE(obs->toPlainText(), despues);
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT CPObservaciones FROM CP WHERE CPID=?"), {f.cpid}).toString(),
             despues);
    QVERIFY(f.env.db().scalar(QStringLiteral("SELECT CPCOTID FROM CP WHERE CPID=?"), {f.cpid}).toLongLong() > 0);

    // Asking again adds nothing: the number is already there; the window opens granted.
    enModal([&](QWidget *v) {
        QVERIFY(!w<QPushButton>(v, "butCot")->isEnabled());
        clic(v, "butSalir");
    });
    clic(&ed, "butCot");
    QCOMPARE(obs->toPlainText(), despues);
    // The second opening sends nothing: the server still holds only the first request.
    QCOMPARE(f.server.requests.size(), 1);
}

QTEST_MAIN(TestCOTUI)
#include "test_cot_ui.moc"
