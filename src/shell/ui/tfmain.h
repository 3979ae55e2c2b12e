#pragma once
// The main window: the chosen holder's imported blank-waybill files with their counts, and the
// buttons from which every other window is reached.
//
// Windows that belong to other parts of the program are reached through TFMain::Ventanas; they
// are filled in by conectarVentanas() (ventanas.cpp), one line per window. A button whose window
// is not connected is disabled. Its handler (butXxxClick) still runs the checks and messages that
// come before the window.
#include "base/appcontext.h"
#include "base/prompts.h"
#include "store/db.h"

#include <QMainWindow>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;

namespace tolvex
{

class DbGrid;

class TFMain : public QMainWindow
{
    Q_OBJECT
  public:
    // What the editor window needs to open on a blank (issue) or on a stored waybill (correction).
    struct EditorRequest {
        qint64 cpxArchivoId = -1;   // the blank
        qint64 archivoCPId = -1;    // its import file
        QString modelo;             // ArchivosCP.ArchivoCPModelo: "201707" is the current form model
        QString archivoNombre;      // the file label reads "Archivo: " + this
        QString cosecha;            // proposed campaign
        qint64 cpidCorreccion = -1; // CPID of the waybill being corrected, -1 when issuing
        QString caption;            // "Corregir Carta de Porte" when correcting, empty otherwise
        QString tituloLabel;        // "Corrección de Carta de Porte" when correcting
        bool correccion() const { return cpidCorreccion >= 0; }
    };
    // The reports window in selection mode (caption, holder preset); answers the chosen waybill.
    struct SeleccionRequest {
        QString caption;
        QString titular;
    };
    struct CPSeleccionada {
        qint64 cpArchivoId = -1; // CP.CPArchivoID: the blank the waybill was issued on
        qint64 cpId = -1;
    };
    struct Ventanas {
        std::function<void()> importar;                    // butImportar (the whole import)
        std::function<void(const EditorRequest &)> editor; // modal editor
        std::function<std::optional<CPSeleccionada>(const SeleccionRequest &)> seleccionarCP; // TFReportes picker
        std::function<void()> reportes;                                                       // TFCartasDePorte
        std::function<void()> adminCTG;                                                       // TFAdminCTG
        std::function<void(qint64 cpId)> cot;           // TFNuevoCOT on the waybill chosen in the picker
        std::function<void()> sistema;                  // TFSistema
        std::function<void(qint64 archivoCPId)> verCP;  // TFVerCP on one file
        std::function<void(const QString &item)> ayuda; // popHelp / popUpdate items
        std::function<void()> cpe;                      // TFCPE, a new electronic waybill
        std::function<void()> cpes;                     // TFCPEs, the holder's electronic waybills
    };

    explicit TFMain(AppContext &ctx, QWidget *parent = nullptr);
    ~TFMain() override;

    AppContext &context() { return ctx_; }
    Ventanas ventanas;
    // Enables the buttons after ventanas changed.
    void actualizarBotones();

    // Start: layout, saved grid layout, caption, Conectar, LeerTRA. False when the database is
    // not open (the window has been closed).
    bool FormShow();
    // Asks the update server in the background (at the end of the first showing); the button
    // and the menus change when the answers arrive.
    void ComprobarActualizaciones();
    bool Conectar();
    void ActualizaTitulares();
    void ActualizarArchivos();
    void LeerTRA();

    // Shared helpers, usable without a main window.
    // Fills a pick list: an empty item, the column sNombre of every row, and "[Agregar...]" at
    // the end unless sNombre is "GranoNombre"; selects the first item. Each item's data
    // (Qt::UserRole) is the row's first column; "[Agregar...]" carries -1.
    static void CargaCombo(QComboBox *cmb, Db &db, const QString &sNombre, const QString &sql,
                           const Params &params = {});
    static QString GetMyDocuments();
    static bool TitularDoble(Db &db, qint64 titularId);
    static bool Titularlargo(Db &db, qint64 titularId);
    static bool VerificaCUIT(Prompts &prompts, const QString &cuit);
    // The file dialog of the import (openCP).
    static FileDialog openCP();

    // Handlers.
    void butImportarClick();
    void butEmitirClick();
    void butCorregirClick();
    void butReportesClick();
    void butAdmClick();
    void butCOTClick();
    void butSistemaClick(bool ctrl = false);
    void butEliminarClick();
    void CreaVerCP();
    void mnuDescargaClick();
    void mnuNovedadesClick();
    void tmrBlinkTimer();

    void setStatus(const QString &text);
    DbGrid *grilla() const { return dbgArchivos; }

  private:
    void construir();
    void ubicarBotones();
    bool sinTitular(const QString &mensaje);
    void abrirEditorEnBlanco(qint64 cpxArchivoId, qint64 archivoCPId, const QString &modelo, const QString &nombre,
                             qint64 cpidCorreccion);
    void guardar(QObject *sender, void (TFMain::*fn)());
    bool eventFilter(QObject *o, QEvent *e) override;

    AppContext &ctx_;
    QWidget *panelBotones = nullptr;
    QPushButton *butImportar, *butEmitir, *butCorregir, *butReportes, *butAdm, *butCOT, *butSistema, *butHelp,
        *butUpdate;
    QPushButton *butEliminar, *butVer;
    QPushButton *butCPE, *butCPEs;
    QMenu *popHelp, *popUpdate;
    QComboBox *cmbTitulares, *cmbVer;
    DbGrid *dbgArchivos;
    QStatusBar *stStatus;
    QTimer *tmrBlink;
    QAction *mnuDescarga = nullptr, *mnuNovedades = nullptr;
    QString novedades_; // release notes fetched at start, kept for the run
    bool parpadeoRojo_ = true;
    bool conectado_ = false;
};

// Connects the windows of the other parts of the program to a main window (ventanas.cpp).
void conectarVentanas(TFMain &w);

} // namespace tolvex
