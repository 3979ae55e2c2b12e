#pragma once
// Reads a PDF back for tests: page count, text per page and every word with its box in mm from
// the top-left corner of the page.
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace tolvex::test
{

struct PalabraPdf {
    QString texto;
    QRectF mm;
    double puntos = 0; // font size
    QString fuente;    // font name (a bold face carries "Bold")
};

struct PdfLeido {
    bool ok = false;
    QStringList textos;                // text of each page
    QList<QList<PalabraPdf>> palabras; // words of each page
    QString titulo, autor, creador, productor, asunto;
    bool cifrado = false;
    int paginas() const { return textos.size(); }
};

PdfLeido leerPdf(const QByteArray &bytes);
PdfLeido leerPdfArchivo(const QString &ruta);

} // namespace tolvex::test
