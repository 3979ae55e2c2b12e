/*
 * Records each CTG write in the agency send log before it is sent, and settles that record from
 * the outcome. The constructor registers an EnvioAgencia row tagged "CTG" and keeps its id; hecha,
 * rechazada, consultada and fallo each close that same row with a state and a text through
 * envios::cerrarAparte. The only failure that leaves the row open is an uncertain one, where the
 * request may have reached the service. comprobarOperacion and estadoSegunAfip are free helpers:
 * one refuses an answer that names another CTG or waybill, the other looks up a CTG's current
 * state.
 */
#include "ctg/escrituractg.h"

#include "afip/soap.h"
#include "ctg/ctgservicio.h"
#include "store/db.h"
#include "store/enviosagencia.h"

namespace tolvex::ctg
{

namespace
{
const QString kAgenciaCTG = QStringLiteral("CTG");
}

EscrituraCTG::EscrituraCTG(Db &db, const QString &operacion, const QString &referencia, const QString &resumen)
    : db_(db), referencia_(referencia)
{
    EnvioAgencia e;
    e.agencia = kAgenciaCTG;
    e.operacion = operacion;
    e.referencia = referencia;
    e.resumen = resumen;
    // The id is kept for every later close; the row is written here, before the caller sends
    // anything.
    id_ = envios::registrar(db_, e);
}

void EscrituraCTG::hecha(const QString &texto) { envios::cerrarAparte(db_, id_, kEnvioHecho, texto); }

void EscrituraCTG::rechazada(const QString &texto) { envios::cerrarAparte(db_, id_, kEnvioRechazado, texto); }

void EscrituraCTG::consultada(const QString &texto, bool noOtorgada)
{
    envios::cerrarAparte(db_, id_, noOtorgada ? kEnvioNoOtorgado : kEnvioConsultado, texto);
}

QString EscrituraCTG::fallo(const Error &e)
{
    // Sorted by dynamic type: NoEnviado means it never left, SinRespuesta means the outcome is
    // unknown, and any other Error falls through to the refused branch.
    return fallo(e.message(), dynamic_cast<const NoEnviado *>(&e) != nullptr,
                 dynamic_cast<const SinRespuesta *>(&e) != nullptr);
}

QString EscrituraCTG::fallo(const QString &mensaje, bool noLlego, bool incierto)
{
    if (noLlego) {
        envios::cerrarAparte(db_, id_, kEnvioNoEnviado, mensaje);
        return mensaje + QStringLiteral("\r\nEl pedido no llegó a la AFIP: puede repetirlo.");
    }
    // Uncertain outcome: nothing is closed, so the row stays pending and the message names
    // referencia_ so the user knows what to look up.
    if (incierto)
        return mensaje + QStringLiteral("\r\nNo se sabe si la AFIP registró el pedido (") + referencia_ +
               QStringLiteral("): quedó pendiente. Consúltelo antes de repetirlo.");
    // The service's own fault: it refused the request.
    envios::cerrarAparte(db_, id_, kEnvioRechazado, mensaje);
    return mensaje;
}

void comprobarOperacion(const operacionCTGReturnType &r, qint64 ctg, qint64 cartaPorte)
{
    // An answer carrying only errors is not checked here; the caller treats it as a refusal.
    if (!r.datosResponse)
        return;
    const datosOperacionCTGResponseType &d = *r.datosResponse;
    // A zero or negative number on either side skips that comparison: asked CTG 123 with answer 0
    // passes, with answer 124 it throws. SinRespuesta makes fallo treat it as uncertain, so the
    // record stays pending.
    if ((ctg > 0 && d.ctg > 0 && d.ctg != ctg) || (cartaPorte > 0 && d.cartaPorte > 0 && d.cartaPorte != cartaPorte))
        throw SinRespuesta(QStringLiteral("La respuesta de la AFIP es para el CTG %1 (carta de porte %2) y no para el "
                                          "CTG %3 (carta de porte %4) pedido: no se tomó nada de ella.")
                               .arg(d.ctg)
                               .arg(d.cartaPorte)
                               .arg(ctg)
                               .arg(cartaPorte));
}

QString estadoSegunAfip(const Config &config, const authType &auth, qint64 ctg)
{
    consultarDetalleCTGRequestType q;
    q.auth = auth;
    q.ctg = ctg;
    const consultarDetalleCTGReturnType r = CTGServicePortType(config).consultarDetalleCTG(q);
    // No data, or data for another CTG, is a failure: the service's errors joined by line breaks,
    // or a generic text when it gave none.
    if (!r.consultarDetalleCTGDatos || r.consultarDetalleCTGDatos->ctg != ctg)
        throw Error(r.arrayErrores.isEmpty() ? QStringLiteral("La AFIP no informó el CTG %1.").arg(ctg)
                                             : r.arrayErrores.join(QStringLiteral("\r\n")));
    return QStringLiteral("Según la AFIP el CTG %1 está ahora %2.").arg(ctg).arg(r.consultarDetalleCTGDatos->estado);
}

} // namespace tolvex::ctg
