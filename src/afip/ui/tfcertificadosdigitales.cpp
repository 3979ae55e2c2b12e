/*
 * Runs one holder's three certificate steps: key and CSR, the agency's certificate, and the
 * digital signature. Each step has a button paired with a checkbox that reopens a step already
 * done. FormShow derives which controls are enabled from the columns stored in proc_.titular(),
 * and each button's handler advances the next step only after CertificadosDigitales reports that
 * the work was done. The diagnostic checkbox widens the fixed-size window, shows the log panel
 * that proc_ writes to through alAgregar, and enables the check button.
 */
#include "afip/ui/tfcertificadosdigitales.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "widgets/sinbotonpordefecto.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

QPushButton *boton(QWidget *parent, const char *name, const QString &caption)
{
    // Object names let the controls be found with findChild.
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QCheckBox *casilla(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QGroupBox *grupo(const QString &titulo, QWidget *a, QWidget *b)
{
    // The box is made without a parent and is reparented when added to the layout. Its two widgets
    // sit on the left, with the stretch after them.
    auto *g = new QGroupBox(titulo);
    auto *l = new QHBoxLayout(g);
    l->addWidget(a);
    l->addWidget(b);
    l->addStretch(1);
    return g;
}

} // namespace

TFCertificadosDigitales::TFCertificadosDigitales(AppContext &ctx, qint64 titularId, QWidget *parent)
    : QDialog(parent), ctx_(ctx), proc_(ctx, titularId)
{
    setObjectName(QStringLiteral("TFCertificadosDigitales"));
    setWindowTitle(QStringLiteral("Tratamiento de Certificados Digitales"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(fuenteVentana(11));

    lblTit_ = new QLabel(this);
    lblTit_->setObjectName(QStringLiteral("lblTit"));
    QFont bold = font();
    bold.setBold(true);
    lblTit_->setFont(bold);
    // The title is read once here and is not refreshed after later steps.
    lblTit_->setText(proc_.titular().cuit + QLatin1Char(' ') + proc_.titular().nombre);

    butPK_ = boton(this, "butPK", QStringLiteral("Generar llave y CSR"));
    chkPK_ = casilla(this, "chkPK", QStringLiteral("Regenerar PK y CSR"));
    butCRT_ = boton(this, "butCRT", QStringLiteral("Cargar certificado"));
    chkCRT_ = casilla(this, "chkCRT", QStringLiteral("Cargar nuevamente"));
    butDS_ = boton(this, "butDS", QStringLiteral("Generar firma"));
    chkDS_ = casilla(this, "chkDS", QStringLiteral("Regenerar firma"));
    butCheck_ = boton(this, "butCheck", QStringLiteral("Chequear certificados"));
    chkDiag_ = casilla(this, "chkDiag", QStringLiteral("Modo diagnostico"));
    butSalir_ = boton(this, "butSalir", QStringLiteral("Salir"));

    auto *izq = new QWidget(this);
    // The left column is 424 - 24 = 400 pixels wide and stays that width when the window widens
    // for diagnostics.
    izq->setFixedWidth(kAncho - 24);
    auto *li = new QVBoxLayout(izq);
    li->setContentsMargins(0, 0, 0, 0);
    li->addWidget(lblTit_);
    li->addWidget(grupo(QStringLiteral("Paso 1 - Generar llave privada y CSR (Private Key y Certificate Sign Request)"),
                        butPK_, chkPK_));
    li->addWidget(grupo(QStringLiteral("Paso 2 - Cargar Certificado Digital AFIP (Certificado Digital X.509)"), butCRT_,
                        chkCRT_));
    li->addWidget(
        grupo(QStringLiteral("Paso 3 - Generar Firma Digital (Certificado X.509 + Private Key)"), butDS_, chkDS_));
    li->addWidget(grupo(QStringLiteral("Diagnostico y resolución de problemas"), butCheck_, chkDiag_));
    li->addStretch(1);
    auto *ls = new QHBoxLayout;
    ls->addStretch(1);
    ls->addWidget(butSalir_);
    li->addLayout(ls);
    // Each group box shows its whole title as a tooltip, since the fixed 400-pixel column can cut
    // the long step titles.
    for (QGroupBox *g : izq->findChildren<QGroupBox *>()) {
        g->setStyleSheet(QString());
        g->setToolTip(g->title());
    }

    panelDiag_ = new QWidget(this);
    memoDiag_ = new QPlainTextEdit(panelDiag_);
    memoDiag_->setObjectName(QStringLiteral("memoDiag"));
    memoDiag_->setReadOnly(true);
    memoDiag_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-pitch font keeps the columns of the diagnostic output aligned.
    memoDiag_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    butDiag_ = boton(panelDiag_, "butDiag", QStringLiteral("Guardar "));
    auto *ld = new QVBoxLayout(panelDiag_);
    ld->setContentsMargins(0, 0, 0, 0);
    ld->addWidget(memoDiag_, 1);
    auto *lb = new QHBoxLayout;
    lb->addStretch(1);
    lb->addWidget(butDiag_);
    ld->addLayout(lb);

    auto *lay = new QHBoxLayout(this);
    lay->addWidget(izq);
    lay->addWidget(panelDiag_, 1);
    // The panel starts hidden at the narrow width. chkDiagClick shows it and widens the window.
    panelDiag_->hide();
    setFixedSize(kAncho, 330);

    // Each line proc_ reports becomes one paragraph of the log, even while the panel is hidden.
    proc_.alAgregar = [this](const QString &linea) { memoDiag_->appendPlainText(linea); };

    connectAction(butPK_, &QPushButton::clicked, this, ctx_.prompts, &TFCertificadosDigitales::butPKClick);
    connectAction(butCRT_, &QPushButton::clicked, this, ctx_.prompts, &TFCertificadosDigitales::butCRTClick);
    connectAction(butDS_, &QPushButton::clicked, this, ctx_.prompts, &TFCertificadosDigitales::butDSClick);
    connectAction(butCheck_, &QPushButton::clicked, this, ctx_.prompts, &TFCertificadosDigitales::butCheckClick);
    connectAction(butDiag_, &QPushButton::clicked, this, ctx_.prompts, &TFCertificadosDigitales::butDiagClick);
    connectAction(chkPK_, &QCheckBox::clicked, this, ctx_.prompts, &TFCertificadosDigitales::chkPKClick);
    connectAction(chkCRT_, &QCheckBox::clicked, this, ctx_.prompts, &TFCertificadosDigitales::chkCRTClick);
    connectAction(chkDS_, &QCheckBox::clicked, this, ctx_.prompts, &TFCertificadosDigitales::chkDSClick);
    connectAction(chkDiag_, &QCheckBox::clicked, this, ctx_.prompts, &TFCertificadosDigitales::chkDiagClick);
    // Salir only closes the window, and any stored step stays saved.
    connect(butSalir_, &QPushButton::clicked, this, &QDialog::accept);
    // Sets the initial state of the controls before the first show.
    FormShow();
    sinBotonPorDefecto(this);
}

void TFCertificadosDigitales::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centred only after showing, when screen() and the frame size are known.
    centrar();
}

void TFCertificadosDigitales::FormShow()
{
    const CertificadosTitular &t = proc_.titular();
    // A step's button is open while its column is empty and every earlier column is filled. Once
    // the column is filled, only its checkbox is open. With no key, only butPK_ is enabled. With
    // all three columns filled, only the three checkboxes are.
    const bool llave = !t.llave.isEmpty(), cert = !t.certificado.isEmpty(), firma = !t.firma.isEmpty();
    for (QCheckBox *c : {chkPK_, chkCRT_, chkDS_})
        c->setChecked(false);
    butPK_->setEnabled(!llave);
    chkPK_->setEnabled(llave);
    butCRT_->setEnabled(llave && !cert);
    chkCRT_->setEnabled(llave && cert);
    butDS_->setEnabled(llave && cert && !firma);
    chkDS_->setEnabled(llave && cert && firma);
    chkDiag_->setChecked(false);
    // The check stays disabled until diagnostic mode is switched on.
    butCheck_->setEnabled(false);
}

void TFCertificadosDigitales::butPKClick()
{
    // Success is judged by a change of the stored md5, because the call's result says only whether
    // a CSR was made. An empty or unchanged md5 means no new key, and the controls stay as they
    // were.
    const QString antes = proc_.titular().md5;
    const bool csr = proc_.generarLlaveYCSR(chkPK_->isChecked());
    const QString ahora = proc_.titular().md5;
    if (ahora.isEmpty() || ahora == antes)
        return; // no new key
    butPK_->setEnabled(false);
    chkPK_->setChecked(false);
    chkPK_->setEnabled(true);
    // A new key without a CSR leaves step 2 as it was.
    if (csr)
        butCRT_->setEnabled(true);
}

void TFCertificadosDigitales::butCRTClick()
{
    // On success the step is closed behind its checkbox and step 3 opens.
    if (!proc_.cargarCertificado())
        return;
    butCRT_->setEnabled(false);
    chkCRT_->setChecked(false);
    chkCRT_->setEnabled(true);
    butDS_->setEnabled(true);
}

void TFCertificadosDigitales::butDSClick()
{
    // On success only this step is closed. No later step exists to open.
    if (!proc_.generarFirma())
        return;
    butDS_->setEnabled(false);
    chkDS_->setChecked(false);
    chkDS_->setEnabled(true);
}

void TFCertificadosDigitales::butCheckClick() { proc_.chequear(); }

void TFCertificadosDigitales::butDiagClick() { proc_.guardarDiagnostico(); }

// Checking reopens the step's button, and unchecking closes it again.
void TFCertificadosDigitales::chkPKClick() { butPK_->setEnabled(chkPK_->isChecked()); }
void TFCertificadosDigitales::chkCRTClick() { butCRT_->setEnabled(chkCRT_->isChecked()); }
void TFCertificadosDigitales::chkDSClick() { butDS_->setEnabled(chkDS_->isChecked()); }

void TFCertificadosDigitales::chkDiagClick()
{
    const bool on = chkDiag_->isChecked();
    panelDiag_->setVisible(on);
    // Switches between 424 and 1040 pixels wide and keeps the height, then recentres for the new
    // width.
    setFixedSize(on ? kAnchoDiagnostico : kAncho, height());
    butCheck_->setEnabled(on);
    centrar();
}

void TFCertificadosDigitales::centrar()
{
    // screen() can be null before the window is placed, so the primary screen is used instead.
    // With no screen at all, the window stays where it is.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // Only the horizontal position changes. qMax keeps the left edge on screen when the window is
    // wider than the area: 1040 on a 1000-pixel area starting at 0 gives -20, then 0.
    move(qMax(0, area.left() + (area.width() - width()) / 2), y());
}

} // namespace tolvex
