#include "waybill/ui/tfnuevacpnueva.h"
#include "app/ui/aspecto.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "app/verificacuit.h"
#include "store/td.h"
#include "tables/ui/tfreportes.h"
#include "waybill/ui/tanglelabel.h"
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

const QString kAgregar = QStringLiteral("[Agregar...]");

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// "[Agregar...]" only opens the add dialog; it is never a value of the waybill.
QString eleccion(const QString &t) { return t == kAgregar ? QString() : t; }

// A stored address key: none for an empty column or the add entry's -1.
QVariant claveGuardada(const QVariant &k)
{
    return (k.isNull() || !k.isValid() || k.toLongLong() < 0) ? QVariant() : k;
}

QLineEdit *cajaSoloLectura(QWidget *parent, const QString &name, bool amarilla)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    if (amarilla)
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFFE1; }"));
    return e;
}

QLineEdit *cajaDigitos(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

void habilitar(QLineEdit *e, bool on)
{
    e->setEnabled(on);
    e->setStyleSheet(on ? QString() : QStringLiteral("QLineEdit { background: #E0E0E0; }"));
}

TAngleLabel *tituloLateral(const QString &t, QWidget *parent, const char *nombre = nullptr)
{
    auto *l = new TAngleLabel(t, parent);
    if (nombre)
        l->setObjectName(QLatin1String(nombre));
    l->setAngle(90);
    l->setTextAlignment(TAngleLabel::taCenter);
    l->setTextLayout(TAngleLabel::tlCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(15);
    f.setBold(true);
    l->setFont(f);
    l->setFixedWidth(28);
    return l;
}

} // namespace

TFNuevaCPNueva::TFNuevaCPNueva(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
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
    lblArchivo_ = new QLabel(izquierda);
    lblArchivo_->setObjectName(QStringLiteral("lblArchivo"));
    QFont b = lblArchivo_->font();
    b.setBold(true);
    lblArchivo_->setFont(b);
    cab->addWidget(lblArchivo_, 0, 0, 1, 6);
    cab->addWidget(new QLabel(QStringLiteral("Carta de porte"), izquierda), 1, 0);
    cab->addWidget(new QLabel(QStringLiteral("N°"), izquierda), 1, 1);
    cmbCPNumero_ = new QComboBox(izquierda);
    cmbCPNumero_->setObjectName(QStringLiteral("cmbCPNumero"));
    cmbCPNumero_->setMinimumWidth(130);
    cab->addWidget(cmbCPNumero_, 1, 2);
    cab->addWidget(new QLabel(QStringLiteral("Fecha de carga"), izquierda), 1, 3);
    dtpFecha_ = new QDateEdit(izquierda);
    dtpFecha_->setObjectName(QStringLiteral("dtpFecha"));
    dtpFecha_->setCalendarPopup(true);
    dtpFecha_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cab->addWidget(dtpFecha_, 1, 4);
    chkSinFecha_ = new QCheckBox(QStringLiteral("Sin fecha"), izquierda);
    chkSinFecha_->setObjectName(QStringLiteral("chkSinFecha"));
    cab->addWidget(chkSinFecha_, 1, 5);
    cab->addWidget(new QLabel(QStringLiteral("CTG"), izquierda), 2, 3);
    edtCTG_ = new QLineEdit(izquierda);
    edtCTG_->setObjectName(QStringLiteral("edtCTG"));
    edtCTG_->setMaxLength(14);
    cab->addWidget(edtCTG_, 2, 4);
    butCopiarCP_ = new QPushButton(QStringLiteral("Copiar CP"), izquierda);
    butCopiarCP_->setObjectName(QStringLiteral("butCopiarCP"));
    butCot_ = new QPushButton(QStringLiteral("Obtener COT"), izquierda);
    butCot_->setObjectName(QStringLiteral("butCot"));
    cab->addWidget(butCot_, 1, 6);
    cab->addWidget(butCopiarCP_, 2, 6);
    v->addLayout(cab);

    pagCP_ = new QTabWidget(izquierda);
    pagCP_->setObjectName(QStringLiteral("pagCP"));
    pagCP_->addTab(paginaIntervinientes(), QStringLiteral("1-DATOS TRASLADO"));
    pagCP_->addTab(paginaGranos(), QStringLiteral("2-DATOS GRANOS"));
    pagCP_->addTab(paginaDestino(), QStringLiteral("3-DESTINO"));
    pagCP_->addTab(paginaTransporte(), QStringLiteral("4-DATOS TRANSPORTE"));
    v->addWidget(pagCP_, 1);

    // Bottom: options, other documents, the main buttons.
    auto *abajo = new QHBoxLayout;
    auto *opciones = new QGroupBox(QStringLiteral("Otras opciones"), izquierda);
    opciones->setObjectName(QStringLiteral("grpOpciones"));
    auto *ov = new QVBoxLayout(opciones);
    chkHojasSeparadas_ = new QCheckBox(QStringLiteral("Hojas separadas"), opciones);
    chkHojasSeparadas_->setObjectName(QStringLiteral("chkHojasSeparadas"));
    chkFirma_ = new QCheckBox(QStringLiteral("Incluir firma digitalizada"), opciones);
    chkFirma_->setObjectName(QStringLiteral("chkFirma"));
    chkDDJJ_ = new QCheckBox(QStringLiteral("Incluir datos DDJJ fumigantes"), opciones);
    chkDDJJ_->setObjectName(QStringLiteral("chkDDJJ"));
    ov->addWidget(chkHojasSeparadas_);
    ov->addWidget(chkFirma_);
    ov->addWidget(chkDDJJ_);
    abajo->addWidget(opciones);
    auto *docs = new QGroupBox(QStringLiteral("Otros documentos"), izquierda);
    docs->setObjectName(QStringLiteral("grpDocs"));
    auto *dv = new QVBoxLayout(docs);
    butFACD_ = new QPushButton(QStringLiteral("Cupo Descarga"), docs);
    butFACD_->setObjectName(QStringLiteral("butFACD"));
    butDDJJ_ = new QPushButton(QStringLiteral("DDJJ Fumigantes"), docs);
    butDDJJ_->setObjectName(QStringLiteral("butDDJJ"));
    dv->addWidget(butFACD_);
    dv->addWidget(butDDJJ_);
    connect(butFACD_, &QPushButton::clicked, this, &TFNuevaCPNueva::butFACDClick);
    connect(butDDJJ_, &QPushButton::clicked, this, &TFNuevaCPNueva::butDDJJClick);
    abajo->addWidget(docs);
    chkProductor_ = new QCheckBox(QStringLiteral("Productor No"), izquierda);
    chkProductor_->setObjectName(QStringLiteral("chkProductor"));
    chkProductor_->setVisible(false);
    abajo->addWidget(chkProductor_);
    abajo->addStretch(1);
    auto *botones = new QVBoxLayout;
    butVistaPrevia_ = new QPushButton(QStringLiteral("Vista previa"), izquierda);
    butVistaPrevia_->setObjectName(QStringLiteral("butVistaPrevia"));
    butEmitir_ = new QPushButton(QStringLiteral("Emitir Carta de Porte"), izquierda);
    butEmitir_->setObjectName(QStringLiteral("butEmitir"));
    butSalir_ = new QPushButton(QStringLiteral("Salir"), izquierda);
    butSalir_->setObjectName(QStringLiteral("butSalir"));
    butSalir_->setAutoDefault(false);
    butEmitir_->setAutoDefault(false);
    butVistaPrevia_->setAutoDefault(false);
    butCopiarCP_->setAutoDefault(false);
    botones->addWidget(butVistaPrevia_);
    botones->addWidget(butEmitir_);
    botones->addWidget(butSalir_);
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
        contratos_ << w;
    }
    for (const char *t : {"Número de contrato", "Kg"}) {
        auto *l = new QLabel(QString::fromUtf8(t), izquierda);
        l->hide();
        contratos_ << l;
    }

    // Behaviour.
    connect(chkSinFecha_, &QCheckBox::clicked, this, &TFNuevaCPNueva::chkSinFechaClick);
    connect(chkPesada_, &QCheckBox::clicked, this, &TFNuevaCPNueva::chkPesadaClick);
    connect(chkProductor_, &QCheckBox::clicked, this, &TFNuevaCPNueva::chkProductorClick);
    connect(spbAnterior_, &QToolButton::clicked, this, &TFNuevaCPNueva::spbAnteriorClick);
    connect(spbSiguiente_, &QToolButton::clicked, this, &TFNuevaCPNueva::spbSiguienteClick);
    connect(edtPesoBruto_, &QLineEdit::textChanged, this, &TFNuevaCPNueva::recalcularNeto);
    connect(edtPesoTara_, &QLineEdit::textChanged, this, &TFNuevaCPNueva::recalcularNeto);
    connect(cmbCPNumero_, &QComboBox::currentIndexChanged, this, &TFNuevaCPNueva::cmbCPNumeroChange);
    connect(pagCP_, &QTabWidget::currentChanged, this, &TFNuevaCPNueva::pagCPChange);
    connect(butCopiarCP_, &QPushButton::clicked, this, &TFNuevaCPNueva::butCopiarCPClick);
    connect(butSalir_, &QPushButton::clicked, this, &TFNuevaCPNueva::butSalirClick);
    connect(butEmitir_, &QPushButton::clicked, this, &TFNuevaCPNueva::butEmitirClick);
    connect(butVistaPrevia_, &QPushButton::clicked, this, &TFNuevaCPNueva::butVistaPreviaClick);
    connect(butCot_, &QPushButton::clicked, this, &TFNuevaCPNueva::butCotClick);
    connect(butErrorWS_, &QPushButton::clicked, this, &TFNuevaCPNueva::butErrorWSClick);
    connect(cmbDireccionProcedenciaQ_, &LookupCombo::closeUp, this, &TFNuevaCPNueva::cmbDireccionProcedenciaQCloseUp);
    connect(cmbDireccionDestinoQ_, &LookupCombo::closeUp, this, &TFNuevaCPNueva::cmbDireccionDestinoQCloseUp);
    // A choice made with the arrows or the wheel takes effect on leaving; "[Agregar...]" reached
    // that way is no choice (only a pick in the drop-down opens the add dialog).
    connect(cmbDireccionProcedenciaQ_, &LookupCombo::changedOnLeave, this, [this] {
        if (cmbDireccionProcedenciaQ_->currentText() == kAgregar)
            cmbDireccionProcedenciaQ_->setKey(QVariant());
        cmbDireccionProcedenciaQCloseUp();
    });
    connect(cmbDireccionDestinoQ_, &LookupCombo::changedOnLeave, this, [this] {
        if (cmbDireccionDestinoQ_->currentText() == kAgregar)
            cmbDireccionDestinoQ_->setKey(QVariant());
        cmbDireccionDestinoQCloseUp();
    });
    for (int l = 0; l < kListas; ++l) {
        // Only a choice made in the drop-down counts as its close-up; arrows and the wheel on a
        // closed list just move the selection (the choice is made effective on leaving).
        listas_[l]->view()->installEventFilter(this);
        connect(listas_[l], &QComboBox::activated, this, [this, l] {
            if (desplegada_ != l)
                return;
            desplegada_ = -1;
            cmbCloseUp(l);
        });
        if (l <= LChofer || l == LTipo || l == LPagador)
            listas_[l]->installEventFilter(this);
    }
    for (QLineEdit *e : {edtCTG_, edtKm_, edtTarifa_, edtTarRef_})
        e->installEventFilter(this);
    for (QLineEdit *e : {edtCamion_, edtAcoplado_}) {
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    }
    connect(edtObservaciones_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = edtObservaciones_->toPlainText();
        const int extra = int(t.length()) - 150;
        if (extra <= 0)
            return;
        // Drop what overflowed where it was typed or pasted; the cursor stays where it was.
        QTextCursor c = edtObservaciones_->textCursor();
        const int pos = c.position();
        if (pos >= extra) {
            c.setPosition(pos - extra);
            c.setPosition(pos, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        } else {
            edtObservaciones_->setPlainText(t.left(150));
        }
    });
}

QWidget *TFNuevaCPNueva::paginaIntervinientes()
{
    auto *p = new QWidget;
    auto *h = new QHBoxLayout(p);
    h->addWidget(tituloLateral(QStringLiteral("1 - INTERVINIENTES"), p, "AngleLabel1"));
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    g->addWidget(new QLabel(QStringLiteral(" Titular Carta Porte"), p), 0, 0);
    edtTitular_ = cajaSoloLectura(p, QStringLiteral("edtTitular"), false);
    edtCUIT_Titular_ = cajaSoloLectura(p, QStringLiteral("edtCUIT_Titular"), true);
    edtCUIT_Titular_->setFixedWidth(110);
    g->addWidget(edtTitular_, 0, 1);
    g->addWidget(edtCUIT_Titular_, 0, 2);
    const auto &ls = listasCP();
    for (int l = 0; l <= LChofer; ++l) {
        g->addWidget(new QLabel(ls[l].caption, p), l + 1, 0);
        auto *c = new QComboBox(p);
        c->setObjectName(ls[l].control);
        listas_[l] = c;
        g->addWidget(c, l + 1, 1);
        cuits_[l] = cajaSoloLectura(p, ls[l].edtCUIT, true);
        cuits_[l]->setFixedWidth(110);
        g->addWidget(cuits_[l], l + 1, 2);
    }
    g->setColumnStretch(1, 1);
    return p;
}

QWidget *TFNuevaCPNueva::paginaGranos()
{
    // Two columns: the grain and weights on the left, remarks and origin on the right.
    auto *p = new QWidget;
    auto *h = new QHBoxLayout(p);
    h->addWidget(tituloLateral(QStringLiteral("2 - GRANOS / ESPECIE"), p, "AngleLabel2"));
    auto *g = new QGridLayout;
    g->setVerticalSpacing(4);
    h->addLayout(g, 1);
    const auto &ls = listasCP();
    int r = 0;
    for (int l : {LGrano, LTipo}) {
        g->addWidget(new QLabel(ls[l].caption, p), r, 0);
        auto *c = new QComboBox(p);
        c->setObjectName(ls[l].control);
        listas_[l] = c;
        g->addWidget(c, r++, 1);
    }
    g->addWidget(new QLabel(QStringLiteral(" Cosecha"), p), r, 0);
    auto *cos = new QHBoxLayout;
    spbAnterior_ = new QToolButton(p);
    spbAnterior_->setObjectName(QStringLiteral("spbAnterior"));
    spbAnterior_->setArrowType(Qt::LeftArrow);
    edtCosecha_ = new QLineEdit(p);
    edtCosecha_->setObjectName(QStringLiteral("edtCosecha"));
    edtCosecha_->setReadOnly(true);
    edtCosecha_->setAlignment(Qt::AlignCenter);
    edtCosecha_->setFixedWidth(90);
    spbSiguiente_ = new QToolButton(p);
    spbSiguiente_->setObjectName(QStringLiteral("spbSiguiente"));
    spbSiguiente_->setArrowType(Qt::RightArrow);
    cos->addWidget(spbAnterior_);
    cos->addWidget(edtCosecha_);
    cos->addWidget(spbSiguiente_);
    cos->addStretch(1);
    g->addLayout(cos, r++, 1);
    g->addWidget(new QLabel(QStringLiteral(" Contrato Nro"), p), r, 0);
    edtContrato_ = new QLineEdit(QStringLiteral("Sin contrato"), p);
    edtContrato_->setObjectName(QStringLiteral("edtContrato"));
    g->addWidget(edtContrato_, r++, 1);

    chkPesada_ = new QCheckBox(QStringLiteral("La carga será pesada\nen destino"), p);
    chkPesada_->setObjectName(QStringLiteral("chkPesada"));
    g->addWidget(chkPesada_, r++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral(" Kgs. Estimados"), p), r, 0);
    edtKgsEstimados_ = cajaDigitos(p, QStringLiteral("edtKgsEstimados"));
    habilitar(edtKgsEstimados_, false);
    g->addWidget(edtKgsEstimados_, r++, 1);

    auto *cal = new QGroupBox(QStringLiteral(" Declaración de Calidad"), p);
    auto *cl = new QHBoxLayout(cal);
    cl->setContentsMargins(6, 2, 6, 2);
    rbtConforme_ = new QRadioButton(QStringLiteral(" Conforme"), cal);
    rbtConforme_->setObjectName(QStringLiteral("rbtConforme"));
    rbtCondicional_ = new QRadioButton(QStringLiteral(" Condicional"), cal);
    rbtCondicional_->setObjectName(QStringLiteral("rbtCondicional"));
    cl->addWidget(rbtConforme_);
    cl->addWidget(rbtCondicional_);
    g->addWidget(cal, r++, 0, 1, 2);

    const char *const pesos[] = {" Peso Bruto (Kgrs.)", " Peso Tara (Kgrs.)", " Peso Neto (Kgrs.)"};
    const char *const nombres[] = {"edtPesoBruto", "edtPesoTara", "edtPesoNeto"};
    QLineEdit **cajas[] = {&edtPesoBruto_, &edtPesoTara_, &edtPesoNeto_};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(pesos[i]), p), r, 0);
        *cajas[i] = cajaDigitos(p, QLatin1String(nombres[i]));
        g->addWidget(*cajas[i], r++, 1);
    }
    // The computed net can be negative (tare over gross): the box must take the sign too.
    edtPesoNeto_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edtPesoNeto_));
    g->setRowStretch(r, 1);

    auto *der = new QVBoxLayout;
    h->addLayout(der, 1);
    der->addWidget(new QLabel(QStringLiteral("Observaciones:"), p));
    edtObservaciones_ = new QPlainTextEdit(p);
    edtObservaciones_->setObjectName(QStringLiteral("edtObservaciones"));
    edtObservaciones_->setFixedHeight(60);
    der->addWidget(edtObservaciones_);

    auto *proc = new QGroupBox(QStringLiteral("PROCEDENCIA DE LA MERCADERÍA"), p);
    auto *pg = new QGridLayout(proc);
    pg->setVerticalSpacing(4);
    pg->addWidget(new QLabel(QStringLiteral(" Dirección"), proc), 0, 0);
    cmbDireccionProcedenciaQ_ = new LookupCombo(proc);
    cmbDireccionProcedenciaQ_->setObjectName(QStringLiteral("cmbDireccionProcedenciaQ"));
    pg->addWidget(cmbDireccionProcedenciaQ_, 0, 1);
    memProcedencia_ = new QPlainTextEdit(proc);
    memProcedencia_->setObjectName(QStringLiteral("memProcedencia"));
    memProcedencia_->setEnabled(false);
    memProcedencia_->setFixedHeight(44);
    pg->addWidget(memProcedencia_, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral(" Establecimiento"), proc), 2, 0);
    edtProcedenciaEstablecimiento_ = new QLineEdit(proc);
    edtProcedenciaEstablecimiento_->setObjectName(QStringLiteral("edtProcedenciaEstablecimiento"));
    edtProcedenciaEstablecimiento_->setToolTip(
        QStringLiteral("Si este campo viene preimpreso \r\nen la carta de porte dejarlo en blanco"));
    pg->addWidget(edtProcedenciaEstablecimiento_, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral(" Localidad"), proc), 3, 0);
    edtProcedenciaLocalidad_ = cajaSoloLectura(proc, QStringLiteral("edtProcedenciaLocalidad"), false);
    pg->addWidget(edtProcedenciaLocalidad_, 3, 1);
    pg->addWidget(new QLabel(QStringLiteral(" Provincia"), proc), 4, 0);
    edtProcedenciaProvincia_ = cajaSoloLectura(proc, QStringLiteral("edtProcedenciaProvincia"), false);
    pg->addWidget(edtProcedenciaProvincia_, 4, 1);
    pg->setColumnStretch(1, 1);
    der->addWidget(proc);
    der->addStretch(1);
    return p;
}

QWidget *TFNuevaCPNueva::paginaDestino()
{
    auto *p = new QWidget;
    auto *h = new QHBoxLayout(p);
    auto *titulo = new QVBoxLayout;
    titulo->addWidget(new QLabel(QStringLiteral("3"), p));
    titulo->addWidget(tituloLateral(QStringLiteral(" DESTINO"), p), 1);
    h->addLayout(titulo);
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    g->addWidget(new QLabel(QStringLiteral(" Dirección"), p), 0, 0);
    cmbDireccionDestinoQ_ = new LookupCombo(p);
    cmbDireccionDestinoQ_->setObjectName(QStringLiteral("cmbDireccionDestinoQ"));
    g->addWidget(cmbDireccionDestinoQ_, 0, 1, 1, 3);
    memDestino_ = new QPlainTextEdit(p);
    memDestino_->setObjectName(QStringLiteral("memDestino"));
    memDestino_->setEnabled(false);
    memDestino_->setFixedHeight(36);
    g->addWidget(memDestino_, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral(" Localidad"), p), 2, 0);
    edtLocalidadDestino_ = cajaSoloLectura(p, QStringLiteral("edtLocalidadDestino"), false);
    g->addWidget(edtLocalidadDestino_, 2, 1);
    g->addWidget(new QLabel(QStringLiteral(" Provincia"), p), 2, 2);
    edtProvinciaDestino_ = cajaSoloLectura(p, QStringLiteral("edtProvinciaDestino"), false);
    g->addWidget(edtProvinciaDestino_, 2, 3);
    g->setRowStretch(3, 1);
    g->setColumnStretch(1, 1);
    return p;
}

QWidget *TFNuevaCPNueva::paginaTransporte()
{
    auto *p = new QWidget;
    auto *h = new QHBoxLayout(p);
    auto *titulo = new QVBoxLayout;
    titulo->addWidget(new QLabel(QStringLiteral("4"), p));
    titulo->addWidget(tituloLateral(QStringLiteral("  DATOS DEL TRANSPORTE"), p), 1);
    h->addLayout(titulo);
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    g->addWidget(new QLabel(listasCP()[LPagador].caption, p), 0, 0);
    auto *pag = new QComboBox(p);
    pag->setObjectName(listasCP()[LPagador].control);
    listas_[LPagador] = pag;
    g->addWidget(pag, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral(" Camión"), p), 1, 0);
    edtCamion_ = new QLineEdit(p);
    edtCamion_->setObjectName(QStringLiteral("edtCamion"));
    edtCamion_->setMaxLength(7);
    g->addWidget(edtCamion_, 1, 1);
    g->addWidget(new QLabel(QStringLiteral(" Acoplado"), p), 1, 2);
    edtAcoplado_ = new QLineEdit(p);
    edtAcoplado_->setObjectName(QStringLiteral("edtAcoplado"));
    edtAcoplado_->setMaxLength(7);
    g->addWidget(edtAcoplado_, 1, 3);
    g->addWidget(new QLabel(QStringLiteral(" Km a recorrer"), p), 2, 0);
    edtKm_ = cajaDigitos(p, QStringLiteral("edtKm"));
    edtKm_->setMaxLength(9); // as the distances table takes it
    g->addWidget(edtKm_, 2, 1);
    const QString hint = QStringLiteral("Tarifa flete en $/tonelada o \"A convenir\"");
    g->addWidget(new QLabel(QStringLiteral(" Tarifa de Referencia"), p), 3, 0);
    edtTarRef_ = new QLineEdit(p);
    edtTarRef_->setObjectName(QStringLiteral("edtTarRef"));
    edtTarRef_->setToolTip(hint);
    g->addWidget(edtTarRef_, 3, 1);
    g->addWidget(new QLabel(QStringLiteral(" Tarifa"), p), 3, 2);
    edtTarifa_ = new QLineEdit(p);
    edtTarifa_->setObjectName(QStringLiteral("edtTarifa"));
    edtTarifa_->setToolTip(hint);
    g->addWidget(edtTarifa_, 3, 3);
    for (const char *t : {"Firma del Remitente", "Firma del Chofer"}) {
        auto *box = new QGroupBox(p);
        box->setMinimumHeight(70);
        auto *bl = new QVBoxLayout(box);
        bl->addStretch(1);
        bl->addWidget(new QLabel(QString::fromUtf8(t), box), 0, Qt::AlignHCenter);
        g->addWidget(box, 4, std::string_view(t) == "Firma del Chofer" ? 2 : 0, 1, 2);
    }
    g->setRowStretch(5, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return p;
}

QWidget *TFNuevaCPNueva::panelTraza()
{
    panelTraza_ = new QWidget(this);
    panelTraza_->setObjectName(QStringLiteral("panTraza"));
    auto *v = new QVBoxLayout(panelTraza_);
    auto *t = new QLabel(QStringLiteral("Depuración de llamados al WSCTG - AFIP"), panelTraza_);
    QFont b = t->font();
    b.setBold(true);
    t->setFont(b);
    v->addWidget(t);
    mWS_ = new QPlainTextEdit(panelTraza_);
    mWS_->setObjectName(QStringLiteral("mWS"));
    v->addWidget(mWS_, 1);
    butErrorWS_ = new QPushButton(QStringLiteral("Guardar reporte"), panelTraza_);
    butErrorWS_->setObjectName(QStringLiteral("butErrorWS"));
    butErrorWS_->setAutoDefault(false);
    v->addWidget(butErrorWS_, 0, Qt::AlignRight);
    return panelTraza_;
}

// ---- Set-up by the caller -------------------------------------------------------------------

void TFNuevaCPNueva::setBlancos(const Rows &cpxArchivo)
{
    blancos_ = cpxArchivo;
    blancoActual_ = blancos_.isEmpty() ? -1 : 0;
}

void TFNuevaCPNueva::setArchivo(const QString &archivoCPNombre)
{
    lblArchivo_->setText(QStringLiteral("Archivo: ") + archivoCPNombre);
}

void TFNuevaCPNueva::setCosecha(const QString &cosecha) { edtCosecha_->setText(cosecha); }

void TFNuevaCPNueva::setCorreccion(qint64 cpid)
{
    tag_ = cpid;
    setWindowTitle(QStringLiteral("Corregir Carta de Porte"));
    lblArchivo_->setText(QStringLiteral("Corrección de Carta de Porte"));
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
    cmbDireccionProcedenciaQ_->setRows(consultaProcedencias(db()), QStringLiteral("ProcedenciaID"),
                                       QStringLiteral("ProcedenciaDireccion"));
    cmbDireccionDestinoQ_->setRows(consultaLugaresDestino(db()), QStringLiteral("LugarDestinoID"),
                                   QStringLiteral("LugarDestinoNombre"));
}

void TFNuevaCPNueva::FormShow()
{
    mostrado_ = true;
    // 1-3: buttons, hidden contract pickers, width by the tracing option.
    butCot_->setVisible(true);
    for (QWidget *w : contratos_)
        w->hide();
    panelTraza_->setVisible(ctx_.trazaWS);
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
    dtpFecha_->setDate(QDate::currentDate());

    // 5: the number list follows the blanks given, first one chosen.
    {
        QSignalBlocker block(cmbCPNumero_);
        cmbCPNumero_->clear();
        const int c = blancos_.column(QStringLiteral("CPxArchivoCP"));
        for (const auto &row : blancos_.rows)
            cmbCPNumero_->addItem(c < 0 ? QString() : row.value(c).toString());
        if (cmbCPNumero_->count() <= 10)
            cmbCPNumero_->setMaxVisibleItems(qMax(1, cmbCPNumero_->count()));
        cmbCPNumero_->setCurrentIndex(cmbCPNumero_->count() ? 0 : -1);
        blancoActual_ = blancos_.isEmpty() ? -1 : 0;
    }

    // 6: the holder.
    const TitularEditor t = leerTitularEditor(db(), ctx_.nTitular);
    edtTitular_->setText(t.nombre);
    edtCUIT_Titular_->setText(t.cuit);
    if (ctx_.trazaWS) {
        mWS_->appendPlainText(QStringLiteral("Titular: ") + t.nombre);
        mWS_->appendPlainText(QStringLiteral("CUIT: ") + t.cuit);
    }
    chkFirma_->setEnabled(t.tieneFirma);
    chkFirma_->setChecked(t.tieneFirma);
    chkDDJJ_->setEnabled(t.tieneDDJJ);
    chkDDJJ_->setChecked(t.tieneDDJJ);

    // 7: pick lists, then the address look-ups, then the freight payers.
    for (int l = 0; l < kListas; ++l) {
        if (l != LPagador)
            CargaCombo(listas_[l], listasCP()[l].sNombre, consultaLista(Lista(l)));
    }
    cargarDirecciones();
    CargaCombo(listas_[LPagador], listasCP()[LPagador].sNombre, consultaLista(LPagador));

    // 8
    if (tag_ != 0) {
        ctx_.editor.nCPActual = tag_;
        butCopiarCP_->setEnabled(false);
        CargarCP(tag_, true);
    } else {
        ctx_.editor.nCPActual = -1;
    }

    // 9: "Productor No" only for the holder set in the configuration.
    // Compared by digits: the setting may be written with or without dashes.
    const QString cuitProductor = digitosCUIT(ctx_.config.value(QStringLiteral("Editor/CUITProductorNo")));
    chkProductor_->setVisible(!cuitProductor.isEmpty() && digitosCUIT(t.cuit) == cuitProductor);
}

// ---- Loading an issued waybill ---------------------------------------------------------------

void TFNuevaCPNueva::seleccionar(QComboBox *cmb, const QString &t)
{
    QSignalBlocker block(cmb);
    cmb->setCurrentIndex(cmb->findText(t, Qt::MatchExactly));
}

void TFNuevaCPNueva::CargarCP(qint64 id, bool bCorregir)
{
    const CPGuardada g = leerCPGuardada(db(), id);
    if (!g.encontrada) {
        ctx_.prompts->warning(QStringLiteral("No se encontró la Carta de Porte seleccionada."));
        return;
    }
    const QVariantMap &cp = g.cp;
    const QVariantMap &rep = g.reporte;

    // 1
    if (bCorregir) {
        edtCTG_->setText(texto(cp.value(QStringLiteral("CPCTG"))));
        // Stored again by every store of the correction, so they are kept as they were.
        ctx_.editor.sCTGFechaEmision = texto(cp.value(QStringLiteral("CPCTGFechaEmision")));
        ctx_.editor.sCTGFechaVigenciaDesde = texto(cp.value(QStringLiteral("CPCTGFechaVigenciaDesde")));
        ctx_.editor.sCTGFechaVigenciaHasta = texto(cp.value(QStringLiteral("CPCTGFechaVigenciaHasta")));
        {
            QSignalBlocker block(cmbCPNumero_);
            cmbCPNumero_->clear();
            cmbCPNumero_->addItem(texto(cp.value(QStringLiteral("CPNumero"))));
            cmbCPNumero_->setCurrentIndex(0);
        }
        cmbCPNumero_->setEnabled(false);
        if (cp.value(QStringLiteral("CPPesadaDestino")).toBool()) {
            chkPesada_->setChecked(true);
            chkPesadaClick();
            edtKgsEstimados_->setText(texto(cp.value(QStringLiteral("CPKgEstimado"))));
        } else {
            edtPesoBruto_->setText(texto(cp.value(QStringLiteral("CPBruto"))));
            edtPesoTara_->setText(texto(cp.value(QStringLiteral("CPTara"))));
            edtPesoNeto_->setText(texto(cp.value(QStringLiteral("CPNeto"))));
        }
    }

    // 2: a stored date after the zero date, or "Sin fecha".
    const QDate fecha = QDate::fromString(texto(cp.value(QStringLiteral("CPFechaCarga"))).left(10), Qt::ISODate);
    if (fecha.isValid() && fecha > QDate(1899, 12, 30)) {
        dtpFecha_->setDate(fecha);
    } else {
        chkSinFecha_->setChecked(true);
        chkSinFechaClick();
    }

    // 3-4: the parties, the driver only for a correction.
    for (int l = 0; l < kPartesCopia; ++l) {
        seleccionar(listas_[l], texto(rep.value(columnaReporte(Lista(l)))));
        ActualizaCombo(l);
    }
    if (bCorregir) {
        seleccionar(listas_[LChofer], texto(rep.value(columnaReporte(LChofer))));
        ActualizaCombo(LChofer);
        edtCamion_->setText(texto(cp.value(QStringLiteral("CPCamionID"))));
        edtAcoplado_->setText(texto(cp.value(QStringLiteral("CPAcopladoID"))));
    }

    // 5
    const QString grano = texto(rep.value(columnaReporte(LGrano)));
    seleccionar(listas_[LGrano], grano);
    seleccionar(listas_[LTipo], texto(rep.value(columnaReporte(LTipo))));
    edtCosecha_->setText(texto(rep.value(QStringLiteral("Campaña"))));
    edtContrato_->setText(texto(rep.value(QStringLiteral("Contrato"))));

    // 6: a copy starts as a weighed load; neither quality button is restored in any case.
    if (!bCorregir) {
        chkPesada_->setChecked(false);
        chkPesadaClick();
        edtKgsEstimados_->clear();
    }
    for (QRadioButton *r : {rbtConforme_, rbtCondicional_}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }

    // 7
    edtObservaciones_->setPlainText(texto(cp.value(QStringLiteral("CPObservaciones"))));

    // 8-9: the addresses as if chosen.
    // A waybill stored without an address (-1) loads without one: loading never opens a dialog.
    cmbDireccionProcedenciaQ_->setKey(claveGuardada(cp.value(QStringLiteral("CPProcedenciaID"))));
    cmbDireccionProcedenciaQCloseUp();
    edtProcedenciaEstablecimiento_->setText(texto(cp.value(QStringLiteral("CPEstablecimiento"))));
    cmbDireccionDestinoQ_->setKey(claveGuardada(cp.value(QStringLiteral("CPLugarDestinoID"))));
    cmbDireccionDestinoQCloseUp();

    // 10-11
    edtKm_->setText(texto(cp.value(QStringLiteral("CPKm"))));
    seleccionar(listas_[LPagador], texto(rep.value(columnaReporte(LPagador))));
    edtTarifa_->setText(formatoTarifa(cp.value(QStringLiteral("CPTarifa"))));
    edtTarRef_->setText(formatoTarifa(cp.value(QStringLiteral("CPTarifaReferencia"))));

    // 12
    ctx_.editor.dCupoFecha =
        QDate::fromString(texto(cp.value(QStringLiteral("CPCupoStaFeFecha"))).left(10), Qt::ISODate);
    ctx_.editor.sCupoNumero = texto(cp.value(QStringLiteral("CPCupoStaFeNumero")));

    // 13: a grain that is no longer offered.
    if (listas_[LGrano]->currentIndex() < 0) {
        ctx_.prompts->info(
            QStringLiteral("Por favor seleccione en Grano/Especie el valor correspondiente a \"%1\"").arg(grano));
        pagCP_->setCurrentIndex(1);
        if (isVisible())
            listas_[LGrano]->showPopup();
    }
}

// ---- Pick lists -----------------------------------------------------------------------------

void TFNuevaCPNueva::cmbCloseUp(int l)
{
    if (l == LGrano)
        return;
    if (listas_[l]->currentText() == kAgregar)
        AgregarItem(l);
    if (l <= LChofer)
        ActualizaCombo(l);
}

void TFNuevaCPNueva::ActualizaCombo(int l)
{
    const ListaCP &x = listasCP()[l];
    QComboBox *cmb = listas_[l];
    QLineEdit *edt = cuits_[l];
    const QString t = cmb->currentText();
    const bool chofer = (l == LChofer);
    const auto fila = t.isEmpty() ? std::nullopt : filaPorNombre(db(), x, t);
    if (fila) {
        if (chofer) {
            edtCamion_->setText(fila->value(QStringLiteral("ChoferCamion")).toString().trimmed());
            edtAcoplado_->setText(fila->value(QStringLiteral("ChoferAcoplado")).toString().trimmed());
        }
        if (edt)
            edt->setText(cuitGuardado(fila->value(x.sCUIT).toString()));
        return;
    }
    if (t == kAgregar) {
        AgregarItem(l);
    } else if (!t.isEmpty()) {
        if (ctx_.prompts->askYesNo(QStringLiteral("Atencíón"), QStringLiteral("El ") + x.sTipo + QStringLiteral(" \"") +
                                                                   t +
                                                                   QStringLiteral("\" no existe, desea agregarlo?"))) {
            AgregarItem(l);
        } else if (edt) {
            edt->clear();
        }
    } else {
        if (edt)
            edt->clear();
        if (chofer) {
            edtCamion_->clear();
            edtAcoplado_->clear();
        }
    }
}

void TFNuevaCPNueva::AgregarItem(int l)
{
    const ListaCP &x = listasCP()[l];
    QComboBox *cmb = listas_[l];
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
        edtCamion_->setText(r->camion.trimmed());
        edtAcoplado_->setText(r->acoplado.trimmed());
    }
    if (conCUIT && cuits_[l])
        cuits_[l]->setText(cuit);
    const QString sql = QStringLiteral("SELECT * FROM ") + x.sTabla + QStringLiteral(" ORDER BY ") + x.sNombre;
    CargaCombo(cmb, x.sNombre, sql);
    cmb->setCurrentIndex(cmb->findText(r->nombre.trimmed(), Qt::MatchExactly));
    // The other lists of the same table (the two brokers) offer the new row too, keeping their choice.
    for (int o = 0; o < kListas; ++o) {
        if (o == l || listasCP()[o].sTabla != x.sTabla)
            continue;
        const QString antes = listas_[o]->currentText();
        QSignalBlocker block(listas_[o]);
        CargaCombo(listas_[o], x.sNombre, sql);
        listas_[o]->setCurrentIndex(qMax(0, listas_[o]->findText(antes, Qt::MatchExactly)));
    }
    if (isVisible())
        cmb->nextInFocusChain()->setFocus();
}

qint64 TFNuevaCPNueva::BuscarID(const QString &sBuscar, const QString &sTabla, const QString &sCampo,
                                const QString &sCampoID)
{
    return tolvex::BuscarID(db(), sBuscar, sTabla, sCampo, sCampoID);
}

qint64 TFNuevaCPNueva::BuscarGranoAFIPID() { return tolvex::BuscarGranoAFIPID(db(), listas_[LGrano]->currentText()); }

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
    if (cmbDireccionProcedenciaQ_->currentText() == kAgregar) {
        AgregarProcedencia();
        // A cancelled add leaves no choice.
        if (cmbDireccionProcedenciaQ_->currentText() == kAgregar)
            cmbDireccionProcedenciaQ_->setKey(QVariant());
    }
    const QString t = cmbDireccionProcedenciaQ_->currentText();
    if (!t.isEmpty() && t != kAgregar) {
        memProcedencia_->setPlainText(t);
    } else {
        memProcedencia_->clear();
        edtProcedenciaLocalidad_->clear();
        edtProcedenciaProvincia_->clear();
        edtProcedenciaEstablecimiento_->clear();
    }
    const auto k = clave(cmbDireccionProcedenciaQ_);
    if (k) {
        const DireccionCP d = leerProcedencia(db(), *k);
        edtProcedenciaLocalidad_->setText(d.localidad);
        edtProcedenciaProvincia_->setText(d.provincia);
        memProcedencia_->setPlainText(d.direccion);
        edtProcedenciaEstablecimiento_->setText(d.establecimiento);
        ctx_.editor.sRENSPA = d.renspa;
        if (distanciasActivas(db()))
            CompletarKm();
    }
}

void TFNuevaCPNueva::cmbDireccionDestinoQCloseUp()
{
    if (cmbDireccionDestinoQ_->currentText() == kAgregar) {
        AgregarDestino();
        // A cancelled add leaves no choice.
        if (cmbDireccionDestinoQ_->currentText() == kAgregar)
            cmbDireccionDestinoQ_->setKey(QVariant());
    }
    const QString t = cmbDireccionDestinoQ_->currentText();
    if (!t.isEmpty() && t != kAgregar) {
        memDestino_->setPlainText(t);
    } else {
        memDestino_->clear();
        edtLocalidadDestino_->clear();
        edtProvinciaDestino_->clear();
    }
    const auto k = clave(cmbDireccionDestinoQ_);
    if (k) {
        const DireccionCP d = leerLugarDestino(db(), *k);
        edtLocalidadDestino_->setText(d.localidad);
        edtProvinciaDestino_->setText(d.provincia);
        memDestino_->setPlainText(d.direccion);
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
    edtProcedenciaEstablecimiento_->setText(r->establecimiento.trimmed());
    cmbDireccionProcedenciaQ_->setRows(consultaProcedencias(db()), QStringLiteral("ProcedenciaID"),
                                       QStringLiteral("ProcedenciaDireccion"));
    cmbDireccionProcedenciaQ_->setKey(id);
    edtProcedenciaLocalidad_->setText(r->localidad);
    edtProcedenciaProvincia_->setText(r->provincia);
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
    cmbDireccionDestinoQ_->setRows(consultaLugaresDestino(db()), QStringLiteral("LugarDestinoID"),
                                   QStringLiteral("LugarDestinoNombre"));
    cmbDireccionDestinoQ_->setKey(id);
    edtLocalidadDestino_->setText(r->localidad);
    edtProvinciaDestino_->setText(r->provincia);
}

int TFNuevaCPNueva::BuscarDistancia()
{
    return tolvex::BuscarDistancia(db(), clave(cmbDireccionProcedenciaQ_), clave(cmbDireccionDestinoQ_));
}

void TFNuevaCPNueva::CompletarKm()
{
    if (!edtKm_->text().trimmed().isEmpty())
        return;
    const int km = BuscarDistancia();
    if (km != 0)
        edtKm_->setText(QString::number(km));
}

void TFNuevaCPNueva::edtKmExit()
{
    const QString km = edtKm_->text().trimmed();
    if (km.isEmpty() || !distanciasActivas(db()))
        return;
    // Only a real pair of places can be recorded; "[Agregar...]" (-1) is not a place.
    const auto o = clave(cmbDireccionProcedenciaQ_);
    const auto d = clave(cmbDireccionDestinoQ_);
    if (!o || !d || *o < 0 || *d < 0)
        return;
    if (BuscarDistancia() != 0)
        return;
    const QString pregunta = QStringLiteral("La distancia de ") + km + QStringLiteral(" km entre ") +
                             cmbDireccionProcedenciaQ_->currentText() + QStringLiteral(" y ") +
                             cmbDireccionDestinoQ_->currentText() +
                             QStringLiteral(" no se encuentra registrada en la Tabla de distancias, ¿Desea agregarla?");
    if (ctx_.prompts->askYesNo(QStringLiteral("Tabla de distancias"), pregunta))
        agregarDistancia(db(), *o, *d, km.toInt());
}

// ---- Derived values and small rules ---------------------------------------------------------

void TFNuevaCPNueva::recalcularNeto() { edtPesoNeto_->setText(pesoNeto(edtPesoBruto_->text(), edtPesoTara_->text())); }

void TFNuevaCPNueva::chkPesadaClick()
{
    const bool pesada = chkPesada_->isChecked();
    habilitar(edtKgsEstimados_, pesada);
    edtKgsEstimados_->clear();
    for (QLineEdit *e : {edtPesoBruto_, edtPesoTara_, edtPesoNeto_}) {
        habilitar(e, !pesada);
        if (pesada)
            e->clear();
    }
}

void TFNuevaCPNueva::chkSinFechaClick() { dtpFecha_->setEnabled(!chkSinFecha_->isChecked()); }

void TFNuevaCPNueva::chkProductorClick() { ctx_.editor.bProductorNo = chkProductor_->isChecked(); }

void TFNuevaCPNueva::spbAnteriorClick() { edtCosecha_->setText(campanaAnterior(edtCosecha_->text())); }

void TFNuevaCPNueva::spbSiguienteClick() { edtCosecha_->setText(campanaSiguiente(edtCosecha_->text())); }

void TFNuevaCPNueva::edtCTGExit()
{
    if (enSalidaCTG_ || ctgValido(edtCTG_->text()))
        return;
    enSalidaCTG_ = true;
    ctx_.prompts->warning(QStringLiteral("El CTG ingresado no tiene 8 dígitos"));
    if (isVisible())
        edtCTG_->setFocus();
    enSalidaCTG_ = false;
}

void TFNuevaCPNueva::cmbCPNumeroChange()
{
    const int c = blancos_.column(QStringLiteral("CPxArchivoCP"));
    const QString n = cmbCPNumero_->currentText();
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
        listas_[LIntermediario]->setFocus();
    else if (page == 1)
        edtCosecha_->setFocus();
    else if (page == 3)
        listas_[LPagador]->setFocus();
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
    if (e->type() == QEvent::KeyPress && (o == edtTarifa_ || o == edtTarRef_)) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QString t = k->text();
        if (!t.isEmpty() && t.at(0).isPrint()) {
            auto *edt = static_cast<QLineEdit *>(o);
            if (!aceptaTeclaTarifa(edt->text(), t.at(0), QLocale::system().decimalPoint().at(0)))
                return true;
        }
        return false;
    }
    // Leaving a box means moving to another control of this window: focus taken by a message, a
    // dialog, a drop-down or another application is not leaving (it would ask again and again).
    bool sale = false;
    if (e->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        sale = r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && !enSalida_;
    }
    if (o == edtCTG_) {
        if (e->type() == QEvent::FocusIn)
            QTimer::singleShot(0, edtCTG_, &QLineEdit::selectAll);
        else if (sale)
            edtCTGExit();
        return false;
    }
    if (o == edtKm_ && sale) {
        enSalida_ = true;
        edtKmExit();
        enSalida_ = false;
        return false;
    }
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
        for (int l = 0; l < kListas; ++l) {
            if (o != listas_[l]->view())
                continue;
            if (e->type() == QEvent::Show) {
                desplegada_ = l;
            } else {
                // Qt sends activated() right after the drop-down hides; a drop-down dismissed
                // without a choice must not leave the flag for a later arrow or wheel step.
                QTimer::singleShot(0, this, [this, l] {
                    if (desplegada_ == l && !listas_[l]->view()->isVisible())
                        desplegada_ = -1;
                });
            }
        }
    }
    if ((o == listas_[LTipo] || o == listas_[LPagador]) && sale) {
        auto *cmb = static_cast<QComboBox *>(o);
        if (!cmb->view()->isVisible() && cmb->currentText() == kAgregar)
            cmb->setCurrentIndex(0);
        return false;
    }
    for (int l = 0; l <= LChofer; ++l) {
        if (o != listas_[l])
            continue;
        if (sale && !listas_[l]->view()->isVisible()) {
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
    const auto id = dialogoElegirCP(edtTitular_->text());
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
    QString t = mWS_->toPlainText();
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
    v.cmbCPNumero = cmbCPNumero_->currentIndex() >= 0 ? cmbCPNumero_->currentText() : QString();
    v.cpxArchivoID = valorBlanco(QStringLiteral("CPxArchivoID")).isValid()
                         ? valorBlanco(QStringLiteral("CPxArchivoID")).toLongLong()
                         : -1;
    v.dtpFecha = dtpFecha_->date();
    v.chkSinFecha = chkSinFecha_->isChecked();
    v.edtCTG = edtCTG_->text();
    v.edtTitular = edtTitular_->text();
    v.edtCUIT_Titular = edtCUIT_Titular_->text();
    for (int l = 0; l < kPartes; ++l) {
        v.partes[l].nombre = eleccion(listas_[l]->currentText());
        v.partes[l].cuit = cuits_[l]->text();
    }
    v.cmbGrano = listas_[LGrano]->currentText();
    v.cmbTipo = eleccion(listas_[LTipo]->currentText());
    v.edtCosecha = edtCosecha_->text();
    v.edtContrato = edtContrato_->text();
    v.chkPesada = chkPesada_->isChecked();
    v.edtKgsEstimados = edtKgsEstimados_->text();
    v.rbtConforme = rbtConforme_->isChecked();
    v.rbtCondicional = rbtCondicional_->isChecked();
    v.edtPesoBruto = edtPesoBruto_->text();
    v.edtPesoTara = edtPesoTara_->text();
    v.edtPesoNeto = edtPesoNeto_->text();
    v.edtObservaciones = edtObservaciones_->toPlainText();
    v.procedenciaKey = clave(cmbDireccionProcedenciaQ_);
    if (v.procedenciaKey && *v.procedenciaKey < 0)
        v.procedenciaKey.reset();
    v.cmbDireccionProcedenciaQ = eleccion(cmbDireccionProcedenciaQ_->currentText());
    v.memProcedencia = memProcedencia_->toPlainText();
    v.edtProcedenciaEstablecimiento = edtProcedenciaEstablecimiento_->text();
    v.edtProcedenciaLocalidad = edtProcedenciaLocalidad_->text();
    v.edtProcedenciaProvincia = edtProcedenciaProvincia_->text();
    v.destinoKey = clave(cmbDireccionDestinoQ_);
    if (v.destinoKey && *v.destinoKey < 0)
        v.destinoKey.reset();
    v.cmbDireccionDestinoQ = eleccion(cmbDireccionDestinoQ_->currentText());
    v.memDestino = memDestino_->toPlainText();
    v.edtLocalidadDestino = edtLocalidadDestino_->text();
    v.edtProvinciaDestino = edtProvinciaDestino_->text();
    v.cmbPagador = eleccion(listas_[LPagador]->currentText());
    v.edtCamion = edtCamion_->text();
    v.edtAcoplado = edtAcoplado_->text();
    v.edtKm = edtKm_->text();
    v.edtTarRef = edtTarRef_->text();
    v.edtTarifa = edtTarifa_->text();
    v.chkHojasSeparadas = chkHojasSeparadas_->isChecked();
    v.chkFirma = chkFirma_->isChecked();
    v.chkDDJJ = chkDDJJ_->isChecked();
    return v;
}

} // namespace tolvex
