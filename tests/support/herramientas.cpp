/*
 * Runs the command-line tool chain over a waybill PDF and gathers what it reads. pdfinfo gives the
 * page count and first info line, and pdftotext gives all text lines. For the first page of every
 * four-page group, pdfimages extracts the two barcode images, convert crops them and zbarimg
 * decodes them. Every tool runs through EjecutarComando in the given folder, writing fixed file
 * names that each group overwrites. The first step that yields nothing usable stops the reading,
 * with its name in error and the rows read so far kept.
 */
#include "support/herramientas.h"

#include "system/ejecutarcomando.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace tolvex::test
{

namespace
{

QString convertProgram()
{
    // The distribution's own convert, not a wrapper found first on the search path.
    return QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                 : QStringLiteral("convert");
}

// First decoded text of each file, in the order given, from zbarimg's XML.
QStringList zbarPorArchivo(const QString &xml, int archivos)
{
    // One slot per file, so a strip where zbarimg decoded nothing stays empty instead of shifting
    // the later results.
    QStringList out(archivos);
    // Parsing starts at the first '<', skipping any text printed before the XML.
    QXmlStreamReader r(xml.mid(xml.indexOf(QLatin1Char('<'))));
    int source = -1;
    bool taken = false;
    while (!r.atEnd()) {
        r.readNext();
        // Each source element moves to the next file's slot. taken keeps only the first data
        // element inside it, and sources beyond archivos are ignored.
        if (r.isStartElement() && r.name() == QLatin1String("source")) {
            ++source;
            taken = false;
        } else if (r.isStartElement() && r.name() == QLatin1String("data") && source >= 0 && source < archivos &&
                   !taken) {
            out[source] = r.readElementText();
            taken = true;
        }
    }
    return out;
}

} // namespace

QStringList opcionesZbarimg()
{
    // Every symbology is disabled first, then each listed one is enabled with its add-check
    // setting. Density 1 scans every row and column.
    QStringList o{QStringLiteral("-Sdisable")};
    for (const char *s : {"ean8", "upce", "isbn10", "upca", "ean13", "isbn13", "i25", "code39", "code128"})
        o << QStringLiteral("-S%1.enable").arg(QLatin1String(s))
          << QStringLiteral("-S%1.add-check").arg(QLatin1String(s));
    o << QStringLiteral("-Sx-density=1") << QStringLiteral("-Sy-density=1");
    return o;
}

LecturaHerramientas leerConHerramientas(const QString &pdf, const QString &temp)
{
    LecturaHerramientas l;
    const QString t = QDir(temp).absolutePath() + QLatin1Char('/');
    // paginas stays 0 when no line starts with "Pages:" or its value does not parse, and that
    // stops the reading.
    const QString info = EjecutarComando(QStringLiteral("pdfinfo"), {pdf}, t);
    l.primeraLineaInfo = info.section(QLatin1Char('\n'), 0, 0);
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            l.paginas = line.mid(6).trimmed().toInt();
    if (l.paginas <= 0) {
        l.error = QStringLiteral("pdfinfo");
        return l;
    }
    // The exit status of pdftotext is not checked; an output file that cannot be opened is the
    // failure.
    EjecutarComando(QStringLiteral("pdftotext"), {pdf, t + QStringLiteral("alltext.txt")}, t);
    QFile txt(t + QStringLiteral("alltext.txt"));
    if (!txt.open(QIODevice::ReadOnly)) {
        l.error = QStringLiteral("pdftotext");
        return l;
    }
    l.lineas = QString::fromUtf8(txt.readAll()).split(QLatin1Char('\n'));
    // The final newline would leave an empty last element, which is dropped.
    if (!l.lineas.isEmpty() && l.lineas.last().isEmpty())
        l.lineas.removeLast();
    // pdfimages dumps a stencil mask's samples as they are (1 = unpainted shows black); those
    // are turned to the printed sense. A 1-bit grey image it writes as printed already.
    const QString list = EjecutarComando(QStringLiteral("pdfimages"),
                                         {QStringLiteral("-list"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), pdf},
                                         t);
    // Takes the third line of the page-1 listing (the first image row after two header lines) and
    // its third field, the image type. That single answer decides negation for every group.
    const bool stencil =
        list.section(QLatin1Char('\n'), 2, 2).simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("stencil");
    // n = 1, 5, 9, … while n <= paginas - 3, so only complete groups are read: 8 pages give n = 1
    // and 5, while 7 pages give only n = 1.
    for (int n = 1; n <= l.paginas - 3; n += 4) {
        // Removing the previous group's files keeps a failed extraction from leaving an older
        // strip to be read as this group's.
        for (const char *f : {"-000.pbm", "-001.pbm", "000.png", "001.png"})
            QFile::remove(t + QLatin1String(f));
        const QString pn = QString::number(n);
        // The output root is the folder path ending in '/', so the images land as -000.pbm and
        // -001.pbm inside it.
        EjecutarComando(QStringLiteral("pdfimages"), {QStringLiteral("-f"), pn, QStringLiteral("-l"), pn, pdf, t}, t);
        QStringList neg = stencil ? QStringList{QStringLiteral("-negate")} : QStringList{};
        // The first image (the number) is cropped to 335x40 from row 9, and the second (the CEE)
        // to 380x40 from row 9.
        EjecutarComando(convertProgram(),
                        neg + QStringList{QStringLiteral("-crop"), QStringLiteral("335x40+0+9"),
                                          t + QStringLiteral("-000.pbm"), t + QStringLiteral("000.png")},
                        t);
        EjecutarComando(convertProgram(),
                        neg + QStringList{QStringLiteral("-crop"), QStringLiteral("380x40+0+9"),
                                          t + QStringLiteral("-001.pbm"), t + QStringLiteral("001.png")},
                        t);
        const QString xml = EjecutarComando(
            QStringLiteral("zbarimg"),
            QStringList{QStringLiteral("-q"), QStringLiteral("--nodbus"), QStringLiteral("--xml")} + opcionesZbarimg() +
                QStringList{t + QStringLiteral("000.png"), t + QStringLiteral("001.png")},
            t);
        // value() yields an empty string for a slot that is missing.
        const QStringList codes = zbarPorArchivo(xml, 2);
        FilaHerramientas f;
        f.numero = codes.value(0);
        f.cee = codes.value(1);
        f.tiraNumero = QImage(t + QStringLiteral("000.png"));
        f.tiraCEE = QImage(t + QStringLiteral("001.png"));
        // A null strip means convert wrote no file for it; the page number goes into error.
        if (f.tiraNumero.isNull() || f.tiraCEE.isNull()) {
            l.error = QStringLiteral("pdfimages/convert, página %1").arg(n);
            return l;
        }
        l.filas << f;
    }
    return l;
}

} // namespace tolvex::test
