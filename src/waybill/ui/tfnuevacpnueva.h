#pragma once
// The waybill editor ("Nueva Carta de Porte") of the current form model; TFNuevaCP is the same
// editor configured for the earlier form (tfnuevacp.h). The main window gives it the blanks to
// choose from (or the one blank of a correction) and the correction key, then shows it modally. The view is read into a
// ValoresCP with valores() and shown from one with mostrar(); storing and printing work on that. The rules that need no
// window live in core (editorcp.h, cargacp.h); each tab page is a small class of its own (pagina*.h).
//
// The quick-add, address and picker dialogs are reached through replaceable functions so that
// the editor's own rules can be exercised without driving nested modal windows.
#include "store/db.h"
#include "tables/datosdialogos.h"
#include "waybill/editorcp.h"
#include "waybill/emisioncp.h"
#include "waybill/valorescp.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;

namespace tolvex
{

struct AppContext;
class LookupCombo;

class TFNuevaCPNueva : public QDialog
{
    Q_OBJECT
  public:
    explicit TFNuevaCPNueva(AppContext &ctx, QWidget *parent = nullptr);
    ~TFNuevaCPNueva() override;

    ModeloCP modelo() const { return modelo_; }

    // ---- Set by the main window before showing --------------------------------------------
    // The blanks offered in the number list (rows of CPxArchivo, in order). For a correction,
    // the one blank the waybill used.
    void setBlancos(const Rows &cpxArchivo);
    // "Archivo: " + file name for a new waybill.
    void setArchivo(const QString &archivoCPNombre);
    void setCosecha(const QString &cosecha);
    // Opens in correction mode on that waybill (caption and title label change too).
    void setCorreccion(qint64 cpid);

    // ---- Read by storing, printing and the agency requests --------------------------------
    ValoresCP valores() const;
    // The blank the number list stands on: its row in the blanks given, -1 when none.
    int blancoActual() const { return blancoActual_; }
    QVariant valorBlanco(const QString &columna) const;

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

    // The view from a value, the inverse of valores(): every control shows its value without
    // running the controls' rules (the number list still moves the current blank).
    void mostrar(const ValoresCP &v);

  public slots:
    void FormShow();
    void cmbDireccionProcedenciaQCloseUp();
    void cmbDireccionDestinoQCloseUp();
    int BuscarDistancia();
    void edtKmExit();
    bool VerificarDatosCTG();
    void edtCTGExit();

    // Issuing and preview (tfnuevacpnuevaemision.cpp): the checks, questions, files and store
    // run in EmisionCP; issuing closes the editor once the waybill is written and stored.
    void butEmitirClick();
    void butVistaPreviaClick();

  protected:
    // The editor of a form model; the earlier one differs by its parties, freight boxes,
    // options, checks, layouts and CTG request (driven by ValoresCP::modelo in core).
    TFNuevaCPNueva(AppContext &ctx, ModeloCP modelo, QWidget *parent);
    bool anterior() const { return modelo_ == ModeloCP::Anterior; }

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    // The view (tfnuevacpnuevavista.cpp): the header, the pages, options and buttons, and the
    // connections of every control.
    void construir();
    void conectar();
    QWidget *panelTraza();
    void CargaCombo(QComboBox *cmb, const QString &sNombre, const QString &sql);
    void cargarDirecciones();
    std::optional<qint64> clave(LookupCombo *c) const;
    Db &db();

    void CargarCP(qint64 id, bool bCorregir);
    void ActualizaCombo(int lista);
    void AgregarItem(int lista);
    void cmbCloseUp(int lista);
    void AgregarProcedencia();
    void AgregarDestino();
    void CompletarKm();
    void chkSinFechaClick();
    void chkProductorClick();
    void chkOptimizarClick();
    void cmbCPNumeroChange();
    void pagCPChange(int page);
    void butCopiarCPClick();
    void butSalirClick();
    void butErrorWSClick();
    // "Obtener COT" (tfnuevacpnuevacot.cpp): stores the waybill, opens the COT window on it and
    // notes the receipt number in the observations.
    void butCotClick();
    // "Solicitar" of the CTG group (tfnuevacpnuevactg.cpp): the trip's CTG from the agency.
    void butCTGClick();
    // The documents that travel with the load (tfnuevacpnuevadocs.cpp): filled from the view,
    // previewed, printed or exported.
    void butDDJJClick();
    void butFACDClick();

    // The controls (tfnuevacpnueva_p.h): the header and options here, the rest in one object
    // per tab page.
    struct Ui;
    std::unique_ptr<Ui> ui_;

    AppContext &ctx_;
    ModeloCP modelo_ = ModeloCP::Actual;
    std::unique_ptr<EmisionCP> emision_;
    Rows blancos_;
    int blancoActual_ = -1;
    qint64 tag_ = 0;
    bool mostrado_ = false;
    bool enSalidaCTG_ = false;
    int desplegada_ = -1;   // the list whose drop-down was last shown
    bool enSalida_ = false; // a control's exit rule is running (its questions take the focus)
};

} // namespace tolvex
