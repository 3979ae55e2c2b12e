/*
 * Lists the issued waybills in a grid backed by ModeloReportes. It has six choice lists, a row of
 * per-column filter boxes laid over the grid and spreadsheet export. The constructor only builds
 * widgets. The first show runs FormShow, which fills the lists and runs the first query.
 * abrirConsulta copies the list texts into consulta_, and consultar adds the filter-line texts and
 * resets the model. modoSeleccion (tag_ set) hides the report panel and turns on the filter line.
 * Seleccionar then stores the current row's data and accepts.
 */
#include "tables/ui/tfreportes.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "widgets/dbgrid.h"
#include "widgets/tcustomdbgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{
// Each list starts with this entry, selected, and its text is what the query receives until the
// user picks another one.
const QString kTodos = QStringLiteral("[Todos]");
}

TFReportes::TFReportes(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FReportes"));
    setWindowTitle(QStringLiteral("Reportes"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto *v = new QVBoxLayout(this);

    panReporte_ = new QWidget(this);
    panReporte_->setObjectName(QStringLiteral("panReporte"));
    auto *g = new QGridLayout(panReporte_);
    // Each entry holds the address of a combo member, so the loop can create the combo, store it
    // in its member and lay it out. Labels go in row 0, and combos in row 1, columns 0 to 5.
    struct {
        QComboBox **cmb;
        const char *name;
        const char *label;
    } listas[] = {
        {&cmbTitular_, "cmbTitular", "Titular"},
        {&cmbGrano_, "cmbGrano", "Grano"},
        {&cmbProcedencia_, "cmbProcedencia", "Procedencia"},
        {&cmbLugarDestino_, "cmbLugarDestino", "Lugar destino"},
        {&cmbCampana_, "cmbCampana", "Campaña"},
        {&cmbCP_, "cmbCP", "Número CP"},
    };
    int col = 0;
    for (auto &x : listas) {
        g->addWidget(new QLabel(QString::fromUtf8(x.label), panReporte_), 0, col);
        *x.cmb = new QComboBox(panReporte_);
        (*x.cmb)->setObjectName(QLatin1String(x.name));
        g->addWidget(*x.cmb, 1, col++);
    }
    butfiltrar_ = new QPushButton(QStringLiteral("Filtrar"), panReporte_);
    butfiltrar_->setObjectName(QStringLiteral("butfiltrar"));
    butExportar_ = new QPushButton(QStringLiteral("Exportar Excel"), panReporte_);
    butExportar_->setObjectName(QStringLiteral("butExportar"));
    chkFiltroAvanzado_ = new QCheckBox(QStringLiteral("Filtro avanzado"), panReporte_);
    chkFiltroAvanzado_->setObjectName(QStringLiteral("chkFiltroAvanzado"));
    // The buttons and the check box continue row 1 after the six combos, in columns 6 to 8.
    g->addWidget(butfiltrar_, 1, col++);
    g->addWidget(butExportar_, 1, col++);
    g->addWidget(chkFiltroAvanzado_, 1, col++);
    v->addWidget(panReporte_);

    // The hint stays hidden until the advanced filter is ticked or selection mode asks for it.
    panFiltro_ =
        new QLabel(QStringLiteral("Utilice la primera línea, de fondo amarillo, para filtrar. Escriba la palabara, "
                                  "número o parte de ellos y pulse Enter para activar el filtro"),
                   this);
    panFiltro_->setObjectName(QStringLiteral("panFiltro"));
    panFiltro_->setWordWrap(true);
    panFiltro_->setMinimumWidth(100);
    panFiltro_->hide();
    v->addWidget(panFiltro_);

    // The filter line: one yellow box per column, kept over its column.
    filaFiltro_ = new QWidget(this);
    filaFiltro_->setObjectName(QStringLiteral("filaFiltro"));
    // The boxes in this row are placed by hand in ubicarFiltroLinea, not by a layout, so the row
    // needs a fixed height of its own.
    filaFiltro_->setFixedHeight(24);
    filaFiltro_->hide();
    v->addWidget(filaFiltro_);

    dbgReportes_ = new DbGrid(this);
    dbgReportes_->setObjectName(QStringLiteral("dbgReportes"));
    dbgReportes_->setPrompts(ctx_.prompts);
    dbgReportes_->setKeyField(QStringLiteral("CPID"));
    modelo_ = new ModeloReportes(ctx_.td->db(), this);
    dbgReportes_->setGridModel(modelo_);
    GridLayout cols;
    // Every column starts 100 wide and visible. FormShow then calls CargarDisenoGrilla on this
    // grid.
    for (const QString &f : columnasGrillaReportes())
        cols.append(GridColumn{f, tituloColumnaReportes(f), 100, true, {}});
    dbgReportes_->setColumns(cols);
    // Null, empty and zero rates show a single space. Other rates get two decimals in the system
    // locale without group separators; for example, 1234.5 becomes "1.234,50" and then "1234,50"
    // in a locale using dot grouping.
    dbgReportes_->setFormatter(QStringLiteral("Tarifa"), [](const QVariant &x) {
        if (x.isNull() || x.toString().isEmpty() || x.toDouble() == 0)
            return QStringLiteral(" ");
        return QLocale::system().toString(x.toDouble(), 'f', 2).remove(QLocale::system().groupSeparator());
    });
    dbgReportes_->setMinimumWidth(100);
    v->addWidget(dbgReportes_, 1);
    // Box i belongs to grid column i. consultar and ubicarFiltroLinea both pair them by this
    // index.
    for (int i = 0; i < cols.size(); ++i) {
        auto *e = new QLineEdit(filaFiltro_);
        e->setObjectName(QStringLiteral("filtro_") + cols.at(i).field);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFF99; }"));
        // Enter filters (eventFilter); it must not reach the dialog's default button.
        e->installEventFilter(this);
        filtros_ << e;
    }
    // Resizing, moving or scrolling columns moves the boxes with them.
    connectAction(dbgReportes_->horizontalHeader(), &QHeaderView::sectionResized, this, ctx_.prompts,
                  &TFReportes::ubicarFiltroLinea);
    connectAction(dbgReportes_->horizontalHeader(), &QHeaderView::sectionMoved, this, ctx_.prompts,
                  &TFReportes::ubicarFiltroLinea);
    connectAction(dbgReportes_->horizontalScrollBar(), &QScrollBar::valueChanged, this, ctx_.prompts,
                  &TFReportes::ubicarFiltroLinea);
    connectAction(dbgReportes_, &DbGrid::layoutRequested, this, ctx_.prompts,
                  [this] { MostrarDisenoGrilla(dbgReportes_, ctx_); });
    // A double-click picks a row only in selection mode and only while there are rows, which is
    // when Seleccionar is enabled.
    connectAction(dbgReportes_, &QAbstractItemView::doubleClicked, this, ctx_.prompts, [this] {
        if (enSeleccion() && Seleccionar_->isEnabled())
            SeleccionarClick();
    });

    panSeleccionar_ = new QWidget(this);
    panSeleccionar_->setObjectName(QStringLiteral("panSeleccionar"));
    auto *h = new QHBoxLayout(panSeleccionar_);
    h->addStretch(1);
    Seleccionar_ = new QPushButton(QStringLiteral("Seleccionar"), panSeleccionar_);
    Seleccionar_->setObjectName(QStringLiteral("Seleccionar"));
    // Enter anywhere but in a filter box presses Seleccionar; the filter boxes take Enter in
    // eventFilter.
    Seleccionar_->setDefault(true);
    butCancelar_ = new QPushButton(QStringLiteral("Cancelar"), panSeleccionar_);
    butCancelar_->setObjectName(QStringLiteral("butCancelar"));
    butCancelar_->setAutoDefault(false);
    h->addWidget(Seleccionar_);
    h->addWidget(butCancelar_);
    panSeleccionar_->hide();
    v->addWidget(panSeleccionar_);

    connectAction(butfiltrar_, &QPushButton::clicked, this, ctx_.prompts, &TFReportes::butfiltrarClick);
    connectAction(chkFiltroAvanzado_, &QCheckBox::clicked, this, ctx_.prompts, &TFReportes::chkFiltroAvanzadoClick);
    connectAction(butExportar_, &QPushButton::clicked, this, ctx_.prompts, &TFReportes::butExportarClick);
    connectAction(Seleccionar_, &QPushButton::clicked, this, ctx_.prompts, &TFReportes::SeleccionarClick);
    connect(butCancelar_, &QPushButton::clicked, this, &QDialog::reject);
}

void TFReportes::modoSeleccion(const QString &caption, const QString &titular, bool mostrarPanFiltro)
{
    setWindowTitle(caption);
    // Any non-zero tag_ means selection mode. consultar also applies the filter line whenever tag_
    // is set.
    tag_ = 1;
    titularSeleccion_ = titular;
    setFiltroLineaVisible(true);
    // setChecked does not emit clicked, so chkFiltroAvanzadoClick does not run; the filter line
    // was already shown just above.
    chkFiltroAvanzado_->setChecked(true);
    butExportar_->hide();
    panSeleccionar_->show();
    panReporte_->hide();
    panFiltro_->setVisible(mostrarPanFiltro);
    resize(800, 500);
    // Centres the dialog on the primary screen, if there is one.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFReportes::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent runs on every show, but mostrado_ limits the resize and FormShow to the first one.
    // Selection mode keeps 800 wide, and the report view opens maximized.
    if (!mostrado_) {
        mostrado_ = true;
        if (enSeleccion())
            resize(800, height());
        else
            setWindowState(Qt::WindowMaximized);
        FormShow();
    }
}

void TFReportes::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    ubicarFiltroLinea();
}

void TFReportes::FormShow()
{
    // Also set here, because FormShow is a public slot and may be called without a show.
    mostrado_ = true;
    CargarDisenoGrilla(dbgReportes_, ctx_);
    Db &db = ctx_.td->db();
    const struct {
        QComboBox *cmb;
        const char *name;
    } listas[] = {
        {cmbTitular_, "cmbTitular"},           {cmbGrano_, "cmbGrano"},     {cmbProcedencia_, "cmbProcedencia"},
        {cmbLugarDestino_, "cmbLugarDestino"}, {cmbCampana_, "cmbCampana"}, {cmbCP_, "cmbCP"},
    };
    // The lists are read only while the report panel shows them (never in selection mode).
    const bool conLista = !panReporte_->isHidden();
    for (const auto &x : listas) {
        // Clearing first keeps a second FormShow from adding the values twice.
        x.cmb->clear();
        x.cmb->addItem(kTodos);
        if (conLista)
            x.cmb->addItems(valoresFiltroReportes(db, QLatin1String(x.name)));
        x.cmb->setCurrentIndex(0);
    }
    abrirConsulta();
    ubicarFiltroLinea();
}

// Takes a snapshot of the lists. A later change to a list takes effect only with Filtrar, while
// Enter in a filter box reuses this snapshot.
void TFReportes::abrirConsulta()
{
    FiltrosReportes f;
    f.seleccion = enSeleccion();
    f.titularSeleccion = titularSeleccion_;
    f.titular = cmbTitular_->currentText();
    f.campana = cmbCampana_->currentText();
    f.grano = cmbGrano_->currentText();
    f.procedencia = cmbProcedencia_->currentText();
    f.lugarDestino = cmbLugarDestino_->currentText();
    f.cp = cmbCP_->currentText();
    consulta_ = f;
    consultada_ = true;
    consultar();
}

void TFReportes::aplicarFiltroLinea()
{
    // Before the first abrirConsulta there is no snapshot, so Enter in a filter box does nothing.
    if (consultada_)
        consultar();
}

void TFReportes::consultar()
{
    // Matching uses the text the grid shows, so dates and rates compare as the user reads them.
    QList<QPair<QString, QString>> linea;
    const GridLayout cols = dbgReportes_->columns();
    // The boxes count only while the filter line shows, in selection mode, or with the check box
    // ticked. Unticking it clears the boxes anyway.
    if (filaFiltro_->isVisible() || tag_ != 0 || chkFiltroAvanzado_->isChecked()) {
        // Only boxes with text become (field, text) pairs. For example, "soja" typed over a column
        // adds that column's field with "soja"; blank boxes add nothing.
        for (int i = 0; i < filtros_.size() && i < cols.size(); ++i) {
            const QString t = filtros_.at(i)->text().trimmed();
            if (!t.isEmpty())
                linea.append({cols.at(i).field, t});
        }
    }
    {
        // The busy cursor lasts only for the query and ends before the first row is selected.
        BusyCursor busy(*ctx_.prompts);
        dbgReportes_->modelReset([&] { modelo_->consultar(consulta_, linea); });
    }
    // After every query the first row is current, and Seleccionar is enabled only when a row
    // exists.
    if (dbgReportes_->rowCount() > 0)
        dbgReportes_->selectSourceRow(0);
    Seleccionar_->setEnabled(dbgReportes_->rowCount() > 0);
}

void TFReportes::ubicarFiltroLinea()
{
    QHeaderView *hh = dbgReportes_->horizontalHeader();
    const GridLayout cols = dbgReportes_->columns();
    // Converts grid viewport x into filter-row x, so a box can be placed at its column's viewport
    // position.
    const int x0 = dbgReportes_->viewport()->x() + dbgReportes_->x() - filaFiltro_->x();
    for (int i = 0; i < filtros_.size(); ++i) {
        QLineEdit *e = filtros_.at(i);
        // A box covers the part of its column the grid shows; columns scrolled away hide theirs.
        const int desde = std::max(hh->sectionViewportPosition(i), 0);
        const int hasta =
            std::min(hh->sectionViewportPosition(i) + hh->sectionSize(i), dbgReportes_->viewport()->width());
        const bool visible = i < cols.size() && !hh->isSectionHidden(i) && hasta - desde >= 8;
        // The boxes are also hidden while the filter row itself is hidden.
        e->setVisible(visible && filaFiltro_->isVisible());
        if (visible)
            e->setGeometry(x0 + desde, 0, hasta - desde, filaFiltro_->height());
    }
}

void TFReportes::setFiltroLineaVisible(bool on)
{
    filaFiltro_->setVisible(on);
    ubicarFiltroLinea();
}

bool TFReportes::eventFilter(QObject *o, QEvent *e)
{
    // qobject_cast gives null for anything that is not a line edit, and filtros_ never holds null,
    // so only the filter boxes are handled.
    if (e->type() == QEvent::KeyPress && filtros_.contains(qobject_cast<QLineEdit *>(o))) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            aplicarFiltroLinea();
            // Consuming the key keeps Enter from reaching Seleccionar, the default button.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFReportes::butfiltrarClick() { abrirConsulta(); }

void TFReportes::chkFiltroAvanzadoClick()
{
    const bool on = chkFiltroAvanzado_->isChecked();
    setFiltroLineaVisible(on);
    panFiltro_->setVisible(on);
    // Unticking clears the boxes and queries again so that no filter-line condition remains.
    // Ticking only shows the row; the boxes apply on Enter.
    if (!on) {
        for (QLineEdit *e : filtros_)
            e->clear();
        aplicarFiltroLinea();
    }
}

void TFReportes::butExportarClick()
{
    dbgReportes_->ExportarExcel(QStringLiteral("Reporte"), QStringLiteral("Cartas de Porte"));
}

void TFReportes::SeleccionarClick()
{
    // currentSourceRow is negative when no row is current; nothing happens then.
    const int row = dbgReportes_->currentSourceRow();
    if (row < 0)
        return;
    fila_ = modelo_->fila(row);
    if (fila_.isEmpty())
        return; // deleted since the list was read
    // The chosen waybill is remembered by its CPID, read as a 64-bit integer, before the dialog
    // closes with OK.
    elegida_ = fila_.value(QStringLiteral("CPID")).toLongLong();
    accept();
}

} // namespace tolvex
