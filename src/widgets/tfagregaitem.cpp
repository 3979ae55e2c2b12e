/*
 * A dialog that edits one party as a DatosItem: a name, a CUIT in a masked box, a "no CUIT" check
 * box, a lookup button that fills the name from the CUIT, and optional truck and trailer plates.
 * OK runs butAceptarClick, which checks the plate format only while the plates are shown. Its
 * accept() then reaches done, which runs the CUIT test only while the CUIT group is shown and "no
 * CUIT" is unchecked. Either failure keeps the dialog open with focus on the box at fault.
 * cuitVisible_ and patentesVisibles_ record which groups are shown, and these two checks read
 * them.
 */
#include "widgets/tfagregaitem.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "tables/buscarazonsocial.h"
#include "tables/verificacuit.h"
#include "widgets/sinbotonpordefecto.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

namespace tolvex
{

namespace
{

// Turns letters to upper case as they are typed.
class MayusculasValidator : public QValidator
{
  public:
    using QValidator::QValidator;
    // Every input is accepted; only the case changes, so typing "ab12cd" shows "AB12CD".
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// In the mask each 9 is a required digit, the dashes are fixed, and "_" marks a place not yet
// filled.
const QString kMascaraCUIT = QStringLiteral("99-99999999-9;_");
const QString kAyudaPatentes =
    QStringLiteral("Camión y Acoplado  son datos opcionales.\r\nSi se completan, al generar una carta de porte\r\n"
                   "se incluirán estos datos en el formulario, con\r\nla posibilidad de modificarlos.");

// Builds a plate box limited to 7 characters that turns what is typed to upper case.
QLineEdit *cajaPatente(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(7);
    e->setValidator(new MayusculasValidator(e));
    e->setToolTip(kAyudaPatentes);
    return e;
}

} // namespace

TFAgregaItem::TFAgregaItem(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FAgregaItem"));
    QFont f = fuenteVentana(11);
    setFont(f);

    auto *label1 = new QLabel(QStringLiteral("Nombre"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    edtNombre_ = new QLineEdit(this);
    edtNombre_->setObjectName(QStringLiteral("edtNombre"));
    edtNombre_->setMinimumWidth(300);

    lblCUIT_ = new QLabel(QStringLiteral("CUIT"), this);
    lblCUIT_->setObjectName(QStringLiteral("lblCUIT"));
    edtCUIT_ = new QLineEdit(this);
    edtCUIT_->setObjectName(QStringLiteral("edtCUIT"));
    edtCUIT_->setInputMask(kMascaraCUIT);
    edtCUIT_->installEventFilter(this);
    retrieveCUIT_ = new QToolButton(this);
    retrieveCUIT_->setObjectName(QStringLiteral("retrieveCUIT"));
    retrieveCUIT_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    retrieveCUIT_->setToolTip(QStringLiteral("Buscar razón social por CUIT"));
    // The lookup button takes no focus and is not in the tab order, so Tab goes from the CUIT
    // straight to the check box.
    retrieveCUIT_->setFocusPolicy(Qt::NoFocus);
    chkSinCUIT_ = new QCheckBox(this);
    chkSinCUIT_->setObjectName(QStringLiteral("chkSinCUIT"));
    lblSinCUIT_ = new QLabel(QStringLiteral("Sin CUIT"), this);
    lblSinCUIT_->setObjectName(QStringLiteral("lblSinCUIT"));

    lblCamion_ = new QLabel(QStringLiteral("Camión"), this);
    lblCamion_->setObjectName(QStringLiteral("lblCamion"));
    edtCamion_ = cajaPatente(QStringLiteral("edtCamion"), this);
    lblAcoplado_ = new QLabel(QStringLiteral("Acoplado"), this);
    lblAcoplado_->setObjectName(QStringLiteral("lblAcoplado"));
    edtAcoplado_ = cajaPatente(QStringLiteral("edtAcoplado"), this);

    butAceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    butAceptar_->setObjectName(QStringLiteral("butAceptar"));
    button1_ = new QPushButton(QStringLiteral("Cancelar"), this);
    button1_->setObjectName(QStringLiteral("Button1"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(edtNombre_, 0, 1, 1, 4);
    grid->addWidget(lblCUIT_, 1, 0);
    grid->addWidget(edtCUIT_, 1, 1);
    grid->addWidget(retrieveCUIT_, 1, 2);
    grid->addWidget(chkSinCUIT_, 1, 3);
    grid->addWidget(lblSinCUIT_, 1, 4);
    grid->addWidget(lblCamion_, 2, 0);
    grid->addWidget(edtCamion_, 2, 1);
    grid->addWidget(lblAcoplado_, 3, 0);
    grid->addWidget(edtAcoplado_, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butAceptar_);
    buttons->addWidget(button1_);
    grid->addLayout(buttons, 4, 0, 1, 5);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(edtNombre_, edtCUIT_);
    setTabOrder(edtCUIT_, chkSinCUIT_);
    setTabOrder(chkSinCUIT_, edtCamion_);
    setTabOrder(edtCamion_, edtAcoplado_);
    setTabOrder(edtAcoplado_, butAceptar_);
    setTabOrder(butAceptar_, button1_);

    // OK goes through the plate check and then done; Cancel rejects directly, and done skips the
    // CUIT test for a rejection.
    connectAction(butAceptar_, &QPushButton::clicked, this, ctx_.prompts, &TFAgregaItem::butAceptarClick);
    connect(button1_, &QPushButton::clicked, this, &QDialog::reject);
    connectAction(retrieveCUIT_, &QToolButton::clicked, this, ctx_.prompts, &TFAgregaItem::retrieveCUITClick);
    connectAction(chkSinCUIT_, &QCheckBox::clicked, this, ctx_.prompts, &TFAgregaItem::chkSinCUITClick);

    // The plates start hidden, while the CUIT group starts shown (cuitVisible_ is true).
    setPatentesVisible(false);
    edtNombre_->setFocus();
    sinBotonPorDefecto(this); // Enter in a box never stores the party
}

void TFAgregaItem::setCUITVisible(bool visible)
{
    cuitVisible_ = visible;
    for (QWidget *w :
         {static_cast<QWidget *>(lblCUIT_), static_cast<QWidget *>(edtCUIT_), static_cast<QWidget *>(chkSinCUIT_),
          static_cast<QWidget *>(lblSinCUIT_), static_cast<QWidget *>(retrieveCUIT_)})
        w->setVisible(visible);
}

void TFAgregaItem::setPatentesVisible(bool visible)
{
    patentesVisibles_ = visible;
    for (QWidget *w : {static_cast<QWidget *>(lblCamion_), static_cast<QWidget *>(edtCamion_),
                       static_cast<QWidget *>(lblAcoplado_), static_cast<QWidget *>(edtAcoplado_)})
        w->setVisible(visible);
}

void TFAgregaItem::setDatos(const DatosItem &d)
{
    edtNombre_->setText(d.nombre);
    // If digitosCUIT finds nothing in the stored text, the box is cleared rather than set.
    if (digitosCUIT(d.cuit).isEmpty())
        edtCUIT_->clear();
    else
        edtCUIT_->setText(d.cuit);
    chkSinCUIT_->setChecked(d.sinCUIT);
    // Marking the party as having no CUIT disables the box and empties it, so only the mask's
    // blanks remain.
    edtCUIT_->setEnabled(!d.sinCUIT);
    if (d.sinCUIT)
        edtCUIT_->clear();
    // Plates are upper case, also those stored before the box forced it.
    edtCamion_->setText(d.camion.toUpper());
    edtAcoplado_->setText(d.acoplado.toUpper());
}

DatosItem TFAgregaItem::datos() const
{
    DatosItem d;
    d.nombre = edtNombre_->text();
    // The CUIT is stored in display form, and the "no CUIT" flag is stored separately.
    d.cuit = textoCUIT();
    d.sinCUIT = chkSinCUIT_->isChecked();
    d.camion = edtCamion_->text();
    d.acoplado = edtAcoplado_->text();
    return d;
}

// For example, "20123" typed into the mask displays as "20-123_____-_" and is returned as "20-123
// - ", keeping the dashes and turning each unfilled place into a space.
QString TFAgregaItem::textoCUIT() const { return edtCUIT_->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')); }

void TFAgregaItem::chkSinCUITClick()
{
    // The box is emptied on every click, whether the check box is being checked or unchecked, and
    // it is enabled only while unchecked.
    edtCUIT_->clear();
    edtCUIT_->setEnabled(!chkSinCUIT_->isChecked());
}

void TFAgregaItem::retrieveCUITClick()
{
    // The lookup uses the CUIT as displayed, spaces included. A name that comes back replaces the
    // typed name; an empty result leaves the name as it is.
    const QString nombre = BuscaRazonSocial(*ctx_.prompts, ctx_.config, textoCUIT());
    if (!nombre.isEmpty())
        edtNombre_->setText(nombre);
    else
        ctx_.prompts->beep();
    ctx_.prompts->beep();
}

void TFAgregaItem::butAceptarClick()
{
    if (patentesVisibles_) {
        for (QLineEdit *e : {edtCamion_, edtAcoplado_}) {
            // Blank plates pass. The first non-blank plate with a bad format shows the message and
            // takes focus, and the dialog stays open.
            if (!e->text().trimmed().isEmpty() && !formatoPatenteValido(e->text())) {
                ctx_.prompts->message(QStringLiteral("Atención"), mensajeFormatoPatentes(), Icon::Warning);
                e->setFocus();
                return;
            }
        }
    }
    accept();
}

void TFAgregaItem::done(int r)
{
    // With the CUIT group hidden or "no CUIT" checked, no test is run. If VerificaCUIT fails,
    // QDialog::done is not called, so the dialog stays open with the whole CUIT selected for
    // retyping.
    if (r == QDialog::Accepted && cuitVisible_ && !chkSinCUIT_->isChecked() &&
        !VerificaCUIT(*ctx_.prompts, textoCUIT())) {
        edtCUIT_->setFocus();
        edtCUIT_->selectAll();
        return;
    }
    QDialog::done(r);
}

void TFAgregaItem::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Selecting after the base show means that typing on opening replaces the whole CUIT.
    edtCUIT_->selectAll();
}

bool TFAgregaItem::eventFilter(QObject *o, QEvent *e)
{
    // A click places the cursor after the press; select the whole text once the click is done.
    if (o == edtCUIT_ && e->type() == QEvent::MouseButtonPress)
        QTimer::singleShot(0, edtCUIT_, [this] { edtCUIT_->selectAll(); });
    return QDialog::eventFilter(o, e);
}

} // namespace tolvex
