#pragma once
// One paint routine for the waybill page, used for the PDF and for the preview alike.
#include "waybill/reportecp.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;

namespace tolvex
{

// The filled-in report: variables (text) and pictures by object name.
struct DatosCP {
    QHash<QString, QString> variables;
    QHash<QString, QImage> imagenes; // CP, CEE, Firma, FirmaDDJJ; a missing or null one prints nothing
};

// The four copies, in the order they are produced.
const QStringList &titulosCopias(); // EMISOR, TRANSPORTISTA, DESTINATARIO, INSTALACION DESTINO

// Replaces every "[NAME]" whose NAME is a variable; other brackets stay as written.
QString expandirTexto(const QString &texto, const QHash<QString, QString> &variables);

// Draws one page. dpi maps millimetres to the painter's device units (the device's own
// resolution for a PDF writer or an image).
void dibujarPaginaCP(QPainter &p, const ReporteCP &rep, const DatosCP &datos, double dpi);

// Draws the official header picture (ministry, transport and tax-agency marks) into a box of
// device units, keeping its 375 x 120 proportion, anchored at the top left.
void dibujarLogoCP(QPainter &p, const QRectF &caja);
// The same picture as a 375 x 120 image.
QImage imagenLogoCP();

// One PDF with one A4 page per copy title (HOJA_TITULO set for each), with the document
// properties of the waybill export. Throws Error when the PDF cannot be produced.
QByteArray pdfCP(const ReporteCP &rep, DatosCP datos, const QStringList &titulos);

// One PDF with one A4 page per set of values, with the same export settings and properties.
QByteArray pdfPaginasCP(const ReporteCP &rep, const QList<DatosCP> &paginas);
// One PDF whose page i is drawn from hojas[i] with paginas[i] (forms whose copies differ in design).
QByteArray pdfHojasCP(const QList<ReporteCP> &hojas, const QList<DatosCP> &paginas);

// A page as an image at the given resolution (preview, tests).
QImage imagenPaginaCP(const ReporteCP &rep, const DatosCP &datos, double dpi);

// Writes bytes to a file whole or not at all; throws Error with the user's message on failure.
void escribirArchivoCP(const QString &ruta, const QByteArray &bytes);

} // namespace tolvex
