#pragma once
// Common frame of the reference-table windows: a read-only grid sorted by title click, the
// buttons "Agregar", "Modificar" and "Eliminar" and the deletion with its confirmation. Each
// window kind adds its own dialogs; the grid is read again after every change.
#include "store/db.h"
#include "tables/gridlayout.h"
#include "tables/tablareferencia.h"

#include <QDialog>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tolvex
{

struct AppContext;
class DbGrid;

// Runs a dialog modally and answers its result. Windows keep it replaceable so that tests can
// play the user's part in the dialogs they open.
using EjecutarDialogo = std::function<int(QDialog &)>;
int ejecutarModal(QDialog &d);

// One grid column; an empty title shows the field name.
GridColumn columna(const QString &field, const QString &title, int width, bool visible = true);

class TFTabla : public QDialog
{
    Q_OBJECT
  public:
    TFTabla(AppContext &ctx, const TablaReferencia &ref, const QString &gridName, QWidget *parent = nullptr);

    const TablaReferencia &referencia() const { return ref_; }
    DbGrid *grilla() const { return grid_; }
    EjecutarDialogo ejecutarDialogo = ejecutarModal;

    // Reads the grid again, staying on the current row when it is still listed.
    void refrescar();
    // Reads the grid again from its first row (after a deletion).
    void reabrir();

  public slots:
    virtual void butAgregarClick() = 0;
    virtual void butModificarClick() = 0;
    virtual void butEliminarClick();

  protected:
    virtual Rows consultar() = 0;
    virtual void borrar(const QVariant &id) = 0;
    // True when the grid has a current row; otherwise tells the user unless silent.
    bool hayFilaActual(bool silencioso = false);
    // Runs a button's action; an error is reported and the grid is read again.
    void accion(const std::function<void()> &f);
    QPushButton *agregarBoton(const QString &name, const QString &caption);

    AppContext &ctx_;
    const TablaReferencia &ref_;
    DbGrid *grid_;
    QVBoxLayout *layout_;
    QHBoxLayout *botones_;
    QPushButton *butAgregar_;
    QPushButton *butModificar_;
    QPushButton *butEliminar_;
};

} // namespace tolvex
