/*
 * Edits the distance table one origin at a time. A combo lists the origins, and each change of it
 * reloads the grid through consultar, which asks Td for that origin's distances. A checkbox reads
 * and writes the stored setting that says whether the distance table is used. Adding requires a
 * selected origin and stores the dialog's data under it. Modifying fills the dialog with the
 * current row's destination, kilometres and observations. Reads come from ctx.td, while writes go
 * through DistanciasStore.
 */
#include "tables/ui/tftabladistancias.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "tables/ui/tfagregadistancia.h"
#include "widgets/dbgrid.h"
#include "widgets/lookupcombo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tolvex
{

TFTablaDistancias::TFTablaDistancias(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
    : TFTabla(ctx, ref, QStringLiteral("dbgLugares"), parent), store_(ctx.td->db())
{
    setWindowTitle(QStringLiteral("Tabla de distancias"));
    chkDistancias_ = new QCheckBox(QStringLiteral("Utilizar tabla de distancias"), this);
    chkDistancias_->setObjectName(QStringLiteral("chkDistancias"));
    // The checkbox starts from the stored setting. It is connected on clicked rather than toggled,
    // so only a user click writes the setting back.
    chkDistancias_->setChecked(store_.usarTablaDistancias());
    cmbProcedencias_ = new LookupCombo(this);
    cmbProcedencias_->setObjectName(QStringLiteral("cmbProcedencias"));
    cmbProcedencias_->setMinimumWidth(360);
    cmbProcedencias_->setRows(store_.procedencias(), QStringLiteral("ProcedenciaID"),
                              QStringLiteral("ProcedenciaDireccion"));
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Procedencia"), this));
    arriba->addWidget(cmbProcedencias_);
    arriba->addStretch();
    arriba->addWidget(chkDistancias_);
    // The origin row is inserted at index 0 of the base layout, above the grid.
    layout_->insertLayout(0, arriba);

    grid_->setKeyField(QStringLiteral("DistanciaID"));
    grid_->setCalculatedFields({QStringLiteral("CLugarDestinoNombre")});
    grid_->setColumns({columna(QStringLiteral("CLugarDestinoNombre"), QStringLiteral("Dirección destino"), 360),
                       columna(QStringLiteral("DistanciaKm"), QStringLiteral("Km a recorrer"), 90),
                       columna(QStringLiteral("DistanciaObservaciones"), QStringLiteral("Observaciones"), 260)});
    resize(760, 440);

    connectAction(chkDistancias_, &QCheckBox::clicked, this, ctx_.prompts,
                  [this] { accion([this] { chkDistanciasClick(); }); });
    connectAction(cmbProcedencias_, &QComboBox::currentIndexChanged, this, ctx_.prompts,
                  [this] { accion([this] { reabrir(); }); });
    // Selecting index 0 emits currentIndexChanged, which is already connected, so the first
    // origin's distances load. The reabrir() after it covers an empty combo and a combo that was
    // already at index 0, where no signal is emitted.
    if (cmbProcedencias_->count() > 0)
        cmbProcedencias_->setCurrentIndex(0);
    reabrir();
}

Rows TFTablaDistancias::consultar()
{
    const QVariant proc = cmbProcedencias_->key();
    // Without an origin the grid is empty but keeps its columns.
    return ctx_.td->distancias(proc.isValid() ? proc.toLongLong() : -1);
}

void TFTablaDistancias::seleccionarProcedencia(const QVariant &procedenciaID)
{
    cmbProcedencias_->setKey(procedenciaID);
}

void TFTablaDistancias::chkDistanciasClick() { store_.setUsarTablaDistancias(chkDistancias_->isChecked()); }

void TFTablaDistancias::butAgregarClick()
{
    const QVariant proc = cmbProcedencias_->key();
    // A new distance has to be stored under an origin, so the dialog does not open until one is
    // chosen.
    if (!proc.isValid()) {
        ctx_.prompts->info(QStringLiteral("Por favor seleccione la Procedencia"));
        return;
    }
    TFAgregaDistancia dlg(ctx_, store_.lugaresDestino(), this);
    dlg.setWindowTitle(QStringLiteral("Agregar distancia"));
    dlg.setProcedencia(cmbProcedencias_->currentText());
    if (ejecutarDialogo(dlg) != QDialog::Accepted)
        return;
    const qint64 id = store_.agregar(proc, dlg.datos());
    refrescar();
    grid_->selectId(id);
}

void TFTablaDistancias::butModificarClick()
{
    if (!hayFilaActual())
        return;
    const QVariant id = grid_->currentId();
    TFAgregaDistancia dlg(ctx_, store_.lugaresDestino(), this);
    dlg.setWindowTitle(QStringLiteral("Modificar distancia"));
    dlg.setProcedencia(cmbProcedencias_->currentText());
    const QVariant km = grid_->currentValue(QStringLiteral("DistanciaKm"));
    // A null kilometre value is passed as empty text so the dialog shows a blank field.
    dlg.setDatos({grid_->currentValue(QStringLiteral("DistanciaLugarDestinoID")),
                  km.isNull() ? QString() : km.toString(),
                  grid_->currentValue(QStringLiteral("DistanciaObservaciones")).toString()});
    if (ejecutarDialogo(dlg) != QDialog::Accepted)
        return;
    store_.modificar(id, dlg.datos());
    refrescar();
}

void TFTablaDistancias::butEliminarClick()
{
    // Nothing to delete: nothing is said.
    if (!hayFilaActual(true))
        return;
    TFTabla::butEliminarClick();
}

} // namespace tolvex
