/*
 * A dialog that queries and writes CTGs at the agency service and shows the results in a grid.
 * Each button handler checks its fields and gets a ticket with ObtenerAutorizacion, then calls
 * comenzar, which bumps operacion_ and disables the groups. The service call runs in the
 * background through conTicket, and its completion drops the result whenever operacion_ has moved
 * on (Detener, Escape, closing, a newer operation). Otherwise it updates filas_, redraws the grid
 * and calls terminar. A listing may go on to a DetallesCTG that fills in each row. Cancellation
 * and change of destination are recorded with EscrituraCTG before they are sent, and after an
 * uncertain failure they are never resent: the CTG's state is looked up instead.
 */
#include "ctg/ui/tfadminctg.h"

#include "afip/tra.h"
#include "afip/wsaa.h"
#include "base/prompts.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "ctg/ctgservicio.h"
#include "ctg/escrituractg.h"
#include "store/td.h"
#include "tables/localidades.h"
#include "widgets/dbgrid.h"
#include "widgets/lookupcombo.h"
#include "widgets/tcustomdbgrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

const QString kAtencion = QStringLiteral("Atención");
const QString kListo = QStringLiteral("Listo para operar. ");

QLineEdit *caja(QWidget *padre, const char *nombre, bool soloDigitos)
{
    // The box is parented to the group, so Qt deletes it with the dialog.
    auto *e = new QLineEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    // Digits only, and an empty text is accepted, so CTG, waybill and km boxes can never hold
    // dots, dashes or spaces typed by hand.
    if (soloDigitos)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QPushButton *boton(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    // In a QDialog a push button is auto-default, so Enter in a text box would otherwise click a
    // button.
    b->setAutoDefault(false);
    return b;
}

QCheckBox *marca(QWidget *padre, const char *nombre)
{
    // Every check box made here carries the same caption; the group it sits in tells which listing
    // it adds detail to.
    auto *c = new QCheckBox(QStringLiteral("Incluir detalle"), padre);
    c->setObjectName(QLatin1String(nombre));
    return c;
}

} // namespace

TFAdminCTG::TFAdminCTG(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FAdminCTG"));
    setWindowTitle(QStringLiteral("Administrador de CTG"));
    // Only the layout is built here; the pick lists, the holder and the dates are loaded by
    // FormShow on the first show.
    setFont(fuenteVentana(11));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto *v = new QVBoxLayout(this);
    auto *cab = new QHBoxLayout;
    lblRazonSocial_ = new QLabel(this);
    lblRazonSocial_->setObjectName(QStringLiteral("lblRazonSocial"));
    lblCUIT_ = new QLabel(this);
    lblCUIT_->setObjectName(QStringLiteral("lblCUIT"));
    cab->addWidget(new QLabel(QStringLiteral("Razón social : "), this));
    cab->addWidget(lblRazonSocial_);
    cab->addSpacing(24);
    cab->addWidget(new QLabel(QStringLiteral("CUIT : "), this));
    cab->addWidget(lblCUIT_);
    cab->addStretch(1);
    v->addLayout(cab);

    auto *grupos = new QGridLayout;
    auto grupo = [&](const QString &titulo, int fila, int col, int ancho = 1) {
        auto *g = new QGroupBox(titulo, this);
        grupos->addWidget(g, fila, col, 1, ancho);
        return g;
    };

    // "CTG activos por patente"
    auto *gPat = grupo(QStringLiteral("CTG activos por patente"), 0, 0);
    auto *lPat = new QHBoxLayout(gPat);
    edtPatente_ = caja(gPat, "edtPatente", false);
    // textEdited fires only on user edits, not on setText, so uppercasing here cannot recurse. The
    // cursor is restored because setText moves it to the end.
    connectAction(edtPatente_, &QLineEdit::textEdited, edtPatente_, ctx_.prompts, [e = edtPatente_](const QString &t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
    chkDetallePatente_ = marca(gPat, "chkDetallePatente");
    auto *butCTGPorPatente = boton(gPat, "butCTGPorPatente", QStringLiteral("Consultar"));
    lPat->addWidget(edtPatente_);
    lPat->addWidget(chkDetallePatente_);
    lPat->addWidget(butCTGPorPatente);

    // "Estado de la consulta"
    auto *gEst = grupo(QStringLiteral("Estado de la consulta"), 0, 1, 2);
    auto *lEst = new QHBoxLayout(gEst);
    lblEstado_ = new QLabel(gEst);
    lblEstado_->setObjectName(QStringLiteral("lblEstado"));
    butDetener_ = boton(gEst, "butDetener", QStringLiteral("Detener"));
    // Enabled only between comenzar and terminar.
    butDetener_->setEnabled(false);
    lEst->addWidget(lblEstado_, 1);
    lEst->addWidget(butDetener_);

    // "Detalle de CTG"
    auto *gDet = grupo(QStringLiteral("Detalle de CTG"), 1, 0);
    auto *lDet = new QHBoxLayout(gDet);
    edtCTG_ = caja(gDet, "edtCTG", true);
    auto *butDetalleCTG = boton(gDet, "butDetalleCTG", QStringLiteral("Consultar"));
    lDet->addWidget(edtCTG_);
    lDet->addWidget(butDetalleCTG);

    // "Anulación de CTG"
    auto *gAnu = grupo(QStringLiteral("Anulación de CTG"), 1, 1);
    auto *lAnu = new QHBoxLayout(gAnu);
    edtCTGAnular_ = caja(gAnu, "edtCTGAnular", true);
    edtCP_ = caja(gAnu, "edtCP", true);
    auto *butAnular = boton(gAnu, "butAnular", QStringLiteral("Anular"));
    lAnu->addWidget(edtCTGAnular_);
    lAnu->addWidget(new QLabel(QStringLiteral("CP Nro."), gAnu));
    lAnu->addWidget(edtCP_);
    lAnu->addWidget(butAnular);

    // "Consultar CTG"
    auto *gCon = grupo(QStringLiteral("Consultar CTG"), 2, 0);
    auto *lCon = new QHBoxLayout(gCon);
    dtpDesde_ = new QDateEdit(gCon);
    dtpDesde_->setObjectName(QStringLiteral("dtpDesde"));
    dtpDesde_->setCalendarPopup(true);
    dtpDesde_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    chkDetalle_ = marca(gCon, "chkDetalle");
    auto *butConsultaCTG = boton(gCon, "butConsultaCTG", QStringLiteral("Consultar"));
    lCon->addWidget(new QLabel(QStringLiteral("Desde:"), gCon));
    lCon->addWidget(dtpDesde_);
    lCon->addWidget(chkDetalle_);
    lCon->addWidget(butConsultaCTG);

    // "CTG rechazados"
    auto *gRec = grupo(QStringLiteral("CTG rechazados"), 2, 1);
    auto *lRec = new QHBoxLayout(gRec);
    chkRechazado_ = marca(gRec, "chkRechazado");
    auto *butRechazados = boton(gRec, "butRechazados", QStringLiteral("Consultar"));
    lRec->addWidget(chkRechazado_);
    lRec->addWidget(butRechazados);

    // "Constancia CTG"
    auto *gCons = grupo(QStringLiteral("Constancia CTG"), 3, 0);
    auto *lCons = new QHBoxLayout(gCons);
    edtCTGConstancia_ = caja(gCons, "edtCTGConstancia", true);
    auto *butConstancia = boton(gCons, "butConstancia", QStringLiteral("Obtener"));
    lCons->addWidget(edtCTGConstancia_);
    lCons->addWidget(butConstancia);

    // "Cambiar Destino y Destinatario a CTG rechazado"
    auto *gCam = grupo(QStringLiteral("Cambiar Destino y Destinatario a CTG rechazado"), 1, 2, 1);
    grupos->addWidget(gCam, 1, 2, 3, 1);
    auto *lCam = new QGridLayout(gCam);
    edtCTGCambiar_ = caja(gCam, "edtCTGCambiar", true);
    edtCPCambiar_ = caja(gCam, "edtCPCambiar", true);
    cmbProvincia_ = new LookupCombo(gCam);
    cmbProvincia_->setObjectName(QStringLiteral("cmbProvincia"));
    cmbLocalidad_ = new LookupCombo(gCam);
    cmbLocalidad_->setObjectName(QStringLiteral("cmbLocalidad"));
    cmbCUITDestino_ = new LookupCombo(gCam);
    cmbCUITDestino_->setObjectName(QStringLiteral("cmbCUITDestino"));
    cmbCUITDestinatario_ = new LookupCombo(gCam);
    cmbCUITDestinatario_->setObjectName(QStringLiteral("cmbCUITDestinatario"));
    edtKMCambiar_ = caja(gCam, "edtKMCambiar", true);
    // Starts at 0; butCambiarClick puts 0 back if the box was emptied.
    edtKMCambiar_->setText(QStringLiteral("0"));
    auto *butCambiar = boton(gCam, "butCambiar", QStringLiteral("Cambiar"));
    int f = 0;
    // f advances after each row, so the button lands on the row just below the last field.
    auto filaCam = [&](const QString &t, QWidget *w) {
        lCam->addWidget(new QLabel(t, gCam), f, 0);
        lCam->addWidget(w, f++, 1);
    };
    filaCam(QStringLiteral("CTG:"), edtCTGCambiar_);
    filaCam(QStringLiteral("CP Nro.:"), edtCPCambiar_);
    filaCam(QStringLiteral("Provincia de destino:"), cmbProvincia_);
    filaCam(QStringLiteral("Localidad de destino:"), cmbLocalidad_);
    filaCam(QStringLiteral("CUIT Destino:"), cmbCUITDestino_);
    filaCam(QStringLiteral("CUIT Destinatario:"), cmbCUITDestinatario_);
    filaCam(QStringLiteral("KMs a recorrer:"), edtKMCambiar_);
    lCam->addWidget(butCambiar, f, 1, Qt::AlignRight);
    v->addLayout(grupos);

    dbgDataAFIP_ = new DbGrid(this);
    dbgDataAFIP_->setObjectName(QStringLiteral("dbgDataAFIP"));
    dbgDataAFIP_->setPrompts(ctx_.prompts);
    dbgDataAFIP_->setToolTip(
        QStringLiteral("Doble click en la fila copia CTG, Carta de Porte y Patente a los datos de las operaciones"));
    GridLayout cols;
    // Columns are paired by index: camposDataAFIP gives the field and titulosDataAFIP the title.
    for (int i = 0; i < camposDataAFIP().size(); ++i)
        cols.append(GridColumn{camposDataAFIP()[i], titulosDataAFIP()[i], 100, true, {}});
    dbgDataAFIP_->setColumns(cols);
    // Only these two numeric columns go through textoDataAFIP for display; the others show their
    // raw value.
    for (const char *c : {"pesoNetoCarga", "tarifaReferencia"}) {
        const QString campo = QLatin1String(c);
        dbgDataAFIP_->setFormatter(campo, [campo](const QVariant &x) { return textoDataAFIP(campo, x); });
    }
    dbgDataAFIP_->setKeyField(QStringLiteral("ctg"));
    // filas_ is the grid's data: every handler replaces or edits it and then calls mostrarFilas.
    filas_ = tablaDataAFIP();
    dbgDataAFIP_->setRows(filas_);
    v->addWidget(dbgDataAFIP_, 1);

    auto *abajo = new QHBoxLayout;
    abajo->addStretch(1);
    auto *butExportar = boton(this, "butExportar", QStringLiteral("Exportar Excel"));
    abajo->addWidget(butExportar);
    v->addLayout(abajo);

    // The widgets disabled while an operation runs. butDetener_ is not among them, so it stays
    // usable.
    operaciones_ = {gPat, gDet, gAnu, gCon, gRec, gCons, gCam, butExportar};
    connectAction(butCTGPorPatente, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butCTGPorPatenteClick);
    connectAction(butDetalleCTG, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butDetalleCTGClick);
    connectAction(butAnular, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butAnularClick);
    connectAction(butConsultaCTG, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butConsultaCTGClick);
    connectAction(butRechazados, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butRechazadosClick);
    connectAction(butConstancia, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butConstanciaClick);
    connectAction(butCambiar, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butCambiarClick);
    connectAction(butExportar, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butExportarClick);
    connectAction(butDetener_, &QPushButton::clicked, this, ctx_.prompts, &TFAdminCTG::butDetenerClick);
    connectAction(cmbProvincia_, &LookupCombo::closeUp, this, ctx_.prompts, &TFAdminCTG::cmbProvinciaCloseUp);
    connectAction(dbgDataAFIP_, &QAbstractItemView::doubleClicked, this, ctx_.prompts,
                  &TFAdminCTG::dbgDataAFIPDblClick);
    connectAction(dbgDataAFIP_, &DbGrid::layoutRequested, this, ctx_.prompts,
                  [this] { MostrarDisenoGrilla(dbgDataAFIP_, ctx_); });
}

TFAdminCTG::~TFAdminCTG()
{
    // Closing mid-operation must not leave prompts marked busy.
    if (ocupado_)
        ctx_.prompts->setBusy(false);
}

void TFAdminCTG::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Later shows, such as restoring from minimized, do not reload the lists or ask about the
    // certificate again.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TFAdminCTG::FormShow()
{
    // 1. Caption.
    if (parentWidget() && !parentWidget()->window()->windowTitle().isEmpty())
        setWindowTitle(QStringLiteral("Administrador de CTG - ") + parentWidget()->window()->windowTitle());

    // 2. Pick lists, layout, dates.
    Db &db = ctx_.td->db();
    cmbProvincia_->setRows(provincias(db), QStringLiteral("ProvinciaAFIPID"), QStringLiteral("ProvinciaNombre"));
    cmbCUITDestino_->setRows(destinosCTG(db), QStringLiteral("DestinoCUIT"), QStringLiteral("Texto"));
    cmbCUITDestinatario_->setRows(destinatariosCTG(db), QStringLiteral("DestinatarioCUIT"), QStringLiteral("Texto"));
    CargarDisenoGrilla(dbgDataAFIP_, ctx_);
    // Listing by date starts from a week before today.
    dtpDesde_->setDate(QDate::currentDate().addDays(-7));

    // 3. The holder and its signature's expiry.
    titular_ = titularActualCTG(db);
    const QDateTime vence = vencimientoCertificadoPem(titular_.firma.toUtf8());
    // This fixed date is the value taken to mean the expiry could not be read: the user is warned
    // and the dialog still opens.
    if (vence == QDateTime(QDate(1990, 1, 1), QTime(12, 0))) {
        ctx_.prompts->error(QStringLiteral("No es posible comprobar la fecha de vencimiento del certificado."));
    } else if (vence < QDateTime::currentDateTime()) {
        ctx_.prompts->error(
            QStringLiteral("La firma digital expiró el ") + vence.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
            QStringLiteral("\r\nDeberá renovarla siguiendo las instrucciones del manual del usuario, sección 6"));
        ctx_.prompts->error(QStringLiteral("No es posible proseguir."));
        // Queued rather than called, so the dialog closes after the show event ends. The labels
        // below are still filled in meanwhile.
        QTimer::singleShot(0, this, &QDialog::reject);
    }

    // 4.
    lblRazonSocial_->setText(titular_.nombre);
    lblCUIT_->setText(titular_.cuit);
    lblEstado_->setText(kListo);
}

bool TFAdminCTG::ObtenerAutorizacion()
{
    lblEstado_->setText(QStringLiteral("Generando autorización... "));
    // The ticket is fetched synchronously on the UI thread, so the label is repainted first or it
    // would not show while blocked.
    lblEstado_->repaint();
    Ticket t;
    {
        BusyCursor busy(*ctx_.prompts);
        t = AdquirirTicket(ctx_, titular_.cuit, titular_.firma);
    }
    // On failure the label goes back to ready and the caller returns before comenzar, so the form
    // is never left disabled.
    if (!t.isValid()) {
        lblEstado_->setText(kListo);
        return false;
    }
    // auth_ is the ticket every later request copies; conTicket may replace it after a refusal.
    auth_ = ctg::autenticacion(t.token, t.sign, t.cuitRepresentado);
    return true;
}

void TFAdminCTG::comenzar(const QString &estado)
{
    // Every completion captures this counter and gives up if it has changed.
    ++operacion_;
    ocupado_ = true;
    ctx_.prompts->setBusy(true);
    for (QWidget *w : operaciones_)
        w->setEnabled(false);
    butDetener_->setEnabled(true);
    lblEstado_->setText(estado);
}

void TFAdminCTG::terminar(bool conCantidad)
{
    // Disconnected first so the detail worker's late signals no longer reach the dialog, then
    // stopped and deleted on the event loop.
    if (detalles_) {
        detalles_->disconnect(this);
        detalles_->detener();
        detalles_->deleteLater();
    }
    if (ocupado_)
        ctx_.prompts->setBusy(false);
    ocupado_ = false;
    for (QWidget *w : operaciones_)
        w->setEnabled(true);
    butDetener_->setEnabled(false);
    // With a count, e.g. 12 rows: "Listo para operar. 12 registros encontrados."
    lblEstado_->setText(
        conCantidad ? kListo + QString::number(filas_.size()) + QStringLiteral(" registros encontrados.") : kListo);
}

void TFAdminCTG::mostrarFilas() { dbgDataAFIP_->requery(filas_); }

void TFAdminCTG::falla(const FallaCTG &f, bool avisoTransporte)
{
    // Only the date listing passes true. There a transport failure gets a generic warning, a
    // ticket refusal is shown, and any other failure is left unshown.
    if (avisoTransporte) {
        if (f.transporte)
            ctx_.prompts->warning(QStringLiteral("Hay problemas con los servicios web de AFIP, intente más tarde.\r\n"
                                                 "\r\nNO se trata de un problema de Tolvex."));
        else if (ticketRechazado(f.mensaje)) // refused even with a new ticket: said, never silent
            ctx_.prompts->error(f.mensaje);
        return;
    }
    ctx_.prompts->error(f.mensaje);
}

void TFAdminCTG::fallaEscritura(const FallaCTG &f, ctg::EscrituraCTG &registro, qint64 ctg)
{
    // fallo closes the record as not sent or refused, or leaves it pending when the outcome is
    // uncertain.
    QString texto = registro.fallo(f.mensaje, f.noLlego, f.incierto);
    if (f.incierto) {
        // Never sent again: the service tells what it holds now.
        try {
            BusyCursor espera(*ctx_.prompts);
            const QString estado = ctg::estadoSegunAfip(ctx_.config, auth_, ctg);
            registro.consultada(estado, false);
            texto += QStringLiteral("\r\n") + estado;
        } catch (const Error &e) {
            texto += QStringLiteral("\r\nNo se pudo consultar el CTG: ") + e.message();
        }
    }
    // One error dialog carries the failure, the case it is, and the state or why it could not be
    // read.
    ctx_.prompts->error(texto);
}

void TFAdminCTG::conTicket(std::function<void(const ctg::authType &)> trabajo,
                           std::function<void(const std::optional<FallaCTG> &)> listo, bool reintento)
{
    // Copied before the background call so the worker never reads the member, which the UI thread
    // may change.
    const ctg::authType auth = auth_;
    enSegundoPlano(
        this, [trabajo, auth] { trabajo(auth); },
        [this, trabajo, listo, reintento](const std::optional<FallaCTG> &f) {
            // Only the first attempt retries, so a ticket refused twice ends in listo like any
            // other failure.
            if (f && !reintento && ticketRechazado(f->mensaje)) {
                // The agency no longer knows the ticket (it restarted or revoked it): one new one.
                DescartarTicket(ctx_, titular_.cuit);
                // ObtenerAutorizacion overwrites the label, so the operation's text is saved and
                // put back.
                const QString estado = lblEstado_->text();
                if (ObtenerAutorizacion()) {
                    lblEstado_->setText(estado);
                    // The retry captures the new auth_; the caller's listo and its op check are
                    // carried over unchanged.
                    conTicket(trabajo, listo, true);
                    return;
                }
            }
            // Reached on success, on any other failure, on the second refusal, and when no new
            // ticket could be obtained; in that last case the first failure is passed on.
            listo(f);
        });
}

// Shared body of the three listings: llamada runs in the background and turns the answer into
// rows, and detalle asks for one detail look-up per row afterwards.
void TFAdminCTG::listar(const QString &estado, std::function<Rows(const Config &, const ctg::authType &)> llamada,
                        bool detalle, ModoDetalle modo, bool avisoTransporte)
{
    if (!ObtenerAutorizacion())
        return;
    comenzar(estado);
    const int op = operacion_;
    // Written by the worker and read by the completion; shared ownership keeps it alive whichever
    // runs last.
    auto res = std::make_shared<Rows>();
    const Config cfg = ctx_.config;
    conTicket([cfg, res, llamada](const ctg::authType &auth) { *res = llamada(cfg, auth); },
              [this, op, res, detalle, modo, avisoTransporte](const std::optional<FallaCTG> &f) {
                  if (op != operacion_)
                      return;
                  if (f) {
                      falla(*f, avisoTransporte);
                      terminar();
                      return;
                  }
                  filas_ = *res;
                  mostrarFilas();
                  // Without detail, or with no rows, the operation ends here; with detail terminar
                  // waits for DetallesCTG's terminado, Detener, Escape or closing.
                  if (!detalle || filas_.isEmpty()) {
                      terminar();
                      return;
                  }
                  QStringList ctgs;
                  for (int i = 0; i < filas_.size(); ++i)
                      ctgs << filas_.value(i, QStringLiteral("ctg")).toString();
                  // auth_ is the ticket that just worked, renewed if conTicket had to retry.
                  detalles_ = new DetallesCTG(ctx_.config, auth_, consultasSimultaneas(ctx_.config), this);
                  connectAction(detalles_.data(), &DetallesCTG::consultando, this, ctx_.prompts, [this](int i) {
                      lblEstado_->setText(QStringLiteral("Consultando CP ") +
                                          filas_.value(i, QStringLiteral("cartaPorte")).toString() +
                                          QStringLiteral(" (") + QString::number(i + 1) + QStringLiteral(" de ") +
                                          QString::number(filas_.size()) + QStringLiteral(")..."));
                  });
                  connectAction(detalles_.data(), &DetallesCTG::detalle, this, ctx_.prompts,
                                [this, modo](int i, const ctg::consultarDetalleCTGReturnType &r) {
                                    // An answer without data, or for a row index beyond the
                                    // current rows, changes nothing.
                                    if (!r.consultarDetalleCTGDatos || i >= filas_.size())
                                        return;
                                    // Each row is filled and redrawn as its answer arrives, not at
                                    // the end.
                                    llenarDetalle(filas_, i, *r.consultarDetalleCTGDatos, modo);
                                    mostrarFilas();
                                });
                  connectAction(detalles_.data(), &DetallesCTG::fallo, this, ctx_.prompts,
                                [this, avisoTransporte](int, const FallaCTG &f) { falla(f, avisoTransporte); });
                  connectAction(detalles_.data(), &DetallesCTG::terminado, this, ctx_.prompts, [this] { terminar(); });
                  detalles_->iniciar(ctgs);
              });
}

void TFAdminCTG::butConsultaCTGClick()
{
    // Sent as text in this dd/MM/yyyy form.
    const QString desde = dtpDesde_->date().toString(QStringLiteral("dd/MM/yyyy"));
    listar(
        QStringLiteral("Consultando CTG..."),
        [desde](const Config &cfg, const ctg::authType &auth) {
            ctg::consultarCTGRequestType r;
            r.auth = auth;
            r.consultarCTGDatos.fechaEmisionDesde = desde;
            return filasConsultaCTG(revisarTicket(ctg::CTGServicePortType(cfg).consultarCTG(r)));
        },
        chkDetalle_->isChecked(), ModoDetalle::Consulta, true);
}

void TFAdminCTG::butRechazadosClick()
{
    listar(
        QStringLiteral("Consultando CTG..."),
        [](const Config &cfg, const ctg::authType &auth) {
            ctg::consultarCTGRechazadosRequestType r;
            r.auth = auth;
            return filasRechazados(revisarTicket(ctg::CTGServicePortType(cfg).consultarCTGRechazados(r)));
        },
        chkRechazado_->isChecked(), ModoDetalle::Rechazados, false);
}

void TFAdminCTG::butCTGPorPatenteClick()
{
    // A blank plate is refused before a ticket is requested.
    if (edtPatente_->text().trimmed().isEmpty()) {
        ctx_.prompts->info(QStringLiteral("Por favor ingrese la Patente a consultar."));
        edtPatente_->setFocus();
        return;
    }
    const QString patente = edtPatente_->text();
    listar(
        QStringLiteral("Consultando CTGs..."),
        [patente](const Config &cfg, const ctg::authType &auth) {
            ctg::consultarCTGActivosPorPatenteRequestType r;
            r.auth = auth;
            r.patente = patente;
            return filasPatente(revisarTicket(ctg::CTGServicePortType(cfg).consultarCTGActivosPorPatente(r)));
        },
        chkDetallePatente_->isChecked(), ModoDetalle::Patente, false);
}

void TFAdminCTG::butDetalleCTGClick()
{
    if (edtCTG_->text().trimmed().isEmpty()) {
        ctx_.prompts->info(QStringLiteral("Por favor ingrese el CTG a consultar."));
        edtCTG_->setFocus();
        return;
    }
    // Parsed before authorizing, so the number is fixed even if the box changes meanwhile.
    const qint64 numero = numeroSinPuntos(edtCTG_->text());
    if (!ObtenerAutorizacion())
        return;
    comenzar(QStringLiteral("Consultando CTGs..."));
    const int op = operacion_;
    auto res = std::make_shared<Rows>();
    const Config cfg = ctx_.config;
    conTicket(
        [cfg, numero, res](const ctg::authType &auth) {
            ctg::consultarDetalleCTGRequestType r;
            r.auth = auth;
            r.ctg = numero;
            *res = filaDetalleCTG(revisarTicket(ctg::CTGServicePortType(cfg).consultarDetalleCTG(r)));
        },
        [this, op, res](const std::optional<FallaCTG> &f) {
            if (op != operacion_)
                return;
            if (f)
                falla(*f, false);
            else {
                filas_ = *res;
                mostrarFilas();
            }
            // A single detail does not report a row count.
            terminar(false);
        });
}

void TFAdminCTG::butAnularClick()
{
    if (edtCTGAnular_->text().trimmed().isEmpty() || edtCP_->text().trimmed().isEmpty()) {
        ctx_.prompts->info(
            QStringLiteral("Por favor ingrese el CTG y número de Carta de Porte para procesar la anulación."));
        edtCTGAnular_->setFocus();
        return;
    }
    // Confirmation comes before authorization, so declining costs no ticket.
    if (!ctx_.prompts->askYesNo(kAtencion, QStringLiteral("¿Confirma la anulación del CTG ") + edtCTGAnular_->text() +
                                               QStringLiteral("?")))
        return;
    if (!ObtenerAutorizacion())
        return;
    ctg::anularCTGRequestType r;
    r.auth = auth_;
    r.datosAnularCTG.cartaPorte = numeroSinPuntos(edtCP_->text());
    r.datosAnularCTG.ctg = numeroSinPuntos(edtCTGAnular_->text());
    // Recorded, and committed, before comenzar and the send, so a request that leaves always has a
    // record. The referencia "CTG N" is what the uncertain-outcome message names.
    const auto registro = std::make_shared<ctg::EscrituraCTG>(
        ctx_.td->db(), QStringLiteral("anularCTG"), QStringLiteral("CTG ") + edtCTGAnular_->text().trimmed(),
        QStringLiteral("Anulación del CTG ") + edtCTGAnular_->text().trimmed() + QStringLiteral(", carta de porte ") +
            edtCP_->text().trimmed());
    comenzar(QStringLiteral("Anulando CTG..."));
    const int op = operacion_;
    auto res = std::make_shared<ctg::operacionCTGReturnType>();
    const Config cfg = ctx_.config;
    conTicket(
        [cfg, r, res](const ctg::authType &auth) mutable {
            r.auth = auth;
            *res = revisarTicket(ctg::CTGServicePortType(cfg).anularCTG(r));
            // A mismatch throws, turning the answer into a failure; nothing from it is shown or
            // recorded as done.
            ctg::comprobarOperacion(*res, r.datosAnularCTG.ctg, r.datosAnularCTG.cartaPorte);
        },
        [this, op, res, registro, ctg = r.datosAnularCTG.ctg](const std::optional<FallaCTG> &f) {
            if (op != operacion_)
                return;
            // Ended before the messages so that refrescarEstado can start its own operation.
            terminar(false);
            if (f)
                fallaEscritura(*f, *registro, ctg);
            else if (res->datosResponse) {
                registro->hecha(QStringLiteral("Código de operación %1").arg(res->datosResponse->codigoOperacion));
                ctx_.prompts->info(
                    mensajeOperacionCTG(QStringLiteral("Resultado de la anulación de CTG:"), *res->datosResponse),
                    QStringLiteral("Información"));
                // Uses the CTG named in the answer, which comprobarOperacion has already matched
                // to the request.
                refrescarEstado(res->datosResponse->ctg);
            } else {
                // No datosResponse means the service refused it; its errors are joined into the
                // record's text.
                registro->rechazada(res->arrayErrores.join(QStringLiteral("\r\n")));
                ctx_.prompts->error(errorOperacionCTG(QStringLiteral("de la anulación"), *res));
            }
        });
}

void TFAdminCTG::refrescarEstado(qint64 ctg)
{
    // The rows of the grid that show that CTG take the state the agency holds now.
    const int colCTG = int(camposDataAFIP().indexOf(QStringLiteral("ctg")));
    const int colEstado = int(camposDataAFIP().indexOf(QStringLiteral("estado")));
    QList<int> filas;
    for (int i = 0; i < filas_.size(); ++i)
        if (numeroSinPuntos(filas_.rows[i].value(colCTG).toString()) == ctg)
            filas << i;
    // Nothing to refresh when no row shows this CTG or the number is not positive; no ticket or
    // operation is started.
    if (filas.isEmpty() || ctg <= 0)
        return;
    comenzar(QStringLiteral("Consultando CTG..."));
    const int op = operacion_;
    auto res = std::make_shared<ctg::consultarDetalleCTGReturnType>();
    const Config cfg = ctx_.config;
    conTicket(
        [cfg, ctg, res](const ctg::authType &auth) {
            ctg::consultarDetalleCTGRequestType r;
            r.auth = auth;
            r.ctg = ctg;
            *res = revisarTicket(ctg::CTGServicePortType(cfg).consultarDetalleCTG(r));
        },
        [this, op, res, filas, colEstado](const std::optional<FallaCTG> &f) {
            if (op != operacion_)
                return;
            terminar(false);
            // Without an answer the grid keeps what it showed; the operation itself was reported.
            if (f || !res->consultarDetalleCTGDatos)
                return;
            for (int i : filas)
                if (i < filas_.size())
                    filas_.rows[i][colEstado] = res->consultarDetalleCTGDatos->estado;
            mostrarFilas();
        });
}

void TFAdminCTG::cmbProvinciaCloseUp()
{
    const QVariant prov = cmbProvincia_->key();
    // Localities are reloaded only once a province is actually chosen.
    if (!prov.isValid())
        return;
    cmbLocalidad_->setRows(localidadesConCodigo(ctx_.td->db(), prov), QStringLiteral("LocalidadAFIPID"),
                           QStringLiteral("LocalidadNombre"));
}

void TFAdminCTG::butCambiarClick()
{
    if (edtCTGCambiar_->text().trimmed().isEmpty() || edtCPCambiar_->text().trimmed().isEmpty() ||
        !cmbProvincia_->key().isValid() || !cmbLocalidad_->key().isValid() || !cmbCUITDestino_->key().isValid() ||
        !cmbCUITDestinatario_->key().isValid()) {
        ctx_.prompts->info(QStringLiteral("Por favor complete todos los datos para realizar el cambio de Destino y "
                                          "Destinatario a CTG rechazado"));
        return;
    }
    if (!ctx_.prompts->askYesNo(kAtencion, QStringLiteral("¿Confirma el cambio de Destino y Destinatario a CTG "
                                                          "rechazado con los datos ingresados?")))
        return;
    if (!ObtenerAutorizacion())
        return;
    comenzar(QStringLiteral("Enviando cambio de Destino y Destinatario..."));
    // An emptied km box is shown as 0, the value sent.
    if (edtKMCambiar_->text().trimmed().isEmpty())
        edtKMCambiar_->setText(QStringLiteral("0"));
    ctg::cambiarDestinoDestinatarioCTGRechazadoRequestType r;
    r.auth = auth_;
    auto &d = r.datosCambiarDestinoDestinatarioCTGRechazado;
    d.cartaPorte = numeroSinPuntos(edtCPCambiar_->text());
    d.ctg = numeroSinPuntos(edtCTGCambiar_->text());
    d.codigoLocalidadDestino = cmbLocalidad_->key().toInt();
    // CUIT keys lose their dashes: "20-12345678-9" becomes 20123456789.
    d.cuitDestino = cmbCUITDestino_->key().toString().remove(QLatin1Char('-')).toLongLong();
    d.cuitDestinatario = cmbCUITDestinatario_->key().toString().remove(QLatin1Char('-')).toLongLong();
    d.kmARecorrer = edtKMCambiar_->text().toUInt();
    // The record is written before the send, as for a cancellation.
    const auto registro = std::make_shared<ctg::EscrituraCTG>(
        ctx_.td->db(), QStringLiteral("cambiarDestinoDestinatarioCTGRechazado"),
        QStringLiteral("CTG ") + edtCTGCambiar_->text().trimmed(),
        QStringLiteral("Cambio de destino y destinatario del CTG ") + edtCTGCambiar_->text().trimmed() +
            QStringLiteral(", carta de porte ") + edtCPCambiar_->text().trimmed());
    // comenzar already ran above, so this is the counter of this operation.
    const int op = operacion_;
    auto res = std::make_shared<ctg::operacionCTGReturnType>();
    const Config cfg = ctx_.config;
    conTicket(
        [cfg, r, res](const ctg::authType &auth) mutable {
            r.auth = auth;
            *res = revisarTicket(ctg::CTGServicePortType(cfg).cambiarDestinoDestinatarioCTGRechazado(r));
            ctg::comprobarOperacion(*res, r.datosCambiarDestinoDestinatarioCTGRechazado.ctg,
                                    r.datosCambiarDestinoDestinatarioCTGRechazado.cartaPorte);
        },
        [this, op, res, registro, ctg = d.ctg](const std::optional<FallaCTG> &f) {
            if (op != operacion_)
                return;
            terminar(false);
            if (f)
                fallaEscritura(*f, *registro, ctg);
            else if (res->datosResponse) {
                registro->hecha(QStringLiteral("Código de operación %1").arg(res->datosResponse->codigoOperacion));
                ctx_.prompts->info(mensajeOperacionCTG(QStringLiteral("Resultado del cambio de Destino y "
                                                                      "Destintatario a CTG rechazado:"),
                                                       *res->datosResponse),
                                   QStringLiteral("Información"));
                refrescarEstado(res->datosResponse->ctg);
            } else {
                registro->rechazada(res->arrayErrores.join(QStringLiteral("\r\n")));
                ctx_.prompts->error(errorOperacionCTG(QStringLiteral("del cambio de Destino y Destinatario"), *res));
            }
        });
}

void TFAdminCTG::butConstanciaClick()
{
    if (edtCTGConstancia_->text().trimmed().isEmpty()) {
        // A blank number is refused before a ticket is requested.
        ctx_.prompts->warning(
            QStringLiteral("Debe seleccionar una carta de porte con CTG otorgado o ingresar un CTG manualmente."));
        return;
    }
    const QString ctgTexto = edtCTGConstancia_->text().trimmed();
    if (!ObtenerAutorizacion())
        return;
    comenzar(QStringLiteral("Requiriendo Constancia de CTG en PDF..."));
    ctg::consultarConstanciaCTGPDFRequestType r;
    r.auth = auth_;
    r.ctg = numeroSinPuntos(ctgTexto);
    const int op = operacion_;
    auto res = std::make_shared<ctg::consultarConstanciaCTGPDFReturnType>();
    const Config cfg = ctx_.config;
    conTicket(
        [cfg, r, res](const ctg::authType &auth) mutable {
            r.auth = auth;
            *res = revisarTicket(ctg::CTGServicePortType(cfg).consultarConstanciaCTGPDF(r));
        },
        [this, op, res, ctgTexto](const std::optional<FallaCTG> &f) {
            if (op != operacion_)
                return;
            // Ended before saving, so the file dialogs appear with the form enabled again.
            terminar();
            if (f) {
                falla(*f, false);
                return;
            }
            // Any service error is taken as "no certificate"; its own text is not shown.
            if (!res->arrayErrores.isEmpty()) {
                ctx_.prompts->warning(QStringLiteral("No hay constancia para el CTG seleccionado."));
                return;
            }
            // The certificate comes as base64 text; a missing archivo gives an empty file.
            const QByteArray pdf = QByteArray::fromBase64(res->archivo.value_or(QString()).toLatin1());
            FileDialog d;
            d.title = QStringLiteral("Guardar constancia CTG");
            d.filter = QStringLiteral("Archivos PDF (*.pdf)|*.pdf");
            d.defaultExt = QStringLiteral("pdf");
            d.fileName = QStringLiteral("Constancia CTG ") + ctgTexto + QStringLiteral(".pdf");
            const QString archivo = ctx_.prompts->saveFile(d);
            if (archivo.isEmpty())
                return;
            // A separate overwrite question before the file is written.
            if (QFile::exists(archivo) &&
                !ctx_.prompts->askYesNo(QStringLiteral("Confirmar"), QStringLiteral("El archivo \"") + archivo +
                                                                         QStringLiteral("\" ya existe, desea "
                                                                                        "reemplazarlo?")))
                return;
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any existing file untouched.
            QSaveFile out(archivo);
            if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
                ctx_.prompts->error(QStringLiteral("No se pudo guardar el archivo ") + archivo + QStringLiteral("."));
        });
}

void TFAdminCTG::butExportarClick()
{
    // Nothing happens on an empty grid.
    if (!filas_.isEmpty())
        dbgDataAFIP_->ExportarExcel(QStringLiteral("Datos de CTG"), QStringLiteral("Informe de CTG"));
}

void TFAdminCTG::butDetenerClick()
{
    if (!ocupado_)
        return;
    // The running completion will find the counter changed and return. For a write this means its
    // record is left pending and no message is shown.
    ++operacion_;
    terminar();
}

void TFAdminCTG::dbgDataAFIPDblClick()
{
    const int fila = dbgDataAFIP_->currentSourceRow();
    if (fila < 0)
        return;
    // Separators are stripped to fit the digit-only boxes: a CTG "1.234.567" becomes 1234567 and a
    // waybill loses its dashes.
    const QString ctg = filas_.value(fila, QStringLiteral("ctg")).toString().remove(QLatin1Char('.'));
    const QString cp = filas_.value(fila, QStringLiteral("cartaPorte")).toString().remove(QLatin1Char('-'));
    for (QLineEdit *e : {edtCTGAnular_, edtCTG_, edtCTGCambiar_, edtCTGConstancia_})
        e->setText(ctg);
    for (QLineEdit *e : {edtCP_, edtCPCambiar_})
        e->setText(cp);
    edtPatente_->setText(filas_.value(fila, QStringLiteral("patenteVehiculo")).toString());
}

void TFAdminCTG::keyPressEvent(QKeyEvent *e)
{
    // While busy, Escape stops the operation instead of letting QDialog close the dialog.
    if (e->key() == Qt::Key_Escape && ocupado_) {
        butDetenerClick();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFAdminCTG::closeEvent(QCloseEvent *e)
{
    // Closing mid-operation discards the pending completion exactly as Detener does.
    if (ocupado_) {
        ++operacion_;
        terminar();
    }
    QDialog::closeEvent(e);
}

} // namespace tolvex
