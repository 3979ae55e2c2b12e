/*
 * Shows the chosen holder's stored Cartas de Porte Electrónicas in a grid and runs each agency
 * operation on the selected row through GestorCPE. The constructor builds the widgets, loads the
 * holders and wires the buttons, but the grid is filled only on the first show. refrescar
 * requeries the grid and the list of writes still pending with the agency, then botones enables
 * each action by the selected row's Estado code. Actions that need extra values first open a small
 * modal form from formulario, read its values, delete it, and only then call operar, which asks,
 * runs the call under a busy cursor, reports errors and refreshes.
 */
#include "cpe/ui/tfcpes.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "cpe/cpegestion.h"
#include "cpe/ui/pdfcpe.h"
#include "cpe/ui/tfcambiocpe.h"
#include "cpe/ui/tfcatalogocpe.h"
#include "store/td.h"
#include "widgets/dbgrid.h"
#include "widgets/tcustomdbgrid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tolvex
{

using namespace cpe;

namespace
{

QPushButton *boton(QWidget *parent, const char *name, const QString &caption)
{
    // Auto-default is turned off so that pressing Enter in the window never fires whichever agency
    // action happens to have focus.
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// A small modal form with Aceptar / Cancelar.
QDialog *formulario(QWidget *parent, const char *name, const QString &titulo, QFormLayout *&form)
{
    // The caller owns the returned dialog: it is not deleted on close, so its widgets can still be
    // read after exec and the caller must delete it. The form layout comes back through the
    // reference argument.
    auto *d = new QDialog(parent);
    d->setObjectName(QLatin1String(name));
    d->setWindowTitle(titulo);
    auto *v = new QVBoxLayout(d);
    form = new QFormLayout;
    v->addLayout(form);
    auto *bb = new QDialogButtonBox(d);
    auto *ok = bb->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("butAceptar"));
    auto *no = bb->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    no->setObjectName(QStringLiteral("butCancelar"));
    // A form checks its values before it closes: the question comes after, about values that hold.
    QObject::connect(bb, &QDialogButtonBox::accepted, d, [d] {
        // Reads the check stored by alAceptar. With no check set, the std::function is empty and
        // the form accepts at once, as with the contingency-closing and rejection forms.
        const auto valido = d->property("valido").value<std::function<bool()>>();
        if (!valido || valido())
            d->accept();
    });
    QObject::connect(bb, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(bb);
    return d;
}

// The check a form runs when "Aceptar" is pressed; false keeps it open.
void alAceptar(QDialog *d, std::function<bool()> valido) { d->setProperty("valido", QVariant::fromValue(valido)); }

} // namespace

// Only builds widgets, connects actions and loads the holders; the grid query waits for showEvent.
TFCPEs::TFCPEs(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TFCPEs"));
    setWindowTitle(QStringLiteral("Cartas de Porte Electrónicas"));
    resize(1100, 520);
    auto *v = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Titular"), this));
    cmbTitular = new QComboBox(this);
    cmbTitular->setObjectName(QStringLiteral("cmbTitular"));
    cmbTitular->setMinimumWidth(320);
    arriba->addWidget(cmbTitular);
    arriba->addStretch(1);
    // Writes whose outcome the agency has not told yet: resolved by asking it, never by sending again.
    lblPendientes = new QLabel(this);
    lblPendientes->setObjectName(QStringLiteral("lblPendientes"));
    arriba->addWidget(lblPendientes);
    butResolver = boton(this, "butResolver", QStringLiteral("Resolver pendientes"));
    arriba->addWidget(butResolver);
    v->addLayout(arriba);

    dbgCPE = new DbGrid(this);
    dbgCPE->setObjectName(QStringLiteral("dbgCPE"));
    dbgCPE->setPrompts(ctx_.prompts);
    // CPEID is the key that currentId returns, so actual() and every operation work on this
    // column's value.
    dbgCPE->setKeyField(QStringLiteral("CPEID"));
    dbgCPE->setColumns({{QStringLiteral("Numero"), QStringLiteral("Número"), 115, true, {}},
                        {QStringLiteral("CTG"), {}, 95, true, {}},
                        {QStringLiteral("EstadoNombre"), QStringLiteral("Estado"), 150, true, {}},
                        {QStringLiteral("Emision"), QStringLiteral("Emisión"), 110, true, {}},
                        {QStringLiteral("InicioEstado"), QStringLiteral("Inicio estado"), 110, false, {}},
                        {QStringLiteral("Vencimiento"), {}, 110, true, {}},
                        {QStringLiteral("Partida"), {}, 110, true, {}},
                        {QStringLiteral("Grano"), {}, 90, true, {}},
                        {QStringLiteral("Destinatario"), {}, 150, true, {}},
                        {QStringLiteral("Destino"), {}, 150, true, {}},
                        {QStringLiteral("Transportista"), {}, 150, true, {}},
                        {QStringLiteral("Camion"), QStringLiteral("Camión"), 70, true, {}},
                        {QStringLiteral("Bruto"), {}, 60, true, {}},
                        {QStringLiteral("Tara"), {}, 60, true, {}},
                        {QStringLiteral("BrutoDescarga"), QStringLiteral("Bruto descarga"), 60, false, {}},
                        {QStringLiteral("TaraDescarga"), QStringLiteral("Tara descarga"), 60, false, {}}});
    dbgCPE->setCalculatedFields({QStringLiteral("EstadoNombre")});
    // All four date columns are shown through fechaCPE.
    for (const char *f : {"Emision", "InicioEstado", "Vencimiento", "Partida"})
        dbgCPE->setFormatter(QLatin1String(f), [](const QVariant &x) { return fechaCPE(x); });
    // Weights with the thousands point of the other grids, in every language of the desktop.
    for (const char *f : {"Bruto", "Tara", "BrutoDescarga", "TaraDescarga"})
        dbgCPE->setFormatter(QLatin1String(f), [](const QVariant &x) {
            // A null or empty weight shows blank rather than 0; otherwise, e.g. 30000 becomes
            // "30.000" with the Argentine group separator.
            return x.isNull() || x.toString().isEmpty()
                       ? QString()
                       : QLocale(QLocale::Spanish, QLocale::Argentina).toString(x.toLongLong());
        });
    v->addWidget(dbgCPE, 1);

    auto *abajo = new QHBoxLayout;
    butActualizar = boton(this, "butActualizar", QStringLiteral("Actualizar"));
    butAnular = boton(this, "butAnular", QStringLiteral("Anular"));
    butArribo = boton(this, "butArribo", QStringLiteral("Confirmar arribo"));
    butDescargado = boton(this, "butDescargado", QStringLiteral("Descargado en destino"));
    butConfirmar = boton(this, "butConfirmar", QStringLiteral("Confirmación definitiva"));
    butContingencia = boton(this, "butContingencia", QStringLiteral("Informar contingencia"));
    butCerrarContingencia = boton(this, "butCerrarContingencia", QStringLiteral("Cerrar contingencia"));
    butPDF = boton(this, "butPDF", QStringLiteral("Ver PDF"));
    butExportar = boton(this, "butExportar", QStringLiteral("Exportar"));
    butCerrar = boton(this, "butCerrar", QStringLiteral("Cerrar"));
    // The action buttons run left to right in this order, and Cerrar is pushed to the far right by
    // the stretch.
    for (QPushButton *b : {butActualizar, butAnular, butArribo, butDescargado, butConfirmar, butContingencia,
                           butCerrarContingencia, butPDF, butExportar})
        abajo->addWidget(b);
    abajo->addStretch(1);
    abajo->addWidget(butCerrar);
    v->addLayout(abajo);
    auto *cambios = new QHBoxLayout;
    butDesvio = boton(this, "butDesvio", QStringLiteral("Desvío"));
    butRegreso = boton(this, "butRegreso", QStringLiteral("Regreso a origen"));
    butNuevoDestino = boton(this, "butNuevoDestino", QStringLiteral("Nuevo destino"));
    butRechazo = boton(this, "butRechazo", QStringLiteral("Rechazo"));
    butEditar = boton(this, "butEditar", QStringLiteral("Modificar"));
    for (QPushButton *b : {butDesvio, butRegreso, butNuevoDestino, butRechazo, butEditar})
        cambios->addWidget(b);
    cambios->addStretch(1);
    auto *butCatalogo = boton(this, "butCatalogo", QStringLiteral("Catálogo de la AFIP"));
    cambios->addWidget(butCatalogo);
    v->addLayout(cambios);
    connectAction(butCatalogo, &QPushButton::clicked, this, ctx_.prompts, [this] {
        // The catalog needs a holder; with no holder in the combo there is nothing to open.
        if (titular() < 0)
            return;
        TFCatalogoCPE c(ctx_, titular(), this);
        c.exec();
    });

    connectAction(butActualizar, &QPushButton::clicked, this, ctx_.prompts, &TFCPEs::butActualizarClick);
    connectAction(butResolver, &QPushButton::clicked, this, ctx_.prompts, &TFCPEs::butResolverClick);
    connectAction(butAnular, &QPushButton::clicked, this, ctx_.prompts, [this] {
        // Each operation builds a fresh GestorCPE for the holder selected at the time of the
        // click; %1 in the question is filled by operar with the row's Numero.
        operar(QStringLiteral("¿Confirma la anulación de la Carta de Porte Electrónica %1?"),
               [this](qint64 id) { GestorCPE(ctx_, titular()).anular(id); });
    });
    connectAction(butArribo, &QPushButton::clicked, this, ctx_.prompts, [this] {
        operar(QStringLiteral("¿Confirma el arribo de la Carta de Porte Electrónica %1?"),
               [this](qint64 id) { GestorCPE(ctx_, titular()).confirmarArribo(id); });
    });
    connectAction(butDescargado, &QPushButton::clicked, this, ctx_.prompts, [this] {
        operar(QStringLiteral("¿Confirma la descarga en destino de la Carta de Porte Electrónica %1?"),
               [this](qint64 id) { GestorCPE(ctx_, titular()).descargadoDestino(id); });
    });
    connectAction(butConfirmar, &QPushButton::clicked, this, ctx_.prompts, &TFCPEs::butConfirmarClick);
    connectAction(butContingencia, &QPushButton::clicked, this, ctx_.prompts, &TFCPEs::butContingenciaClick);
    connectAction(butCerrarContingencia, &QPushButton::clicked, this, ctx_.prompts,
                  &TFCPEs::butCerrarContingenciaClick);
    connectAction(butPDF, &QPushButton::clicked, this, ctx_.prompts, &TFCPEs::butPDFClick);
    connectAction(butRechazo, &QPushButton::clicked, this, ctx_.prompts, &TFCPEs::butRechazoClick);
    // tipo and pregunta are captured by value, so each button keeps its own change type and
    // question after this lambda returns.
    const auto conCambio = [this](QPushButton *b, TFCambioCPE::Tipo tipo, const QString &pregunta) {
        connectAction(b, &QPushButton::clicked, this, ctx_.prompts,
                      [this, tipo, pregunta] { cambio(int(tipo), pregunta); });
    };
    conCambio(butDesvio, TFCambioCPE::Tipo::Desvio,
              QStringLiteral("¿Confirma el desvío de la Carta de Porte Electrónica %1?"));
    conCambio(butRegreso, TFCambioCPE::Tipo::RegresoOrigen,
              QStringLiteral("¿Confirma el regreso a origen de la Carta de Porte Electrónica %1?"));
    conCambio(butNuevoDestino, TFCambioCPE::Tipo::NuevoDestino,
              QStringLiteral("¿Confirma el nuevo destino de la Carta de Porte Electrónica %1?"));
    conCambio(butEditar, TFCambioCPE::Tipo::Editar,
              QStringLiteral("¿Confirma la modificación de la Carta de Porte Electrónica %1?"));
    connectAction(butExportar, &QPushButton::clicked, this, ctx_.prompts, [this] {
        dbgCPE->ExportarExcel(QStringLiteral("CPE"), QStringLiteral("Cartas de Porte Electrónicas"));
    });
    // Closing only rejects the dialog; no agency call is made.
    connect(butCerrar, &QPushButton::clicked, this, &QDialog::reject);
    connectAction(dbgCPE, &DbGrid::layoutRequested, this, ctx_.prompts, [this] { MostrarDisenoGrilla(dbgCPE, ctx_); });
    // Moving to another row re-evaluates which actions its state allows.
    connectAction(dbgCPE, &DbGrid::currentRowChanged, this, ctx_.prompts, [this] { botones(); });
    // activated fires only on a user's choice, so setting the initial index below does not trigger
    // a query; the first one comes from showEvent.
    connectAction(cmbTitular, &QComboBox::activated, this, ctx_.prompts, [this] { refrescar(); });

    // Holders are listed by name, each shown as "Name (CUIT)" with TitularID as the item data that
    // titular() reads.
    const Rows t = ctx_.td->db().query(
        QStringLiteral("SELECT TitularID, TitularNombre, TitularCUIT FROM Titulares ORDER BY TitularNombre"));
    for (const QVariantList &r : t.rows)
        cmbTitular->addItem(r.value(1).toString() + QStringLiteral(" (") + r.value(2).toString() + QLatin1Char(')'),
                            r.value(0));
    // Preselects the application's current holder, falling back to the first entry; with no
    // holders at all the combo has no data and titular() returns -1.
    const int i = cmbTitular->findData(QVariant(ctx_.nTitular));
    cmbTitular->setCurrentIndex(i >= 0 ? i : 0);
}

void TFCPEs::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // mostrado_ makes the grid layout load and first query run once, not on every later show of
    // the window.
    if (mostrado_)
        return;
    mostrado_ = true;
    runAction(ctx_.prompts, [this] {
        CargarDisenoGrilla(dbgCPE, ctx_);
        refrescar();
    });
}

qint64 TFCPEs::titular() const
{
    // -1 when no holder item is selected, which every caller treats as "do nothing".
    return cmbTitular->currentData().isValid() ? cmbTitular->currentData().toLongLong() : -1;
}

qint64 TFCPEs::actual() const
{
    const QVariant id = dbgCPE->currentId();
    // -1 when the grid has no current row.
    return id.isValid() ? id.toLongLong() : -1;
}

void TFCPEs::refrescar()
{
    // Without a holder the grid is emptied instead of queried.
    dbgCPE->requery(titular() >= 0 ? consultaCPEs(ctx_.td->db(), titular()) : Rows{});
    QStringList numeros;
    if (titular() >= 0)
        for (const EnvioAgencia &e : envios::pendientes(ctx_.td->db(), kAgenciaCPE, titular()))
            if (!numeros.contains(e.referencia))
                numeros << e.referencia;
    lblPendientes->setText(numeros.isEmpty()
                               ? QString()
                               : QStringLiteral("Pendientes con la AFIP: ") + numeros.join(QStringLiteral(", ")));
    // Resolving is offered only while something is pending for this holder.
    butResolver->setEnabled(!numeros.isEmpty());
    // The requery may change the current row, so the button states are recomputed.
    botones();
}

void TFCPEs::butResolverClick()
{
    if (titular() < 0)
        return;
    QStringList resultados;
    try {
        BusyCursor espera(*ctx_.prompts);
        GestorCPE g(ctx_, titular());
        QList<QPair<int, qint64>> numeros;
        // Pending writes are grouped by (sucursal, nroOrden) so each CPE is resolved once even
        // with several writes outstanding.
        for (const EnvioAgencia &e : g.pendientes())
            if (!numeros.contains(qMakePair(e.sucursal, e.nroOrden)))
                numeros << qMakePair(e.sucursal, e.nroOrden);
        for (const auto &[sucursal, nro] : numeros) {
            try {
                resultados << g.resolver(sucursal, nro);
            } catch (const Cancelado &) {
                throw;
            } catch (const Error &e) {
                resultados << QStringLiteral("No se pudo resolver la Carta de Porte Electrónica ") +
                                  numeroCPE(sucursal, nro) + QStringLiteral(": sigue pendiente.\r\n") + e.message();
            }
        }
    } catch (const Cancelado &) {
    } catch (const Error &e) {
        resultados << e.message();
    }
    // The busy cursor has already been released at the end of the try block, so the summary
    // appears with a normal cursor.
    if (!resultados.isEmpty())
        ctx_.prompts->info(resultados.join(QStringLiteral("\r\n\r\n")));
    // Refreshes whether or not anything was resolved, so the pending label matches what remains.
    refrescar();
}

void TFCPEs::botones()
{
    // With no current row the state is empty, so every state-dependent button turns off.
    const QString estado = dbgCPE->currentValue(QStringLiteral("Estado")).toString();
    const bool hay = actual() >= 0;
    butActualizar->setEnabled(hay);
    // AC enables annul, arrival, discharge, contingency, diversion, return and edit; CF enables
    // discharge, final confirmation and rejection; DD final confirmation; CO closing a
    // contingency; RE return and new destination.
    butAnular->setEnabled(hay && estado == QLatin1String("AC"));
    butArribo->setEnabled(hay && estado == QLatin1String("AC"));
    butDescargado->setEnabled(hay && (estado == QLatin1String("AC") || estado == QLatin1String("CF")));
    butConfirmar->setEnabled(hay && (estado == QLatin1String("DD") || estado == QLatin1String("CF")));
    butContingencia->setEnabled(hay && estado == QLatin1String("AC"));
    butCerrarContingencia->setEnabled(hay && estado == QLatin1String("CO"));
    butDesvio->setEnabled(hay && estado == QLatin1String("AC"));
    butRegreso->setEnabled(hay && (estado == QLatin1String("AC") || estado == QLatin1String("RE")));
    butNuevoDestino->setEnabled(hay && estado == QLatin1String("RE"));
    butRechazo->setEnabled(hay && estado == QLatin1String("CF"));
    butEditar->setEnabled(hay && estado == QLatin1String("AC"));
    butPDF->setEnabled(hay);
    // Export depends only on the grid having rows, not on a selection.
    butExportar->setEnabled(dbgCPE->rowCount() > 0);
}

// Common path of every row action: no row means nothing happens, and an empty question
// (Actualizar) skips the confirmation.
void TFCPEs::operar(const QString &pregunta, const std::function<void(qint64)> &op)
{
    const qint64 id = actual();
    if (id < 0)
        return;
    const QString numero = dbgCPE->currentValue(QStringLiteral("Numero")).toString();
    // pregunta.arg replaces %1 with the grid's Numero, so callers must leave %1 unfilled in the
    // text they pass.
    if (!pregunta.isEmpty() && !ctx_.prompts->askYesNo(QStringLiteral("Atención"), pregunta.arg(numero)))
        return;
    try {
        BusyCursor espera(*ctx_.prompts);
        op(id);
    } catch (const Cancelado &) {
    } catch (const Error &e) {
        ctx_.prompts->warning(e.message());
    }
    refrescar();
}

void TFCPEs::butActualizarClick()
{
    operar({}, [this](qint64 id) { GestorCPE(ctx_, titular()).actualizar(id); });
}

void TFCPEs::butConfirmarClick()
{
    if (actual() < 0)
        return;
    QFormLayout *form = nullptr;
    QDialog *d = formulario(this, "TFDescargaCPE", QStringLiteral("Confirmación definitiva"), form);
    // Both spin boxes are children of d and are destroyed with it.
    auto *bruto = new QSpinBox(d), *tara = new QSpinBox(d);
    bruto->setObjectName(QStringLiteral("edtBrutoDescarga"));
    tara->setObjectName(QStringLiteral("edtTaraDescarga"));
    for (QSpinBox *s : {bruto, tara}) {
        s->setRange(0, 88000);
        s->setSuffix(QStringLiteral(" kg"));
    }
    // Starts from the weights the CPE was issued with, which the user corrects to the weights at
    // discharge.
    bruto->setValue(dbgCPE->currentValue(QStringLiteral("Bruto")).toInt());
    tara->setValue(dbgCPE->currentValue(QStringLiteral("Tara")).toInt());
    form->addRow(QStringLiteral("Peso bruto de descarga"), bruto);
    form->addRow(QStringLiteral("Tara de descarga"), tara);
    alAceptar(d, [this, bruto, tara] {
        const int b = bruto->value(), t = tara->value();
        // Accepts only 1 ≤ tara < bruto even though the spin boxes allow 0; e.g. bruto 30000 and
        // tara 30000 is refused and focus goes to the tara box.
        if (b >= 1 && t >= 1 && t < b)
            return true;
        ctx_.prompts->warning(QStringLiteral("Los kilos de descarga no son válidos: el bruto y la tara van de 1 a "
                                             "88.000 kg y la tara debe ser menor que el bruto."));
        (t >= b ? tara : bruto)->setFocus();
        return false;
    });
    const bool ok = d->exec() == QDialog::Accepted;
    // The values are read before delete d, since the spin boxes die with the dialog.
    const int b = bruto->value(), t = tara->value();
    delete d;
    if (!ok)
        return;
    // .arg binds to the second literal first, filling its %1 and %2 with the kilos, e.g. "...con
    // 30000 kg brutos y 12000 kg de tara..."; the first literal's %1 survives for operar to fill
    // with the CPE number.
    operar(QStringLiteral("¿Confirma definitivamente la Carta de Porte Electrónica %1 con ") +
               QStringLiteral("%1 kg brutos y %2 kg de tara en la descarga?").arg(b).arg(t),
           [&](qint64 id) { GestorCPE(ctx_, titular()).confirmacionDefinitiva(id, b, t); });
}

void TFCPEs::butContingenciaClick()
{
    if (actual() < 0)
        return;
    QFormLayout *form = nullptr;
    QDialog *d = formulario(this, "TFContingenciaCPE", QStringLiteral("Informar contingencia"), form);
    auto *concepto = new QComboBox(d);
    concepto->setObjectName(QStringLiteral("cmbConcepto"));
    // The letter codes are stored as item data and sent to the agency; the visible text is only a
    // label.
    const QList<QPair<QString, QString>> conceptos{{QStringLiteral("A"), QStringLiteral("Siniestro")},
                                                   {QStringLiteral("B"), QStringLiteral("Imposibilidad de tránsito por "
                                                                                        "zona desfavorable")},
                                                   {QStringLiteral("C"), QStringLiteral("Desperfecto mecánico")},
                                                   {QStringLiteral("D"), QStringLiteral("Accidente")},
                                                   {QStringLiteral("E"), QStringLiteral("Demora de descarga")},
                                                   {QStringLiteral("F"), QStringLiteral("Otro")}};
    for (const auto &[c, t] : conceptos)
        concepto->addItem(t, c);
    auto *descripcion = new QLineEdit(d);
    descripcion->setObjectName(QStringLiteral("edtDescripcion"));
    descripcion->setMaxLength(140);
    form->addRow(QStringLiteral("Motivo"), concepto);
    form->addRow(QStringLiteral("Descripción"), descripcion);
    alAceptar(d, [this, concepto, descripcion] {
        // A description is required only for F ("Otro"); any other reason accepts with the
        // description empty.
        if (concepto->currentData().toString() != QLatin1String("F") || !descripcion->text().trimmed().isEmpty())
            return true;
        ctx_.prompts->warning(QStringLiteral("Describa la contingencia cuando el motivo es \"Otro\"."));
        descripcion->setFocus();
        return false;
    });
    const bool ok = d->exec() == QDialog::Accepted;
    // The code and trimmed text are copied out before the dialog is deleted.
    const QString c = concepto->currentData().toString(), t = descripcion->text().trimmed();
    delete d;
    if (!ok)
        return;
    operar(QStringLiteral("¿Confirma que informa una contingencia para la Carta de Porte Electrónica %1?"),
           [&](qint64 id) { GestorCPE(ctx_, titular()).informarContingencia(id, c, t); });
}

void TFCPEs::butCerrarContingenciaClick()
{
    if (actual() < 0)
        return;
    QFormLayout *form = nullptr;
    QDialog *d = formulario(this, "TFCierreContingenciaCPE", QStringLiteral("Cerrar contingencia"), form);
    auto *concepto = new QComboBox(d);
    concepto->setObjectName(QStringLiteral("cmbConcepto"));
    concepto->addItem(QStringLiteral("Reactivación para descarga en destino"), QStringLiteral("A"));
    concepto->addItem(QStringLiteral("Extensión de tiempo de contingencia"), QStringLiteral("B"));
    concepto->addItem(QStringLiteral("Desactivar definitivamente"), QStringLiteral("C"));
    auto *descripcion = new QLineEdit(d);
    descripcion->setObjectName(QStringLiteral("edtDescripcion"));
    descripcion->setMaxLength(140);
    form->addRow(QStringLiteral("Cierre"), concepto);
    form->addRow(QStringLiteral("Descripción"), descripcion);
    // No check is set with alAceptar, so Aceptar always closes this form and the description may
    // be empty.
    const bool ok = d->exec() == QDialog::Accepted;
    const QString c = concepto->currentData().toString(), t = descripcion->text().trimmed();
    delete d;
    if (!ok)
        return;
    operar(QStringLiteral("¿Confirma el cierre de la contingencia de la Carta de Porte Electrónica %1?"),
           [&](qint64 id) { GestorCPE(ctx_, titular()).cerrarContingencia(id, c, t); });
}

void TFCPEs::butPDFClick()
{
    const qint64 id = actual();
    // Opens the agency's PDF for the selected row only; with no row nothing happens.
    if (id >= 0)
        abrirPdfCPE(ctx_, titular(), id);
}

} // namespace tolvex

namespace tolvex
{

void TFCPEs::butRechazoClick()
{
    if (actual() < 0)
        return;
    QFormLayout *form = nullptr;
    QDialog *d = formulario(this, "TFRechazoCPE", QStringLiteral("Rechazo"), form);
    auto *observaciones = new QLineEdit(d);
    observaciones->setObjectName(QStringLiteral("edtObservaciones"));
    observaciones->setMaxLength(100);
    form->addRow(QStringLiteral("Observaciones"), observaciones);
    // Like the contingency-closing form, this one has no check: the observations may be empty, up
    // to 100 characters.
    const bool ok = d->exec() == QDialog::Accepted;
    const QString t = observaciones->text().trimmed();
    delete d;
    if (!ok)
        return;
    operar(QStringLiteral("¿Confirma el rechazo de la Carta de Porte Electrónica %1?"),
           [&](qint64 id) { GestorCPE(ctx_, titular()).rechazo(id, t); });
}

void TFCPEs::cambio(int tipo, const QString &pregunta)
{
    const qint64 id = actual();
    if (id < 0)
        return;
    // The int received from the button lambda is turned back into the change type it came from.
    const auto t = TFCambioCPE::Tipo(tipo);
    // The change dialog lives on the stack until cambio returns, so the lambda below can read its
    // values by reference inside operar.
    TFCambioCPE d(ctx_, t, id, this);
    if (d.exec() != QDialog::Accepted)
        return;
    // operar passes the current row's id again, which is the same row the change dialog was opened
    // for.
    operar(pregunta, [&](qint64 cpeID) {
        GestorCPE g(ctx_, titular());
        switch (t) {
        case TFCambioCPE::Tipo::Desvio:
            // Diversion and new destination both send cambioDestino; they differ only in the
            // GestorCPE call used.
            g.desvio(cpeID, d.cambioDestino());
            break;
        case TFCambioCPE::Tipo::RegresoOrigen:
            g.regresoOrigen(cpeID, d.transporte());
            break;
        case TFCambioCPE::Tipo::NuevoDestino:
            g.nuevoDestinoDestinatario(cpeID, d.cambioDestino());
            break;
        case TFCambioCPE::Tipo::Editar:
            // Editing sends both the edited values and the references chosen in the change dialog.
            g.editar(cpeID, d.edicion(), d.referencias());
            break;
        }
    });
}

} // namespace tolvex
