/*
 * Implements the COT request record: field assignment and trimming, the CUIT check-digit test, the
 * validation, the text file and its name, and the amount format. A TCOT is filled through CampoCOT
 * assignment, which already strips the separator and line ends, so textoCOT can join the fields
 * without escaping anything. validarCOT walks every waybill and product record against the current
 * date and collects all failures rather than stopping at the first. nombreArchivoCOT takes the
 * header CUIT and the first waybill number, and importeCOT gives the amount in the digits-only
 * form an IMPORTE field carries.
 */
#include "cot/tcot.h"

#include <QTime>

namespace tolvex
{

namespace
{

// Joins the fields of one record line; CampoCOT assignment turns any "|" in a value into a space,
// so a value can never add a field.
const QByteArray kSep = "|";
// Every record line ends with CR LF, the last one included.
const QByteArray kFinLinea = "\r\n";

// An empty text passes, so each caller checks the length first.
bool soloDigitos(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A yyyymmdd text as a date; invalid when it is not one.
QDate fechaAAAAMMDD(const QString &s)
{
    // Month 13 or day 32 yields an invalid QDate, which callers test with isValid.
    if (s.size() != 8 || !soloDigitos(s))
        return {};
    return QDate(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
}

// Four digits are not enough: "2460" fails because QTime rejects minute 60.
bool horaHHMM(const QString &s)
{
    if (s.size() != 4 || !soloDigitos(s))
        return false;
    return QTime(s.left(2).toInt(), s.mid(2, 2).toInt()).isValid();
}

// Builds e.g. "Parametro: FECHA_EMISION[1] - Formato invalido (AAAAMMDD)"; i is the 1-based record
// position.
QString indice(const char *prefijo, const char *campo, int i, const char *resto)
{
    return QString::fromLatin1(prefijo) + QString::fromLatin1(campo) + QLatin1Char('[') + QString::number(i) +
           QLatin1String("] - ") + QString::fromLatin1(resto);
}

} // namespace

CampoCOT &CampoCOT::operator=(const QString &valor)
{
    // Each UTF-16 unit gives at most one byte, so reserving the string's size is enough.
    QByteArray b;
    b.reserve(valor.size());
    // Characters up to 0xFF are stored as their Latin-1 byte; anything above becomes "?".
    for (QChar c : valor) {
        if (c.isHighSurrogate())
            continue; // its low half becomes the one replacement character
        // The field separator and line ends would shift every later field of the record.
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            b.append(' ');
        else
            b.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    }
    // A capacity of 0 means no cut; with capacity 3, "ABCD" is stored as "ABC".
    b_ = cap_ > 0 ? b.left(cap_) : b;
    return *this;
}

QString CampoCOT::recortado() const
{
    int i = 0, j = b_.size();
    // The quint8 cast keeps Latin-1 bytes from 0x80 up from reading as negative and being trimmed;
    // only bytes up to the space are trimmed.
    while (i < j && quint8(b_[i]) <= ' ')
        ++i;
    while (j > i && quint8(b_[j - 1]) <= ' ')
        --j;
    return QString::fromLatin1(b_.mid(i, j - i));
}

// Works on a copy because remove changes the string in place; "20-1234-5" becomes "2012345".
QString LimpiaCUIT(const QString &cuit)
{
    QString s = cuit;
    return s.remove(QLatin1Char('-'));
}

// Rejects anything but exactly eleven digits, so a CUIT still holding dashes fails; run LimpiaCUIT
// first.
bool CUIT_OK(const QString &cuit)
{
    if (cuit.size() != 11 || !soloDigitos(cuit))
        return false;
    static const int pesos[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int s = 0;
    for (int i = 0; i < 10; ++i)
        s += pesos[i] * cuit[i].digitValue();
    // The weighted sum of the first ten digits gives the check digit: a sum of 148 leaves 5, so
    // the last digit must be 6; remainder 0 gives 11, mapped to 0, and remainder 1 gives 10,
    // mapped to 9.
    int c = 11 - s % 11;
    if (c == 11)
        c = 0;
    else if (c == 10)
        c = 9;
    return c == cuit[10].digitValue();
}

// Fields are tested as stored, after the cut to capacity, so a value too long is checked as
// truncated.
QString validarCOT(const TCOT &cot, const QDate &hoy)
{
    QStringList e;
    const QString empresa = cot.header.CUIT_EMPRESA.texto();
    if (!CUIT_OK(empresa))
        e << QStringLiteral("Parametro: CUIT_EMPRESA - CUIT invalido");
    if (cot.remito.isEmpty())
        e << QStringLiteral("Datos: debe haber datos de al menos un remito");
    // Each waybill gets its own checks, with i as its 1-based number in the messages.
    for (int k = 0; k < cot.remito.size(); ++k) {
        const TCOT_remito &r = cot.remito[k];
        const int i = k + 1;
        const QDate emision = fechaAAAAMMDD(r.FECHA_EMISION.texto());
        if (!emision.isValid())
            e << indice("Parametro: ", "FECHA_EMISION", i, "Formato invalido (AAAAMMDD)");
        const QDate salida = fechaAAAAMMDD(r.FECHA_SALIDA_TRANSPORTE.texto());
        // The departure must not precede the issue date and must lie between yesterday and thirty
        // days ahead: with hoy on the 10th, a departure on the 9th passes and one on the 8th
        // fails.
        if (!salida.isValid())
            e << indice("Parametro: ", "FECHA_SALIDA_TRANSPORTE", i, "Formato invalido (AAAAMMDD)");
        else if ((emision.isValid() && salida < emision) || salida < hoy.addDays(-1) || salida > hoy.addDays(30))
            e << indice("Parametro: ", "FECHA_SALIDA_TRANSPORTE", i, "Fecha invalida");
        // The hour is optional; only a non-empty value must be a valid HHMM time.
        if (!r.HORA_SALIDA_TRANSPORTE.texto().isEmpty() && !horaHHMM(r.HORA_SALIDA_TRANSPORTE.texto()))
            e << indice("Parametro: ", "HORA_SALIDA_TRANSPORTE", i, "Formato invalido (HHMM)");
        const QString sujeto = r.SUJETO_GENERADOR.texto();
        if (sujeto != QLatin1String("E") && sujeto != QLatin1String("D"))
            e << indice("Parametro: ", "SUEJETO_GENERADOR", i, "Valor invalido");
        if (r.DESTINATARIO_CONSUMIDOR_FINAL != 0 && r.DESTINATARIO_CONSUMIDOR_FINAL != 1)
            e << indice("Parametro: ", "DESTINATARIO_CONSUMIDOR_FINAL", i, "Valor invalido");
        const bool consumidorFinal = r.DESTINATARIO_CONSUMIDOR_FINAL == 1;
        // The document type is required for a consumer-final recipient and for any recipient
        // carrying a document number.
        if (consumidorFinal || !r.DESTINATARIO_DOCUMENTO.recortado().isEmpty()) {
            static const QStringList tipos{QStringLiteral("DNI"), QStringLiteral("LC"), QStringLiteral("LE"),
                                           QStringLiteral("PAS"), QStringLiteral("CI")};
            if (!tipos.contains(r.DESTINATARIO_TIPO_DOCUMENTO.texto()))
                e << indice("Parametro: ", "DESTINATARIO_TIPO_DOCUMENTO", i, "Valor invalido");
        }
        // A consumer-final recipient is sent with CUIT "0".
        const QString desCUIT = r.DESTINATARIO_CUIT.texto();
        // Every other recipient needs a valid CUIT.
        if (!(consumidorFinal && desCUIT == QLatin1String("0")) && !CUIT_OK(desCUIT))
            e << indice("Parametro: ", "DESTINATARIO_CUIT", i, "CUIT invalido");
        // When the recipient generates the request it must be the company itself; the emitter case
        // is tested the same way against ORIGEN_CUIT below.
        if (sujeto == QLatin1String("D") && desCUIT != empresa)
            e << QStringLiteral("No coiciden Parametro DESTINATARIO_CUIT[%1] y CUIT_EMPRESA (Destinatario generador)")
                     .arg(i);
        if (!consumidorFinal && r.DESTINATARIO_RAZON_SOCIAL.recortado().isEmpty())
            e << indice("Parametro ", "DESTINATARIO_RAZON_SOCIAL", i, "Valor invalido");
        // A consumer-final recipient may not be marked as holder.
        if (consumidorFinal && r.DESTINATARIO_TENEDOR != 0)
            e << indice("Parametro ", "DESTINATARIO_TENEDOR", i, "Valor invalido");
        const std::pair<const char *, const CampoCOT *> destino[] = {
            {"DESTINO_DOMICILIO_CALLE", &r.DESTINO_DOMICILIO_CALLE},
            {"DESTINO_DOMICILIO_CODIGOPOSTAL", &r.DESTINO_DOMICILIO_CODIGOPOSTAL},
            {"DESTINO_DOMICILIO_LOCALIDAD", &r.DESTINO_DOMICILIO_LOCALIDAD},
            {"DESTINO_DOMICILIO_PROVINCIA", &r.DESTINO_DOMICILIO_PROVINCIA}};
        for (const auto &[nombre, campo] : destino)
            if (campo->recortado().isEmpty())
                e << indice("Parametro ", nombre, i, "Valor invalido");
        const QString entrega = r.ENTREGA_DOMICILIO_ORIGEN.recortado();
        if (entrega != QLatin1String("SI") && entrega != QLatin1String("NO"))
            e << indice("Parametro ", "ENTREGA_DOMICILIO_ORIGEN", i, "Valor invalido");
        if (sujeto == QLatin1String("E") && r.ORIGEN_CUIT.texto() != empresa)
            e << QStringLiteral("No coiciden Parametro ORIGEN_CUIT[%1] y CUIT_EMPRESA (Emisor generador)").arg(i);
        if (r.ORIGEN_RAZON_SOCIAL.recortado().isEmpty())
            e << indice("Parametro ", "ORIGEN_RAZON_SOCIAL", i, "Valor invalido");
        if (r.EMISOR_TENEDOR != 0 && r.EMISOR_TENEDOR != 1)
            e << indice("Parametro: ", "EMISOR_TENEDOR", i, "Valor invalido");
        const std::pair<const char *, const CampoCOT *> origen[] = {
            {"ORIGEN_DOMICILIO_CALLE", &r.ORIGEN_DOMICILIO_CALLE},
            {"ORIGEN_DOMICILIO_LOCALIDAD", &r.ORIGEN_DOMICILIO_LOCALIDAD},
            {"ORIGEN_DOMICILIO_PROVINCIA", &r.ORIGEN_DOMICILIO_PROVINCIA}};
        for (const auto &[nombre, campo] : origen)
            if (campo->recortado().isEmpty())
                e << indice("Parametro ", nombre, i, "Valor invalido");
        const QString transportista = r.TRANSPORTISTA_CUIT.texto();
        if (!CUIT_OK(transportista))
            e << indice("Parametro: ", "TRANSPORTISTA_CUIT", i, "CUIT invalido");
        // A vehicle plate is required only when the carrier is not the company.
        if (transportista != empresa && r.PATENTE_VEHICULO.recortado().isEmpty())
            e << indice("Parametro ", "PATENTE_VEHICULO", i, "Valor invalido");
        // The amount may be empty only for an unfinished or returned product whose origin and
        // recipient share the same CUIT.
        if (r.IMPORTE.recortado().isEmpty() && !(r.PRODUCTO_NO_TERM_DEV != 0 && r.ORIGEN_CUIT.texto() == desCUIT))
            e << indice("Parametro ", "IMPORTE", i, "Valor invalido");
    }
    if (cot.productos.isEmpty())
        e << QStringLiteral("Datos: debe haber datos de al menos un producto");
    for (int k = 0; k < cot.productos.size(); ++k) {
        const TCOT_productos &p = cot.productos[k];
        const int i = k + 1;
        if (p.CODIGO_UNICO_PRODUCTO.recortado().isEmpty())
            e << indice("Parametro ", "CODIGO_UNICO_PRODUCTO", i, "Valor invalido");
        const QString unidad = p.ARBA_CODIGO_UNIDAD_MEDIDA.recortado();
        // The unit code is a single character from "1" to "7".
        if (unidad.size() != 1 || unidad[0] < QLatin1Char('1') || unidad[0] > QLatin1Char('7'))
            e << indice("Parametro ", "ARBA_CODIGO_UNIDAD_MEDIDA", i, "Valor invalido");
        const std::pair<const char *, const CampoCOT *> campos[] = {
            {"CANTIDAD", &p.CANTIDAD},
            {"PROPIO_CODIGO_PRODUCTO", &p.PROPIO_CODIGO_PRODUCTO},
            {"PROPIO_DESCRIPCION_PRODUCTO", &p.PROPIO_DESCRIPCION_PRODUCTO},
            {"PROPIO_DESCRIPCION_UNIDAD_MEDIDA", &p.PROPIO_DESCRIPCION_UNIDAD_MEDIDA},
            {"CANTIDAD_AJUSTADA", &p.CANTIDAD_AJUSTADA}};
        for (const auto &[nombre, campo] : campos)
            if (campo->recortado().isEmpty())
                e << indice("Parametro ", nombre, i, "Valor invalido");
    }
    // Only a zero count fails; it is not compared with the number of waybill records.
    if (cot.footer.CANTIDAD_TOTAL_REMITOS == 0)
        e << QStringLiteral("CANTIDAD_TOTAL_REMITOS - Valor invalido");
    // Each failure ends with CR LF, so an empty result means no rule failed.
    QString texto;
    for (const QString &l : e)
        texto += l + QStringLiteral("\r\n");
    return texto;
}

QByteArray textoCOT(const TCOT &cot)
{
    QByteArray out;
    // Each call writes one record: the fields joined by "|" and CR LF appended.
    auto linea = [&out](const QList<QByteArray> &campos) { out += campos.join(kSep) + kFinLinea; };
    // Integer fields are written as plain decimal text.
    auto n = [](qint32 v) { return QByteArray::number(v); };
    linea({"01", cot.header.CUIT_EMPRESA.bytes()});
    for (const TCOT_remito &r : cot.remito) {
        // The list order is the field order of the line; moving an entry shifts every later field.
        // The unique code is AFIP code, prefix and number run together with no separator, at most
        // 3 + 5 + 8 characters.
        linea({"02",
               r.FECHA_EMISION.bytes(),
               r.CODIGO_UNICO.CODIGO_AFIP.bytes() + r.CODIGO_UNICO.PREFIJO.bytes() + r.CODIGO_UNICO.NUMERO.bytes(),
               r.FECHA_SALIDA_TRANSPORTE.bytes(),
               r.HORA_SALIDA_TRANSPORTE.bytes(),
               r.SUJETO_GENERADOR.bytes(),
               n(r.DESTINATARIO_CONSUMIDOR_FINAL),
               r.DESTINATARIO_TIPO_DOCUMENTO.bytes(),
               r.DESTINATARIO_DOCUMENTO.bytes(),
               r.DESTINATARIO_CUIT.bytes(),
               r.DESTINATARIO_RAZON_SOCIAL.bytes(),
               n(r.DESTINATARIO_TENEDOR),
               r.DESTINO_DOMICILIO_CALLE.bytes(),
               r.DESTINO_DOMICILIO_NUMERO.bytes(),
               r.DESTINO_DOMICILIO_COMPLE.bytes(),
               r.DESTINO_DOMICILIO_PISO.bytes(),
               r.DESTINO_DOMICILIO_DTO.bytes(),
               r.DESTINO_DOMICILIO_BARRIO.bytes(),
               r.DESTINO_DOMICILIO_CODIGOPOSTAL.bytes(),
               r.DESTINO_DOMICILIO_LOCALIDAD.bytes(),
               r.DESTINO_DOMICILIO_PROVINCIA.bytes(),
               r.PROPIO_DESTINO_DOMICILIO_CODIGO.bytes(),
               r.ENTREGA_DOMICILIO_ORIGEN.bytes(),
               r.ORIGEN_CUIT.bytes(),
               r.ORIGEN_RAZON_SOCIAL.bytes(),
               n(r.EMISOR_TENEDOR),
               r.ORIGEN_DOMICILIO_CALLE.bytes(),
               r.ORIGEN_DOMICILIO_NUMERO.bytes(),
               r.ORIGEN_DOMICILIO_COMPLE.bytes(),
               r.ORIGEN_DOMICILIO_PISO.bytes(),
               r.ORIGEN_DOMICILIO_DTO.bytes(),
               r.ORIGEN_DOMICILIO_BARRIO.bytes(),
               r.ORIGEN_DOMICILIO_CODIGOPOSTAL.bytes(),
               r.ORIGEN_DOMICILIO_LOCALIDAD.bytes(),
               r.ORIGEN_DOMICILIO_PROVINCIA.bytes(),
               r.TRANSPORTISTA_CUIT.bytes(),
               r.TIPO_RECORRIDO.bytes(),
               r.RECORRIDO_LOCALIDAD.bytes(),
               r.RECORRIDO_CALLE.bytes(),
               r.RECORRIDO_RUTA.bytes(),
               r.PATENTE_VEHICULO.bytes(),
               r.PATENTE_ACOPLADO.bytes(),
               n(r.PRODUCTO_NO_TERM_DEV),
               r.IMPORTE.bytes()});
    }
    // One 03 line per product, after all waybill lines.
    for (const TCOT_productos &p : cot.productos)
        linea({"03", p.CODIGO_UNICO_PRODUCTO.bytes(), p.ARBA_CODIGO_UNIDAD_MEDIDA.bytes(), p.CANTIDAD.bytes(),
               p.PROPIO_CODIGO_PRODUCTO.bytes(), p.PROPIO_DESCRIPCION_PRODUCTO.bytes(),
               p.PROPIO_DESCRIPCION_UNIDAD_MEDIDA.bytes(), p.CANTIDAD_AJUSTADA.bytes()});
    // The footer closes the file with the waybill count.
    linea({"04", n(cot.footer.CANTIDAD_TOTAL_REMITOS)});
    return out;
}

QString nombreArchivoCOT(const TCOT &cot, const QDate &hoy)
{
    if (cot.remito.isEmpty())
        return {};
    bool ok = false;
    // Only the first six characters of the number are used: "00012345" gives "000123", read as 123
    // and padded back to six digits.
    const int secuencia = cot.remito.first().CODIGO_UNICO.NUMERO.texto().left(6).toInt(&ok);
    // A number whose leading part is not an integer, or is negative, gives no name.
    if (!ok || secuencia < 0)
        return {};
    return QStringLiteral("TB_") + cot.header.CUIT_EMPRESA.texto() + QStringLiteral("_000000_") +
           hoy.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
           QStringLiteral("%1").arg(secuencia, 6, 10, QLatin1Char('0')) + QStringLiteral(".txt");
}

QString importeCOT(double importe)
{
    return QString::number(importe, 'f', 2).remove(QLatin1Char('.')).remove(QLatin1Char(','));
}

} // namespace tolvex
