#pragma once
// The CTG administrator's logic, shared by its window and `tolvex ctg`: the result table
// (vDataAFIP) with its 22 columns, the rows each list gives, the detail copied into a row, and the
// details of a list asked for several at a time off the calling thread.
#include "afip/soap.h"
#include "afip/wsaa.h"
#include "base/config.h"
#include "ctg/ctgtipos.h"
#include "store/db.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace tolvex
{

// Fields of vDataAFIP, in the grid's order, and their titles.
const QStringList &camposDataAFIP();
const QStringList &titulosDataAFIP();
// An empty result table.
Rows tablaDataAFIP();

// How a detail is copied into a row (the handlers differ in the extra fields and the missing rate).
enum class ModoDetalle { Detalle, Consulta, Rechazados, Patente };
void llenarDetalle(Rows &t, int fila, const ctg::consultarDetalleCTGDatosReturnType &d, ModoDetalle modo);

// The rows of each list, in the agency's order.
Rows filasConsultaCTG(const ctg::consultarCTGReturnType &r);
Rows filasRechazados(const ctg::consultarCTGRechazadosReturnType &r);
Rows filasPatente(const ctg::consultarCTGActivosPorPatenteReturnType &r);
// The table of "Detalle de CTG": one row, or none when the answer carries no detail.
Rows filaDetalleCTG(const ctg::consultarDetalleCTGReturnType &r);

// The grid's text of a value: weight with thousands separator, rate with two decimals, both blank
// for 0; the rest as text.
QString textoDataAFIP(const QString &campo, const QVariant &v);
// The same for scripts: plain numbers (no thousands separator, "." as decimal point).
QString textoPlanoDataAFIP(const QString &campo, const QVariant &v);

// A CTG or number typed with dots, as the service takes it.
qint64 numeroSinPuntos(const QString &texto);

// "Resultado de la anulación de CTG:" / "CP: " ... as one message.
QString mensajeOperacionCTG(const QString &titulo, const ctg::datosOperacionCTGResponseType &d);

// What a cancellation or change that got no result shows: the agency's first error, or, when it
// answered with neither result nor error, that the agency did not say (de: "de la anulación").
QString errorOperacionCTG(const QString &de, const ctg::operacionCTGReturnType &r);

// The holder chosen in the main window (Estado.EstadoTitular), as the administrator reads it.
struct TitularCTG {
    bool encontrado = false;
    QString nombre, cuit, firma;
};
TitularCTG titularActualCTG(Db &db);
// The holder with that CUIT (dashes optional), for the command line.
TitularCTG titularPorCUIT(Db &db, const QString &cuit);

// The pick lists of the change of destination: (CUIT, "CUIT - name") by name.
Rows destinosCTG(Db &db);
Rows destinatariosCTG(Db &db);

// AFIP/ConsultasSimultaneas (default 4, at least 1, at most 16).
int consultasSimultaneas(const Config &config);

// A failure of a call made off the calling thread.
struct FallaCTG {
    QString mensaje;
    bool transporte = false; // connection, TLS or HTTP failure (not a SOAP fault)
    bool noLlego = false;    // the request never reached the service
    bool incierto = false;   // it may have reached it and no readable answer came
};

// The answer as it came, or a SoapFault with the agency's text when its errors say it refused the
// access ticket (the caller then asks for a new ticket once).
template <class R> R revisarTicket(R r)
{
    for (const QString &e : r.arrayErrores)
        if (ticketRechazado(e))
            throw SoapFault(QString(), e);
    return r;
}

// Runs trabajo on the CTG worker threads and then listo on the thread of contexto (nothing runs
// when contexto is gone by then). trabajo's Error becomes the FallaCTG.
void enSegundoPlano(QObject *contexto, std::function<void()> trabajo,
                    std::function<void(const std::optional<FallaCTG> &)> listo);

// The details of a list's CTGs, at most `simultaneas` requests in flight. Signals come on the
// owner's thread; rows are referred to by their index in the list given.
class DetallesCTG : public QObject
{
    Q_OBJECT
  public:
    DetallesCTG(const Config &config, const ctg::authType &auth, int simultaneas, QObject *parent = nullptr);
    ~DetallesCTG() override;

    void iniciar(const QStringList &ctgs);
    // Stops: no further request is sent, answers still in flight are dropped, terminado(true).
    void detener();
    bool activo() const { return activo_; }

  signals:
    void consultando(int indice); // the request for that row is being sent
    void detalle(int indice, const tolvex::ctg::consultarDetalleCTGReturnType &r);
    void fallo(int indice, const tolvex::FallaCTG &f); // the rest is not asked for
    void terminado(bool detenido);

  private:
    void lanzar();
    void cerrar(bool detenido);
    Config config_;
    ctg::authType auth_;
    int simultaneas_;
    QStringList ctgs_;
    int siguiente_ = 0;
    int enVuelo_ = 0;
    bool activo_ = false;
    std::shared_ptr<int> generacion_; // answers of an earlier run are recognised and dropped
};

} // namespace tolvex
