// The printed waybill: every variable lands in its box (read back from the PDF with its text
// positions) in both layouts and with the long-name font, the copies and document properties of
// the PDF, the observations overflow, and PrepararCP's rules.
#include "support/pdftexto.h"
#include "support/testenv.h"

#include "waybill/prepararcp.h"
#include "waybill/rendercp.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <climits>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Encodes a 60 x 20 white picture with a 40 x 10 block of the given colour at (10, 5) into the
// named format. prepararCP relies on three things: the size, a block pixel at (20, 10) and a white
// pixel at (2, 2).
QByteArray imagenBytes(const char *formato, const QColor &color = Qt::black)
{
    QImage img(60, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The temporary QPainter ends its painting at the end of this statement, so the block is
    // already on the image when it is saved below.
    QPainter(&img).fillRect(10, 5, 40, 10, color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    // The format string picks the encoder, e.g. "PNG" or "JPEG". The bytes land in b through the
    // buffer.
    img.save(&buf, formato);
    return b;
}

// Every variable printed alone in a box, with the boxes of the layout.
QStringList variablesImpresas(const ReporteCP &rep)
{
    // Anchored at both ends, so only an element whose whole text is one bracketed name of capitals
    // and underscores counts. "[CTG]" yields "CTG", while a label with words around a bracket does
    // not match. It is static, so it is compiled once.
    static const QRegularExpression solo(QStringLiteral("^\\[([A-Z_]+)\\]$"));
    QStringList out;
    for (const ElementoCP &e : rep.elementos) {
        const auto m = solo.match(e.texto);
        // Both the element kind and the full match are needed. A non-text element whose text
        // happens to be bracketed is not reported.
        if (e.tipo == ElementoCP::Texto && m.hasMatch())
            out.append(m.captured(1));
    }
    // Names come out in the order of rep.elementos. A name used by two boxes would appear twice.
    return out;
}

// Values whose words are unique on the page, sized to fit their boxes.
DatosCP datosUnicos(const ReporteCP &rep, const QString &titular)
{
    // Builds data that fill every printed variable with a word found nowhere else on the page.
    // This lets each word read back from the PDF be traced to exactly one box.
    DatosCP d;
    const QStringList vars = variablesImpresas(rep);
    // The index makes each value distinct. The first variable gets "w0x", the third "w2x", and so
    // on; each is a single token.
    for (int i = 0; i < vars.size(); ++i)
        d.variables.insert(vars[i], QStringLiteral("w%1x").arg(i));
    // Overrides for boxes that need a particular shape of value: date parts as digits, one-letter
    // marks for the small circles, and a due date. The two addresses are long enough to use their
    // boxes' width. TIPOCP and CEE are checked on their own by variablesEnSusCajas.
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
    // Inserted after the generated values, so these take the place of the "w<i>x" word for the
    // same variable.
    for (const auto &f : fijos)
        d.variables.insert(QString::fromLatin1(f.var), QString::fromLatin1(f.valor));
    // The holder's name comes from the caller, so one layout can be tried with a short and a long
    // name.
    d.variables.insert(QStringLiteral("TITULAR"), titular);
    return d;
}

// Scans every word and compares whole text exactly, so "w1x" never matches "w11x". The pointer is
// to the last match and is null when there is none. The number of matches goes to *veces when a
// counter is passed.
const PalabraPdf *buscarPalabra(const QList<PalabraPdf> &ws, const QString &t, int *veces = nullptr)
{
    const PalabraPdf *found = nullptr;
    int n = 0;
    for (const PalabraPdf &w : ws)
        if (w.texto == t) {
            found = &w;
            ++n;
        }
    // The counter is optional; callers that only need presence pass nothing.
    if (veces)
        *veces = n;
    return found;
}

// Grows the box by tol mm on every side, then requires the whole word rectangle inside. With tol
// 1, a box at (10, 10, 20 x 5) accepts any word within (9, 9, 22 x 7).
bool dentro(const QRectF &palabra, const QRectF &caja, double tol = 1.0)
{
    return caja.adjusted(-tol, -tol, tol, tol).contains(palabra);
}

// Used only in failure messages, with one decimal, e.g. "(65.6, 30.1, 38.5 x 4.7)".
QString rect(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

// The form's value boxes written out from the printed form itself (not read from the layout
// data): position and size in mm, font size, alignment, and whether the value prints black
// instead of navy. Every value is bold.
struct CajaForm {
    // The variable name without brackets, as variablesImpresas returns it and rep.cajaDe takes it.
    const char *var;
    // Top-left corner and size in millimetres, measured from the page's top-left corner.
    double x, y, w, h;
    // Font size in points.
    double pt;
    HAlin ha;
    VAlin va;
    // True for the boxes printed in black, false for the navy of colorValor().
    bool negro;
};

// Short aliases so each row of the table below fits on one line.
constexpr HAlin kI = HAlin::Izquierda, kC = HAlin::Centro, kD = HAlin::Derecha;
constexpr VAlin kM = VAlin::Centro, kA = VAlin::Arriba;

// Coordinates for the single-height layout. In the double layout, cajasComoElFormulario swaps in
// taller rectangles for TITULAR and CUIT_TITULAR. valoresImpresosComoElFormulario also measures
// the printed words against this table.
const CajaForm kCajasForm[] = {
    {"CTG", 65.6, 30.1, 38.5, 4.7, 11.25, kI, kM, false},
    {"RENSPA", 105.8, 30.1, 38.7, 4.7, 8.25, kI, kA, false},
    {"CARGA_DIA", 177.5, 25.4, 5.8, 4.4, 9, kD, kM, false},
    {"CARGA_MES", 184.3, 25.4, 4.5, 4.4, 9, kI, kM, false},
    {"CARGA_ANIO", 190.2, 25.4, 8.5, 4.4, 9, kD, kM, false},
    {"VENC", 177.6, 29.9, 22.9, 4.7, 11.25, kI, kM, true},
    {"HOJA_TITULO", 10.4, 28.9, 54.2, 5.3, 12, kC, kA, true},
    {"TITULAR", 63.0, 44.0, 81.8, 7.1, 9, kI, kM, true},
    {"CUIT_TITULAR", 166.0, 44.0, 34.0, 7.1, 9.75, kI, kM, true},
    {"GRANO", 41.4, 130.0, 29.4, 5.9, 9, kI, kM, false},
    {"TIPO", 81.2, 130.1, 26.3, 5.6, 9, kI, kM, false},
    {"COSECHA", 124.3, 130.1, 26.2, 5.8, 9, kI, kM, false},
    {"CONTRATO", 173.2, 130.0, 26.4, 5.6, 9, kI, kM, false},
    {"PESADA_DESTINO", 46.0, 142.1, 4.2, 4.2, 9, kC, kM, false},
    {"CONFORME", 90.0, 142.6, 4.2, 4.3, 9, kC, kM, false},
    {"CONDICIONAL", 90.0, 148.7, 4.2, 4.2, 9, kI, kA, false},
    {"KG_ESTIMADOS", 43.0, 148.0, 11.6, 5.7, 9, kD, kM, false},
    {"PESO_BRUTO", 123.1, 136.1, 19.7, 5.7, 9, kD, kM, false},
    {"PESO_TARA", 123.1, 142.0, 19.7, 5.8, 9, kD, kM, false},
    {"PESO_NETO", 123.0, 148.0, 19.7, 5.7, 9, kD, kM, false},
    {"OBSERVACIONES", 165.7, 136.1, 34.0, 5.5, 9, kI, kM, false},
    {"ESTABLECIMIENTO", 148.0, 154.0, 51.7, 4.8, 9, kI, kM, false},
    {"PROCEDENCIA_DIRECCION", 35.4, 158.9, 87.3, 9.8, 9, kI, kM, false},
    {"PROCEDENCIA_LOCALIDAD", 147.8, 159.2, 51.9, 4.4, 9, kI, kM, false},
    {"PROCEDENCIA_PROVINCIA", 148.0, 163.9, 51.7, 4.9, 9, kI, kM, false},
    {"LUGARDESTINO_DIRECCION", 24.9, 176.0, 74.8, 6.1, 9, kI, kM, false},
    {"LUGARDESTINO_LOCALIDAD", 125.1, 170.0, 73.0, 5.8, 9, kI, kM, false},
    {"LUGARDESTINO_PROVINCIA", 125.2, 175.9, 73.0, 5.9, 9, kI, kM, false},
    {"PAGADOR_FLETE", 120.2, 182.9, 79.6, 6.0, 9, kI, kM, false},
    {"CAMION", 32.2, 189.1, 17.8, 6.0, 9, kI, kM, false},
    {"ACOPLADO", 32.2, 195.2, 17.7, 5.7, 9, kI, kM, false},
    {"KM", 32.3, 201.1, 17.7, 5.8, 9, kI, kM, false},
    {"TARIFA_REFERENCIA", 84.0, 194.9, 22.2, 6.0, 9, kD, kM, false},
    {"TARIFA", 84.2, 201.1, 21.7, 5.7, 9, kD, kM, false},
    {"DDJJ_ACLARACION", 101.8, 286.2, 52.7, 5.7, 8.25, kI, kM, false},
    {"DDJJ_DNI", 161.0, 286.2, 52.7, 5.7, 8.25, kI, kM, false},
};

// The party rows below the holder: name and CUIT variables and the row's y in each layout.
struct FilaForm {
    // Variable names of the party name box and its CUIT box.
    const char *nombre, *cuit;
    // y is the row's top in repCP, y2 in repCP2. The rows' x and width are the same in both
    // layouts and are checked as constants.
    double y, y2;
};
// The rows run top to bottom. In repCP2 they start lower and sit closer together, since the
// holder's box above them is taller.
const FilaForm kFilasForm[] = {
    {"INTERMEDIARIO", "CUIT_INTERMEDIARIO", 51.0, 57.0},
    {"REMITENTE_COMERCIAL", "CUIT_REMITENTE_COMERCIAL", 58.1, 63.4},
    {"CORREDOR", "CUIT_CORREDOR", 65.1, 69.9},
    {"MERCADO", "CUIT_MERCADO", 72.1, 76.4},
    {"CORREDOR_VENDEDOR", "CUIT_CORREDOR_VENDEDOR", 78.9, 82.8},
    {"REPRESENTANTE_ENTREGADOR", "CUIT_REPRESENTANTE_ENTREGADOR", 86.0, 89.3},
    {"DESTINATARIO", "CUIT_DESTINATARIO", 92.9, 95.8},
    {"DESTINO", "CUIT_DESTINO", 99.8, 102.3},
    {"INTERMEDIARIO_FLETE", "CUIT_INTERMEDIARIO_FLETE", 107.0, 108.7},
    {"TRANSPORTISTA", "CUIT_TRANSPORTISTA", 114.0, 115.1},
    {"CHOFER", "CUIT_CHOFER", 120.8, 121.5},
};

// The pictures' boxes. The barcode strips end above their captions "Carta de Porte" and "C.E.E."
// (at 20.9 mm), which used to be printed over the bars.
const struct {
    // The element's name as rep.buscar takes it, not a bracketed variable.
    const char *nombre;
    QRectF mm;
} kImagenesForm[] = {
    {"Logo", {12.6, 14.3, 48.7, 20.1}},    {"CP", {70.1, 10.2, 55.1, 10.5}},        {"CEE", {131.7, 10.1, 62.9, 10.6}},
    {"Firma", {109.5, 190.2, 40.0, 11.4}}, {"FirmaDDJJ", {43.9, 283.0, 40.0, 8.8}},
};

bool igual(const QRectF &a, const QRectF &b, double tol = 0.06)
{
    return qAbs(a.x() - b.x()) <= tol && qAbs(a.y() - b.y()) <= tol && qAbs(a.width() - b.width()) <= tol &&
           qAbs(a.height() - b.height()) <= tol;
}

// Navy pixels of the filled-in values (plain or blended with the white paper).
bool esAzul(QRgb c) { return qBlue(c) - qRed(c) > 40 && qRed(c) < 200; }

// The smallest rectangle, in mm, holding every pixel of the image that passes the test, looked
// for inside the given area (mm); empty when there is none.
template <typename F> QRectF tinta(const QImage &img, double dpi, const QRectF &area, F es)
{
    // Pixels per millimetre. At 300 dpi k is about 11.81, so a 1 mm area spans about 12 pixels.
    const double k = dpi / 25.4;
    // Sentinels: x1 stays -1 when no pixel passes, which the check below turns into an empty
    // rectangle.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    // The area is converted to pixels and clamped to the image. The start truncates, and the end
    // adds 1 so the last partly covered row and column are scanned.
    for (int y = qMax(0, int(area.top() * k)); y < qMin(img.height(), int(area.bottom() * k) + 1); ++y)
        for (int x = qMax(0, int(area.left() * k)); x < qMin(img.width(), int(area.right() * k) + 1); ++x)
            if (es(img.pixel(x, y))) {
                x0 = qMin(x0, x), y0 = qMin(y0, y), x1 = qMax(x1, x), y1 = qMax(y1, y);
            }
    if (x1 < 0)
        return {};
    // Back to millimetres, counting the full width of the last pixel. A single matching pixel at x
    // 118 at 300 dpi gives x ≈ 9.99 mm and width ≈ 0.085 mm.
    return QRectF(x0 / k, y0 / k, (x1 + 1 - x0) / k, (y1 + 1 - y0) / k);
}

// A picture of one solid colour, so tinta can find where it was drawn by its colour alone.
QImage llena(const QSize &tam, const QColor &c)
{
    QImage i(tam, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows of the slot
// with the same name without it.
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
    void cajasComoElFormulario_data();
    void cajasComoElFormulario();
    void valoresImpresosComoElFormulario();
    void textosFijosEnSuLugar();
    void todosLosTextosFijos();
    void marcosYCirculos();
    void imagenesEnSusCajas();
    void direccionEnDosRenglonesCentrada();
};

void TestRender::variablesEnSusCajas_data()
{
    // Rows cross the two layouts with the holder box left at its size or forced to 7 points. The
    // long holder name is used whenever the box can take it: two lines or a smaller font.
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
    // repCP2 is the layout with the tall holder and CUIT boxes.
    ReporteCP rep = doble ? repCP2() : repCP();
    if (largo)
        rep.buscar(QStringLiteral("Titular"))->pt = 7;
    const DatosCP d = datosUnicos(rep, titular);
    // One copy title, so one page. Its title word is the only one not coming from datosUnicos.
    const PdfLeido pdf = leerPdf(pdfCP(rep, d, {QStringLiteral("EMISOR")}));
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.paginas(), 1);
    const QList<PalabraPdf> &ws = pdf.palabras[0];

    const QStringList vars = variablesImpresas(rep);
    // Guards the loop below: a layout or pattern that found few boxes would otherwise pass with
    // few checks.
    QVERIFY(vars.size() >= 45);
    for (const QString &var : vars) {
        if (var == QLatin1String("HOJA_TITULO") || var == QLatin1String("OBSERVACIONES"))
            continue; // the copy title is checked with the copies, the observations on their own
        const ElementoCP *caja = rep.cajaDe(var);
        const QString valor = var == QLatin1String("HOJA_TITULO") ? QStringLiteral("EMISOR") : d.variables.value(var);
        // Every word of the value must appear once on the page and lie in its variable's box.
        // Because every word is unique, a word printed in a neighbouring box shows as out of place
        // instead of being matched elsewhere.
        for (const QString &token : valor.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            int veces = 0;
            const PalabraPdf *w = buscarPalabra(ws, token, &veces);
            QVERIFY2(w, qPrintable(var + QStringLiteral(": falta ") + token));
            QVERIFY2(veces == 1, qPrintable(var + QStringLiteral(": repetido ") + token));
            QVERIFY2(
                dentro(w->mm, caja->mm),
                qPrintable(QStringLiteral("%1: %2 en %3 fuera de %4").arg(var, token, rect(w->mm), rect(caja->mm))));
            // The holder's words must carry the size of the row: 7 or 9. Other words are checked
            // only when their box is set to 9, so the 8.25, 9.75, 11.25 and 12 point boxes are not
            // held to it here.
            if (var == QLatin1String("TITULAR"))
                QCOMPARE(qRound(w->puntos), largo ? 7 : 9);
            else if (caja->pt == 9)
                QCOMPARE(qRound(w->puntos), 9);
        }
    }
    // The waybill kind sits in the title line; the CEE is set but not printed.
    const PalabraPdf *tipo = buscarPalabra(ws, QStringLiteral("tipocpw"));
    // The kind word "tipocpw" set by datosUnicos must be printed in the Titulo element, not in a
    // box of its own.
    QVERIFY(tipo);
    QVERIFY(dentro(tipo->mm, rep.buscar(QStringLiteral("Titulo"))->mm));
    // CEE has a value in the data, yet no word of it may reach the page.
    QVERIFY(!buscarPalabra(ws, QStringLiteral("ceenoimpreso")));
    // The double-height box takes the long name on two lines, all inside.
    if (doble && !largo) {
        // First and last words of the long name. The last must start below the first's bottom (0.5
        // mm tolerance), that is, on a second line.
        const PalabraPdf *a = buscarPalabra(ws, QStringLiteral("tit1"));
        const PalabraPdf *b = buscarPalabra(ws, QStringLiteral("tit14"));
        QVERIFY(b->mm.top() > a->mm.bottom() - 0.5);
    }
}

void TestRender::copiasYPropiedades()
{
    const ReporteCP rep = repCP();
    DatosCP d = datosUnicos(rep, QStringLiteral("tit1"));
    // titulosCopias gives four titles, so four pages, one per copy.
    const PdfLeido pdf = leerPdf(pdfCP(rep, d, titulosCopias()));
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.paginas(), 4);
    const ElementoCP *caja = rep.cajaDe(QStringLiteral("HOJA_TITULO"));
    const QStringList titulos = {QStringLiteral("EMISOR"), QStringLiteral("TRANSPORTISTA"),
                                 QStringLiteral("DESTINATARIO"), QStringLiteral("INSTALACION DESTINO")};
    // Pins the order of the titles so page i can be compared with titulos[i].
    QCOMPARE(titulosCopias(), titulos);
    for (int i = 0; i < 4; ++i) {
        // Joins, in read order, every word inside the copy-title box. Two-word titles such as
        // "INSTALACION DESTINO" then compare as one string.
        QString enCaja;
        for (const PalabraPdf &w : pdf.palabras[i])
            if (dentro(w.mm, caja->mm))
                enCaja += (enCaja.isEmpty() ? QString() : QStringLiteral(" ")) + w.texto;
        QCOMPARE(enCaja, titulos[i]);
        // Every copy carries the same values.
        QVERIFY(buscarPalabra(pdf.palabras[i], d.variables.value(QStringLiteral("CTG"))));
    }
    // The document properties come from the PDF's information fields as leerPdf read them.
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
    // A4 at 50 dpi: 210 mm x 50 / 25.4 ≈ 413.4 and 297 mm ≈ 584.6, which give 413 x 585 pixels.
    QCOMPARE(img.size(), QSize(413, 585));
    // Top-left corner of the page, inside the margin, must be blank paper.
    QVERIFY(img.pixelColor(10, 10) == Qt::white);
    int tinta = 0;
    // Samples every third pixel each way, about 138 x 195 ≈ 27,000 points. More than 500 non-white
    // points means the form was drawn.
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
    // Forty distinct tokens, ob1 to ob40: more than the two boxes can hold, so the end is dropped.
    for (int i = 1; i <= 40; ++i)
        tokens.append(QStringLiteral("ob%1").arg(i));
    d.variables.insert(QStringLiteral("OBSERVACIONES"), tokens.join(QLatin1Char(' ')));
    const PdfLeido pdf = leerPdf(pdfCP(rep, d, {QStringLiteral("EMISOR")}));
    // Observaciones is the small box; Observaciones2 is the larger box where the text continues.
    const QRectF uno = rep.buscar(QStringLiteral("Observaciones"))->mm;
    const QRectF dos = rep.buscar(QStringLiteral("Observaciones2"))->mm;
    int enUno = 0, enDos = 0, cortadas = 0;
    for (const QString &t : tokens) {
        const PalabraPdf *w = buscarPalabra(pdf.palabras[0], t);
        // Missing tokens are counted. Once one is missing, any later token still found fails the
        // check below, which shows that words are dropped only from the end.
        if (!w) {
            ++cortadas;
            continue;
        }
        QVERIFY2(cortadas == 0, "the text is cut at its end only");
        // A word counts for the first box only above the top of the second box. This keeps a word
        // in both rectangles from counting twice. The tolerance is 0.5 mm instead of the default
        // 1.
        if (dentro(w->mm, uno, 0.5) && w->mm.top() < dos.top())
            ++enUno;
        else if (dentro(w->mm, dos, 0.5))
            ++enDos;
        else
            QFAIL(qPrintable(t + QStringLiteral(" fuera de las dos cajas: ") + rect(w->mm)));
    }
    // Both boxes are used, some words are dropped, and the text starts with its first token.
    QVERIFY(enUno >= 2);
    QVERIFY(enDos >= 10);
    QVERIFY(cortadas > 0);
    QVERIFY(buscarPalabra(pdf.palabras[0], QStringLiteral("ob1")));

    // A short text stays in the first box.
    d.variables.insert(QStringLiteral("OBSERVACIONES"), QStringLiteral("Todo bien"));
    // A two-word text: "bien" must lie in the first box with the default 1 mm tolerance.
    const PdfLeido corto = leerPdf(pdfCP(rep, d, {QStringLiteral("EMISOR")}));
    QVERIFY(dentro(buscarPalabra(corto.palabras[0], QStringLiteral("bien"))->mm, uno));
}

void TestRender::prepararCP()
{
    // A fresh database per test, so the rows inserted here are the only ones.
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    const qint64 tit = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
    // Gives the holder both signature pictures and the declaration's name and document number. The
    // chkFirma and chkDDJJ flags then decide what is printed.
    db.exec(
        QStringLiteral(
            "UPDATE Titulares SET TitularImagenFirma=?, TitularDDJJImagenFirma=?, TitularDDJJAclaracion='JUAN PEREZ', "
            "TitularDDJJDNI='12345678' WHERE TitularID=?"),
        {imagenBytes("JPEG"), imagenBytes("JPEG"), tit});
    // The file row holding the waybill number, CEE, due date and both barcode strips as PNG. The
    // stored establishment is '0'.
    db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, CPxArchivoImgCP, "
                           "CPxArchivoImgCEE, CPxArchivoEstablecimiento) VALUES ('000012345678', '71234567890123', "
                           "'31/12/2021', ?, ?, '0')"),
            {imagenBytes("PNG"), imagenBytes("PNG")});
    ValoresCP v;
    // Links the form values to the row just inserted, where PrepararCP reads the CEE, due date and
    // strips.
    v.cpxArchivoID = db.lastInsertId();
    v.cmbCPNumero = QStringLiteral("000012345678");
    v.edtTitular = QStringLiteral("Agro Sur SA");
    v.edtCUIT_Titular = QStringLiteral("30-70000000-7");
    v.parte(Parte::Chofer) = {QStringLiteral("Juan Perez"), QStringLiteral("20-22222222-3")};
    v.parte(Parte::Intermediario) = {QStringLiteral("Acopio Norte"), QStringLiteral("20-12345678-6")};
    v.edtTarifa = QStringLiteral("1500,50");
    // Locale-formatted 9.5, e.g. "9,5" where the decimal mark is a comma. The expectation below
    // uses the same locale, so the test holds in any locale.
    v.edtTarRef = QLocale().toString(9.5); // as the agency's CTG answer fills it in
    v.memProcedencia = QStringLiteral("Campo La Loma");
    v.chkFirma = false;
    v.chkDDJJ = true;

    ReporteCP rep = repCP();
    // The fifth argument ends up as RENSPA. With the last argument false, the holder box keeps its
    // 9 points.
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
    // The reference rate prints with two decimals, as a reprint of the stored value does.
    QCOMPARE(d.variables.value(QStringLiteral("TARIFA_REFERENCIA")), QLocale().toString(9.5, 'f', 2));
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

    // Flags swapped: the signature is printed, and the declaration's picture and texts come back
    // empty.
    v.chkFirma = true;
    v.chkDDJJ = false;
    // Same rep as before, now with the last argument true, which lowers the holder box to 7
    // points.
    d = PrepararCP(rep, v, db, tit, QString(), true);
    QVERIFY(!d.imagenes.value(QStringLiteral("Firma")).isNull());
    QVERIFY(d.imagenes.value(QStringLiteral("FirmaDDJJ")).isNull());
    QCOMPARE(d.variables.value(QStringLiteral("DDJJ_DNI")), QString());
    QCOMPARE(d.variables.value(QStringLiteral("DDJJ_ACLARACION")), QString());
    // The long-name flag leaves the holder box at 7 points on that layout.
    QCOMPARE(rep.buscar(QStringLiteral("Titular"))->pt, 7.0);
    // A later call with false on the same rep does not set the box back to 9, so callers must
    // start from a fresh layout to get 9 again.
    d = PrepararCP(rep, v, db, tit, QString(), false);
    QCOMPARE(rep.buscar(QStringLiteral("Titular"))->pt, 7.0);

    // The layouts: repCP2 differs only in section 1.
    QCOMPARE(banderasTitular(db, tit).doble, false);
    db.exec(QStringLiteral("UPDATE Titulares SET TitularDobleAltura=1, TitularNombreLargo=1 WHERE TitularID=?"), {tit});
    QVERIFY(banderasTitular(db, tit).doble);
    QVERIFY(banderasTitular(db, tit).largo);
    // With the double flag set, reporteParaTitular gives the layout with the 12.6 mm holder box,
    // the height cajasComoElFormulario expects of repCP2.
    QCOMPARE(reporteParaTitular(banderasTitular(db, tit)).cajaDe(QStringLiteral("TITULAR"))->mm.height(), 12.6);
    // The last party row sits lower in repCP2 (121.5 vs 120.8 mm), while section 2 boxes such as
    // PESO_BRUTO are the same in both layouts.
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

    // A zero-padded date (7 March → "07", "03"). Conforme puts "X" in CONFORME and a blank in
    // CONDICIONAL. A stored establishment of "0" lets the form's "456" through, and the kind is
    // PRODUCTOR.
    QTest::newRow("7 de marzo de 2021, conforme, sin establecimiento preimpreso")
        << QDate(2021, 3, 7) << false << true << false << QStringLiteral("0")
        << QStringList{"07", "03", "2021", "X", " ", "PRODUCTOR (Inc. a)", "456"};
    // sinFecha blanks the three date parts even with a date set. Condicional takes the "X". A
    // preprinted establishment "7788" replaces the form's "456" and turns the kind to OPERADOR.
    QTest::newRow("sin fecha, condicional, establecimiento preimpreso")
        << QDate(2021, 3, 7) << true << false << true << QStringLiteral("7788")
        << QStringList{" ", " ", " ", " ", "X", "OPERADOR (Inc. b)", "7788"};
    // A null string is stored as SQL NULL below and, like "0", leaves the form's "456" and the
    // PRODUCTOR kind.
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
    // Only the waybill number and the establishment are stored. The NULL case uses an empty
    // QVariant instead of an empty string.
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
    // Holder id -1 and an empty RENSPA: the row checks depend only on the form values and the file
    // row.
    const DatosCP d = PrepararCP(rep, v, db, -1, QString(), false);
    const char *vars[] = {"CARGA_DIA",   "CARGA_MES", "CARGA_ANIO",     "CONFORME",
                          "CONDICIONAL", "TIPOCP",    "ESTABLECIMIENTO"};
    // Seven variables, in the order of the esperado column.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(d.variables.value(QString::fromLatin1(vars[i])), esperado[i]);
    // Left at a single blank in every row here.
    QCOMPARE(d.variables.value(QStringLiteral("PESADA_DESTINO")), QStringLiteral(" "));
}

// The layout data against the form's own table: a box moved, resized, realigned or recoloured
// in the layout shows here.
void TestRender::cajasComoElFormulario_data()
{
    QTest::addColumn<bool>("doble");
    QTest::newRow("repCP") << false;
    QTest::newRow("repCP2") << true;
}

void TestRender::cajasComoElFormulario()
{
    QFETCH(bool, doble);
    const ReporteCP rep = doble ? repCP2() : repCP();
    for (const CajaForm &c : kCajasForm) {
        const QString var = QString::fromLatin1(c.var);
        const ElementoCP *e = rep.cajaDe(var);
        QVERIFY2(e, c.var);
        // The expected rectangle comes from the table, except in repCP2, where the holder box is
        // 12.6 mm high and its CUIT box starts 1 mm further left, 1 mm wider and 12.7 mm high.
        QRectF esperado(c.x, c.y, c.w, c.h);
        if (doble && var == QLatin1String("TITULAR"))
            esperado = QRectF(63.0, 44.0, 82.7, 12.6);
        else if (doble && var == QLatin1String("CUIT_TITULAR"))
            esperado = QRectF(165.0, 44.0, 35.0, 12.7);
        QVERIFY2(igual(e->mm, esperado), qPrintable(var + QStringLiteral(": ") + rect(e->mm)));
        // Size, bold, both alignments and colour must match the table too. Colour is black for the
        // negro boxes and colorValor() otherwise.
        QVERIFY2(qAbs(e->pt - c.pt) < 0.01, c.var);
        QVERIFY2(e->negrita, c.var);
        QVERIFY2(e->h == c.ha, c.var);
        QVERIFY2(e->v == c.va, c.var);
        QVERIFY2(e->color == (c.negro ? QColor(Qt::black) : colorValor()), c.var);
    }
    for (const FilaForm &f : kFilasForm) {
        // Each party row takes its y from the column of the layout under test.
        const double y = doble ? f.y2 : f.y;
        const ElementoCP *n = rep.cajaDe(QString::fromLatin1(f.nombre));
        const ElementoCP *c = rep.cajaDe(QString::fromLatin1(f.cuit));
        QVERIFY2(n && c, f.nombre);
        // x, y and width within 0.06 mm. Height is looser (0.3 mm) around 6.2 mm in repCP2 and 7.1
        // mm in repCP.
        QVERIFY2(qAbs(n->mm.x() - 63.0) <= 0.06 && qAbs(n->mm.y() - y) <= 0.06 && qAbs(n->mm.width() - 82.9) <= 0.06,
                 qPrintable(QLatin1String(f.nombre) + QStringLiteral(": ") + rect(n->mm)));
        QVERIFY2(qAbs(c->mm.x() - 166.0) <= 0.06 && qAbs(c->mm.y() - y) <= 0.06 && qAbs(c->mm.width() - 34.0) <= 0.06,
                 qPrintable(QLatin1String(f.cuit) + QStringLiteral(": ") + rect(c->mm)));
        QVERIFY2(qAbs(n->mm.height() - (doble ? 6.2 : 7.1)) <= 0.3, f.nombre);
        QVERIFY2(n->color == colorValor() && c->color == colorValor() && n->negrita && c->negrita, f.nombre);
    }
    // The pictures are found by element name, and each rectangle is compared with the igual
    // default tolerance.
    for (const auto &i : kImagenesForm) {
        const ElementoCP *e = rep.buscar(QString::fromLatin1(i.nombre));
        QVERIFY2(e, i.nombre);
        QVERIFY2(igual(e->mm, i.mm), qPrintable(QLatin1String(i.nombre) + QStringLiteral(": ") + rect(e->mm)));
    }
    // No two value boxes overlap.
    QList<const ElementoCP *> cajas;
    for (const QString &v : variablesImpresas(rep))
        cajas << rep.cajaDe(v);
    for (int i = 0; i < cajas.size(); ++i)
        for (int j = i + 1; j < cajas.size(); ++j) {
            // Neighbouring party rows share a few tenths of a millimetre.
            const QRectF a = cajas[i]->mm.adjusted(0.2, 0.2, -0.2, -0.2),
                         b = cajas[j]->mm.adjusted(0.2, 0.2, -0.2, -0.2);
            QVERIFY2(!a.intersects(b), qPrintable(cajas[i]->texto + QStringLiteral(" / ") + cajas[j]->texto));
        }
}

// The printed page against the form's table: each value in its box, aligned as the form says,
// bold, navy or black.
void TestRender::valoresImpresosComoElFormulario()
{
    const ReporteCP rep = repCP();
    const DatosCP d = datosUnicos(rep, QStringLiteral("tit1"));
    const double dpi = 300;
    const PdfLeido pdf = leerPdf(pdfCP(rep, d, {QStringLiteral("EMISOR")}));
    QVERIFY(pdf.ok);
    // The PDF takes the copy title from pdfCP's list. The preview image takes only the data, so
    // HOJA_TITULO is added there by hand for both to show "EMISOR".
    DatosCP conTitulo = d;
    conTitulo.variables.insert(QStringLiteral("HOJA_TITULO"), QStringLiteral("EMISOR"));
    const QImage img = imagenPaginaCP(rep, conTitulo, dpi);
    // The box table plus both boxes of each party row, at repCP's y, 7.1 mm high, 9 points, left
    // and middle aligned, navy.
    QList<CajaForm> cajas(std::begin(kCajasForm), std::end(kCajasForm));
    for (const FilaForm &f : kFilasForm) {
        cajas.append({f.nombre, 63.0, f.y, 82.9, 7.1, 9, kI, kM, false});
        cajas.append({f.cuit, 166.0, f.y, 34.0, 7.1, 9, kI, kM, false});
    }
    for (const CajaForm &c : std::as_const(cajas)) {
        const QString var = QString::fromLatin1(c.var);
        const QString valor = var == QLatin1String("HOJA_TITULO") ? QStringLiteral("EMISOR") : d.variables.value(var);
        // Only one-word values, whose word rectangle is the value's whole extent, can be tested
        // for alignment this way.
        if (var == QLatin1String("OBSERVACIONES") || valor.contains(QLatin1Char(' ')))
            continue; // one-word values only: their box is the word's
        const PalabraPdf *w = buscarPalabra(pdf.palabras[0], valor);
        QVERIFY2(w, c.var);
        const QRectF caja(c.x, c.y, c.w, c.h);
        const QString donde = var + QStringLiteral(": ") + rect(w->mm) + QStringLiteral(" en ") + rect(caja);
        // The word must lie in its form box within 0.4 mm.
        QVERIFY2(dentro(w->mm, caja, 0.4), qPrintable(donde));
        // Left-aligned words start 0.5 mm inside the left edge, right-aligned ones end 0.5 mm
        // before the right edge, both within 0.6 mm. For the CTG box at 65.6, the word must start
        // between 65.5 and 66.7. Centred words have their centre within 0.4 mm of the box's.
        switch (c.ha) {
        case HAlin::Izquierda:
            QVERIFY2(qAbs(w->mm.left() - (caja.left() + 0.5)) < 0.6, qPrintable(QStringLiteral("izquierda ") + donde));
            break;
        case HAlin::Derecha:
            QVERIFY2(qAbs(w->mm.right() - (caja.right() - 0.5)) < 0.6, qPrintable(QStringLiteral("derecha ") + donde));
            break;
        case HAlin::Centro:
            QVERIFY2(qAbs(w->mm.center().x() - caja.center().x()) < 0.4, qPrintable(QStringLiteral("centro ") + donde));
            break;
        }
        // Middle-aligned words are centred vertically within 0.8 mm. Top-aligned words start no
        // more than 0.9 mm below the box top.
        if (c.va == VAlin::Centro)
            QVERIFY2(qAbs(w->mm.center().y() - caja.center().y()) < 0.8, qPrintable(QStringLiteral("medio ") + donde));
        else
            QVERIFY2(w->mm.top() - caja.top() < 0.9, qPrintable(QStringLiteral("arriba ") + donde));
        QVERIFY2(qAbs(w->puntos - c.pt) < 0.3, qPrintable(donde + QStringLiteral(" %1 pt").arg(w->puntos)));
        QVERIFY2(w->fuente.contains(QLatin1String("Bold")), qPrintable(donde + QLatin1Char(' ') + w->fuente));
        // The word rectangle shrinks by 0.1 mm each side so ink of a neighbour at its edge is not
        // counted.
        const QRectF letras = w->mm.adjusted(0.1, 0.1, -0.1, -0.1);
        // Colour is read from the 300 dpi preview image. Any navy pixel sets azul, and any pixel
        // with red and blue both under 90 sets negro.
        const bool azul = !tinta(img, dpi, letras, esAzul).isEmpty();
        const bool negro = !tinta(img, dpi, letras, [](QRgb p) { return qRed(p) < 90 && qBlue(p) < 90; }).isEmpty();
        // A black box needs black ink and no navy. A navy box needs some navy ink; black pixels
        // there do not fail it.
        QVERIFY2(c.negro ? (negro && !azul) : azul, qPrintable(QStringLiteral("color ") + donde));
    }
}

// A sample of the form's fixed texts: where the form puts them, regular or bold.
void TestRender::textosFijosEnSuLugar()
{
    const ReporteCP rep = repCP();
    // Empty data, so only the form's own texts are on the page.
    const PdfLeido pdf = leerPdf(pdfCP(rep, DatosCP(), {QStringLiteral("EMISOR")}));
    QVERIFY(pdf.ok);
    const struct {
        const char *palabra;
        double x, y;
        bool negrita;
    } fijos[] = {
        {"Grano/Especie", 19.2, 129.9, false},   {"Cosecha", 108.4, 130.0, false},
        {"Observaciones:", 143.0, 136.2, false}, {"Establecimiento", 123.1, 154.0, false},
        {"DESTINO", 16.1, 169.9, true},          {"Pagador", 93.3, 182.9, false},
        {"Acoplado", 10.1, 195.1, false},        {"Turno", 10.2, 226.0, false},
        {"Traslado", 10.2, 256.9, false},        {"C.T.G.", 65.6, 25.2, true},
        {"RENSPA", 105.8, 25.2, true},           {"Fecha", 146.5, 29.9, false},
        {"ACLARACIÓN:", 88.8, 288.0, false},
    };
    for (const auto &f : fijos) {
        // The word nearest to where the form puts it (some labels repeat in other sections).
        const PalabraPdf *w = nullptr;
        // Keeps the word closest to the expected top-left corner. The strict comparison keeps the
        // first of two equally close words.
        for (const PalabraPdf &p : pdf.palabras[0])
            if (p.texto == QString::fromUtf8(f.palabra) &&
                (!w || QLineF(p.mm.topLeft(), QPointF(f.x, f.y)).length() <
                           QLineF(w->mm.topLeft(), QPointF(f.x, f.y)).length()))
                w = &p;
        QVERIFY2(w, f.palabra);
        const QString donde = QString::fromUtf8(f.palabra) + QStringLiteral(" en ") + rect(w->mm);
        // Labels start at their box (a leading blank or two at most), their text inside its height.
        QVERIFY2(w->mm.left() >= f.x - 0.3 && w->mm.left() < f.x + 3.5, qPrintable(donde));
        QVERIFY2(w->mm.top() >= f.y - 0.5 && w->mm.top() < f.y + 4.5, qPrintable(donde));
        QVERIFY2(w->fuente.contains(QLatin1String("Bold")) == f.negrita,
                 qPrintable(donde + QLatin1Char(' ') + w->fuente));
    }
}

// Every fixed text of the form, as the form gives it: where its box starts, its size and weight,
// inside its width when the form gives one and centred there when it says so. The words of a text
// follow each other (on the next line when it wraps).
void TestRender::todosLosTextosFijos()
{
    const ReporteCP rep = repCP();
    const PdfLeido pdf = leerPdf(pdfCP(rep, DatosCP(), {QStringLiteral("EMISOR")}));
    QVERIFY(pdf.ok);
    struct Fijo {
        QString texto;
        double x, y;
        // Font size in points, or 0 to skip the size check.
        double pt; // 0: the form does not say
        bool negrita;
        // Width of the text's box in mm, or 0 when no width check applies.
        double ancho;  // 0: the form does not say
        bool centrado; // with no width: centred in a box that starts at x
    };
    QList<Fijo> fijos = {
        // Header.
        {QStringLiteral("Carta de Porte"), 70.4, 20.9, 8.25, true, 54.0, true},
        {QStringLiteral("C.E.E."), 132.0, 20.9, 8.25, true, 61.7, true},
        {QStringLiteral("C.T.G."), 65.6, 25.2, 9, true, 0, false},
        {QStringLiteral("RENSPA"), 105.8, 25.2, 9, true, 0, false},
        {QStringLiteral("Fecha Carga:"), 146.5, 25.1, 9.75, false, 0, false},
        {QStringLiteral("Fecha Vencimiento:"), 146.5, 29.9, 9.75, false, 0, false},
        // Section 2.
        {QStringLiteral("Grano/Especie"), 19.2, 129.9, 9, false, 0, false},
        {QStringLiteral("Tipo"), 71.6, 130.0, 9, false, 0, false},
        {QStringLiteral("Cosecha"), 108.4, 130.0, 9, false, 0, false},
        {QStringLiteral("Contrato Nro"), 151.3, 129.9, 9, false, 0, false},
        {QStringLiteral("La carga será pesada"), 19.4, 136.7, 9, false, 0, false},
        {QStringLiteral("en destino"), 19.4, 142.7, 9, false, 0, false},
        {QStringLiteral("Kgs. Estimados"), 19.1, 147.9, 9, false, 0, false},
        {QStringLiteral("Declaración de Calidad"), 55.0, 136.1, 9, false, 0, false},
        {QStringLiteral("Conforme"), 55.0, 142.0, 9, false, 0, false},
        {QStringLiteral("Condicional"), 55.0, 147.9, 9, false, 0, false},
        {QStringLiteral("Peso Bruto (Kgrs.)"), 95.3, 136.0, 9, false, 0, false},
        {QStringLiteral("Peso Tara (Kgrs.)"), 95.3, 141.9, 9, false, 0, false},
        {QStringLiteral("Peso Neto (Kgrs.)"), 95.3, 148.0, 9, false, 0, false},
        {QStringLiteral("Observaciones:"), 143.0, 136.2, 9, false, 0, false},
        {QStringLiteral("PROCEDENCIA DE LA MERCADERÍA"), 18.9, 153.7, 9, true, 103.9, true},
        {QStringLiteral("Dirección"), 19.0, 159.1, 9, false, 0, false},
        {QStringLiteral("Establecimiento"), 123.1, 154.0, 9, false, 0, false},
        {QStringLiteral("Localidad"), 123.1, 158.9, 9, false, 0, false},
        {QStringLiteral("Provincia"), 123.1, 163.9, 9, false, 0, false},
        // Section 3.
        {QStringLiteral("3"), 10.4, 170.1, 0, true, 0, true},
        {QStringLiteral("DESTINO"), 16.1, 169.9, 0, true, 0, false},
        {QStringLiteral("Localidad"), 100.0, 170.1, 0, false, 0, false},
        {QStringLiteral("Dirección"), 10.0, 176.0, 0, false, 0, false},
        {QStringLiteral("Provincia"), 100.0, 175.9, 0, false, 0, false},
        // Section 4.
        {QStringLiteral("4"), 9.9, 182.9, 0, true, 0, false},
        {QStringLiteral("DATOS DEL TRANSPORTE"), 16.1, 183.0, 0, true, 0, false},
        {QStringLiteral("Pagador del Flete"), 93.3, 182.9, 0, false, 0, false},
        {QStringLiteral("Camión"), 10.1, 189.1, 0, false, 0, false},
        {QStringLiteral("Acoplado"), 10.1, 195.1, 0, false, 0, false},
        {QStringLiteral("Km a recorrer"), 10.1, 201.0, 0, false, 0, false},
        {QStringLiteral("Tarifa de Referencia"), 50.2, 195.1, 0, false, 0, false},
        {QStringLiteral("Tarifa"), 50.3, 201.0, 0, false, 0, false},
        {QStringLiteral("Firma del Remitente"), 111.6, 202.0, 6, true, 0, true},
        {QStringLiteral("Firma del Chofer"), 159.0, 202.0, 6, true, 0, true},
        // Section 5.
        {QStringLiteral("DATOS A COMPLETAR EN EL LUGAR DE DESTINO Y DESCARGA"), 16.0, 208.2, 0, true, 0, false},
        {QStringLiteral("Fecha Arribo"), 10.2, 214.1, 0, false, 0, false},
        {QStringLiteral("Hora"), 61.2, 214.1, 0, false, 0, false},
        {QStringLiteral("Peso Bruto (Kgrs.)"), 84.2, 214.1, 0, false, 0, false},
        {QStringLiteral("Fecha Descarga"), 10.2, 219.9, 0, false, 0, false},
        {QStringLiteral("Hora"), 61.2, 220.0, 0, false, 0, false},
        {QStringLiteral("Peso Tara (Kgrs.)"), 84.2, 220.0, 0, false, 0, false},
        {QStringLiteral("Turno Nro"), 10.2, 226.0, 0, false, 0, false},
        {QStringLiteral("Peso Neto (Kgrs.)"), 84.2, 225.9, 0, false, 0, false},
        {QStringLiteral("Observaciones:"), 137.3, 213.8, 0, false, 0, false},
        // Section 6.
        {QStringLiteral("CAMBIO DEL DOMICILIO DE DESCARGA / DESVIO"), 15.9, 233.0, 0, true, 0, false},
        {QStringLiteral("CUIT Destino y Denominación"), 10.2, 239.1, 0, false, 0, false},
        {QStringLiteral("CUIT Destinatario y Denominación"), 110.0, 239.0, 0, false, 0, false},
        {QStringLiteral("Domicilio"), 10.2, 245.1, 0, false, 0, false},
        {QStringLiteral("Localidad"), 110.0, 244.9, 0, false, 0, false},
        {QStringLiteral("Nro Planta RUCA"), 10.2, 251.0, 0, false, 0, false},
        {QStringLiteral("Fecha"), 72.5, 251.0, 0, false, 0, false},
        {QStringLiteral("Traslado ordenado por"), 10.2, 256.9, 0, false, 0, false},
        {QStringLiteral("Firma y sello del Representante o Entregador que ordeno el presente desvío"), 115.1, 259.0, 6,
         true, 0, false},
        // Receiving signatures.
        {QStringLiteral("Firma del Perito Recibidor"), 15.0, 275.0, 6, true, 0, true},
        {QStringLiteral("Matrícula Nro"), 60.0, 275.0, 6, true, 0, true},
        {QStringLiteral("Firma del Destinatario/Entregador"), 111.1, 275.0, 6, true, 0, true},
        {QStringLiteral("Matrícula Nro"), 155.6, 275.0, 6, true, 0, true},
        // Fumigant declaration.
        {QStringLiteral("\"DECLARO BAJO JURAMENTO QUE LA PRESENTE CARGA NO HA SIDO TRATADA CON NINGÚN PLAGUICIDA "
                        "FUMIGANTE DURANTE SU CARGA O EN CAMIÓN O VAGÓN NO AUTORIZADO DICHO TRATAMIENTO"),
         10.4, 280.4, 5.25, false, 0, false},
        {QStringLiteral("DURANTE SU TRANSITO HASTA SU DESTINO\""), 10.4, 284.5, 5.25, false, 0, false},
        {QStringLiteral("FIRMA:"), 28.5, 288.0, 5.25, false, 0, false},
        {QStringLiteral("ACLARACIÓN:"), 88.8, 288.0, 5.25, false, 0, false},
        {QStringLiteral("D.N.I.:"), 155.4, 288.0, 5.25, false, 0, false},
    };
    // Section 1: each party row's label and CUIT caption.
    const struct {
        double y;
        const char *etiqueta;
        const char *cuit;
    } filas[] = {
        {43.8, "Titular Carta Porte", "CUIT Nro"},
        {51.0, "Intermediario", "CUIT Nro"},
        {58.1, "Remitente comercial", "CUIT Nro"},
        {65.1, "Corredor comprador", "CUIT Nro"},
        {72.1, "Mercado a Término", "CUIT Nro"},
        {78.9, "Corredor Vendedor", "CUIT Nro"},
        {86.0, "Representante/Entregador", "CUIT Nro"},
        {92.9, "Destinatario", "CUIT Nro"},
        {99.8, "Destino", "CUIT Nro"},
        {107.0, "Intermediario del flete", "CUIT Nro"},
        {114.0, "Transportista", "CUIT Nro"},
        {120.8, "Chofer", "CUIT/CUIL"},
    };
    for (const auto &f : filas) {
        // Every party row has its label at x 19.0 in a 43.6 mm box and its CUIT caption at x 146.2
        // in an 18.5 mm box, both 9.75 points and regular.
        fijos.append({QString::fromUtf8(f.etiqueta), 19.0, f.y, 9.75, false, 43.6, false});
        fijos.append({QString::fromUtf8(f.cuit), 146.2, f.y, 9.75, false, 18.5, false});
    }

    const QList<PalabraPdf> &ws = pdf.palabras[0];
    for (const Fijo &f : std::as_const(fijos)) {
        // Texts are checked word by word: the first word is located near the expected corner, the
        // rest by following it.
        const QStringList palabras = f.texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The first word nearest to where the form puts it (some texts repeat elsewhere).
        const PalabraPdf *w = nullptr;
        for (const PalabraPdf &p : ws)
            if (p.texto == palabras.first() && (!w || QLineF(p.mm.topLeft(), QPointF(f.x, f.y)).length() <
                                                          QLineF(w->mm.topLeft(), QPointF(f.x, f.y)).length()))
                w = &p;
        QVERIFY2(w, qPrintable(f.texto));
        const QString donde = f.texto + QStringLiteral(" en ") + rect(w->mm);
        // Texts start at their box (a leading blank or two at most); a centred one anywhere in
        // its width, or past x when the form gives no width.
        const double hasta = f.ancho > 0 ? f.ancho : (f.centrado ? 25 : 3.5);
        QVERIFY2(w->mm.left() >= f.x - 0.3 && w->mm.left() < f.x + hasta, qPrintable(donde));
        QVERIFY2(w->mm.top() >= f.y - 0.5 && w->mm.top() < f.y + 4.5, qPrintable(donde));
        // Grows to cover every word on the first line, for the width and centring checks below.
        QRectF renglon = w->mm; // the first line of the text
        const PalabraPdf *previa = w;
        for (int i = 1; i < palabras.size(); ++i) {
            const PalabraPdf *sig = nullptr;
            // Lowest score wins. A word on the same line scores its gap (under 3 mm), a wrapped
            // one 100 plus its drop, so a follower on the same line always beats one on the next.
            double mejor = 1e9;
            for (const PalabraPdf &p : ws) {
                if (p.texto != palabras.at(i))
                    continue;
                const double dy = p.mm.top() - previa->mm.top();
                double d = -1;
                // Same line: tops within 0.6 mm and start from 0.2 mm before to 3 mm after the
                // previous word's right. Next line: 0.6 to 4 mm lower and starting back at x.
                if (qAbs(dy) < 0.6 && p.mm.left() >= previa->mm.right() - 0.2 && p.mm.left() < previa->mm.right() + 3)
                    d = p.mm.left() - previa->mm.right();
                else if (dy >= 0.6 && dy < 4 && p.mm.left() >= f.x - 0.3 && p.mm.left() < f.x + 3.5)
                    d = 100 + dy;
                if (d >= 0 && d < mejor)
                    mejor = d, sig = &p;
            }
            QVERIFY2(sig, qPrintable(donde + QStringLiteral(": falta \"%1\" a continuación").arg(palabras.at(i))));
            // Only words level with the first word join the first line's rectangle; wrapped ones
            // do not.
            if (qAbs(sig->mm.top() - w->mm.top()) < 0.6)
                renglon |= sig->mm;
            // Every following word must share the first word's weight.
            QVERIFY2(sig->fuente.contains(QLatin1String("Bold")) == f.negrita, qPrintable(donde));
            previa = sig;
        }
        // The first line must end within its width plus 0.3 mm.
        if (f.ancho > 0)
            QVERIFY2(renglon.right() <= f.x + f.ancho + 0.3, qPrintable(donde + QStringLiteral(" pasa su ancho")));
        // Centred texts with a width have the first line's centre within 0.5 mm of the box's.
        // "Carta de Porte" must centre near 70.4 + 27 = 97.4 mm.
        if (f.centrado && f.ancho > 0)
            QVERIFY2(qAbs(renglon.center().x() - (f.x + f.ancho / 2)) < 0.5,
                     qPrintable(donde + QStringLiteral(" centro")));
        // Size is read from the first word only.
        if (f.pt > 0)
            QVERIFY2(qAbs(w->puntos - f.pt) < 0.3, qPrintable(donde + QStringLiteral(" %1 pt").arg(w->puntos)));
        QVERIFY2(w->fuente.contains(QLatin1String("Bold")) == f.negrita,
                 qPrintable(donde + QLatin1Char(' ') + w->fuente));
    }
}

// The frames' lines and the circles are inked where the form puts them, with white just inside.
void TestRender::marcosYCirculos()
{
    const ReporteCP rep = repCP();
    const double dpi = 300;
    const QImage img = imagenPaginaCP(rep, DatosCP(), dpi);
    // About 11.81 pixels per millimetre at 300 dpi.
    const double k = dpi / 25.4;
    // Looks within ±int(0.3 × k) = ±3 pixels of the point, a 7 x 7 square, for any pixel darker
    // than mid grey. Points outside the image are skipped.
    auto oscuro = [&](double x, double y) {
        // Any dark pixel within 0.3 mm (a line one or two pixels wide, drawn on the edge).
        for (int dy = -int(0.3 * k); dy <= int(0.3 * k); ++dy)
            for (int dx = -int(0.3 * k); dx <= int(0.3 * k); ++dx) {
                const int px = int(x * k) + dx, py = int(y * k) + dy;
                if (img.rect().contains(px, py) && qGray(img.pixel(px, py)) < 128)
                    return true;
            }
        return false;
    };
    // A single pixel that must be near white (grey above 200).
    auto blanco = [&](double x, double y) { return qGray(img.pixel(int(x * k), int(y * k))) > 200; };
    const struct {
        const char *nombre;
        QRectF r;
    } marcos[] = {
        {"encabezado", {10.2, 9.8, 190.0, 25.0}},
        {"título", {10.2, 36.0, 190.0, 6.9}},
        {"sección 1", {18.8, 43.9, 181.1, 83.9}},
        {"sección 2", {18.8, 129.9, 181.1, 39.1}},
        {"sección 3", {10.0, 170.0, 189.9, 12.0}},
        {"sección 4", {10.0, 182.9, 189.9, 24.0}},
        {"sección 5", {10.0, 208.0, 189.9, 24.0}},
        {"sección 6", {10.0, 233.0, 189.9, 30.0}},
        {"firma del remitente", {107.0, 190.0, 45.5, 16.0}},
        {"firma del chofer", {153.8, 190.0, 45.0, 16.0}},
        {"perito", {10.2, 264.0, 93.7, 14.1}},
        {"destinatario", {106.2, 264.0, 94.0, 14.1}},
        {"fumigante", {10.0, 278.9, 190.0, 13.0}},
    };
    for (const auto &m : marcos) {
        const QRectF &r = m.r;
        // Points along each edge, away from the (rounded) corners and from where rules meet it.
        for (const double t : {0.27, 0.5, 0.73}) {
            const double x = r.left() + t * r.width(), y = r.top() + t * r.height();
            const QString donde = QString::fromUtf8(m.nombre) + QStringLiteral(" en %1").arg(t);
            QVERIFY2(oscuro(x, r.top()), qPrintable(donde + QStringLiteral(" arriba")));
            QVERIFY2(oscuro(x, r.bottom()), qPrintable(donde + QStringLiteral(" abajo")));
            QVERIFY2(oscuro(r.left(), y), qPrintable(donde + QStringLiteral(" izquierda")));
            QVERIFY2(oscuro(r.right(), y), qPrintable(donde + QStringLiteral(" derecha")));
        }
    }
    // The four circles of the "X" boxes and the empty one beside "Declaración de Calidad": ink on
    // the ring, white at its centre (nothing printed in them here).
    const QPointF circulos[] = {{45.8, 142.0}, {89.9, 142.7}, {89.9, 148.7}, {89.9, 136.9}};
    for (const QPointF &c0 : circulos) {
        const QPointF c = c0 + QPointF(2.1, 2.1);
        const QString donde = QStringLiteral("círculo en %1, %2").arg(c0.x()).arg(c0.y());
        QVERIFY2(blanco(c.x(), c.y()), qPrintable(donde + QStringLiteral(" centro")));
        // Ink on the ring at its four compass points.
        for (const QPointF d : {QPointF(2.1, 0), QPointF(-2.1, 0), QPointF(0, 2.1), QPointF(0, -2.1)})
            QVERIFY2(oscuro(c.x() + d.x(), c.y() + d.y()), qPrintable(donde));
        // Between the ring and the centre it is white: a circle, not a filled disc or a square.
        for (const QPointF d : {QPointF(1.0, 0), QPointF(0, -1.0), QPointF(1.0, 1.0)})
            QVERIFY2(blanco(c.x() + d.x(), c.y() + d.y()), qPrintable(donde + QStringLiteral(" interior")));
        // About 2.83 mm from the centre, outside the ring but inside its square, so a square
        // outline would be inked here.
        QVERIFY2(blanco(c.x() + 2.0, c.y() - 2.0), qPrintable(donde + QStringLiteral(" esquina")));
    }
}

// The barcode strips are stretched over their boxes, the signatures centred in theirs; each in
// its own box (a strip swapped with the other, or not drawn, shows).
void TestRender::imagenesEnSusCajas()
{
    const ReporteCP rep = repCP();
    DatosCP d;
    // Each picture is one solid colour and can be found anywhere on the page by colour. The 380 x
    // 40 strips have a 9.5:1 shape, far from their boxes' (about 5.3:1 and 5.9:1), so matching the
    // box exactly shows they were stretched.
    d.imagenes.insert(QStringLiteral("CP"), llena(QSize(380, 40), Qt::red));
    d.imagenes.insert(QStringLiteral("CEE"), llena(QSize(380, 40), Qt::green));
    d.imagenes.insert(QStringLiteral("Firma"), llena(QSize(800, 200), Qt::blue));
    d.imagenes.insert(QStringLiteral("FirmaDDJJ"), llena(QSize(100, 100), Qt::magenta));
    // 150 dpi: about 5.9 pixels per millimetre.
    const double dpi = 150;
    const QImage img = imagenPaginaCP(rep, d, dpi);
    const QRectF pagina(0, 0, 210, 297);
    auto rojo = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
    auto verde = [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60; };
    auto azul = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; };
    auto magenta = [](QRgb p) { return qBlue(p) > 200 && qRed(p) > 200 && qGreen(p) < 60; };
    // One pixel at 150 dpi (about 0.169 mm) plus 0.05 mm, about 0.22 mm of tolerance for the
    // pictures' edges.
    const double px = 25.4 / dpi + 0.05;
    const QRectF cp = tinta(img, dpi, pagina, rojo), cee = tinta(img, dpi, pagina, verde);
    QVERIFY2(igual(cp, QRectF(70.1, 10.2, 55.1, 10.5), px), qPrintable(rect(cp)));
    QVERIFY2(igual(cee, QRectF(131.7, 10.1, 62.9, 10.6), px), qPrintable(rect(cee)));
    // A 4:1 picture fills the signature box's width, centred in its height.
    const QRectF firma = tinta(img, dpi, pagina, azul);
    // The 800 x 200 picture fills the 40 mm width, so it is 10 mm high. The box's vertical centre
    // is 190.2 + 11.4 / 2 = 195.9, so it spans 190.9 to 200.9.
    QVERIFY2(igual(firma, QRectF(109.5, 195.9 - 5.0, 40.0, 10.0), px), qPrintable(rect(firma)));
    // A square picture taller than its box is reduced to the box height, centred.
    const QRectF ddjj = tinta(img, dpi, pagina, magenta);
    // The 100 x 100 picture shrinks to the 8.8 mm box height, so it is 8.8 mm square, centred at
    // 43.9 + 20 = 63.9 and 283.0 + 4.4 = 287.4.
    QVERIFY2(qAbs(ddjj.center().x() - 63.9) < px && qAbs(ddjj.center().y() - 287.4) < px, qPrintable(rect(ddjj)));
    QVERIFY2(QRectF(43.9, 283.0, 40.0, 8.8).adjusted(-px, -px, px, px).contains(ddjj), qPrintable(rect(ddjj)));
    // The logo is drawn, inside its box.
    const QRectF logo = tinta(img, dpi, QRectF(11.8, 13.5, 50.3, 20.5), [](QRgb p) { return qGray(p) < 200; });
    QVERIFY2(!logo.isEmpty() && QRectF(12.6, 14.3, 48.7, 20.1).adjusted(-px, -px, px, px).contains(logo),
             qPrintable(rect(logo)));
}

// A destination address on two lines (a line holds 73.8 mm at most) stays centred in its box:
// both lines print whole, and what overflows is shared by the top and bottom edges.
void TestRender::direccionEnDosRenglonesCentrada()
{
    const ReporteCP rep = repCP();
    DatosCP d;
    d.variables.insert(QStringLiteral("LUGARDESTINO_DIRECCION"),
                       QStringLiteral("TERMINAL 6 S.A. - PUERTO GENERAL SAN MARTIN"));
    // 600 dpi, about 23.6 pixels per millimetre, so margins of a few hundredths of a millimetre
    // can be measured.
    const double dpi = 600;
    const QImage img = imagenPaginaCP(rep, d, dpi);
    // The LUGARDESTINO_DIRECCION box of kCajasForm; only navy ink inside it is measured.
    const QRectF caja(24.9, 176.0, 74.8, 6.1);
    const QRectF t = tinta(img, dpi, caja, esAzul);
    QVERIFY(!t.isEmpty());
    // Space left above and below the ink. Equal within 0.2 mm means the two lines are centred in
    // the 6.1 mm box.
    const double arriba = t.top() - caja.top(), abajo = caja.bottom() - t.bottom();
    // Over 5 of the 6.1 mm high, which one line of capitals does not reach.
    QVERIFY2(t.height() > 5.0, qPrintable(rect(t))); // two lines of capitals
    QVERIFY2(qAbs(arriba - abajo) < 0.2, qPrintable(QStringLiteral("%1 arriba, %2 abajo").arg(arriba).arg(abajo)));
    QVERIFY2(abajo > 0.04, qPrintable(QStringLiteral("el último renglón toca el borde: %1").arg(abajo)));
}

// Creates the application object and runs every private slot of TestRender. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestRender)
#include "test_render.moc"
