#pragma once
// The blank-waybill import's outside-tool chain, as a baseline to compare the in-process reading
// with: pdfinfo, pdftotext, and per waybill pdfimages, two crops with convert and zbarimg, all run
// through EjecutarComando. It reads what the import stores, without storing it.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tolvex::test
{

struct FilaHerramientas {
    QString numero, cee;
    QImage tiraNumero, tiraCEE; // as the tools wrote them, bars black on white
};

struct LecturaHerramientas {
    QString error;            // the first tool step that failed
    QString primeraLineaInfo; // first line of pdfinfo
    int paginas = 0;
    QStringList lineas; // all lines of pdftotext's output
    QVector<FilaHerramientas> filas;
};

// Reads the file with the tools, working in the given folder. An image the tool writes raw (a
// stencil mask) is inverted to its printed sense; a 1-bit grey image already comes printed.
LecturaHerramientas leerConHerramientas(const QString &pdf, const QString &temp);

// The decoding settings of the import, for zbarimg.
QStringList opcionesZbarimg();

} // namespace tolvex::test
