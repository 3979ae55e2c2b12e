// Rendering the one-page PDF of each document that travels with a load (the fumigant
// declaration, generic and with the Córdoba logos, and the unloading-quota form) from fully
// filled values; prints the median of several runs per document. Argument: [RUNS] (default 15).
#include "waybill/documentoscp.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tolvex;

namespace
{

// Fills every declaration variable with "Valor de" followed by its name, and adds a white 150×40
// signature image. The Córdoba variant also differs in its resolution text and adds the header and
// footer logos.
DatosCP declaracion(bool cordoba)
{
    DatosCP d;
    const char *const vars[] = {"CPNUMERO",
                                "CTG",
                                "FECHACARGA",
                                "TITULAR",
                                "CUIT_TITULAR",
                                "DOM_REAL",
                                "LOCALIDAD_REAL",
                                "PROVINCIA_REAL",
                                "DOM_LEGAL",
                                "LOCALIDAD_LEGAL",
                                "PROVINCIA_LEGAL",
                                "TELEFONO",
                                "ESTABLECIMIENTO",
                                "GRANO",
                                "PESO",
                                "OBSERVACIONES",
                                "PROCEDENCIA_DIRECCION",
                                "PROCEDENCIA_LOCALIDAD",
                                "PROCEDENCIA_PROVINCIA",
                                "TRANSPORTISTA",
                                "CUIT_TRANSPORTISTA",
                                "DOM_TRANSPORTISTA",
                                "LOCALIDAD_TRANSPORTISTA",
                                "PROVINCIA_TRANSPORTISTA",
                                "CAMION",
                                "ACOPLADO",
                                "KM",
                                "CHOFER",
                                "CUIT_CHOFER",
                                "DESTINATARIO",
                                "CUIT_DESTINATARIO",
                                "DOM_DESTINATARIO",
                                "LOCALIDAD_DESTINATARIO",
                                "PROVINCIA_DESTINATARIO",
                                "LUGARDESTINO_DIRECCION",
                                "LUGARDESTINO_LOCALIDAD",
                                "LUGARDESTINO_PROVINCIA",
                                "DDJJ_ACLARACION",
                                "DDJJ_DNI"};
    for (const char *v : vars)
        d.variables.insert(QString::fromLatin1(v), QStringLiteral("Valor de %1").arg(QLatin1String(v)));
    d.variables.insert(QStringLiteral("RESOLUCION"),
                       cordoba ? QStringLiteral("Resolución N° 304/2010") : QStringLiteral("Resolución N° ..."));
    QImage firma(150, 40, QImage::Format_RGB32);
    firma.fill(Qt::white);
    d.imagenes.insert(QStringLiteral("FirmaDDJJ"), firma);
    if (cordoba)
        for (const char *n : {"header_cordoba", "footer_cordoba"})
            d.imagenes.insert(QString::fromLatin1(n), imagenDocumento(QString::fromLatin1(n)));
    return d;
}

// Runs f runs times and prints the median, the minimum, the maximum and the first run's time in
// ms, together with the byte size of the last PDF produced.
void medir(const char *nombre, int runs, const std::function<QByteArray()> &f)
{
    QList<double> ms;
    qsizetype bytes = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        bytes = f().size();
        ms.append(t.nsecsElapsed() / 1e6);
    }
    // The first time is taken before sorting, because sorting loses the run order; this lets a
    // slower first render show apart from the rest.
    const double first = ms.first();
    std::sort(ms.begin(), ms.end());
    // ms[size/2] is the middle value for an odd count (15 runs give index 7). For an even count it
    // is the upper of the two middle values (4 runs give index 2).
    std::printf("bench_documentos: %s, %d runs: median %.1f ms (min %.1f, max %.1f, first %.1f), %lld bytes\n", nombre,
                runs, ms[ms.size() / 2], ms.first(), ms.last(), first, static_cast<long long>(bytes));
}

} // namespace

int main(int argc, char **argv)
{
    // A platform the user has already set is kept; offscreen lets the QGuiApplication start
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A non-numeric or non-positive argument still gives one run: atoi("x") is 0, and std::max
    // turns that into 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    // Both declaration inputs are built once, outside the timed lambdas, so only pdfDocumentoCP is
    // measured for them.
    const DatosCP generica = declaracion(false), cordoba = declaracion(true);
    medir("DDJJ Fumigantes (genérica)", runs, [&] { return pdfDocumentoCP(frDDJJ304(false), generica); });
    medir("DDJJ Fumigantes (Córdoba)", runs, [&] { return pdfDocumentoCP(frDDJJ304(true), cordoba); });

    // Only these fields are filled; every other field keeps the default of ValoresCP.
    ValoresCP v;
    v.parte(Parte::Destino).nombre = QStringLiteral("Terminal Puerto General San Martín SA");
    v.memDestino = QStringLiteral("Ruta Nacional 11 km 325, acceso por calle Belgrano");
    v.edtLocalidadDestino = QStringLiteral("PUERTO GENERAL SAN MARTIN");
    v.edtProvinciaDestino = QStringLiteral("SANTA FE");
    v.edtTitular = QStringLiteral("Agropecuaria del Sur Sociedad Anónima");
    v.parte(Parte::Chofer).nombre = QStringLiteral("Juan Carlos Pérez");
    v.edtCamion = QStringLiteral("AB123CD");
    v.edtAcoplado = QStringLiteral("XY987ZW");
    v.edtProcedenciaLocalidad = QStringLiteral("VILLA MARIA");
    v.edtProcedenciaProvincia = QStringLiteral("CORDOBA");
    // Here datosFACD runs inside the lambda, so the timing for this document includes building its
    // data.
    medir("Cupo Descarga", runs,
          [&] { return pdfDocumentoCP(repFACD(), datosFACD(v, QDate(2021, 6, 15), QStringLiteral("SF-00012345"))); });
    return 0;
}
