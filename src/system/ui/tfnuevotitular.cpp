/*
 * Collects a holder's company name and CUIT in a modal dialog, then asks the print-layout question
 * and hands all three answers to the main store. The constructor builds the fields and wires
 * Aceptar to butAceptarClick, which accepts only after both checks pass. nombre and cuit read the
 * fields back after the dialog has closed. Registrar runs the two dialogs in order and stores only
 * when the first one was accepted.
 */
#include "system/ui/tfnuevotitular.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "tables/mainstore.h"
#include "tables/verificacuit.h"
#include "waybill/ui/tftipocp.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

TFNuevoTitular::TFNuevoTitular(Prompts &prompts, QWidget *parent) : QDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("TFNuevoTitular"));
    setWindowTitle(QStringLiteral("Nuevo Titular"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    edtRazonSocial = new QLineEdit(this);
    edtRazonSocial->setObjectName(QStringLiteral("edtRazonSocial"));
    edtRazonSocial->setMaxLength(120);
    edtRazonSocial->setMinimumWidth(320);
    edtCUIT = new QLineEdit(this);
    edtCUIT->setObjectName(QStringLiteral("edtCUIT"));
    // Each 9 in the mask demands a digit and '_' marks the unfilled places, so the text keeps both
    // dashes.
    edtCUIT->setInputMask(QStringLiteral("99-99999999-9;_"));
    // The field is sized to the width of a 14-character sample plus 16 pixels of margin.
    edtCUIT->setFixedWidth(edtCUIT->fontMetrics().horizontalAdvance(QStringLiteral("00-00000000-00")) + 16);
    butAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Razón Social"), edtRazonSocial);
    form->addRow(QStringLiteral("CUIT"), edtCUIT);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(butAceptar);
    botones->addWidget(butCancelar);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(botones);

    connectAction(butAceptar, &QPushButton::clicked, this, prompts_, &TFNuevoTitular::butAceptarClick);
    connect(butCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFNuevoTitular::nombre() const { return edtRazonSocial->text().trimmed(); }
QString TFNuevoTitular::cuit() const { return edtCUIT->text().trimmed(); }

void TFNuevoTitular::butAceptarClick()
{
    // A name made only of spaces counts as empty, because nombre trims it.
    if (nombre().isEmpty()) {
        prompts_.info(QStringLiteral("Por favor, ingrese Razón Social y CUIT para continuar"));
        edtRazonSocial->setFocus();
        return;
    }
    // VerificaCUIT checks the raw field text, dashes included. When it refuses, the dialog stays
    // open with the cursor in the CUIT field.
    if (!VerificaCUIT(prompts_, edtCUIT->text())) {
        edtCUIT->setFocus();
        return;
    }
    accept();
}

bool TFNuevoTitular::Registrar(QWidget *parent, AppContext &ctx)
{
    TFNuevoTitular dlg(*ctx.prompts, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The layout question is asked only after the holder was accepted. Its exec result is not
    // consulted, and respuesta() is read however that dialog closed.
    TFTipoCP tipo(*ctx.prompts, parent);
    tipo.exec();
    // Both texts come from the first dialog, which stays alive on the stack until Registrar
    // returns.
    MainStore(ctx.td->db()).registrarTitular(dlg.nombre(), dlg.cuit(), tipo.respuesta());
    return true;
}

} // namespace tolvex
