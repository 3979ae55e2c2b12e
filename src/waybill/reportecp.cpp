/*
 * Builds the current waybill layouts as lists of elements in millimetres and looks up elements
 * within them. An Armado wraps a ReporteCP, and its helpers add each box, rule, frame, circle,
 * picture and label to it. paginaComun adds everything outside section 1, and
 * seccionIntervinientes adds the party rows from a table of row tops and heights. repCP and repCP2
 * differ only in those tables and in the holder row's boxes. seccionesDescargaCP is not in the
 * anonymous namespace, so other files can call it; the older layouts pass it their own label for
 * the plant number.
 */
#include "waybill/reportecp.h"

#include "waybill/armadocp.h"

namespace tolvex
{

// Linear search over elementos that returns the first element with this object name, or nullptr
// when none has it. Names are not checked for uniqueness, so a later duplicate is never reached.
ElementoCP *ReporteCP::buscar(const QString &nombreObjeto)
{
    for (auto &e : elementos)
        if (e.nombre == nombreObjeto)
            return &e;
    return nullptr;
}

const ElementoCP *ReporteCP::buscar(const QString &nombreObjeto) const
{
    // Reuses the non-const search; that search only reads the list, so casting away const here
    // modifies nothing.
    return const_cast<ReporteCP *>(this)->buscar(nombreObjeto);
}

// Matches only a Texto element whose whole text equals the bracketed name. For variable "CTG" the
// text must be exactly "[CTG]", so a box reading "Fecha [CTG]" or a picture element named CTG is
// not returned.
const ElementoCP *ReporteCP::cajaDe(const QString &variable) const
{
    const QString t = QLatin1Char('[') + variable + QLatin1Char(']');
    for (const auto &e : elementos)
        if (e.tipo == ElementoCP::Texto && e.texto == t)
            return &e;
    return nullptr;
}

// Sections 5 and 6, filled in by hand at destination and when the unloading place changes; the
// same on both form models but for the plant number's label.
void seccionesDescargaCP(Armado &a, const QString &planta)
{
    // Section 5 frame spans y 208 to 232; the rules below split it into three rows of about 5.9
    // mm, with the weights and observations columns to the right of x 84 and x 137.
    a.redondeado(10.0, 208.0, 189.9, 24.0);
    a.linea(10.0, 213.9, 199.9, 213.9);
    a.linea(10.0, 219.8, 137.0, 219.8);
    a.linea(10.0, 225.8, 137.0, 225.8);
    a.linea(61.0, 213.9, 61.0, 225.8);
    a.linea(84.0, 213.9, 84.0, 232.0);
    a.linea(137.0, 213.9, 137.0, 232.0);
    a.etiqueta(10.2, 208.2, 5.0, 5.6, QStringLiteral("5"), 9, true, HAlin::Centro);
    a.etiqueta(16.0, 208.2, 120.0, 5.6, QStringLiteral("  DATOS A COMPLETAR EN EL LUGAR DE DESTINO Y DESCARGA"), 9,
               true);
    a.etiqueta(10.2, 214.1, 25.0, 5.6, QStringLiteral("Fecha Arribo"));
    a.etiqueta(61.2, 214.1, 12.0, 5.6, QStringLiteral("Hora"));
    a.etiqueta(84.2, 214.1, 30.0, 5.6, QStringLiteral("Peso Bruto (Kgrs.)"));
    a.etiqueta(10.2, 219.9, 25.0, 5.7, QStringLiteral("Fecha Descarga"));
    a.etiqueta(61.2, 220.0, 12.0, 5.7, QStringLiteral("Hora"));
    a.etiqueta(84.2, 220.0, 30.0, 5.7, QStringLiteral("Peso Tara (Kgrs.)"));
    a.etiqueta(10.2, 226.0, 25.0, 5.7, QStringLiteral("Turno Nro"));
    a.etiqueta(84.2, 225.9, 30.0, 5.8, QStringLiteral("Peso Neto (Kgrs.)"));
    a.etiqueta(137.3, 213.8, 30.0, 5.0, QStringLiteral("Observaciones:"));

    // Section 6, filled in by hand when the unloading place changes
    a.redondeado(10.0, 233.0, 189.9, 30.0);
    a.linea(10.0, 238.9, 199.9, 238.9);
    a.linea(10.0, 244.9, 199.9, 244.9);
    a.linea(10.0, 250.8, 109.8, 250.8);
    a.linea(10.0, 256.7, 109.8, 256.7);
    a.linea(109.8, 238.9, 109.8, 263.0);
    a.linea(72.3, 250.8, 72.3, 256.7);
    a.etiqueta(10.2, 233.0, 5.0, 5.8, QStringLiteral("6"), 9, true, HAlin::Centro);
    a.etiqueta(15.9, 233.0, 120.0, 5.8, QStringLiteral("  CAMBIO DEL DOMICILIO DE DESCARGA / DESVIO"), 9, true);
    a.etiqueta(10.2, 239.1, 60.0, 5.7, QStringLiteral("CUIT Destino y Denominación"));
    a.etiqueta(110.0, 239.0, 60.0, 5.8, QStringLiteral("CUIT Destinatario y Denominación"));
    a.etiqueta(10.2, 245.1, 30.0, 5.6, QStringLiteral("Domicilio"));
    a.etiqueta(110.0, 244.9, 30.0, 5.8, QStringLiteral("Localidad"));
    // The only label supplied by the caller, so each form model can name the plant registry in its
    // own words.
    a.etiqueta(10.2, 251.0, 30.0, 5.6, planta);
    a.etiqueta(72.5, 251.0, 15.0, 5.6, QStringLiteral("Fecha"));
    a.etiqueta(10.2, 256.9, 40.0, 5.8, QStringLiteral("Traslado ordenado por"));
    a.etiqueta(115.1, 259.0, 80.0, 3.0,
               QStringLiteral("Firma y sello del Representante o Entregador que ordeno el presente desvío"), 6, true,
               HAlin::Centro);
}

namespace
{

// Shorthands that keep the many positional calls short.
const HAlin kIzq = HAlin::Izquierda, kCen = HAlin::Centro, kDer = HAlin::Derecha;
const VAlin kArr = VAlin::Arriba, kMed = VAlin::Centro;

// One party row of section 1: the label in the left column, the variable name of its value, and
// the caption before the tax-number column.
struct FilaParte {
    const char *etiqueta;
    const char *variable;
    const char *caption;
};

// Row order is the top-to-bottom order of section 1; index i is used with ys[i] and altos[i]. The
// CUIT value of each row is read from "CUIT_" plus variable, e.g. CUIT_CHOFER, and only the
// driver's row is captioned CUIT/CUIL.
const FilaParte kFilas[12] = {
    {"Titular Carta Porte", "TITULAR", "CUIT Nro"},
    {"Intermediario", "INTERMEDIARIO", "CUIT Nro"},
    {"Remitente comercial", "REMITENTE_COMERCIAL", "CUIT Nro"},
    {"Corredor comprador", "CORREDOR", "CUIT Nro"},
    {"Mercado a Término", "MERCADO", "CUIT Nro"},
    {"Corredor Vendedor", "CORREDOR_VENDEDOR", "CUIT Nro"},
    {"Representante/Entregador", "REPRESENTANTE_ENTREGADOR", "CUIT Nro"},
    {"Destinatario", "DESTINATARIO", "CUIT Nro"},
    {"Destino", "DESTINO", "CUIT Nro"},
    {"Intermediario del flete", "INTERMEDIARIO_FLETE", "CUIT Nro"},
    {"Transportista", "TRANSPORTISTA", "CUIT Nro"},
    {"Chofer", "CHOFER", "CUIT/CUIL"},
};

// Everything but section 1, identical in both layouts.
void paginaComun(Armado &a)
{
    // A double quote that opens the fumigant declaration on its first line and closes it on its
    // second.
    const QString q = QStringLiteral("\"");

    // Header
    a.redondeado(10.2, 9.8, 190.0, 25.0, 2);
    {
        // A Logo element has no picture in DatosCP; the renderer draws the official header into
        // this box.
        ElementoCP e;
        e.tipo = ElementoCP::Logo;
        e.nombre = QStringLiteral("Logo");
        e.mm = QRectF(12.6, 14.3, 48.7, 20.1);
        a.add(e);
    }
    // The strips end above their captions, which would otherwise be printed over the bars.
    a.imagen("CP", 70.1, 10.2, 55.1, 10.5, ElementoCP::Estirar);
    a.imagen("CEE", 131.7, 10.1, 62.9, 10.6, ElementoCP::Estirar);
    a.etiqueta(70.4, 20.9, 54.0, 4.0, QStringLiteral("Carta de Porte"), 8.25, true, kCen, kArr);
    a.etiqueta(132.0, 20.9, 61.7, 4.0, QStringLiteral("C.E.E."), 8.25, true, kCen, kArr);
    a.etiqueta(65.6, 25.2, 38.5, 4.6, QStringLiteral("C.T.G."), 9, true);
    a.etiqueta(105.8, 25.2, 38.7, 4.6, QStringLiteral("RENSPA"), 9, true);
    a.etiqueta(146.5, 25.1, 31.0, 4.7, QStringLiteral("Fecha Carga:"), 9.75);
    a.etiqueta(182.8, 25.1, 2.4, 4.7, QStringLiteral("/"), 11.25, true, kCen);
    a.etiqueta(188.4, 25.1, 2.4, 4.7, QStringLiteral("/"), 11.25, true, kCen);
    a.etiqueta(146.5, 29.9, 31.0, 4.7, QStringLiteral("Fecha Vencimiento:"), 9.75);
    a.valor(65.6, 30.1, 38.5, 4.7, "CTG", 11.25);
    a.valor(105.8, 30.1, 38.7, 4.7, "RENSPA", 8.25, kIzq, kArr, true);
    a.valor(177.5, 25.4, 5.8, 4.4, "CARGA_DIA", 9, kDer);
    a.valor(184.3, 25.4, 4.5, 4.4, "CARGA_MES", 9);
    a.valor(190.2, 25.4, 8.5, 4.4, "CARGA_ANIO", 9, kDer);
    // These two values are set to black after creation, overriding whatever colour valor gave
    // them.
    a.valor(177.6, 29.9, 22.9, 4.7, "VENC", 11.25).color = Qt::black;
    // HOJA_TITULO names the copy (emitter, carrier, …); pdfCP sets it per page, so one layout
    // serves all four copies.
    a.valor(10.4, 28.9, 54.2, 5.3, "HOJA_TITULO", 12, kCen, kArr).color = Qt::black;

    // Title band
    a.redondeado(10.2, 36.0, 190.0, 6.9, 2);
    {
        // The bracket stays in the text so that expandirTexto fills the form type only when TIPOCP
        // is a variable; the object name lets callers reach this label through buscar.
        ElementoCP &t = a.etiqueta(10.2, 36.3, 190.0, 6.3,
                                   QStringLiteral("CARTA DE PORTE PARA EL TRANSPORTE AUTOMOTOR DE GRANOS - [TIPOCP]"),
                                   9.75, true, kCen);
        t.nombre = QStringLiteral("Titulo");
    }

    // Section 2
    a.marco(18.8, 129.9, 181.1, 39.1);
    // Rounded strip on the left that carries the section title written vertically; the plain frame
    // at x 18.8 holds the section's cells.
    a.redondeado(10.0, 130.0, 6.9, 38.7);
    a.vertical(10.0, 130.0, 6.9, 38.7, QStringLiteral("2 - GRANOS / ESPECIE"));
    a.linea(18.8, 136.0, 199.9, 136.0);
    a.linea(18.8, 153.6, 199.9, 153.6);
    a.linea(122.9, 158.8, 199.9, 158.8);
    a.linea(122.9, 163.8, 199.9, 163.8);
    a.linea(41.2, 129.9, 41.2, 136.0);
    a.linea(71.3, 129.9, 71.3, 136.0);
    a.linea(108.2, 129.9, 108.2, 136.0);
    a.linea(151.1, 129.9, 151.1, 136.0);
    a.linea(54.8, 136.0, 54.8, 153.6);
    a.linea(95.1, 136.0, 95.1, 153.6);
    a.linea(142.9, 136.0, 142.9, 153.6);
    a.linea(122.9, 153.6, 122.9, 169.0);
    a.linea(18.8, 147.8, 54.8, 147.8);
    a.etiqueta(19.2, 129.9, 22.0, 5.9, QStringLiteral("Grano/Especie"));
    a.etiqueta(71.6, 130.0, 9.6, 5.6, QStringLiteral("Tipo"));
    a.etiqueta(108.4, 130.0, 15.9, 5.6, QStringLiteral("Cosecha"));
    a.etiqueta(151.3, 129.9, 21.9, 5.6, QStringLiteral("Contrato Nro"));
    a.etiqueta(19.4, 136.7, 35.0, 5.0, QStringLiteral("La carga será pesada"));
    a.etiqueta(19.4, 142.7, 26.0, 4.2, QStringLiteral("en destino"));
    a.etiqueta(19.1, 147.9, 24.0, 5.7, QStringLiteral("Kgs. Estimados"));
    a.etiqueta(55.0, 136.1, 34.5, 5.7, QStringLiteral("Declaración de Calidad"));
    a.etiqueta(55.0, 142.0, 34.5, 5.7, QStringLiteral("Conforme"));
    a.etiqueta(55.0, 147.9, 34.5, 5.7, QStringLiteral("Condicional"));
    a.etiqueta(95.3, 136.0, 27.8, 5.7, QStringLiteral("Peso Bruto (Kgrs.)"));
    a.etiqueta(95.3, 141.9, 27.8, 5.8, QStringLiteral("Peso Tara (Kgrs.)"));
    a.etiqueta(95.3, 148.0, 27.8, 5.7, QStringLiteral("Peso Neto (Kgrs.)"));
    a.etiqueta(143.0, 136.2, 22.7, 3.9, QStringLiteral("Observaciones:"), 9, false, kIzq, kArr);
    a.etiqueta(18.9, 153.7, 103.9, 5.0, QStringLiteral("PROCEDENCIA DE LA MERCADERÍA"), 9, true, kCen);
    a.etiqueta(19.0, 159.1, 16.4, 4.8, QStringLiteral("Dirección"));
    a.etiqueta(123.1, 154.0, 24.9, 4.8, QStringLiteral("Establecimiento"));
    a.etiqueta(123.1, 158.9, 24.7, 4.7, QStringLiteral("Localidad"));
    a.etiqueta(123.1, 163.9, 24.9, 4.9, QStringLiteral("Provincia"));
    // Mark circles; the PESADA_DESTINO, CONFORME and CONDICIONAL values below are placed over
    // these same spots so their mark falls inside the circle.
    a.circulo(45.8, 142.0);
    a.circulo(89.9, 136.9);
    a.circulo(89.9, 142.7);
    a.circulo(89.9, 148.7);
    a.valor(41.4, 130.0, 29.4, 5.9, "GRANO");
    a.valor(81.2, 130.1, 26.3, 5.6, "TIPO");
    a.valor(124.3, 130.1, 26.2, 5.8, "COSECHA");
    a.valor(173.2, 130.0, 26.4, 5.6, "CONTRATO");
    a.valor(46.0, 142.1, 4.2, 4.2, "PESADA_DESTINO", 9, kCen);
    a.valor(90.0, 142.6, 4.2, 4.3, "CONFORME", 9, kCen);
    a.valor(90.0, 148.7, 4.2, 4.2, "CONDICIONAL", 9, kIzq, kArr);
    a.valor(43.0, 148.0, 11.6, 5.7, "KG_ESTIMADOS", 9, kDer);
    a.valor(123.1, 136.1, 19.7, 5.7, "PESO_BRUTO", 9, kDer);
    a.valor(123.1, 142.0, 19.7, 5.8, "PESO_TARA", 9, kDer);
    a.valor(123.0, 148.0, 19.7, 5.7, "PESO_NETO", 9, kDer);
    {
        // Observations text that does not fit this one-line box continues in Observaciones2, the
        // taller box below the caption.
        ElementoCP &o = a.valor(165.7, 136.1, 34.0, 5.5, "OBSERVACIONES", 9, kIzq, kMed, true);
        o.nombre = QStringLiteral("Observaciones");
        o.continuaEn = QStringLiteral("Observaciones2");
        // o2 is copied from o so it keeps the same font, colour and wrapping; it then gets its own
        // name, no text of its own, and no further continuation, so the chain ends there. It is
        // top-aligned in the 56.8 x 13.6 mm area under "Observaciones:".
        ElementoCP o2 = o;
        o2.nombre = QStringLiteral("Observaciones2");
        o2.texto.clear();
        o2.continuaEn.clear();
        o2.mm = QRectF(143.0, 139.9, 56.8, 13.6);
        o2.v = kArr;
        a.add(o2);
    }
    a.valor(148.0, 154.0, 51.7, 4.8, "ESTABLECIMIENTO");
    a.valor(35.4, 158.9, 87.3, 9.8, "PROCEDENCIA_DIRECCION", 9, kIzq, kMed, true);
    a.valor(147.8, 159.2, 51.9, 4.4, "PROCEDENCIA_LOCALIDAD");
    a.valor(148.0, 163.9, 51.7, 4.9, "PROCEDENCIA_PROVINCIA");

    // Section 3
    a.redondeado(10.0, 170.0, 189.9, 12.0);
    a.linea(10.0, 175.9, 199.9, 175.9);
    a.linea(99.8, 170.0, 99.8, 182.0);
    a.etiqueta(10.4, 170.1, 5.0, 5.6, QStringLiteral("3"), 9, true, kCen);
    a.etiqueta(16.1, 169.9, 40.0, 5.8, QStringLiteral("  DESTINO"), 9, true);
    a.etiqueta(100.0, 170.1, 25.0, 5.7, QStringLiteral("Localidad"));
    a.etiqueta(10.0, 176.0, 14.8, 6.0, QStringLiteral("Dirección"));
    a.etiqueta(100.0, 175.9, 25.0, 5.9, QStringLiteral("Provincia"));
    a.valor(125.1, 170.0, 73.0, 5.8, "LUGARDESTINO_LOCALIDAD");
    a.valor(24.9, 176.0, 74.8, 6.1, "LUGARDESTINO_DIRECCION", 9, kIzq, kMed, true);
    a.valor(125.2, 175.9, 73.0, 5.9, "LUGARDESTINO_PROVINCIA");

    // Section 4
    a.redondeado(10.0, 182.9, 189.9, 24.0);
    a.linea(10.0, 189.0, 199.9, 189.0);
    a.linea(93.1, 182.9, 93.1, 189.0);
    a.linea(10.0, 195.0, 106.5, 195.0);
    a.linea(10.0, 200.9, 106.5, 200.9);
    a.linea(50.1, 189.0, 50.1, 206.9);
    a.linea(106.5, 189.0, 106.5, 206.9);
    a.etiqueta(9.9, 182.9, 5.0, 6.0, QStringLiteral("4"), 9, true, kCen);
    a.etiqueta(16.1, 183.0, 60.0, 6.0, QStringLiteral("  DATOS DEL TRANSPORTE"), 9, true);
    a.etiqueta(93.3, 182.9, 26.8, 6.0, QStringLiteral("Pagador del Flete"));
    a.etiqueta(10.1, 189.1, 22.0, 6.0, QStringLiteral(" Camión"));
    a.etiqueta(10.1, 195.1, 22.0, 5.8, QStringLiteral(" Acoplado"));
    a.etiqueta(10.1, 201.0, 22.0, 5.9, QStringLiteral(" Km a recorrer"));
    a.etiqueta(50.2, 195.1, 33.7, 5.8, QStringLiteral(" Tarifa de Referencia"));
    a.etiqueta(50.3, 201.0, 33.7, 5.8, QStringLiteral(" Tarifa"));
    a.redondeado(107.0, 190.0, 45.5, 16.0);
    a.redondeado(153.8, 190.0, 45.0, 16.0);
    a.etiqueta(111.6, 202.0, 36.3, 3.0, QStringLiteral("Firma del Remitente"), 6, true, kCen);
    a.etiqueta(159.0, 202.0, 34.6, 3.0, QStringLiteral("Firma del Chofer"), 6, true, kCen);
    a.imagen("Firma", 109.5, 190.2, 40.0, 11.4, ElementoCP::Centrar);
    a.valor(120.2, 182.9, 79.6, 6.0, "PAGADOR_FLETE");
    a.valor(32.2, 189.1, 17.8, 6.0, "CAMION");
    a.valor(32.2, 195.2, 17.7, 5.7, "ACOPLADO");
    a.valor(32.3, 201.1, 17.7, 5.8, "KM");
    a.valor(84.0, 194.9, 22.2, 6.0, "TARIFA_REFERENCIA", 9, kDer);
    a.valor(84.2, 201.1, 21.7, 5.7, "TARIFA", 9, kDer);

    // Sections 5 and 6 start at y 208, just below section 4, which ends at 206.9.
    seccionesDescargaCP(a, QStringLiteral("Nro Planta RUCA"));

    // Receiving signatures
    a.redondeado(10.2, 264.0, 93.7, 14.1);
    a.redondeado(106.2, 264.0, 94.0, 14.1);
    a.etiqueta(15.0, 275.0, 40.0, 3.0, QStringLiteral("Firma del Perito Recibidor"), 6, true, kCen);
    a.etiqueta(60.0, 275.0, 40.0, 3.0, QStringLiteral("Matrícula Nro"), 6, true, kCen);
    a.etiqueta(111.1, 275.0, 40.0, 3.0, QStringLiteral("Firma del Destinatario/Entregador"), 6, true, kCen);
    a.etiqueta(155.6, 275.0, 40.0, 3.0, QStringLiteral("Matrícula Nro"), 6, true, kCen);

    // Fumigant declaration
    a.redondeado(10.0, 278.9, 190.0, 13.0);
    // The declaration wraps over two label lines at 5.25 pt, with the quote added at the start of
    // the first and the end of the second.
    a.etiqueta(10.4, 280.4, 189.2, 3.2,
               q + QStringLiteral("DECLARO BAJO JURAMENTO QUE LA PRESENTE CARGA NO HA SIDO TRATADA CON NINGÚN "
                                  "PLAGUICIDA FUMIGANTE DURANTE SU CARGA O EN CAMIÓN O VAGÓN NO AUTORIZADO DICHO "
                                  "TRATAMIENTO"),
               5.25);
    a.etiqueta(10.4, 284.5, 189.2, 3.2, QStringLiteral("DURANTE SU TRANSITO HASTA SU DESTINO") + q, 5.25);
    a.etiqueta(28.5, 288.0, 15.0, 3.2, QStringLiteral("FIRMA:"), 5.25);
    a.etiqueta(88.8, 288.0, 13.0, 3.2, QStringLiteral("ACLARACIÓN:"), 5.25);
    a.etiqueta(155.4, 288.0, 6.0, 3.2, QStringLiteral("D.N.I.:"), 5.25);
    a.imagen("FirmaDDJJ", 43.9, 283.0, 40.0, 8.8, ElementoCP::Centrar);
    a.valor(101.8, 286.2, 52.7, 5.7, "DDJJ_ACLARACION", 8.25);
    a.valor(161.0, 286.2, 52.7, 5.7, "DDJJ_DNI", 8.25);
}

// Section 1: the twelve party rows. rows[i] = top of row i, alto[i] = its height.
void seccionIntervinientes(Armado &a, const double *ys, const double *altos, bool doble)
{
    a.marco(18.8, 43.9, 181.1, 83.9);
    a.redondeado(10.0, 43.9, 6.9, 83.9);
    a.vertical(10.0, 43.9, 6.9, 83.9, QStringLiteral("1 - INTERVINIENTES"));
    for (int i = 0; i < 12; ++i) {
        const double y = ys[i], h = altos[i];
        // The vertical rules of row 0 start at the frame top rather than ys[0], and those of the
        // last row end at the frame bottom. In between, a row's rules run from its top to the next
        // row's top, e.g. repCP row 3 from 65.1 to 72.1.
        const double top = i == 0 ? 43.9 : y;
        const double bottom = i == 11 ? 127.8 : ys[i + 1];
        // No rule above row 0, whose top edge is the frame itself.
        if (i > 0)
            a.linea(18.8, y, 199.9, y);
        // In the double layout the holder row's tax-number column starts 1 mm further left
        // (divider at 164.8 instead of 165.8), matching its wider value box.
        const double cuitX = (doble && i == 0) ? 165.0 : 166.0;
        a.linea(62.8, top, 62.8, bottom);
        a.linea(146.0, top, 146.0, bottom);
        a.linea(cuitX - 0.2, top, cuitX - 0.2, bottom);
        a.etiqueta(19.0, y, 43.6, h, QString::fromUtf8(kFilas[i].etiqueta), 9.75);
        a.etiqueta(146.2, y, 18.5, h, QString::fromUtf8(kFilas[i].caption), 9.75);
        const QByteArray var = kFilas[i].variable;
        const QByteArray cuitVar = "CUIT_" + var;
        // The holder row uses fixed boxes instead of ys/altos: 12.6 mm high in the double layout,
        // 7.1 mm otherwise. It is named Titular and printed in black.
        if (i == 0) {
            ElementoCP &t = doble ? a.valor(63.0, 44.0, 82.7, 12.6, "TITULAR", 9, kIzq, kMed, true)
                                  : a.valor(63.0, 44.0, 81.8, 7.1, "TITULAR", 9, kIzq, kMed, true);
            t.nombre = QStringLiteral("Titular");
            t.color = Qt::black;
            ElementoCP &c = doble ? a.valor(165.0, 44.0, 35.0, 12.7, "CUIT_TITULAR", 9.75)
                                  : a.valor(166.0, 44.0, 34.0, 7.1, "CUIT_TITULAR", 9.75);
            c.color = Qt::black;
        } else {
            // The variable and its CUIT_ form come from the byte arrays above, which stay alive
            // for both calls.
            a.valor(63.0, y, 82.9, h, var.constData());
            a.valor(166.0, y, 34.0, h, cuitVar.constData());
        }
    }
}

} // namespace

// Standard layout: twelve rows of equal height 7.1 mm, spaced about 7 mm apart from 43.8; the last
// row runs from 120.8 to the frame bottom at 127.8.
ReporteCP repCP()
{
    ReporteCP r;
    Armado a{r};
    const double ys[12] = {43.8, 51.0, 58.1, 65.1, 72.1, 78.9, 86.0, 92.9, 99.8, 107.0, 114.0, 120.8};
    double altos[12];
    for (double &h : altos)
        h = 7.1;
    paginaComun(a);
    seccionIntervinientes(a, ys, altos, false);
    return r;
}

ReporteCP repCP2()
{
    ReporteCP r;
    Armado a{r};
    const double ys[12] = {43.8, 57.0, 63.4, 69.9, 76.4, 82.8, 89.3, 95.8, 102.3, 108.7, 115.1, 121.5};
    double altos[12];
    altos[0] = 12.6;
    for (int i = 1; i < 12; ++i)
        altos[i] = 6.2;
    paginaComun(a);
    seccionIntervinientes(a, ys, altos, true);
    return r;
}

} // namespace tolvex
