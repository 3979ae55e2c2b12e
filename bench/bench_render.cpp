// Rendering and writing the four-page PDF of a fully filled waybill; prints the median of
// several runs. Arguments: [FILE.pdf] keeps the last PDF there; --doble uses the double-height
// layout and --largo the small holder font (for looking at the page).
#include "waybill/prepararcp.h"
#include "waybill/rendercp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tolvex;

namespace
{

// Draws a synthetic barcode picture: bars start at x=10, only even-indexed steps are painted
// black, and each step is 2, 4 or 6 pixels wide depending on (i*7+seed)%3.
QImage barras(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    int x = 10;
    for (int i = 0; x < w - 10; ++i) {
        // Example: seed 0 and i=1 give 1+(7%3)=2, so bw is 2 and the step is 4 pixels; the last
        // bar may run up to 6 pixels past the w-10 limit.
        const int bw = 1 + ((i * 7 + seed) % 3);
        if (i % 2 == 0)
            p.fillRect(x, 4, bw * 2, h - 30, Qt::black);
        x += bw * 2;
    }
    // Bars run from y=4 to y=h-26, where the text box begins, so the printed seed sits under the
    // bars without overlap.
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 14));
    p.drawText(QRect(0, h - 26, w, 24), Qt::AlignCenter, QString::number(seed));
    return img;
}

// Paints two cubic curves in dark blue on a 150 by 40 white picture, with antialiasing, as a
// signature image.
QImage firma()
{
    QImage img(150, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkBlue, 2));
    QPainterPath path(QPointF(5, 30));
    path.cubicTo(30, 0, 60, 40, 90, 10);
    path.cubicTo(110, 0, 130, 35, 145, 15);
    p.drawPath(path);
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is forced only when the caller has not chosen one, so the benchmark
    // runs without a display yet honours an explicit setting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DatosCP d;
    // Every field is filled so that each text box of the layout is drawn; keys are read as Latin-1
    // and values as UTF-8, which OBSERVACIONES needs for its accented letter.
    const char *vals[][2] = {
        {"CTG", "10234567"},
        {"RENSPA", "01.002.0.00345/01"},
        {"CARGA_DIA", "07"},
        {"CARGA_MES", "03"},
        {"CARGA_ANIO", "2021"},
        {"VENC", "30/06/2021"},
        {"TITULAR", "AGROPECUARIA LOS TRES HERMANOS S.A."},
        {"CUIT_TITULAR", "30-71234567-1"},
        {"INTERMEDIARIO", "ACOPIO DEL OESTE S.R.L."},
        {"CUIT_INTERMEDIARIO", "30-70000001-9"},
        {"REMITENTE_COMERCIAL", "CEREALES DEL SUR S.A."},
        {"CUIT_REMITENTE_COMERCIAL", "30-70000002-7"},
        {"CORREDOR", "CORREDORA ROSARIO S.A."},
        {"CUIT_CORREDOR", "30-70000003-5"},
        {"MERCADO", "MATBA ROFEX S.A."},
        {"CUIT_MERCADO", "30-70000004-3"},
        {"CORREDOR_VENDEDOR", "BROKER NORTE S.A."},
        {"CUIT_CORREDOR_VENDEDOR", "30-70000005-1"},
        {"REPRESENTANTE_ENTREGADOR", "ENTREGAS PUERTO S.A."},
        {"CUIT_REPRESENTANTE_ENTREGADOR", "30-70000006-0"},
        {"DESTINATARIO", "EXPORTADORA PARANA S.A."},
        {"CUIT_DESTINATARIO", "30-70000007-8"},
        {"DESTINO", "TERMINAL SAN LORENZO S.A."},
        {"CUIT_DESTINO", "30-70000008-6"},
        {"INTERMEDIARIO_FLETE", "FLETES UNIDOS S.R.L."},
        {"CUIT_INTERMEDIARIO_FLETE", "30-70000009-4"},
        {"TRANSPORTISTA", "TRANSPORTE LA RUTA S.A."},
        {"CUIT_TRANSPORTISTA", "30-70000010-8"},
        {"CHOFER", "PEREZ JUAN CARLOS"},
        {"CUIT_CHOFER", "20-12345678-6"},
        {"COSECHA", "2020/2021"},
        {"CONTRATO", "Sin contrato"},
        {"GRANO", "Soja"},
        {"TIPO", "Grano"},
        {"PESADA_DESTINO", " "},
        {"CONFORME", "X"},
        {"CONDICIONAL", " "},
        {"KG_ESTIMADOS", ""},
        {"PESO_BRUTO", "30000"},
        {"PESO_TARA", "12000"},
        {"PESO_NETO", "18000"},
        {"OBSERVACIONES", "Carga con destino a exportación, descargar en la planta dos por la entrada de "
                          "camiones del norte y avisar al encargado antes de pesar"},
        {"PROCEDENCIA_DIRECCION", "Establecimiento La Esperanza, Ruta 8 km 400, lote 12"},
        {"PROCEDENCIA_LOCALIDAD", "PERGAMINO"},
        {"PROCEDENCIA_PROVINCIA", "BUENOS AIRES"},
        {"LUGARDESTINO_DIRECCION", "Puerto San Lorenzo, acceso norte"},
        {"LUGARDESTINO_LOCALIDAD", "SAN LORENZO"},
        {"LUGARDESTINO_PROVINCIA", "SANTA FE"},
        {"PAGADOR_FLETE", "CEREALES DEL SUR S.A."},
        {"CAMION", "AB123CD"},
        {"ACOPLADO", "ABC123"},
        {"KM", "350"},
        {"TARIFA", "1500,50"},
        {"TARIFA_REFERENCIA", "1420,00"},
        {"TIPOCP", "PRODUCTOR (Inc. a)"},
        {"ESTABLECIMIENTO", "123456"},
        {"DDJJ_DNI", "12345678"},
        {"DDJJ_ACLARACION", "JUAN PEREZ"},
        {"CEE", "71234567890123"},
    };
    for (const auto &v : vals)
        d.variables.insert(QString::fromLatin1(v[0]), QString::fromUtf8(v[1]));
    d.imagenes.insert(QStringLiteral("CP"), tiraCodigoCP(barras(420, 110, 123456789)));
    d.imagenes.insert(QStringLiteral("CEE"), tiraCodigoCP(barras(480, 110, 71234567)));
    d.imagenes.insert(QStringLiteral("Firma"), firma());
    d.imagenes.insert(QStringLiteral("FirmaDDJJ"), firma());

    // The default output goes into a temporary directory that is removed on exit; only a path
    // given as an argument keeps the PDF.
    QTemporaryDir dir;
    QString out = dir.filePath(QStringLiteral("CP.pdf"));
    bool doble = false, largo = false;
    // Any argument other than the two flags becomes the output path; if several are given, the
    // last one wins.
    for (const QString &a : app.arguments().mid(1)) {
        if (a == QLatin1String("--doble"))
            doble = true;
        else if (a == QLatin1String("--largo"))
            largo = true;
        else
            out = a;
    }
    ReporteCP rep = doble ? repCP2() : repCP();
    // --largo shrinks the "Titular" box to 7 points and supplies a longer holder name; it can be
    // combined with --doble, and then its name replaces the one --doble would set.
    if (largo) {
        rep.buscar(QStringLiteral("Titular"))->pt = 7;
        d.variables.insert(QStringLiteral("TITULAR"),
                           QStringLiteral("ASOCIACION DE COOPERATIVAS AGROPECUARIAS DEL SUDOESTE BONAERENSE Y LA PAMPA "
                                          "LIMITADA"));
    } else if (doble) {
        d.variables.insert(QStringLiteral("TITULAR"),
                           QStringLiteral("ASOCIACION DE COOPERATIVAS AGROPECUARIAS DEL SUDOESTE BONAERENSE LTDA"));
    }
    QList<double> ms;
    // 21 runs write the same file each time, so each timing covers both rendering and writing.
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        escribirArchivoCP(out, pdfCP(rep, d, titulosCopias()));
        ms.append(t.nsecsElapsed() / 1e6);
    }
    // The first run is saved before sorting so that its cost can be printed next to the median.
    const double first = ms.first();
    std::sort(ms.begin(), ms.end());
    // With 21 sorted values, index 10 is the median and the first and last entries are the minimum
    // and maximum.
    std::printf(
        "bench_render: four-page waybill PDF, %lld runs: median %.1f ms (min %.1f, max %.1f, first %.1f), %lld bytes\n",
        static_cast<long long>(ms.size()), ms[ms.size() / 2], ms.first(), ms.last(), first,
        static_cast<long long>(QFileInfo(out).size()));
    return 0;
}
