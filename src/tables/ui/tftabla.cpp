/*
 * A base dialog for reference-table windows. It shows a grid keyed on the ID field with Agregar,
 * Modificar and Eliminar buttons, and subclasses supply the query, the deletion and the add and
 * modify dialogs. Each button runs through accion, which reads the grid again when the action
 * fails. Subclasses can add buttons with agregarBoton. Those land between the standard buttons and
 * the trailing stretch.
 */
#include "tables/ui/tftabla.h"
#include "base/ui/aspecto.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "widgets/dbgrid.h"
#include "widgets/sinbotonpordefecto.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

// The default for ejecutarDialogo; returns exec()'s result.
int ejecutarModal(QDialog &d) { return d.exec(); }

// Any GridColumn fields not set here keep their defaults.
GridColumn columna(const QString &field, const QString &title, int width, bool visible)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.visible = visible;
    return c;
}

TFTabla::TFTabla(AppContext &ctx, const TablaReferencia &ref, const QString &gridName, QWidget *parent)
    : QDialog(parent), ctx_(ctx), ref_(ref)
{
    setWindowTitle(ref.item);
    QFont f = fuenteVentana(11);
    setFont(f);

    grid_ = new DbGrid(this);
    grid_->setObjectName(gridName);
    grid_->setPrompts(ctx.prompts);
    grid_->setKeyField(QStringLiteral("ID"));

    butAgregar_ = new QPushButton(QStringLiteral("Agregar"), this);
    butAgregar_->setObjectName(QStringLiteral("butAgregar"));
    butModificar_ = new QPushButton(QStringLiteral("Modificar"), this);
    butModificar_->setObjectName(QStringLiteral("butModificar"));
    butEliminar_ = new QPushButton(QStringLiteral("Eliminar"), this);
    butEliminar_->setObjectName(QStringLiteral("butEliminar"));
    // Each button goes through accion, so a failing action is followed by a re-read of the grid.
    connectAction(butAgregar_, &QPushButton::clicked, this, ctx_.prompts,
                  [this] { accion([this] { butAgregarClick(); }); });
    connectAction(butModificar_, &QPushButton::clicked, this, ctx_.prompts,
                  [this] { accion([this] { butModificarClick(); }); });
    connectAction(butEliminar_, &QPushButton::clicked, this, ctx_.prompts,
                  [this] { accion([this] { butEliminarClick(); }); });

    layout_ = new QVBoxLayout(this);
    layout_->addWidget(grid_);
    botones_ = new QHBoxLayout;
    botones_->addWidget(butAgregar_);
    botones_->addWidget(butModificar_);
    botones_->addWidget(butEliminar_);
    botones_->addStretch();
    layout_->addLayout(botones_);
    resize(640, 420);
    sinBotonPorDefecto(this); // Enter never adds, changes or deletes a row
}

QPushButton *TFTabla::agregarBoton(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // The stretch is the last item, so count()-1 puts the new button just before it. For example,
    // with three buttons and the stretch, the count is 4 and the new button is inserted at 3,
    // keeping all buttons left-aligned.
    botones_->insertWidget(botones_->count() - 1, b);
    return b;
}

void TFTabla::refrescar() { grid_->requery(consultar()); }

void TFTabla::reabrir() { grid_->setRows(consultar()); }

bool TFTabla::hayFilaActual(bool silencioso)
{
    if (grid_->currentSourceRow() >= 0)
        return true;
    if (!silencioso)
        ctx_.prompts->info(QStringLiteral("No hay ningún registro seleccionado"));
    return false;
}

void TFTabla::accion(const std::function<void()> &f)
{
    // runAction answers false when the action fails. The refresh also runs through runAction, so
    // an error while reading the grid again is handled the same way.
    if (!runAction(ctx_.prompts, f))
        runAction(ctx_.prompts, [this] { refrescar(); });
}

void TFTabla::butEliminarClick()
{
    if (!hayFilaActual())
        return;
    if (!ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                QStringLiteral("¿Confirma la eliminación del registro seleccionado? Esta operación no "
                                               "se puede deshacer"),
                                Icon::Warning))
        return;
    // currentId reads the ID field of the current row. reabrir then starts from the first row,
    // since the deleted row is no longer listed.
    borrar(grid_->currentId());
    reabrir();
}

} // namespace tolvex
