/*
 * Builds the data a waybill layout is filled with: text variables by name and images by element
 * name. The sources are the editor's values, the blank's row in CPxArchivo and the holder's row in
 * Titulares. PrepararCP serves the current model's single layout. PrepararCPAnterior serves the
 * earlier model, whose pages repeat their objects under one prefix per copy, so images are
 * inserted once per prefix. Both call variablesComunes for the shared fields, and both change
 * layout elements in place (font size, visibility), so the layouts passed in must be the ones
 * rendered afterwards.
 */
#include "waybill/prepararcp.h"

#include "tables/verificacuit.h"

#include "store/db.h"
#include "waybill/reportecpanterior.h"

namespace tolvex
{

// With no holder row, both flags keep the struct's defaults.
BanderasTitular banderasTitular(Db &db, qint64 titularId)
{
    BanderasTitular b;
    const Rows r = db.query(
        QStringLiteral("SELECT TitularDobleAltura, TitularNombreLargo FROM Titulares WHERE TitularID=?"), {titularId});
    if (!r.isEmpty()) {
        b.doble = r.rows[0][0].toBool();
        b.largo = r.rows[0][1].toBool();
    }
    return b;
}

// The double-height flag picks repCP2, otherwise repCP.
ReporteCP reporteParaTitular(const BanderasTitular &b) { return b.doble ? repCP2() : repCP(); }

namespace
{

// A rate prints with two decimals, as a reprint of the stored value does; a text that is not a
// number prints as typed.
QString tarifaImpresa(const QString &texto)
{
    // Parses as GrabarCP's tarifa does, then prints without group separators: where the comma is
    // the decimal separator, "1500,5" prints "1500,50".
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double n = loc.toDouble(texto.trimmed(), &ok);
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Zero, negative or unparsable text prints unchanged, so an empty box stays empty and "0"
    // stays "0".
    return ok && n > 0 ? loc.toString(n, 'f', 2) : texto;
}

QImage imagenDe(const QVariant &v)
{
    const QByteArray bytes = v.toByteArray();
    // Empty bytes or data in an unknown format give a null image.
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

// The variables both form models fill alike from the editor's values.
void variablesComunes(DatosCP &d, const ValoresCP &v)
{
    // insert replaces an existing key, so a later set of the same name wins.
    auto &var = d.variables;
    auto set = [&](const char *name, const QString &value) { var.insert(QString::fromLatin1(name), value); };
    // 7. CTG and loading date.
    set("CTG", v.edtCTG);
    // A single space rather than empty text is used for the blank date parts.
    if (v.chkSinFecha || !v.dtpFecha.isValid()) {
        set("CARGA_DIA", QStringLiteral(" "));
        set("CARGA_MES", QStringLiteral(" "));
        set("CARGA_ANIO", QStringLiteral(" "));
    } else {
        set("CARGA_DIA", QStringLiteral("%1").arg(v.dtpFecha.day(), 2, 10, QLatin1Char('0')));
        set("CARGA_MES", QStringLiteral("%1").arg(v.dtpFecha.month(), 2, 10, QLatin1Char('0')));
        set("CARGA_ANIO", QString::number(v.dtpFecha.year()));
    }

    // 9. Holder and parties.
    set("TITULAR", v.edtTitular);
    set("CUIT_TITULAR", cuitGuardado(v.edtCUIT_Titular));
    for (const DefParte &p : defPartes()) {
        if (!parteDelModelo(v.modelo, p.parte))
            continue;
        const ParteCP &x = v.parte(p.parte);
        // Every party of the model gets its name variable and a matching "CUIT_" variable.
        var.insert(QString::fromLatin1(p.variable), x.nombre);
        // No CUIT prints blank, whatever form an older row keeps it in.
        var.insert(QStringLiteral("CUIT_") + QString::fromLatin1(p.variable), cuitGuardado(x.cuit));
    }
    set("COSECHA", v.edtCosecha);
    set("CONTRATO", v.edtContrato);
    set("GRANO", v.cmbGrano);
    set("TIPO", v.cmbTipo);

    // 10.
    const QString X = QStringLiteral("X"), blanco = QStringLiteral(" ");
    set("PESADA_DESTINO", v.chkPesada ? X : blanco);
    set("CONFORME", blanco);
    set("CONDICIONAL", blanco);
    // Both marks start blank, so with neither button chosen neither prints.
    if (v.rbtConforme)
        set("CONFORME", X);
    if (v.rbtCondicional)
        set("CONDICIONAL", X);

    // 11.
    set("KG_ESTIMADOS", v.edtKgsEstimados);
    set("PESO_BRUTO", v.edtPesoBruto);
    set("PESO_TARA", v.edtPesoTara);
    set("PESO_NETO", v.edtPesoNeto);
    set("OBSERVACIONES", v.edtObservaciones);
    set("PROCEDENCIA_DIRECCION", v.memProcedencia);
    set("PROCEDENCIA_LOCALIDAD", v.edtProcedenciaLocalidad);
    set("PROCEDENCIA_PROVINCIA", v.edtProcedenciaProvincia);
    set("LUGARDESTINO_DIRECCION", v.memDestino);
    set("LUGARDESTINO_LOCALIDAD", v.edtLocalidadDestino);
    set("LUGARDESTINO_PROVINCIA", v.edtProvinciaDestino);
    set("PAGADOR_FLETE", v.cmbPagador);
    set("CAMION", v.edtCamion);
    set("ACOPLADO", v.edtAcoplado);
    set("KM", v.edtKm);
    set("TARIFA", tarifaImpresa(v.edtTarifa));
    set("TARIFA_REFERENCIA", tarifaImpresa(v.edtTarRef));
}

} // namespace

// A colour image is returned unchanged. A grayscale one is thresholded to one bit per pixel, and
// when colour index 0 is not black, the pixels are inverted and the table reset so that 0 is black
// and 1 white. The printed result looks the same.
QImage tiraCodigoCP(const QImage &img)
{
    if (img.isNull() || !img.allGray())
        return img;
    QImage m = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    if (m.colorCount() == 2 && qGray(m.color(0)) != 0) {
        m.invertPixels();
        m.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    return m;
}

DatosCP PrepararCP(ReporteCP &rep, const ValoresCP &v, Db &db, qint64 nTitular, const QString &sRENSPA,
                   bool bTitularLargo)
{
    DatosCP d;
    auto &var = d.variables;
    auto set = [&](const char *name, const QString &value) { var.insert(QString::fromLatin1(name), value); };

    // 1. Long holder names print small.
    if (bTitularLargo)
        if (ElementoCP *t = rep.buscar(QStringLiteral("Titular")))
            t->pt = 7;

    // 2. The blank's barcode strips (the header picture is drawn by the renderer).
    const Rows blank =
        db.query(QStringLiteral("SELECT CPxArchivoCEE, CPxArchivoVENC, CPxArchivoEstablecimiento, "
                                "CPxArchivoImgCP, CPxArchivoImgCEE FROM CPxArchivo WHERE CPxArchivoID=?"),
                 {v.cpxArchivoID});
    // These stay empty, and no CP or CEE image is inserted, when the blank row is missing.
    QString cee, venc, establecimientoBlank;
    if (!blank.isEmpty()) {
        const QVariantList &b = blank.rows[0];
        cee = b[0].toString();
        venc = b[1].toString();
        establecimientoBlank = b[2].toString();
        d.imagenes.insert(QStringLiteral("CP"), tiraCodigoCP(imagenDe(b[3])));
        d.imagenes.insert(QStringLiteral("CEE"), tiraCodigoCP(imagenDe(b[4])));
    }

    // 3, 4. The holder's signature and the fumigant declaration's signer.
    const Rows tit =
        db.query(QStringLiteral("SELECT TitularImagenFirma, TitularDDJJImagenFirma, TitularDDJJAclaracion, "
                                "TitularDDJJDNI FROM Titulares WHERE TitularID=?"),
                 {nTitular});
    // The signatures stay null unless their box is checked; they are inserted anyway, so the keys
    // always exist.
    QImage firma, firmaDDJJ;
    set("DDJJ_DNI", QString());
    set("DDJJ_ACLARACION", QString());
    if (!tit.isEmpty()) {
        const QVariantList &t = tit.rows[0];
        if (v.chkFirma)
            firma = imagenDe(t[0]);
        if (v.chkDDJJ) {
            set("DDJJ_DNI", t[3].toString());
            set("DDJJ_ACLARACION", t[2].toString());
            firmaDDJJ = imagenDe(t[1]);
        }
    }

    // 5, 6.
    set("RENSPA", sRENSPA);
    d.imagenes.insert(QStringLiteral("Firma"), firma);
    d.imagenes.insert(QStringLiteral("FirmaDDJJ"), firmaDDJJ);

    // 7-11.
    variablesComunes(d, v);
    set("CEE", cee);
    set("VENC", venc);

    // 12. The establishment printed on the blank by the agency wins over the editor's field.
    if (establecimientoBlank.size() < 2) {
        set("TIPOCP", QStringLiteral("PRODUCTOR (Inc. a)"));
        set("ESTABLECIMIENTO", v.edtProcedenciaEstablecimiento);
    } else {
        set("TIPOCP", QStringLiteral("OPERADOR (Inc. b)"));
        set("ESTABLECIMIENTO", establecimientoBlank);
    }
    set("HOJA_TITULO", QString());
    return d;
}

// Fills the variables shared by every page, then one image set per copy prefix found among the
// pages, then adjusts each page's prefixed elements.
DatosCP PrepararCPAnterior(QList<ReporteCP> &hojas, const ValoresCP &v, Db &db, qint64 nTitular, bool bTitularLargo)
{
    DatosCP d;
    auto set = [&](const char *name, const QString &value) { d.variables.insert(QString::fromLatin1(name), value); };
    variablesComunes(d, v);

    // The pages present decide which objects are filled: the prefixes of their copies.
    QStringList prefijos;
    for (const ReporteCP &h : hojas) {
        // Maps a page name to its copy index; a page with any other name adds no prefix.
        const int c = QStringList{QStringLiteral("Emisor"), QStringLiteral("Transportista"),
                                  QStringLiteral("Destinatario"), QStringLiteral("InstalacionDestino")}
                          .indexOf(h.pagina);
        if (c >= 0)
            prefijos.append(prefijosCopiasAnterior()[c]);
    }

    const Rows blank = db.query(QStringLiteral("SELECT CPxArchivoCEE, CPxArchivoVENC, CPxArchivoImgCP, "
                                               "CPxArchivoImgCEE FROM CPxArchivo WHERE CPxArchivoID=?"),
                                {v.cpxArchivoID});
    // Null when the blank row is missing, but still inserted under every prefix.
    QImage cp, cee;
    set("CEE", QString());
    set("VENC", QString());
    if (!blank.isEmpty()) {
        const QVariantList &b = blank.rows[0];
        set("CEE", b[0].toString());
        set("VENC", b[1].toString());
        cp = tiraCodigoCP(imagenDe(b[2]));
        cee = tiraCodigoCP(imagenDe(b[3]));
    }
    QImage firma;
    if (v.chkFirma) {
        const Rows tit =
            db.query(QStringLiteral("SELECT TitularImagenFirma FROM Titulares WHERE TitularID=?"), {nTitular});
        if (!tit.isEmpty())
            firma = imagenDe(tit.rows[0][0]);
    }
    for (const QString &p : std::as_const(prefijos)) {
        d.imagenes.insert(p + QStringLiteral("CP"), cp);
        d.imagenes.insert(p + QStringLiteral("CEE"), cee);
        d.imagenes.insert(p + QStringLiteral("Firma"), firma);
    }

    // Each page is searched for every prefix; buscar finding nothing leaves that page as it is.
    for (ReporteCP &h : hojas) {
        for (const QString &p : std::as_const(prefijos)) {
            if (bTitularLargo)
                if (ElementoCP *t = h.buscar(p + QStringLiteral("Titular")))
                    t->pt = 7;
            // A box left without an establishment prints nothing; it shows again once one is
            // typed (every preparation decides anew).
            if (ElementoCP *e = h.buscar(p + QStringLiteral("Est")))
                e->visible = !v.edtProcedenciaEstablecimiento.trimmed().isEmpty();
        }
    }

    const QString X = QStringLiteral("X"), blanco = QStringLiteral(" ");
    set("LEYENDA", v.chkLeyenda ? QStringLiteral("ONCCA-En disolución-Decreto nº192/2011") : blanco);
    set("FLETE_PAGADO", v.edtFletePagado);
    set("FLETE_PAGAR", v.edtFleteAPagar);
    set("CONFORME", v.rbtConforme ? X : blanco);
    set("CONDICIONAL", v.rbtConforme ? blanco : X);
    // With an empty establishment no ESTABLECIMIENTO variable is set; the Est boxes were hidden
    // above.
    if (!v.edtProcedenciaEstablecimiento.trimmed().isEmpty())
        set("ESTABLECIMIENTO", v.edtProcedenciaEstablecimiento);
    return d;
}

} // namespace tolvex
