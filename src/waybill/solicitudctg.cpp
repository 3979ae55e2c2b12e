/*
 * Asks the agency for a trip's CTG from the waybill editor's values and stores the grant.
 * solicitarCTG runs the steps in order: number, holder and signature, expiry, required data, both
 * localities (fixing stored places that lack an agency code), grain, sender and broker questions,
 * hours and turn, confirmation, ticket, trace, request. It ends by writing the grant into v and
 * ctx.editor and saving. PedirCTG sends the DatosPedidoCTG that armarSolicitudCTG turns into the
 * request. It records the exchange through EscrituraCTG, renews a refused ticket at most once, and
 * looks a lost answer up by waybill instead of sending it again. The earlier form model (anterior)
 * skips the expiry check, the trace and the save.
 */
#include "waybill/solicitudctg.h"

#include "afip/soap.h"
#include "afip/tra.h"
#include "afip/wsaa.h"
#include "base/prompts.h"
#include "ctg/ctgservicio.h"
#include "ctg/ctgxml.h"
#include "ctg/escrituractg.h"
#include "store/td.h"
#include "tables/verificacuit.h"
#include "waybill/editorcp.h"
#include "waybill/grabarcp.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace tolvex
{

namespace
{

const QString kAtencion = QStringLiteral("Atención");
const QString kError = QStringLiteral("Error");
// Line break used in every message and trace text built here.
const QString kSalto = QStringLiteral("\r\n");

// digitosCUIT's result read as a number; toLongLong gives 0 when that text is empty or not a
// number, so an absent CUIT is sent as 0.
qint64 numeroCUIT(const QString &cuit) { return digitosCUIT(cuit).toLongLong(); }

// A whole number typed in a box: thousands dots and blanks ignored, decimals rounded.
qint64 entero(const QString &texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char(' '));
    bool ok = false;
    // A copy loses the dots, so t keeps them for the locale parse below, where they are group
    // separators.
    qint64 n = QString(t).remove(QLatin1Char('.')).toLongLong(&ok);
    if (ok)
        return n;
    const double d = QLocale().toDouble(t, &ok);
    if (ok)
        return qRound64(d);
    const double e = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? qRound64(e) : 0;
}

// codigoAFIP 0 means the locality was not found or has no agency code; callers test for exactly
// that.
struct Localidad {
    qint64 codigoAFIP = 0;
    QVariant provincia; // LocalidadProvinciaID (the province's agency code)
};

Localidad localidadDe(Db &db, const QVariant &localidadID)
{
    Localidad l;
    // No locality chosen: the empty Localidad, code 0 and province null.
    if (!localidadID.isValid() || localidadID.isNull())
        return l;
    const Rows r =
        db.query(QStringLiteral("SELECT LocalidadAFIPID, LocalidadProvinciaID FROM Localidades WHERE LocalidadID=?"),
                 {localidadID});
    if (r.isEmpty())
        return l;
    l.codigoAFIP = r.rows[0][0].toLongLong();
    l.provincia = r.rows[0][1];
    return l;
}

// The rate as decimalATexto writes it; when the locale's decimal point is not '.', the '.' is
// replaced by a comma for display in the editor.
QString textoTarifa(double d)
{
    QString t = ctg::decimalATexto(d);
    if (QLocale().decimalPoint() != QStringLiteral("."))
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

} // namespace

// The positions assume four-digit years joined by one character; a shorter text yields shorter or
// empty parts, since mid past the end gives an empty string.
QString codigoCosechaCTG(const QString &cosecha) { return cosecha.mid(2, 2) + cosecha.mid(7, 2); }

ctg::datosSolicitarCTGInicialType armarSolicitudCTG(const DatosPedidoCTG &d)
{
    ctg::datosSolicitarCTGInicialType r;
    // A number with anything but digits and surrounding blanks reads as 0.
    r.cartaPorte = d.cartaPorte.trimmed().toLongLong();
    r.codigoEspecie = qint32(d.codigoEspecie);
    // Sender fields are filled only when the user chose to include the sender. The producer flag
    // is sent only when the sender is not the exchanger: "S" if declared producer, else "N" if the
    // editor's switch is on, else left unset.
    if (d.incluirRemitente) {
        r.cuitCanjeador = numeroCUIT(d.cuitCanjeador);
        r.remitenteComercialComoCanjeador = d.canjeador ? QStringLiteral("S") : QStringLiteral("N");
        if (!d.canjeador && d.productor)
            r.remitenteComercialcomoProductor = QStringLiteral("S");
        else if (!d.canjeador && d.productorNo)
            r.remitenteComercialcomoProductor = QStringLiteral("N");
    }
    r.cuitDestino = numeroCUIT(d.cuitDestino);
    r.cuitDestinatario = numeroCUIT(d.cuitDestinatario);
    r.codigoLocalidadOrigen = qint32(d.localidadOrigen);
    r.codigoLocalidadDestino = qint32(d.localidadDestino);
    r.codigoCosecha = d.codigoCosecha;
    r.pesoNeto = d.pesoNeto;
    r.cuitTransportista = numeroCUIT(d.cuitTransportista);
    r.cantHoras = d.horas;
    r.patente = d.patente;
    // A negative distance is sent as 0, e.g. -5 becomes 0.
    r.kmARecorrer = quint32(qMax<qint64>(0, d.km));
    // Broker and turn stay unset when empty, so the request leaves them out rather than sending 0
    // or blank.
    if (!d.cuitCorredor.isEmpty())
        r.cuitCorredor = numeroCUIT(d.cuitCorredor);
    if (!d.turno.isEmpty())
        r.turno = d.turno;
    r.patenteOpcionalUno = QString();
    r.patenteOpcionalDos = QString();
    return r;
}

QString mensajeRechazoCTG(const ctg::solicitarCTGReturnType &r)
{
    // Heading, the agency's observation, then each error on its own line, then each control as
    // "tipo : descripcion".
    QString t = QStringLiteral("Se ha producido un inconveniente obteniendo el CTG") + kSalto + r.observacion + kSalto;
    for (const QString &e : r.arrayErrores)
        t += e + kSalto;
    if (r.datosSolicitarCTGResponse.arrayControles)
        for (const ctg::controlType &c : *r.datosSolicitarCTGResponse.arrayControles)
            t += c.tipo + QStringLiteral(" : ") + c.descripcion;
    return ctg::conSaltos(t);
}

// An answer's text in the encoding its declaration names (the agency answers in UTF-8 or
// ISO-8859-1).
static QString textoXml(const QByteArray &xml)
{
    // Only the XML declaration is inspected, lowercased. Without "?>", indexOf gives -1 and
    // left(0) an empty header, so the text is read as UTF-8. Windows-1252 is read as Latin-1.
    const QByteArray cabecera = xml.left(xml.indexOf("?>") + 1).toLower();
    if (cabecera.contains("iso-8859-1") || cabecera.contains("windows-1252"))
        return QString::fromLatin1(xml);
    return QString::fromUtf8(xml);
}

QString firmaEnmascarada(const QString &sign)
{
    // Short signs are hidden entirely. A 300-character sign shows its first six characters then
    // "... (300 caracteres)".
    if (sign.size() <= 8)
        return QStringLiteral("****");
    return sign.left(6) + QStringLiteral("... (") + QString::number(sign.size()) + QStringLiteral(" caracteres)");
}

ctg::solicitarCTGReturnType PedirCTG(AppContext &ctx, Ticket &ticket, const DatosPedidoCTG &d, QString *rechazo,
                                     const std::function<void(const QString &)> &traza, const QString &titularCUIT,
                                     const QString &firma)
{
    ctg::solicitarCTGReturnType r;
    // The waybill number with every non-digit removed, used for the record, the look-up and the
    // messages.
    const QString numero = QString(d.cartaPorte).remove(QRegularExpression(QStringLiteral("\\D")));
    // Recorded before it leaves; an unknown outcome is looked up by waybill, never re-sent. A ticket
    // the agency refused is a refusal: the request is sent once more with a new ticket.
    ctg::EscrituraCTG registro(ctx.td->db(), QStringLiteral("solicitarCTGInicial"),
                               QStringLiteral("Carta de porte ") + numero,
                               QStringLiteral("Pedido de CTG de la carta de porte ") + numero);
    // renovable is true only on the first pass and only with a holder CUIT, then false, so the
    // request goes out at most twice.
    for (bool renovable = !titularCUIT.isEmpty();; renovable = false) {
        // Set when this pass's failure was a ticket refusal, either as a fault or as an error
        // inside a normal answer.
        std::optional<SoapFault> ticketRechazadoPor;
        {
            // The busy pointer is scoped to the send, so it is gone before a new ticket is asked
            // for under its own.
            BusyCursor busy(*ctx.prompts);
            ctg::solicitarCTGInicialRequestType pedido;
            pedido.auth = ctg::autenticacion(ticket.token, ticket.sign, ticket.cuitRepresentado);
            pedido.datosSolicitarCTGInicial = armarSolicitudCTG(d);
            ctg::CTGServicePortType cliente(ctx.config);
            // The exchange goes to the trace as sent (sign masked by the client) and as received,
            // also when the call fails.
            auto trazarSoap = [&] {
                if (!traza)
                    return;
                traza(QStringLiteral("XML enviado:"));
                traza(QString::fromUtf8(cliente.ultimoPedido));
                if (!cliente.ultimaRespuesta.isEmpty()) {
                    traza(QStringLiteral("XML recibido:"));
                    traza(textoXml(cliente.ultimaRespuesta));
                }
            };
            try {
                r = cliente.solicitarCTGInicial(pedido);
            } catch (const SoapFault &f) {
                trazarSoap();
                // A fault not about the ticket, or any fault on the second pass, is recorded as
                // failed and thrown with the record's text.
                if (!renovable || !ticketRechazado(f.message()))
                    throw Error(registro.fallo(f));
                ticketRechazadoPor = f;
            } catch (const Error &e) {
                trazarSoap();
                // Every other error is recorded. Only SinRespuesta (sent, answer lost) goes on to
                // the look-up; the rest are thrown.
                QString texto = registro.fallo(e);
                if (!dynamic_cast<const SinRespuesta *>(&e))
                    throw Error(texto);
                // Looks the waybill up with the same credentials, for emissions from yesterday on.
                ctg::consultarCTGRequestType q;
                q.auth = pedido.auth;
                q.consultarCTGDatos.cartaPorte = numero.toLongLong();
                q.consultarCTGDatos.fechaEmisionDesde =
                    QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
                try {
                    const ctg::consultarCTGReturnType c = cliente.consultarCTG(q);
                    for (const ctg::datosConsultarCTGType &x : c.arrayDatosConsultarCTG) {
                        // Only an entry for this number with a positive CTG counts as granted.
                        if (x.cartaPorte.toLongLong() != numero.toLongLong() || x.ctg.toLongLong() <= 0)
                            continue;
                        // Granted: taken as the answer, with what the look-up tells.
                        registro.consultada(QStringLiteral("CTG ") + x.ctg + QStringLiteral(", estado ") + x.estado,
                                            false);
                        // The grant is rebuilt from the look-up: only the CTG and emission date
                        // are filled, so vigencia and rate stay empty. It returns here, past
                        // registro.hecha, since consultada already recorded it.
                        ctg::datosSolicitarCTGType g;
                        g.ctg = x.ctg.toLongLong();
                        g.fechaEmision = x.fechaSolicitud;
                        r.datosSolicitarCTGResponse.datosSolicitarCTG = g;
                        return r;
                    }
                    // Look-up errors are thrown inside this try, so the catch below reports them
                    // as a failed look-up.
                    if (!c.arrayErrores.isEmpty())
                        throw Error(ctg::conSaltos(c.arrayErrores.join(QStringLiteral("\r\n"))));
                    // The agency has no CTG for it: recorded, and the user is told it may be asked
                    // for again.
                    registro.consultada(QStringLiteral("La AFIP no tiene CTG para la carta de porte"), true);
                    texto = e.message() + QStringLiteral("\r\nLa AFIP no tiene un CTG para la carta de porte ") +
                            numero + QStringLiteral(": no fue otorgado. Puede pedirlo nuevamente.");
                } catch (const Error &c) {
                    // Outcome unknown: the user is told not to ask again until it is known.
                    texto += QStringLiteral("\r\nNo se pudo consultar la carta de porte en la AFIP (") + c.message() +
                             QStringLiteral("): no pida otro CTG hasta saber si este fue otorgado.");
                }
                // Unless the look-up found a grant, a lost answer always ends in an exception.
                throw Error(texto);
            }
            if (!ticketRechazadoPor) {
                trazarSoap();
                // A normal answer without a CTG is scanned for a ticket refusal among its errors,
                // on the first pass only. It is wrapped as a fault with an empty code so both
                // paths share the renewal.
                if (renovable && !r.datosSolicitarCTGResponse.datosSolicitarCTG)
                    for (const QString &e : r.arrayErrores)
                        if (ticketRechazado(e))
                            ticketRechazadoPor = SoapFault(QString(), e);
            }
        }
        if (!ticketRechazadoPor)
            break;
        // The agency no longer knows the ticket (it restarted or revoked it): one new one.
        DescartarTicket(ctx, titularCUIT);
        Ticket nuevo;
        {
            BusyCursor busy(*ctx.prompts);
            nuevo = AdquirirTicket(ctx, titularCUIT, firma);
        }
        // No new ticket: a fault refusal leaves r with no errors, so the recorded fault is thrown;
        // an answer refusal is shown as a normal refusal instead.
        if (!nuevo.isValid()) {
            if (r.arrayErrores.isEmpty())
                throw Error(registro.fallo(*ticketRechazadoPor));
            break; // the refusal is shown below
        }
        // The caller's ticket is replaced, so it holds the renewed one afterwards.
        ticket = nuevo;
    }
    // Every path reaching here records either the grant or the refusal text.
    if (r.datosSolicitarCTGResponse.datosSolicitarCTG)
        registro.hecha(QStringLiteral("CTG %1").arg(r.datosSolicitarCTGResponse.datosSolicitarCTG->ctg));
    else
        registro.rechazada(mensajeRechazoCTG(r));
    if (!r.datosSolicitarCTGResponse.datosSolicitarCTG) {
        const QString m = mensajeRechazoCTG(r);
        ctx.prompts->message(kAtencion, m, Icon::Warning);
        if (rechazo)
            *rechazo = m;
    }
    return r;
}

ResultadoCTG solicitarCTG(AppContext &ctx, ValoresCP &v, const PasosSolicitudCTG &pasos)
{
    Prompts &prompts = *ctx.prompts;
    Db &db = ctx.td->db();
    // The earlier form model's editor: no expiry check, the turn as typed, no trace, no save.
    const bool anterior = v.modelo == ModeloCP::Anterior;
    // Lines reach the window only with tracing enabled in ctx, a trace step given and the current
    // model. PedirCTG receives this lambda, so its SOAP trace follows the same rule.
    auto traza = [&](const QString &linea) {
        if (ctx.trazaWS && pasos.traza && !anterior)
            pasos.traza(linea);
    };

    // 1. A number must be chosen.
    if (v.cmbCPNumero.trimmed().isEmpty()) {
        prompts.message(kAtencion, QStringLiteral("Por favor seleccione una carta de porte"), Icon::Information);
        // Opening the number list points the user at what is missing.
        if (pasos.desplegarNumeros)
            pasos.desplegarNumeros();
        return ResultadoCTG::Detenido;
    }

    // 2. The holder chosen in the main window, with its digital signature.
    const QString nombre = db.scalar(QStringLiteral("SELECT EstadoTitular FROM Estado LIMIT 1")).toString();
    const Rows titular = db.query(QStringLiteral("SELECT TitularCUIT, TitularFirmaDigital FROM Titulares WHERE "
                                                 "TitularNombre=? ORDER BY TitularID LIMIT 1"),
                                  {nombre});
    const QString cuitTitular = titular.isEmpty() ? QString() : titular.rows[0][0].toString();
    const QString firma = titular.isEmpty() ? QString() : titular.rows[0][1].toString();
    if (firma.trimmed().isEmpty()) {
        prompts.message(
            kError,
            QStringLiteral("No es posible obtener un CTG sin los certificados digitales correspondientes.") + kSalto +
                QStringLiteral("Consulte el manual de usuario para conocer la forma de generarlos.") + kSalto +
                QStringLiteral("Proceso cancelado."),
            Icon::Error);
        return ResultadoCTG::Detenido;
    }

    // 3. The signature's expiry, read in memory (no copy of the key goes to a file); the earlier
    // editor does not check it.
    const QDateTime vence =
        anterior ? QDateTime::currentDateTime().addYears(1) : vencimientoCertificadoPem(firma.toUtf8());
    // This fixed date is what an unreadable expiry yields here. Only an error is shown and the
    // request goes on.
    if (vence == QDateTime(QDate(1990, 1, 1), QTime(12, 0))) {
        prompts.error(QStringLiteral("No es posible comprobar la fecha de vencimiento del certificado."));
    } else if (vence < QDateTime::currentDateTime()) {
        prompts.error(QStringLiteral("La firma digital expiró el ") +
                      vence.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + kSalto +
                      QStringLiteral("Deberá renovarla siguiendo las instrucciones del manual del usuario, sección 6"));
        prompts.error(QStringLiteral("No es posible proseguir."));
        // An expired signature closes the editor rather than just stopping.
        return ResultadoCTG::Cerrar;
    }

    // 4. Required data.
    const QString faltan = faltantesCTG(v);
    if (!faltan.isEmpty()) {
        prompts.message(kAtencion, faltan, Icon::Warning);
        return ResultadoCTG::Detenido;
    }

    // 5-6. The agency's codes of both localities; a place whose locality has none is corrected
    // first (the correction is stored even when the request stops later).
    const QString sinLocalidad = QStringLiteral("Sin actualizar la localidad de procedencia de los granos no se puede "
                                                "obtener el CTG, proceso cancelado.");
    // Finds the place's locality through its stored key. No key, no locality or no code all give
    // code 0 and open the locality dialog, proposing the place's address and, for the origin, its
    // establishment. Returns false, after an error message, when the dialog is cancelled or the
    // chosen locality has no code either.
    auto codigoLocalidad = [&](bool origen, qint64 &codigo, QString &nombreLocalidad) -> bool {
        const std::optional<qint64> clave = origen ? v.procedenciaKey : v.destinoKey;
        QVariant localidadID;
        if (clave)
            localidadID = origen ? db.scalar(QStringLiteral("SELECT ProcedenciaLocalidadID FROM Procedencias WHERE "
                                                            "ProcedenciaID=?"),
                                             {*clave})
                                 : db.scalar(QStringLiteral("SELECT LugarDestinoLocalidadID FROM LugaresDestino WHERE "
                                                            "LugarDestinoID=?"),
                                             {*clave});
        const Localidad loc = localidadDe(db, localidadID);
        // The editor's text, unless a locality is chosen below.
        nombreLocalidad = origen ? v.edtProcedenciaLocalidad : v.edtLocalidadDestino;
        if (loc.codigoAFIP != 0) {
            codigo = loc.codigoAFIP;
            return true;
        }
        const QString lugar = origen ? v.cmbDireccionProcedenciaQ : v.cmbDireccionDestinoQ;
        prompts.message(
            kAtencion,
            (origen ? QStringLiteral("Falta actualizar la localidad de la procedencia ")
                    : QStringLiteral("Falta actualizar la localidad del destino de los granos ")) +
                lugar + QStringLiteral(" con el codigo necesario para el CTG. Por favor elija la localidad y acepte"),
            Icon::Information);
        DatosDireccion propuesta;
        propuesta.direccion = lugar;
        propuesta.establecimiento = origen ? v.edtProcedenciaEstablecimiento : QString();
        propuesta.provinciaAFIPID = loc.provincia;
        std::optional<DatosDireccion> elegida;
        if (pasos.elegirLocalidad)
            elegida = pasos.elegirLocalidad(QStringLiteral("Seleccione la localidad"), propuesta, origen);
        const Localidad nueva = elegida ? localidadDe(db, elegida->localidadID) : Localidad{};
        if (!elegida || nueva.codigoAFIP == 0) {
            prompts.message(kError, sinLocalidad, Icon::Error);
            return false;
        }
        codigo = nueva.codigoAFIP;
        // The choice is written back to the place only when the waybill has one; either way v and
        // the editor show it.
        if (clave) {
            if (origen)
                db.exec(QStringLiteral("UPDATE Procedencias SET ProcedenciaLocalidadID=? WHERE ProcedenciaID=?"),
                        {elegida->localidadID, *clave});
            else
                db.exec(QStringLiteral("UPDATE LugaresDestino SET LugarDestinoLocalidadID=? WHERE LugarDestinoID=?"),
                        {elegida->localidadID, *clave});
        }
        nombreLocalidad = elegida->localidad;
        if (origen) {
            v.edtProcedenciaLocalidad = elegida->localidad;
            v.edtProcedenciaProvincia = elegida->provincia;
        } else {
            v.edtLocalidadDestino = elegida->localidad;
            v.edtProvinciaDestino = elegida->provincia;
        }
        if (pasos.mostrar)
            pasos.mostrar(v);
        return true;
    };
    DatosPedidoCTG d;
    QString localidadOrigen, localidadDestino;
    // The origin is resolved first; stopping there never asks about the destination, and an origin
    // fix already stored stays.
    if (!codigoLocalidad(true, d.localidadOrigen, localidadOrigen))
        return ResultadoCTG::Detenido;
    if (!codigoLocalidad(false, d.localidadDestino, localidadDestino))
        return ResultadoCTG::Detenido;

    // 7. Grain code (-1 when the grain has none: the agency's refusal will say so).
    d.codigoEspecie = -1;
    if (!v.cmbGrano.isEmpty()) {
        const QVariant g =
            db.scalar(QStringLiteral("SELECT GranoAFIPID FROM Granos WHERE GranoNombre=? AND GranoAFIPID>0 LIMIT 1"),
                      {v.cmbGrano});
        if (g.isValid() && !g.isNull())
            d.codigoEspecie = g.toLongLong();
    }

    // 8. Commercial sender.
    const ParteCP &remitente = v.parte(Parte::RemitenteComercial);
    // Asked only when the sender's CUIT has digits. The producer question comes only after the
    // exchanger question is answered no.
    if (!digitosCUIT(remitente.cuit).isEmpty()) {
        if (prompts.askYesNo(kAtencion, QStringLiteral("¿Desea incluir el Remitente Comercial ") + remitente.nombre +
                                            QStringLiteral(" ") + remitente.cuit +
                                            QStringLiteral(" para la obtención del CTG?"))) {
            d.incluirRemitente = true;
            d.cuitCanjeador = remitente.cuit;
            if (prompts.askYesNo(kAtencion, QStringLiteral("¿El Remitente Comercial actúa como canjeador?")))
                d.canjeador = true;
            else if (prompts.askYesNo(kAtencion, QStringLiteral("¿El Remitente Comercial actúa como productor?")))
                d.productor = true;
        }
    }
    // Copied whatever the answers; armarSolicitudCTG uses it only when the sender is included.
    d.productorNo = ctx.editor.bProductorNo;

    // 9. Broker.
    const ParteCP &corredor = v.parte(Parte::Corredor);
    if (!digitosCUIT(corredor.cuit).isEmpty() &&
        prompts.askYesNo(kAtencion, QStringLiteral("¿Desea incluir el CUIT del corredor ") + corredor.nombre +
                                        QStringLiteral(" ") + corredor.cuit +
                                        QStringLiteral(" en la solicitud del CTG?")))
        d.cuitCorredor = corredor.cuit;

    // 10-11. Hours to departure and the STOP turn.
    d.horas = pasos.horasSalida ? pasos.horasSalida() : 24;
    if (d.horas < 0) // the hours dialog was closed with Escape: the request stops
        return ResultadoCTG::Detenido;
    d.turno = pasos.turnoSTOP ? pasos.turnoSTOP() : QString();
    // The earlier model sends the turn with its blanks.
    if (!anterior)
        d.turno = d.turno.trimmed();

    d.cartaPorte = v.cmbCPNumero;
    d.cuitDestino = v.parte(Parte::Destino).cuit;
    d.cuitDestinatario = v.parte(Parte::Destinatario).cuit;
    d.cuitTransportista = v.parte(Parte::Transportista).cuit;
    d.codigoCosecha = codigoCosechaCTG(v.edtCosecha);
    // The estimated kilograms when the weighing box is ticked, otherwise the net weight, both
    // parsed by entero.
    d.pesoNeto = entero(v.chkPesada ? v.edtKgsEstimados : v.edtPesoNeto);
    d.patente = v.edtCamion;
    d.km = entero(v.edtKm);

    // 12. Confirmation.
    ConfirmacionCTG c;
    c.cuitSolicitante = cuitTitular;
    c.especie = v.cmbGrano;
    c.cuitDestino = d.cuitDestino;
    c.cuitDestinatario = d.cuitDestinatario;
    c.cuitTransportista = d.cuitTransportista;
    c.cuitCanjeador = d.cuitCanjeador;
    // Shown only when the sender is included; a declared producer replaces the exchanger line.
    if (d.incluirRemitente)
        c.canjeador = d.canjeador ? QStringLiteral("Canjeador: SI") : QStringLiteral("Canjeador: NO");
    if (d.productor)
        c.canjeador = QStringLiteral("Productor: SI");
    c.cuitCorredor = d.cuitCorredor;
    c.localidadOrigen = localidadOrigen;
    c.localidadDestino = localidadDestino;
    c.cosecha = v.edtCosecha;
    // Kilograms are shown as parsed, kilometres as typed.
    c.kgs = QString::number(d.pesoNeto);
    c.patente = d.patente;
    c.kms = v.edtKm;
    c.turno = d.turno;
    // Without a confirmation step the request goes on.
    if (pasos.confirmar && !pasos.confirmar(c))
        return ResultadoCTG::Detenido;

    // 13. The access ticket.
    Ticket ticket;
    {
        BusyCursor busy(prompts);
        ticket = AdquirirTicket(ctx, cuitTitular, firma);
    }
    // No ticket: stopped, nothing sent.
    if (!ticket.isValid())
        return ResultadoCTG::Detenido;

    // 14. Trace of the request (the sign masked).
    traza(QStringLiteral("Token: ") + ticket.token);
    // The sign is masked; the token goes to the trace as is.
    traza(QStringLiteral("Signature: ") + firmaEnmascarada(ticket.sign));
    traza(QStringLiteral("Carta de porte: ") + d.cartaPorte);
    traza(QStringLiteral("Código especie: ") + QString::number(d.codigoEspecie));
    traza(QStringLiteral("CUIT Canjeador: ") + d.cuitCanjeador);
    traza(QStringLiteral("CUIT Corredor: ") + d.cuitCorredor);
    traza(QStringLiteral("CUIT Destino: ") + d.cuitDestino);
    traza(QStringLiteral("CUIT Destinatario: ") + d.cuitDestinatario);
    traza(QStringLiteral("Localidad origen: ") + QString::number(d.localidadOrigen));
    traza(QStringLiteral("Localidad destino: ") + QString::number(d.localidadDestino));
    traza(QStringLiteral("Cosecha: ") + d.codigoCosecha);
    traza(QStringLiteral("Peso neto: ") + QString::number(d.pesoNeto));
    traza(QStringLiteral("Cant. horas: ") + QString::number(d.horas));
    traza(QStringLiteral("Patente: ") + d.patente);
    traza(QStringLiteral("CUIT Transportista: ") + d.cuitTransportista);
    traza(QStringLiteral("Km a recorrer: ") + QString::number(d.km));
    traza(QStringLiteral("Turno: ") + d.turno);
    traza(d.canjeador ? QStringLiteral("Canjeador: SI") : QStringLiteral("Canjeador: NO"));
    traza(d.productor ? QStringLiteral("Productor: SI") : QStringLiteral("Productor: NO"));

    // 15. The request.
    QString rechazo;
    // Failures PedirCTG throws are not caught here and reach the caller; a refusal returns
    // normally and fills rechazo.
    const ctg::solicitarCTGReturnType r = PedirCTG(ctx, ticket, d, &rechazo, traza, cuitTitular, firma);

    // 17. A refusal has been shown by PedirCTG.
    if (!r.datosSolicitarCTGResponse.datosSolicitarCTG) {
        traza(QStringLiteral("ERRORES: ") + rechazo);
        return ResultadoCTG::Rechazado;
    }

    // 16. Granted: into the editor, shown, and saved with the waybill.
    const ctg::datosSolicitarCTGType &g = *r.datosSolicitarCTGResponse.datosSolicitarCTG;
    v.edtCTG = QString::number(g.ctg);
    ctx.editor.sCTGFechaEmision = g.fechaEmision;
    ctx.editor.sCTGFechaVigenciaDesde = g.fechaVigenciaDesde;
    ctx.editor.sCTGFechaVigenciaHasta = g.fechaVigenciaHasta;
    // Without a rate the editor keeps its previous value and the message shows it empty.
    const QString tarifa = g.tarifaReferencia ? textoTarifa(*g.tarifaReferencia) : QString();
    if (g.tarifaReferencia)
        v.edtTarRef = tarifa;
    if (pasos.mostrar)
        pasos.mostrar(v);
    const QStringList datos{QStringLiteral("Datos del CTG otorgado:"), QStringLiteral("CTG: ") + v.edtCTG,
                            QStringLiteral("Fecha de emisión: ") + g.fechaEmision,
                            QStringLiteral("Vigencia: ") + g.fechaVigenciaDesde + QStringLiteral(" a ") +
                                g.fechaVigenciaHasta,
                            QStringLiteral("Tarifa de referencia: ") + tarifa};
    prompts.message(QStringLiteral("Información"), datos.join(kSalto), Icon::Information);
    for (const QString &l : datos)
        traza(l);
    // The earlier model's editor does not save the waybill.
    if (!anterior)
        GrabarCP(db, prompts, ctx.editor, v);
    return ResultadoCTG::Otorgado;
}

} // namespace tolvex
