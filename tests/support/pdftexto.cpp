/*
 * Loads a PDF with poppler's C++ interface and copies into a PdfLeido its metadata and encryption
 * flag. For each page it copies the text and every word, with the word's box in millimetres, its
 * font size and a font name. ok stays false and every list stays empty when the file cannot be
 * opened or poppler cannot load the bytes.
 */
#include "support/pdftexto.h"

#include <QFile>

#include <memory>
#include <poppler-document.h>
#include <poppler-page.h>

namespace tolvex::test
{

namespace
{

// poppler's ustring goes through its UTF-8 bytes into a QString.
QString qs(const poppler::ustring &u)
{
    const poppler::byte_array b = u.to_utf8();
    return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
}

} // namespace

PdfLeido leerPdf(const QByteArray &bytes)
{
    PdfLeido r;
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.constData(), static_cast<int>(bytes.size())));
    if (!doc)
        return r;
    r.ok = true;
    r.titulo = qs(doc->get_title());
    r.autor = qs(doc->get_author());
    r.creador = qs(doc->get_creator());
    r.productor = qs(doc->get_producer());
    r.asunto = qs(doc->get_subject());
    r.cifrado = doc->is_encrypted();
    // Converts points to millimetres at 72 points and 25.4 mm per inch: an A4 width of 595 pt
    // becomes about 209.9 mm.
    const double k = 25.4 / 72.0;
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> pg(doc->create_page(i));
        r.textos.append(qs(pg->text()));
        QList<PalabraPdf> ws;
        // text_list_include_font is what makes the font name and size of each box available.
        for (const poppler::text_box &tb : pg->text_list(poppler::page::text_list_include_font)) {
            const poppler::rectf b = tb.bbox();
            // get_font_name(0) is the font of the word's first character.
            ws.append({qs(tb.text()), QRectF(b.x() * k, b.y() * k, b.width() * k, b.height() * k), tb.get_font_size(),
                       QString::fromStdString(tb.get_font_name(0))});
        }
        r.palabras.append(ws);
    }
    return r;
}

PdfLeido leerPdfArchivo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return leerPdf(f.readAll());
}

} // namespace tolvex::test
