/*
 * Turns a waybill's data and the user's options into a COT request, sends it to the agency, and
 * settles the outcome in the local record of agency sends. butCotClick checks the inputs and asks
 * for confirmation. PreparaCOT validates the built TCOT and derives the file text, name and
 * password. ObtieneCOT writes the file to TEMP, handles earlier requests still pending for the
 * waybill, records the new one, uploads it and reads the answer. The record is closed only when
 * the outcome is known; otherwise it stays pending, so the waybill is not sent again without a
 * check.
 */
#include "cot/solicitudcot.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/prompts.h"
#include "base/tlsconfig.h"
#include "cot/enviocot.h"
#include "cot/respuestacot.h"
#include "store/db.h"
#include "store/enviosagencia.h"
#include "store/td.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace tolvex
{

namespace
{

const QString kNoPosible = QStringLiteral(" No es posible tramitar el COT.");
const QString kAgenciaCOT = QStringLiteral("COT");

bool soloDigitos(const QString &s)
{
    // An empty string counts as all digits.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// An invalid date gives an empty string.
QString yyyymmdd(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); }

} // namespace

std::optional<OpcionesCOT> opcionesDesdeArchivoCOT(const QString &archivo)
{
    // Any line ending is accepted. Only the second line is read, and it must start with "02". If
    // it does not, or has fewer than 44 fields, no options are returned.
    const QStringList lineas = archivo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lineas.size() < 2 || !lineas[1].startsWith(QLatin1String("02")))
        return std::nullopt;
    const QStringList f = lineas[1].split(QLatin1Char('|'));
    if (f.size() < 44)
        return std::nullopt;
    // Field n follows the n-th separator.
    OpcionesCOT o;
    o.consumidorFinal = f[6].startsWith(QLatin1Char('1'));
    o.destinatarioTenedor = f[11].startsWith(QLatin1Char('1'));
    o.entregaOrigen = f[22].left(2) == QLatin1String("SI");
    o.emisorTenedor = f[25].startsWith(QLatin1Char('1'));
    o.productoNoTerminado = f[42].startsWith(QLatin1Char('1'));
    // The field holds the amount in cents. It is padded to three digits so there is always a units
    // digit: "5" becomes "0,05" and "12345" becomes "123,45".
    QString cents = f[43].trimmed();
    while (cents.size() < 3)
        cents.prepend(QLatin1Char('0'));
    o.importe = cents.left(cents.size() - 2) + QLatin1Char(',') + cents.right(2);
    return o;
}

std::optional<double> leerImporteCOT(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString t = texto.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    QString s = t;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

TCOT armarTCOT(const DatosCOT &d, const OpcionesCOT &o, double importe)
{
    TCOT c;
    c.header.CUIT_EMPRESA = LimpiaCUIT(d.EmisorCUIT);
    TCOT_remito r;
    const QString fecha = yyyymmdd(d.CPCarga);
    r.FECHA_EMISION = fecha;
    r.CODIGO_UNICO.CODIGO_AFIP = QStringLiteral("074");
    const QString &n = d.CPNumero;
    // Both waybill lengths give a five-character PREFIJO and an eight-character NUMERO.
    // "000100001234" and "0000100001234" both give "00001" and "00001234".
    if (n.size() == 12) {
        r.CODIGO_UNICO.PREFIJO = QLatin1Char('0') + n.left(4);
        r.CODIGO_UNICO.NUMERO = n.mid(4, 8);
    } else {
        r.CODIGO_UNICO.PREFIJO = n.left(5);
        r.CODIGO_UNICO.NUMERO = n.mid(5, 8);
    }
    // The departure date is the loading date as well, and the departure hour is left empty.
    r.FECHA_SALIDA_TRANSPORTE = fecha;
    r.HORA_SALIDA_TRANSPORTE = QString();
    r.SUJETO_GENERADOR = QStringLiteral("E");
    const QString blanco = QStringLiteral(" ");
    // For a final consumer the recipient is sent as type DNI with CUIT "0" and a blank name. It is
    // never marked as holder, whatever destinatarioTenedor says. Otherwise the CUIT and name come
    // from the waybill.
    r.DESTINATARIO_CONSUMIDOR_FINAL = o.consumidorFinal ? 1 : 0;
    r.DESTINATARIO_TIPO_DOCUMENTO = o.consumidorFinal ? QStringLiteral("DNI") : blanco;
    r.DESTINATARIO_DOCUMENTO = blanco;
    r.DESTINATARIO_CUIT = o.consumidorFinal ? QStringLiteral("0") : LimpiaCUIT(d.DestinatarioCUIT);
    r.DESTINATARIO_RAZON_SOCIAL = o.consumidorFinal ? blanco : d.Destinatario;
    r.DESTINATARIO_TENEDOR = !o.consumidorFinal && o.destinatarioTenedor ? 1 : 0;
    r.DESTINO_DOMICILIO_CALLE = d.DestinoDireccion;
    r.DESTINO_DOMICILIO_NUMERO = blanco;
    r.DESTINO_DOMICILIO_COMPLE = QStringLiteral("S/N");
    r.DESTINO_DOMICILIO_PISO = blanco;
    r.DESTINO_DOMICILIO_DTO = blanco;
    r.DESTINO_DOMICILIO_BARRIO = blanco;
    r.DESTINO_DOMICILIO_CODIGOPOSTAL = d.DestinoCP;
    r.DESTINO_DOMICILIO_LOCALIDAD = d.DestinoLocalidad;
    r.DESTINO_DOMICILIO_PROVINCIA = d.DestinoProvinciaARBAID;
    r.PROPIO_DESTINO_DOMICILIO_CODIGO = blanco;
    r.ENTREGA_DOMICILIO_ORIGEN = o.entregaOrigen ? QStringLiteral("SI") : QStringLiteral("NO");
    r.ORIGEN_CUIT = LimpiaCUIT(d.EmisorCUIT);
    // Hyphens are removed before the name is cut to 50 characters.
    r.ORIGEN_RAZON_SOCIAL = QString(d.Emisor).remove(QLatin1Char('-')).left(50);
    r.EMISOR_TENEDOR = o.emisorTenedor ? 1 : 0;
    r.ORIGEN_DOMICILIO_CALLE = d.OrigenDireccion;
    r.ORIGEN_DOMICILIO_NUMERO = blanco;
    r.ORIGEN_DOMICILIO_COMPLE = QStringLiteral("S/N");
    r.ORIGEN_DOMICILIO_PISO = blanco;
    r.ORIGEN_DOMICILIO_DTO = blanco;
    r.ORIGEN_DOMICILIO_BARRIO = blanco;
    r.ORIGEN_DOMICILIO_CODIGOPOSTAL = d.OrigenCP;
    r.ORIGEN_DOMICILIO_LOCALIDAD = d.OrigenLocalidad;
    r.ORIGEN_DOMICILIO_PROVINCIA = d.OrigenProvinciaARBAID;
    r.TRANSPORTISTA_CUIT = LimpiaCUIT(d.TransportistaCUIT);
    r.PATENTE_VEHICULO = d.CPCamion;
    r.PATENTE_ACOPLADO = d.CPAcoplado;
    r.PRODUCTO_NO_TERM_DEV = o.productoNoTerminado ? 1 : 0;
    r.IMPORTE = importeCOT(importe);
    c.remito.append(r);

    TCOT_productos p;
    p.CODIGO_UNICO_PRODUCTO = d.GranoARBAID;
    p.ARBA_CODIGO_UNIDAD_MEDIDA = QStringLiteral("1");
    // The weight fills both CANTIDAD and CANTIDAD_AJUSTADA with the same text.
    const QString cantidad = importeCOT(d.CPPeso);
    p.CANTIDAD = cantidad;
    p.PROPIO_CODIGO_PRODUCTO = d.GranoARBAID;
    p.PROPIO_DESCRIPCION_PRODUCTO = d.Grano;
    p.PROPIO_DESCRIPCION_UNIDAD_MEDIDA = QStringLiteral("Kilogramos");
    p.CANTIDAD_AJUSTADA = cantidad;
    c.productos.append(p);
    // Each request carries exactly one waybill and one product.
    c.footer.CANTIDAD_TOTAL_REMITOS = 1;
    return c;
}

// traza may be null. When it is set, ObtieneCOT appends the upload's description and its raw
// answer to it.
SolicitudCOT::SolicitudCOT(AppContext &ctx, QStringList *traza) : ctx_(ctx), traza_(traza) {}

// Shows the text with no icon and returns a result carrying only that message, with every other
// field left at its default.
ResultadoCOT SolicitudCOT::negado(const QString &texto)
{
    ctx_.prompts->message(QStringLiteral("Tolvex"), texto, Icon::None);
    ResultadoCOT r;
    r.mensaje = texto;
    return r;
}

ResultadoCOT SolicitudCOT::butCotClick(const DatosCOT &d, const OpcionesCOT &o)
{
    // The checks up to the confirmation run before the user is asked, and each one refuses with a
    // message naming the problem. The waybill-number checks after the confirmation run under the
    // busy cursor.
    if (d.DestinoCP.trimmed().isEmpty())
        return negado(QStringLiteral("La localidad de destino no tiene cargado el código postal.") + kNoPosible);
    if (d.OrigenCP.trimmed().isEmpty())
        return negado(QStringLiteral("La localidad de origen no tiene cargado el código postal.") + kNoPosible);
    if (d.GranoARBAID.trimmed().isEmpty())
        return negado(QStringLiteral("El producto (grano/especie) seleccionado no tiene asignado código ARBA.") +
                      kNoPosible);
    // Amounts and CUITs are read as numbers below: anything else is refused here, by name.
    const std::optional<double> importe = leerImporteCOT(o.importe);
    if (!importe)
        return negado(QStringLiteral("El importe ingresado (%1) no es un número válido.").arg(o.importe.trimmed()) +
                      kNoPosible);
    const std::pair<QString, QString> cuits[] = {
        {QStringLiteral("del emisor"), d.EmisorCUIT},
        {QStringLiteral("del destinatario"), o.consumidorFinal ? QString() : d.DestinatarioCUIT},
        {QStringLiteral("del transportista"), d.TransportistaCUIT}};
    // Each CUIT must be digits only after LimpiaCUIT. For a final consumer the recipient's entry
    // is an empty string, which passes, because that CUIT is not sent.
    for (const auto &[quien, cuit] : cuits)
        if (!soloDigitos(LimpiaCUIT(cuit)))
            return negado(QStringLiteral("El CUIT %1 (%2) contiene caracteres que no son números.").arg(quien, cuit) +
                          kNoPosible);
    // The limit includes 5000 itself: an amount of exactly 5000 already requires the recipient's
    // CUIT and name.
    if (o.consumidorFinal && *importe >= 5000 && (d.DestinatarioCUIT.trimmed().isEmpty() || d.Destinatario.isEmpty()))
        return negado(QStringLiteral("Para importe mayor a $5000 y destinatario consumidor final debe informar CUIT y "
                                     "razón social del mismo.") +
                      kNoPosible);
    if (!ctx_.prompts->askYesNo(QStringLiteral("Atención"), QStringLiteral("¿Confirma la operación?"), Icon::Warning))
        return negado(QStringLiteral("Pedido cancelado."));

    // busy lives until this function returns, so it covers the preparation and the upload reached
    // through PreparaCOT.
    BusyCursor busy(*ctx_.prompts);
    // Only 12 or 13 characters are accepted, the two forms armarTCOT splits into prefix and
    // number.
    if (d.CPNumero.size() != 12 && d.CPNumero.size() != 13)
        return negado(
            QStringLiteral("El largo del número de carta de porte es incorrecto (%1).").arg(d.CPNumero.size()) +
            kNoPosible);
    if (!soloDigitos(d.CPNumero))
        return negado(
            QStringLiteral("El número de carta de porte (%1) contiene caracteres que no son números.").arg(d.CPNumero) +
            kNoPosible);
    return PreparaCOT(armarTCOT(d, o, *importe), d);
}

ResultadoCOT SolicitudCOT::PreparaCOT(const TCOT &cot, const DatosCOT &d)
{
    // One date serves both validation and the file name, so they agree even if the day changes
    // between the calls. When errors are found, nothing is written, recorded or sent.
    const QDate hoy = QDate::currentDate();
    const QString errores = validarCOT(cot, hoy);
    if (!errores.isEmpty()) {
        ResultadoCOT r;
        r.mensaje = QStringLiteral("NO se ha podido solicitar COT por los siguientes errores:\r\n\r\n") + errores;
        ctx_.prompts->message(QStringLiteral("Atención"), r.mensaje, Icon::Error);
        return r;
    }
    const QByteArray texto = textoCOT(cot);
    const QString nombre = nombreArchivoCOT(cot, hoy);
    // The password is looked up by d.titularId. The user name sent is the company CUIT from the
    // built header.
    const QString clave = claveCOTARBA(ctx_.td->db(), d.titularId);
    return ObtieneCOT(urlCOT(ctx_.config), cot.header.CUIT_EMPRESA.texto(), clave, nombre, texto, d.cpid);
}

ResultadoCOT SolicitudCOT::ObtieneCOT(const QString &url, const QString &usuario, const QString &clave,
                                      const QString &nombreArchivo, const QByteArray &texto, qint64 cpid)
{
    Td &td = *ctx_.td;
    Prompts &p = *ctx_.prompts;
    ResultadoCOT res;
    // 1. The file is kept in TEMP under its name, as it was sent.
    ultimoArchivo_ = ctx_.folders.temp + nombreArchivo;
    QSaveFile f(ultimoArchivo_);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit()) {
        res.mensaje = QStringLiteral("No se pudo escribir el archivo %1.").arg(ultimoArchivo_) + kNoPosible;
        p.message(QStringLiteral("Atención"), res.mensaje, Icon::Error);
        return res;
    }

    // A request whose outcome ARBA never told is not sent again unless the user has checked it
    // there (ARBA offers no query the program could ask).
    Db &db = td.db();
    // Each pending COT record for this waybill is asked about in turn. A No returns Pendiente with
    // nothing sent. A Yes closes that record as not granted and moves to the next one, so the new
    // request goes out only after every earlier one is confirmed.
    for (const EnvioAgencia &pend : envios::pendientes(db, kAgenciaCOT)) {
        if (pend.cpID != cpid)
            continue;
        const QString aviso =
            QStringLiteral("El pedido de COT de esta carta de porte (archivo %1, enviado el %2) "
                           "quedó pendiente: no se sabe si ARBA lo otorgó.")
                .arg(pend.referencia,
                     pend.fecha.toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        if (!p.askYesNo(QStringLiteral("Atención"),
                        aviso + QStringLiteral("\r\n¿Verificó en el sitio de ARBA que ese pedido NO tiene COT y desea "
                                               "enviar uno nuevo?"),
                        Icon::Warning)) {
            res.estado = ResultadoCOT::Estado::Pendiente;
            res.mensaje = aviso + QStringLiteral("\r\nConsulte en el sitio de ARBA si ese archivo tiene COT antes de "
                                                 "pedirlo otra vez.");
            p.message(QStringLiteral("Atención"), res.mensaje, Icon::Warning);
            return res;
        }
        envios::cerrarAparte(db, pend.id, kEnvioNoOtorgado,
                             QStringLiteral("El usuario verificó en ARBA que no fue otorgado"));
    }
    // Recorded before it leaves.
    EnvioAgencia reg0;
    reg0.agencia = kAgenciaCOT;
    reg0.operacion = QStringLiteral("presentarRemitos");
    reg0.referencia = nombreArchivo;
    reg0.cpID = cpid;
    reg0.resumen = QStringLiteral("Pedido de COT del archivo ") + nombreArchivo;
    qint64 registro = -1;
    // Registering before the upload means a crash or a lost answer still leaves a pending record.
    // If registering fails, nothing is sent.
    try {
        registro = envios::registrar(db, reg0);
    } catch (const DbError &err) {
        res.mensaje = QStringLiteral("No se pudo registrar el pedido antes de enviarlo: ") + err.message() + kNoPosible;
        p.message(QStringLiteral("Atención"), res.mensaje, Icon::Error);
        return res;
    }
    // The outcome is unknown: the record stays pending and the user is told what to do.
    const auto pendiente = [&](const QString &motivo) {
        res.estado = ResultadoCOT::Estado::Pendiente;
        res.mensaje = motivo + QStringLiteral("\r\nNo se sabe si ARBA otorgó el COT del archivo ") + nombreArchivo +
                      QStringLiteral(": quedó pendiente. Consulte en el sitio de ARBA si tiene COT antes de pedirlo "
                                     "otra vez.");
        p.message(QStringLiteral("Atención"), res.mensaje, Icon::Warning);
        return res;
    };

    // 2-3. The upload.
    EnvioCOT e;
    e.url = url;
    e.usuario = usuario;
    e.clave = clave;
    e.nombreArchivo = nombreArchivo;
    e.archivo = texto;
    e.segundos = segundosCOT(ctx_.config);
    e.tls = tlsConfiguration(ctx_.config);
    const ResultadoEnvioCOT envio = enviarCOT(e);
    // The trace gets the raw answer read as Latin-1, or the failure text when no bytes came back.
    if (traza_)
        *traza_ << QStringLiteral("tmpCMD") << descripcionEnvioCOT(e, ultimoArchivo_) << QStringLiteral("resultado")
                << (envio.respuesta.isEmpty() ? envio.falla : QString::fromLatin1(envio.respuesta));
    // Refused before sending, or an answer too large to read: said as it is, never as a bad password.
    if (envio.noEnviado) {
        // The record is closed as not sent because the agency never received the file, so a later
        // request is not held back by it.
        envios::cerrarAparte(db, registro, kEnvioNoEnviado, envio.falla);
        res.mensaje = envio.falla;
        p.message(QStringLiteral("Atención"), res.mensaje, Icon::Error);
        td.GuardaLog(res.mensaje);
        return res;
    }
    // The file reached ARBA and an answer came: what it says is unknown until looked at.
    if (envio.excedida) {
        td.GuardaLog(envio.falla);
        return pendiente(envio.falla);
    }

    const RespuestaCOT r = leerRespuestaCOT(envio.respuesta);
    res.mensaje = mensajeRespuestaCOT(r);
    switch (r.tipo) {
    case RespuestaCOT::Tipo::Vacia:
        // 4. Nothing came back.
        td.GuardaLog(QStringLiteral("Error de acceso a ARBA - (USUARIO / CLAVE / CONEXION)") +
                     (envio.falla.isEmpty() ? QString() : QStringLiteral("\r\n") + envio.falla));
        // An empty answer is settled as not sent only when the request is known not to have
        // arrived. Otherwise it may have been granted, so it stays pending.
        if (!envio.noLlego)
            return pendiente(QStringLiteral("ARBA no respondió al pedido de COT."));
        envios::cerrarAparte(db, registro, kEnvioNoEnviado, envio.falla);
        res.mensaje += QStringLiteral("\r\nEl pedido no llegó a ARBA: puede intentarlo nuevamente.");
        p.message(QStringLiteral("Tolvex"), res.mensaje, Icon::None);
        return res;
    case RespuestaCOT::Tipo::NoXML:
    case RespuestaCOT::Tipo::Invalida:
        td.GuardaLog(res.mensaje);
        // An unreadable answer may still hide a grant, so it is logged and left pending.
        return pendiente(res.mensaje);
    case RespuestaCOT::Tipo::TBError:
    case RespuestaCOT::Tipo::Rechazado:
        // 5-6. Refused: two log entries, then the box.
        envios::cerrarAparte(db, registro, kEnvioRechazado, res.mensaje);
        res.estado = ResultadoCOT::Estado::NoOtorgado;
        td.GuardaLog(res.mensaje);
        // The second log entry keeps the file name, the text sent and the refusal together.
        td.GuardaLog(nombreArchivo + QStringLiteral("\r\n") + QString::fromLatin1(texto) + QStringLiteral("\r\n") +
                     res.mensaje);
        p.message(QStringLiteral("Atención"), res.mensaje, Icon::Information);
        return res;
    case RespuestaCOT::Tipo::Otorgado:
        break;
    }

    // The answer must be for the file sent; nothing is stored from one for another.
    static const QRegularExpression archivoRespuesta(QStringLiteral("<nombreArchivo>\\s*([^<]*?)\\s*</nombreArchivo>"));
    const QString otroArchivo = archivoRespuesta.match(r.xmlComprobante).captured(1);
    if (!otroArchivo.isEmpty() && otroArchivo != nombreArchivo) {
        td.GuardaLog(r.xmlComprobante);
        return pendiente(QStringLiteral("La respuesta de ARBA es para el archivo ") + otroArchivo +
                         QStringLiteral(" y no para el enviado: no se guardó nada de ella."));
    }

    // 7. Granted: the row, the waybill's link to it and the record settled together.
    res.estado = ResultadoCOT::Estado::Otorgado;
    // The codes are set before storing, so the user still gets them if the database write below
    // fails.
    res.comprobante = valoresFrCOTOtorgado(r.numeroUnico, r.numeroComprobante, r.codigoIntegridad, r.cot);
    RegistroCOT reg;
    reg.cpid = cpid;
    reg.nombreArchivo = nombreArchivo;
    reg.archivo = QString::fromLatin1(texto);
    reg.comprobante = r.numeroComprobante;
    reg.hash = r.codigoIntegridad;
    reg.xmlRespuesta = r.xmlComprobante;
    reg.cot = r.cot;
    try {
        // guardarCOTOtorgado receives the pending record's id, and the id it returns becomes
        // registroId.
        res.registroId = guardarCOTOtorgado(td.db(), reg, registro);
    } catch (const DbError &err) {
        // ARBA has granted it: the user must still see the codes, and the answer is kept in the log.
        // The record stays pending: the waybill is not sent for another COT without a check.
        td.GuardaLog(res.mensaje + QStringLiteral("\r\n") + r.xmlComprobante);
        res.mensaje += QStringLiteral("\r\nNo se pudo registrar el COT en la base de datos: ") + err.message() +
                       QStringLiteral("\r\nAnote los datos del comprobante.");
    }
    // 8.
    p.message(QStringLiteral("Atención"), res.mensaje, Icon::Information);
    return res;
}

} // namespace tolvex
