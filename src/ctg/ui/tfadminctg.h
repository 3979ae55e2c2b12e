#pragma once
// "Administrador de CTG": the current holder's CTGs straight from the agency's CTG service. Lists
// (since a date, rejected, active by plate), one CTG's detail, cancellation, change of destination
// of a rejected CTG and the PDF certificate. Results go to one in-memory table (vDataAFIP) shown
// in dbgDataAFIP. Calls run off the window's thread with the busy pointer and the status text;
// a list's details are asked for several at a time and can be stopped (Escape or "Detener").
#include "base/appcontext.h"
#include "ctg/adminctg.h"
#include "ctg/escrituractg.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvex
{

class DbGrid;
class LookupCombo;

class TFAdminCTG : public QDialog
{
    Q_OBJECT
  public:
    explicit TFAdminCTG(AppContext &ctx, QWidget *parent = nullptr);
    ~TFAdminCTG() override;

    const Rows &vDataAFIP() const { return filas_; }
    bool ocupado() const { return ocupado_; }

  public slots:
    void FormShow();
    void butDetalleCTGClick();
    void butConsultaCTGClick();
    void butRechazadosClick();
    void butCTGPorPatenteClick();
    void butAnularClick();
    void butCambiarClick();
    void butConstanciaClick();
    void butExportarClick();
    void butDetenerClick();
    void dbgDataAFIPDblClick();
    void cmbProvinciaCloseUp();

  protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

  private:
    bool ObtenerAutorizacion();
    void comenzar(const QString &estado);
    void terminar(bool conCantidad = true);
    void mostrarFilas();
    // A list: the call (off the window's thread), then the details when asked for.
    void listar(const QString &estado, std::function<Rows(const Config &, const ctg::authType &)> llamada, bool detalle,
                ModoDetalle modo, bool avisoTransporte);
    void falla(const FallaCTG &f, bool avisoTransporte);
    // A write's failure: settles or keeps its record; an unknown outcome is looked up, never re-sent.
    void fallaEscritura(const FallaCTG &f, ctg::EscrituraCTG &registro, qint64 ctg);
    // Asks the agency for the CTG's state and shows it in the rows of the grid that hold it.
    void refrescarEstado(qint64 ctg);
    // Runs trabajo off the window's thread with the holder's ticket, then listo. When the agency
    // refused the ticket, it is dropped, one new ticket is asked for and trabajo runs once more.
    void conTicket(std::function<void(const ctg::authType &)> trabajo,
                   std::function<void(const std::optional<FallaCTG> &)> listo, bool reintento = false);

    AppContext &ctx_;
    bool mostrado_ = false;
    bool ocupado_ = false;
    int operacion_ = 0; // answers of an operation the user stopped are dropped
    TitularCTG titular_;
    ctg::authType auth_;
    Rows filas_;
    QPointer<DetallesCTG> detalles_;

    QLabel *lblRazonSocial_, *lblCUIT_, *lblEstado_;
    QLineEdit *edtPatente_, *edtCTG_, *edtCTGAnular_, *edtCP_, *edtCTGCambiar_, *edtCPCambiar_, *edtKMCambiar_,
        *edtCTGConstancia_;
    QCheckBox *chkDetallePatente_, *chkDetalle_, *chkRechazado_;
    QDateEdit *dtpDesde_;
    LookupCombo *cmbProvincia_, *cmbLocalidad_, *cmbCUITDestino_, *cmbCUITDestinatario_;
    QPushButton *butDetener_;
    QList<QWidget *> operaciones_; // disabled while a call runs
    DbGrid *dbgDataAFIP_;
};

} // namespace tolvex
