#pragma once
// The COT receipt (frCOT): one A4 page with the unique code, the receipt number, the integrity
// code, the waybill number and, when ARBA sent one, the COT code. One routine draws it for the
// preview and for the PDF.
#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

namespace tolvex
{

struct ValoresFrCOT {
    QString CODIGOUNICO;
    QString NUMEROCOMPROBANTE;
    QString CODIGOINTEGRIDAD;
    QString NUMEROREMITO;
    QString COT; // the code the truck carries; the row is drawn only when ARBA sent one
};

// The values of a receipt just granted: U is ARBA's unique code.
ValoresFrCOT valoresFrCOTOtorgado(const QString &U, qint64 numeroComprobante, const QString &codigoIntegridad,
                                  const QString &cot = {});
// The values of a reprint, from the waybill's number and the stored row.
ValoresFrCOT valoresFrCOTReimpresion(const QString &CPNumero, qint64 comprobante, const QString &hash,
                                     const QString &cot = {});

// Draws the page on a painter whose device is an A4 page (its resolution gives the scale).
void dibujarFrCOT(QPainter &p, const ValoresFrCOT &v);
// The page as a picture at the given resolution (dots per inch).
QImage imagenFrCOT(const ValoresFrCOT &v, double dpi);
// The page as a one-page PDF document.
QByteArray pdfFrCOT(const ValoresFrCOT &v);
// Writes the PDF whole; throws Error naming the file when it cannot be written.
void exportarFrCOT(const ValoresFrCOT &v, const QString &ruta);

} // namespace tolvex
