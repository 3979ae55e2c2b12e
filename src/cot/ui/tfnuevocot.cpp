/*
 * Implements the COT window. The constructor builds the widget tree; the stored waybill is read
 * only on the first show, when FormShow fills the labels and FormActivate then chooses the mode
 * from the waybill's COT id. With no COT, the options stay editable and "Obtener COT" hands a copy
 * of the data and the chosen options to SolicitudCOT. With a stored COT, the options are restored
 * from the request file that was sent, locked, and the receipt can be reprinted. In diagnostic
 * mode SolicitudCOT appends to traza_, which "Guardar diagnostico" writes to a file.
 */
#include "cot/ui/tfnuevocot.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "cot/ui/tfvistapreviacot.h"
#include "store/td.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

// A grey column header.
QLabel *cabecera(const QString &texto, QWidget *parent)
{
    auto *l = new QLabel(texto, parent);
    l->setAutoFillBackground(true);
    l->setStyleSheet(QStringLiteral("background-color: #c0c0c0;"));
    return l;
}

QLabel *valor(const char *name, QWidget *parent)
{
    // Values can be selected with the mouse so the user can copy a CUIT or number.
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QRadioButton *radio(const char *name, const QString &texto, QWidget *parent)
{
    auto *r = new QRadioButton(texto, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

// A pair Si / No in a box of its own, so each pair is exclusive by itself.
QWidget *parSiNo(QRadioButton *&si, QRadioButton *&no, const char *nameSi, const char *nameNo, QWidget *parent)
{
    // Radio buttons are auto-exclusive among siblings of one parent, so each pair needs its own
    // widget or the three pairs would share one selection.
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    si = radio(nameSi, QStringLiteral("Si"), w);
    no = radio(nameNo, QStringLiteral("No"), w);
    h->addWidget(si);
    h->addWidget(no);
    // The stretch keeps the pair left-aligned in its grid cell.
    h->addStretch(1);
    return w;
}

QGroupBox *grupo(const char *name, const QString &titulo, QWidget *parent)
{
    auto *g = new QGroupBox(titulo, parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

// Compact rows, and room for an 13-character CUIT in the first column.
void compacto(QGridLayout *g)
{
    g->setContentsMargins(6, 2, 6, 4);
    g->setVerticalSpacing(2);
    // Every group calls this, so the CUIT columns start at the same minimum width.
    g->setColumnMinimumWidth(0, 100);
}

} // namespace

// Only widgets are built here; the waybill is read on the first showEvent.
TFNuevoCOT::TFNuevoCOT(AppContext &ctx, qint64 cpid, QWidget *parent) : QDialog(parent), ctx_(ctx), cpid_(cpid)
{
    setObjectName(QStringLiteral("TFNuevoCOT"));
    setWindowTitle(QStringLiteral("Solicitar COT de Carta de Porte"));
    construir();
    setFixedSize(732, 555);
}

void TFNuevoCOT::construir()
{
    auto *lay = new QVBoxLayout(this);
    lay->setSpacing(2);
    lay->setContentsMargins(8, 4, 8, 8);

    // Emisor
    auto *emi = grupo("grpEmisor", QStringLiteral("Emisor"), this);
    auto *ge = new QGridLayout(emi);
    compacto(ge);
    ge->addWidget(cabecera(QStringLiteral(" CUIT"), emi), 0, 0);
    ge->addWidget(cabecera(QStringLiteral(" Razón Social / Nombre y Apellido"), emi), 0, 1);
    ge->addWidget(cabecera(QStringLiteral(" Tenedor"), emi), 0, 2);
    ge->addWidget(lblEmiCUIT = valor("lblEmiCUIT", emi), 1, 0);
    ge->addWidget(lblEmiRazonSocial = valor("lblEmiRazonSocial", emi), 1, 1);
    ge->addWidget(parSiNo(rdEmisorTenedorSI, rdEmisorTenedorNO, "rdEmisorTenedorSI", "rdEmisorTenedorNO", emi), 1, 2);
    ge->setColumnStretch(1, 1);
    lay->addWidget(emi);

    // Producto
    auto *pro = grupo("grpProducto", QStringLiteral("Producto"), this);
    auto *gp = new QGridLayout(pro);
    compacto(gp);
    const QString cp[] = {
        QStringLiteral(" Código"),   QStringLiteral(" Descripción"), QStringLiteral(" Unidad de medida"),
        QStringLiteral(" Cantidad"), QStringLiteral(" Tipo"),        QStringLiteral(" Importe $")};
    for (int i = 0; i < 6; ++i)
        gp->addWidget(cabecera(cp[i], pro), 0, i);
    gp->addWidget(lblProdCodigo = valor("lblProdCodigo", pro), 1, 0);
    gp->addWidget(lblProdDescripcion = valor("lblProdDescripcion", pro), 1, 1);
    gp->addWidget(lblProdUnidad = valor("lblProdUnidad", pro), 1, 2);
    gp->addWidget(lblProdCantidad = valor("lblProdCantidad", pro), 1, 3);
    chkProductoNoTerminado = new QCheckBox(QStringLiteral("No terminado / devolución"), pro);
    chkProductoNoTerminado->setObjectName(QStringLiteral("chkProductoNoTerminado"));
    gp->addWidget(chkProductoNoTerminado, 1, 4);
    // Starts with the same text as the OpcionesCOT default.
    edtImporte = new QLineEdit(QStringLiteral("0,00"), pro);
    edtImporte->setObjectName(QStringLiteral("edtImporte"));
    edtImporte->setAlignment(Qt::AlignRight);
    gp->addWidget(edtImporte, 1, 5);
    gp->setColumnStretch(1, 1);
    // The unit is always shown as kilograms; the quantity comes from the waybill's weight.
    lblProdUnidad->setText(QStringLiteral("Kilogramo(s)"));
    lay->addWidget(pro);

    // Documentación respaldatoria
    auto *doc = grupo("GroupBox1", QStringLiteral("Documentación respaldatoria"), this);
    auto *gd = new QGridLayout(doc);
    compacto(gd);
    gd->addWidget(cabecera(QStringLiteral(" Comprobante"), doc), 0, 0);
    gd->addWidget(cabecera(QStringLiteral(" Fecha emisión"), doc), 0, 1);
    auto *comp = new QWidget(doc);
    auto *hc = new QHBoxLayout(comp);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->addWidget(new QLabel(QStringLiteral("CP "), comp));
    hc->addWidget(lblCPNumero = valor("lblCPNumero", comp));
    lblCPNumero->setMinimumWidth(140);
    hc->addStretch(1);
    gd->addWidget(comp, 1, 0);
    gd->addWidget(lblCPFechaEmision = valor("lblCPFechaEmision", doc), 1, 1);
    gd->addWidget(cabecera(QStringLiteral(" COT"), doc), 0, 2);
    gd->addWidget(lblCOT = valor("lblCOT", doc), 1, 2);
    gd->setColumnStretch(2, 1);
    lay->addWidget(doc);

    // Origen
    auto *ori = grupo("grpOrigen", QStringLiteral("Origen"), this);
    auto *go = new QGridLayout(ori);
    compacto(go);
    const QString co[] = {QStringLiteral(" CUIT"), QStringLiteral(" Razón Social / Nombre y Apellido"),
                          QStringLiteral(" Domicilio"), QStringLiteral(" Localidad"), QStringLiteral(" Provincia")};
    for (int i = 0; i < 5; ++i)
        go->addWidget(cabecera(co[i], ori), 0, i);
    go->addWidget(lblOriCUIT = valor("lblOriCUIT", ori), 1, 0);
    go->addWidget(lblOriRazonSocial = valor("lblOriRazonSocial", ori), 1, 1);
    go->addWidget(lblOriCalle = valor("lblOriCalle", ori), 1, 2);
    go->addWidget(lblOriLocalidad = valor("lblOriLocalidad", ori), 1, 3);
    go->addWidget(lblOriProvincia = valor("lblOriProvincia", ori), 1, 4);
    lay->addWidget(ori);

    // Transporte
    auto *tra = grupo("grpTransporte", QStringLiteral("Transporte"), this);
    auto *gt = new QGridLayout(tra);
    compacto(gt);
    const QString ct[] = {QStringLiteral(" CUIT"), QStringLiteral(" Razón Social / Nombre y Apellido"),
                          QStringLiteral(" Camión"), QStringLiteral(" Acoplado"), QStringLiteral(" Entrega en orígen")};
    for (int i = 0; i < 5; ++i)
        gt->addWidget(cabecera(ct[i], tra), 0, i);
    gt->setColumnMinimumWidth(2, 70);
    gt->setColumnMinimumWidth(3, 70);
    gt->addWidget(lblTraCUIT = valor("lblTraCUIT", tra), 1, 0);
    gt->addWidget(lblTraRazonSocial = valor("lblTraRazonSocial", tra), 1, 1);
    gt->addWidget(lblTraCamion = valor("lblTraCamion", tra), 1, 2);
    gt->addWidget(lblTraAcoplado = valor("lblTraAcoplado", tra), 1, 3);
    gt->addWidget(parSiNo(rdEntregaOrigenSI, rdEntregaOrigenNO, "rdEntregaOrigenSI", "rdEntregaOrigenNO", tra), 1, 4);
    gt->setColumnStretch(1, 1);
    lay->addWidget(tra);

    // Destinatario y Destino
    auto *des = grupo("grpDestino", QStringLiteral("Destinatario y Destino"), this);
    auto *gs = new QGridLayout(des);
    compacto(gs);
    const QString cd[] = {QStringLiteral(" CUIT"), QStringLiteral(" Razón Social / Nombre y Apellido"),
                          QStringLiteral(" Condición"), QStringLiteral(" Tenedor")};
    for (int i = 0; i < 4; ++i)
        gs->addWidget(cabecera(cd[i], des), 0, i);
    gs->addWidget(lblDesCUIT = valor("lblDesCUIT", des), 1, 0);
    gs->addWidget(lblDesRazonSocial = valor("lblDesRazonSocial", des), 1, 1);
    chkConsumidorFinal = new QCheckBox(QStringLiteral("Consumidor final"), des);
    chkConsumidorFinal->setObjectName(QStringLiteral("chkConsumidorFinal"));
    gs->addWidget(chkConsumidorFinal, 1, 2);
    gs->addWidget(parSiNo(rdDestinatarioTenedorSI, rdDestinatarioTenedorNO, "rdDestinatarioTenedorSI",
                          "rdDestinatarioTenedorNO", des),
                  1, 3);
    // Second header row at grid row 2, with its values in row 3 under it.
    const QString cd2[] = {QStringLiteral(" Domicilio"), QStringLiteral(" Localidad"), QStringLiteral(" Provincia")};
    for (int i = 0; i < 3; ++i)
        gs->addWidget(cabecera(cd2[i], des), 2, i);
    gs->addWidget(lblDesCalle = valor("lblDesCalle", des), 3, 0);
    gs->addWidget(lblDesLocalidad = valor("lblDesLocalidad", des), 3, 1);
    gs->addWidget(lblDesProvincia = valor("lblDesProvincia", des), 3, 2);
    gs->setColumnStretch(1, 1);
    lay->addWidget(des);

    lay->addStretch(1);
    auto *botones = new QHBoxLayout;
    botones->setContentsMargins(0, 6, 0, 0);
    // autoDefault is off so Enter in the amount field does not press a button; a null fn leaves
    // the connection to the caller.
    auto boton = [&](const char *name, const QString &texto, void (TFNuevoCOT::*fn)()) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        if (fn)
            connectAction(b, &QPushButton::clicked, this, ctx_.prompts, [this, fn] { (this->*fn)(); });
        botones->addWidget(b);
        return b;
    };
    butDiag = boton("butDiag", QStringLiteral("Guardar diagnostico"), &TFNuevoCOT::butDiagClick);
    botones->addStretch(1);
    butImprimir = boton("butImprimir", QStringLiteral("Imprimir comprobante"), &TFNuevoCOT::butImprimirClick);
    butCot = boton("butCot", QStringLiteral("Obtener COT"), &TFNuevoCOT::butCotClick);
    butSalir = boton("butSalir", QStringLiteral("Salir"), nullptr);
    // Closing rejects the dialog, which ends exec in abrirCOT.
    connect(butSalir, &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(botones);
    // Hidden until FormShow knows whether diagnostic mode is on.
    butDiag->hide();

    // Defaults and coupling: a consumer-final recipient is never marked as holder.
    rdEmisorTenedorSI->setChecked(true);
    rdEntregaOrigenNO->setChecked(true);
    rdDestinatarioTenedorSI->setChecked(true);
    // Coupling reacts to clicked, not toggled, so the options FormActivate restores with
    // setChecked are left as they were sent.
    connectAction(chkConsumidorFinal, &QCheckBox::clicked, this, ctx_.prompts, &TFNuevoCOT::chkConsumidorFinalClick);
    connectAction(rdDestinatarioTenedorSI, &QRadioButton::clicked, this, ctx_.prompts,
                  &TFNuevoCOT::rdDestinatarioTenedorSIClick);
}

void TFNuevoCOT::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The waybill is read and the mode chosen only on the first show, not when the window is shown
    // again.
    if (mostrado_)
        return;
    mostrado_ = true;
    // FormShow must run first, because FormActivate reads datos_.CPCOTID, which FormShow loads.
    runAction(ctx_.prompts, [this] {
        FormShow();
        FormActivate();
    });
    // Sizes the layout again after the labels got their texts.
    layout()->activate();
}

void TFNuevoCOT::FormShow()
{
    // 1. Diagnostic mode follows the web-service tracing switch; the trace starts empty.
    diagnostico_ = ctx_.trazaWS;
    traza_.clear();
    butDiag->setVisible(diagnostico_);
    // 2.
    datos_ = leerDatosCOT(ctx_.td->db(), cpid_);
    const DatosCOT &d = datos_;
    lblEmiCUIT->setText(d.EmisorCUIT);
    lblEmiRazonSocial->setText(d.Emisor);
    lblProdCodigo->setText(d.GranoARBAID);
    lblProdDescripcion->setText(d.Grano);
    // The weight is shown without decimals.
    lblProdCantidad->setText(QString::number(d.CPPeso, 'f', 0));
    lblCPNumero->setText(d.CPNumero);
    // An invalid load date leaves the field blank instead of showing an invalid date's text.
    lblCPFechaEmision->setText(d.CPCarga.isValid() ? d.CPCarga.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    lblOriCUIT->setText(d.EmisorCUIT);
    lblOriRazonSocial->setText(d.Emisor);
    lblOriCalle->setText(d.OrigenDireccion);
    lblOriLocalidad->setText(d.OrigenLocalidad);
    lblOriProvincia->setText(d.OrigenProvincia);
    lblTraCUIT->setText(d.TransportistaCUIT);
    lblTraRazonSocial->setText(d.Transportista);
    lblTraCamion->setText(d.CPCamion);
    lblTraAcoplado->setText(d.CPAcoplado);
    lblDesCUIT->setText(d.DestinatarioCUIT);
    lblDesRazonSocial->setText(d.Destinatario);
    lblDesCalle->setText(d.DestinoDireccion);
    lblDesLocalidad->setText(d.DestinoLocalidad);
    lblDesProvincia->setText(d.DestinoProvincia);
    // Nothing can be requested for a waybill that was not found.
    if (!d.encontrada)
        butCot->setEnabled(false);
}

void TFNuevoCOT::FormActivate()
{
    // 3. No COT yet: the request mode.
    if (datos_.CPCOTID <= 0) {
        butImprimir->hide();
        return;
    }
    // 4-5. Granted: the options as they were sent, nothing to change.
    registro_ = leerRegistroCOT(ctx_.td->db(), datos_.CPCOTID);
    if (registro_) {
        // When the request file cannot be read back, the window defaults stay, but still locked.
        if (const auto o = opcionesDesdeArchivoCOT(registro_->archivo)) {
            chkConsumidorFinal->setChecked(o->consumidorFinal);
            (o->destinatarioTenedor ? rdDestinatarioTenedorSI : rdDestinatarioTenedorNO)->setChecked(true);
            (o->entregaOrigen ? rdEntregaOrigenSI : rdEntregaOrigenNO)->setChecked(true);
            (o->emisorTenedor ? rdEmisorTenedorSI : rdEmisorTenedorNO)->setChecked(true);
            chkProductoNoTerminado->setChecked(o->productoNoTerminado);
            edtImporte->setText(o->importe);
        }
    }
    // With a COT id but no readable record the window ends with everything locked and no print
    // button.
    if (registro_)
        lblCOT->setText(registro_->cot);
    habilitarOpciones(false);
    butCot->setEnabled(false);
    butImprimir->setVisible(bool(registro_));
}

void TFNuevoCOT::habilitarOpciones(bool on)
{
    // The same nine controls opciones() reads.
    for (QWidget *w : std::initializer_list<QWidget *>{chkConsumidorFinal, rdEmisorTenedorSI, rdEmisorTenedorNO,
                                                       rdEntregaOrigenSI, rdEntregaOrigenNO, rdDestinatarioTenedorSI,
                                                       rdDestinatarioTenedorNO, chkProductoNoTerminado, edtImporte})
        w->setEnabled(on);
}

OpcionesCOT TFNuevoCOT::opciones() const
{
    OpcionesCOT o;
    o.consumidorFinal = chkConsumidorFinal->isChecked();
    // Each option is read from its Si button; the pair is exclusive and starts with one checked,
    // so an unchecked Si means No.
    o.emisorTenedor = rdEmisorTenedorSI->isChecked();
    o.destinatarioTenedor = rdDestinatarioTenedorSI->isChecked();
    o.entregaOrigen = rdEntregaOrigenSI->isChecked();
    o.productoNoTerminado = chkProductoNoTerminado->isChecked();
    // Passed as typed; SolicitudCOT reads the number.
    o.importe = edtImporte->text();
    return o;
}

// Runs on checking and on unchecking alike, so each click on the box sets the holder to No.
void TFNuevoCOT::chkConsumidorFinalClick() { rdDestinatarioTenedorNO->setChecked(true); }

// Choosing holder Si clears consumer-final, since a consumer-final recipient cannot be holder.
void TFNuevoCOT::rdDestinatarioTenedorSIClick() { chkConsumidorFinal->setChecked(false); }

void TFNuevoCOT::butCotClick()
{
    // The trace list is passed only in diagnostic mode; SolicitudCOT appends to traza_, which
    // butDiagClick saves.
    SolicitudCOT s(ctx_, diagnostico_ ? &traza_ : nullptr);
    // The labels show what is sent: the recipient's CUIT and name are read from them.
    DatosCOT d = datos_;
    d.DestinatarioCUIT = lblDesCUIT->text();
    d.Destinatario = lblDesRazonSocial->text();
    const ResultadoCOT r = s.butCotClick(d, opciones());
    // SolicitudCOT has already shown its messages; every other state leaves the window as it was.
    if (r.estado != ResultadoCOT::Estado::Otorgado)
        return;
    // The same waybill cannot be requested again from this window after a grant.
    butCot->setEnabled(false);
    lblCOT->setText(r.comprobante.COT);
    if (ctx_.prompts->askYesNo(QStringLiteral("Atencion"), QStringLiteral("¿Desea imprimir comprobante?"),
                               Icon::Question))
        mostrarComprobante(r.comprobante);
}

void TFNuevoCOT::butImprimirClick()
{
    // Without a stored record there is nothing to reprint.
    if (!registro_)
        return;
    // The receipt is rebuilt from the stored record rather than from the labels.
    mostrarComprobante(
        valoresFrCOTReimpresion(datos_.CPNumero, registro_->comprobante, registro_->hash, registro_->cot));
}

void TFNuevoCOT::mostrarComprobante(const ValoresFrCOT &v)
{
    // When the hook is set it receives the values instead of the modal preview.
    if (vistaPrevia) {
        vistaPrevia(v);
        return;
    }
    TFVistaPreviaCOT dlg(ctx_, v, this);
    dlg.exec();
}

void TFNuevoCOT::butDiagClick()
{
    FileDialog d;
    d.title = QStringLiteral("Guardar diagnostico");
    d.filter = QStringLiteral("Archivo de texto|*.txt");
    d.defaultExt = QStringLiteral("txt");
    d.fileName = QStringLiteral("diagnostico");
    const QString ruta = ctx_.prompts->saveFile(d);
    if (ruta.isEmpty())
        return; // cancelled: nothing written
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile f(ruta);
    // Trace lines joined by LF and written as UTF-8, with a final newline.
    const QByteArray bytes = traza_.join(QLatin1Char('\n')).toUtf8() + '\n';
    // A failed open, short write or failed commit all give the same single error.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        ctx_.prompts->error(QStringLiteral("No se pudo escribir el archivo %1.").arg(ruta));
}

} // namespace tolvex
