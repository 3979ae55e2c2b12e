/*
 * Shows the name-only lists (grains, cargo types, freight payers) using the party window's flows
 * with CUIT turned off. For the official grains list, the Ocultar column and button are shown and
 * add, modify and delete are disabled. In that list the only change left is toggling a row's
 * hidden flag through the store.
 */
#include "tables/ui/tftablagranos.h"

#include "base/appcontext.h"
#include "base/ui/errorreport.h"
#include "widgets/dbgrid.h"

#include <QPushButton>
#include <QStyledItemDelegate>

namespace tolvex
{

namespace
{

class Centrado : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the alignment changes here; the text and every other style option come from the
        // base delegate.
        option->displayAlignment = Qt::AlignCenter;
    }
};

TFTablaCUIT::Opciones opcionesNombre(const TablaReferencia &ref)
{
    TFTablaCUIT::Opciones op;
    op.cuit = false;
    op.captionAgregar = QStringLiteral("Agregar ") + ref.item;
    op.captionModificar = QStringLiteral("Modificar ") + ref.item;
    op.duplicado = QStringLiteral("El registro ingresado ya existe");
    return op;
}

} // namespace

TFTablaGranos::TFTablaGranos(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
    : TFTablaCUIT(ctx, ref, QStringLiteral("grdGranos"), opcionesNombre(ref), parent)
{
    const bool oficiales = ref.esGranosOficiales();
    GridLayout cols{columna(QStringLiteral("Nombre"), QString(), 340),
                    columna(QStringLiteral("Ocultar"), QString(), 60, oficiales),
                    columna(QStringLiteral("ARBAID"), QStringLiteral("Código ARBA"), 90)};
    grid_->setColumns(cols);
    grid_->setFormatter(QStringLiteral("Ocultar"), [](const QVariant &v) {
        // A null flag shows blank and any other value shows "Sí" or "No"; for example, true gives
        // "Sí".
        return v.isNull() ? QString() : (v.toBool() ? QStringLiteral("Sí") : QStringLiteral("No"));
    });
    // Index 1 is Ocultar only because of its place in cols, so reordering cols requires changing
    // this index too.
    grid_->setItemDelegateForColumn(1, new Centrado(grid_));
    butOcultar_ = agregarBoton(QStringLiteral("butOcultar"), QStringLiteral("Ocultar/Mostrar"));
    connectAction(butOcultar_, &QPushButton::clicked, this, ctx_.prompts,
                  [this] { accion([this] { butOcultarClick(); }); });
    butOcultar_->setVisible(oficiales);
    // The official list comes with the program: it is only hidden or shown.
    butAgregar_->setEnabled(!oficiales);
    butModificar_->setEnabled(!oficiales);
    butEliminar_->setEnabled(!oficiales);
    reabrir();
}

void TFTablaGranos::butOcultarClick()
{
    if (!hayFilaActual())
        return;
    store_.ocultarMostrar(grid_->currentId());
    refrescar();
}

} // namespace tolvex
