// The printed waybill: every variable lands in its box (read back from the PDF with its text
// positions) in both layouts and with the long-name font, the copies and document properties of
// the PDF, the observations overflow, and PrepararCP's rules.
#include "support/pdftexto.h"
#include "support/testenv.h"

#include "waybill/prepararcp.h"
#include "waybill/rendercp.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

QByteArray imagenBytes(const char *formato, const QColor &color = Qt::black)
{
    QImage img(60, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter(&img).fillRect(10, 5, 40, 10, color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, formato);
    return b;
}

// Every variable printed alone in a box, with the boxes of the layout.
QStringList variablesImpresas(const ReporteCP &rep)
{
    static const QRegularExpression solo(QStringLiteral("^\\[([A-Z_]+)\\]$"));
    QStringList out;
    for (const ElementoCP &e : rep.elementos) {
        const auto m = solo.match(e.texto);
        if (e.tipo == ElementoCP::Texto && m.hasMatch())
            out.append(m.captured(1));
    }
    return out;
}

// Values whose words are unique on the page, sized to fit their boxes.
DatosCP datosUnicos(const ReporteCP &rep, const QString &titular)
{
    DatosCP d;
    const QStringList vars = variablesImpresas(rep);
    for (int i = 0; i < vars.size(); ++i)
        d.variables.insert(vars[i], QStringLiteral("w%1x").arg(i));
    const struct {
        const char *var;
        const char *valor;
    } fijos[] = {
        {"CARGA_DIA", "07"},
        {"CARGA_MES", "03"},
        {"CARGA_ANIO", "2021"},
        {"PESADA_DESTINO", "X"},
        {"CONFORME", "K"},
        {"CONDICIONAL", "Z"},
        {"VENC", "30/06/2021"},
        {"PROCEDENCIA_DIRECCION", "pd1 pd2 pd3 pd4 pd5 pd6 pd7 pd8 pd9 pd10 pd11 pd12 pd13 pd14 pd15 pd16"},
        {"LUGARDESTINO_DIRECCION", "ld1 ld2 ld3 ld4"},
        {"RENSPA", "01.002.0.00345/01"},
        {"TIPOCP", "tipocpw"},
        {"CEE", "ceenoimpreso"},
    };
    for (const auto &f : fijos)
        d.variables.insert(QString::fromLatin1(f.var), QString::fromLatin1(f.valor));
    d.variables.insert(QStringLiteral("TITULAR"), titular);
    return d;
}

const PalabraPdf *buscarPalabra(const QList<PalabraPdf> &ws, const QString &t, int *veces = nullptr)
{
    const PalabraPdf *found = nullptr;
    int n = 0;
    for (const PalabraPdf &w : ws)
        if (w.texto == t) {
            found = &w;
            ++n;
        }
    if (veces)
        *veces = n;
    return found;
}

bool dentro(const QRectF &palabra, const QRectF &caja, double tol = 1.0)
{
    return caja.adjusted(-tol, -tol, tol, tol).contains(palabra);
}

QString rect(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

} // namespace

class TestRender : public QObject
{
    Q_OBJECT

  private slots:
    void variablesEnSusCajas_data();
    void variablesEnSusCajas();
    void copiasYPropiedades();
    void observacionesContinuanEnLaCajaGrande();
    void prepararCP();
    void prepararCPFechaCalidadYEstablecimiento_data();
    void prepararCPFechaCalidadYEstablecimiento();
};

void TestRender::variablesEnSusCajas_data()
{
    QTest::addColumn<bool>("doble");
    QTest::addColumn<bool>("largo");
    QTest::addColumn<QString>("titular");
    const QString corto = QStringLiteral("tit1 tit2 tit3 tit4");
    const QString largo = QStringLiteral("tit1 tit2 tit3 tit4 tit5 tit6 tit7 tit8 tit9 tit10 tit11 tit12 tit13 tit14");
    QTest::newRow("repCP") << false << false << corto;
    QTest::newRow("repCP2, nombre en dos renglones") << true << false << largo;
    QTest::newRow("repCP, nombre largo a 7 puntos") << false << true << largo;
    QTest::newRow("repCP2, nombre largo a 7 puntos") << true << true << largo;
}

void TestRender::variablesEnSusCajas()
{
    QFETCH(bool, doble);
    QFETCH(bool, largo);
    QFETCH(QString, titular);
    ReporteCP rep = doble ? repCP2() : repCP();
    if (largo)
        rep.buscar(QStringLiteral("Titular"))->pt = 7;
    const DatosCP d = datosUnicos(rep, titular);
    const PdfLeido pdf = leerPdf(pdfCP(rep, d, {QStringLiteral("EMISOR")}));
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.paginas(), 1);
    const QList<PalabraPdf> &ws = pdf.palabras[0];

    const QStringList vars = variablesImpresas(rep);
    QVERIFY(vars.size() >= 45);
    for (const QString &var : vars) {
        if (var == QLatin1String("HOJA_TITULO") || var == QLatin1String("OBSERVACIONES"))
            continue; // the copy title is checked with the copies, the observations on their own
        const ElementoCP *caja = rep.cajaDe(var);
        const QString valor = var == QLatin1String("HOJA_TITULO") ? QStringLiteral("EMISOR") : d.variables.value(var);
        for (const QString &token : valor.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            int veces = 0;
            const PalabraPdf *w = buscarPalabra(ws, token, &veces);
            QVERIFY2(w, qPrintable(var + QStringLiteral(": falta ") + token));
            QVERIFY2(veces == 1, qPrintable(var + QStringLiteral(": repetido ") + token));
            QVERIFY2(
                dentro(w->mm, caja->mm),
                qPrintable(QStringLiteral("%1: %2 en %3 fuera de %4").arg(var, token, rect(w->mm), rect(caja->mm))));
            if (var == QLatin1String("TITULAR"))
                QCOMPARE(qRound(w->puntos), largo ? 7 : 9);
            else if (caja->pt == 9)
                QCOMPARE(qRound(w->puntos), 9);
        }
    }
    // The waybill kind sits in the title line; the CEE is set but not printed.
    const PalabraPdf *tipo = buscarPalabra(ws, QStringLiteral("tipocpw"));
    QVERIFY(tipo);
    QVERIFY(dentro(tipo->mm, rep.buscar(QStringLiteral("Titulo"))->mm));
    QVERIFY(!buscarPalabra(ws, QStringLiteral("ceenoimpreso")));
    // The double-height box takes the long name on two lines, all inside.
    if (doble && !largo) {
        const PalabraPdf *a = buscarPalabra(ws, QStringLiteral("tit1"));
        const PalabraPdf *b = buscarPalabra(ws, QStringLiteral("tit14"));
        QVERIFY(b->mm.top() > a->mm.bottom() - 0.5);
    }
}

void TestRender::copiasYPropiedades()
{
    const ReporteCP rep = repCP();
    DatosCP d = datosUnicos(rep, QStringLiteral("tit1"));
    const PdfLeido pdf = leerPdf(pdfCP(rep, d, titulosCopias()));
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.paginas(), 4);
    const ElementoCP *caja = rep.cajaDe(QStringLiteral("HOJA_TITULO"));
    const QStringList titulos = {QStringLiteral("EMISOR"), QStringLiteral("TRANSPORTISTA"),
                                 QStringLiteral("DESTINATARIO"), QStringLiteral("INSTALACION DESTINO")};
    QCOMPARE(titulosCopias(), titulos);
    for (int i = 0; i < 4; ++i) {
        QString enCaja;
        for (const PalabraPdf &w : pdf.palabras[i])
            if (dentro(w.mm, caja->mm))
                enCaja += (enCaja.isEmpty() ? QString() : QStringLiteral(" ")) + w.texto;
        QCOMPARE(enCaja, titulos[i]);
        // Every copy carries the same values.
        QVERIFY(buscarPalabra(pdf.palabras[i], d.variables.value(QStringLiteral("CTG"))));
    }
    QCOMPARE(pdf.titulo, QStringLiteral("Carta de Porte"));
    QCOMPARE(pdf.autor, QStringLiteral("Tolvex Surcanda"));
    QCOMPARE(pdf.creador, QStringLiteral("Tolvex Surcanda"));
    QCOMPARE(pdf.productor, QStringLiteral("Tolvex Surcanda"));
    QCOMPARE(pdf.asunto, QStringLiteral("Exportación Carta de Porte"));
    QVERIFY(!pdf.cifrado);
    // Fixed texts of the form are there, with their accents.
    QVERIFY(pdf.textos[0].contains(QStringLiteral("PROCEDENCIA DE LA MERCADERÍA")));
    QVERIFY(pdf.textos[0].contains(QStringLiteral("NINGÚN PLAGUICIDA FUMIGANTE")));

    // The preview draws the same page: an A4 image with ink on it.
    const QImage img = imagenPaginaCP(rep, d, 50);
    QCOMPARE(img.size(), QSize(413, 585));
    QVERIFY(img.pixelColor(10, 10) == Qt::white);
    int tinta = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            tinta += img.pixelColor(x, y) != Qt::white;
    QVERIFY(tinta > 500);
}

void TestRender::observacionesContinuanEnLaCajaGrande()
{
    const ReporteCP rep = repCP();
    DatosCP d;
    QStringList tokens;
    for (int i = 1; i <= 40; ++i)
        tokens.append(QStringLiteral("ob%1").arg(i));
    d.variables.insert(QStringLiteral("OBSERVACIONES"), tokens.join(QLatin1Char(' ')));
    const PdfLeido pdf = leerPdf(pdfCP(rep, d, {QStringLiteral("EMISOR")}));
    const QRectF uno = rep.buscar(QStringLiteral("Observaciones"))->mm;
    const QRectF dos = rep.buscar(QStringLiteral("Observaciones2"))->mm;
    int enUno = 0, enDos = 0, cortadas = 0;
    for (const QString &t : tokens) {
        const PalabraPdf *w = buscarPalabra(pdf.palabras[0], t);
        if (!w) {
            ++cortadas;
            continue;
        }
        QVERIFY2(cortadas == 0, "the text is cut at its end only");
        if (dentro(w->mm, uno, 0.5) && w->mm.top() < dos.top())
            ++enUno;
        else if (dentro(w->mm, dos, 0.5))
            ++enDos;
        else
            QFAIL(qPrintable(t + QStringLiteral(" fuera de las dos cajas: ") + rect(w->mm)));
    }
    QVERIFY(enUno >= 2);
    QVERIFY(enDos >= 10);
    QVERIFY(cortadas > 0);
    QVERIFY(buscarPalabra(pdf.palabras[0], QStringLiteral("ob1")));

    // A short text stays in the first box.
    d.variables.insert(QStringLiteral("OBSERVACIONES"), QStringLiteral("Todo bien"));
    const PdfLeido corto = leerPdf(pdfCP(rep, d, {QStringLiteral("EMISOR")}));
    QVERIFY(dentro(buscarPalabra(corto.palabras[0], QStringLiteral("bien"))->mm, uno));
}

void TestRender::prepararCP()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    const qint64 tit = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
    db.exec(
        QStringLiteral(
            "UPDATE Titulares SET TitularImagenFirma=?, TitularDDJJImagenFirma=?, TitularDDJJAclaracion='JUAN PEREZ', "
            "TitularDDJJDNI='12345678' WHERE TitularID=?"),
        {imagenBytes("JPEG"), imagenBytes("JPEG"), tit});
    db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, CPxArchivoImgCP, "
                           "CPxArchivoImgCEE, CPxArchivoEstablecimiento) VALUES ('000012345678', '71234567890123', "
                           "'31/12/2021', ?, ?, '0')"),
            {imagenBytes("PNG"), imagenBytes("PNG")});
    ValoresCP v;
    v.cpxArchivoID = db.lastInsertId();
    v.cmbCPNumero = QStringLiteral("000012345678");
    v.edtTitular = QStringLiteral("Agro Sur SA");
    v.edtCUIT_Titular = QStringLiteral("30-70000000-7");
    v.parte(Parte::Chofer) = {QStringLiteral("Juan Perez"), QStringLiteral("20-22222222-3")};
    v.parte(Parte::Intermediario) = {QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6")};
    v.edtTarifa = QStringLiteral("1500,50");
    v.memProcedencia = QStringLiteral("Campo La Loma");
    v.chkFirma = false;
    v.chkDDJJ = true;

    ReporteCP rep = repCP();
    DatosCP d = PrepararCP(rep, v, db, tit, QStringLiteral("01.001.0.00001/01"), false);
    QCOMPARE(rep.buscar(QStringLiteral("Titular"))->pt, 9.0);
    QCOMPARE(d.variables.value(QStringLiteral("CEE")), QStringLiteral("71234567890123"));
    QCOMPARE(d.variables.value(QStringLiteral("VENC")), QStringLiteral("31/12/2021"));
    QCOMPARE(d.variables.value(QStringLiteral("RENSPA")), QStringLiteral("01.001.0.00001/01"));
    QCOMPARE(d.variables.value(QStringLiteral("CHOFER")), QStringLiteral("Juan Perez"));
    QCOMPARE(d.variables.value(QStringLiteral("CUIT_CHOFER")), QStringLiteral("20-22222222-3"));
    QCOMPARE(d.variables.value(QStringLiteral("INTERMEDIARIO")), QStringLiteral("Acopio Norte"));
    QCOMPARE(d.variables.value(QStringLiteral("CUIT_INTERMEDIARIO")), QStringLiteral("20-12345678-6"));
    QCOMPARE(d.variables.value(QStringLiteral("TITULAR")), QStringLiteral("Agro Sur SA"));
    QCOMPARE(d.variables.value(QStringLiteral("TARIFA")), QStringLiteral("1500,50"));
    QCOMPARE(d.variables.value(QStringLiteral("PROCEDENCIA_DIRECCION")), QStringLiteral("Campo La Loma"));
    // The strips become 1-bit pictures with their bars where they were.
    for (const char *tira : {"CP", "CEE"}) {
        const QImage img = d.imagenes.value(QString::fromLatin1(tira));
        QCOMPARE(img.format(), QImage::Format_Mono);
        QCOMPARE(img.size(), QSize(60, 20));
        QCOMPARE(img.pixelColor(20, 10), QColor(Qt::black));
        QCOMPARE(img.pixelColor(2, 2), QColor(Qt::white));
    }
    // Signature not ticked: empty even though the holder has one; the declaration's data are printed.
    QVERIFY(d.imagenes.value(QStringLiteral("Firma")).isNull());
    QVERIFY(!d.imagenes.value(QStringLiteral("FirmaDDJJ")).isNull());
    QCOMPARE(d.variables.value(QStringLiteral("DDJJ_DNI")), QStringLiteral("12345678"));
    QCOMPARE(d.variables.value(QStringLiteral("DDJJ_ACLARACION")), QStringLiteral("JUAN PEREZ"));

    v.chkFirma = true;
    v.chkDDJJ = false;
    d = PrepararCP(rep, v, db, tit, QString(), true);
    QVERIFY(!d.imagenes.value(QStringLiteral("Firma")).isNull());
    QVERIFY(d.imagenes.value(QStringLiteral("FirmaDDJJ")).isNull());
    QCOMPARE(d.variables.value(QStringLiteral("DDJJ_DNI")), QString());
    QCOMPARE(d.variables.value(QStringLiteral("DDJJ_ACLARACION")), QString());
    // The long-name flag leaves the holder box at 7 points on that layout.
    QCOMPARE(rep.buscar(QStringLiteral("Titular"))->pt, 7.0);
    d = PrepararCP(rep, v, db, tit, QString(), false);
    QCOMPARE(rep.buscar(QStringLiteral("Titular"))->pt, 7.0);

    // The layouts: repCP2 differs only in section 1.
    QCOMPARE(banderasTitular(db, tit).doble, false);
    db.exec(QStringLiteral("UPDATE Titulares SET TitularDobleAltura=1, TitularNombreLargo=1 WHERE TitularID=?"), {tit});
    QVERIFY(banderasTitular(db, tit).doble);
    QVERIFY(banderasTitular(db, tit).largo);
    QCOMPARE(reporteParaTitular(banderasTitular(db, tit)).cajaDe(QStringLiteral("TITULAR"))->mm.height(), 12.6);
    QCOMPARE(repCP2().cajaDe(QStringLiteral("CHOFER"))->mm.top(), 121.5);
    QCOMPARE(repCP().cajaDe(QStringLiteral("CHOFER"))->mm.top(), 120.8);
    QCOMPARE(repCP2().cajaDe(QStringLiteral("PESO_BRUTO"))->mm, repCP().cajaDe(QStringLiteral("PESO_BRUTO"))->mm);
}

void TestRender::prepararCPFechaCalidadYEstablecimiento_data()
{
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<bool>("sinFecha");
    QTest::addColumn<bool>("conforme");
    QTest::addColumn<bool>("condicional");
    QTest::addColumn<QString>("establecimientoBlanco");
    QTest::addColumn<QStringList>("esperado"); // DIA, MES, ANIO, CONFORME, CONDICIONAL, TIPOCP, ESTABLECIMIENTO

    QTest::newRow("7 de marzo de 2021, conforme, sin establecimiento preimpreso")
        << QDate(2021, 3, 7) << false << true << false << QStringLiteral("0")
        << QStringList{"07", "03", "2021", "X", " ", "PRODUCTOR (Inc. a)", "456"};
    QTest::newRow("sin fecha, condicional, establecimiento preimpreso")
        << QDate(2021, 3, 7) << true << false << true << QStringLiteral("7788")
        << QStringList{" ", " ", " ", " ", "X", "OPERADOR (Inc. b)", "7788"};
    QTest::newRow("ninguna calidad, establecimiento vacío")
        << QDate(2020, 12, 31) << false << false << false << QString()
        << QStringList{"31", "12", "2020", " ", " ", "PRODUCTOR (Inc. a)", "456"};
}

void TestRender::prepararCPFechaCalidadYEstablecimiento()
{
    QFETCH(QDate, fecha);
    QFETCH(bool, sinFecha);
    QFETCH(bool, conforme);
    QFETCH(bool, condicional);
    QFETCH(QString, establecimientoBlanco);
    QFETCH(QStringList, esperado);
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoCP, CPxArchivoEstablecimiento) VALUES ('1', ?)"),
            {establecimientoBlanco.isNull() ? QVariant() : QVariant(establecimientoBlanco)});
    ValoresCP v;
    v.cpxArchivoID = db.lastInsertId();
    v.dtpFecha = fecha;
    v.chkSinFecha = sinFecha;
    v.rbtConforme = conforme;
    v.rbtCondicional = condicional;
    v.edtProcedenciaEstablecimiento = QStringLiteral("456");
    ReporteCP rep = repCP();
    const DatosCP d = PrepararCP(rep, v, db, -1, QString(), false);
    const char *vars[] = {"CARGA_DIA",   "CARGA_MES", "CARGA_ANIO",     "CONFORME",
                          "CONDICIONAL", "TIPOCP",    "ESTABLECIMIENTO"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(d.variables.value(QString::fromLatin1(vars[i])), esperado[i]);
    QCOMPARE(d.variables.value(QStringLiteral("PESADA_DESTINO")), QStringLiteral(" "));
}

QTEST_MAIN(TestRender)
#include "test_render.moc"
