#pragma once
// Column layouts of a DbGrid: CargarDisenoGrilla when its window is shown, and the column dialog
// TCustomDBGrid ("Personalizar columnas") opened by MostrarDisenoGrilla on a right click.
// The layout files are CPAUX/<grid objectName>.def and .ini (see tables/gridlayout.h).
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace tolvex
{

struct AppContext;
class DbGrid;

// Writes the grid's built-in layout to its .def file when missing, then loads its .ini file when
// present. An unreadable .ini is reported and the built-in layout stays.
void CargarDisenoGrilla(DbGrid *grid, AppContext &ctx);

class TCustomDBGrid : public QDialog
{
    Q_OBJECT
  public:
    // A tool window over the grid's window, on top, not blocking it; deleted when closed.
    TCustomDBGrid(DbGrid *grid, AppContext &ctx);
    QString GridName() const;

    void butAceptarClick();
    void butCancelarClick();
    void butGuardarClick();
    void butRestaurarClick();
    void butExportarClick();
    void butImportarClick();

  private:
    void llenarLista();
    void aplicarMarcas();
    QPointer<DbGrid> grid_;
    AppContext &ctx_;
    QListWidget *ListaCampos;
    QPushButton *butAceptar, *butCancelar, *butGuardar, *butRestaurar, *butExportar, *butImportar;
    QCheckBox *chkTodas;
};

// Opens the column dialog for the grid and returns it (already shown).
TCustomDBGrid *MostrarDisenoGrilla(DbGrid *grid, AppContext &ctx);

} // namespace tolvex
