/*
 * Draws waybill layouts onto any QPainter and turns them into PDF files. A ReporteCP holds
 * elements placed in millimetres. dibujarPaginaCP scales these to the device's dpi and draws
 * pictures and logos in a first pass and frames, lines and texts over them in a second. In texts
 * it replaces each [NAME] with its value from DatosCP::variables. pdfHojasCP paints one A4 page
 * per pair of layout and data with QPdfWriter at 1200 dpi, then rewrites the file with qpdf to set
 * its information dictionary and remove its XMP metadata. pdfCP makes one page per copy title
 * through HOJA_TITULO, and escribirArchivoCP stores the bytes with QSaveFile.
 */
#include "waybill/rendercp.h"

#include "base/error.h"
#include "base/salida.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>

#include <cmath>

// Defined before the qpdf headers so that they are compiled with this setting.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace tolvex
{

namespace
{

constexpr double kGapX = 0.5; // mm between a box edge and its text
constexpr double kGapY = 0.25;
constexpr double kRadio = 1.5; // corner radius of rounded frames, mm
// Millimetres per pixel at 96 pixels per inch; used for line widths given in pixels and for the
// natural size of pictures.
constexpr double kMmPorPx = 25.4 / 96.0;

// Converts millimetres to device units at dpi. Example: at 1200 dpi, 25.4 mm becomes 1200 units
// and 1 mm about 47.2.
struct Escala {
    double dpi;
    double operator()(double mm) const { return mm * dpi / 25.4; }
    QRectF operator()(const QRectF &r) const
    {
        return QRectF((*this)(r.x()), (*this)(r.y()), (*this)(r.width()), (*this)(r.height()));
    }
    QPointF operator()(const QPointF &pt) const { return QPointF((*this)(pt.x()), (*this)(pt.y())); }
};

// Point sizes are meant on paper; the device may not use the same mapping as dpi (a widget).
QFont fuente(const QPainter &p, double dpi, const ElementoCP &e)
{
    const bool serif = e.familia == ElementoCP::Serif;
    QFont f(serif ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans"));
    f.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    f.setItalic(e.cursiva);
    f.setUnderline(e.subrayado);
    const double pt = e.pt;
    const bool bold = e.negrita;
    f.setHintingPreference(QFont::PreferNoHinting);
    // The size is scaled by dpi over the device's logical dpi, with 72 used when there is no
    // device or its dpi is not positive. Example: 8 pt drawn at dpi 300 on a device reporting 96
    // is set as 25 pt.
    const int devDpi = p.device() ? p.device()->logicalDpiY() : 72;
    f.setPointSizeF(pt * dpi / (devDpi > 0 ? devDpi : 72));
    f.setBold(bold);
    return f;
}

// Any vertical alignment other than Arriba centres, and ajuste chooses between word wrap and a
// single line.
int banderas(const ElementoCP &e)
{
    int f = 0;
    switch (e.h) {
    case HAlin::Izquierda:
        f |= Qt::AlignLeft;
        break;
    case HAlin::Centro:
        f |= Qt::AlignHCenter;
        break;
    case HAlin::Derecha:
        f |= Qt::AlignRight;
        break;
    }
    f |= e.v == VAlin::Arriba ? Qt::AlignTop : Qt::AlignVCenter;
    f |= e.ajuste ? Qt::TextWordWrap : Qt::TextSingleLine;
    return f;
}

QPen pluma(const Escala &s, double px, const QColor &c = Qt::black)
{
    QPen pen(c);
    // Example: 1 px at 1200 dpi is 25.4/96 mm, which is 12.5 device units.
    pen.setWidthF(s(px * kMmPorPx));
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void dibujarTexto(QPainter &p, const Escala &s, const ElementoCP &e, const QString &texto)
{
    // Blank text draws nothing at all, not even the clip or font setup.
    if (texto.trimmed().isEmpty())
        return;
    const QRectF caja = s(e.mm);
    // The text is inset by the gaps, but the clip is the full box, so glyphs may reach into the
    // gap.
    const QRectF dentro = caja.adjusted(s(kGapX), s(kGapY), -s(kGapX), -s(kGapY));
    p.save();
    p.setClipRect(caja);
    p.setFont(fuente(p, s.dpi, e));
    p.setPen(e.color);
    // A wrapped text taller than its box stays centred: the overflow shares the blank space above
    // the capitals and below the baseline, and whatever is clipped is clipped evenly at both edges.
    p.drawText(dentro, banderas(e), texto);
    p.restore();
}

// A wrapping box whose lines that do not fit go on in a second box; what fits in neither is cut.
void dibujarConDesborde(QPainter &p, const Escala &s, const ElementoCP &e, const ElementoCP &sig, QString texto)
{
    // Every kind of line end becomes QChar::LineSeparator, which QTextLayout breaks on within a
    // single paragraph.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    texto.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (texto.trimmed().isEmpty())
        return;
    const QFont f = fuente(p, s.dpi, e);
    const QRectF r1 = s(e.mm).adjusted(s(kGapX), s(kGapY), -s(kGapX), -s(kGapY));
    const QRectF r2 = s(sig.mm).adjusted(s(kGapX), s(kGapY), -s(kGapX), -s(kGapY));

    QTextLayout layout(texto, f, p.device());
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    struct Pos {
        int start, len;
        double y, ascent;
        int box;
    };
    QList<Pos> lines;
    double y1 = 0, y2 = 0;
    int box = 0;
    layout.beginLayout();
    // Lines fill the first box until one no longer fits its height, with 0.01 allowed for
    // rounding. From then on, each line is laid out again at the second box's width. Layout stops
    // at the first line that fits in neither box, and the rest of the text is dropped.
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (box == 0) {
            line.setLineWidth(r1.width());
            if (y1 + line.height() <= r1.height() + 0.01) {
                lines.append({line.textStart(), line.textLength(), y1, line.ascent(), 0});
                y1 += line.height();
                continue;
            }
            box = 1;
        }
        line.setLineWidth(r2.width());
        if (y2 + line.height() > r2.height() + 0.01)
            break;
        lines.append({line.textStart(), line.textLength(), y2, line.ascent(), 1});
        y2 += line.height();
    }
    layout.endLayout();

    // Only the first box is centred, and only for VAlin::Centro; the second box always starts at
    // its top. Example: three 4-unit lines in a 20-unit box give an offset of (20 - 12) / 2 = 4.
    const double off1 = e.v == VAlin::Centro ? (r1.height() - y1) / 2 : 0;
    p.save();
    p.setFont(f);
    p.setPen(e.color);
    for (const Pos &l : lines) {
        const QRectF &r = l.box == 0 ? r1 : r2;
        const double top = r.top() + l.y + (l.box == 0 ? off1 : 0);
        p.save();
        // Each line is clipped to the full box it belongs to, not to the inset rectangle.
        p.setClipRect(l.box == 0 ? s(e.mm) : s(sig.mm));
        QString t = texto.mid(l.start, l.len);
        while (!t.isEmpty() && (t.back() == QChar::LineSeparator || t.back().isSpace()))
            t.chop(1);
        // Lines are drawn at their baseline, which is the line top plus its ascent, with trailing
        // spaces and separators removed.
        p.drawText(QPointF(r.left(), top + l.ascent), t);
        p.restore();
    }
    p.restore();
}

void dibujarImagen(QPainter &p, const Escala &s, const ElementoCP &e, const QImage &img)
{
    if (img.isNull())
        return;
    const QRectF caja = s(e.mm);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Estirar fills the whole box and ignores the picture's proportions.
    if (e.modo == ElementoCP::Estirar) {
        p.drawImage(caja, img);
    } else {
        // Natural size (96 dpi), reduced to fit when larger, centred.
        QSizeF sz(s(img.width() * kMmPorPx), s(img.height() * kMmPorPx));
        // Example: a 192 x 96 px picture is 50.8 x 25.4 mm; in a 40 mm wide box it shrinks to 40 x
        // 20 mm. Smaller pictures are never enlarged.
        if (sz.width() > caja.width() || sz.height() > caja.height())
            sz.scale(caja.size(), Qt::KeepAspectRatio);
        const QRectF r(caja.center().x() - sz.width() / 2, caja.center().y() - sz.height() / 2, sz.width(),
                       sz.height());
        p.setClipRect(caja);
        p.drawImage(r, img);
    }
    p.restore();
}

} // namespace

// The copy titles in page order; pdfCP makes one page for each.
const QStringList &titulosCopias()
{
    static const QStringList t = {QStringLiteral("EMISOR"), QStringLiteral("TRANSPORTISTA"),
                                  QStringLiteral("DESTINATARIO"), QStringLiteral("INSTALACION DESTINO")};
    return t;
}

// Replaces each [NAME] whose NAME starts with a letter followed by letters, digits or underscores;
// unknown names become empty and other brackets stay. Example: "Kg [NETO] [x-1]" with NETO set to
// 30000 gives "Kg 30000 [x-1]".
QString expandirTexto(const QString &texto, const QHash<QString, QString> &variables)
{
    if (!texto.contains(QLatin1Char('[')))
        return texto;
    static const QRegularExpression re(QStringLiteral("\\[([A-Za-z][A-Za-z0-9_]*)\\]"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(texto);
    while (it.hasNext()) {
        const auto m = it.next();
        out += texto.mid(last, m.capturedStart() - last);
        out += variables.value(m.captured(1));
        last = m.capturedEnd();
    }
    out += texto.mid(last);
    return out;
}

// Drawn as vectors, so the logo stays sharp at any resolution. k is the smaller of the two scale
// factors, which keeps the proportion and anchors the logo at the top-left of the box.
void dibujarLogoCP(QPainter &p, const QRectF &caja)
{
    // Logical drawing space of 375 x 120, scaled into the box keeping that proportion.
    const double k = std::min(caja.width() / 375.0, caja.height() / 120.0);
    auto X = [&](double x) { return caja.left() + x * k; };
    auto Y = [&](double y) { return caja.top() + y * k; };
    auto R = [&](double x, double y, double w, double h) { return QRectF(X(x), Y(y), w * k, h * k); };
    auto F = [&](double px, bool bold) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setHintingPreference(QFont::PreferNoHinting);
        const int devDpi = p.device() ? p.device()->logicalDpiY() : 72;
        // Logical pixels are turned into points for the device, never below 0.5.
        f.setPointSizeF(std::max(0.5, px * k * 72.0 / (devDpi > 0 ? devDpi : 72)));
        f.setBold(bold);
        return f;
    };
    const QColor azul(0x1f, 0x4e, 0x8c);
    const QColor celeste(0x6c, 0xac, 0xe4);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);

    // Emblem: a sun of sixteen rays over a field of furrows.
    const QPointF c(X(46), Y(44));
    QPen rayo(celeste);
    rayo.setWidthF(3 * k);
    p.setPen(rayo);
    // Sixteen rays, one every pi/8, each from radius 24 to 36 around a disc of radius 20.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        p.drawLine(QPointF(c.x() + std::cos(a) * 24 * k, c.y() + std::sin(a) * 24 * k),
                   QPointF(c.x() + std::cos(a) * 36 * k, c.y() + std::sin(a) * 36 * k));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(celeste);
    p.drawEllipse(c, 20 * k, 20 * k);
    p.setBrush(azul);
    for (int i = 0; i < 3; ++i)
        p.drawRect(R(16, 86 + i * 7, 60, 3.5));
    p.setBrush(Qt::NoBrush);

    // Names of the three offices, separated by rules.
    QPen regla(azul);
    regla.setWidthF(1.5 * k);
    p.setPen(azul);
    p.setFont(F(15, true));
    p.drawText(R(98, 2, 277, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MINISTERIO DE AGROINDUSTRIA"));
    p.setFont(F(10, false));
    p.drawText(R(98, 22, 277, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Presidencia de la Nación"));
    p.setPen(regla);
    p.drawLine(QPointF(X(98), Y(40)), QPointF(X(372), Y(40)));
    p.setPen(azul);
    p.setFont(F(15, true));
    p.drawText(R(98, 42, 277, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SECRETARÍA DE TRANSPORTE"));
    p.setPen(regla);
    p.drawLine(QPointF(X(98), Y(68)), QPointF(X(372), Y(68)));
    p.setPen(azul);
    p.setFont(F(30, true));
    p.drawText(R(98, 70, 90, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("AFIP"));
    p.setFont(F(9.5, false));
    p.drawText(R(186, 72, 189, 32), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Administración Federal\nde Ingresos Públicos"));
    p.restore();
}

// The logo as a 375 x 120 picture on white, at one logical unit per pixel.
QImage imagenLogoCP()
{
    QImage img(375, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    dibujarLogoCP(p, QRectF(0, 0, 375, 120));
    return img;
}

void dibujarPaginaCP(QPainter &p, const ReporteCP &rep, const DatosCP &datos, double dpi)
{
    // Pictures and logos are drawn first and everything else on top; within each pass, elements
    // keep their order in the layout.
    const Escala s{dpi};
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Pictures go underneath, so a signature with a white ground never hides a printed line.
    for (const ElementoCP &e : rep.elementos) {
        // Hidden elements are skipped in both passes.
        if (!e.visible)
            continue;
        if (e.tipo == ElementoCP::Imagen)
            dibujarImagen(p, s, e, datos.imagenes.value(e.nombre));
        else if (e.tipo == ElementoCP::Logo)
            dibujarLogoCP(p, s(e.mm));
    }
    for (const ElementoCP &e : rep.elementos) {
        if (!e.visible)
            continue;
        switch (e.tipo) {
        case ElementoCP::Marco:
            p.setPen(pluma(s, e.lineaPx));
            p.setBrush(Qt::NoBrush);
            p.drawRect(s(e.mm));
            break;
        case ElementoCP::MarcoRedondeado:
            p.setPen(pluma(s, e.lineaPx));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(s(e.mm), s(kRadio), s(kRadio));
            break;
        case ElementoCP::Linea:
            p.setPen(pluma(s, e.lineaPx));
            p.drawLine(s(e.mm.topLeft()), s(e.mm.bottomRight()));
            break;
        case ElementoCP::Circulo:
            p.setPen(pluma(s, e.lineaPx));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(s(e.mm));
            break;
        case ElementoCP::TextoVertical: {
            const QRectF r = s(e.mm);
            p.save();
            p.setFont(fuente(p, dpi, e));
            p.setPen(e.color);
            p.translate(r.center());
            p.rotate(-90);
            p.drawText(QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), Qt::AlignCenter, e.texto);
            p.restore();
            break;
        }
        case ElementoCP::Imagen:
        case ElementoCP::Logo:
            break;
        case ElementoCP::Texto: {
            if (e.texto.isEmpty())
                break; // an overflow box is drawn with the box that feeds it
            const QString t = expandirTexto(e.texto, datos.variables);
            // When rep.buscar finds no element named continuaEn, the text is drawn as a single box
            // without overflow.
            const ElementoCP *sig = e.continuaEn.isEmpty() ? nullptr : rep.buscar(e.continuaEn);
            if (sig)
                dibujarConDesborde(p, s, e, *sig, t);
            else
                dibujarTexto(p, s, e, t);
            break;
        }
        }
    }
    p.restore();
}

QImage imagenPaginaCP(const ReporteCP &rep, const DatosCP &datos, double dpi)
{
    // The A4 size at dpi; at 96 dpi this is 794 x 1123 pixels.
    const int w = qRound(210.0 * dpi / 25.4), h = qRound(297.0 * dpi / 25.4);
    QImage img(w, h, QImage::Format_RGB32);
    // Stores the resolution in the image so that it reports its paper size.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    dibujarPaginaCP(p, rep, datos, dpi);
    p.end();
    return img;
}

namespace
{

// The document properties the page writer cannot set itself go in with qpdf.
QByteArray conPropiedades(const QByteArray &pdf)
{
    // Any qpdf exception becomes an Error carrying qpdf's message.
    try {
        QPDF q;
        q.processMemoryFile("cartadeporte.pdf", pdf.constData(), static_cast<size_t>(pdf.size()));
        QPDFObjectHandle trailer = q.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // When the trailer has no /Info dictionary, a new indirect one is added.
        if (!info.isDictionary()) {
            info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Carta de Porte"));
        info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString("Tolvex Surcanda"));
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Tolvex Surcanda"));
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString("Tolvex Surcanda"));
        info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString("Exportación Carta de Porte"));
        // The writer's XMP packet names itself as producer; the information dictionary is the
        // one place the properties are kept.
        QPDFObjectHandle root = q.getRoot();
        if (root.hasKey("/Metadata"))
            root.removeKey("/Metadata");
        QPDFWriter w(q);
        w.setOutputMemory();
        w.write();
        std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(b->getBuffer()), static_cast<qsizetype>(b->getSize()));
    } catch (const std::exception &e) {
        throw Error(
            QStringLiteral("No se pudo generar el PDF de la Carta de Porte: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace

// One copy of the same layout per page of data.
QByteArray pdfPaginasCP(const ReporteCP &rep, const QList<DatosCP> &paginas)
{
    QList<ReporteCP> hojas;
    for (qsizetype i = 0; i < paginas.size(); ++i)
        hojas.append(rep);
    return pdfHojasCP(hojas, paginas);
}

QByteArray pdfHojasCP(const QList<ReporteCP> &hojas, const QList<DatosCP> &paginas)
{
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QPdfWriter w(&buf);
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                    QPageLayout::Millimeter));
        // 1200 units per inch; this is also the dpi passed to dibujarPaginaCP, so millimetres map
        // onto the page.
        w.setResolution(1200);
        w.setTitle(QStringLiteral("Carta de Porte"));
        w.setCreator(QStringLiteral("Tolvex Surcanda"));
        QPainter p;
        if (!p.begin(&w))
            throw Error(QStringLiteral("No se pudo generar el PDF de la Carta de Porte."));
        // Pages stop at the shorter of the two lists.
        for (qsizetype i = 0; i < paginas.size() && i < hojas.size(); ++i) {
            if (i > 0)
                w.newPage();
            dibujarPaginaCP(p, hojas[i], paginas[i], w.resolution());
        }
        // The painter ends here and the writer and buffer are destroyed at the end of this block,
        // before qpdf reads the bytes.
        p.end();
    }
    return conPropiedades(bytes);
}

// datos is taken by value; each page gets its own copy with that page's HOJA_TITULO.
QByteArray pdfCP(const ReporteCP &rep, DatosCP datos, const QStringList &titulos)
{
    QList<DatosCP> paginas;
    for (const QString &t : titulos) {
        datos.variables.insert(QStringLiteral("HOJA_TITULO"), t);
        paginas.append(datos);
    }
    return pdfPaginasCP(rep, paginas);
}

void escribirArchivoCP(const QString &ruta, const QByteArray &bytes)
{
    verificarSalida(ruta);
    const QString msg = QStringLiteral("No se pudo guardar el archivo %1. Verifique que la carpeta exista, que "
                                       "tenga permiso para escribir en ella y que haya espacio en el disco.")
                            .arg(QDir::toNativeSeparators(ruta));
    // QSaveFile replaces ruta only on commit; a short write is cancelled, so an existing file
    // keeps its contents.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(msg);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        throw Error(msg);
    }
    if (!f.commit())
        throw Error(msg);
}

} // namespace tolvex
