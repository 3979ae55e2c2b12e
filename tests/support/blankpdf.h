#pragma once
// Generator of blank-waybill PDF files in the agency's format: producer "FPDF 1.53", four pages
// per waybill, the first page of each group carrying the number and CEE barcodes (Interleaved
// 2 of 5) as 1-bit images, and the text lines the import scans. Pages 2-4 of each group carry
// other barcodes, so reading the wrong page shows in the rows.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tolvex::test
{

// How the barcode images are embedded.
enum class ImagenCodigo {
    Gris,             // 1-bit DeviceGray with PNG predictors, as the agency's generator embeds a PNG
    Mascara,          // image mask, painted where the sample is 0
    MascaraInvertida, // image mask with /Decode [1 0]
};

// How a page draws its barcode images.
enum class Dibujo {
    Directo,      // image objects drawn by the page
    EnLinea,      // inline images in the page content (1-bit grey)
    EnFormulario, // image objects drawn by a form the page draws
};

struct BlankPdf {
    QString producer = QStringLiteral("FPDF 1.53");
    QString title;    // written before the producer when not empty
    int waybills = 1; // four pages each
    int pages = -1;   // when >= 0, the page count instead of 4 * waybills
    QString cuit = QStringLiteral("20123456786");
    int cuitLine = 1; // text line (0-based) that starts with the CUIT
    QString vencimiento = QStringLiteral("31/12/2026");
    QString establecimiento = QStringLiteral("123456"); // empty: no establishment line
    int renspaLine = 6;                                 // -1: no RENSPA line
    ImagenCodigo imagen = ImagenCodigo::Gris;
    Dibujo dibujo = Dibujo::Directo;
    int puntoVenta = 4;
    qint64 primerNumero = 12345678;
    QString ceeBase = QStringLiteral("7123456789"); // + 4 digits per waybill = 14 digits
    QString ceeViejo;                               // when set, every CEE is this text (old model: 4 characters)
    int paginaSinCodigos = -1;                      // 1-based page whose two images carry no barcode
    bool sinImagenes = false;                       // no image at all on any page
    bool arbolAnidado = false;                      // pages under one intermediate node per waybill
    QSize imagenDeclarada;                          // when valid, the size the first image claims (its data unchanged)

    QString numero(int k) const; // k = 0-based waybill
    QString cee(int k) const;
    int pageCount() const { return pages >= 0 ? pages : 4 * waybills; }
    QByteArray build() const;
    bool write(const QString &path) const;
};

// The bars of an Interleaved 2 of 5 symbol (even digit count), as a bilevel picture of the given
// size: black bars on white, bars from row top to row top + height - 1, left quiet zone at x.
QImage barrasI25(const QString &digits, int width, int height, int x, int top, int barsHeight);

// A Code 39 symbol (digits only, no check character), drawn the same way.
QImage barras39(const QString &text, int width, int height, int x, int top, int barsHeight);

// The barcode strips as the import cuts them from a page printed by this generator.
QImage tiraEsperada(const QString &digits, bool numero);

// Writes an encrypted copy of a PDF with the qpdf library: with an empty user password (only an
// owner password: it opens without one) or with the given one.
bool cifrarPdf(const QString &in, const QString &out, const char *claveUsuario = "");

} // namespace tolvex::test
