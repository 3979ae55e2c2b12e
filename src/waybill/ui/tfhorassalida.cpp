/*
 * Modal prompt offering the hours 0 to 24 in an editable list, starting on 24, with a single
 * Aceptar button that accepts; horas() returns whatever text the list shows.
 */
#include "waybill/ui/tfhorassalida.h"
#include "base/ui/aspecto.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

TFHorasSalida::TFHorasSalida(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FHorasSalida"));
    setWindowTitle(QStringLiteral("Horas a la salida"));
    QFont f = fuenteVentana(11);
    setFont(f);

    auto *label = new QLabel(QStringLiteral("Horas a la salida del camión:"), this);
    cmbHorasSalida_ = new QComboBox(this);
    cmbHorasSalida_->setObjectName(QStringLiteral("cmbHorasSalida"));
    cmbHorasSalida_->setEditable(true);
    // With NoInsert a typed value is not added to the items but is still what currentText()
    // returns; nothing here limits it to digits or to 0..24.
    cmbHorasSalida_->setInsertPolicy(QComboBox::NoInsert);
    for (int h = 0; h <= 24; ++h)
        cmbHorasSalida_->addItem(QString::number(h));
    // All 25 entries fit in the drop-down without scrolling.
    cmbHorasSalida_->setMaxVisibleItems(25);
    // Index 24 is the entry "24".
    cmbHorasSalida_->setCurrentIndex(24);
    auto *butOK = new QPushButton(QStringLiteral("Aceptar"), this);
    butOK->setObjectName(QStringLiteral("butOK"));
    butOK->setDefault(true);
    connect(butOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(label);
    lay->addWidget(cmbHorasSalida_);
    lay->addWidget(butOK, 0, Qt::AlignRight);
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

QString TFHorasSalida::horas() const { return cmbHorasSalida_->currentText(); }

} // namespace tolvex
