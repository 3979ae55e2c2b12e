/*
 * A column-layout dialog for one DbGrid, and the layout files behind it, kept under the cpaux
 * folder and named after the grid's objectName. CargarDisenoGrilla runs when a grid is set up. It
 * stores the built-in layout as the def file the first time, and applies the saved ini layout when
 * there is one. The dialog's list has one tick per grid column in layout order; aplicarMarcas
 * writes the ticks back to the grid. Guardar writes the current layout to the ini, and Restaurar
 * reloads the def and overwrites the ini. Export and import pack or unpack the layout files
 * through the temp folder, and errors thrown there surface through connectAction.
 */
#include "widgets/tcustomdbgrid.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "tables/gridlayout.h"
#include "widgets/dbgrid.h"
#include "widgets/sinbotonpordefecto.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

const QString kFiltro = QStringLiteral("Configuración grillas Tolvex (*.tolvexgrd)|*.tolvexgrd");

} // namespace

// Must run after the grid has its built-in columns, because a missing def file is written from
// grid->columns(). File errors are reported through runAction rather than propagated.
void CargarDisenoGrilla(DbGrid *grid, AppContext &ctx)
{
    const QString name = grid->objectName();
    const QString def = layoutDefPath(ctx.folders.cpaux, name);
    runAction(ctx.prompts, [&] {
        if (!QFileInfo::exists(def))
            saveLayoutFile(def, grid->columns());
        const QString ini = layoutIniPath(ctx.folders.cpaux, name);
        if (QFileInfo::exists(ini))
            grid->setColumns(loadLayoutFile(ini));
    });
}

// Non-modal; the dialog deletes itself when closed, so the returned pointer holds only while it is
// open.
TCustomDBGrid *MostrarDisenoGrilla(DbGrid *grid, AppContext &ctx)
{
    auto *dlg = new TCustomDBGrid(grid, ctx);
    dlg->show();
    dlg->raise();
    return dlg;
}

TCustomDBGrid::TCustomDBGrid(DbGrid *grid, AppContext &ctx)
    : QDialog(grid->window(), Qt::Tool | Qt::WindowStaysOnTopHint), grid_(grid), ctx_(ctx)
{
    setObjectName(QStringLiteral("TCustomDBGrid"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Personalizar columnas"));

    ListaCampos = new QListWidget(this);
    ListaCampos->setObjectName(QStringLiteral("ListaCampos"));
    butAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    // Cancelar stays disabled until a tick changes.
    butCancelar->setEnabled(false);

    auto *grpConfig = new QGroupBox(QStringLiteral("Configuración de las columnas"), this);
    butGuardar = new QPushButton(QStringLiteral("Guardar actual"), grpConfig);
    butGuardar->setObjectName(QStringLiteral("butGuardar"));
    butRestaurar = new QPushButton(QStringLiteral("Restaurar inicial"), grpConfig);
    butRestaurar->setObjectName(QStringLiteral("butRestaurar"));
    auto *lc = new QVBoxLayout(grpConfig);
    lc->addWidget(butGuardar);
    lc->addWidget(butRestaurar);

    auto *grpExp = new QGroupBox(QStringLiteral("Exportar e importar"), this);
    butExportar = new QPushButton(QStringLiteral("Exportar configuración"), grpExp);
    butExportar->setObjectName(QStringLiteral("butExportar"));
    chkTodas = new QCheckBox(QStringLiteral("Todas"), grpExp);
    chkTodas->setObjectName(QStringLiteral("chkTodas"));
    chkTodas->setChecked(true);
    butImportar = new QPushButton(QStringLiteral("Importar configuración"), grpExp);
    butImportar->setObjectName(QStringLiteral("butImportar"));
    auto *le = new QVBoxLayout(grpExp);
    auto *rowExp = new QHBoxLayout;
    rowExp->addWidget(butExportar, 1);
    rowExp->addWidget(chkTodas);
    le->addLayout(rowExp);
    le->addWidget(butImportar);

    auto *right = new QVBoxLayout;
    right->addWidget(grpConfig);
    right->addWidget(grpExp);
    right->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);
    right->addLayout(buttons);

    auto *main = new QHBoxLayout(this);
    main->addWidget(ListaCampos, 1);
    main->addLayout(right);
    resize(480, 340);

    // llenarLista blocks the list's signals, so filling it does not enable Cancelar.
    llenarLista();
    connectAction(ListaCampos, &QListWidget::itemChanged, this, ctx_.prompts,
                  [this] { butCancelar->setEnabled(true); });
    connectAction(butAceptar, &QPushButton::clicked, this, ctx_.prompts, &TCustomDBGrid::butAceptarClick);
    connectAction(butCancelar, &QPushButton::clicked, this, ctx_.prompts, &TCustomDBGrid::butCancelarClick);
    connectAction(butGuardar, &QPushButton::clicked, this, ctx_.prompts, &TCustomDBGrid::butGuardarClick);
    connectAction(butRestaurar, &QPushButton::clicked, this, ctx_.prompts, &TCustomDBGrid::butRestaurarClick);
    connectAction(butExportar, &QPushButton::clicked, this, ctx_.prompts, &TCustomDBGrid::butExportarClick);
    connectAction(butImportar, &QPushButton::clicked, this, ctx_.prompts, &TCustomDBGrid::butImportarClick);

    // Centred on the owner window.
    if (QWidget *owner = grid->window()) {
        const QRect r = owner->frameGeometry();
        // The size is set before this, so the centring uses 480 by 340. For example, an owner
        // centred at (800,500) puts the dialog's corner at (560,330).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    // Called last, once every button exists.
    sinBotonPorDefecto(this);
}

QString TCustomDBGrid::GridName() const { return grid_ ? grid_->objectName() : QString(); }

// Hidden columns are listed too, so item i always matches column i; aplicarMarcas relies on this.
void TCustomDBGrid::llenarLista()
{
    const QSignalBlocker block(ListaCampos);
    ListaCampos->clear();
    if (!grid_)
        return;
    for (const GridColumn &c : grid_->columns()) {
        auto *item = new QListWidgetItem(c.caption(), ListaCampos);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
}

void TCustomDBGrid::aplicarMarcas()
{
    if (!grid_)
        return;
    // Taken from the view, so current widths are kept and only the visible flags change. If the
    // list and layout differ in length, the extra entries are left alone.
    GridLayout cols = grid_->columns();
    for (int i = 0; i < cols.size() && i < ListaCampos->count(); ++i)
        cols[i].visible = ListaCampos->item(i)->checkState() == Qt::Checked;
    grid_->setColumns(cols);
}

void TCustomDBGrid::butAceptarClick()
{
    aplicarMarcas();
    close();
}

// The ticks reach the grid only through aplicarMarcas, so closing here leaves the grid as it was,
// apart from anything Guardar already applied.
void TCustomDBGrid::butCancelarClick() { close(); }

void TCustomDBGrid::butGuardarClick()
{
    // The ticks are applied first, so the saved file matches what the list shows.
    aplicarMarcas();
    if (grid_)
        saveLayoutFile(layoutIniPath(ctx_.folders.cpaux, GridName()), grid_->columns());
}

void TCustomDBGrid::butRestaurarClick()
{
    if (!grid_)
        return;
    const GridLayout def = loadLayoutFile(layoutDefPath(ctx_.folders.cpaux, GridName()));
    grid_->setColumns(def);
    llenarLista();
    // Overwriting the ini keeps the restored layout for the next CargarDisenoGrilla. The list now
    // matches the grid, so Cancelar is disabled again.
    saveLayoutFile(layoutIniPath(ctx_.folders.cpaux, GridName()), grid_->columns());
    butCancelar->setEnabled(false);
}

void TCustomDBGrid::butExportarClick()
{
    Prompts &p = *ctx_.prompts;
    if (ctx_.td)
        ctx_.td->GuardaLog(QStringLiteral("Exportar configuración grillas"));
    FileDialog d;
    d.title = QStringLiteral("Exportar configuración grillas");
    d.fileName = QStringLiteral("Configuración grillas Tolvex");
    d.defaultExt = QStringLiteral("tolvexgrd");
    d.filter = kFiltro;
    QString file = p.saveFile(d);
    if (file.isEmpty())
        return;
    // Only a name with no suffix gets the extension; a different suffix the user typed stays.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".tolvexgrd");
    if (QFileInfo::exists(file) &&
        !p.askYesNo(QStringLiteral("Atención"), QStringLiteral("El archivo ") + QFileInfo(file).fileName() +
                                                    QStringLiteral(" ya existe, desea reemplazarlo?")))
        return;
    const QString tmp = ctx_.folders.temp + QStringLiteral("grdtmp.zip");
    {
        BusyCursor busy(p);
        // The temporary archive goes whatever happens; the error (if any) is reported by the
        // caller, without the success message.
        struct Cleanup {
            QString path;
            ~Cleanup() { QFile::remove(path); }
        } cleanup{tmp};
        QDir().mkpath(ctx_.folders.temp);
        // Passes this grid's name and the Todas tick to the packer.
        exportLayouts(ctx_.folders.cpaux, GridName(), chkTodas->isChecked(), tmp);
        // QFile::copy does not overwrite an existing file, so the target (already confirmed) is
        // removed first.
        QFile::remove(file);
        if (!QFile::copy(tmp, file))
            throw Error(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(file));
    }
    p.info(QStringLiteral("Exportación finalizada."));
}

void TCustomDBGrid::butImportarClick()
{
    Prompts &p = *ctx_.prompts;
    if (!p.askOkCancel(QStringLiteral("Atención"),
                       QStringLiteral("IMPORTANTE: la importación de la configuración de las grillas reemplazará las "
                                      "configuraciones actuales\r\n¿desea continuar?"),
                       Icon::Warning))
        return;
    FileDialog d;
    d.title = QStringLiteral("Importar configuración grillas");
    d.filter = kFiltro;
    d.defaultExt = QStringLiteral("tolvexgrd");
    const QStringList files = p.openFiles(d, false);
    if (files.isEmpty())
        return;

    {
        BusyCursor busy(p);
        // The archive is unpacked into a scratch folder first: a file that is not a layout archive
        // leaves the current layouts in place.
        QDir().mkpath(ctx_.folders.temp);
        const QString scratch = ctx_.folders.temp + QStringLiteral("grdimport/");
        struct Cleanup {
            QString dir;
            ~Cleanup() { QDir(dir).removeRecursively(); }
        } cleanup{scratch};
        // Starts from an empty scratch folder before unpacking.
        QDir(scratch).removeRecursively();
        const QStringList names = extractLayouts(files.first(), scratch);

        // The current layout files are deleted only after extraction has succeeded. A failed copy
        // after this point throws, and the message names the file.
        Td::BorrarArchivos(ctx_.folders.cpaux, QStringLiteral("*.ini"), false);
        Td::BorrarArchivos(ctx_.folders.cpaux, QStringLiteral("*.def"), false);
        QDir().mkpath(ctx_.folders.cpaux);
        for (const QString &n : names)
            if (!QFile::copy(scratch + n, ctx_.folders.cpaux + n))
                throw Error(QStringLiteral("No se pudo grabar el archivo ") +
                            QDir::toNativeSeparators(ctx_.folders.cpaux + n));

        butCancelar->setEnabled(false);
        if (grid_)
            grid_->setColumns(loadLayoutFile(layoutIniPath(ctx_.folders.cpaux, GridName())));
        llenarLista();
        aplicarMarcas();
    }
    p.info(QStringLiteral("Configuración restaurada."));
}

} // namespace tolvex
