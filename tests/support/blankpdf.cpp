// Writes test PDFs shaped like waybill blanks. Each waybill takes four pages, and each page holds
// text lines and two barcode pictures, one for the number and one for the CEE. The file is
// assembled object by object, so each variant the tests choose shows up in the bytes: pictures as
// image XObjects, inline, or inside form XObjects; a predictor-coded grey image or image masks; a
// nested page tree; a page without codes; a declared size that differs from the real one. Writer
// hands out object ids first and records each object's offset when its body is put, for the
// cross-reference table. barrasI25 and barras39 draw the bars, tiraEsperada crops the strip the
// tests compare against, and cifrarPdf makes an encrypted copy through qpdf.
#define POINTERHOLDER_TRANSITION 4
#include "support/blankpdf.h"

#include <QFile>
#include <QHash>
#include <QVector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace tolvex::test
{

namespace
{

// Element widths in pixels: a narrow element is 2 pixels and a wide one is 5.
constexpr int kNarrow = 2;
constexpr int kWide = 5;
// Picture sizes in pixels. Bars start kQuiet columns in and fill rows kBarsTop to
// kBarsTop+kBarsHeight-1, that is rows 6 to 55 of a 60-row picture.
constexpr int kNumW = 400, kNumH = 60, kCeeW = 420, kCeeH = 60;
constexpr int kBarsTop = 6, kBarsHeight = 50, kQuiet = 20;

// Wide (1) / narrow (0) elements of each digit in Interleaved 2 of 5.
const char *const kI25[10] = {"00110", "10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010"};

// Makes text for a PDF literal string. Parentheses and backslash get a backslash, and printable
// ASCII is copied as is. U+00A0 to U+00FF become octal escapes, always three digits in that range:
// 'á' (U+00E1, 225) becomes \341. Everything else, including U+0080 to U+009F, becomes '?'.
QByteArray pdfText(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u == '(' || u == ')' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 32 && u < 127) {
            out += char(u);
        } else if (u >= 0xA0 && u <= 0xFF) { // Latin-1 part of WinAnsiEncoding
            out += '\\' + QByteArray::number(u, 8);
        } else {
            out += '?';
        }
    }
    return out;
}

// zlib stream (what /FlateDecode expects) of the data.
QByteArray deflate(const QByteArray &data) { return qCompress(data, 9).mid(4); }

// The dictionary text is kept apart from the stream bytes so that build can edit it, as it does
// for the declared size, before writing.
struct ImageObj {
    QByteArray dict;
    QByteArray data;
};

// Packs one bit per pixel, most significant bit first, with each row padded to a whole byte: 400
// pixels take 50 bytes and 420 take 53. A pixel is black when its grey value is below 128. For
// Gris, 1 means white. For Mascara, 0 is painted under the default decode. For MascaraInvertida, 1
// is painted because of the /Decode [1 0] added below.
ImageObj imageObject(const QImage &img, ImagenCodigo kind)
{
    // img is bilevel: black pixels are the printed marks.
    const int w = img.width(), h = img.height();
    const int rowBytes = (w + 7) / 8;
    QByteArray raw;
    // prev holds the previous row before filtering, all zero for the first row, as the "Up" filter
    // needs.
    QByteArray prev(rowBytes, '\0');
    for (int y = 0; y < h; ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            const bool black = qGray(img.pixel(x, y)) < 128;
            bool bit = false;
            switch (kind) {
            case ImagenCodigo::Gris:
                bit = !black;
                break; // 1 = white
            case ImagenCodigo::Mascara:
                bit = !black;
                break; // 0 = painted
            case ImagenCodigo::MascaraInvertida:
                bit = black;
                break; // 1 = painted
            }
            if (bit)
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        }
        if (kind == ImagenCodigo::Gris) {
            // PNG rows as FPDF copies them from the file: a filter byte before each row. Odd rows
            // use "Up" so the predictor really has to be undone.
            if (y % 2) {
                // The "Up" filter stores each byte minus the byte above it, wrapping modulo 256:
                // 0x0F under 0xFF becomes 0x10. Predictor 15 in the dictionary tells readers to
                // expect a filter byte on each row.
                raw += char(2);
                for (int i = 0; i < rowBytes; ++i)
                    raw += char(uchar(row[i]) - uchar(prev[i]));
            } else {
                raw += char(0);
                raw += row;
            }
        } else {
            raw += row;
        }
        prev = row;
    }
    ImageObj o;
    o.data = deflate(raw);
    o.dict = "<</Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h);
    if (kind == ImagenCodigo::Gris) {
        o.dict += " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode /DecodeParms <</Predictor 15 "
                  "/Colors 1 /BitsPerComponent 1 /Columns " +
                  QByteArray::number(w) + ">>";
    } else {
        o.dict += " /ImageMask true /BitsPerComponent 1 /Filter /FlateDecode";
        if (kind == ImagenCodigo::MascaraInvertida)
            o.dict += " /Decode [1 0]";
    }
    // /Length is the size of the compressed stream, which is what the stream actually holds.
    o.dict += " /Length " + QByteArray::number(o.data.size()) + ">>";
    return o;
}

// A 1-bit grey picture written inside the content, its samples in hexadecimal.
QByteArray inlineImage(const QImage &img)
{
    // Uses the same bit packing as Gris, but with no filter bytes and no compression.
    const int w = img.width(), h = img.height();
    QByteArray rows;
    for (int y = 0; y < h; ++y) {
        QByteArray row((w + 7) / 8, '\0');
        for (int x = 0; x < w; ++x)
            if (qGray(img.pixel(x, y)) >= 128) // 1 = white
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        rows += row;
    }
    // The ">" after the hex digits ends the ASCIIHex data before EI.
    return "BI /W " + QByteArray::number(w) + " /H " + QByteArray::number(h) + " /CS /G /BPC 1 /F /AHx ID " +
           rows.toHex() + "> EI";
}

// Object ids start at 1, and reserve returns the next one. put records the byte offset where the
// object starts, so objects may be written in any order. Each reserved id needs a put before
// finish, because its table entry comes from that offset.
class Writer
{
  public:
    int reserve()
    {
        offsets_.append(-1);
        return offsets_.size();
    }
    void put(int id, const QByteArray &body)
    {
        offsets_[id - 1] = out_.size();
        out_ += QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n";
    }
    void putStream(int id, const QByteArray &dict, const QByteArray &data)
    {
        put(id, dict + "\nstream\n" + data + "\nendstream");
    }
    QByteArray finish(int root, int info)
    {
        const qsizetype xref = out_.size();
        // The cross-reference table has entry 0 as the free-list head, then one fixed-width entry
        // per id in id order. /Size is the number of ids plus one.
        out_ += "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype off : offsets_)
            out_ += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
        out_ += "trailer\n<<\n/Size " + QByteArray::number(offsets_.size() + 1) + "\n/Root " +
                QByteArray::number(root) + " 0 R\n/Info " + QByteArray::number(info) + " 0 R\n>>\nstartxref\n" +
                QByteArray::number(xref) + "\n%%EOF\n";
        return out_;
    }
    QByteArray out_ = "%PDF-1.3\n";

  private:
    QVector<qsizetype> offsets_;
};

QStringList pageLines(const BlankPdf &p, int k, int copy)
{
    static const char *const copias[4] = {"ORIGINAL", "DUPLICADO", "TRIPLICADO", "CUADRUPLICADO"};
    QStringList l;
    for (int i = 0; i < 46; ++i)
        l << QStringLiteral("Cláusula %1 de las condiciones del transporte de granos y su documentación").arg(i + 1);
    l[0] = QStringLiteral("CARTA DE PORTE PARA EL TRANSPORTE AUTOMOTOR DE GRANOS - %1")
               .arg(QLatin1String(copias[copy % 4]));
    l[2] = QStringLiteral("Nº de Carta de Porte %1-%2").arg(p.numero(k).left(4), p.numero(k).mid(4));
    l[3] = QStringLiteral("C.E.E. Nº %1").arg(p.cee(k));
    // The date starts at the 37th character of this line.
    l[4] = QStringLiteral("Número de autorización Vencimiento: ") + p.vencimiento;
    // The prefix "Número de autorización Vencimiento: " is 36 characters long, so the date starts
    // at index 36.
    Q_ASSERT(l[4].indexOf(p.vencimiento) == 36);
    if (!p.establecimiento.isEmpty())
        l[5] = QStringLiteral("Establecimiento ") + p.establecimiento + QStringLiteral(" - Planta de acopio");
    else
        l[5] = QStringLiteral("Planta de acopio sin número");
    // A negative renspaLine leaves the filler in place. cuitLine is always overwritten.
    if (p.renspaLine >= 0)
        l[p.renspaLine] = QStringLiteral("RENSPA: ____________________");
    if (!p.cuit.isEmpty())
        l[p.cuitLine] = p.cuit + QStringLiteral(" Titular de la Carta de Porte");
    else
        l[p.cuitLine] = QStringLiteral("Titular de la Carta de Porte");
    return l;
}

} // namespace

// Point of sale padded to 4 digits and primerNumero + k padded to 8. For example, puntoVenta 1,
// primerNumero 1234 and k 0 give "000100001234". Wider values are not cut.
QString BlankPdf::numero(int k) const
{
    return QStringLiteral("%1%2")
        .arg(puntoVenta, 4, 10, QLatin1Char('0'))
        .arg(primerNumero + k, 8, 10, QLatin1Char('0'));
}

// A non-empty ceeViejo is returned for every k. Otherwise the 4-digit k+1 is appended to ceeBase,
// so k = 0 adds "0001".
QString BlankPdf::cee(int k) const
{
    if (!ceeViejo.isEmpty())
        return ceeViejo;
    return ceeBase + QStringLiteral("%1").arg(k + 1, 4, 10, QLatin1Char('0'));
}

// Interleaved 2 of 5 takes digits in pairs: the first digit's pattern sets five bar widths and the
// second's sets the five spaces that follow them. With an odd count, the last digit is not drawn.
// x is the running column, and bars are clipped to the picture. Each pair takes 32 pixels, so 12
// digits take 8 + 192 + 9 = 209 pixels after the 20-pixel margin.
QImage barrasI25(const QString &digits, int width, int height, int x, int top, int barsHeight)
{
    QImage img(width, height, QImage::Format_Grayscale8);
    img.fill(255);
    auto bar = [&](int w) {
        for (int i = 0; i < w; ++i, ++x)
            for (int y = top; y < top + barsHeight && y < height; ++y)
                if (x < width)
                    img.setPixel(x, y, qRgb(0, 0, 0));
    };
    auto space = [&](int w) { x += w; };
    bar(kNarrow), space(kNarrow), bar(kNarrow), space(kNarrow); // start
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const char *b = kI25[digits.at(i).digitValue()];
        const char *s = kI25[digits.at(i + 1).digitValue()];
        for (int e = 0; e < 5; ++e) {
            bar(b[e] == '1' ? kWide : kNarrow);
            space(s[e] == '1' ? kWide : kNarrow);
        }
    }
    bar(kWide), space(kNarrow), bar(kNarrow); // stop
    return img;
}

// The text is wrapped in '*' marks. Each module is kNarrow pixels wide, so a character takes 12 ×
// 2 + 2 = 26 pixels. The table covers '*', the digits and 'A'.
QImage barras39(const QString &text, int width, int height, int x, int top, int barsHeight)
{
    // Modules of each character (1 = bar, 0 = space; a wide element is two modules). No check
    // character: the reader returns the text as drawn.
    static const QHash<QChar, const char *> pattern = {
        {QLatin1Char('*'), "100101101101"}, {QLatin1Char('0'), "101001101101"}, {QLatin1Char('1'), "110100101011"},
        {QLatin1Char('2'), "101100101011"}, {QLatin1Char('3'), "110110010101"}, {QLatin1Char('4'), "101001101011"},
        {QLatin1Char('5'), "110100110101"}, {QLatin1Char('6'), "101100110101"}, {QLatin1Char('7'), "101001011011"},
        {QLatin1Char('8'), "110100101101"}, {QLatin1Char('9'), "101100101101"}, {QLatin1Char('A'), "110101001011"},
    };
    const QString full = QLatin1Char('*') + text + QLatin1Char('*');
    QImage img(width, height, QImage::Format_Grayscale8);
    img.fill(255);
    for (const QChar c : full) {
        const char *m = pattern.value(c);
        for (int i = 0; m[i]; ++i) {
            for (int k = 0; k < kNarrow; ++k, ++x)
                if (m[i] == '1' && x < width)
                    for (int y = top; y < top + barsHeight && y < height; ++y)
                        img.setPixel(x, y, qRgb(0, 0, 0));
        }
        x += kNarrow; // gap between characters
    }
    return img;
}

// Draws the real code exactly as build does, then crops rows 9 to 48 and the first 335 (number) or
// 380 (CEE) columns.
QImage tiraEsperada(const QString &digits, bool numero)
{
    const QImage full = numero ? barrasI25(digits, kNumW, kNumH, kQuiet, kBarsTop, kBarsHeight)
                               : barrasI25(digits, kCeeW, kCeeH, kQuiet, kBarsTop, kBarsHeight);
    return full.copy(0, 9, numero ? 335 : 380, 40);
}

// Ids 1 and 2 are reserved first because pages and forms refer to "1 0 R" and "2 0 R" literally.
// The first page then gets id 3, which OpenAction names.
QByteArray BlankPdf::build() const
{
    Writer w;
    const int pagesRoot = w.reserve(); // 1, as FPDF numbers it
    const int resources = w.reserve(); // 2
    const int n = pageCount();
    QVector<int> pageIds, contentIds;
    for (int i = 0; i < n; ++i) {
        pageIds << w.reserve();
        contentIds << w.reserve();
    }
    // Nested tree: one intermediate node per waybill under the root.
    QVector<int> groupIds;
    // With a nested tree there is one node per four pages: six pages give two nodes, holding 4 and
    // 2 pages.
    if (arbolAnidado)
        for (int i = 0; i < n; i += 4)
            groupIds << w.reserve();
    const int font = w.reserve();
    QByteArray xobjects;
    // Per page: the ids of its number and CEE images. Pages 2-4 of a group share one decoy pair.
    QVector<QPair<int, int>> pageImages(n, {0, 0});
    int imgCount = 0;
    QVector<QImage> inlines; // the pictures, when they go inline in the page content
    // Returns the 1-based picture number. Inline pictures are found again as inlines[a-1]; the
    // others are named /I<n> in the shared XObject list. imagenDeclarada changes only the first
    // picture's /Width and /Height text.
    auto addImage = [&](const QImage &img) {
        if (dibujo == Dibujo::EnLinea) {
            inlines << img;
            return ++imgCount;
        }
        const int id = w.reserve();
        ImageObj o = imageObject(img, imagen);
        if (imgCount == 0 && imagenDeclarada.isValid())
            o.dict.replace("/Width " + QByteArray::number(img.width()) + " /Height " + QByteArray::number(img.height()),
                           "/Width " + QByteArray::number(imagenDeclarada.width()) + " /Height " +
                               QByteArray::number(imagenDeclarada.height()));
        w.putStream(id, o.dict, o.data);
        xobjects += " /I" + QByteArray::number(++imgCount) + " " + QByteArray::number(id) + " 0 R";
        return imgCount;
    };
    if (!sinImagenes) {
        for (int first = 0; first < n; first += 4) {
            const int k = first / 4;
            for (int pg = first; pg < qMin(first + 4, n); ++pg) {
                // paginaSinCodigos counts pages from 1. That page gets all-white pictures of the
                // normal sizes.
                if (pg + 1 == paginaSinCodigos) {
                    QImage blankNum(kNumW, kNumH, QImage::Format_Grayscale8),
                        blankCee(kCeeW, kCeeH, QImage::Format_Grayscale8);
                    blankNum.fill(255), blankCee.fill(255);
                    pageImages[pg] = {addImage(blankNum), addImage(blankCee)};
                } else if (pg == first) {
                    const int a = addImage(barrasI25(numero(k), kNumW, kNumH, kQuiet, kBarsTop, kBarsHeight));
                    const int b =
                        addImage(ceeViejo.isEmpty() ? barrasI25(cee(k), kCeeW, kCeeH, kQuiet, kBarsTop, kBarsHeight)
                                                    : barras39(cee(k), kCeeW, kCeeH, kQuiet, kBarsTop, kBarsHeight));
                    pageImages[pg] = {a, b};
                } else if (pg == first + 1 || pageImages[pg - 1].first == 0) {
                    const QString decoyNum = QStringLiteral("9999%1").arg(k, 8, 10, QLatin1Char('0'));
                    const QString decoyCee = QStringLiteral("9999999999%1").arg(k, 4, 10, QLatin1Char('0'));
                    const int a = addImage(barrasI25(decoyNum, kNumW, kNumH, kQuiet, kBarsTop, kBarsHeight));
                    const int b = addImage(barrasI25(decoyCee, kCeeW, kCeeH, kQuiet, kBarsTop, kBarsHeight));
                    pageImages[pg] = {a, b};
                } else {
                    pageImages[pg] = pageImages[pg - 1];
                }
            }
        }
    }
    for (int pg = 0; pg < n; ++pg) {
        const int k = pg / 4;
        QByteArray c = "2 J\n0.57 w\n";
        const QStringList lines = pageLines(*this, k, pg % 4);
        // Text starts at y 640 and moves down 12.5 per line, so the 46th line sits at 77.5.
        double y = 640;
        for (const QString &l : lines) {
            c += "BT /F1 8.00 Tf 28.35 " + QByteArray::number(y, 'f', 2) + " Td (" + pdfText(l) + ") Tj ET\n";
            y -= 12.5;
        }
        // "0 g" sets the fill to black, the colour in which image masks paint. Each picture is
        // scaled to its pixel size in points: the number at (150, 760) and the CEE at (150, 680).
        if (pageImages[pg].first) {
            const int a = pageImages[pg].first, b = pageImages[pg].second;
            QByteArray draw = "0 g\n";
            if (dibujo == Dibujo::EnLinea) {
                draw += "q 400.00 0 0 60.00 150.00 760.00 cm " + inlineImage(inlines[a - 1]) + " Q\n";
                draw += "q 420.00 0 0 60.00 150.00 680.00 cm " + inlineImage(inlines[b - 1]) + " Q\n";
            } else {
                draw += "q 400.00 0 0 60.00 150.00 760.00 cm /I" + QByteArray::number(a) + " Do Q\n";
                draw += "q 420.00 0 0 60.00 150.00 680.00 cm /I" + QByteArray::number(b) + " Do Q\n";
            }
            // The drawing goes inside a form XObject that uses resources 2, and the page only
            // calls /Fm<page>. Forms are listed in the same XObject dictionary as the images, so
            // both kinds of name resolve there.
            if (dibujo == Dibujo::EnFormulario) {
                const int form = w.reserve();
                w.putStream(form,
                            "<</Type /XObject /Subtype /Form /BBox [0 0 595.28 841.89] /Resources 2 0 R /Length " +
                                QByteArray::number(draw.size()) + ">>",
                            draw);
                xobjects += " /Fm" + QByteArray::number(pg + 1) + " " + QByteArray::number(form) + " 0 R";
                c += "q /Fm" + QByteArray::number(pg + 1) + " Do Q\n";
            } else {
                c += draw;
            }
        }
        w.putStream(contentIds[pg], "<</Length " + QByteArray::number(c.size()) + ">>", c);
        // A page's parent is its group node when nested, otherwise root 1.
        const QByteArray parent = arbolAnidado ? QByteArray::number(groupIds[pg / 4]) : QByteArray("1");
        w.put(pageIds[pg], "<</Type /Page\n/Parent " + parent +
                               " 0 R\n/MediaBox [0 0 595.28 841.89]\n/Resources 2 0 R\n/Contents " +
                               QByteArray::number(contentIds[pg]) + " 0 R>>");
    }
    w.put(font, "<</Type /Font\n/BaseFont /Helvetica\n/Subtype /Type1\n/Encoding /WinAnsiEncoding\n>>");
    QByteArray kids;
    if (arbolAnidado) {
        for (int g = 0; g < groupIds.size(); ++g) {
            QByteArray groupKids;
            // The last group can hold fewer than four pages.
            const int count = qMin(4, n - 4 * g);
            for (int i = 0; i < count; ++i)
                groupKids += QByteArray::number(pageIds[4 * g + i]) + " 0 R ";
            w.put(groupIds[g], "<</Type /Pages\n/Parent 1 0 R\n/Kids [" + groupKids + "]\n/Count " +
                                   QByteArray::number(count) + "\n>>");
            kids += QByteArray::number(groupIds[g]) + " 0 R ";
        }
    } else {
        for (int id : pageIds)
            kids += QByteArray::number(id) + " 0 R ";
    }
    // The root's /Count is the total number of pages, whether the tree is nested or flat.
    w.put(pagesRoot, "<</Type /Pages\n/Kids [" + kids + "]\n/Count " + QByteArray::number(n) + "\n>>");
    w.put(resources, "<</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]\n/Font <<\n/F1 " + QByteArray::number(font) +
                         " 0 R\n>>\n/XObject <<" + xobjects + " >>\n>>");
    // Info and catalog are reserved last and get the highest ids. The catalog names Pages 1 and
    // opens on object 3. A fixed CreationDate keeps the bytes the same from run to run.
    const int info = w.reserve();
    QByteArray infoDict = "<<\n";
    if (!title.isEmpty())
        infoDict += "/Title (" + pdfText(title) + ")\n";
    infoDict += "/Producer (" + pdfText(producer) + ")\n/CreationDate (D:20261201120000)\n>>";
    w.put(info, infoDict);
    const int catalog = w.reserve();
    w.put(catalog, "<<\n/Type /Catalog\n/Pages 1 0 R\n/OpenAction [3 0 R /FitH null]\n/PageLayout /OneColumn\n>>");
    return w.finish(catalog, info);
}

// Returns false when the file cannot be opened. Otherwise it returns true unless write reports -1.
bool BlankPdf::write(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(build()) >= 0;
}

// Has qpdf read in and write out with R6 (AES-256) encryption: claveUsuario is the user password
// and a fixed text is the owner password. Every permission is granted, with full printing and
// encrypted metadata. Any exception qpdf throws becomes false.
bool cifrarPdf(const QString &in, const QString &out, const char *claveUsuario)
{
    try {
        QPDF pdf;
        pdf.processFile(in.toLocal8Bit().constData());
        QPDFWriter w(pdf, out.toLocal8Bit().constData());
        w.setR6EncryptionParameters(claveUsuario, "propietario", true, true, true, true, true, true, qpdf_r3p_full,
                                    true);
        w.write();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace tolvex::test
