#pragma once
// The waybill editor of the current form model ("Nueva Carta de Porte"). The main window gives it
// the blanks to choose from (or the one blank of a correction) and the correction key, then shows
// it modally. The view is read into a ValoresCP with valores(); storing and printing work on that.
//
// The quick-add, address and picker dialogs are reached through replaceable functions so that
// the editor's own rules can be exercised without driving nested modal windows.
#include "store/db.h"
#include "tables/datosdialogos.h"
#include "waybill/editorcp.h"
#include "waybill/emisioncp.h"
#include "waybill/valorescp.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTextEdit;

namespace tolvex
{

struct AppContext;
class LookupCombo;

class TFNuevaCPNueva : public QDialog
{
    Q_OBJECT
  public:
    explicit TFNuevaCPNueva(AppContext &ctx, QWidget *parent = nullptr);

    // ---- Set by the main window before showing --------------------------------------------
    // The blanks offered in the number list (rows of CPxArchivo, in order). For a correction,
    // the one blank the waybill used.
    void setBlancos(const Rows &cpxArchivo);
    // "Archivo: " + file name for a new waybill.
    void setArchivo(const QString &archivoCPNombre);
    void setCosecha(const QString &cosecha);
    // Opens in correction mode on that waybill (caption and title label change too).
    void setCorreccion(qint64 cpid);
    qint64 correccion() const { return tag_; }

    // ---- Read by storing, printing and the agency requests --------------------------------
    ValoresCP valores() const;
    // The blank the number list stands on: its row in the blanks given, -1 when none.
    int blancoActual() const { return blancoActual_; }
    const Rows &blancos() const { return blancos_; }
    QVariant valorBlanco(const QString &columna) const;
    AppContext &context() { return ctx_; }

    // ---- Dialogs (replaceable) -------------------------------------------------------------
    // Quick-add of a party: caption, proposed values, whether the CUIT and the plates are shown.
    // nullopt when the dialog is cancelled.
    std::function<std::optional<DatosItem>(const QString &caption, const DatosItem &propuesto, bool conCUIT,
                                           bool conPatentes)>
        dialogoAgregaItem;
    // Address dialog: caption, whether establishment and RENSPA are shown.
    std::function<std::optional<DatosDireccion>(const QString &caption, bool conEstablecimiento)>
        dialogoAgregaDireccion;
    // The waybill picker for "Copiar CP": the chosen CPID, nullopt when cancelled.
    std::function<std::optional<qint64>(const QString &titular)> dialogoElegirCP;
    // The preview of the four copies (zoom and page navigation).
    std::function<void(const ReporteCP &rep, const DatosCP &datos)> dialogoVistaPrevia;
    // Issuing of this editor; its layouts keep the long-name font while the editor lives.
    EmisionCP &emision();

  public slots:
    void FormShow();
    void CargarCP(qint64 id, bool bCorregir);
    void ActualizaCombo(int lista);
    void AgregarItem(int lista);
    void cmbCloseUp(int lista);
    void cmbDireccionProcedenciaQCloseUp();
    void cmbDireccionDestinoQCloseUp();
    void AgregarProcedencia();
    void AgregarDestino();
    int BuscarDistancia();
    void CompletarKm();
    void edtKmExit();
    qint64 BuscarGranoAFIPID();
    qint64 BuscarID(const QString &sBuscar, const QString &sTabla, const QString &sCampo, const QString &sCampoID);
    bool VerificarDatosCTG();
    void chkPesadaClick();
    void chkSinFechaClick();
    void chkProductorClick();
    void spbAnteriorClick();
    void spbSiguienteClick();
    void edtCTGExit();
    void cmbCPNumeroChange();
    void pagCPChange(int page);
    void butCopiarCPClick();
    void butSalirClick();
    void butErrorWSClick();
    void recalcularNeto();

    // Issuing and preview (tfnuevacpnuevaemision.cpp): the checks, questions, files and store
    // run in EmisionCP; issuing closes the editor once the waybill is written and stored.
    void butEmitirClick();
    void butVistaPreviaClick();
    // "Obtener COT" (tfnuevacpnuevacot.cpp): stores the waybill, opens the COT window on it and
    // notes the receipt number in the observations.
    void butCotClick();
    // The documents that travel with the load (tfnuevacpnuevadocs.cpp): filled from the view,
    // previewed, printed or exported.
    void butDDJJClick();
    void butFACDClick();

  public:
    // Widgets by list (index Lista), for the issuing and request code.
    QComboBox *lista(int l) const { return listas_[l]; }
    QLineEdit *cajaCUIT(int l) const { return cuits_[l]; }

  protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    void construir();
    QWidget *paginaIntervinientes();
    QWidget *paginaGranos();
    QWidget *paginaDestino();
    QWidget *paginaTransporte();
    QWidget *panelTraza();
    void CargaCombo(QComboBox *cmb, const QString &sNombre, const QString &sql);
    void cargarDirecciones();
    void seleccionar(QComboBox *cmb, const QString &texto);
    std::optional<qint64> clave(LookupCombo *c) const;
    Db &db();

    AppContext &ctx_;
    std::unique_ptr<EmisionCP> emision_;
    Rows blancos_;
    int blancoActual_ = -1;
    qint64 tag_ = 0;
    bool mostrado_ = false;
    bool enSalidaCTG_ = false;
    int desplegada_ = -1;   // the list whose drop-down was last shown
    bool enSalida_ = false; // a control's exit rule is running (its questions take the focus)

    std::array<QComboBox *, kListas> listas_{};
    std::array<QLineEdit *, kListas> cuits_{};

    QLabel *lblArchivo_;
    QComboBox *cmbCPNumero_;
    QDateEdit *dtpFecha_;
    QCheckBox *chkSinFecha_;
    QLineEdit *edtCTG_;
    QPushButton *butCopiarCP_, *butVistaPrevia_, *butEmitir_, *butSalir_;
    QTabWidget *pagCP_;
    QLineEdit *edtTitular_, *edtCUIT_Titular_;
    QLineEdit *edtCosecha_;
    QToolButton *spbAnterior_, *spbSiguiente_;
    QLineEdit *edtContrato_;
    QCheckBox *chkPesada_;
    QLineEdit *edtKgsEstimados_;
    QRadioButton *rbtConforme_, *rbtCondicional_;
    QLineEdit *edtPesoBruto_, *edtPesoTara_, *edtPesoNeto_;
    QPlainTextEdit *edtObservaciones_;
    LookupCombo *cmbDireccionProcedenciaQ_;
    QPlainTextEdit *memProcedencia_;
    QLineEdit *edtProcedenciaEstablecimiento_, *edtProcedenciaLocalidad_, *edtProcedenciaProvincia_;
    LookupCombo *cmbDireccionDestinoQ_;
    QPlainTextEdit *memDestino_;
    QLineEdit *edtLocalidadDestino_, *edtProvinciaDestino_;
    QLineEdit *edtCamion_, *edtAcoplado_, *edtKm_, *edtTarRef_, *edtTarifa_;
    QCheckBox *chkHojasSeparadas_, *chkFirma_, *chkDDJJ_, *chkProductor_;
    QPushButton *butFACD_, *butDDJJ_, *butCot_;
    QList<QWidget *> contratos_;
    QWidget *panelTraza_;
    QPlainTextEdit *mWS_;
    QPushButton *butErrorWS_;
};

} // namespace tolvex
