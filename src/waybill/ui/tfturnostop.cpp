/*
 * Small dialog that asks for the STOP turn code and returns the typed text through turno(). It
 * takes no validation or trimming, so the caller gets exactly what the line edit holds.
 */
#include "waybill/ui/tfturnostop.h"
#include "base/ui/aspecto.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

TFTurnoSTOP::TFTurnoSTOP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTurnoSTOP"));
    setWindowTitle(QStringLiteral("Turno STOP"));
    QFont f = fuenteVentana(11);
    setFont(f);

    auto *label = new QLabel(QStringLiteral("Código turno STOP:"), this);
    edtTurnoSTOP_ = new QLineEdit(this);
    edtTurnoSTOP_->setObjectName(QStringLiteral("edtTurnoSTOP"));
    label->setBuddy(edtTurnoSTOP_);
    auto *butOK = new QPushButton(QStringLiteral("Aceptar"), this);
    butOK->setObjectName(QStringLiteral("butOK"));
    butOK->setDefault(true);
    connect(butOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(label);
    lay->addWidget(edtTurnoSTOP_);
    lay->addWidget(butOK, 0, Qt::AlignRight);
    // The fixed-size constraint makes the dialog take its layout's size hint. It cannot be
    // resized, and it is at least as wide as the 220 px minimum set on the edit.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    edtTurnoSTOP_->setMinimumWidth(220);
}

QString TFTurnoSTOP::turno() const { return edtTurnoSTOP_->text(); }

} // namespace tolvex
