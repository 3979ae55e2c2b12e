#pragma once
// Reads a blank-waybill PDF file in process, opening it once for the whole import: the document
// information, the page count, the text lines and the images of a page. Poppler gives the first
// three; qpdf the images, in the order the page draws them, each decoded to how it prints.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace tolvex
{

class LectorPdf
{
  public:
    // Raises Error (with the reason, in the user's words) when the file cannot be read, is not a
    // PDF, is damaged or is encrypted.
    explicit LectorPdf(const QString &ruta);
    ~LectorPdf();
    LectorPdf(const LectorPdf &) = delete;
    LectorPdf &operator=(const LectorPdf &) = delete;

    int paginas() const;
    // The document information as the page-count tool lists it: "Name: value" in its fixed order
    // (Title, Subject, Keywords, Author, Creator, Producer, ...), only the items present.
    QStringList informacion() const;
    // True when the first item listed is the producer and it is exactly the given text.
    bool productorEs(const QString &productor) const;
    // The text lines of the document from the start, as the text tool writes them (pages in
    // reading order, a form feed before the first line of every page after the first), at most
    // maximo lines.
    QStringList lineasTexto(int maximo) const;
    // The first cuantas images the page (1-based) draws, each as a bilevel picture as printed:
    // black marks on white. Raises Error when a needed image cannot be decoded.
    QVector<QImage> imagenesPagina(int pagina, int cuantas);
    // Warnings of the readers about the file since the last call (repaired cross references and
    // the like).
    QStringList tomarAdvertencias();
    // Gives back the memory that the pages read so far keep (read objects, mapped pages), so a
    // long file does not need more than a short one.
    void liberarPaginasLeidas();

    // True when the file was cut, grown or written since it was opened: what was read of it
    // cannot be trusted.
    bool cambiado() const;

    // Reasons, as they finish the user's message.
    static QString motivoCambiado();
    static QString motivoNoPdf();
    static QString motivoCifrado();

  private:
    struct Datos;
    std::unique_ptr<Datos> d;
};

// Keeps the part of a picture inside the rectangle width x height at (x, y), the way the image
// tool crops: the rectangle is cut to the picture; an empty result is a null picture.
QImage recortarTira(const QImage &imagen, int ancho, int alto, int x, int y);

} // namespace tolvex
