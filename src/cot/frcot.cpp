/*
 * Builds the values of a COT receipt, for a fresh grant or for a reprint, and draws the receipt in
 * millimetres on any A4 painter, taking the scale from the device's resolution. imagenFrCOT and
 * pdfFrCOT each prepare such a device and call dibujarFrCOT, so the preview and the PDF share one
 * drawing. exportarFrCOT writes the PDF to disk.
 */
#include "cot/frcot.h"

#include "base/error.h"
#include "base/salida.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace tolvex
{

namespace
{

constexpr double kMargen = 10; // mm, every side
constexpr double kA4Ancho = 210, kA4Alto = 297;

QFont fuente(double puntos, bool negrita)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

} // namespace

ValoresFrCOT valoresFrCOTOtorgado(const QString &U, qint64 numeroComprobante, const QString &codigoIntegridad,
                                  const QString &cot)
{
    // For U = "0740000100001234" the receipt number is "0001-00001234": characters 5–8, a hyphen,
    // then characters 9–16.
    return {U, QString::number(numeroComprobante), codigoIntegridad.toUpper(),
            U.mid(4, 4) + QLatin1Char('-') + U.mid(8, 8), cot};
}

ValoresFrCOT valoresFrCOTReimpresion(const QString &N, qint64 comprobante, const QString &hash, const QString &cot)
{
    ValoresFrCOT v;
    // A 12-digit N gets a four-character prefix and a 13-digit one gets a three-character prefix,
    // so both make a 16-character code. N = "000100001234" gives "0740000100001234" and
    // "0001-00001234", the same values valoresFrCOTOtorgado would build. Any length other than 12
    // takes the second branch.
    if (N.size() == 12) {
        v.CODIGOUNICO = QStringLiteral("0740") + N;
        // Shown as on the receipt given when the COT was granted (PPPP-NNNNNNNN).
        v.NUMEROREMITO = N.left(4) + QLatin1Char('-') + N.mid(4, 8);
    } else {
        v.CODIGOUNICO = QStringLiteral("074") + N;
        v.NUMEROREMITO = N.left(5) + QLatin1Char('-') + N.mid(5, 8);
    }
    v.NUMEROCOMPROBANTE = QString::number(comprobante);
    v.CODIGOINTEGRIDAD = hash.toUpper();
    v.COT = cot;
    return v;
}

void dibujarFrCOT(QPainter &p, const ValoresFrCOT &v)
{
    const double k = p.device()->logicalDpiX() / 25.4; // device units per mm
    auto r = [k](double x, double y, double w, double h) {
        return QRectF((kMargen + x) * k, (kMargen + y) * k, w * k, h * k);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black);
    pen.setWidthF(0.3 * k);
    p.setPen(pen);
    // Without a COT the fifth row is skipped and the box shrinks from 57 to 48 mm. It then ends
    // just under the fourth row, because rows start 12 mm down and are 9 mm apart.
    const int filas = v.COT.isEmpty() ? 4 : 5;
    const QRectF caja = r(1, 1, 189, 48 + 9 * (filas - 4));
    p.drawRect(caja);
    p.drawLine(QPointF(caja.left(), caja.top() + 10 * k), QPointF(caja.right(), caja.top() + 10 * k));
    p.setFont(fuente(11, true));
    p.drawText(r(1, 1, 189, 10), Qt::AlignCenter,
               QStringLiteral("CÓDIGO DE OPERACIONES DE TRASLADO - REMITO ELECTRÓNICO"));
    const QString etiquetas[] = {QStringLiteral("Código único:"), QStringLiteral("Número comprobante:"),
                                 QStringLiteral("Código de integridad:"), QStringLiteral("Carta de Porte:"),
                                 QStringLiteral("COT:")};
    const QString valores[] = {v.CODIGOUNICO, v.NUMEROCOMPROBANTE, v.CODIGOINTEGRIDAD, v.NUMEROREMITO, v.COT};
    for (int i = 0; i < filas; ++i) {
        const double y = 12 + 9 * i;
        p.setFont(fuente(10, true));
        p.drawText(r(1, y, 60, 9), Qt::AlignRight | Qt::AlignVCenter, etiquetas[i]);
        p.setFont(fuente(10, false));
        p.drawText(r(64, y, 124, 9), Qt::AlignLeft | Qt::AlignVCenter, valores[i]);
    }
    p.restore();
}

QImage imagenFrCOT(const ValoresFrCOT &v, double dpi)
{
    const double k = dpi / 25.4;
    // At 96 dpi the page is 794 × 1123 pixels. The dots-per-metre settings make logicalDpiX report
    // dpi, which dibujarFrCOT turns into its scale. The white fill is needed because a new image's
    // pixels are not initialised and the drawing only adds lines and text.
    QImage img(qRound(kA4Ancho * k), qRound(kA4Alto * k), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    dibujarFrCOT(p, v);
    return img;
}

QByteArray pdfFrCOT(const ValoresFrCOT &v)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buf);
        w.setResolution(600);
        // Zero margins put the painter's origin at the page corner, so kMargen alone sets the
        // border. Resolution 600 gives dibujarFrCOT about 23.6 units per mm.
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                    QPageLayout::Millimeter));
        w.setTitle(QStringLiteral("Remito"));
        w.setCreator(QStringLiteral("Tolvex"));
        QPainter p(&w);
        dibujarFrCOT(p, v);
    }
    return bytes;
}

void exportarFrCOT(const ValoresFrCOT &v, const QString &ruta)
{
    verificarSalida(ruta);
    const QByteArray pdf = pdfFrCOT(v);
    // QSaveFile replaces the target only on commit, so a failed open, short write or commit leaves
    // any earlier file as it was.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit())
        throw Error(QStringLiteral("No se pudo escribir el archivo %1.").arg(ruta));
}

} // namespace tolvex
