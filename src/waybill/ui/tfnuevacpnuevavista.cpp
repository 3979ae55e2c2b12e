// The editor's view: the header, the four pages, options and buttons of either form model, the
// connections of every control and the rules that run when a control is left.
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "base/appcontext.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "widgets/sinbotonpordefecto.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

const QString &kAgregar = kAgregarCP;

} // namespace

// ---- View -----------------------------------------------------------------------------------

void TFNuevaCPNueva::construir()
{
    // The editor panel has a fixed width of 812 px; on the current form the trace panel takes the
    // remaining width.
    auto *izquierda = new QWidget(this);
    izquierda->setObjectName(QStringLiteral("panEditor"));
    izquierda->setFixedWidth(812);
    auto *v = new QVBoxLayout(izquierda);
    v->setContentsMargins(6, 6, 6, 6);

    // Header.
    auto *cab = new QGridLayout;
    ui_->lblArchivo = new QLabel(izquierda);
    ui_->lblArchivo->setObjectName(QStringLiteral("lblArchivo"));
    QFont b = ui_->lblArchivo->font();
    b.setBold(true);
    ui_->lblArchivo->setFont(b);
    cab->addWidget(ui_->lblArchivo, 0, 0, 1, 6);
    cab->addWidget(new QLabel(QStringLiteral("Carta de porte"), izquierda), 1, 0);
    cab->addWidget(new QLabel(QStringLiteral("N°"), izquierda), 1, 1);
    ui_->cmbCPNumero = new QComboBox(izquierda);
    ui_->cmbCPNumero->setObjectName(QStringLiteral("cmbCPNumero"));
    ui_->cmbCPNumero->setMinimumWidth(130);
    cab->addWidget(ui_->cmbCPNumero, 1, 2);
    cab->addWidget(new QLabel(QStringLiteral("Fecha de carga"), izquierda), 1, 3);
    ui_->dtpFecha = new QDateEdit(izquierda);
    ui_->dtpFecha->setObjectName(QStringLiteral("dtpFecha"));
    ui_->dtpFecha->setCalendarPopup(true);
    ui_->dtpFecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cab->addWidget(ui_->dtpFecha, 1, 4);
    ui_->chkSinFecha = new QCheckBox(QStringLiteral("Sin fecha"), izquierda);
    ui_->chkSinFecha->setObjectName(QStringLiteral("chkSinFecha"));
    cab->addWidget(ui_->chkSinFecha, 1, 5);
    // The CTG group: the number and the request for it.
    auto *grpCTG = new QGroupBox(QStringLiteral("CTG"), izquierda);
    grpCTG->setObjectName(QStringLiteral("grpCTG"));
    auto *ctgLayout = new QHBoxLayout(grpCTG);
    ui_->edtCTG = new QLineEdit(grpCTG);
    ui_->edtCTG->setObjectName(QStringLiteral("edtCTG"));
    // A CTG number is limited to 14 characters.
    ui_->edtCTG->setMaxLength(14);
    ctgLayout->addWidget(ui_->edtCTG, 1);
    auto *butCTG = new QPushButton(QStringLiteral("Solicitar"), grpCTG);
    butCTG->setObjectName(QStringLiteral("butCTG"));
    butCTG->setAutoDefault(false);
    connect(butCTG, &QPushButton::clicked, this, &TFNuevaCPNueva::butCTGClick);
    ctgLayout->addWidget(butCTG);
    cab->addWidget(grpCTG, 2, 3, 1, 3);
    ui_->butCopiarCP = new QPushButton(QStringLiteral("Copiar CP"), izquierda);
    ui_->butCopiarCP->setObjectName(QStringLiteral("butCopiarCP"));
    // The COT button exists only on the current form; on the earlier form ui_->butCot stays null.
    if (!anterior()) {
        ui_->butCot = new QPushButton(QStringLiteral("Obtener COT"), izquierda);
        ui_->butCot->setObjectName(QStringLiteral("butCot"));
        cab->addWidget(ui_->butCot, 1, 6);
    }
    cab->addWidget(ui_->butCopiarCP, 2, 6);
    v->addLayout(cab);

    ui_->pagCP = new QTabWidget(izquierda);
    ui_->pagCP->setObjectName(QStringLiteral("pagCP"));
    // The tab order sets the indexes: the grains page is index 1, which CargarCP opens when a
    // grain is no longer offered.
    ui_->pagCP->addTab(ui_->intervinientes = new PaginaIntervinientes(modelo_), QStringLiteral("1-DATOS TRASLADO"));
    ui_->pagCP->addTab(ui_->granos = new PaginaGranos(modelo_), QStringLiteral("2-DATOS GRANOS"));
    ui_->pagCP->addTab(ui_->destino = new PaginaDestino(modelo_), QStringLiteral("3-DESTINO"));
    ui_->pagCP->addTab(ui_->transporte = new PaginaTransporte(modelo_), QStringLiteral("4-DATOS TRANSPORTE"));
    // Every other page and this form keep their lists here by Lista. The parties, up to LChofer,
    // come from the parties page; grain, type and payer come from their own pages; any other entry
    // stays null.
    for (int l = 0; l <= LChofer; ++l) {
        ui_->listas[l] = ui_->intervinientes->listas[l];
        ui_->cuits[l] = ui_->intervinientes->cuits[l];
    }
    ui_->listas[LGrano] = ui_->granos->cmbGrano;
    ui_->listas[LTipo] = ui_->granos->cmbTipo;
    ui_->listas[LPagador] = ui_->transporte->cmbPagador;
    v->addWidget(ui_->pagCP, 1);

    // Bottom: options, other documents, the main buttons.
    auto *abajo = new QHBoxLayout;
    auto *opciones = new QGroupBox(QStringLiteral("Otras opciones"), izquierda);
    opciones->setObjectName(QStringLiteral("grpOpciones"));
    auto *ov = new QVBoxLayout(opciones);
    ui_->chkHojasSeparadas = new QCheckBox(QStringLiteral("Hojas separadas"), opciones);
    ui_->chkHojasSeparadas->setObjectName(QStringLiteral("chkHojasSeparadas"));
    ui_->chkFirma = new QCheckBox(QStringLiteral("Incluir firma digitalizada"), opciones);
    ui_->chkFirma->setObjectName(QStringLiteral("chkFirma"));
    ov->addWidget(ui_->chkHojasSeparadas);
    // The options differ by form. The earlier form shows Optimizar, then Firma, plus the hidden
    // legend box. The current form shows Firma, then DDJJ.
    if (anterior()) {
        ui_->chkOptimizar = new QCheckBox(QStringLiteral("Optimizar para impresión"), opciones);
        ui_->chkOptimizar->setObjectName(QStringLiteral("chkOptimizar"));
        ov->addWidget(ui_->chkOptimizar);
        ov->addWidget(ui_->chkFirma);
        // Kept for the form's legend, which no longer applies: it can never be ticked.
        ui_->chkLeyenda =
            new QCheckBox(QStringLiteral("Agregar leyenda ONCCA-En disolución-Decreto nº192/2011"), opciones);
        ui_->chkLeyenda->setObjectName(QStringLiteral("chkLeyenda"));
        ui_->chkLeyenda->setToolTip(
            QStringLiteral("A partir del 24/03/2011 las cartas de porte deberán\r\nllevar esta leyenda."));
        ui_->chkLeyenda->setEnabled(false);
        ui_->chkLeyenda->hide();
    } else {
        ui_->chkDDJJ = new QCheckBox(QStringLiteral("Incluir datos DDJJ fumigantes"), opciones);
        ui_->chkDDJJ->setObjectName(QStringLiteral("chkDDJJ"));
        ov->addWidget(ui_->chkFirma);
        ov->addWidget(ui_->chkDDJJ);
    }
    abajo->addWidget(opciones);
    auto *docs = new QGroupBox(QStringLiteral("Otros documentos"), izquierda);
    docs->setObjectName(QStringLiteral("grpDocs"));
    auto *dv = new QVBoxLayout(docs);
    ui_->butFACD = new QPushButton(QStringLiteral("Cupo Descarga"), docs);
    ui_->butFACD->setObjectName(QStringLiteral("butFACD"));
    ui_->butDDJJ = new QPushButton(QStringLiteral("DDJJ Fumigantes"), docs);
    ui_->butDDJJ->setObjectName(QStringLiteral("butDDJJ"));
    dv->addWidget(ui_->butFACD);
    dv->addWidget(ui_->butDDJJ);
    abajo->addWidget(docs);
    if (!anterior()) {
        // Productor is created hidden and is wired in conectar only when it exists.
        ui_->chkProductor = new QCheckBox(QStringLiteral("Productor No"), izquierda);
        ui_->chkProductor->setObjectName(QStringLiteral("chkProductor"));
        ui_->chkProductor->setVisible(false);
        abajo->addWidget(ui_->chkProductor);
    }
    abajo->addStretch(1);
    auto *botones = new QVBoxLayout;
    ui_->butVistaPrevia = new QPushButton(QStringLiteral("Vista previa"), izquierda);
    ui_->butVistaPrevia->setObjectName(QStringLiteral("butVistaPrevia"));
    ui_->butEmitir = new QPushButton(QStringLiteral("Emitir Carta de Porte"), izquierda);
    ui_->butEmitir->setObjectName(QStringLiteral("butEmitir"));
    ui_->butSalir = new QPushButton(QStringLiteral("Salir"), izquierda);
    ui_->butSalir->setObjectName(QStringLiteral("butSalir"));
    // None of the main buttons is an auto-default button, so Enter in a box does not press one.
    ui_->butSalir->setAutoDefault(false);
    ui_->butEmitir->setAutoDefault(false);
    ui_->butVistaPrevia->setAutoDefault(false);
    ui_->butCopiarCP->setAutoDefault(false);
    botones->addWidget(ui_->butVistaPrevia);
    botones->addWidget(ui_->butEmitir);
    botones->addWidget(ui_->butSalir);
    abajo->addLayout(botones);
    v->addLayout(abajo);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(izquierda);
    // Only the current form gets the trace panel, and with it mWS and butErrorWS; conectar checks
    // butErrorWS for null.
    if (!anterior())
        h->addWidget(panelTraza(), 1);

    // Hidden contract pickers: kept for the layout of older forms, never part of a waybill.
    const char *const nombresContrato[] = {"cmbContrato", "edtContratoKg", "cmbContrato2", "edtContratoKg2"};
    // Even indexes create a combo box and odd ones a line edit, following the names. Together with
    // the two labels below, ui_->contratos holds six hidden widgets.
    for (int i = 0; i < 4; ++i) {
        QWidget *w = (i % 2 == 0) ? static_cast<QWidget *>(new QComboBox(izquierda)) : new QLineEdit(izquierda);
        w->setObjectName(QLatin1String(nombresContrato[i]));
        w->hide();
        ui_->contratos << w;
    }
    for (const char *t : {"Número de contrato", "Kg"}) {
        auto *l = new QLabel(QString::fromUtf8(t), izquierda);
        l->hide();
        ui_->contratos << l;
    }

    // Must run after every control above exists, because conectar reads the pointers in ui_.
    conectar();
    // A stray Enter stores, asks for the CTG or opens the COT of nothing: no button is the default.
    sinBotonPorDefecto(this);
}

// The behaviour of the controls: every handler runs as one reported action.
void TFNuevaCPNueva::conectar()
{
    connectAction(ui_->chkSinFecha, &QCheckBox::clicked, this, ctx_.prompts, [this] { chkSinFechaClick(); });
    if (ui_->chkProductor)
        connectAction(ui_->chkProductor, &QCheckBox::clicked, this, ctx_.prompts, [this] { chkProductorClick(); });
    if (ui_->chkOptimizar)
        connectAction(ui_->chkOptimizar, &QCheckBox::clicked, this, ctx_.prompts, [this] { chkOptimizarClick(); });
    connectAction(ui_->butFACD, &QPushButton::clicked, this, ctx_.prompts, [this] { butFACDClick(); });
    connectAction(ui_->butDDJJ, &QPushButton::clicked, this, ctx_.prompts, [this] { butDDJJClick(); });
    // This fires on every change of the number list, also one made in code; CargarCP blocks it on
    // the current form while it replaces the list's items.
    connectAction(ui_->cmbCPNumero, &QComboBox::currentIndexChanged, this, ctx_.prompts,
                  [this] { cmbCPNumeroChange(); });
    // The tab change is connected directly and not as a reported action.
    connect(ui_->pagCP, &QTabWidget::currentChanged, this, &TFNuevaCPNueva::pagCPChange);
    connectAction(ui_->butCopiarCP, &QPushButton::clicked, this, ctx_.prompts, [this] { butCopiarCPClick(); });
    connectAction(ui_->butSalir, &QPushButton::clicked, this, ctx_.prompts, [this] { butSalirClick(); });
    connectAction(ui_->butEmitir, &QPushButton::clicked, this, ctx_.prompts, [this] { butEmitirClick(); });
    connectAction(ui_->butVistaPrevia, &QPushButton::clicked, this, ctx_.prompts, [this] { butVistaPreviaClick(); });
    if (ui_->butCot)
        connectAction(ui_->butCot, &QPushButton::clicked, this, ctx_.prompts, [this] { butCotClick(); });
    if (ui_->butErrorWS)
        connectAction(ui_->butErrorWS, &QPushButton::clicked, this, ctx_.prompts, [this] { butErrorWSClick(); });
    // The earlier form also offers the add dialog when a list is closed on no address.
    connectAction(ui_->granos->cmbDireccionProcedenciaQ, &LookupCombo::closeUp, this, ctx_.prompts, [this] {
        // On the earlier form, a close-up with empty text opens the add dialog before the usual
        // close-up rule runs.
        if (anterior() && ui_->granos->cmbDireccionProcedenciaQ->currentText().isEmpty())
            AgregarProcedencia();
        cmbDireccionProcedenciaQCloseUp();
    });
    connectAction(ui_->destino->cmbDireccionDestinoQ, &LookupCombo::closeUp, this, ctx_.prompts, [this] {
        if (anterior() && ui_->destino->cmbDireccionDestinoQ->currentText().isEmpty())
            AgregarDestino();
        cmbDireccionDestinoQCloseUp();
    });
    // A choice made with the arrows or the wheel takes effect on leaving; "[Agregar...]" reached
    // that way is no choice (only a pick in the drop-down opens the add dialog).
    connectAction(ui_->granos->cmbDireccionProcedenciaQ, &LookupCombo::changedOnLeave, this, ctx_.prompts, [this] {
        // The add entry reached by keys or the wheel loses its key first, so the close-up treats
        // it as no choice and opens no dialog.
        if (ui_->granos->cmbDireccionProcedenciaQ->currentText() == kAgregar)
            ui_->granos->cmbDireccionProcedenciaQ->setKey(QVariant());
        cmbDireccionProcedenciaQCloseUp();
    });
    connectAction(ui_->destino->cmbDireccionDestinoQ, &LookupCombo::changedOnLeave, this, ctx_.prompts, [this] {
        if (ui_->destino->cmbDireccionDestinoQ->currentText() == kAgregar)
            ui_->destino->cmbDireccionDestinoQ->setKey(QVariant());
        cmbDireccionDestinoQCloseUp();
    });
    // Each list's drop-down view is filtered for Show and Hide so that desplegada_ tracks which
    // list is open. activated counts only for that list, and desplegada_ is reset before
    // cmbCloseUp. The lists themselves are filtered for leaving and for Enter, but only for the
    // parties, the type and the payer.
    for (int l = 0; l < kListas; ++l) {
        if (!ui_->listas[l])
            continue;
        // Only a choice made in the drop-down counts as its close-up; arrows and the wheel on a
        // closed list just move the selection (the choice is made effective on leaving).
        ui_->listas[l]->view()->installEventFilter(this);
        connectAction(ui_->listas[l], &QComboBox::activated, this, ctx_.prompts, [this, l] {
            if (desplegada_ != l)
                return;
            desplegada_ = -1;
            cmbCloseUp(l);
        });
        if (l <= LChofer || l == LTipo || l == LPagador)
            ui_->listas[l]->installEventFilter(this);
    }
    // The CTG and km boxes are filtered for focus events: selecting the CTG text on entry, and
    // running the exit rule of each box on leaving.
    for (QLineEdit *e : {ui_->edtCTG, ui_->transporte->edtKm})
        e->installEventFilter(this);
}

// Creates the trace panel and keeps its parts in ui_. The name mWS is what lets butCTGClick find
// the box for its trace lines.
QWidget *TFNuevaCPNueva::panelTraza()
{
    ui_->panelTraza = new QWidget(this);
    ui_->panelTraza->setObjectName(QStringLiteral("panTraza"));
    auto *v = new QVBoxLayout(ui_->panelTraza);
    auto *t = new QLabel(QStringLiteral("Depuración de llamados al WSCTG - AFIP"), ui_->panelTraza);
    QFont b = t->font();
    b.setBold(true);
    t->setFont(b);
    v->addWidget(t);
    ui_->mWS = new QPlainTextEdit(ui_->panelTraza);
    ui_->mWS->setObjectName(QStringLiteral("mWS"));
    v->addWidget(ui_->mWS, 1);
    ui_->butErrorWS = new QPushButton(QStringLiteral("Guardar reporte"), ui_->panelTraza);
    ui_->butErrorWS->setObjectName(QStringLiteral("butErrorWS"));
    ui_->butErrorWS->setAutoDefault(false);
    v->addWidget(ui_->butErrorWS, 0, Qt::AlignRight);
    return ui_->panelTraza;
}

bool TFNuevaCPNueva::eventFilter(QObject *o, QEvent *e)
{
    // Leaving a box means moving to another control of this window: focus taken by a message, a
    // dialog, a drop-down or another application is not leaving (it would ask again and again).
    bool sale = false;
    // A focus-out counts as leaving unless it comes from a window change or a popup. It also does
    // not count while enSalida_ is set, that is, while an exit rule is still running.
    if (e->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        sale = r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && !enSalida_;
    }
    if (o == ui_->edtCTG) {
        // The select-all is deferred to the event loop, so it runs after the box has finished
        // taking focus. The event is still passed on.
        if (e->type() == QEvent::FocusIn)
            QTimer::singleShot(0, ui_->edtCTG, &QLineEdit::selectAll);
        else if (sale)
            edtCTGExit();
        return false;
    }
    if (o == ui_->transporte->edtKm && sale) {
        // enSalida_ is set around the exit rule, so the focus lost to its own question is not
        // taken as leaving again.
        enSalida_ = true;
        edtKmExit();
        enSalida_ = false;
        return false;
    }
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
        for (int l = 0; l < kListas; ++l) {
            if (!ui_->listas[l] || o != ui_->listas[l]->view())
                continue;
            if (e->type() == QEvent::Show) {
                // A drop-down that is shown marks its list as the open one.
                desplegada_ = l;
            } else {
                // Qt sends activated() right after the drop-down hides; a drop-down dismissed
                // without a choice must not leave the flag for a later arrow or wheel step.
                QTimer::singleShot(0, this, [this, l] {
                    if (desplegada_ == l && !ui_->listas[l]->view()->isVisible())
                        desplegada_ = -1;
                });
            }
        }
    }
    // When the type or payer list is left, with its drop-down closed, on the add entry, it goes
    // back to its first entry, so the add entry is never left behind as a value.
    if ((o == ui_->listas[LTipo] || o == ui_->listas[LPagador]) && sale) {
        auto *cmb = static_cast<QComboBox *>(o);
        if (!cmb->view()->isVisible() && cmb->currentText() == kAgregar)
            cmb->setCurrentIndex(0);
        return false;
    }
    for (int l = 0; l <= LChofer; ++l) {
        if (!ui_->listas[l] || o != ui_->listas[l])
            continue;
        // Leaving a party list with its drop-down closed runs ActualizaCombo under the enSalida_
        // guard. Enter also runs it, and the key is consumed so that the dialog does not get it.
        if (sale && !ui_->listas[l]->view()->isVisible()) {
            enSalida_ = true;
            ActualizaCombo(l);
            enSalida_ = false;
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ActualizaCombo(l);
                return true;
            }
        }
        // Each object is one list at most, so the search stops at the first match.
        break;
    }
    // Any event not handled above goes to the base class.
    return QDialog::eventFilter(o, e);
}

} // namespace tolvex
