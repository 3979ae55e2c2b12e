/*
 * Builds a fixed-size dialog for a distance from an origin to a destination. It shows the origin
 * as a label, offers the given destination rows in a lookup combo, and has a digits-only
 * kilometres field and a remarks field. Callers fill it through setProcedencia and setDatos, run
 * it, and read the entries back through datos. OK closes the dialog only once butAceptarClick's
 * check passes, while Cancel rejects it directly.
 */
#include "tables/ui/tfagregadistancia.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "widgets/lookupcombo.h"
#include "widgets/sinbotonpordefecto.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tolvex
{

TFAgregaDistancia::TFAgregaDistancia(AppContext &ctx, const Rows &destinos, QWidget *parent)
    : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FAgregaDistancia"));
    QFont f = fuenteVentana(11);
    setFont(f);

    lblProcedencia_ = new QLabel(this);
    lblProcedencia_->setObjectName(QStringLiteral("lblProcedencia"));
    cmbDestino_ = new LookupCombo(this);
    cmbDestino_->setObjectName(QStringLiteral("cmbDestino"));
    // The combo's key is LugarDestinoID and its shown text is LugarDestinoNombre, so setDatos and
    // datos work with destination IDs.
    cmbDestino_->setRows(destinos, QStringLiteral("LugarDestinoID"), QStringLiteral("LugarDestinoNombre"));
    cmbDestino_->setMinimumWidth(320);
    // The field starts at "0", which butAceptarClick refuses, so a distance must be typed before
    // OK succeeds.
    edtKm_ = new QLineEdit(QStringLiteral("0"), this);
    edtKm_->setObjectName(QStringLiteral("edtKm"));
    // Digits only; nine of them stay within the column's range.
    edtKm_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edtKm_));
    edtObservaciones_ = new QLineEdit(this);
    edtObservaciones_->setObjectName(QStringLiteral("edtObservaciones"));
    edtObservaciones_->setMaxLength(255);
    auto *butAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    auto *butCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Procedencia"), lblProcedencia_);
    form->addRow(QStringLiteral("Dirección destino"), cmbDestino_);
    form->addRow(QStringLiteral("Km a recorrer"), edtKm_);
    form->addRow(QStringLiteral("Observaciones"), edtObservaciones_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);
    form->addRow(buttons);
    form->setSizeConstraint(QLayout::SetFixedSize);

    connectAction(butAceptar, &QPushButton::clicked, this, ctx_.prompts, &TFAgregaDistancia::butAceptarClick);
    connect(butCancelar, &QPushButton::clicked, this, &QDialog::reject);
    sinBotonPorDefecto(this);
}

void TFAgregaDistancia::setProcedencia(const QString &nombre) { lblProcedencia_->setText(nombre); }

void TFAgregaDistancia::setDatos(const DatosDistancia &d)
{
    cmbDestino_->setKey(d.destinoID);
    edtKm_->setText(d.km);
    edtObservaciones_->setText(d.observaciones);
}

DatosDistancia TFAgregaDistancia::datos() const
{
    // The kilometres come back as the raw text of the field, not as a number.
    return {cmbDestino_->key(), edtKm_->text(), edtObservaciones_->text()};
}

void TFAgregaDistancia::butAceptarClick()
{
    const QString km = edtKm_->text().trimmed();
    // An invalid combo key means no destination is chosen. After the warning the dialog stays open
    // so the entries can be corrected.
    if (!cmbDestino_->key().isValid() || km.isEmpty() || km == QLatin1String("0")) {
        ctx_.prompts->warning(QStringLiteral("Por favor complete los datos Dirección destino y Km a recorrer"));
        return;
    }
    accept();
}

} // namespace tolvex
