/*
 * Builds two further printed forms, the fumigant sworn statement and the unloading-quota form,
 * fills them and renders them to PDF. frDDJJ304 and repFACD lay out elements in millimetres
 * through Hoja, and bracketed placeholders and element names carry the variable names. datosDDJJ
 * and datosFACD fill those variables from the editor's values and, for the statement, from the
 * database. pdfDocumentoCP then joins one layout and one data set into a document. The pictures
 * the layouts name are painted in code by imagenDocumento and kept after the first call.
 */
#include "waybill/documentoscp.h"

#include "store/db.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace tolvex
{

namespace
{

// Builds a layout from measures taken from the printable area's corner.
struct Hoja {
    ReporteCP &r;
    double x0, y0;

    // Every element is shifted by x0, y0, so layouts give measures from the printable area's
    // corner: with x0 = 10 an element at x 1.1 lands at 11.1 mm. The returned reference lets
    // callers set a name or style, but only before the next append, since appending can move the
    // list's storage.
    ElementoCP &add(ElementoCP e)
    {
        e.mm.translate(x0, y0);
        r.elementos.append(std::move(e));
        return r.elementos.last();
    }
    ElementoCP &texto(double x, double y, double w, double h, const QString &t, double pt, bool bold,
                      ElementoCP::Familia fam, HAlin ha = HAlin::Izquierda)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Texto;
        e.mm = QRectF(x, y, w, h);
        e.texto = t;
        e.pt = pt;
        e.negrita = bold;
        e.familia = fam;
        e.h = ha;
        return add(e);
    }
    void marco(double x, double y, double w, double h)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Marco;
        e.mm = QRectF(x, y, w, h);
        add(e);
    }
    void linea(double x1, double y1, double x2, double y2)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Linea;
        e.mm = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        add(e);
    }
    void imagen(const char *nombre, double x, double y, double w, double h, ElementoCP::ModoImagen modo)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Imagen;
        e.nombre = QString::fromLatin1(nombre);
        e.mm = QRectF(x, y, w, h);
        e.modo = modo;
        add(e);
    }
};

constexpr auto kSerif = ElementoCP::Serif;
constexpr auto kSans = ElementoCP::Sans;
// Width of every section frame, height of a label and value row, and the right end of the value
// rules in the last column.
constexpr double kAnchoCaja = 177.8;
constexpr double kAltoFila = 4.5;
constexpr double kFinValor = 176.0;

// Declaration: a label in Times 10 and its value in Arial 8 on a bottom rule.
void campo(Hoja &h, double y, double x, double wEtiqueta, const QString &etiqueta, const char *var, double xFin)
{
    // The value box runs from the label's end to xFin, with its rule at the row's bottom: x 1.1
    // with a 26 mm label gives a value from 27.1 to 176.0 and a rule at y + 4.5.
    h.texto(x, y, wEtiqueta, kAltoFila, etiqueta, 10, false, kSerif);
    const double xv = x + wEtiqueta;
    ElementoCP &v =
        h.texto(xv, y, xFin - xv, kAltoFila, QStringLiteral("[%1]").arg(QLatin1String(var)), 8, false, kSans);
    // The name is the bare variable, and the text carries the same name in brackets as its
    // placeholder.
    v.nombre = QString::fromLatin1(var);
    h.linea(xv, y + kAltoFila, xFin, y + kAltoFila);
}

void seccion(Hoja &h, double top, double bottom, const QString &titulo)
{
    // The frame spans top to bottom, and the underlined title sits 0.3 mm below its top edge.
    h.marco(0, top, kAnchoCaja, bottom - top);
    ElementoCP &t = h.texto(0, top + 0.3, kAnchoCaja, 5.0, titulo, 12, true, kSerif, HAlin::Centro);
    t.subrayado = true;
}

// "Domicilio ...:" [DOM], "Localidad:" [LOC], "Pcia:" [PROV] on one row.
void filaDomicilio(Hoja &h, double y, const QString &etiqueta, double wEtiqueta, const char *dom, const char *loc,
                   const char *prov)
{
    // Three columns with 0.6 mm gaps: the address value ends at 91.5, the locality runs from 92.1
    // to 143.3 and the province from 143.9 to 176.0.
    campo(h, y, 1.1, wEtiqueta, etiqueta, dom, 91.5);
    campo(h, y, 92.1, 17.0, QStringLiteral("Localidad:"), loc, 143.3);
    campo(h, y, 143.9, 9.0, QStringLiteral("Pcia:"), prov, kFinValor);
}

// "Nombre o Razón Social:" [NAME] and "CUIT:" [CUIT].
void filaNombre(Hoja &h, double y, const char *nombre, const char *cuit)
{
    // The name value runs to 139.7, leaving the CUIT pair from 140.5 to the right edge.
    campo(h, y, 1.1, 37.0, QStringLiteral("Nombre o Razón Social:"), nombre, 139.7);
    campo(h, y, 140.5, 11.0, QStringLiteral("CUIT:"), cuit, kFinValor);
}

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

// With cordoba the form gains the header and footer pictures and loses the CTG label and box;
// datosDDJJ must insert those two pictures under the same flag.
ReporteCP frDDJJ304(bool cordoba)
{
    ReporteCP r;
    r.nombre = QStringLiteral("DDJJ Fumigantes");
    r.pagina = QString();
    Hoja h{r, kMargenDDJJIzq, kMargenDDJJSup};

    if (cordoba)
        h.imagen("header_cordoba", 2.0, 0, 169.3, 37.8, ElementoCP::Estirar);
    h.texto(0, 25.7, kAnchoCaja, 5.5, QStringLiteral("ANEXO I"), 11, true, kSans, HAlin::Centro);
    // The resolution line is a named element, filled from the RESOLUCION variable that datosDDJJ
    // chooses by the same flag.
    h.texto(0, 32.0, kAnchoCaja, 5.5, QStringLiteral("[RESOLUCION]"), 11, true, kSans, HAlin::Centro).nombre =
        QStringLiteral("RESOLUCION");
    h.marco(0, 40.5, kAnchoCaja, 5.3);
    h.texto(0, 40.5, kAnchoCaja, 5.3, QStringLiteral("Declaración Jurada"), 12, true, kSerif, HAlin::Centro);

    // Waybill, CTG and loading date.
    h.marco(0, 49.2, kAnchoCaja, 5.3);
    h.texto(1.1, 49.2, 31.5, 5.3, QStringLiteral("Carta de Porte N°:"), 11, true, kSerif);
    h.texto(32.8, 49.2, 40.5, 5.3, QStringLiteral("[CPNUMERO]"), 8, false, kSans).nombre = QStringLiteral("CPNUMERO");
    if (!cordoba) {
        h.texto(73.6, 49.2, 17.0, 5.3, QStringLiteral("CTG N°:"), 11, true, kSerif).nombre = QStringLiteral("lblCTG");
        h.texto(90.8, 49.2, 31.2, 5.3, QStringLiteral("[CTG]"), 8, false, kSans).nombre = QStringLiteral("memCTG");
    }
    h.texto(122.2, 49.2, 29.4, 5.3, QStringLiteral("Fecha de Carga:"), 11, true, kSerif);
    h.texto(151.6, 49.2, 25.8, 5.3, QStringLiteral("[FECHACARGA]"), 8, false, kSans).nombre =
        QStringLiteral("FECHACARGA");

    seccion(h, 55.8, 92.2, QStringLiteral("Datos del remitente"));
    filaNombre(h, 62.5, "TITULAR", "CUIT_TITULAR");
    campo(h, 69.1, 1.1, 26.0, QStringLiteral("Establecimiento:"), "ESTABLECIMIENTO", kFinValor);
    filaDomicilio(h, 75.7, QStringLiteral("Domicilio Real:"), 25.0, "DOM_REAL", "LOCALIDAD_REAL", "PROVINCIA_REAL");
    filaDomicilio(h, 82.0, QStringLiteral("Domicilio Legal:"), 26.0, "DOM_LEGAL", "LOCALIDAD_LEGAL", "PROVINCIA_LEGAL");
    campo(h, 87.6, 1.1, 16.0, QStringLiteral("Teléfono:"), "TELEFONO", 91.5);

    seccion(h, 94.5, 116.7, QStringLiteral("Datos de los Granos Transportados"));
    campo(h, 100.8, 1.1, 19.5, QStringLiteral("Grano/Tipo:"), "GRANO", kFinValor);
    // The weight's rule stops at 90.5 mm (1.1 + 10.0 + 79.4), half the box, unlike the full-width
    // rows around it.
    campo(h, 106.1, 1.1, 10.0, QStringLiteral("Peso:"), "PESO", 1.1 + 10.0 + 79.4);
    campo(h, 111.4, 1.1, 24.0, QStringLiteral("Observaciones:"), "OBSERVACIONES", kFinValor);

    seccion(h, 120.9, 136.8, QStringLiteral("Procedencia de la Carga"));
    filaDomicilio(h, 127.3, QStringLiteral("Dirección:"), 16.5, "PROCEDENCIA_DIRECCION", "PROCEDENCIA_LOCALIDAD",
                  "PROCEDENCIA_PROVINCIA");

    seccion(h, 141.0, 163.2, QStringLiteral("Datos del Transporte"));
    filaNombre(h, 146.3, "TRANSPORTISTA", "CUIT_TRANSPORTISTA");
    filaDomicilio(h, 151.6, QStringLiteral("Domicilio Fiscal:"), 27.0, "DOM_TRANSPORTISTA", "LOCALIDAD_TRANSPORTISTA",
                  "PROVINCIA_TRANSPORTISTA");
    campo(h, 156.9, 1.1, 13.0, QStringLiteral("Camión:"), "CAMION", 61.8);
    campo(h, 156.9, 62.4, 16.0, QStringLiteral("Acoplado:"), "ACOPLADO", 127.5);
    campo(h, 156.9, 128.1, 24.0, QStringLiteral("Km a Recorrer:"), "KM", kFinValor);

    seccion(h, 167.5, 185.5, QStringLiteral("Chofer"));
    campo(h, 172.8, 1.1, 30.5, QStringLiteral("Nombre y Apellido:"), "CHOFER", kFinValor);
    campo(h, 179.1, 1.1, 24.0, QStringLiteral("CUIT/CUIL N°:"), "CUIT_CHOFER", kFinValor);

    seccion(h, 189.7, 208.7, QStringLiteral("Datos del Destinatario"));
    filaNombre(h, 196.1, "DESTINATARIO", "CUIT_DESTINATARIO");
    filaDomicilio(h, 202.4, QStringLiteral("Domicilio Fiscal:"), 27.0, "DOM_DESTINATARIO", "LOCALIDAD_DESTINATARIO",
                  "PROVINCIA_DESTINATARIO");

    seccion(h, 213.0, 228.9, QStringLiteral("Lugar de Destino de la Carga"));
    filaDomicilio(h, 220.4, QStringLiteral("Dirección:"), 16.5, "LUGARDESTINO_DIRECCION", "LUGARDESTINO_LOCALIDAD",
                  "LUGARDESTINO_PROVINCIA");

    // The sworn statement and its signature.
    const char *const declaracion[3] = {
        "Declaro bajo juramento que la presente carga no ha sido tratada con ningún ",
        "plaguicida Fumigante durante su carga en camión o vagón, no autorizando dicho ",
        "tratamiento durante su tránsito hasta destino. ",
    };
    for (int i = 0; i < 3; ++i)
        h.texto(12.7, 232.0 + i * 4.3, 152.4, 4.3, QString::fromUtf8(declaracion[i]), 10, true, kSerif);
    h.texto(12.7, 249.0, 45.0, kAltoFila, QStringLiteral("Usuario Responsable/Firma:"), 10, true, kSerif);
    // The signature picture is centred in a 60 × 10.5 mm box beside its label; datosDDJJ always
    // inserts a picture under FirmaDDJJ, null when no signer applies.
    h.imagen("FirmaDDJJ", 58.0, 243.0, 60.0, 10.5, ElementoCP::Centrar);
    h.texto(12.7, 256.4, 21.0, kAltoFila, QStringLiteral("Aclaración:"), 10, true, kSerif);
    h.texto(33.7, 256.4, 85.0, kAltoFila, QStringLiteral("[DDJJ_ACLARACION]"), 8, false, kSans).nombre =
        QStringLiteral("DDJJ_ACLARACION");
    h.texto(12.7, 263.8, 10.0, kAltoFila, QStringLiteral("DNI:"), 10, true, kSerif);
    h.texto(22.7, 263.8, 60.0, kAltoFila, QStringLiteral("[DDJJ_DNI]"), 8, false, kSans).nombre =
        QStringLiteral("DDJJ_DNI");
    if (cordoba)
        h.imagen("footer_cordoba", 125.9, 260.1, 60.9, 17.2, ElementoCP::Estirar);
    return r;
}

// Builds the quota form: the header, then a box of eight rows with labels on the left of a divider
// and values on the right, then four signature lines.
ReporteCP repFACD()
{
    ReporteCP r;
    r.nombre = QStringLiteral("Cupo Descarga");
    r.pagina = QString();
    Hoja h{r, kMargenFACD, kMargenFACD};
    const QString titulo = QStringLiteral("FORMULARIO DE ASIGNACIÓN DE CUPO DE DESCARGA");

    h.imagen("escudo_santafe", 22.9, 2.6, 22.5, 23.8, ElementoCP::Estirar);
    // Two italic centred captions under the coat of arms, 4 mm apart.
    for (const auto &[y, t] : {std::pair{27.3, "Provincia de Santa Fe"}, std::pair{31.3, "Ministerio de Seguridad"}}) {
        ElementoCP &e = h.texto(11.6, y, 39.7, 4.0, QString::fromUtf8(t), 9, true, kSans, HAlin::Centro);
        e.cursiva = true;
    }
    h.texto(17.5, 47.2, 155.7, 6.0, QStringLiteral("ANEXO III"), 12, true, kSans, HAlin::Centro);
    h.texto(17.5, 54.3, 155.7, 6.0, titulo, 12, true, kSans, HAlin::Centro);

    const double izq = 17.1, ancho = 156.1, sep = 65.6;
    // The frame covers the title and the rows. filas gives the nine row edges, so 147.1 is both
    // the frame's bottom and the last edge.
    h.marco(izq, 67.7, ancho, 147.1 - 67.7);
    h.texto(izq, 67.7, ancho, 7.0, titulo, 12, true, kSans, HAlin::Centro);
    const double filas[] = {74.8, 86.0, 97.6, 104.5, 111.1, 122.4, 129.0, 135.9, 147.1};
    // Only the first eight edges get rules; the ninth is the frame's bottom edge.
    for (int i = 0; i < 8; ++i)
        h.linea(izq, filas[i], izq + ancho, filas[i]);
    // The divider starts under the title at 74.8, so the title spans the full width.
    h.linea(sep, filas[0], sep, filas[8]);

    const struct {
        const char *etiqueta;
        const char *var;
    } contenido[8] = {
        {"Empresa emisora del\ncupo:", "facdEMISOR"},
        {"Domicilio de descarga:", "facdDESCARGA"},
        {"Fecha de descarga:", "facdFECHA"},
        {"Nº de cupo asignado:", "facdCUPO"},
        {"Empresa dadora de la carga:", "facdDADORA"},
        {"Transportista:", "facdTRANSPORTISTA"},
        {"Dominio:", "facdDOMINIO"},
        {"Procedencia de la\nmercadería:", nullptr},
    };
    // Values start 0.5 mm right of the divider (66.1) and end 0.5 mm inside the frame (172.7);
    // labels get sep − izq − 1.0 = 47.5 mm.
    const double xv = sep + 0.5, finV = izq + ancho - 0.5;
    auto valor = [&](double x, double y, double h_, const char *var, bool ajuste) {
        ElementoCP &e = h.texto(x, y, finV - x, h_, QStringLiteral("[%1]").arg(QLatin1String(var)), 9, true, kSans);
        e.nombre = QString::fromLatin1(var);
        e.ajuste = ajuste;
    };
    for (int i = 0; i < 8; ++i) {
        // Each row's height comes from consecutive edges; row 0 is 86.0 − 74.8 = 11.2 mm.
        const double y = filas[i], alto = filas[i + 1] - filas[i];
        ElementoCP &l =
            h.texto(izq + 0.5, y, sep - izq - 1.0, alto, QString::fromUtf8(contenido[i].etiqueta), 11, true, kSans);
        l.ajuste = true;
        // The date row puts a "Día:" caption before its value, so its value starts 10 mm further
        // right.
        if (i == 2) {
            h.texto(xv, y, 10.0, alto, QStringLiteral("Día:"), 11, true, kSans);
            valor(xv + 10.0, y, alto, "facdFECHA", false);
        } else if (i == 7) {
            // The origin row's null var is never used: it splits its 11.2 mm height into two 5.6
            // mm lines for locality and province.
            const double mitad = alto / 2;
            // Wide enough for the bold captions: the values start after them.
            h.texto(xv, y, 24.0, mitad, QStringLiteral("Localidad:"), 11, true, kSans);
            valor(xv + 24.0, y, mitad, "facdLOCALIDAD", false);
            h.texto(xv, y + mitad, 24.0, mitad, QStringLiteral("Provincia:"), 11, true, kSans);
            valor(xv + 24.0, y + mitad, mitad, "facdPROVINCIA", false);
        } else {
            // Only row 1, the unloading address, wraps its value.
            valor(xv, y, alto, contenido[i].var, i == 1);
        }
    }

    const char *const firmas[] = {"Firma", "Aclaración", "DNI", "Cargo"};
    const double yFirmas[] = {164.0, 178.6, 193.1, 207.7};
    for (int i = 0; i < 4; ++i) {
        // Four 84.7 mm rules, each with its caption 0.3 mm below.
        h.linea(17.2, yFirmas[i], 17.2 + 84.7, yFirmas[i]);
        h.texto(17.2, yFirmas[i] + 0.3, 84.7, 4.0, QString::fromUtf8(firmas[i]), 8, true, kSans);
    }
    return r;
}

// Only the exact text "CORDOBA" matches, so it picks both the layout and the data set.
bool procedenciaCordoba(const ValoresCP &v) { return v.edtProcedenciaProvincia == QLatin1String("CORDOBA"); }

namespace
{

// Address, locality and province of a transport company or recipient found by the name and CUIT
// on screen; empty when the name is empty or no row has both.
QStringList domicilioParte(Db &db, const ParteCP &p, const char *tabla, const char *singular)
{
    // Each path returns three entries, so callers index 0 to 2 without checking. A blank name
    // skips the database.
    if (p.nombre.trimmed().isEmpty())
        return {QString(), QString(), QString()};
    const QString t = QString::fromLatin1(tabla), s = QString::fromLatin1(singular);
    // tabla and singular are spliced in as table name and column prefix: "Transportistas" and
    // "Transportista" give "SELECT TransportistaID FROM Transportistas WHERE TransportistaNombre=?
    // AND TransportistaCUIT=?". Name and CUIT must both match.
    const QVariant id =
        db.scalar(QStringLiteral("SELECT %2ID FROM %1 WHERE %2Nombre=? AND %2CUIT=?").arg(t, s), {p.nombre, p.cuit});
    if (!id.isValid() || id.isNull())
        return {QString(), QString(), QString()};
    // Left joins keep the address when its locality or province is missing; texto turns those
    // nulls into empty strings. Provinces join on their AFIP code.
    const Rows r = db.query(QStringLiteral("SELECT %1.%2Domicilio, Localidades.LocalidadNombre, "
                                           "Provincias.ProvinciaNombre FROM (%1 LEFT JOIN Localidades ON "
                                           "%1.%2DomicilioLocalidadID = Localidades.LocalidadID) LEFT JOIN Provincias "
                                           "ON Localidades.LocalidadProvinciaID = Provincias.ProvinciaAFIPID WHERE "
                                           "%1.%2ID=?")
                                .arg(t, s),
                            {id});
    if (r.isEmpty())
        return {QString(), QString(), QString()};
    return {texto(r.rows[0][0]), texto(r.rows[0][1]), texto(r.rows[0][2])};
}

QImage imagenDe(const QVariant &v)
{
    const QByteArray bytes = v.toByteArray();
    // No bytes gives a null image without decoding; bytes QImage::fromData cannot decode also give
    // a null image.
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

} // namespace

// Fills every variable frDDJJ304 names: header data and parties come from the screen values, while
// the holder's addresses, phone and signer details come from one query by titularId, and party
// addresses come through domicilioParte.
DatosCP datosDDJJ(Db &db, const ValoresCP &v, qint64 titularId, bool cordoba)
{
    DatosCP d;
    auto set = [&](const char *n, const QString &valor) { d.variables.insert(QString::fromLatin1(n), valor); };
    set("RESOLUCION", cordoba ? QStringLiteral("Resolución N° 304/2010") : QStringLiteral("Resolución N° ..."));
    set("CPNUMERO", v.cmbCPNumero);
    set("CTG", v.edtCTG);
    set("FECHACARGA",
        v.chkSinFecha || !v.dtpFecha.isValid() ? QString() : v.dtpFecha.toString(QStringLiteral("dd/MM/yyyy")));
    set("TITULAR", v.edtTitular);
    set("CUIT_TITULAR", v.edtCUIT_Titular);

    // Columns 0 to 6 follow titVars in order; 7 to 9 are the signature image, clarification and
    // DNI used below.
    const Rows tit = db.query(
        QStringLiteral("SELECT Titulares.TitularDomicilioReal AS DR, Localidades.LocalidadNombre AS LocalidadDR, "
                       "Provincias.ProvinciaNombre AS ProvinciaDR, Titulares.TitularDomicilioLegal AS DL, "
                       "Localidades_1.LocalidadNombre AS LocalidadDL, Provincias_1.ProvinciaNombre AS ProvinciaDL, "
                       "Titulares.TitularTelefono, Titulares.TitularDDJJImagenFirma, "
                       "Titulares.TitularDDJJAclaracion, Titulares.TitularDDJJDNI "
                       "FROM ((((Titulares LEFT JOIN Localidades ON Titulares.TitularDomicilioRealLocalidadID = "
                       "Localidades.LocalidadID) LEFT JOIN Localidades AS Localidades_1 ON "
                       "Titulares.TitularDomicilioLegalLocalidadID = Localidades_1.LocalidadID) LEFT JOIN "
                       "Provincias ON Localidades.LocalidadProvinciaID = Provincias.ProvinciaAFIPID) LEFT JOIN "
                       "Provincias AS Provincias_1 ON Localidades_1.LocalidadProvinciaID = "
                       "Provincias_1.ProvinciaAFIPID) WHERE Titulares.TitularID=?"),
        {titularId});
    const char *const titVars[] = {"DOM_REAL",        "LOCALIDAD_REAL",  "PROVINCIA_REAL", "DOM_LEGAL",
                                   "LOCALIDAD_LEGAL", "PROVINCIA_LEGAL", "TELEFONO"};
    // With no holder row, all seven come out empty rather than missing.
    for (int i = 0; i < 7; ++i)
        set(titVars[i], tit.isEmpty() ? QString() : texto(tit.rows[0][i]));

    set("ESTABLECIMIENTO",
        v.edtProcedenciaEstablecimiento.trimmed().isEmpty() ? QString() : v.edtProcedenciaEstablecimiento);
    set("GRANO", v.cmbTipo.trimmed().isEmpty() ? v.cmbGrano : v.cmbGrano + QStringLiteral(" / ") + v.cmbTipo);
    set("PESO", (v.chkPesada ? v.edtKgsEstimados : v.edtPesoNeto) + QStringLiteral(" kg"));
    set("OBSERVACIONES", v.edtObservaciones);
    set("PROCEDENCIA_DIRECCION", v.memProcedencia);
    set("PROCEDENCIA_LOCALIDAD", v.edtProcedenciaLocalidad);
    set("PROCEDENCIA_PROVINCIA", v.edtProcedenciaProvincia);

    const ParteCP &tr = v.parte(Parte::Transportista);
    set("TRANSPORTISTA", tr.nombre);
    set("CUIT_TRANSPORTISTA", tr.cuit);
    const QStringList domTr = domicilioParte(db, tr, "Transportistas", "Transportista");
    set("DOM_TRANSPORTISTA", domTr[0]);
    set("LOCALIDAD_TRANSPORTISTA", domTr[1]);
    set("PROVINCIA_TRANSPORTISTA", domTr[2]);
    set("CAMION", v.edtCamion);
    set("ACOPLADO", v.edtAcoplado);
    set("KM", v.edtKm);
    set("CHOFER", v.parte(Parte::Chofer).nombre);
    set("CUIT_CHOFER", v.parte(Parte::Chofer).cuit);

    const ParteCP &de = v.parte(Parte::Destinatario);
    set("DESTINATARIO", de.nombre);
    set("CUIT_DESTINATARIO", de.cuit);
    const QStringList domDe = domicilioParte(db, de, "Destinatarios", "Destinatario");
    set("DOM_DESTINATARIO", domDe[0]);
    set("LOCALIDAD_DESTINATARIO", domDe[1]);
    set("PROVINCIA_DESTINATARIO", domDe[2]);
    set("LUGARDESTINO_DIRECCION", v.memDestino);
    set("LUGARDESTINO_LOCALIDAD", v.edtLocalidadDestino);
    set("LUGARDESTINO_PROVINCIA", v.edtProvinciaDestino);

    // The declaration's signer, as on the waybill's own declaration.
    QImage firma;
    set("DDJJ_ACLARACION", QString());
    set("DDJJ_DNI", QString());
    // Clarification and DNI were first set empty, so they keep a value when the declaration box is
    // unchecked or no holder row exists.
    if (v.chkDDJJ && !tit.isEmpty()) {
        firma = imagenDe(tit.rows[0][7]);
        set("DDJJ_ACLARACION", texto(tit.rows[0][8]));
        set("DDJJ_DNI", texto(tit.rows[0][9]));
    }
    // The signature picture is inserted in every case, null when no signer applies.
    d.imagenes.insert(QStringLiteral("FirmaDDJJ"), firma);
    // The header and footer pictures are supplied only for the layout that draws them.
    if (cordoba) {
        d.imagenes.insert(QStringLiteral("header_cordoba"), imagenDocumento(QStringLiteral("header_cordoba")));
        d.imagenes.insert(QStringLiteral("footer_cordoba"), imagenDocumento(QStringLiteral("footer_cordoba")));
    }
    return d;
}

// Fills the quota form's variables from the screen alone, with the quota's date and number passed
// in.
DatosCP datosFACD(const ValoresCP &v, const QDate &fecha, const QString &numero)
{
    DatosCP d;
    auto set = [&](const char *n, const QString &valor) { d.variables.insert(QString::fromLatin1(n), valor); };
    set("facdEMISOR", v.parte(Parte::Destino).nombre);
    set("facdDESCARGA",
        v.memDestino + QStringLiteral(", ") + v.edtLocalidadDestino + QStringLiteral(", ") + v.edtProvinciaDestino);
    set("facdDADORA", v.edtTitular);
    set("facdCUPO", numero);
    set("facdFECHA", fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    set("facdTRANSPORTISTA", v.parte(Parte::Chofer).nombre);
    set("facdDOMINIO",
        v.edtAcoplado.trimmed().isEmpty() ? v.edtCamion : v.edtCamion + QStringLiteral(" - ") + v.edtAcoplado);
    set("facdLOCALIDAD", v.edtProcedenciaLocalidad);
    set("facdPROVINCIA", v.edtProcedenciaProvincia);
    d.imagenes.insert(QStringLiteral("escudo_santafe"), imagenDocumento(QStringLiteral("escudo_santafe")));
    return d;
}

// A single data set gives a one-page PDF of the layout.
QByteArray pdfDocumentoCP(const ReporteCP &rep, const DatosCP &datos) { return pdfPaginasCP(rep, {datos}); }

namespace
{

QFont fuenteImagen(double px, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    // Pixel size is rounded and kept at 1 or more: 0.4 gives 1.
    f.setPixelSize(qMax(1, qRound(px)));
    f.setBold(bold);
    return f;
}

// The province's banner: its colours and name.
QImage cabeceraCordoba()
{
    // 1280 × 286 px keeps nearly the 169.3 × 37.8 mm box's ratio (4.48), so stretching it barely
    // distorts it.
    QImage img(1280, 286, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(0x00, 0x4b, 0x8d), celeste(0x5d, 0xa9, 0xdd), ocre(0xc8, 0x8a, 0x12);
    p.fillRect(QRect(0, 0, 1280, 22), azul);
    p.fillRect(QRect(0, 22, 1280, 10), celeste);
    p.setPen(Qt::NoPen);
    p.setBrush(ocre);
    // Three concentric discs at (110, 120) with radii 62, 40 and 22; the text starts right of them
    // at x 210.
    p.drawEllipse(QPointF(110, 120), 62, 62);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(110, 120), 40, 40);
    p.setBrush(azul);
    p.drawEllipse(QPointF(110, 120), 22, 22);
    p.setPen(azul);
    p.setFont(fuenteImagen(44, true));
    p.drawText(QRect(210, 56, 1060, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("GOBIERNO DE LA PROVINCIA DE CÓRDOBA"));
    p.setFont(fuenteImagen(34, false));
    p.drawText(QRect(210, 126, 1060, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Ministerio de Agricultura y Ganadería"));
    return img;
}

QImage pieCordoba()
{
    // 460 × 130 px matches the footer box's 60.9 × 17.2 mm ratio (about 3.54).
    QImage img(460, 130, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(0x00, 0x4b, 0x8d), celeste(0x5d, 0xa9, 0xdd);
    p.fillRect(QRect(0, 0, 12, 130), azul);
    p.fillRect(QRect(16, 0, 6, 130), celeste);
    p.setPen(azul);
    p.setFont(fuenteImagen(44, true));
    p.drawText(QRect(40, 10, 420, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CÓRDOBA"));
    p.setFont(fuenteImagen(24, false));
    p.drawText(QRect(40, 72, 420, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Gobierno de la Provincia"));
    return img;
}

// The coat of arms: an oval, blue above and white below, crossed by two arrows and a lance.
QImage escudoSantaFe()
{
    // 340 × 360 px matches the 22.5 × 23.8 mm box it is stretched into (about 0.945).
    QImage img(340, 360, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF oval(40, 40, 260, 290);
    QPainterPath arriba;
    arriba.addEllipse(oval);
    QPainterPath mitad;
    // The rectangle reaches the oval's centre (y 185), so the intersection fills only its upper
    // half.
    mitad.addRect(QRectF(0, 0, 340, oval.center().y()));
    p.fillPath(arriba.intersected(mitad), QColor(0x6c, 0xac, 0xe4));
    QPen borde(QColor(0x20, 0x20, 0x20));
    borde.setWidthF(6);
    p.setPen(borde);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(oval);
    QPen asta(QColor(0x55, 0x33, 0x11));
    asta.setWidthF(8);
    p.setPen(asta);
    p.drawLine(QPointF(90, 290), QPointF(250, 80));
    p.drawLine(QPointF(250, 290), QPointF(90, 80));
    p.drawLine(QPointF(170, 300), QPointF(170, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0xa0, 0x10));
    // A disc above the oval at (170, 22), radius 18, where the lance's top points.
    p.drawEllipse(QPointF(170, 22), 18, 18);
    return img;
}

} // namespace

QImage imagenDocumento(const QString &nombre)
{
    // Function-local statics paint all three pictures once, on the first call for any name, and
    // return copies afterwards.
    static const QImage cabecera = cabeceraCordoba();
    static const QImage pie = pieCordoba();
    static const QImage escudo = escudoSantaFe();
    if (nombre == QLatin1String("header_cordoba"))
        return cabecera;
    if (nombre == QLatin1String("footer_cordoba"))
        return pie;
    if (nombre == QLatin1String("escudo_santafe"))
        return escudo;
    // An unknown name gives a null image.
    return {};
}

} // namespace tolvex
