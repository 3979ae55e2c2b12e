/*
 * A dialog that edits one place as a DatosDireccion: setDatos fills the boxes and datos reads them
 * back, while the caller stores the result. Choosing a province, by closing its list or by leaving
 * the box, runs cmbProvinciaCloseUp, which reloads the locality list with that province's
 * localities. provinciaCargada_ records which province the current locality list belongs to.
 * localidadFueraDeLista_ keeps a stored locality that the loaded list cannot show, so that datos
 * still returns it. The event filter makes Enter do nothing in the address box, and the plant box
 * stays hidden until the caller shows it.
 */
#include "widgets/tfagregadireccion.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"

#include "base/appcontext.h"
#include "store/td.h"
#include "tables/localidades.h"
#include "widgets/lookupcombo.h"
#include "widgets/sinbotonpordefecto.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tolvex
{

namespace
{

QLabel *etiqueta(const QString &text, const QString &name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TFAgregaDireccion::TFAgregaDireccion(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FAgregaDireccion"));
    QFont f = fuenteVentana(11);
    setFont(f);

    edtDireccion_ = new QPlainTextEdit(this);
    edtDireccion_->setObjectName(QStringLiteral("edtDireccion"));
    QFont f13 = f;
    f13.setPixelSize(13);
    edtDireccion_->setFont(f13);
    // Tab moves to the next box instead of typing a tab; the event filter does the same for Enter,
    // so neither key ever adds a character to the address.
    edtDireccion_->setTabChangesFocus(true);
    edtDireccion_->setFixedHeight(48);
    edtDireccion_->installEventFilter(this);

    cmbProvincia_ = new LookupCombo(this);
    cmbProvincia_->setObjectName(QStringLiteral("cmbProvincia"));
    cmbProvincia_->setMaxVisibleItems(12);
    cmbLocalidad_ = new LookupCombo(this);
    cmbLocalidad_->setObjectName(QStringLiteral("cmbLocalidad"));
    cmbLocalidad_->setMaxVisibleItems(20);
    edtEstablecimiento_ = new QLineEdit(this);
    edtEstablecimiento_->setObjectName(QStringLiteral("edtEstablecimiento"));
    edtEstablecimiento_->setMaxLength(29);
    edtRENSPA_ = new QLineEdit(this);
    edtRENSPA_->setObjectName(QStringLiteral("edtRENSPA"));
    edtRENSPA_->setMaxLength(20);
    edtCP_ = new QLineEdit(this);
    edtCP_->setObjectName(QStringLiteral("edtCP"));
    // The agency's plant numbers go from 1 to 999999.
    edtPlanta_ = new QLineEdit(this);
    edtPlanta_->setObjectName(QStringLiteral("edtPlanta"));
    // The first digit must be 1–9, followed by at most five more digits: "0", "012" and a seventh
    // digit cannot be typed. An empty box is still allowed.
    edtPlanta_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]{0,5}")), edtPlanta_));
    edtPlanta_->setToolTip(QStringLiteral("Número de planta de la AFIP (Carta de Porte Electrónica); vacío para "
                                          "un campo"));
    auto *button1 = new QPushButton(QStringLiteral("Aceptar"), this);
    button1->setObjectName(QStringLiteral("Button1"));
    auto *button2 = new QPushButton(QStringLiteral("Cancelar"), this);
    button2->setObjectName(QStringLiteral("Button2"));
    lblEstablecimiento_ = etiqueta(QStringLiteral("Establecimiento"), QStringLiteral("lblEstablecimiento"), this);
    lblRENSPA_ = etiqueta(QStringLiteral("RENSPA"), QStringLiteral("lblRENSPA"), this);
    lblCP_ = etiqueta(QStringLiteral("C.P."), QStringLiteral("lblCP"), this);
    lblPlanta_ = etiqueta(QStringLiteral("Planta N°"), QStringLiteral("lblPlanta"), this);

    // Locality and postal code share row 2, so the locality combo spans one column while the
    // address and province span three.
    auto *grid = new QGridLayout(this);
    grid->addWidget(etiqueta(QStringLiteral("Dirección"), QStringLiteral("Label1"), this), 0, 0);
    grid->addWidget(edtDireccion_, 0, 1, 1, 3);
    grid->addWidget(etiqueta(QStringLiteral("Provincia"), QStringLiteral("Label2"), this), 1, 0);
    grid->addWidget(cmbProvincia_, 1, 1, 1, 3);
    grid->addWidget(etiqueta(QStringLiteral("Localidad"), QStringLiteral("lblCUIT"), this), 2, 0);
    grid->addWidget(cmbLocalidad_, 2, 1);
    grid->addWidget(lblCP_, 2, 2);
    grid->addWidget(edtCP_, 2, 3);
    grid->addWidget(lblEstablecimiento_, 3, 0);
    grid->addWidget(edtEstablecimiento_, 3, 1);
    grid->addWidget(lblRENSPA_, 4, 0);
    grid->addWidget(edtRENSPA_, 4, 1);
    grid->addWidget(lblPlanta_, 5, 0);
    grid->addWidget(edtPlanta_, 5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button1);
    buttons->addWidget(button2);
    grid->addLayout(buttons, 6, 0, 1, 4);
    grid->setColumnMinimumWidth(1, 260);
    // The dialog takes the layout's size, so hiding the plant or establishment rows makes the
    // window smaller.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(edtDireccion_, cmbProvincia_);
    setTabOrder(cmbProvincia_, cmbLocalidad_);
    // The order of the fields on screen: the postal code beside the locality comes right after it.
    setTabOrder(cmbLocalidad_, edtCP_);
    setTabOrder(edtCP_, edtEstablecimiento_);
    setTabOrder(edtEstablecimiento_, edtRENSPA_);
    setTabOrder(edtRENSPA_, edtPlanta_);
    setTabOrder(edtPlanta_, button1);
    setTabOrder(button1, button2);

    connect(button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(button2, &QPushButton::clicked, this, &QDialog::reject);
    // Leaving the province box also reloads the localities, so a province chosen with the
    // keyboard, without opening the list, still gets its own localities.
    connectAction(cmbProvincia_, &LookupCombo::closeUp, this, ctx_.prompts, &TFAgregaDireccion::cmbProvinciaCloseUp);
    connectAction(cmbProvincia_, &LookupCombo::focusLeft, this, ctx_.prompts, &TFAgregaDireccion::cmbProvinciaCloseUp);
    // Once the user picks a locality from the list, the stored locality that the list could not
    // show is no longer kept.
    connectAction(cmbLocalidad_, &QComboBox::activated, this, ctx_.prompts,
                  [this] { localidadFueraDeLista_ = QVariant(); });

    Db &db = ctx_.td->db();
    // At first the lists hold every province and every locality. provinciaCargada_ is still
    // invalid, which matches a list of all localities.
    cmbProvincia_->setRows(provincias(db), QStringLiteral("ProvinciaAFIPID"), QStringLiteral("ProvinciaNombre"));
    cmbLocalidad_->setRows(localidades(db), QStringLiteral("LocalidadID"), QStringLiteral("LocalidadNombre"));
    setPlantaVisible(false);
    sinBotonPorDefecto(this); // Enter in a box never stores the place
}

void TFAgregaDireccion::setPlantaVisible(bool visible)
{
    lblPlanta_->setVisible(visible);
    edtPlanta_->setVisible(visible);
}

void TFAgregaDireccion::setEstablecimientoVisible(bool visible)
{
    lblEstablecimiento_->setVisible(visible);
    edtEstablecimiento_->setVisible(visible);
    lblRENSPA_->setVisible(visible);
    edtRENSPA_->setVisible(visible);
}

void TFAgregaDireccion::setDatos(const DatosDireccion &d)
{
    edtDireccion_->setPlainText(d.direccion);
    edtEstablecimiento_->setText(d.establecimiento);
    edtRENSPA_->setText(d.renspa);
    edtCP_->setText(d.cp);
    edtPlanta_->setText(d.planta);
    // The province is set and its list loaded before the locality key is set, because the key can
    // only match a row that the list already holds.
    cmbProvincia_->setKey(d.provinciaAFIPID);
    Db &db = ctx_.td->db();
    if (cmbProvincia_->key().isValid())
        cmbLocalidad_->setRows(localidadesConCodigo(db, cmbProvincia_->key()), QStringLiteral("LocalidadID"),
                               QStringLiteral("LocalidadNombre"));
    provinciaCargada_ = cmbProvincia_->key();
    cmbLocalidad_->setKey(d.localidadID);
    // A null id counts as no locality. A valid id that the combo did not find is kept: for
    // example, if the stored locality 57 is not among the loaded rows, the combo shows nothing but
    // datos still returns 57.
    localidadFueraDeLista_ = (d.localidadID.isValid() && !d.localidadID.isNull() && !cmbLocalidad_->key().isValid())
                                 ? d.localidadID
                                 : QVariant();
}

DatosDireccion TFAgregaDireccion::datos() const
{
    DatosDireccion d;
    d.direccion = edtDireccion_->toPlainText();
    d.provinciaAFIPID = cmbProvincia_->key();
    // The names are taken only when a key matched, so text left in a combo without a matching row
    // is never returned as a province or locality.
    d.provincia = cmbProvincia_->key().isValid() ? cmbProvincia_->currentText() : QString();
    // If no locality is chosen, the kept out-of-list id is returned, or an invalid QVariant when
    // there is none.
    d.localidadID = cmbLocalidad_->key().isValid() ? cmbLocalidad_->key() : localidadFueraDeLista_;
    d.localidad = cmbLocalidad_->key().isValid() ? cmbLocalidad_->currentText() : QString();
    d.establecimiento = edtEstablecimiento_->text();
    d.renspa = edtRENSPA_->text();
    d.cp = edtCP_->text();
    // Only the plant number is trimmed; every other field is returned exactly as typed.
    d.planta = edtPlanta_->text().trimmed();
    return d;
}

void TFAgregaDireccion::cmbProvinciaCloseUp()
{
    // With no province chosen, the locality list and the kept locality stay as they are.
    const QVariant prov = cmbProvincia_->key();
    if (!prov.isValid())
        return;
    // Keys are compared as numbers, so reopening the list and keeping province 2 keeps the
    // out-of-list locality, while changing to province 5 drops it.
    if (!provinciaCargada_.isValid() || prov.toLongLong() != provinciaCargada_.toLongLong())
        localidadFueraDeLista_ = QVariant();
    provinciaCargada_ = prov;
    // A locality of another province does not stay chosen: it is not in the reloaded list.
    cmbLocalidad_->setRows(localidadesConCodigo(ctx_.td->db(), prov), QStringLiteral("LocalidadID"),
                           QStringLiteral("LocalidadNombre"));
}

void TFAgregaDireccion::showEvent(QShowEvent *e)
{
    // The postal code row is made visible again every time the dialog is shown.
    lblCP_->setVisible(true);
    edtCP_->setVisible(true);
    QDialog::showEvent(e);
    // Focus is set after the base show, so the address box always has it when the dialog opens.
    edtDireccion_->setFocus();
}

bool TFAgregaDireccion::eventFilter(QObject *o, QEvent *e)
{
    // The address is one text: Enter adds no line break.
    if (o == edtDireccion_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tolvex
