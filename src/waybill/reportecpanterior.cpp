/*
 * Builds the pages of the older waybill model, one ReporteCP per copy, with the same Armado
 * helpers as the current layout. Each copy has its own mm offset, object-name prefix and printed
 * title, taken from kCopias, prefijosCopiasAnterior and titulosCopias at the same index. pagina
 * sets the offset, adds the header and section 1, then moves the offset down 6.2 mm in the double
 * layout before adding sections 2 to 6 and the receiving signatures. repCPAnterior maps a report
 * name to either all four pages or the single matching one.
 */
#include "waybill/reportecpanterior.h"

#include "waybill/armadocp.h"
#include "waybill/rendercp.h"

namespace tolvex
{

namespace
{

const HAlin kIzq = HAlin::Izquierda, kCen = HAlin::Centro, kDer = HAlin::Derecha;
const VAlin kArr = VAlin::Arriba;

// Copy page name and the mm offset applied to every element of that copy.
struct Copia {
    const char *pagina;
    double dx, dy;
};

// Emisor, Transportista, Destinatario, InstalacionDestino: where each copy is drawn.
const Copia kCopias[4] = {
    {"Emisor", 0, 0},
    {"Transportista", 0.5, 0.6},
    {"Destinatario", -1.1, -0.2},
    {"InstalacionDestino", 0, 0},
};

struct Fila {
    const char *etiqueta;
    const char *variable;
};

// Nine rows, fewer than the current model; the last (index 8, Chofer) is the one captioned
// CUIT/CUIL.
const Fila kFilas[9] = {
    {"Titular Carta Porte", "TITULAR"},
    {"Intermediario", "INTERMEDIARIO"},
    {"Remitente comercial", "REMITENTE_COMERCIAL"},
    {"Corredor", "CORREDOR"},
    {"Representante/Entregador", "REPRESENTANTE_ENTREGADOR"},
    {"Destinatario", "DESTINATARIO"},
    {"Destino", "DESTINO"},
    {"Transportista", "TRANSPORTISTA"},
    {"Chofer", "CHOFER"},
};

void negro(ElementoCP &e) { e.color = Qt::black; }

// A value box with the page's prefix in its object name.
ElementoCP &nombrado(Armado &a, ElementoCP &e, const char *nombre)
{
    // The prefix comes from the Armado, e.g. "tra" + "Titular" gives "traTitular", so each copy's
    // boxes have distinct names; the element is returned so the call can be wrapped in negro.
    e.nombre = a.prefijo + QLatin1String(nombre);
    return e;
}

void cabecera(Armado &a, const QString &titulo)
{
    // A legend line above the header frame, right-aligned and in black.
    negro(a.valor(13.9, 5.6, 185.5, 4.2, "LEYENDA", 8.25, kDer));
    a.redondeado(10.2, 9.8, 190.0, 25.6, 2);
    {
        ElementoCP e;
        e.tipo = ElementoCP::Logo;
        e.nombre = QStringLiteral("Logo");
        e.mm = QRectF(12.6, 14.6, 48.7, 20.1);
        a.add(e);
    }
    // The strips end above their captions, which would otherwise be printed over the bars.
    a.imagen("CP", 70.1, 10.2, 55.1, 10.5, ElementoCP::Estirar);
    a.imagen("CEE", 131.7, 10.1, 62.9, 10.6, ElementoCP::Estirar);
    a.etiqueta(87.2, 20.9, 22.0, 4.0, QStringLiteral("Carta de Porte"), 8.25, true, kIzq, kArr);
    a.etiqueta(152.6, 20.9, 12.0, 4.0, QStringLiteral("C.E.E."), 8.25, true, kIzq, kArr);
    // The copy title is a fixed label here, not the HOJA_TITULO variable used by the current
    // layout.
    a.etiqueta(10.5, 29.8, 54.2, 5.3, titulo, 12, true, kCen, kArr);
    a.etiqueta(67.2, 25.4, 13.5, 9.7, QStringLiteral("C.T.G."), 12, true);
    a.valor(81.6, 25.4, 61.3, 9.7, "CTG", 11.25);
    a.etiqueta(145.1, 25.4, 31.0, 4.7, QStringLiteral("Fecha Carga:"), 9.75);
    a.valor(177.2, 25.4, 5.2, 4.7, "CARGA_DIA", 9, kDer);
    a.etiqueta(182.6, 25.4, 2.0, 4.7, QStringLiteral("/"), 9.75, false, kCen);
    a.valor(184.6, 25.4, 4.1, 4.7, "CARGA_MES", 9);
    a.etiqueta(188.7, 25.4, 2.0, 4.7, QStringLiteral("/"), 9.75, false, kCen);
    a.valor(190.7, 25.4, 8.5, 4.7, "CARGA_ANIO", 9);
    a.etiqueta(145.1, 30.4, 31.0, 4.7, QStringLiteral("Fecha Vencimiento:"), 9.75);
    negro(a.valor(176.5, 30.4, 22.9, 4.7, "VENC", 12));
    a.redondeado(10.2, 36.2, 190.1, 6.9, 2);
    a.etiqueta(11.4, 36.5, 187.8, 6.3, QStringLiteral("CARTA DE PORTE PARA EL TRANSPORTE AUTOMOTOR DE GRANOS"), 12,
               true, kCen);
}

// Section 1: nine rows; with doble the holder row is 14 mm high.
void intervinientes(Armado &a, bool doble)
{
    // fin is the bottom of section 1; the double layout ends 6.3 mm lower, roughly matching the
    // 6.2 mm shift pagina applies to everything below.
    const double fin = doble ? 120.6 : 114.3;
    a.redondeado(10.2, 43.6, 190.0, fin - 43.6);
    a.etiqueta(10.3, 44.2, 5.0, 5.8, QStringLiteral("1"), 9.75, true);
    a.etiqueta(16.1, 44.2, 120.0, 5.8, QStringLiteral("DATOS DE INTERVINIENTES EN EL TRASLADO DE GRANOS"), 9.75, true);
    a.linea(54.0, 50.9, 54.0, fin);
    a.linea(146.1, 50.9, 146.1, fin);
    a.linea(164.9, 50.9, 164.9, fin);
    static const double kY[9] = {51.2, 58.2, 65.2, 72.2, 79.3, 86.3, 93.3, 100.3, 107.3};
    for (int i = 0; i < 9; ++i) {
        // Standard rows are 6.7 mm high at the tops in kY. With doble, row 0 becomes 14 mm from
        // 50.2 and the others follow at 7 mm steps from 64.4, e.g. row 8 at 64.4 + 7 × 7 = 113.4,
        // ending before fin 120.6.
        double y = kY[i], h = 6.7;
        if (doble && i == 0)
            y = 50.2, h = 14.0;
        else if (doble)
            y = 64.4 + 7.0 * (i - 1);
        // Each row's separating rule sits 0.3 mm above its top; for row 0 it closes off the
        // section title line.
        a.linea(10.2, y - 0.3, 200.2, y - 0.3);
        a.etiqueta(10.3, y, 43.5, h, QString::fromUtf8(kFilas[i].etiqueta), 9.75);
        a.etiqueta(146.3, y, 18.5, h, QLatin1String(i == 8 ? "CUIT/CUIL" : "CUIT Nro"), 9.75);
        const QByteArray var = kFilas[i].variable;
        const QByteArray cuit = "CUIT_" + var;
        // The double holder box is a little wider (from x 53.7) and uses 9.75 pt instead of 9 pt;
        // both variants are named with the copy prefix and printed in black.
        if (i == 0) {
            ElementoCP &t = doble ? a.valor(53.7, 50.2, 91.8, 14.0, "TITULAR", 9.75, kIzq, VAlin::Centro, true)
                                  : a.valor(54.2, y, 91.8, h, "TITULAR", 9, kIzq, VAlin::Centro, true);
            negro(nombrado(a, t, "Titular"));
            negro(a.valor(165.1, y, 34.9, h, "CUIT_TITULAR", 9.75));
        } else {
            a.valor(54.2, y, 91.8, h, var.constData());
            a.valor(165.1, y, 34.9, h, cuit.constData());
        }
    }
}

// Sections 2 to 4.
void granosDestinoTransporte(Armado &a)
{
    // Common row height of the cells in sections 2 to 4.
    const double h = 5.8;
    // Section 2
    a.redondeado(10.2, 114.9, 190.0, 48.6);
    a.etiqueta(10.3, 115.2, 5.0, h, QStringLiteral("2"), 9, true);
    a.etiqueta(16.1, 115.2, 120.0, h, QStringLiteral("DATOS DE LOS GRANOS / ESPECIES TRANSPORTADOS"), 9, true);
    a.etiqueta(140.3, 115.2, 19.5, h, QStringLiteral("Cosecha"), 9, true);
    a.valor(160.3, 115.2, 39.7, h, "COSECHA");
    a.linea(10.2, 121.1, 200.2, 121.1);
    a.etiqueta(10.3, 121.3, 22.8, h, QStringLiteral("Grano/Especie"));
    a.valor(33.3, 121.3, 49.6, h, "GRANO");
    a.etiqueta(83.2, 121.3, 8.8, h, QStringLiteral("Tipo"));
    a.valor(92.2, 121.3, 47.8, h, "TIPO");
    a.etiqueta(140.3, 121.3, 19.8, h, QStringLiteral("Contrato Nro"));
    a.valor(160.3, 121.3, 39.7, h, "CONTRATO");
    a.linea(10.2, 127.1, 200.2, 127.1);
    a.etiqueta(10.3, 127.3, 34.0, h, QStringLiteral("La carga será pesada"));
    a.etiqueta(10.3, 131.0, 34.0, 4.2, QStringLiteral("en destino"));
    a.circulo(45.2, 131.0);
    a.valor(45.2, 131.0, 4.2, 4.2, "PESADA_DESTINO", 9, kCen);
    a.etiqueta(10.3, 139.3, 24.0, h, QStringLiteral("Kgs. Estimados"));
    a.valor(34.3, 139.3, 17.5, h, "KG_ESTIMADOS", 9, kDer);
    a.etiqueta(52.3, 127.3, 36.0, h, QStringLiteral("Declaración de Calidad"));
    a.etiqueta(52.3, 133.2, 34.0, h, QStringLiteral("Conforme"));
    a.etiqueta(52.3, 139.3, 34.0, h, QStringLiteral("Condicional"));
    a.circulo(87.1, 133.9);
    a.circulo(87.1, 140.0);
    a.valor(87.1, 133.9, 4.2, 4.2, "CONFORME", 9, kCen);
    a.valor(87.1, 140.0, 4.2, 4.2, "CONDICIONAL", 9, kCen);
    const char *const pesos[3] = {"Peso Bruto (Kgrs.)", "Peso Tara (Kgrs.)", "Peso Neto (Kgrs.)"};
    const char *const vars[3] = {"PESO_BRUTO", "PESO_TARA", "PESO_NETO"};
    const double ys[3] = {127.3, 133.2, 139.3};
    // The three weight rows share their tops with the quality rows on the left.
    for (int i = 0; i < 3; ++i) {
        a.etiqueta(92.2, ys[i], 28.0, h, QLatin1String(pesos[i]));
        a.valor(120.3, ys[i], 19.7, h, vars[i], 9, kDer);
    }
    a.etiqueta(140.3, 127.3, 25.0, 4.5, QStringLiteral("Observaciones:"), 9, false, kIzq, kArr);
    // Unlike the current layout, observations wrap within this single box and have no continuation
    // box.
    a.valor(140.5, 131.8, 59.0, 12.8, "OBSERVACIONES", 9, kIzq, kArr, true);
    a.linea(10.2, 145.1, 200.2, 145.1);
    a.etiqueta(10.3, 145.3, 109.6, h, QStringLiteral("PROCEDENCIA DE LA MERCADERÍA"), 9, true, kCen);
    a.etiqueta(120.2, 145.3, 25.0, h, QStringLiteral("Establecimiento"));
    // Establishment value gets a per-copy name such as "emiEst".
    nombrado(a, a.valor(145.3, 145.3, 54.7, h, "ESTABLECIMIENTO"), "Est");
    a.etiqueta(10.3, 151.2, 15.8, h, QStringLiteral("Dirección"));
    a.valor(26.2, 151.2, 93.7, 11.7, "PROCEDENCIA_DIRECCION", 9, kIzq, kArr, true);
    a.etiqueta(120.3, 151.2, 25.0, h, QStringLiteral("Localidad"));
    a.valor(145.3, 151.2, 54.7, h, "PROCEDENCIA_LOCALIDAD");
    a.etiqueta(120.3, 157.3, 25.0, h, QStringLiteral("Provincia"));
    a.valor(145.3, 157.3, 54.7, h, "PROCEDENCIA_PROVINCIA");

    // Section 3
    a.redondeado(10.2, 164.0, 190.0, 18.6);
    a.etiqueta(10.3, 164.2, 5.0, h, QStringLiteral("3"), 9, true);
    a.etiqueta(16.1, 164.2, 120.0, h, QStringLiteral("LUGAR DE DESTINO DE LOS GRANOS"), 9, true);
    a.etiqueta(10.3, 170.2, 15.8, h, QStringLiteral("Dirección"));
    a.valor(26.2, 170.2, 93.7, 12.0, "LUGARDESTINO_DIRECCION", 9, kIzq, kArr, true);
    a.etiqueta(120.2, 170.2, 25.0, h, QStringLiteral("Localidad"));
    a.valor(145.2, 170.2, 54.8, h, "LUGARDESTINO_LOCALIDAD");
    a.etiqueta(120.2, 176.3, 25.0, h, QStringLiteral("Provincia"));
    a.valor(145.2, 176.3, 54.8, h, "LUGARDESTINO_PROVINCIA");

    // Section 4
    a.redondeado(10.2, 183.3, 190.0, 24.0);
    a.etiqueta(10.3, 183.5, 5.0, h, QStringLiteral("4"), 9, true);
    a.etiqueta(16.1, 183.5, 70.0, h, QStringLiteral("DATOS DEL TRANSPORTE"), 9, true);
    a.etiqueta(93.3, 183.5, 26.8, h, QStringLiteral("Pagador del Flete"));
    a.valor(120.2, 183.5, 79.7, h, "PAGADOR_FLETE");
    a.etiqueta(10.2, 189.3, 22.0, h, QStringLiteral("Camión"));
    a.valor(32.2, 189.3, 17.8, h, "CAMION");
    a.etiqueta(50.3, 189.3, 17.0, h, QStringLiteral("Flete Pag."));
    a.valor(67.3, 189.3, 9.7, h, "FLETE_PAGADO", 9, kCen);
    a.etiqueta(77.3, 189.3, 18.9, h, QStringLiteral("Flete a Pag."));
    a.valor(96.2, 189.3, 9.8, h, "FLETE_PAGAR", 9, kCen);
    a.etiqueta(10.2, 195.4, 22.0, h, QStringLiteral("Acoplado"));
    a.valor(32.2, 195.4, 17.8, h, "ACOPLADO");
    a.etiqueta(50.2, 195.4, 34.0, h, QStringLiteral("Tarifa de Referencia"));
    a.valor(84.3, 195.4, 22.0, h, "TARIFA_REFERENCIA", 9, kDer);
    a.etiqueta(10.2, 201.4, 22.0, h, QStringLiteral("Km a recorrer"));
    a.valor(32.2, 201.4, 17.8, h, "KM");
    a.etiqueta(50.3, 201.4, 34.0, h, QStringLiteral("Tarifa"));
    a.valor(84.3, 201.4, 22.0, h, "TARIFA", 9, kDer);
    a.redondeado(107.0, 190.0, 45.5, 16.4);
    a.redondeado(153.6, 190.0, 45.5, 16.4);
    a.imagen("Firma", 109.5, 189.9, 40.0, 12.0, ElementoCP::Centrar);
    a.etiqueta(107.0, 202.4, 45.5, 3.0, QStringLiteral("Firma del Remitente"), 6, true, kCen);
    a.etiqueta(153.6, 202.4, 45.5, 3.0, QStringLiteral("Firma del Chofer"), 6, true, kCen);
}

void firmasRecepcion(Armado &a)
{
    // Two signature frames at the foot of the page, below section 6, with their captions near the
    // bottom edge.
    a.redondeado(10.2, 264.4, 94.0, 19.9);
    a.redondeado(106.2, 264.4, 94.0, 19.9);
    a.etiqueta(21.5, 281.0, 45.0, 3.0, QStringLiteral("Firma del Perito Recibidor"), 6, true);
    a.etiqueta(72.3, 281.0, 25.0, 3.0, QStringLiteral("Matrícula Nro"), 6, true);
    a.etiqueta(113.6, 281.0, 50.0, 3.0, QStringLiteral("Firma del Destinatario/Entregador"), 6, true);
    a.etiqueta(168.4, 281.0, 25.0, 3.0, QStringLiteral("Matrícula Nro"), 6, true);
}

// copia must be 0 to 3: it indexes kCopias, titulosCopias and prefijosCopiasAnterior without a
// check.
ReporteCP pagina(const QString &reporte, int copia, bool doble)
{
    ReporteCP r;
    r.nombre = reporte;
    r.pagina = QLatin1String(kCopias[copia].pagina);
    // The double-height layout is drawn 0.5 mm further left and 1 mm higher.
    Armado a{r, kCopias[copia].dx - (doble ? 0.5 : 0), kCopias[copia].dy - (doble ? 1.0 : 0),
             prefijosCopiasAnterior()[copia]};
    cabecera(a, titulosCopias()[copia]);
    intervinientes(a, doble);
    // Below section 1 the double-height layout lies 6.2 mm lower.
    a.dy += doble ? 6.2 : 0;
    granosDestinoTransporte(a);
    // The shared sections 5 and 6 are added under the current offset, with this model's
    // plant-number label.
    seccionesDescargaCP(a, QStringLiteral("Nro Planta (ONCCA)"));
    firmasRecepcion(a);
    return r;
}

} // namespace

const QStringList &reportesCPAnterior()
{
    // Index 0 is the combined report; indices 1 to 4 each name a single copy, in kCopias order.
    static const QStringList r = {QStringLiteral("Carta de Porte"), QStringLiteral("CPEmisor"),
                                  QStringLiteral("CPTransportista"), QStringLiteral("CPDestinatario"),
                                  QStringLiteral("CPInstalacionDestino")};
    return r;
}

const QStringList &prefijosCopiasAnterior()
{
    static const QStringList p = {QStringLiteral("emi"), QStringLiteral("tra"), QStringLiteral("des"),
                                  QStringLiteral("ins")};
    return p;
}

// "Carta de Porte" yields four pages, one per copy. A single-copy name yields its one page (index
// i − 1), and an unknown name (indexOf −1) yields an empty list.
QList<ReporteCP> repCPAnterior(const QString &reporte, bool doble)
{
    QList<ReporteCP> out;
    const int i = reportesCPAnterior().indexOf(reporte);
    if (i == 0) {
        for (int c = 0; c < 4; ++c)
            out.append(pagina(reporte, c, doble));
    } else if (i > 0) {
        out.append(pagina(reporte, i - 1, doble));
    }
    return out;
}

} // namespace tolvex
