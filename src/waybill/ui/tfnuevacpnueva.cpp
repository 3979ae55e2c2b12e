/*
 * Builds the waybill editor, takes its set-up from the caller, prepares it on first showing and
 * keeps the small rules of its controls. The constructor builds the view and then installs default
 * nested-dialog functions that callers may replace. The caller sets the blanks, file, harvest and
 * correction key before showing; the first showEvent runs FormShow, which clears editor state in
 * the shared AppContext, fills the number list from the blanks, loads the lists and, for a
 * correction, the stored waybill. The number list and blancoActual_ stay in step. valores() reads
 * the header and each page into a ValoresCP, and mostrar() writes one back.
 */
#include "waybill/ui/tfnuevacpnueva.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "waybill/cargacp.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "store/td.h"
#include "tables/ui/tfreportes.h"
#include "tables/verificacuit.h"
#include "widgets/fillcombo.h"
#include "widgets/lookupcombo.h"
#include "widgets/tfagregadireccion.h"
#include "widgets/tfagregaitem.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvex
{

TFNuevaCPNueva::TFNuevaCPNueva(AppContext &ctx, QWidget *parent) : TFNuevaCPNueva(ctx, ModeloCP::Actual, parent) {}

TFNuevaCPNueva::TFNuevaCPNueva(AppContext &ctx, ModeloCP modelo, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui>()), ctx_(ctx), modelo_(modelo)
{
    // The object name follows the form model, so each form model's window has its own name.
    setObjectName(anterior() ? QStringLiteral("FNuevaCP") : QStringLiteral("FNuevaCPNueva"));
    setWindowTitle(QStringLiteral("Nueva Carta de Porte"));
    QFont f = fuenteVentana(13);
    setFont(f);
    // The controls exist once construir() returns; the dialog functions below are only assigned
    // here, not run.
    construir();

    // Default quick-add: a modal TFAgregaItem prefilled with the proposal; cancelling gives
    // nullopt.
    dialogoAgregaItem = [this](const QString &caption, const DatosItem &propuesto, bool conCUIT,
                               bool conPatentes) -> std::optional<DatosItem> {
        TFAgregaItem dlg(ctx_, this);
        dlg.setWindowTitle(caption);
        dlg.setDatos(propuesto);
        dlg.setCUITVisible(conCUIT);
        dlg.setPatentesVisible(conPatentes);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.datos();
    };
    dialogoAgregaDireccion = [this](const QString &caption, bool conEstablecimiento) -> std::optional<DatosDireccion> {
        TFAgregaDireccion dlg(ctx_, this);
        dlg.setWindowTitle(caption);
        dlg.setEstablecimientoVisible(conEstablecimiento);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.datos();
    };
    // Both a cancelled picker and one accepted with no waybill chosen give nullopt.
    dialogoElegirCP = [this](const QString &titular) -> std::optional<qint64> {
        TFReportes dlg(ctx_, this);
        dlg.modoSeleccion(QStringLiteral("Seleccione la carta de porte a copiar"), titular, false);
        if (dlg.exec() != QDialog::Accepted || !dlg.elegida())
            return std::nullopt;
        return dlg.elegida();
    };
}

TFNuevaCPNueva::~TFNuevaCPNueva() = default;

Db &TFNuevaCPNueva::db() { return ctx_.td->db(); }

// ---- Set-up by the caller -------------------------------------------------------------------

void TFNuevaCPNueva::setBlancos(const Rows &cpxArchivo)
{
    // Once given, the blanks start on the first row, or on none (-1) when the list is empty.
    blancos_ = cpxArchivo;
    blancoActual_ = blancos_.isEmpty() ? -1 : 0;
}

void TFNuevaCPNueva::setArchivo(const QString &archivoCPNombre)
{
    ui_->lblArchivo->setText(QStringLiteral("Archivo: ") + archivoCPNombre);
}

void TFNuevaCPNueva::setCosecha(const QString &cosecha) { ui_->granos->edtCosecha->setText(cosecha); }

void TFNuevaCPNueva::setCorreccion(qint64 cpid)
{
    // A nonzero tag_ marks a correction; FormShow then loads that waybill, so a key of 0 opens as
    // a new waybill.
    tag_ = cpid;
    setWindowTitle(QStringLiteral("Corregir Carta de Porte"));
    ui_->lblArchivo->setText(QStringLiteral("Corrección de Carta de Porte"));
}

QVariant TFNuevaCPNueva::valorBlanco(const QString &columna) const
{
    // An invalid QVariant comes back both when no blank is current and when the column is not
    // among the blanks' columns.
    if (blancoActual_ < 0 || blancoActual_ >= blancos_.size())
        return {};
    const int c = blancos_.column(columna);
    return c < 0 ? QVariant() : blancos_.rows.at(blancoActual_).value(c);
}

// ---- Opening --------------------------------------------------------------------------------

void TFNuevaCPNueva::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first showing only; hiding and showing again keeps whatever the user
    // entered.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TFNuevaCPNueva::CargaCombo(QComboBox *cmb, const QString &sNombre, const QString &sql)
{
    fillCombo(cmb, db(), sNombre, sql);
}

void TFNuevaCPNueva::cargarDirecciones()
{
    ui_->granos->cmbDireccionProcedenciaQ->setRows(consultaProcedencias(db()), QStringLiteral("ProcedenciaID"),
                                                   QStringLiteral("ProcedenciaDireccion"));
    ui_->destino->cmbDireccionDestinoQ->setRows(consultaLugaresDestino(db()), QStringLiteral("LugarDestinoID"),
                                                QStringLiteral("LugarDestinoNombre"));
}

void TFNuevaCPNueva::FormShow()
{
    // Also set here, so that calling FormShow directly before the window is shown stops showEvent
    // from running it a second time.
    mostrado_ = true;
    // 1-3: buttons, hidden contract pickers, width by the tracing option (the earlier form has
    // no COT button and no trace panel).
    if (ui_->butCot)
        ui_->butCot->setVisible(true);
    for (QWidget *w : ui_->contratos)
        w->hide();
    // The trace panel needs both the tracing option and a panel, which only the current form has;
    // the window is 1300 wide with it and 818 without, always 614 high.
    const bool traza = ctx_.trazaWS && ui_->panelTraza;
    if (ui_->panelTraza)
        ui_->panelTraza->setVisible(traza);
    setFixedSize(traza ? 1300 : 818, 614);

    // 4. The CTG and quota values of a previous waybill must not reach this one: a new waybill
    // starts without them and a correction loads its own (CargarCP).
    ctx_.editor.sRENSPA.clear();
    ctx_.editor.sCTGFechaEmision.clear();
    ctx_.editor.sCTGFechaVigenciaDesde.clear();
    ctx_.editor.sCTGFechaVigenciaHasta.clear();
    ctx_.editor.dCupoFecha = QDate();
    ctx_.editor.sCupoNumero.clear();
    ctx_.editor.bProductorNo = false;
    // Every opening starts dated today; CargarCP can replace it for a correction.
    ui_->dtpFecha->setDate(QDate::currentDate());

    // 5: the number list follows the blanks given, first one chosen.
    {
        // Blocked so that filling the list does not run cmbCPNumeroChange once per item; the
        // current blank is set directly below instead.
        QSignalBlocker block(ui_->cmbCPNumero);
        ui_->cmbCPNumero->clear();
        const int c = blancos_.column(QStringLiteral("CPxArchivoCP"));
        for (const auto &row : blancos_.rows)
            ui_->cmbCPNumero->addItem(c < 0 ? QString() : row.value(c).toString());
        if (ui_->cmbCPNumero->count() <= 10)
            ui_->cmbCPNumero->setMaxVisibleItems(qMax(1, ui_->cmbCPNumero->count()));
        ui_->cmbCPNumero->setCurrentIndex(ui_->cmbCPNumero->count() ? 0 : -1);
        blancoActual_ = blancos_.isEmpty() ? -1 : 0;
    }

    // 6: the holder.
    const TitularEditor t = leerTitularEditor(db(), ctx_.nTitular);
    ui_->intervinientes->edtTitular->setText(t.nombre);
    ui_->intervinientes->edtCUIT_Titular->setText(t.cuit);
    if (traza) {
        ui_->mWS->appendPlainText(QStringLiteral("Titular: ") + t.nombre);
        ui_->mWS->appendPlainText(QStringLiteral("CUIT: ") + t.cuit);
    }
    // The signature option can be ticked only when the holder has a signature, and starts ticked
    // when it can.
    ui_->chkFirma->setEnabled(t.tieneFirma);
    ui_->chkFirma->setChecked(t.tieneFirma);
    if (ui_->chkDDJJ) {
        ui_->chkDDJJ->setEnabled(t.tieneDDJJ);
        ui_->chkDDJJ->setChecked(t.tieneDDJJ);
    }
    if (anterior()) {
        // Every opening starts print-optimised and "Conforme".
        ui_->chkOptimizar->setChecked(true);
        ui_->granos->rbtConforme->setChecked(true);
    }

    // 7: pick lists, then the address look-ups, then the freight payers.
    for (int l = 0; l < kListas; ++l) {
        // Lists absent from this form model are null and skipped; the payer list is loaded on its
        // own after the address look-ups.
        if (ui_->listas[l] && l != LPagador)
            CargaCombo(ui_->listas[l], listasCP()[l].sNombre, consultaLista(Lista(l)));
    }
    cargarDirecciones();
    CargaCombo(ui_->listas[LPagador], listasCP()[LPagador].sNombre, consultaLista(LPagador));

    // 8
    if (tag_ != 0) {
        // A correction works on the stored waybill's own key, and copying another waybill over it
        // is disabled; a new waybill marks the current key as -1.
        ctx_.editor.nCPActual = tag_;
        ui_->butCopiarCP->setEnabled(false);
        CargarCP(tag_, true);
    } else {
        ctx_.editor.nCPActual = -1;
    }

    // 9: "Productor No" only for the holder set in the configuration.
    // Compared by digits: the setting may be written with or without dashes.
    const QString cuitProductor = digitosCUIT(ctx_.config.value(QStringLiteral("Editor/CUITProductorNo")));
    // An empty setting hides the option for every holder; "20-12345678-9" and "20123456789" match,
    // as only the digits are compared.
    if (ui_->chkProductor)
        ui_->chkProductor->setVisible(!cuitProductor.isEmpty() && digitosCUIT(t.cuit) == cuitProductor);
}

// ---- Derived values and small rules ---------------------------------------------------------

void TFNuevaCPNueva::chkSinFechaClick() { ui_->dtpFecha->setEnabled(!ui_->chkSinFecha->isChecked()); }

// The tick is mirrored into the shared editor state at once, where FormShow clears it on the next
// opening.
void TFNuevaCPNueva::chkProductorClick() { ctx_.editor.bProductorNo = ui_->chkProductor->isChecked(); }

void TFNuevaCPNueva::chkOptimizarClick()
{
    // Noted in the state row; every opening starts ticked again.
    db().exec(QStringLiteral("UPDATE Estado SET EstadoOptimizarImpresion=?"), {ui_->chkOptimizar->isChecked() ? 1 : 0});
}

void TFNuevaCPNueva::edtCTGExit()
{
    // The warning takes the focus, which can run this exit rule again; the flag stops that second
    // run from warning twice.
    if (enSalidaCTG_ || ctgValido(ui_->edtCTG->text()))
        return;
    enSalidaCTG_ = true;
    ctx_.prompts->warning(QStringLiteral("El CTG ingresado no tiene 8 dígitos"));
    // The focus is put back only while the editor is on screen.
    if (isVisible())
        ui_->edtCTG->setFocus();
    enSalidaCTG_ = false;
}

void TFNuevaCPNueva::cmbCPNumeroChange()
{
    const int c = blancos_.column(QStringLiteral("CPxArchivoCP"));
    const QString n = ui_->cmbCPNumero->currentText();
    // The first blank with the shown number wins; no match, or no number column, leaves the
    // current blank as it was.
    for (int i = 0; c >= 0 && i < blancos_.size(); ++i) {
        if (blancos_.rows.at(i).value(c).toString() == n) {
            blancoActual_ = i;
            return;
        }
    }
}

void TFNuevaCPNueva::pagCPChange(int page)
{
    // Moves the focus to the first field of the page chosen; page 2 has a target only on the
    // earlier form, and other pages leave the focus alone.
    if (!isVisible())
        return;
    if (page == 0)
        ui_->listas[LIntermediario]->setFocus();
    else if (page == 1)
        ui_->granos->edtCosecha->setFocus();
    else if (page == 2 && anterior())
        ui_->destino->memDestino->setFocus();
    else if (page == 3)
        ui_->listas[LPagador]->setFocus();
}

bool TFNuevaCPNueva::VerificarDatosCTG()
{
    // faltantesCTG gives the warning text for what is missing, empty when the CTG data are
    // complete.
    const QString t = faltantesCTG(valores());
    if (t.isEmpty())
        return true;
    ctx_.prompts->warning(t);
    return false;
}

// ---- Leaving, trace -------------------------------------------------------------------------

void TFNuevaCPNueva::butSalirClick()
{
    if (ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                               QStringLiteral("¿Desea salir sin emitir la Carta de Porte?")))
        reject();
}

void TFNuevaCPNueva::keyPressEvent(QKeyEvent *e)
{
    // Escape leaves through "Salir" and its question: one stray key must not throw away a
    // half-filled waybill. (The window's close box still closes without asking.)
    if (e->key() == Qt::Key_Escape) {
        // Accepted and handled here so that QDialog's own Escape handling, which would reject at
        // once, never runs.
        e->accept();
        butSalirClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFNuevaCPNueva::butErrorWSClick()
{
    FileDialog d;
    d.title = QStringLiteral("Guardar reporte de depuración de WSCTG");
    d.filter = QStringLiteral("Archivos de texto (*.txt)|*.txt");
    d.defaultExt = QStringLiteral("txt");
    // The proposed name is the current time to the minute in yyyyMMddHHmm form plus ".TXT".
    d.fileName = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".TXT");
    QString ruta;
    for (;;) {
        ruta = ctx_.prompts->saveFile(d);
        // Cancelling the file dialog at any round leaves without writing anything.
        if (ruta.isEmpty())
            return;
        // The dialog does not ask about an existing file; No offers the dialog again.
        if (!QFileInfo::exists(ruta) || ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                                               QStringLiteral("El archivo ") + ruta +
                                                                   QStringLiteral(" ya existe. ¿Desea reemplazarlo?"),
                                                               Icon::Warning))
            break;
        // On No the dialog comes back with the name just chosen already filled in.
        d.fileName = QFileInfo(ruta).fileName();
    }
    QFile f(ruta);
    QString t = ui_->mWS->toPlainText();
    // A trailing newline is added first, so "a\nb" becomes "a\r\nb\r\n" after the conversion
    // below.
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('\n')))
        t += QLatin1Char('\n');
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The file is written as Latin-1, so characters outside that set are replaced by question
    // marks.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(t.toLatin1()) < 0) {
        ctx_.prompts->error(QStringLiteral("No se puede escribir el archivo %1").arg(ruta));
        return;
    }
    f.close();
    ctx_.prompts->info(QStringLiteral("Se ha guardado el reporte."));
}

// ---- The value of the view ------------------------------------------------------------------

ValoresCP TFNuevaCPNueva::valores() const
{
    ValoresCP v;
    v.modelo = modelo_;
    // The number is empty when nothing is chosen in the list, and the blank key is -1 when no
    // blank is current.
    v.cmbCPNumero = ui_->cmbCPNumero->currentIndex() >= 0 ? ui_->cmbCPNumero->currentText() : QString();
    const QVariant blanco = valorBlanco(QStringLiteral("CPxArchivoID"));
    v.cpxArchivoID = blanco.isValid() ? blanco.toLongLong() : -1;
    v.dtpFecha = ui_->dtpFecha->date();
    v.chkSinFecha = ui_->chkSinFecha->isChecked();
    v.edtCTG = ui_->edtCTG->text();
    // Each page writes its own fields into the value.
    ui_->intervinientes->leer(v);
    ui_->granos->leer(v);
    ui_->destino->leer(v);
    ui_->transporte->leer(v);
    v.chkHojasSeparadas = ui_->chkHojasSeparadas->isChecked();
    v.chkFirma = ui_->chkFirma->isChecked();
    // Options this form model lacks have null controls and read as false.
    v.chkDDJJ = ui_->chkDDJJ && ui_->chkDDJJ->isChecked();
    v.chkOptimizar = ui_->chkOptimizar && ui_->chkOptimizar->isChecked();
    v.chkLeyenda = ui_->chkLeyenda && ui_->chkLeyenda->isChecked();
    return v;
}

void TFNuevaCPNueva::mostrar(const ValoresCP &v)
{
    // The number list moves the current blank with it.
    ui_->cmbCPNumero->setCurrentIndex(v.cmbCPNumero.isEmpty() ? -1 : ui_->cmbCPNumero->findText(v.cmbCPNumero));
    ui_->dtpFecha->setDate(v.dtpFecha);
    ui_->chkSinFecha->setChecked(v.chkSinFecha);
    // Called directly because setChecked emits nothing when the state is unchanged, and the date
    // box must still match the tick.
    chkSinFechaClick();
    ui_->edtCTG->setText(v.edtCTG);
    ui_->intervinientes->mostrar(v);
    ui_->granos->mostrar(v);
    ui_->destino->mostrar(v);
    ui_->transporte->mostrar(v);
    ui_->chkHojasSeparadas->setChecked(v.chkHojasSeparadas);
    ui_->chkFirma->setChecked(v.chkFirma);
    // Options this form model lacks have no control, and their values are ignored.
    if (ui_->chkDDJJ)
        ui_->chkDDJJ->setChecked(v.chkDDJJ);
    if (ui_->chkOptimizar)
        ui_->chkOptimizar->setChecked(v.chkOptimizar);
}

} // namespace tolvex
