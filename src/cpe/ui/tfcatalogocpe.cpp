/*
 * Shows three read-only queries of the agency behind tabs: the plants of a CUIT, the provinces
 * with a province's localities, and CPEs by destination plant. Each button handler runs its
 * request inside consultar, which creates a GestorCPE for the holder and makes one port call
 * through conTicket. A response with errors is thrown as a RechazoCPE. Otherwise the results are
 * copied into a Rows whose column names match the grid's setColumns. The provinces list must be
 * loaded first, since choosing an entry of it is what fetches the localities.
 */
#include "cpe/ui/tfcatalogocpe.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "cpe/cpedesdecp.h"
#include "cpe/cpegestion.h"
#include "cpe/cpexml.h"
#include "store/td.h"
#include "widgets/dbgrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tolvex
{

using namespace cpe;

namespace
{

// Auto-default is off so Enter in the CUIT or plant field does not click a button.
QPushButton *boton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// The agency's refusals as it wrote them; the rest as any error.
template <class F> void consultar(AppContext &ctx, F f)
{
    // The BusyCursor lives only for the call; a cancel is dropped silently and any other Error is
    // shown as a warning, so every handler reports failures the same way.
    try {
        BusyCursor espera(*ctx.prompts);
        f();
    } catch (const Cancelado &) {
    } catch (const Error &e) {
        ctx.prompts->warning(e.message());
    }
}

// An invalid date gives an empty cell; otherwise it is converted with horaArgentina and shown as
// dd/MM/yyyy HH:mm.
QString fecha(const QDateTime &d)
{
    return d.isValid() ? horaArgentina(d).toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

} // namespace

TFCatalogoCPE::TFCatalogoCPE(AppContext &ctx, qint64 titularID, QWidget *parent)
    : QDialog(parent), ctx_(ctx), titular_(titularID)
{
    setObjectName(QStringLiteral("TFCatalogoCPE"));
    setWindowTitle(QStringLiteral("Catálogo de la AFIP"));
    resize(760, 480);
    auto *v = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabCatalogo"));
    v->addWidget(tabs, 1);

    // Plants of a CUIT (the holder's by default).
    auto *plantas = new QWidget(tabs);
    auto *lp = new QVBoxLayout(plantas);
    auto *fp = new QHBoxLayout;
    edtCUIT = new QLineEdit(plantas);
    edtCUIT->setObjectName(QStringLiteral("edtCUIT"));
    // 13 characters fit a CUIT written with dashes, 2 + 1 + 8 + 1 + 1 as in 99-99999999-9.
    edtCUIT->setMaxLength(13);
    // Starts from the holder's CUIT as stored in Titulares.
    edtCUIT->setText(ctx_.td->db()
                         .scalar(QStringLiteral("SELECT TitularCUIT FROM Titulares WHERE TitularID=?"), {titularID})
                         .toString());
    auto *butPlantas = boton(plantas, "butPlantas", QStringLiteral("Consultar"));
    fp->addWidget(new QLabel(QStringLiteral("CUIT"), plantas));
    fp->addWidget(edtCUIT);
    fp->addWidget(butPlantas);
    fp->addStretch(1);
    lp->addLayout(fp);
    dbgPlantas = grilla("dbgPlantas");
    // The first field of each column names the Rows column it shows, so the handlers must fill
    // Rows with exactly these names, e.g. Ubicacion without the accent its caption has.
    dbgPlantas->setColumns({{QStringLiteral("Planta"), QStringLiteral("Planta N°"), 80, true, {}},
                            {QStringLiteral("Provincia"), {}, 70, true, {}},
                            {QStringLiteral("Localidad"), {}, 80, true, {}},
                            {QStringLiteral("Latitud"), {}, 100, true, {}},
                            {QStringLiteral("Longitud"), {}, 100, true, {}},
                            {QStringLiteral("Ubicacion"), QStringLiteral("Ubicación"), 200, true, {}}});
    lp->addWidget(dbgPlantas, 1);
    tabs->addTab(plantas, QStringLiteral("Plantas"));

    // Provinces and localities with the agency's codes.
    auto *localidades = new QWidget(tabs);
    auto *ll = new QVBoxLayout(localidades);
    auto *fl = new QHBoxLayout;
    auto *butProvincias = boton(localidades, "butProvincias", QStringLiteral("Provincias"));
    cmbProvincia = new QComboBox(localidades);
    cmbProvincia->setObjectName(QStringLiteral("cmbProvincia"));
    cmbProvincia->setMinimumWidth(220);
    fl->addWidget(butProvincias);
    fl->addWidget(cmbProvincia);
    fl->addStretch(1);
    ll->addLayout(fl);
    dbgLocalidades = grilla("dbgLocalidades");
    dbgLocalidades->setColumns({{QStringLiteral("Codigo"), QStringLiteral("Código"), 80, true, {}},
                                {QStringLiteral("Descripcion"), QStringLiteral("Localidad"), 300, true, {}}});
    ll->addWidget(dbgLocalidades, 1);
    tabs->addTab(localidades, QStringLiteral("Provincias y localidades"));

    // CPEs going to a plant, three days at most.
    auto *destino = new QWidget(tabs);
    auto *ld = new QVBoxLayout(destino);
    auto *fd = new QHBoxLayout;
    edtPlanta = new QSpinBox(destino);
    edtPlanta->setObjectName(QStringLiteral("edtPlanta"));
    edtPlanta->setRange(0, 999999);
    // Default window: from two days ago to today, three calendar days counting both ends.
    dtpDesde = new QDateEdit(QDate::currentDate().addDays(-2), destino);
    dtpDesde->setObjectName(QStringLiteral("dtpDesde"));
    dtpHasta = new QDateEdit(QDate::currentDate(), destino);
    dtpHasta->setObjectName(QStringLiteral("dtpHasta"));
    for (QDateEdit *d : {dtpDesde, dtpHasta})
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto *butPorDestino = boton(destino, "butPorDestino", QStringLiteral("Consultar"));
    fd->addWidget(new QLabel(QStringLiteral("Planta N°"), destino));
    fd->addWidget(edtPlanta);
    fd->addWidget(new QLabel(QStringLiteral("Partida desde"), destino));
    fd->addWidget(dtpDesde);
    fd->addWidget(new QLabel(QStringLiteral("hasta"), destino));
    fd->addWidget(dtpHasta);
    fd->addWidget(butPorDestino);
    fd->addStretch(1);
    ld->addLayout(fd);
    dbgPorDestino = grilla("dbgPorDestino");
    dbgPorDestino->setColumns({{QStringLiteral("CTG"), {}, 100, true, {}},
                               {QStringLiteral("Tipo"), {}, 50, true, {}},
                               {QStringLiteral("Partida"), {}, 120, true, {}},
                               {QStringLiteral("Estado"), {}, 180, true, {}},
                               {QStringLiteral("Modificada"), QStringLiteral("Última modificación"), 120, true, {}}});
    ld->addWidget(dbgPorDestino, 1);
    tabs->addTab(destino, QStringLiteral("CPE por destino"));

    auto *pie = new QHBoxLayout;
    pie->addStretch(1);
    auto *butCerrar = boton(this, "butCerrar", QStringLiteral("Cerrar"));
    pie->addWidget(butCerrar);
    v->addLayout(pie);

    connectAction(butPlantas, &QPushButton::clicked, this, ctx_.prompts, &TFCatalogoCPE::butPlantasClick);
    connectAction(butProvincias, &QPushButton::clicked, this, ctx_.prompts, &TFCatalogoCPE::butProvinciasClick);
    // activated fires only on a user's choice, so filling the list in butProvinciasClick does not
    // fetch localities by itself.
    connectAction(cmbProvincia, &QComboBox::activated, this, ctx_.prompts, &TFCatalogoCPE::provinciaElegida);
    connectAction(butPorDestino, &QPushButton::clicked, this, ctx_.prompts, &TFCatalogoCPE::butPorDestinoClick);
    connect(butCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

DbGrid *TFCatalogoCPE::grilla(const char *name)
{
    auto *g = new DbGrid(this);
    g->setObjectName(QLatin1String(name));
    g->setPrompts(ctx_.prompts);
    return g;
}

void TFCatalogoCPE::butPlantasClick()
{
    // A value of 0 or less is rejected before any request is made.
    const qint64 cuit = cuitNumero(edtCUIT->text());
    if (cuit <= 0) {
        ctx_.prompts->warning(QStringLiteral("El CUIT ingresado no es válido."));
        return;
    }
    consultar(ctx_, [&] {
        const PlantasRespuesta r =
            GestorCPE(ctx_, titular_).conTicket([&](CpePortType &c) { return c.consultarPlantas({cuit}); });
        // Agency errors in the response are thrown, so the grid is not refilled.
        if (!r.errores.isEmpty())
            throw RechazoCPE(r.errores);
        Rows filas;
        filas.columns = {QStringLiteral("Planta"),  QStringLiteral("Provincia"), QStringLiteral("Localidad"),
                         QStringLiteral("Latitud"), QStringLiteral("Longitud"),  QStringLiteral("Ubicacion")};
        for (const Planta &p : r.planta)
            filas.rows.append(
                {p.nroPlanta, p.codProvincia, p.codLocalidad, p.latitud, p.longitud, p.ubicacionGeoreferencial});
        dbgPlantas->setRows(filas);
    });
}

void TFCatalogoCPE::butProvinciasClick()
{
    consultar(ctx_, [&] {
        const ProvinciasRespuesta r =
            GestorCPE(ctx_, titular_).conTicket([&](CpePortType &c) { return c.consultarProvincias(); });
        if (!r.errores.isEmpty())
            throw RechazoCPE(r.errores);
        // The list is rebuilt on each press. Index -1 leaves no province selected, so the
        // localities grid keeps what it showed until the user picks one.
        cmbProvincia->clear();
        for (const CodigoDescripcion &p : r.provincia)
            cmbProvincia->addItem(p.codigo.trimmed() + QStringLiteral(" - ") + p.descripcion.trimmed(),
                                  p.codigo.trimmed().toInt());
        cmbProvincia->setCurrentIndex(-1);
    });
}

void TFCatalogoCPE::provinciaElegida()
{
    // No valid data means there is no province to ask for.
    if (!cmbProvincia->currentData().isValid())
        return;
    const int provincia = cmbProvincia->currentData().toInt();
    consultar(ctx_, [&] {
        const LocalidadesRespuesta r = GestorCPE(ctx_, titular_).conTicket([&](CpePortType &c) {
            return c.consultarLocalidadesPorProvincia({provincia});
        });
        if (!r.errores.isEmpty())
            throw RechazoCPE(r.errores);
        Rows filas;
        filas.columns = {QStringLiteral("Codigo"), QStringLiteral("Descripcion")};
        for (const CodigoDescripcion &l : r.localidad)
            filas.rows.append({l.codigo.trimmed().toInt(), l.descripcion.trimmed()});
        dbgLocalidades->setRows(filas);
    });
}

void TFCatalogoCPE::butPorDestinoClick()
{
    // Plant 0, the spin box's minimum, means none was entered.
    if (edtPlanta->value() <= 0) {
        ctx_.prompts->warning(QStringLiteral("Ingrese el número de planta de destino."));
        return;
    }
    // The client refuses a window wider than three days before calling.
    const QDate desde = dtpDesde->date(), hasta = dtpHasta->date();
    consultar(ctx_, [&] {
        ConsultarCPEPorDestinoSolicitud s;
        s.planta = edtPlanta->value();
        s.fechaPartidaDesde = desde;
        s.fechaPartidaHasta = hasta;
        const PorDestinoRespuesta r =
            GestorCPE(ctx_, titular_).conTicket([&](CpePortType &c) { return c.consultarCPEPorDestino(s); });
        // The grid is emptied once the response arrives, so a refusal leaves it blank rather than
        // showing the previous plant's CPEs.
        dbgPorDestino->setRows({});
        if (!r.errores.isEmpty())
            throw RechazoCPE(r.errores);
        Rows filas;
        filas.columns = {QStringLiteral("CTG"), QStringLiteral("Tipo"), QStringLiteral("Partida"),
                         QStringLiteral("Estado"), QStringLiteral("Modificada")};
        for (const CartaPorteDestino &c : r.cartaPorte)
            filas.rows.append({QString::number(c.nroCTG), c.tipoCartaPorte, fecha(c.fechaPartida),
                               c.estado + QStringLiteral(" - ") + nombreEstado(c.estado),
                               fecha(c.fechaUltimaModificacion)});
        dbgPorDestino->setRows(filas);
    });
}

} // namespace tolvex
