/*
 * Shows the blank waybills of one imported file and lets the user set a state and observations on
 * one of them. The rows load once, on first show, together with the saved grid layout.
 * Double-clicking a row copies its state and observations into the combo and the text box.
 * "Cambiar Estado" asks for confirmation, writes through cambiarEstadoBlanco and requeries the
 * grid for the same file.
 */
#include "tables/ui/tfvercp.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "tables/vercp.h"
#include "widgets/dbgrid.h"
#include "widgets/tcustomdbgrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

TFVerCP::TFVerCP(AppContext &ctx, qint64 archivoCPId, QWidget *parent)
    : QDialog(parent), ctx_(ctx), archivoCPId_(archivoCPId)
{
    setObjectName(QStringLiteral("TFVerCP"));
    setWindowTitle(QStringLiteral("Cartas de Porte del archivo"));
    setFixedSize(800, 456);
    auto *v = new QVBoxLayout(this);
    gridCP = new DbGrid(this);
    gridCP->setObjectName(QStringLiteral("gridCP"));
    gridCP->setPrompts(ctx_.prompts);
    gridCP->setKeyField(QStringLiteral("CPxArchivoID"));
    gridCP->setColumns({{QStringLiteral("NumeroCP"), QStringLiteral("CP Número"), 120, true, {}},
                        {QStringLiteral("CEE"), {}, 120, true, {}},
                        {QStringLiteral("Vencimiento"), {}, 90, true, {}},
                        {QStringLiteral("Emitida"), {}, 60, true, {}},
                        {QStringLiteral("Estado"), {}, 90, true, {}},
                        {QStringLiteral("Observaciones"), {}, 280, true, {}}});
    v->addWidget(gridCP, 1);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Estado"), this));
    cmbEstado = new QComboBox(this);
    cmbEstado->setObjectName(QStringLiteral("cmbEstado"));
    cmbEstado->addItems({QStringLiteral("Anulada"), QStringLiteral("Vencida"), QStringLiteral("Extraviada"),
                         QStringLiteral("Borrar estado")});
    // No state is chosen at start, and Button1Click refuses to act until one is.
    cmbEstado->setCurrentIndex(-1);
    h->addWidget(cmbEstado);
    h->addWidget(new QLabel(QStringLiteral("Observaciones"), this));
    edtOBS = new QLineEdit(this);
    edtOBS->setObjectName(QStringLiteral("edtOBS"));
    edtOBS->setMaxLength(200);
    h->addWidget(edtOBS, 1);
    Button1 = new QPushButton(QStringLiteral("Cambiar Estado"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // With autoDefault off, pressing Enter in the observations box does not trigger the state
    // change.
    Button1->setAutoDefault(false);
    h->addWidget(Button1);
    v->addLayout(h);

    // "Emitida" is shown centred.
    gridCP->gridModel()->setAlignment(QStringLiteral("Emitida"), Qt::AlignHCenter);
    connectAction(gridCP, &QAbstractItemView::doubleClicked, this, ctx_.prompts, [this] { gridCPDblClick(); });
    connectAction(Button1, &QPushButton::clicked, this, ctx_.prompts, [this] { Button1Click(); });
    connectAction(gridCP, &DbGrid::layoutRequested, this, ctx_.prompts, [this] { MostrarDisenoGrilla(gridCP, ctx_); });
}

void TFVerCP::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent fires every time the dialog is shown, and this flag limits the load to the first
    // time.
    if (mostrado_)
        return;
    mostrado_ = true;
    runAction(ctx_.prompts, [this] { FormShow(); });
}

void TFVerCP::FormShow()
{
    CargarDisenoGrilla(gridCP, ctx_);
    gridCP->setRows(blancosDelArchivo(ctx_.td->db(), archivoCPId_));
}

void TFVerCP::keyPressEvent(QKeyEvent *e)
{
    // Accepting the event and returning before QDialog::keyPressEvent keeps Escape away from the
    // dialog's default handling, which would reject it.
    if (e->key() == Qt::Key_Escape) {
        edtOBS->clear();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFVerCP::gridCPDblClick()
{
    if (gridCP->currentSourceRow() < 0)
        return;
    const int estado = gridCP->currentValue(QStringLiteral("CPxArchivoEstado")).toInt();
    // Stored states 0 to 2 match the first three combo entries. -1 or any other value clears the
    // selection, so "Borrar estado" is never preselected.
    cmbEstado->setCurrentIndex(estado >= 0 && estado <= 2 ? estado : -1);
    edtOBS->setText(gridCP->currentValue(QStringLiteral("Observaciones")).toString());
}

void TFVerCP::Button1Click()
{
    if (cmbEstado->currentIndex() < 0) {
        ctx_.prompts->info(QStringLiteral("Por favor seleccione el estado"));
        cmbEstado->setFocus();
        cmbEstado->showPopup();
        return;
    }
    const QVariant id = gridCP->currentId();
    if (!id.isValid())
        return;
    if (!ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                QStringLiteral("¿Confirma el cambio de estado para la carta de porte seleccionada? [") +
                                    cmbEstado->currentText() + QLatin1Char(']')))
        return;
    const int i = cmbEstado->currentIndex();
    // Index 3, "Borrar estado", is stored as -1, which the query shows as an empty Estado; indexes
    // 0 to 2 are stored as they are. The observations are trimmed before saving.
    cambiarEstadoBlanco(ctx_.td->db(), id.toLongLong(), i == 3 ? -1 : i, edtOBS->text().trimmed());
    gridCP->requery(blancosDelArchivo(ctx_.td->db(), archivoCPId_));
}

} // namespace tolvex
