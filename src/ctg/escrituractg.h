#pragma once
// A write to the CTG service (request, cancellation, change of destination) recorded in
// EnviosAgencia before it leaves and settled from its outcome. A failure after the request may
// have left is never answered by sending it again: the CTG is looked up (consultarDetalleCTG, or
// consultarCTG by waybill for a request) and what the service holds is told.
#include "base/config.h"
#include "base/error.h"
#include "ctg/ctgtipos.h"

#include <QString>

namespace tolvex
{
class Db;
}

namespace tolvex::ctg
{

class EscrituraCTG
{
  public:
    // Records the write (committed on its own). referencia: what the answer must name.
    EscrituraCTG(Db &db, const QString &operacion, const QString &referencia, const QString &resumen);

    void hecha(const QString &texto);
    void rechazada(const QString &texto);
    // The call failed: a request that never reached the service is settled "No enviado"; any other
    // failure leaves the record pending. The text to show, saying which case it is.
    QString fallo(const Error &e);
    // The same from a failure already sorted (a worker thread's).
    QString fallo(const QString &mensaje, bool noLlego, bool incierto);
    // The look-up settled it (the record is closed with the service's answer).
    void consultada(const QString &texto, bool noOtorgada);

  private:
    Db &db_;
    qint64 id_ = -1;
    QString referencia_;
};

// Throws (SinRespuesta) when an operation's answer names another CTG or waybill than the one asked.
void comprobarOperacion(const operacionCTGReturnType &r, qint64 ctg, qint64 cartaPorte);

// The CTG's state at the service, for the message after an unknown outcome: "Según la AFIP el
// CTG N está ahora X." Throws when the look-up fails.
QString estadoSegunAfip(const Config &config, const authType &auth, qint64 ctg);

} // namespace tolvex::ctg
