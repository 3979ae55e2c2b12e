// Builds the user manual ManualUsuario4.pdf from its text (doc/manual/ManualUsuario4.txt) and
// writes ManualUsuario4.paginas, the page where each numbered section begins, which the help
// menu reads to open a section.
//
// Text format: "% " title lines of the cover; "# N Title" a chapter (new page); "## N.N Title" a
// section; "- " a bullet; "1. " a numbered step; "> " a note; "! picture.png Caption" a picture of
// a window (from the pictures folder, made by tolvex_screens) with its caption; other lines are
// joined into paragraphs, which end at a blank line. ManualUsuario4.imagenes lists the pictures
// placed, one "picture=page" a line.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

namespace
{

// The kinds of line leer recognises; componer draws each kind its own way and skips Portada in the
// body, because the cover is drawn first from all Portada blocks.
enum class Tipo { Portada, Capitulo, Seccion, Parrafo, Vineta, Paso, Nota, Imagen };

// One parsed unit of the text. numero is empty except for chapters and sections (for example
// "3.2") and pictures (the file name); imagen is loaded only for pictures and stays null when the
// file cannot be read.
struct Bloque {
    Tipo tipo;
    QString texto;
    QString numero; // chapters and sections; a picture's file
    QImage imagen;
};

// Reads the text line by line, trimmed, into blocks in file order. Returns an empty list when the
// file cannot be opened, which main reports as unreadable; a missing picture does not stop reading
// but sets error once, to the first such file only.
QList<Bloque> leer(const QString &path, const QString &imagenes, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<Bloque> r;
    QString parrafo;
    // Flushes the paragraph being collected; every other kind of line calls it first, so a
    // paragraph always lands before the block that ends it.
    auto cerrar = [&] {
        if (!parrafo.isEmpty())
            r.append({Tipo::Parrafo, parrafo, {}});
        parrafo.clear();
    };
    // One or two '#', a number with at most one dot, then the title: "## 3.2 Imprimir" gives a
    // section with texto "3.2 Imprimir" and numero "3.2".
    static const QRegularExpression reTitulo(QStringLiteral("^(#{1,2}) (\\d+(?:\\.\\d+)?) (.+)$"));
    // Any line starting with digits, a dot and a space is a step; the typed number is dropped
    // later and componer numbers the steps itself.
    static const QRegularExpression rePaso(QStringLiteral("^\\d+\\. "));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty()) {
            cerrar();
            continue;
        }
        const QRegularExpressionMatch m = reTitulo.match(line);
        if (m.hasMatch()) {
            cerrar();
            // One '#' makes a chapter, two a section; the title keeps its number so both the page
            // and the index show it.
            r.append({m.captured(1).size() == 1 ? Tipo::Capitulo : Tipo::Seccion,
                      m.captured(2) + QLatin1Char(' ') + m.captured(3), m.captured(2)});
        } else if (line.startsWith(QLatin1String("% "))) {
            cerrar();
            r.append({Tipo::Portada, line.mid(2), {}});
        } else if (line.startsWith(QLatin1String("- "))) {
            cerrar();
            r.append({Tipo::Vineta, line.mid(2), {}});
        } else if (line.startsWith(QLatin1String("! "))) {
            cerrar();
            // The first word after "! " is the picture file and the rest the caption: "! alta.png
            // Alta de un titular" gives file "alta.png" and caption "Alta de un titular".
            const QString archivo = line.mid(2).section(QLatin1Char(' '), 0, 0);
            Bloque b{Tipo::Imagen, line.mid(2).section(QLatin1Char(' '), 1).trimmed(), archivo, {}};
            // imagenes is either empty or an absolute folder ending in '/', so the file name is
            // joined straight onto it; empty leaves the name relative to the working folder.
            b.imagen = QImage(imagenes + archivo);
            if (b.imagen.isNull() && error.isEmpty())
                error = QStringLiteral("Falta la imagen %1 en %2").arg(archivo, imagenes);
            // The block is kept even with a null picture; main refuses to go on whenever error is
            // set.
            r.append(b);
        } else if (line.startsWith(QLatin1String("> "))) {
            cerrar();
            r.append({Tipo::Nota, line.mid(2), {}});
        } else if (rePaso.match(line).hasMatch()) {
            cerrar();
            // The whole line is kept, number included; componer strips everything up to the first
            // ". ".
            r.append({Tipo::Paso, line, {}});
        } else {
            // Plain lines accumulate with single spaces, so a paragraph may span many source lines
            // until a blank or marked line.
            parrafo += (parrafo.isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
    }
    // Flushes a paragraph that runs to the end of the file.
    cerrar();
    return r;
}

// A chapter, section or placed picture with its page; main also feeds these back into componer as
// the index, with pagina 0 until a pass has measured it.
struct Entrada {
    QString titulo;
    QString numero;
    bool capitulo; // false: a section; a picture has no title
    int pagina;
};

// Lays the manual out and paints it; returns the page of every chapter and section. The index
// page lists the entries handed in (empty on the first pass, which only measures).
QList<Entrada> componer(const QList<Bloque> &bloques, const QList<Entrada> &indice, QPdfWriter &pdf,
                        QList<Entrada> *imagenes = nullptr)
{
    QPainter p(&pdf);
    const QRectF pagina(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
    // Device dots per millimetre; at the 300 dpi main sets this is about 11.81, so 12 * mm is
    // roughly 142 dots.
    const double mm = pdf.resolution() / 25.4;
    // The area text may fill: the printable page minus 12 mm at the bottom, keeping body text
    // clear of the 6 mm footer band that pie draws.
    const QRectF caja = pagina.adjusted(0, 0, 0, -12 * mm);
    const QString familia = QStringLiteral("Liberation Sans");
    auto fuente = [&](double pt, bool negrita = false, bool cursiva = false) {
        QFont f(familia);
        f.setPointSizeF(pt);
        f.setBold(negrita);
        f.setItalic(cursiva);
        return f;
    };
    // nPagina counts pages from 1, the cover; y is the top of the next thing drawn, measured from
    // the top of the printable area.
    int nPagina = 1;
    double y = 0;
    QList<Entrada> entradas;
    // Footer of the current page, skipped on the cover; it must run before pdf.newPage because it
    // paints on the page being left.
    auto pie = [&] {
        if (nPagina == 1)
            return;
        p.setFont(fuente(8));
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(0, pagina.bottom() - 6 * mm, pagina.width(), 6 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Tolvex 4 - Manual del usuario"));
        p.drawText(QRectF(0, pagina.bottom() - 6 * mm, pagina.width(), 6 * mm), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Página %1").arg(nPagina));
        p.setPen(Qt::black);
    };
    // Every page break goes through here so footer, page count and y stay in step.
    auto nuevaPagina = [&] {
        pie();
        pdf.newPage();
        ++nPagina;
        y = 0;
    };
    // Draws a block of wrapped text at indent x; moves to a new page when it does not fit.
    auto bloque = [&](const QString &texto, const QFont &f, double x, double antes, double despues,
                      const QString &marca = {}) {
        p.setFont(f);
        const double ancho = caja.width() - x;
        // Height of the wrapped text at the width left after the indent; 1e6 only stands for an
        // unbounded height while measuring.
        const QRectF medida = p.boundingRect(QRectF(0, 0, ancho, 1e6), Qt::TextWordWrap, texto);
        // Space before a block is skipped at the top of a page, and when the block then moves to a
        // new page y is reset, so the space is dropped there too.
        if (y > 0)
            y += antes;
        if (y + medida.height() > caja.bottom())
            nuevaPagina();
        // Bullets and step numbers go in a 6 mm gutter left of x, which is why those blocks use an
        // 8 mm indent.
        if (!marca.isEmpty())
            p.drawText(QRectF(x - 6 * mm, y, 6 * mm, medida.height()), Qt::AlignLeft | Qt::AlignTop, marca);
        p.drawText(QRectF(x, y, ancho, medida.height()), Qt::TextWordWrap, texto);
        y += medida.height() + despues;
    };

    // Cover.
    y = 70 * mm;
    // The cover starts 70 mm down; its first "% " line is the 26 pt bold title with 12 mm after
    // it, each later one 14 pt with 4 mm, wherever those lines sit in the text.
    bool primera = true;
    for (const Bloque &b : bloques) {
        if (b.tipo != Tipo::Portada)
            continue;
        p.setFont(fuente(primera ? 26 : 14, primera));
        const QRectF r = p.boundingRect(QRectF(0, y, caja.width(), 1e6), Qt::AlignHCenter | Qt::TextWordWrap, b.texto);
        p.drawText(QRectF(0, y, caja.width(), r.height()), Qt::AlignHCenter | Qt::TextWordWrap, b.texto);
        y += r.height() + (primera ? 12 : 4) * mm;
        primera = false;
    }
    // Index.
    nuevaPagina();
    // The index starts on page 2; on the measuring pass indice is empty and only this heading is
    // drawn.
    bloque(QStringLiteral("Contenido"), fuente(18, true), 0, 0, 6 * mm);
    // Each row is 1.25 line heights; chapters are bold 11 pt at the margin with 2 mm above,
    // sections 10 pt indented 8 mm. The title's box stops 15 mm short of the right edge, leaving
    // that room to the right-aligned page number.
    for (const Entrada &e : indice) {
        p.setFont(fuente(e.capitulo ? 11 : 10, e.capitulo));
        const double x = e.capitulo ? 0 : 8 * mm;
        const double alto = p.fontMetrics().height() * 1.25;
        if (e.capitulo)
            y += 2 * mm;
        if (y + alto > caja.bottom())
            nuevaPagina();
        p.drawText(QRectF(x, y, caja.width() - x - 15 * mm, alto), Qt::AlignLeft | Qt::AlignVCenter, e.titulo);
        p.drawText(QRectF(0, y, caja.width(), alto), Qt::AlignRight | Qt::AlignVCenter, QString::number(e.pagina));
        y += alto;
    }

    // Number shown for the next step; section titles and paragraphs reset it, so consecutive "1. "
    // lines print as 1., 2., 3.
    int paso = 0;
    for (const Bloque &b : bloques) {
        switch (b.tipo) {
        case Tipo::Portada:
            break;
        case Tipo::Capitulo:
            // A chapter always opens a page, and its entry records that new page.
            nuevaPagina();
            entradas.append({b.texto, b.numero, true, nPagina});
            bloque(b.texto, fuente(18, true), 0, 0, 5 * mm);
            break;
        case Tipo::Seccion: {
            // A section title never stays alone at the foot of a page.
            if (y + 30 * mm > caja.bottom())
                nuevaPagina();
            bloque(b.texto, fuente(13, true), 0, 5 * mm, 2.5 * mm);
            // Added after drawing, so the entry gets the page where the title really landed.
            entradas.append({b.texto, b.numero, false, nPagina});
            paso = 0;
            break;
        }
        case Tipo::Parrafo:
            bloque(b.texto, fuente(10.5), 0, 1 * mm, 2 * mm);
            paso = 0;
            break;
        case Tipo::Vineta:
            bloque(b.texto, fuente(10.5), 8 * mm, 0, 1.2 * mm, QStringLiteral("•"));
            break;
        case Tipo::Paso: {
            // Finds the ". " after the typed number: "12. Pulse Aceptar" draws "Pulse Aceptar"
            // beside the counter's own number.
            const int punto = b.texto.indexOf(QLatin1String(". "));
            ++paso;
            bloque(b.texto.mid(punto + 2), fuente(10.5), 8 * mm, 0, 1.2 * mm, QString::number(paso) + QLatin1Char('.'));
            break;
        }
        case Tipo::Nota:
            bloque(b.texto, fuente(10, false, true), 8 * mm, 1 * mm, 2 * mm);
            break;
        case Tipo::Imagen: {
            // A window at about the size it has on a 110 dpi screen, never wider than the text
            // nor taller than half a page; framed, with its caption below.
            const double dpp = pdf.resolution() / 110.0;
            // Example: an 800x600 window at 300 dpi becomes about 2182x1636 dots, some 185x139 mm.
            // With main's A4 and margins the text box is 166 mm wide and 247 mm high, so the limit
            // is 166x123.5 mm; keeping the aspect ratio the height limit wins and the picture ends
            // about 165x123.5 mm.
            QSizeF tam = QSizeF(b.imagen.size()) * dpp;
            tam = tam.scaled(QSizeF(std::min(tam.width(), caja.width()), std::min(tam.height(), caja.height() * 0.5)),
                             Qt::KeepAspectRatio);
            p.setFont(fuente(9, false, true));
            // Caption height measured in the 9 pt italic font it is drawn in, at full text width.
            const double altoPie = p.boundingRect(QRectF(0, 0, caja.width(), 1e6), Qt::TextWordWrap, b.texto).height();
            if (y > 0)
                y += 2 * mm;
            // Picture, caption and the 3 mm after them must fit together, so a caption never parts
            // from its picture.
            if (y + tam.height() + altoPie + 3 * mm > caja.bottom())
                nuevaPagina();
            const QRectF r((caja.width() - tam.width()) / 2, y, tam.width(), tam.height());
            p.drawImage(r, b.imagen);
            // A zero-width pen draws a cosmetic one-dot frame.
            p.setPen(QPen(Qt::gray, 0));
            p.drawRect(r);
            p.setPen(Qt::black);
            y += tam.height() + 1.5 * mm;
            p.drawText(QRectF(0, y, caja.width(), altoPie), Qt::AlignHCenter | Qt::TextWordWrap, b.texto);
            y += altoPie + 3 * mm;
            // Only the final passes ask for placed pictures; the measuring pass gives nullptr.
            if (imagenes)
                imagenes->append({b.texto, b.numero, false, nPagina});
            break;
        }
        }
    }
    // Footer of the last page, which no nuevaPagina closed.
    pie();
    p.end();
    return entradas;
}

} // namespace

int main(int argc, char **argv)
{
    // The GUI application object exists before any font or QPainter is used.
    QGuiApplication app(argc, argv);
    // Two or three arguments: text, output folder, optional pictures folder. A usage error returns
    // 2, every other failure 1.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "Uso: tolvex_mkmanual MANUAL.txt CARPETA [CARPETA_DE_IMAGENES]\n");
        return 2;
    }
    QString error;
    // Empty when no pictures folder is given; otherwise absolute with a trailing '/', as leer
    // expects.
    const QString imagenes =
        argc == 4 ? QDir(QString::fromLocal8Bit(argv[3])).absolutePath() + QLatin1Char('/') : QString();
    const QList<Bloque> bloques = leer(QString::fromLocal8Bit(argv[1]), imagenes, error);
    // A file that cannot be opened and a file with no blocks both end here.
    if (bloques.isEmpty()) {
        std::fprintf(stderr, "No se puede leer %s\n", argv[1]);
        return 1;
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString carpeta = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/');
    // Every writer gets the same page, margins and resolution, so all passes lay out alike: A4, 22
    // mm sides, 20 mm top, 18 mm bottom, 300 dpi.
    auto escritor = [](QPdfWriter &w) {
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(22, 20, 22, 18), QPageLayout::Millimeter);
        w.setResolution(300);
        w.setTitle(QStringLiteral("Tolvex 4 - Manual del usuario"));
        w.setCreator(QStringLiteral("Tolvex 4"));
    };
    // First pass measures the pages, the second writes the file with the index filled in; the
    // index takes the same room in both.
    QList<Entrada> indice;
    {
        const QString tmp = carpeta + QStringLiteral("ManualUsuario4.medida.pdf");
        QPdfWriter medida(tmp);
        escritor(medida);
        // This pass only collects titles and numbers; its pages are dropped and set to 0.
        const QList<Entrada> e = componer(bloques, {}, medida);
        for (const Entrada &x : e)
            indice.append({x.titulo, x.numero, x.capitulo, 0});
        QFile::remove(tmp);
    }
    // Vuelta 0 draws the index with pages 0 and finds them changed unless the text has no chapter
    // or section; vuelta 1 draws it with vuelta 0's pages and writes the files only if the layout
    // gave the same pages again.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        const QString tmp = carpeta + QStringLiteral("ManualUsuario4.pdf.tmp");
        QPdfWriter w(tmp);
        escritor(w);
        QList<Entrada> colocadas;
        const QList<Entrada> e = componer(bloques, indice, w, &colocadas);
        bool igual = true;
        // e and indice come from the same blocks, so they hold the same entries in the same order.
        for (int i = 0; i < e.size(); ++i) {
            igual = igual && indice[i].pagina == e[i].pagina;
            indice[i].pagina = e[i].pagina;
        }
        if (!igual)
            continue;
        // QFile::rename does not overwrite an existing file, so the old PDF is removed first.
        QFile::remove(carpeta + QStringLiteral("ManualUsuario4.pdf"));
        if (!QFile::rename(tmp, carpeta + QStringLiteral("ManualUsuario4.pdf")))
            return 1;
        // One "number=page" line per chapter and section, for example "3.2=14".
        QFile pag(carpeta + QStringLiteral("ManualUsuario4.paginas"));
        if (!pag.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
        for (const Entrada &x : indice)
            pag.write((x.numero + QLatin1Char('=') + QString::number(x.pagina) + QLatin1Char('\n')).toUtf8());
        QFile img(carpeta + QStringLiteral("ManualUsuario4.imagenes"));
        if (!img.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
        // One "file=page" line per picture placed, in the order drawn.
        for (const Entrada &x : colocadas)
            img.write((x.numero + QLatin1Char('=') + QString::number(x.pagina) + QLatin1Char('\n')).toUtf8());
        return 0;
    }
    // Reached when vuelta 1 still moved a page number.
    std::fprintf(stderr, "Las páginas del índice no se estabilizan\n");
    return 1;
}
