/*
 * Edits a fiscal address: a free-text address, a province and a locality, with the province and
 * locality chosen from lookup combos. The constructor builds the form and fills both combos with
 * every province and every locality. setDatos then loads a row's values, narrowing the locality
 * list to the province of the given locality. Choosing a province reloads the locality list.
 * Accepting needs a chosen locality and a Yes to the confirmation, after which the caller reads
 * domicilio() and localidadID().
 */
#include "tables/ui/tfeditaradicionales.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "store/td.h"
#include "tables/localidades.h"
#include "widgets/lookupcombo.h"
#include "widgets/sinbotonpordefecto.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tolvex
{

TFEditarAdicionales::TFEditarAdicionales(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FEditarAdicionales"));
    setWindowTitle(QStringLiteral("Editar datos adicionales"));
    QFont f = fuenteVentana(11);
    setFont(f);

    lblRazonSocial_ = new QLabel(this);
    lblRazonSocial_->setObjectName(QStringLiteral("lblRazonSocial"));
    // A copy of the window font, so that only the holder's name label turns bold.
    QFont bold = f;
    bold.setBold(true);
    lblRazonSocial_->setFont(bold);
    edtDomicilioReal_ = new QLineEdit(this);
    edtDomicilioReal_->setObjectName(QStringLiteral("edtDomicilioReal"));
    edtDomicilioReal_->setMinimumWidth(320);
    cmbProvincia_ = new LookupCombo(this);
    cmbProvincia_->setObjectName(QStringLiteral("cmbProvincia"));
    cmbLocalidad_ = new LookupCombo(this);
    cmbLocalidad_->setObjectName(QStringLiteral("cmbLocalidad"));
    auto *butAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    auto *butCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));

    auto *form = new QFormLayout(this);
    // A row with a single widget spans the whole form width and has no caption.
    form->addRow(lblRazonSocial_);
    form->addRow(QStringLiteral("Domicilio Fiscal"), edtDomicilioReal_);
    form->addRow(QStringLiteral("Provincia"), cmbProvincia_);
    form->addRow(QStringLiteral("Localidad"), cmbLocalidad_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);
    form->addRow(buttons);
    // SetFixedSize makes the dialog take its layout's size hint, so the user cannot resize it.
    form->setSizeConstraint(QLayout::SetFixedSize);

    connectAction(butAceptar, &QPushButton::clicked, this, ctx_.prompts, &TFEditarAdicionales::butAceptarClick);
    connect(butCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals reload the localities, so choosing from the drop-down and typing a province
    // then leaving the combo both narrow the list.
    connectAction(cmbProvincia_, &LookupCombo::closeUp, this, ctx_.prompts, &TFEditarAdicionales::cmbProvinciaCloseUp);
    connectAction(cmbProvincia_, &LookupCombo::changedOnLeave, this, ctx_.prompts,
                  &TFEditarAdicionales::cmbProvinciaCloseUp);

    Db &db = ctx_.td->db();
    // Until a province is chosen, the locality combo lists every locality of the database.
    cmbProvincia_->setRows(provincias(db), QStringLiteral("ProvinciaAFIPID"), QStringLiteral("ProvinciaNombre"));
    cmbLocalidad_->setRows(localidades(db), QStringLiteral("LocalidadID"), QStringLiteral("LocalidadNombre"));
    // As in TFTabla, no button is the default, so Enter in a field does not press Aceptar.
    sinBotonPorDefecto(this);
}

void TFEditarAdicionales::setDatos(const QString &razonSocial, const QString &domicilio, const QVariant &localidadID)
{
    lblRazonSocial_->setText(razonSocial);
    edtDomicilioReal_->setText(domicilio);
    // A null or zero id counts as no locality. For example, a row with LocalidadID 0 leaves both
    // combos on their full lists with nothing chosen.
    if (localidadID.isNull() || localidadID.toLongLong() == 0)
        return;
    Db &db = ctx_.td->db();
    const QVariant prov = provinciaDeLocalidad(db, localidadID);
    // The province is set first so that the locality list can be narrowed before the locality key
    // is set in it.
    cmbProvincia_->setKey(prov);
    // When no province is found, the locality combo keeps its full list and setKey looks the id up
    // there.
    if (prov.isValid() && !prov.isNull())
        cmbLocalidad_->setRows(localidadesDeProvincia(db, prov), QStringLiteral("LocalidadID"),
                               QStringLiteral("LocalidadNombre"));
    cmbLocalidad_->setKey(localidadID);
}

QString TFEditarAdicionales::domicilio() const { return edtDomicilioReal_->text(); }

QVariant TFEditarAdicionales::localidadID() const { return cmbLocalidad_->key(); }

void TFEditarAdicionales::cmbProvinciaCloseUp()
{
    const QVariant prov = cmbProvincia_->key();
    // With no province chosen, the current locality list stays as it is.
    if (!prov.isValid())
        return;
    cmbLocalidad_->setRows(localidadesConCodigo(ctx_.td->db(), prov), QStringLiteral("LocalidadID"),
                           QStringLiteral("LocalidadNombre"));
}

void TFEditarAdicionales::butAceptarClick()
{
    // An invalid key means no locality is chosen; the dialog stays open with focus on that combo.
    if (!cmbLocalidad_->key().isValid()) {
        ctx_.prompts->info(QStringLiteral("Por favor seleccione la Localidad"));
        cmbLocalidad_->setFocus();
        return;
    }
    // A No answer leaves the dialog open with everything entered still in place.
    if (!ctx_.prompts->askYesNo(QStringLiteral("Atención"), QStringLiteral("¿Confirma los datos ingresados?"),
                                Icon::Question))
        return;
    accept();
}

void TFEditarAdicionales::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Runs after the base handler on every show, so each opening starts typing in the address.
    edtDomicilioReal_->setFocus();
}

} // namespace tolvex
