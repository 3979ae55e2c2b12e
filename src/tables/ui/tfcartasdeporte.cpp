/*
 * Lays out the waybill list window: campaign stepping with an "all" switch, an issued or voided
 * choice, export and clear-filter buttons, and a grid over a ConsultaPaginada model of vCP keyed
 * by CPID. Every control ends in ArmarLista, which copies the controls into estado_, builds the
 * key query from that state, reopens the model inside the grid's reset and selects the first row.
 * Column filters live in estado_.filtros, one entry per waybill column. A title click opens a
 * date-range or value-list dialog, stores the result, marks the title and rebuilds the list. Setup
 * that reads the database waits for the first show.
 */
#include "tables/ui/tfcartasdeporte.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "tables/campana.h"
#include "tables/consultapaginada.h"
#include "tables/ui/tffiltro.h"
#include "widgets/dbgrid.h"
#include "widgets/tcustomdbgrid.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvex
{

TFCartasDePorte::TFCartasDePorte(AppContext &ctx, QWidget *parent)
    : QDialog(parent), ctx_(ctx),
      modelo_(new ConsultaPaginada(ctx.td->db(), QStringLiteral("vCP"), QStringLiteral("CPID"), this))
{
    setObjectName(QStringLiteral("TFCartasDePorte"));
    setWindowTitle(QStringLiteral("Reportes"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 600);
    auto *v = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    v->addLayout(barra);

    auto *grpCampana = new QGroupBox(QStringLiteral("Campaña"), this);
    auto *hc = new QHBoxLayout(grpCampana);
    spbAnterior = new QToolButton(grpCampana);
    spbAnterior->setObjectName(QStringLiteral("spbAnterior"));
    spbAnterior->setArrowType(Qt::LeftArrow);
    edtCosecha = new QLineEdit(grpCampana);
    edtCosecha->setObjectName(QStringLiteral("edtCosecha"));
    edtCosecha->setReadOnly(true);
    edtCosecha->setAlignment(Qt::AlignCenter);
    edtCosecha->setFixedWidth(80);
    spbSiguiente = new QToolButton(grpCampana);
    spbSiguiente->setObjectName(QStringLiteral("spbSiguiente"));
    spbSiguiente->setArrowType(Qt::RightArrow);
    chkTodas = new QCheckBox(QStringLiteral("Todas"), grpCampana);
    chkTodas->setObjectName(QStringLiteral("chkTodas"));
    hc->addWidget(spbAnterior);
    hc->addWidget(edtCosecha);
    hc->addWidget(spbSiguiente);
    hc->addWidget(chkTodas);
    barra->addWidget(grpCampana);

    auto *grpEstado = new QGroupBox(QStringLiteral("Estado"), this);
    auto *he = new QHBoxLayout(grpEstado);
    rbtEmitidas = new QRadioButton(QStringLiteral("Emitidas"), grpEstado);
    rbtEmitidas->setObjectName(QStringLiteral("rbtEmitidas"));
    rbtEmitidas->setChecked(true);
    rbtAnuladas = new QRadioButton(QStringLiteral("Anuladas, vencidas, extraviadas"), grpEstado);
    rbtAnuladas->setObjectName(QStringLiteral("rbtAnuladas"));
    he->addWidget(rbtEmitidas);
    he->addWidget(rbtAnuladas);
    barra->addWidget(grpEstado);

    butExportar = new QPushButton(QStringLiteral("Exportar Excel"), this);
    butExportar->setObjectName(QStringLiteral("butExportar"));
    BitBtn1 = new QPushButton(QStringLiteral("Sacar Filtros"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {butExportar, BitBtn1}) {
        b->setAutoDefault(false);
        barra->addWidget(b);
    }
    auto *hint = new QLabel(QStringLiteral("(Haga click en el título de la columna para filtrar)"), this);
    hint->setObjectName(QStringLiteral("lblAyuda"));
    barra->addWidget(hint);
    barra->addStretch(1);

    dbgCP = new DbGrid(this);
    dbgCP->setObjectName(QStringLiteral("dbgCP"));
    dbgCP->setPrompts(ctx_.prompts);
    dbgCP->setGridModel(modelo_);
    // Title clicks filter instead of sorting, so sort-on-click is off and titleClicked is handled
    // below.
    dbgCP->setSortOnTitleClick(false);
    dbgCP->setColumns(disenoCartas());
    for (const ColumnaCarta &c : columnasCartas()) {
        const TipoColumna tipo = c.tipo;
        // Each waybill field gets the same text conversion the value filter dialog uses, so grid
        // cells and filter choices read alike.
        dbgCP->setFormatter(c.campo, [tipo](const QVariant &x) { return textoCarta(tipo, x); });
    }
    v->addWidget(dbgCP, 1);

    connectAction(spbAnterior, &QToolButton::clicked, this, ctx_.prompts, &TFCartasDePorte::spbAnteriorClick);
    connectAction(spbSiguiente, &QToolButton::clicked, this, ctx_.prompts, &TFCartasDePorte::spbSiguienteClick);
    connectAction(chkTodas, &QCheckBox::clicked, this, ctx_.prompts, &TFCartasDePorte::chkTodasClick);
    connectAction(rbtEmitidas, &QRadioButton::clicked, this, ctx_.prompts, &TFCartasDePorte::rbtEstadoClick);
    connectAction(rbtAnuladas, &QRadioButton::clicked, this, ctx_.prompts, &TFCartasDePorte::rbtEstadoClick);
    connectAction(butExportar, &QPushButton::clicked, this, ctx_.prompts, &TFCartasDePorte::butExportarClick);
    connectAction(BitBtn1, &QPushButton::clicked, this, ctx_.prompts, &TFCartasDePorte::BitBtn1Click);
    connectAction(dbgCP, &DbGrid::titleClicked, this, ctx_.prompts, [this](int column) { dbgCPTitleClick(column); });
    connectAction(dbgCP, &DbGrid::layoutRequested, this, ctx_.prompts, [this] { MostrarDisenoGrilla(dbgCP, ctx_); });
}

void TFCartasDePorte::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // mostrado_ lets FormShow run on the first show only, so later show events keep the list and
    // its filters.
    if (mostrado_)
        return;
    mostrado_ = true;
    runAction(ctx_.prompts, [this] { FormShow(); });
}

void TFCartasDePorte::FormShow()
{
    if (parentWidget())
        setWindowTitle(QStringLiteral("Reportes - ") + parentWidget()->window()->windowTitle());
    BusyCursor busy(*ctx_.prompts);
    // The saved grid layout is loaded before the first fill. The filters reset to one empty entry
    // per column, and the title marks are cleared to match them.
    CargarDisenoGrilla(dbgCP, ctx_);
    estado_.filtros = QVector<FiltroColumna>(columnasCartas().size());
    modelo_->clearTitleMarks();
    edtCosecha->setText(cosechaInicial(ctx_.td->db()));
    ArmarLista();
}

void TFCartasDePorte::leerControles()
{
    // Must run before any query built from estado_. The filters are kept in estado_ directly, but
    // the campaign, the state and the "all" choice are copied in only here.
    estado_.anuladas = rbtAnuladas->isChecked();
    estado_.todas = chkTodas->isChecked();
    estado_.cosecha = edtCosecha->text();
}

void TFCartasDePorte::ArmarLista()
{
    BusyCursor busy(*ctx_.prompts);
    leerControles();
    const Sentencia s = clavesCartas(estado_, indiceLista(ctx_.td->db()));
    // The model is reopened inside modelReset so the grid can carry its layout across the reset.
    // The first source row is selected afterwards.
    dbgCP->modelReset([&] { modelo_->abrirClaves(s.sql, s.params); });
    dbgCP->selectSourceRow(0);
}

void TFCartasDePorte::spbAnteriorClick()
{
    edtCosecha->setText(campanaAnterior(edtCosecha->text()));
    ArmarLista();
}

void TFCartasDePorte::spbSiguienteClick()
{
    edtCosecha->setText(campanaSiguiente(edtCosecha->text()));
    ArmarLista();
}

void TFCartasDePorte::chkTodasClick()
{
    const bool todas = chkTodas->isChecked();
    // The campaign stepping controls are enabled only while "Todas" is unchecked.
    for (QWidget *w : {static_cast<QWidget *>(spbAnterior), static_cast<QWidget *>(spbSiguiente),
                       static_cast<QWidget *>(edtCosecha)})
        w->setEnabled(!todas);
    ArmarLista();
}

void TFCartasDePorte::rbtEstadoClick() { ArmarLista(); }

void TFCartasDePorte::BitBtn1Click()
{
    // Performs the same reset as FormShow, then rebuilds the list.
    estado_.filtros = QVector<FiltroColumna>(columnasCartas().size());
    modelo_->clearTitleMarks();
    ArmarLista();
}

void TFCartasDePorte::butExportarClick()
{
    // The grid's visible columns in their order, every row of the list, written as it is read.
    leerControles();
    FileDialog d;
    d.title = QStringLiteral("Exportación a Excel");
    d.filter = QStringLiteral("Archivos de Excel (*.xlsx)|*.xlsx");
    d.defaultExt = QStringLiteral("xlsx");
    d.fileName = QStringLiteral("Cartas de porte.xlsx");
    QString ruta = ctx_.prompts->saveFile(d);
    if (ruta.isEmpty())
        return;
    // A name typed without an extension gets .xlsx before the overwrite check, so "Lista" becomes
    // "Lista.xlsx".
    if (QFileInfo(ruta).suffix().isEmpty())
        ruta += QStringLiteral(".xlsx");
    if (QFileInfo::exists(ruta) &&
        !ctx_.prompts->askYesNo(QStringLiteral("Atención"), QStringLiteral("El archivo ") + QFileInfo(ruta).fileName() +
                                                                QStringLiteral(" ya existe, desea reemplazarlo?")))
        return;
    {
        BusyCursor busy(*ctx_.prompts);
        // The export takes the current state and the grid's current column layout, so column
        // visibility and order follow the grid.
        exportarCartas(ctx_.td->db(), estado_, dbgCP->columns(), ruta);
    }
    if (ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                               QStringLiteral("Exportación finalizada. ¿Desea abrir el archivo ahora?")))
        ctx_.prompts->openWithSystem(ruta);
}

void TFCartasDePorte::dbgCPTitleClick(int column)
{
    // The grid column is matched to a waybill column by its field. value() returns an empty column
    // for an index out of range, so an unknown field returns without opening a dialog.
    const int c = columnaCarta(modelo_->columns().value(column).field);
    if (c < 0)
        return;
    if (columnasCartas()[c].tipo == TipoColumna::Fecha)
        filtroFecha(column);
    else
        filtroValores(column);
}

void TFCartasDePorte::filtroFecha(int column)
{
    const int c = columnaCarta(modelo_->columns()[column].field);
    // Both dates start at the current row's date (today when it has none).
    const int row = dbgCP->currentIndex().row();
    // The first ten characters of the current row's value are parsed as an ISO date, so a
    // "yyyy-MM-dd HH:mm:ss" value still yields its date.
    QDate d = QDate::fromString(modelo_->value(row, columnasCartas()[c].campo).toString().left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::currentDate();
    TFFiltroFecha dlg(d, d, this);
    const int r = dlg.exec();
    // Accepting stores a date range with no value list, and the dialog's SacarFiltro result clears
    // the filter. Any other result leaves the filters and the list untouched.
    if (r == QDialog::Accepted) {
        estado_.filtros[c] = FiltroColumna{{}, dlg.desde(), dlg.hasta()};
    } else if (r == TFFiltroFecha::SacarFiltro) {
        estado_.filtros[c] = FiltroColumna{};
    } else {
        return;
    }
    marcarTitulo(column);
    ArmarLista();
}

void TFCartasDePorte::filtroValores(int column)
{
    const int c = columnaCarta(modelo_->columns()[column].field);
    QVariantList valores;
    {
        BusyCursor busy(*ctx_.prompts);
        leerControles();
        // The distinct values are read using the state just copied from the controls.
        valores = valoresDistintos(ctx_.td->db(), estado_, c);
    }
    const TipoColumna tipo = columnasCartas()[c].tipo;
    // The column's current selection is passed in so the dialog opens with it.
    TFFiltro dlg(
        valores, estado_.filtros[c].valores, [tipo](const QVariant &x) { return textoCarta(tipo, x); }, this);
    const int r = dlg.exec();
    if (r == QDialog::Accepted)
        estado_.filtros[c] = FiltroColumna{dlg.elegidos(), {}, {}};
    else if (r == TFFiltro::SacarFiltro)
        estado_.filtros[c] = FiltroColumna{};
    else
        return;
    marcarTitulo(column);
    ArmarLista();
}

void TFCartasDePorte::marcarTitulo(int column)
{
    const int c = columnaCarta(modelo_->columns()[column].field);
    // The title mark follows activo() for the stored filter, and it is cleared for a field with no
    // waybill column.
    modelo_->setTitleMarked(column, c >= 0 && estado_.filtros[c].activo());
}

} // namespace tolvex
