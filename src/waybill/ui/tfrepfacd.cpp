/*
 * Modal form that asks for an unloading date and an assigned quota number. The caller fills it
 * with setValores, runs it, and once it is accepted reads fecha() and cupo() back. The only button
 * is "Aceptar", which accepts. Escape or the window's close button fall back to QDialog's reject.
 */
#include "waybill/ui/tfrepfacd.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tolvex
{

TFrepFACD::TFrepFACD(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrepFACD"));
    setWindowTitle(QStringLiteral("Completar datos extra"));
    // The size is fixed, so the grid cannot be stretched. The three rows have to fit inside
    // 253×158.
    setFixedSize(253, 158);
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Fecha de descarga:"), this), 0, 0);
    dtpFecha_ = new QDateEdit(this);
    dtpFecha_->setObjectName(QStringLiteral("dtpFecha"));
    dtpFecha_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpFecha_->setCalendarPopup(true);
    g->addWidget(dtpFecha_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nº cupo asignado:"), this), 1, 0);
    edtCupo_ = new QLineEdit(this);
    edtCupo_->setObjectName(QStringLiteral("edtCupo"));
    edtCupo_->setMaxLength(20); // CPCupoStaFeNumero holds 20 characters
    g->addWidget(edtCupo_, 1, 1);
    butOK_ = new QPushButton(QStringLiteral("Aceptar"), this);
    butOK_->setObjectName(QStringLiteral("butOK"));
    butOK_->setDefault(true);
    // The button spans both grid columns of row 2 and is centred under the two fields.
    g->addWidget(butOK_, 2, 0, 1, 2, Qt::AlignHCenter);
    connect(butOK_, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrepFACD::setValores(const QDate &fecha, const QString &cupo)
{
    // An invalid date, such as a default-constructed QDate, is replaced by today. The picker
    // therefore never opens empty.
    dtpFecha_->setDate(fecha.isValid() ? fecha : QDate::currentDate());
    edtCupo_->setText(cupo);
}

// These getters return what the widgets hold right now, whether or not the dialog was accepted.
QDate TFrepFACD::fecha() const { return dtpFecha_->date(); }
QString TFrepFACD::cupo() const { return edtCupo_->text(); }

} // namespace tolvex
