// The editor of the earlier form model (TFNuevaCP): opened from the main window for a file of
// that model, filled and issued through its controls, stored with the model's columns and printed
// on its own four-copy form, whose texts are read back with poppler against a table of the form's
// positions written out here; its freight boxes, correction loading, missing-data list, separate
// sheets, establishment box and reprint. What it shares with the current editor is tested there.
#include "support/entrada.h"
#include "support/pdftexto.h"
#include "support/testenv.h"

#include "shell/ui/tfmain.h"
#include "waybill/editorcp.h"
#include "waybill/grabarcp.h"
#include "waybill/reimpresioncp.h"
#include "waybill/reportecpanterior.h"
#include "waybill/ui/tfnuevacp.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Copy titles in page order: the index i here matches the page index in kDesplazamiento,
// tituloImpreso and revisarPagina. hojasSeparadas also builds its file names from these, as "Lote
// " + title + ".pdf".
const QString kTitulos[4] = {QStringLiteral("EMISOR"), QStringLiteral("TRANSPORTISTA"), QStringLiteral("DESTINATARIO"),
                             QStringLiteral("INSTALACION DESTINO")};

// Builds a small PNG in memory: a 120x30 white grayscale image with a black 100x20 bar at (10, 2).
// The fixture stores it in both image columns of the blank, so that row carries real image bytes.
QByteArray png()
{
    QImage img(120, 30, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    // The painter is a temporary, so it is destroyed at the end of this statement and painting is
    // finished before the image is saved.
    QPainter(&img).fillRect(10, 2, 100, 20, Qt::black);
    QByteArray b;
    // The buffer writes straight into b, so the returned array holds the encoded PNG file.
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// Finds a child widget by object name and type. A missing control calls qFatal, which aborts the
// whole run with the name instead of handing a null pointer to the caller.
template <typename T> T *w(QWidget *p, const char *name)
{
    T *x = p->findChild<T *>(QLatin1String(name));
    if (!x)
        qFatal("missing control %s", name);
    return x;
}

// One single-word name per party of the earlier form, so each prints as one findable word.
struct ParteFija {
    Parte parte;
    const char *nombre;
};
// Eight parties, one per table, each given a distinct word. The fixture inserts each row,
// completo() sets each party, and llenar() picks each from its list. The PDF checks can then find,
// for example, "Acopiadora" in its row box.
const ParteFija kPartes[8] = {
    {Parte::Intermediario, "Acopiadora"}, {Parte::RemitenteComercial, "Remisora"},
    {Parte::Corredor, "Corredora"},       {Parte::Representante, "Entregadora"},
    {Parte::Destinatario, "Receptora"},   {Parte::Destino, "Terminal"},
    {Parte::Transportista, "Fletera"},    {Parte::Chofer, "Conductor"},
};

// Built fresh by every test, so no database rows carry over between tests. It holds one holder,
// one file of the earlier model, one blank on that file, one row per party, and one origin and one
// destination.
struct Fixture {
    TestEnv env;
    QTemporaryDir salida;
    // The ids stay at -1 if the environment fails to open, because the constructor returns before
    // inserting anything.
    qint64 titular = -1, archivo = -1, blanco = -1, campo = -1, puerto = -1;

    Fixture()
    {
        if (!env.open())
            return;
        Db &db = env.db();
        titular = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        // The context's holder is set to the new row, so the editor and the stored waybill refer
        // to it.
        env.ctx.nTitular = titular;
        db.exec(QStringLiteral("UPDATE Estado SET EstadoTitular='Agro Sur SA', EstadoDistancias=0"));
        // A file of the earlier form: its text had no RENSPA, so it carries no model.
        db.exec(QStringLiteral(
                    "INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) "
                    "VALUES ('viejo.pdf', '2011-05-01', ?, '')"),
                {titular});
        // The file id is what blancosDisponibles() lists the unused blanks of in editor().
        archivo = db.lastInsertId();
        // The single blank has number 000012345678 and is not yet processed (0). emitir() checks
        // that issuing flips this column.
        db.exec(QStringLiteral(
                    "INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, "
                    "CPxArchivoImgCP, CPxArchivoImgCEE, CPxArchivoEstablecimiento, CPxArchivoProcesada, "
                    "CPxArchivoEstado) VALUES (?, '000012345678', '71234567890123', '31/12/2011', ?, ?, '0', 0, -1)"),
                {archivo, png(), png()});
        // The blank's id: completo() uses it as cpxArchivoID, a correction loads it with
        // blancoPorId, and the CP rows in correccion() and copia() point their CPArchivoID at it.
        blanco = db.lastInsertId();
        // defParte() supplies the table, name column and CUIT column of each party. Every party
        // gets the same CUIT and the name from kPartes.
        for (const ParteFija &p : kPartes) {
            const DefParte &d = defParte(p.parte);
            db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, '20-12345678-6')")
                        .arg(QLatin1String(d.tabla), QLatin1String(d.nombre), QLatin1String(d.cuit)),
                    {QLatin1String(p.nombre)});
        }
        db.exec(QStringLiteral("INSERT INTO Mercados (MercadoNombre, MercadoCUIT) VALUES ('Mercado', '20-1')"));
        db.exec(QStringLiteral("INSERT INTO Pagadores (PagadorNombre) VALUES ('Paga Todo')"));
        db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion) VALUES ('Campo La Loma')"));
        // Kept as the key that completo() gives the origin, next to its address text.
        campo = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre) VALUES ('Puerto Quequen')"));
        puerto = db.lastInsertId();
    }

    // Has two modes. With a CP id, it offers only the one blank and loads that row as a
    // correction. With zero, it offers every available blank of the file, together with the file
    // name and harvest. The caller owns the editor, and it closes when the pointer is destroyed.
    std::unique_ptr<TFNuevaCP> editor(qint64 correccion = 0)
    {
        auto ed = std::make_unique<TFNuevaCP>(env.ctx);
        if (correccion) {
            ed->setBlancos(blancoPorId(env.db(), blanco));
            ed->setCorreccion(correccion);
        } else {
            ed->setBlancos(blancosDisponibles(env.db(), archivo));
            ed->setArchivo(QStringLiteral("viejo.pdf"));
            ed->setCosecha(QStringLiteral("2010/2011"));
        }
        ed->show();
        // Made the active window so the key and mouse events sent by QTest reach a focused editor.
        QApplication::setActiveWindow(ed.get());
        return ed;
    }

    // The values of a complete waybill, for the tests that are not about typing them.
    ValoresCP completo() const
    {
        ValoresCP v;
        // The earlier model: reimpresion() reads this back from the stored row.
        v.modelo = ModeloCP::Anterior;
        v.cmbCPNumero = QStringLiteral("000012345678");
        v.cpxArchivoID = blanco;
        v.dtpFecha = QDate(2011, 3, 7);
        v.edtCTG = QStringLiteral("10234567");
        v.edtTitular = QStringLiteral("Agro Sur SA");
        v.edtCUIT_Titular = QStringLiteral("30-70000000-7");
        for (const ParteFija &p : kPartes)
            v.parte(p.parte) = {QLatin1String(p.nombre), QStringLiteral("20-12345678-6")};
        v.cmbGrano = QStringLiteral("Soja");
        v.edtCosecha = QStringLiteral("2010/2011");
        v.edtContrato = QStringLiteral("Sin contrato");
        v.edtPesoBruto = QStringLiteral("30000");
        v.edtPesoTara = QStringLiteral("12000");
        // The net weight is gross minus tare: 30000 - 12000 = 18000.
        v.edtPesoNeto = QStringLiteral("18000");
        v.rbtConforme = true;
        v.procedenciaKey = campo;
        // The combo text and the memo hold the same address, as when it is picked from the list.
        v.cmbDireccionProcedenciaQ = v.memProcedencia = QStringLiteral("Campo La Loma");
        v.edtProcedenciaEstablecimiento = QStringLiteral("4512");
        v.destinoKey = puerto;
        v.cmbDireccionDestinoQ = v.memDestino = QStringLiteral("Puerto Quequen");
        v.cmbPagador = QStringLiteral("Paga Todo");
        v.edtCamion = QStringLiteral("AB123CD");
        v.edtAcoplado = QStringLiteral("ABC123");
        v.edtKm = QStringLiteral("350");
        // Written with a decimal comma, in line with the Spanish (Argentina) default locale set in
        // initTestCase.
        v.edtTarRef = QStringLiteral("1420,00");
        // The "to pay" box is ticked here, while emitir() ticks "paid" by clicking. dobleAltura()
        // swaps them to match emitir.
        v.edtFleteAPagar = QStringLiteral("X");
        return v;
    }

    // Every output file goes in this one temporary folder, so hojasSeparadas() can count exactly
    // the files an emission wrote.
    QString ruta(const QString &nombre) const { return QDir(salida.path()).filePath(nombre); }
    // Reads a column from CP with no WHERE clause, so it is meaningful only when CP holds one row,
    // as emitir() checks first. The column name is pasted in verbatim.
    QVariant columna(const char *c)
    {
        return env.db().scalar(QStringLiteral("SELECT %1 FROM CP").arg(QLatin1String(c)));
    }
};

// Switches the editor's tab. llenar() shows each group's tab before touching its controls: 0
// parties, 1 grain, weights and origin, 2 destination, 3 freight and truck.
void pagina(QWidget *ed, int i) { w<QTabWidget>(ed, "pagCP")->setCurrentIndex(i); }

// Types every value of a waybill into the earlier editor, list by list and box by box.
void llenar(QWidget *ed)
{
    pagina(ed, 0);
    // The combo of each party is named by its definition. A failed check returns from llenar()
    // only, and the calling test then stops at its next failed comparison or at the end.
    for (const ParteFija &p : kPartes)
        QVERIFY2(clicEnLista(w<QComboBox>(ed, defParte(p.parte).lista), QLatin1String(p.nombre)), p.nombre);
    pagina(ed, 1);
    QVERIFY(teclasEnLista(w<QComboBox>(ed, "cmbGrano"), QStringLiteral("Soja")));
    QTest::keyClicks(w<QLineEdit>(ed, "edtPesoBruto"), QStringLiteral("30000"));
    QTest::keyClicks(w<QLineEdit>(ed, "edtPesoTara"), QStringLiteral("12000"));
    QVERIFY(clicEnLista(w<QComboBox>(ed, "cmbDireccionProcedenciaQ"), QStringLiteral("Campo La Loma")));
    QTest::keyClicks(w<QLineEdit>(ed, "edtProcedenciaEstablecimiento"), QStringLiteral("4512"));
    pagina(ed, 2);
    QVERIFY(clicEnLista(w<QComboBox>(ed, "cmbDireccionDestinoQ"), QStringLiteral("Puerto Quequen")));
    pagina(ed, 3);
    QVERIFY(clicEnLista(w<QComboBox>(ed, "cmbPagador"), QStringLiteral("Paga Todo")));
    // Typed in lower case: emitir() expects CPCamionID to be "AB123CD", so the editor stores it in
    // upper case.
    QTest::keyClicks(w<QLineEdit>(ed, "edtCamion"), QStringLiteral("ab123cd"));
    QTest::keyClicks(w<QLineEdit>(ed, "edtAcoplado"), QStringLiteral("ABC123"));
    QTest::keyClicks(w<QLineEdit>(ed, "edtKm"), QStringLiteral("350"));
    QTest::keyClicks(w<QLineEdit>(ed, "edtTarRef"), QStringLiteral("1420"));
    // A click on the read-only box ticks it with "X", as fletes() shows step by step.
    QTest::mouseClick(w<QLineEdit>(ed, "edtFletePagado"), Qt::LeftButton);
    QTest::keyClicks(w<QLineEdit>(ed, "edtCTG"), QStringLiteral("10234567"));
}

// Where the earlier form prints a few of its texts: the box (x, y, w, h in mm on the Emisor page
// of the standard layout) that must hold the first word of each.
struct Caja {
    const char *palabra;
    double x, y, w, h;
    // The anchor rule also sets the distance used to pick among repeated words and the edge test
    // in revisarPagina.
    char alineado; // i: starts at the box's left, d: ends at its right, c: anywhere inside
};
// For 'i', a word must start 0.5 mm inside the left edge, within 1 mm. For example, "Acopiadora"
// must start between 53.7 and 55.7. For 'd', "30000" must end within 1 mm of 140.0 - 0.5 = 139.5.
const Caja kCajas[] = {
    {"C.T.G.", 67.2, 25.4, 13.5, 9.7, 'i'},     {"10234567", 81.6, 25.4, 61.3, 9.7, 'i'},
    {"Fecha", 145.1, 25.4, 31.0, 4.7, 'i'},     {"CARTA", 11.4, 36.5, 187.8, 6.3, 'c'},
    {"DATOS", 16.1, 44.2, 120.0, 5.8, 'i'},     {"Titular", 10.3, 51.2, 43.5, 6.7, 'i'},
    {"Acopiadora", 54.2, 58.2, 91.8, 6.7, 'i'}, {"Corredora", 54.2, 72.2, 91.8, 6.7, 'i'},
    {"Conductor", 54.2, 107.3, 91.8, 6.7, 'i'}, {"CUIT/CUIL", 146.3, 107.3, 18.5, 6.7, 'i'},
    {"Soja", 33.3, 121.3, 49.6, 5.8, 'i'},      {"30000", 120.3, 127.3, 19.7, 5.8, 'd'},
    {"4512", 145.3, 145.3, 54.7, 5.8, 'i'},     {"LUGAR", 16.1, 164.2, 120.0, 5.8, 'i'},
    {"Paga", 120.2, 183.5, 79.7, 5.8, 'i'},     {"AB123CD", 32.2, 189.3, 17.8, 5.8, 'i'},
    {"X", 67.3, 189.3, 9.7, 5.8, 'c'},          {"350", 32.2, 201.4, 17.8, 5.8, 'i'},
    {"Nro", 10.2, 251.0, 30.0, 5.6, 'i'},
};

// Copies are drawn a little apart: Transportista 0.5 right and 0.6 down, Destinatario 1.1 left
// and 0.2 up; the double-height layout 0.5 left and 1 up, 6.2 lower below section 1.
const QPointF kDesplazamiento[4] = {{0, 0}, {0.5, 0.6}, {-1.1, -0.2}, {0, 0}};

// Checks the key boxes of page i; returns the first failure.
QString revisarPagina(const QList<PalabraPdf> &ws, int i, bool doble)
{
    for (const Caja &c : kCajas) {
        // The box moves with the page's copy offset. Width and height never change, except for the
        // holder row in the double-height layout.
        QRectF caja(c.x + kDesplazamiento[i].x(), c.y + kDesplazamiento[i].y(), c.w, c.h);
        // In the double-height layout, every box first moves 0.5 left and 1 up.
        if (doble) {
            caja.translate(-0.5, -1.0);
            // Rows below 115 mm drop 6.2 more: "Soja" at 121.3 becomes 126.5. The holder row
            // (51.2) becomes 14 mm tall from 49.2. The rows in between snap to a 7 mm pitch:
            // "Acopiadora" 58.2 gives 63.4, "Corredora" 72.2 gives 64.4 + 14 - 1 = 77.4, and
            // "Conductor" 107.3 rounds (49.1 / 7) to 7, giving 112.4.
            if (c.y > 115)
                caja.translate(0, 6.2);
            else if (c.y > 51 && c.y < 52) // the holder's row, 14 mm high
                caja = QRectF(caja.left(), 50.2 - 1.0 + kDesplazamiento[i].y(), c.w, 14.0);
            else if (c.y > 52 && c.y < 115) // the other rows: 7 mm pitch from 64.4
                caja.moveTop(64.4 + 7.0 * qRound((c.y - 58.2) / 7.0) - 1.0 + kDesplazamiento[i].y());
        }
        // The nearest word of that text to where the box anchors it.
        auto ancla = [&](const QRectF &r) {
            // Left middle for 'i', right middle for 'd', and the centre for 'c'. The same rule is
            // applied to the word and to the box, so their anchors are compared like with like.
            return c.alineado == 'i'   ? QPointF(r.left(), r.center().y())
                   : c.alineado == 'd' ? QPointF(r.right(), r.center().y())
                                       : r.center();
        };
        // A text can appear more than once on a page. Of all exact matches, the one whose anchor
        // lies nearest the box's anchor is judged, so an occurrence elsewhere neither passes nor
        // fails the box.
        const PalabraPdf *mejor = nullptr;
        for (const PalabraPdf &p : ws)
            if (p.texto == QLatin1String(c.palabra) &&
                (!mejor || QLineF(ancla(p.mm), ancla(caja)).length() < QLineF(ancla(mejor->mm), ancla(caja)).length()))
                mejor = &p;
        // Reached only when the word does not appear anywhere on the page.
        if (!mejor)
            return QStringLiteral("falta %1").arg(QLatin1String(c.palabra));
        const QRectF r = mejor->mm;
        // The whole word rectangle must fit in the box grown by 1 mm on every side.
        const bool dentro = caja.adjusted(-1, -1, 1, 1).contains(r);
        // Texts keep half a millimetre from the box's edge.
        const bool inicio = c.alineado == 'c' || (c.alineado == 'i' && qAbs(r.left() - caja.left() - 0.5) < 1.0) ||
                            (c.alineado == 'd' && qAbs(caja.right() - 0.5 - r.right()) < 1.0);
        // Stops at the first failing box. Positions are reported to one decimal, with a one-based
        // page number.
        if (!dentro || !inicio)
            return QStringLiteral("%1 en (%2, %3) fuera de (%4, %5, %6 x %7) en la página %8")
                .arg(QLatin1String(c.palabra))
                .arg(r.left(), 0, 'f', 1)
                .arg(r.top(), 0, 'f', 1)
                .arg(caja.left(), 0, 'f', 1)
                .arg(caja.top(), 0, 'f', 1)
                .arg(caja.width(), 0, 'f', 1)
                .arg(caja.height(), 0, 'f', 1)
                .arg(i + 1);
    }
    // An empty string means every box passed, which is what the callers check with isEmpty().
    return {};
}

// The copy title printed at the top left of a page (10.5, 29.8, 54.2 x 5.3 mm, moved with it).
QString tituloImpreso(const QList<PalabraPdf> &ws, int i)
{
    // The title box shifted with the copy and grown 1 mm. Every word wholly inside it is joined
    // with spaces in the order the words list them, so "INSTALACION DESTINO" comes back as two
    // words.
    const QRectF caja = QRectF(10.5, 29.8, 54.2, 5.3).translated(kDesplazamiento[i]).adjusted(-1, -1, 1, 1);
    QStringList t;
    for (const PalabraPdf &p : ws)
        if (caja.contains(p.mm))
            t << p.texto;
    return t.join(QLatin1Char(' '));
}

} // namespace

// Each test builds its own Fixture. Only the locale and the settings folder set in initTestCase
// are shared by all tests.
class TestModeloAnterior : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // Applies to every test: code that formats or parses through a default-constructed QLocale
        // uses Spanish (Argentina) rules.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        // Both settings formats point at a temporary folder, so anything the editor saves lands
        // there. emitir() then checks that folder for the SAVE key.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    }

    // "Emitir" in the main window on a file of the earlier model opens TFNuevaCP, with its
    // parties, freight boxes and options and without the current form's extras.
    void abreDesdeLaVentanaPrincipal()
    {
        Fixture f;
        TFMain m(f.env.ctx);
        // The main window is wired and connected before showing, and its buttons are refreshed so
        // "Emitir" reflects the fixture's file.
        conectarVentanas(m);
        QVERIFY(m.Conectar());
        m.show();
        m.actualizarBotones();
        bool abierto = false;
        QStringList faltan, sobran;
        QString titulo, numero;
        bool optimizar = false, conforme = false, leyendaVisible = true;
        // The click below does not return while the modal editor is open. This timer, parented to
        // the main window, runs inside the modal loop every 20 ms to inspect the editor and close
        // it.
        auto *t = new QTimer(&m);
        connect(t, &QTimer::timeout, &m, [&, t] {
            // Until the modal widget is a visible TFNuevaCP, the timer simply tries again on its
            // next tick.
            auto *ed = qobject_cast<TFNuevaCP *>(QApplication::activeModalWidget());
            if (!ed || !ed->isVisible())
                return;
            // Stopped first so the editor is inspected and rejected once only.
            t->stop();
            abierto = true;
            titulo = ed->windowTitle();
            // These controls belong to the earlier form and must exist.
            for (const char *n : {"cmbIntermediario", "cmbCorredor", "cmbChofer", "edtFletePagado", "edtFleteAPagar",
                                  "chkOptimizar", "chkHojasSeparadas", "chkFirma", "butCTG", "butDDJJ", "butFACD"})
                if (!ed->findChild<QWidget *>(QLatin1String(n)))
                    faltan << QLatin1String(n);
            // These belong to the current form only and must be absent.
            for (const char *n : {"cmbMercado", "cmbCorredorVendedor", "cmbIntermediarioFlete", "butCot", "chkDDJJ",
                                  "chkProductor", "mWS"})
                if (ed->findChild<QWidget *>(QLatin1String(n)))
                    sobran << QLatin1String(n);
            optimizar = w<QCheckBox>(ed, "chkOptimizar")->isChecked();
            conforme = w<QRadioButton>(ed, "rbtConforme")->isChecked();
            leyendaVisible = w<QCheckBox>(ed, "chkLeyenda")->isVisible();
            numero = w<QComboBox>(ed, "cmbCPNumero")->currentText();
            // Rejecting ends the modal loop, so the mouse click returns and the checks below run.
            ed->reject();
        });
        t->start(20);
        QTest::mouseClick(w<QPushButton>(&m, "butEmitir"), Qt::LeftButton);
        // Stays false if the editor never became the visible modal widget.
        QVERIFY(abierto);
        QCOMPARE(titulo, QStringLiteral("Nueva Carta de Porte"));
        QVERIFY(optimizar);
        QVERIFY(conforme);
        QVERIFY(!leyendaVisible);
        QCOMPARE(numero, QStringLiteral("000012345678"));
        QCOMPARE(faltan, QStringList());
        QCOMPARE(sobran, QStringList());
        // Opening the editor must not raise any prompt.
        QVERIFY(f.env.prompts.shown.isEmpty());
    }

    // Filled in through its controls and issued: one four-page PDF on the earlier form, the
    // waybill stored with the freight boxes and without the three parties the form lacks.
    void emitir()
    {
        Fixture f;
        auto ed = f.editor();
        llenar(ed.get());
        QCOMPARE(w<QLineEdit>(ed.get(), "edtFletePagado")->text(), QStringLiteral("X"));
        ScriptedPrompts &p = f.env.prompts;
        const QString ruta = f.ruta(QStringLiteral("CP000012345678.pdf"));
        // Answers are consumed in the order the prompts appear: yes to confirm, the save path for
        // the file dialog, and no to the third prompt.
        p.answer(true);
        p.answer(ruta);
        p.answer(false);
        QTest::mouseClick(w<QPushButton>(ed.get(), "butEmitir"), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 3);
        QCOMPARE(p.shown[0].text, QStringLiteral("¿Confirma la emisión de la Carta de Porte? Se creará un PDF con los "
                                                 "datos ingresados"));
        // The save dialog starts in the documents folder and the folder chosen is not kept.
        QCOMPARE(QDir::fromNativeSeparators(p.shown[1].dialog.directory),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/'));
        // Reads from the temporary settings folder set in initTestCase.
        QVERIFY(!QSettings(QStringLiteral("Surcanda"), QStringLiteral("Tolvex")).contains(QStringLiteral("SAVE")));
        QCOMPARE(ed->result(), int(QDialog::Accepted));

        // Exactly one row, which makes columna() read this waybill.
        QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CP")).toInt(), 1);
        QCOMPARE(f.columna("CPFletePagado").toString(), QStringLiteral("X"));
        // Only one freight box is ticked, so "to pay" is stored empty.
        QCOMPARE(f.columna("CPFletePagar").toString(), QString());
        // The default Conforme quality is stored as 1.
        QCOMPARE(f.columna("CPCalidad").toInt(), 1);
        QCOMPARE(f.columna("CPCamionID").toString(), QStringLiteral("AB123CD"));
        // These are the parties the earlier form lacks, matching the controls
        // abreDesdeLaVentanaPrincipal() requires to be absent.
        for (const char *c : {"CPMercadoID", "CPCorredorVendedorID", "CPIntermediarioFleteID"})
            QVERIFY2(f.columna(c).isNull(), c);
        QVERIFY(!f.columna("CPChoferID").isNull());
        // Issuing marks the blank as processed.
        QVERIFY(
            f.env.db()
                .scalar(QStringLiteral("SELECT CPxArchivoProcesada FROM CPxArchivo WHERE CPxArchivoID=?"), {f.blanco})
                .toBool());

        const PdfLeido pdf = leerPdfArchivo(ruta);
        QVERIFY(pdf.ok);
        QCOMPARE(pdf.paginas(), 4);
        // Each page carries its own copy title and boxes, and the earlier form's wording.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tituloImpreso(pdf.palabras[i], i), kTitulos[i]);
            const QString falla = revisarPagina(pdf.palabras[i], i, false);
            QVERIFY2(falla.isEmpty(), qPrintable(falla));
            QVERIFY(!pdf.textos[i].contains(QStringLiteral("RENSPA")));
            QVERIFY(pdf.textos[i].contains(QStringLiteral("Nro Planta (ONCCA)")));
        }
    }

    // The double-height holder row moves the rest of the page as the form does.
    void dobleAltura()
    {
        Fixture f;
        // There is only one holder, so this turns on the double-height row for the fixture's
        // holder.
        f.env.db().exec(QStringLiteral("UPDATE Titulares SET TitularDobleAltura=1"));
        ScriptedPrompts &p = f.env.prompts;
        const QString ruta = f.ruta(QStringLiteral("doble.pdf"));
        // The answers are queued before the editor exists. They are consumed only when "Emitir" is
        // clicked.
        p.answer(true);
        p.answer(ruta);
        p.answer(false);
        auto ed = f.editor();
        ValoresCP v = f.completo();
        // The "paid" box is ticked as in emitir(), so the "X" box in kCajas holds for this page
        // too.
        v.edtFletePagado = QStringLiteral("X");
        v.edtFleteAPagar.clear();
        // Loads every value into the controls without typing them.
        ed->mostrar(v);
        QTest::mouseClick(w<QPushButton>(ed.get(), "butEmitir"), Qt::LeftButton);
        const PdfLeido pdf = leerPdfArchivo(ruta);
        QCOMPARE(pdf.paginas(), 4);
        // Only the first copy is checked against the double-height positions.
        const QString falla = revisarPagina(pdf.palabras[0], 0, true);
        QVERIFY2(falla.isEmpty(), qPrintable(falla));
    }

    // A click empties a ticked box; on an empty one it ticks it and empties the other.
    void fletes()
    {
        Fixture f;
        auto ed = f.editor();
        pagina(ed.get(), 3);
        QLineEdit *pagado = w<QLineEdit>(ed.get(), "edtFletePagado");
        QLineEdit *aPagar = w<QLineEdit>(ed.get(), "edtFleteAPagar");
        const struct {
            QLineEdit *clic;
            const char *pagado, *aPagar;
        } pasos[] = {{pagado, "X", ""}, {pagado, "", ""}, {aPagar, "", "X"}, {pagado, "X", ""}, {aPagar, "", "X"}};
        for (const auto &s : pasos) {
            QTest::mouseClick(s.clic, Qt::LeftButton);
            QCOMPARE(pagado->text(), QLatin1String(s.pagado));
            QCOMPARE(aPagar->text(), QLatin1String(s.aPagar));
        }
        // Both boxes are read-only, so clicks are the only way to change them.
        QVERIFY(pagado->isReadOnly() && aPagar->isReadOnly());
    }

    // A correction: the stored number joins the blank's in the list (first entry chosen), the
    // quality, weighing and freight boxes are restored; Condicional for anything but 1.
    void correccion_data()
    {
        QTest::addColumn<QVariant>("calidad");
        QTest::addColumn<bool>("conforme");
        // Only 1 means Conforme. A 0 and a null quality both load as Condicional.
        QTest::newRow("1") << QVariant(1) << true;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("empty") << QVariant() << false;
    }
    void correccion()
    {
        QFETCH(QVariant, calidad);
        QFETCH(bool, conforme);
        Fixture f;
        // The stored row points at the blank and reuses its number. It has destination weighing
        // on, an estimate of 28000 and "to pay" ticked.
        f.env.db().exec(QStringLiteral("INSERT INTO CP (CPArchivoID, CPTitularID, CPNumero, CPCalidad, "
                                       "CPPesadaDestino, CPKgEstimado, CPFletePagado, CPFletePagar, CPKm) VALUES "
                                       "(?, ?, '000012345678', ?, 1, 28000, '', 'X', 120)"),
                        {f.blanco, f.titular, calidad});
        const qint64 cp = f.env.db().lastInsertId();
        auto ed = f.editor(cp);
        QComboBox *numeros = w<QComboBox>(ed.get(), "cmbCPNumero");
        // The list holds the stored number and the blank's, which are equal here, so both entries
        // read the same.
        QCOMPARE(numeros->count(), 2);
        QCOMPARE(numeros->itemText(0), QStringLiteral("000012345678"));
        QCOMPARE(numeros->itemText(1), QStringLiteral("000012345678"));
        QCOMPARE(numeros->currentIndex(), 0);
        QVERIFY(numeros->isEnabled());
        QCOMPARE(w<QRadioButton>(ed.get(), "rbtConforme")->isChecked(), conforme);
        QCOMPARE(w<QRadioButton>(ed.get(), "rbtCondicional")->isChecked(), !conforme);
        QVERIFY(w<QCheckBox>(ed.get(), "chkPesada")->isChecked());
        QCOMPARE(w<QLineEdit>(ed.get(), "edtKgsEstimados")->text(), QStringLiteral("28000"));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtFleteAPagar")->text(), QStringLiteral("X"));
        QCOMPARE(w<QLineEdit>(ed.get(), "edtFletePagado")->text(), QString());

        // Switching the quality is stored (a correction keeps the row).
        if (conforme) {
            // Only the "1" row switches, because only there does Condicional differ from what was
            // loaded.
            pagina(ed.get(), 1);
            QTest::mouseClick(w<QRadioButton>(ed.get(), "rbtCondicional"), Qt::LeftButton);
            // The editor's values are saved directly. CPCalidad must then read 0 from the same
            // single row.
            QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, ed->valores()));
            QCOMPARE(f.columna("CPCalidad").toInt(), 0);
        }
    }

    // A copy loads the weighing and quality too, but not the estimate itself.
    void copia()
    {
        Fixture f;
        // The source row has Conforme, no destination weighing and an estimate of 5.
        f.env.db().exec(QStringLiteral("INSERT INTO CP (CPArchivoID, CPTitularID, CPNumero, CPCalidad, "
                                       "CPPesadaDestino, CPKgEstimado) VALUES (?, ?, '000099', 1, 0, 5)"),
                        {f.blanco, f.titular});
        const qint64 cp = f.env.db().lastInsertId();
        auto ed = f.editor();
        // The chooser is replaced with one that returns the row id, so no dialog opens.
        ed->dialogoElegirCP = [cp](const QString &) { return std::optional<qint64>(cp); };
        // Condicional is set first, so loading Conforme from the copy shows up as a change.
        w<QRadioButton>(ed.get(), "rbtCondicional")->setChecked(true);
        QTest::mouseClick(w<QPushButton>(ed.get(), "butCopiarCP"), Qt::LeftButton);
        QVERIFY(w<QRadioButton>(ed.get(), "rbtConforme")->isChecked());
        QVERIFY(!w<QCheckBox>(ed.get(), "chkPesada")->isChecked());
        QCOMPARE(w<QLineEdit>(ed.get(), "edtKgsEstimados")->text(), QString());
        // A copy does not add the source's number to the list, unlike a correction.
        QCOMPARE(w<QComboBox>(ed.get(), "cmbCPNumero")->count(), 1);
    }

    // Its own missing-data list: nine parties, "Corredor" without "comprador".
    void datosFaltantes()
    {
        Fixture f;
        auto ed = f.editor();
        ScriptedPrompts &p = f.env.prompts;
        // With every field empty, the second prompt is the missing-data list. Answering no ends
        // the emission.
        p.answer(true);  // confirmation
        p.answer(false); // do not go on
        QTest::mouseClick(w<QPushButton>(ed.get(), "butEmitir"), Qt::LeftButton);
        QCOMPARE(p.shown.size(), 2);
        // Lines are separated by "\r". The message lists nine parties, with "Corredor" as a plain
        // name.
        QCOMPARE(p.shown[1].text, QStringLiteral("Atención, faltan los siguientes datos:\r - CTG\r - Intermediario\r - "
                                                 "Remitente comercial\r - Corredor\r - Representante/Entregador\r - "
                                                 "Destinatario\r - Destino\r - Transportista\r - Chofer\r - "
                                                 "Grano/Especie\r - Kgs. estimados o Peso Bruto\r - Dirección de "
                                                 "procedencia\r - Dirección de destino\r - Pagador del flete\r - "
                                                 "Camión\r - Acoplado\r - Km a recorrer\r - Tarifa de Referencia\r\r"
                                                 "¿Desea continuar con la emisión de la Carta de Porte?"));
        // Declining stores nothing and keeps the editor open.
        QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CP")).toInt(), 0);
        QVERIFY(ed->isVisible());
    }

    // Separate sheets: four one-page files, each from its own report, with its copy title.
    void hojasSeparadas()
    {
        Fixture f;
        ScriptedPrompts &p = f.env.prompts;
        const QString lote = f.ruta(QStringLiteral("Lote.pdf"));
        p.answer(true);
        // The chosen name serves as a base: each copy goes to "Lote <title>.pdf", and the chosen
        // file itself is never written.
        p.answer(lote);
        p.answer(false);
        auto ed = f.editor();
        ed->mostrar(f.completo());
        QTest::mouseClick(w<QCheckBox>(ed.get(), "chkHojasSeparadas"), Qt::LeftButton);
        QTest::mouseClick(w<QPushButton>(ed.get(), "butEmitir"), Qt::LeftButton);
        QCOMPARE(p.shown[0].text, QStringLiteral("¿Confirma la emisión de la Carta de Porte? Se creará un PDF en hojas "
                                                 "separadas con los datos ingresados"));
        QVERIFY(!QFile::exists(lote));
        for (int i = 0; i < 4; ++i) {
            const PdfLeido pdf = leerPdfArchivo(f.ruta(QStringLiteral("Lote ") + kTitulos[i] + QStringLiteral(".pdf")));
            QVERIFY2(pdf.ok, qPrintable(kTitulos[i]));
            QCOMPARE(pdf.paginas(), 1);
            // A single-page file still prints its copy at that copy's offset, so tituloImpreso
            // uses index i.
            QCOMPARE(tituloImpreso(pdf.palabras[0], i), kTitulos[i]);
        }
        // Exactly the four copies are written to the output folder, and nothing else.
        QCOMPARE(QDir(f.salida.path()).entryList(QDir::Files).size(), 4);
    }

    // Without an establishment its box prints nothing; typed later in the same editor, it prints.
    void establecimiento()
    {
        Fixture f;
        auto ed = f.editor();
        ValoresCP v = f.completo();
        // A value of spaces only counts as no establishment.
        v.edtProcedenciaEstablecimiento = QStringLiteral("   ");
        ed->mostrar(v);
        QList<ReporteCP> vistas;
        QList<DatosCP> datos;
        // The preview hook records the report and its data instead of showing a window.
        ed->dialogoVistaPrevia = [&](const ReporteCP &rep, const DatosCP &d) {
            vistas << rep;
            datos << d;
        };
        QTest::mouseClick(w<QPushButton>(ed.get(), "butVistaPrevia"), Qt::LeftButton);
        pagina(ed.get(), 1);
        QLineEdit *est = w<QLineEdit>(ed.get(), "edtProcedenciaEstablecimiento");
        // Cleared before typing, because keyClicks appends to the existing spaces.
        est->clear();
        QTest::keyClicks(est, QStringLiteral("4512"));
        QTest::mouseClick(w<QPushButton>(ed.get(), "butVistaPrevia"), Qt::LeftButton);
        QCOMPARE(vistas.size(), 2);
        // In the first preview, the establishment box is hidden.
        QVERIFY(!vistas[0].buscar(QStringLiteral("emiEst"))->visible);
        QVERIFY(vistas[1].buscar(QStringLiteral("emiEst"))->visible);
        QCOMPARE(datos[1].variables.value(QStringLiteral("ESTABLECIMIENTO")), QStringLiteral("4512"));
        // completo() sets Conforme, so CONFORME is "X" and CONDICIONAL is a single space.
        QCOMPARE(datos[1].variables.value(QStringLiteral("CONFORME")), QStringLiteral("X"));
        QCOMPARE(datos[1].variables.value(QStringLiteral("CONDICIONAL")), QStringLiteral(" "));
        QCOMPARE(datos[1].variables.value(QStringLiteral("LEYENDA")), QStringLiteral(" "));
        QVERIFY(!datos[1].imagenes.value(QStringLiteral("insCP")).isNull());
    }

    // "Optimizar para impresión" is noted in the state row and ticked again at the next opening.
    void optimizar()
    {
        Fixture f;
        {
            auto ed = f.editor();
            // The box starts ticked, so this click unticks it, and the state row reads 0 at once.
            QTest::mouseClick(w<QCheckBox>(ed.get(), "chkOptimizar"), Qt::LeftButton);
            QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT EstadoOptimizarImpresion FROM Estado")).toInt(), 0);
        }
        auto ed = f.editor();
        QVERIFY(w<QCheckBox>(ed.get(), "chkOptimizar")->isChecked());
    }

    // The reprint prints a stored waybill of the earlier model on its own form.
    void reimpresion()
    {
        Fixture f;
        // The waybill is stored straight from completo() without an editor, which leaves its id in
        // ctx.editor.
        QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, f.completo()));
        const QString ruta = f.ruta(QStringLiteral("re.pdf"));
        // Reprints by number to the given path. Zero is the expected return.
        QCOMPARE(imprimirCP(f.env.ctx, QStringLiteral("000012345678"), false, ruta), 0);
        const PdfLeido pdf = leerPdfArchivo(ruta);
        QCOMPARE(pdf.paginas(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tituloImpreso(pdf.palabras[i], i), kTitulos[i]);
            // "Fletera" is the carrier's name from kPartes, printed on every copy.
            QVERIFY(pdf.textos[i].contains(QStringLiteral("Fletera")));
        }
        // Reloads the row whose id GrabarCP left in the editor state it was given.
        const CPCargada c = cargarCPGuardada(f.env.db(), f.env.ctx.editor.nCPActual);
        QCOMPARE(c.valores.modelo, ModeloCP::Anterior);
        QCOMPARE(c.valores.edtFleteAPagar, QStringLiteral("X"));
        QVERIFY(c.valores.rbtConforme);
    }

  private:
    // Lives as long as the test object, so the settings paths set in initTestCase stay valid for
    // every test.
    QTemporaryDir settingsDir_;
};

// Needs a full QApplication, because the tests show widgets and send them input.
QTEST_MAIN(TestModeloAnterior)
#include "test_modeloanterior.moc"
