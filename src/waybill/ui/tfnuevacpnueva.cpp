#include "waybill/ui/tfnuevacpnueva.h"
#include "app/ui/aspecto.h"
#include "app/ui/errorreport.h"
#include "waybill/cargacp.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "app/verificacuit.h"
#include "store/td.h"
#include "tables/ui/tfreportes.h"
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

namespace
{

const QString &kAgregar = kAgregarCP;

} // namespace

TFNuevaCPNueva::TFNuevaCPNueva(AppContext &ctx, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui>()), ctx_(ctx)
{
    setObjectName(QStringLiteral("FNuevaCPNueva"));
    setWindowTitle(QStringLiteral("Nueva Carta de Porte"));
    QFont f = fuenteVentana(13);
    setFont(f);
    construir();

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

// ---- View -----------------------------------------------------------------------------------

void TFNuevaCPNueva::construir()
{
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
    ui_->butCot = new QPushButton(QStringLiteral("Obtener COT"), izquierda);
    ui_->butCot->setObjectName(QStringLiteral("butCot"));
    cab->addWidget(ui_->butCot, 1, 6);
    cab->addWidget(ui_->butCopiarCP, 2, 6);
    v->addLayout(cab);

    ui_->pagCP = new QTabWidget(izquierda);
    ui_->pagCP->setObjectName(QStringLiteral("pagCP"));
    ui_->pagCP->addTab(ui_->intervinientes = new PaginaIntervinientes, QStringLiteral("1-DATOS TRASLADO"));
    ui_->pagCP->addTab(ui_->granos = new PaginaGranos, QStringLiteral("2-DATOS GRANOS"));
    ui_->pagCP->addTab(ui_->destino = new PaginaDestino, QStringLiteral("3-DESTINO"));
    ui_->pagCP->addTab(ui_->transporte = new PaginaTransporte, QStringLiteral("4-DATOS TRANSPORTE"));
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
    ui_->chkDDJJ = new QCheckBox(QStringLiteral("Incluir datos DDJJ fumigantes"), opciones);
    ui_->chkDDJJ->setObjectName(QStringLiteral("chkDDJJ"));
    ov->addWidget(ui_->chkHojasSeparadas);
    ov->addWidget(ui_->chkFirma);
    ov->addWidget(ui_->chkDDJJ);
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
    connectAction(ui_->butFACD, &QPushButton::clicked, this, ctx_.prompts, [this] { butFACDClick(); });
    connectAction(ui_->butDDJJ, &QPushButton::clicked, this, ctx_.prompts, [this] { butDDJJClick(); });
    abajo->addWidget(docs);
    ui_->chkProductor = new QCheckBox(QStringLiteral("Productor No"), izquierda);
    ui_->chkProductor->setObjectName(QStringLiteral("chkProductor"));
    ui_->chkProductor->setVisible(false);
    abajo->addWidget(ui_->chkProductor);
    abajo->addStretch(1);
    auto *botones = new QVBoxLayout;
    ui_->butVistaPrevia = new QPushButton(QStringLiteral("Vista previa"), izquierda);
    ui_->butVistaPrevia->setObjectName(QStringLiteral("butVistaPrevia"));
    ui_->butEmitir = new QPushButton(QStringLiteral("Emitir Carta de Porte"), izquierda);
    ui_->butEmitir->setObjectName(QStringLiteral("butEmitir"));
    ui_->butSalir = new QPushButton(QStringLiteral("Salir"), izquierda);
    ui_->butSalir->setObjectName(QStringLiteral("butSalir"));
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
    h->addWidget(panelTraza(), 1);

    // Hidden contract pickers: kept for the layout of older forms, never part of a waybill.
    const char *const nombresContrato[] = {"cmbContrato", "edtContratoKg", "cmbContrato2", "edtContratoKg2"};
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

    // Behaviour.
    connectAction(ui_->chkSinFecha, &QCheckBox::clicked, this, ctx_.prompts, [this] { chkSinFechaClick(); });
    connectAction(ui_->chkProductor, &QCheckBox::clicked, this, ctx_.prompts, [this] { chkProductorClick(); });
    connectAction(ui_->cmbCPNumero, &QComboBox::currentIndexChanged, this, ctx_.prompts,
                  [this] { cmbCPNumeroChange(); });
    connect(ui_->pagCP, &QTabWidget::currentChanged, this, &TFNuevaCPNueva::pagCPChange);
    connectAction(ui_->butCopiarCP, &QPushButton::clicked, this, ctx_.prompts, [this] { butCopiarCPClick(); });
    connectAction(ui_->butSalir, &QPushButton::clicked, this, ctx_.prompts, [this] { butSalirClick(); });
    connectAction(ui_->butEmitir, &QPushButton::clicked, this, ctx_.prompts, [this] { butEmitirClick(); });
    connectAction(ui_->butVistaPrevia, &QPushButton::clicked, this, ctx_.prompts, [this] { butVistaPreviaClick(); });
    connectAction(ui_->butCot, &QPushButton::clicked, this, ctx_.prompts, [this] { butCotClick(); });
    connectAction(ui_->butErrorWS, &QPushButton::clicked, this, ctx_.prompts, [this] { butErrorWSClick(); });
    connectAction(ui_->granos->cmbDireccionProcedenciaQ, &LookupCombo::closeUp, this, ctx_.prompts,
                  [this] { cmbDireccionProcedenciaQCloseUp(); });
    connectAction(ui_->destino->cmbDireccionDestinoQ, &LookupCombo::closeUp, this, ctx_.prompts,
                  [this] { cmbDireccionDestinoQCloseUp(); });
    // A choice made with the arrows or the wheel takes effect on leaving; "[Agregar...]" reached
    // that way is no choice (only a pick in the drop-down opens the add dialog).
    connectAction(ui_->granos->cmbDireccionProcedenciaQ, &LookupCombo::changedOnLeave, this, ctx_.prompts, [this] {
        if (ui_->granos->cmbDireccionProcedenciaQ->currentText() == kAgregar)
            ui_->granos->cmbDireccionProcedenciaQ->setKey(QVariant());
        cmbDireccionProcedenciaQCloseUp();
    });
    connectAction(ui_->destino->cmbDireccionDestinoQ, &LookupCombo::changedOnLeave, this, ctx_.prompts, [this] {
        if (ui_->destino->cmbDireccionDestinoQ->currentText() == kAgregar)
            ui_->destino->cmbDireccionDestinoQ->setKey(QVariant());
        cmbDireccionDestinoQCloseUp();
    });
    for (int l = 0; l < kListas; ++l) {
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
    for (QLineEdit *e : {ui_->edtCTG, ui_->transporte->edtKm})
        e->installEventFilter(this);
}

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

// ---- Set-up by the caller -------------------------------------------------------------------

void TFNuevaCPNueva::setBlancos(const Rows &cpxArchivo)
{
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
    tag_ = cpid;
    setWindowTitle(QStringLiteral("Corregir Carta de Porte"));
    ui_->lblArchivo->setText(QStringLiteral("Corrección de Carta de Porte"));
}

QVariant TFNuevaCPNueva::valorBlanco(const QString &columna) const
{
    if (blancoActual_ < 0 || blancoActual_ >= blancos_.size())
        return {};
    const int c = blancos_.column(columna);
    return c < 0 ? QVariant() : blancos_.rows.at(blancoActual_).value(c);
}

// ---- Opening --------------------------------------------------------------------------------

void TFNuevaCPNueva::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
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
    mostrado_ = true;
    // 1-3: buttons, hidden contract pickers, width by the tracing option.
    ui_->butCot->setVisible(true);
    for (QWidget *w : ui_->contratos)
        w->hide();
    ui_->panelTraza->setVisible(ctx_.trazaWS);
    setFixedSize(ctx_.trazaWS ? 1300 : 818, 614);

    // 4. The CTG and quota values of a previous waybill must not reach this one: a new waybill
    // starts without them and a correction loads its own (CargarCP).
    ctx_.editor.sRENSPA.clear();
    ctx_.editor.sCTGFechaEmision.clear();
    ctx_.editor.sCTGFechaVigenciaDesde.clear();
    ctx_.editor.sCTGFechaVigenciaHasta.clear();
    ctx_.editor.dCupoFecha = QDate();
    ctx_.editor.sCupoNumero.clear();
    ctx_.editor.bProductorNo = false;
    ui_->dtpFecha->setDate(QDate::currentDate());

    // 5: the number list follows the blanks given, first one chosen.
    {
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
    if (ctx_.trazaWS) {
        ui_->mWS->appendPlainText(QStringLiteral("Titular: ") + t.nombre);
        ui_->mWS->appendPlainText(QStringLiteral("CUIT: ") + t.cuit);
    }
    ui_->chkFirma->setEnabled(t.tieneFirma);
    ui_->chkFirma->setChecked(t.tieneFirma);
    ui_->chkDDJJ->setEnabled(t.tieneDDJJ);
    ui_->chkDDJJ->setChecked(t.tieneDDJJ);

    // 7: pick lists, then the address look-ups, then the freight payers.
    for (int l = 0; l < kListas; ++l) {
        if (l != LPagador)
            CargaCombo(ui_->listas[l], listasCP()[l].sNombre, consultaLista(Lista(l)));
    }
    cargarDirecciones();
    CargaCombo(ui_->listas[LPagador], listasCP()[LPagador].sNombre, consultaLista(LPagador));

    // 8
    if (tag_ != 0) {
        ctx_.editor.nCPActual = tag_;
        ui_->butCopiarCP->setEnabled(false);
        CargarCP(tag_, true);
    } else {
        ctx_.editor.nCPActual = -1;
    }

    // 9: "Productor No" only for the holder set in the configuration.
    // Compared by digits: the setting may be written with or without dashes.
    const QString cuitProductor = digitosCUIT(ctx_.config.value(QStringLiteral("Editor/CUITProductorNo")));
    ui_->chkProductor->setVisible(!cuitProductor.isEmpty() && digitosCUIT(t.cuit) == cuitProductor);
}

// ---- Loading an issued waybill ---------------------------------------------------------------

void TFNuevaCPNueva::CargarCP(qint64 id, bool bCorregir)
{
    const CargaCP c = cargaCP(db(), id, bCorregir);
    if (!c.encontrada) {
        ctx_.prompts->warning(QStringLiteral("No se encontró la Carta de Porte seleccionada."));
        return;
    }
    PaginaGranos &g = *ui_->granos;
    PaginaTransporte &t = *ui_->transporte;

    // 1
    if (bCorregir) {
        ui_->edtCTG->setText(c.ctg);
        ctx_.editor.sCTGFechaEmision = c.ctgFechaEmision;
        ctx_.editor.sCTGFechaVigenciaDesde = c.ctgFechaVigenciaDesde;
        ctx_.editor.sCTGFechaVigenciaHasta = c.ctgFechaVigenciaHasta;
        {
            QSignalBlocker block(ui_->cmbCPNumero);
            ui_->cmbCPNumero->clear();
            ui_->cmbCPNumero->addItem(c.numero);
            ui_->cmbCPNumero->setCurrentIndex(0);
        }
        ui_->cmbCPNumero->setEnabled(false);
        if (c.pesadaDestino) {
            g.chkPesada->setChecked(true);
            g.pesadaCambiada();
            g.edtKgsEstimados->setText(c.kgsEstimados);
        } else {
            g.edtPesoBruto->setText(c.pesoBruto);
            g.edtPesoTara->setText(c.pesoTara);
            g.edtPesoNeto->setText(c.pesoNeto);
        }
    }

    // 2
    if (c.fecha.isValid()) {
        ui_->dtpFecha->setDate(c.fecha);
    } else {
        ui_->chkSinFecha->setChecked(true);
        chkSinFechaClick();
    }

    // 3-4
    for (int l = 0; l < kPartesCopia; ++l) {
        seleccionar(ui_->listas[l], c.nombres[l]);
        ActualizaCombo(l);
    }
    if (c.cargaChofer) {
        seleccionar(ui_->listas[LChofer], c.nombres[LChofer]);
        ActualizaCombo(LChofer);
        t.edtCamion->setText(c.camion);
        t.edtAcoplado->setText(c.acoplado);
    }

    // 5
    seleccionar(ui_->listas[LGrano], c.nombres[LGrano]);
    seleccionar(ui_->listas[LTipo], c.nombres[LTipo]);
    g.edtCosecha->setText(c.cosecha);
    g.edtContrato->setText(c.contrato);

    // 6
    if (!bCorregir) {
        g.chkPesada->setChecked(false);
        g.pesadaCambiada();
        g.edtKgsEstimados->clear();
    }
    g.sinCalidad();

    // 7
    g.edtObservaciones->setPlainText(c.observaciones);

    // 8-9: the addresses as if chosen (loading never opens a dialog).
    g.cmbDireccionProcedenciaQ->setKey(c.procedencia ? QVariant(*c.procedencia) : QVariant());
    cmbDireccionProcedenciaQCloseUp();
    g.edtProcedenciaEstablecimiento->setText(c.establecimiento);
    ui_->destino->cmbDireccionDestinoQ->setKey(c.destino ? QVariant(*c.destino) : QVariant());
    cmbDireccionDestinoQCloseUp();

    // 10-11
    t.edtKm->setText(c.km);
    seleccionar(ui_->listas[LPagador], c.nombres[LPagador]);
    t.edtTarifa->setText(c.tarifa);
    t.edtTarRef->setText(c.tarifaReferencia);

    // 12
    ctx_.editor.dCupoFecha = c.cupoFecha;
    ctx_.editor.sCupoNumero = c.cupoNumero;

    // 13: a grain that is no longer offered.
    if (ui_->listas[LGrano]->currentIndex() < 0) {
        ctx_.prompts->info(QStringLiteral("Por favor seleccione en Grano/Especie el valor correspondiente a \"%1\"")
                               .arg(c.nombres[LGrano]));
        ui_->pagCP->setCurrentIndex(1);
        if (isVisible())
            ui_->listas[LGrano]->showPopup();
    }
}

// ---- Pick lists -----------------------------------------------------------------------------

void TFNuevaCPNueva::cmbCloseUp(int l)
{
    if (l == LGrano)
        return;
    if (ui_->listas[l]->currentText() == kAgregar)
        AgregarItem(l);
    if (l <= LChofer)
        ActualizaCombo(l);
}

void TFNuevaCPNueva::ActualizaCombo(int l)
{
    QComboBox *cmb = ui_->listas[l];
    QLineEdit *edt = ui_->cuits[l];
    PaginaTransporte &t = *ui_->transporte;
    const bool chofer = (l == LChofer);
    const EleccionParte e = elegirParte(db(), Lista(l), cmb->currentText());
    switch (e.tipo) {
    case EleccionParte::Encontrada:
        if (chofer) {
            t.edtCamion->setText(e.camion);
            t.edtAcoplado->setText(e.acoplado);
        }
        if (edt)
            edt->setText(e.cuit);
        break;
    case EleccionParte::Agregar:
        AgregarItem(l);
        break;
    case EleccionParte::Preguntar:
        if (ctx_.prompts->askYesNo(QStringLiteral("Atencíón"), QStringLiteral("El ") + listasCP()[l].sTipo +
                                                                   QStringLiteral(" \"") + cmb->currentText() +
                                                                   QStringLiteral("\" no existe, desea agregarlo?")))
            AgregarItem(l);
        else if (edt)
            edt->clear();
        break;
    case EleccionParte::Vacia:
        if (edt)
            edt->clear();
        if (chofer) {
            t.edtCamion->clear();
            t.edtAcoplado->clear();
        }
        break;
    }
}

void TFNuevaCPNueva::AgregarItem(int l)
{
    const ListaCP &x = listasCP()[l];
    QComboBox *cmb = ui_->listas[l];
    DatosItem propuesto;
    if (cmb->currentText() != kAgregar)
        propuesto.nombre = cmb->currentText();
    else
        cmb->setCurrentIndex(0);
    const bool conCUIT = !x.sCUIT.isEmpty();
    const bool chofer = (l == LChofer);
    const auto r = dialogoAgregaItem(QStringLiteral("Agregar ") + x.sTipo, propuesto, conCUIT, chofer);
    if (!r) {
        cmb->setCurrentIndex(0);
        return;
    }
    // A CUIT box left without any digit carries no CUIT.
    const QString cuit = conCUIT ? cuitGuardado(r->cuit) : QString();
    agregarItem(db(), x, r->nombre, cuit, r->camion, r->acoplado);
    if (chofer) {
        ui_->transporte->edtCamion->setText(r->camion.trimmed());
        ui_->transporte->edtAcoplado->setText(r->acoplado.trimmed());
    }
    if (conCUIT && ui_->cuits[l])
        ui_->cuits[l]->setText(cuit);
    const QString sql = QStringLiteral("SELECT * FROM ") + x.sTabla + QStringLiteral(" ORDER BY ") + x.sNombre;
    CargaCombo(cmb, x.sNombre, sql);
    cmb->setCurrentIndex(cmb->findText(r->nombre.trimmed(), Qt::MatchExactly));
    // The other lists of the same table (the two brokers) offer the new row too, keeping their choice.
    for (int o = 0; o < kListas; ++o) {
        if (o == l || listasCP()[o].sTabla != x.sTabla)
            continue;
        const QString antes = ui_->listas[o]->currentText();
        QSignalBlocker block(ui_->listas[o]);
        CargaCombo(ui_->listas[o], x.sNombre, sql);
        ui_->listas[o]->setCurrentIndex(qMax(0, ui_->listas[o]->findText(antes, Qt::MatchExactly)));
    }
    if (isVisible())
        cmb->nextInFocusChain()->setFocus();
}

// ---- Addresses and distances ----------------------------------------------------------------

std::optional<qint64> TFNuevaCPNueva::clave(LookupCombo *c) const
{
    const QVariant k = c->key();
    if (!k.isValid() || k.isNull())
        return std::nullopt;
    return k.toLongLong();
}

void TFNuevaCPNueva::cmbDireccionProcedenciaQCloseUp()
{
    if (ui_->granos->cmbDireccionProcedenciaQ->currentText() == kAgregar) {
        AgregarProcedencia();
        // A cancelled add leaves no choice.
        if (ui_->granos->cmbDireccionProcedenciaQ->currentText() == kAgregar)
            ui_->granos->cmbDireccionProcedenciaQ->setKey(QVariant());
    }
    const QString t = ui_->granos->cmbDireccionProcedenciaQ->currentText();
    if (!t.isEmpty() && t != kAgregar) {
        ui_->granos->memProcedencia->setPlainText(t);
    } else {
        ui_->granos->memProcedencia->clear();
        ui_->granos->edtProcedenciaLocalidad->clear();
        ui_->granos->edtProcedenciaProvincia->clear();
        ui_->granos->edtProcedenciaEstablecimiento->clear();
    }
    const auto k = clave(ui_->granos->cmbDireccionProcedenciaQ);
    if (k) {
        const DireccionCP d = leerProcedencia(db(), *k);
        ui_->granos->edtProcedenciaLocalidad->setText(d.localidad);
        ui_->granos->edtProcedenciaProvincia->setText(d.provincia);
        ui_->granos->memProcedencia->setPlainText(d.direccion);
        ui_->granos->edtProcedenciaEstablecimiento->setText(d.establecimiento);
        ctx_.editor.sRENSPA = d.renspa;
        if (distanciasActivas(db()))
            CompletarKm();
    }
}

void TFNuevaCPNueva::cmbDireccionDestinoQCloseUp()
{
    if (ui_->destino->cmbDireccionDestinoQ->currentText() == kAgregar) {
        AgregarDestino();
        // A cancelled add leaves no choice.
        if (ui_->destino->cmbDireccionDestinoQ->currentText() == kAgregar)
            ui_->destino->cmbDireccionDestinoQ->setKey(QVariant());
    }
    const QString t = ui_->destino->cmbDireccionDestinoQ->currentText();
    if (!t.isEmpty() && t != kAgregar) {
        ui_->destino->memDestino->setPlainText(t);
    } else {
        ui_->destino->memDestino->clear();
        ui_->destino->edtLocalidadDestino->clear();
        ui_->destino->edtProvinciaDestino->clear();
    }
    const auto k = clave(ui_->destino->cmbDireccionDestinoQ);
    if (k) {
        const DireccionCP d = leerLugarDestino(db(), *k);
        ui_->destino->edtLocalidadDestino->setText(d.localidad);
        ui_->destino->edtProvinciaDestino->setText(d.provincia);
        ui_->destino->memDestino->setPlainText(d.direccion);
        if (distanciasActivas(db()))
            CompletarKm();
    }
}

void TFNuevaCPNueva::AgregarProcedencia()
{
    const auto r = dialogoAgregaDireccion(QStringLiteral("Agregar Procedencia"), true);
    if (!r)
        return;
    std::optional<qint64> loc;
    if (r->localidadID.isValid() && !r->localidadID.isNull())
        loc = r->localidadID.toLongLong();
    const qint64 id = tolvex::AgregarProcedencia(db(), r->direccion, loc, r->establecimiento, r->renspa);
    ui_->granos->edtProcedenciaEstablecimiento->setText(r->establecimiento.trimmed());
    ui_->granos->cmbDireccionProcedenciaQ->setRows(consultaProcedencias(db()), QStringLiteral("ProcedenciaID"),
                                                   QStringLiteral("ProcedenciaDireccion"));
    ui_->granos->cmbDireccionProcedenciaQ->setKey(id);
    ui_->granos->edtProcedenciaLocalidad->setText(r->localidad);
    ui_->granos->edtProcedenciaProvincia->setText(r->provincia);
    ctx_.editor.sRENSPA = r->renspa.trimmed();
}

void TFNuevaCPNueva::AgregarDestino()
{
    const auto r = dialogoAgregaDireccion(QStringLiteral("Agregar Destino"), false);
    if (!r)
        return;
    std::optional<qint64> loc;
    if (r->localidadID.isValid() && !r->localidadID.isNull())
        loc = r->localidadID.toLongLong();
    const qint64 id = tolvex::AgregarDestino(db(), r->direccion, loc);
    ui_->destino->cmbDireccionDestinoQ->setRows(consultaLugaresDestino(db()), QStringLiteral("LugarDestinoID"),
                                                QStringLiteral("LugarDestinoNombre"));
    ui_->destino->cmbDireccionDestinoQ->setKey(id);
    ui_->destino->edtLocalidadDestino->setText(r->localidad);
    ui_->destino->edtProvinciaDestino->setText(r->provincia);
}

int TFNuevaCPNueva::BuscarDistancia()
{
    return tolvex::BuscarDistancia(db(), clave(ui_->granos->cmbDireccionProcedenciaQ),
                                   clave(ui_->destino->cmbDireccionDestinoQ));
}

void TFNuevaCPNueva::CompletarKm()
{
    if (!ui_->transporte->edtKm->text().trimmed().isEmpty())
        return;
    const int km = BuscarDistancia();
    if (km != 0)
        ui_->transporte->edtKm->setText(QString::number(km));
}

void TFNuevaCPNueva::edtKmExit()
{
    const QString km = ui_->transporte->edtKm->text().trimmed();
    if (km.isEmpty() || !distanciasActivas(db()))
        return;
    // Only a real pair of places can be recorded; "[Agregar...]" (-1) is not a place.
    const auto o = clave(ui_->granos->cmbDireccionProcedenciaQ);
    const auto d = clave(ui_->destino->cmbDireccionDestinoQ);
    if (!o || !d || *o < 0 || *d < 0)
        return;
    if (BuscarDistancia() != 0)
        return;
    const QString pregunta = QStringLiteral("La distancia de ") + km + QStringLiteral(" km entre ") +
                             ui_->granos->cmbDireccionProcedenciaQ->currentText() + QStringLiteral(" y ") +
                             ui_->destino->cmbDireccionDestinoQ->currentText() +
                             QStringLiteral(" no se encuentra registrada en la Tabla de distancias, ¿Desea agregarla?");
    if (ctx_.prompts->askYesNo(QStringLiteral("Tabla de distancias"), pregunta))
        agregarDistancia(db(), *o, *d, km.toInt());
}

// ---- Derived values and small rules ---------------------------------------------------------

void TFNuevaCPNueva::chkSinFechaClick() { ui_->dtpFecha->setEnabled(!ui_->chkSinFecha->isChecked()); }

void TFNuevaCPNueva::chkProductorClick() { ctx_.editor.bProductorNo = ui_->chkProductor->isChecked(); }

void TFNuevaCPNueva::edtCTGExit()
{
    if (enSalidaCTG_ || ctgValido(ui_->edtCTG->text()))
        return;
    enSalidaCTG_ = true;
    ctx_.prompts->warning(QStringLiteral("El CTG ingresado no tiene 8 dígitos"));
    if (isVisible())
        ui_->edtCTG->setFocus();
    enSalidaCTG_ = false;
}

void TFNuevaCPNueva::cmbCPNumeroChange()
{
    const int c = blancos_.column(QStringLiteral("CPxArchivoCP"));
    const QString n = ui_->cmbCPNumero->currentText();
    for (int i = 0; c >= 0 && i < blancos_.size(); ++i) {
        if (blancos_.rows.at(i).value(c).toString() == n) {
            blancoActual_ = i;
            return;
        }
    }
}

void TFNuevaCPNueva::pagCPChange(int page)
{
    if (!isVisible())
        return;
    if (page == 0)
        ui_->listas[LIntermediario]->setFocus();
    else if (page == 1)
        ui_->granos->edtCosecha->setFocus();
    else if (page == 3)
        ui_->listas[LPagador]->setFocus();
}

bool TFNuevaCPNueva::VerificarDatosCTG()
{
    const QString t = faltantesCTG(valores());
    if (t.isEmpty())
        return true;
    ctx_.prompts->warning(t);
    return false;
}

bool TFNuevaCPNueva::eventFilter(QObject *o, QEvent *e)
{
    // Leaving a box means moving to another control of this window: focus taken by a message, a
    // dialog, a drop-down or another application is not leaving (it would ask again and again).
    bool sale = false;
    if (e->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        sale = r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && !enSalida_;
    }
    if (o == ui_->edtCTG) {
        if (e->type() == QEvent::FocusIn)
            QTimer::singleShot(0, ui_->edtCTG, &QLineEdit::selectAll);
        else if (sale)
            edtCTGExit();
        return false;
    }
    if (o == ui_->transporte->edtKm && sale) {
        enSalida_ = true;
        edtKmExit();
        enSalida_ = false;
        return false;
    }
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
        for (int l = 0; l < kListas; ++l) {
            if (o != ui_->listas[l]->view())
                continue;
            if (e->type() == QEvent::Show) {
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
    if ((o == ui_->listas[LTipo] || o == ui_->listas[LPagador]) && sale) {
        auto *cmb = static_cast<QComboBox *>(o);
        if (!cmb->view()->isVisible() && cmb->currentText() == kAgregar)
            cmb->setCurrentIndex(0);
        return false;
    }
    for (int l = 0; l <= LChofer; ++l) {
        if (o != ui_->listas[l])
            continue;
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
        break;
    }
    return QDialog::eventFilter(o, e);
}

// ---- Copy, leaving, trace -------------------------------------------------------------------

void TFNuevaCPNueva::butCopiarCPClick()
{
    const auto id = dialogoElegirCP(ui_->intervinientes->edtTitular->text());
    if (id)
        CargarCP(*id, false);
}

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
    d.fileName = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".TXT");
    QString ruta;
    for (;;) {
        ruta = ctx_.prompts->saveFile(d);
        if (ruta.isEmpty())
            return;
        // The dialog does not ask about an existing file; No offers the dialog again.
        if (!QFileInfo::exists(ruta) || ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                                               QStringLiteral("El archivo ") + ruta +
                                                                   QStringLiteral(" ya existe. ¿Desea reemplazarlo?"),
                                                               Icon::Warning))
            break;
        d.fileName = QFileInfo(ruta).fileName();
    }
    QFile f(ruta);
    QString t = ui_->mWS->toPlainText();
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('\n')))
        t += QLatin1Char('\n');
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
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
    v.cmbCPNumero = ui_->cmbCPNumero->currentIndex() >= 0 ? ui_->cmbCPNumero->currentText() : QString();
    const QVariant blanco = valorBlanco(QStringLiteral("CPxArchivoID"));
    v.cpxArchivoID = blanco.isValid() ? blanco.toLongLong() : -1;
    v.dtpFecha = ui_->dtpFecha->date();
    v.chkSinFecha = ui_->chkSinFecha->isChecked();
    v.edtCTG = ui_->edtCTG->text();
    ui_->intervinientes->leer(v);
    ui_->granos->leer(v);
    ui_->destino->leer(v);
    ui_->transporte->leer(v);
    v.chkHojasSeparadas = ui_->chkHojasSeparadas->isChecked();
    v.chkFirma = ui_->chkFirma->isChecked();
    v.chkDDJJ = ui_->chkDDJJ->isChecked();
    return v;
}

void TFNuevaCPNueva::mostrar(const ValoresCP &v)
{
    // The number list moves the current blank with it.
    ui_->cmbCPNumero->setCurrentIndex(v.cmbCPNumero.isEmpty() ? -1 : ui_->cmbCPNumero->findText(v.cmbCPNumero));
    ui_->dtpFecha->setDate(v.dtpFecha);
    ui_->chkSinFecha->setChecked(v.chkSinFecha);
    chkSinFechaClick();
    ui_->edtCTG->setText(v.edtCTG);
    ui_->intervinientes->mostrar(v);
    ui_->granos->mostrar(v);
    ui_->destino->mostrar(v);
    ui_->transporte->mostrar(v);
    ui_->chkHojasSeparadas->setChecked(v.chkHojasSeparadas);
    ui_->chkFirma->setChecked(v.chkFirma);
    ui_->chkDDJJ->setChecked(v.chkDDJJ);
}

} // namespace tolvex
