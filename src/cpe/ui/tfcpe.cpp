/*
 * Builds the form for issuing a new CPE for a chosen holder: a header with holder and branch, then
 * origin, the parties, load, destination and trip, plus labels that show the result. Handlers
 * wired in the constructor keep fields in step: branch and freight payer follow the holder, origin
 * plant the procedencia, destination plant the place, and plates the driver. butEmitirClick
 * gathers everything through solicitud() and checks it. It then takes the agency's next order
 * number, confirms with the user, authorizes through GestorCPE and opens the PDF of the stored
 * CPE.
 */
#include "cpe/ui/tfcpe.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "cpe/cpedesdecp.h"
#include "cpe/cpegestion.h"
#include "cpe/cpexml.h"
#include "cpe/ui/controlescpe.h"
#include "cpe/ui/pdfcpe.h"
#include "cpe/ui/tfcambiocpe.h"
#include "store/td.h"
#include "tables/mainstore.h"
#include "tables/partes.h"
#include "tables/verificacuit.h"
#include "widgets/lookupcombo.h"
#include "widgets/mayusculas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tolvex
{

using namespace cpe;

namespace
{

using formcpe::control;
using formcpe::numero;
using formcpe::opcional;

// A CUIT field: 13 characters fit the dashed form shown as placeholder.
QLineEdit *cuitBox(QWidget *parent, const char *name)
{
    auto *e = control<QLineEdit>(parent, name);
    e->setMaxLength(13);
    e->setPlaceholderText(QStringLiteral("99-99999999-9"));
    return e;
}

// The parts of the waybill editor the CPE uses, in the order shown.
const Parte kPartesCPE[] = {Parte::Intermediario, Parte::RemitenteComercial, Parte::Mercado,
                            Parte::Corredor,      Parte::CorredorVendedor,   Parte::Representante,
                            Parte::Destino,       Parte::Destinatario,       Parte::Transportista,
                            Parte::Chofer,        Parte::IntermediarioFlete};

} // namespace

TFCPE::TFCPE(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TFCPE"));
    setWindowTitle(QStringLiteral("Carta de Porte Electrónica"));
    Db &db = ctx_.td->db();

    cmbTitular = control<QComboBox>(this, "cmbTitular");
    edtSucursal = numero(this, "edtSucursal", 99999);
    lblNumero = control<QLabel>(this, "lblNumero");
    butNumero = new QPushButton(QStringLiteral("Próximo número"), this);
    butNumero->setObjectName(QStringLiteral("butNumero"));
    butNumero->setAutoDefault(false);
    auto *cabecera = new QGroupBox(QStringLiteral("Titular"), this);
    auto *lcab = new QHBoxLayout(cabecera);
    lcab->addWidget(cmbTitular, 1);
    lcab->addWidget(new QLabel(QStringLiteral("Sucursal"), cabecera));
    lcab->addWidget(edtSucursal);
    lcab->addWidget(butNumero);
    lcab->addWidget(lblNumero);

    // Origin: a producer's field or an operator's plant.
    rbtCampo = new QRadioButton(QStringLiteral("Campo (productor)"), this);
    rbtCampo->setObjectName(QStringLiteral("rbtCampo"));
    rbtPlanta = new QRadioButton(QStringLiteral("Planta (operador)"), this);
    rbtPlanta->setObjectName(QStringLiteral("rbtPlanta"));
    // Campo starts checked; procedenciaElegida switches it to Planta when the chosen procedencia
    // has a plant number.
    rbtCampo->setChecked(true);
    cmbProcedencia = control<LookupCombo>(this, "cmbProcedencia");
    cmbProcedencia->setRows(db.query(QStringLiteral("SELECT ProcedenciaID, ProcedenciaDireccion FROM Procedencias "
                                                    "ORDER BY ProcedenciaDireccion")),
                            QStringLiteral("ProcedenciaID"), QStringLiteral("ProcedenciaDireccion"));
    edtPlantaOrigen = numero(this, "edtPlantaOrigen", 999999);
    // The producer's CUIT box is read only when this box is checked (see solicitud).
    chkRetiroProductor = new QCheckBox(QStringLiteral("Retiro del productor"), this);
    chkRetiroProductor->setObjectName(QStringLiteral("chkRetiroProductor"));
    edtCUITProductor = cuitBox(this, "edtCUITProductor");
    auto *origen = new QGroupBox(QStringLiteral("Procedencia"), this);
    auto *lor = new QFormLayout(origen);
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(rbtCampo);
    tipo->addWidget(rbtPlanta);
    lor->addRow(QStringLiteral("Origen"), tipo);
    lor->addRow(QStringLiteral("Procedencia"), cmbProcedencia);
    lor->addRow(QStringLiteral("Planta N°"), edtPlantaOrigen);
    auto *retiro = new QHBoxLayout;
    retiro->addWidget(chkRetiroProductor);
    retiro->addWidget(edtCUITProductor);
    lor->addRow(QString(), retiro);

    // The parties, with the editor's tables and names.
    auto *intervinientes = new QGroupBox(QStringLiteral("Intervinientes"), this);
    auto *lin = new QFormLayout(intervinientes);
    // Each part's list is stored in partes_ under its columnaCP name. The rest of the class finds
    // lists by those strings (CPChoferID, CPRemitenteID and so on), so they must match defParte.
    // The three CUIT boxes with no table are inserted right after the party they follow.
    for (Parte p : kPartesCPE) {
        const DefParte &d = defParte(p);
        auto *c = new LookupCombo(this);
        cargarListaParte(c, db, p);
        partes_.insert(QLatin1String(d.columnaCP), c);
        lin->addRow(QString::fromUtf8(d.tipo), c);
        if (p == Parte::RemitenteComercial) {
            edtCUITRemitenteVentaSecundaria2 = cuitBox(this, "edtCUITRemitenteVentaSecundaria2");
            lin->addRow(QStringLiteral("Remitente Comercial venta secundaria 2 (CUIT)"),
                        edtCUITRemitenteVentaSecundaria2);
        }
        if (p == Parte::Representante) {
            edtCUITRecibidor = cuitBox(this, "edtCUITRecibidor");
            lin->addRow(QStringLiteral("Representante recibidor (CUIT)"), edtCUITRecibidor);
        }
        if (p == Parte::Chofer) {
            // This box is created here, so cargarTitular, which fills it, must run after the loop.
            edtCUITPagadorFlete = cuitBox(this, "edtCUITPagadorFlete");
            lin->addRow(QStringLiteral("Pagador del flete (CUIT)"), edtCUITPagadorFlete);
        }
    }

    // Load, destination and trip.
    cmbGrano = control<LookupCombo>(this, "cmbGrano");
    cmbGrano->setRows(
        db.query(QStringLiteral("SELECT GranoID, GranoNombre FROM Granos WHERE coalesce(GranoOcultar,0)=0 "
                                "ORDER BY GranoNombre")),
        QStringLiteral("GranoID"), QStringLiteral("GranoNombre"));
    cmbGrano->setCurrentIndex(-1);
    edtCosecha = control<QLineEdit>(this, "edtCosecha");
    // The harvest is proposed from today's date by MainStore::cosechaPropuesta.
    edtCosecha->setText(MainStore::cosechaPropuesta(QDate::currentDate()));
    edtBruto = numero(this, "edtBruto", 88000);
    edtTara = numero(this, "edtTara", 88000);
    cmbLugarDestino = control<LookupCombo>(this, "cmbLugarDestino");
    cmbLugarDestino->setRows(db.query(QStringLiteral("SELECT LugarDestinoID, LugarDestinoNombre FROM LugaresDestino "
                                                     "ORDER BY LugarDestinoNombre")),
                             QStringLiteral("LugarDestinoID"), QStringLiteral("LugarDestinoNombre"));
    cmbLugarDestino->setCurrentIndex(-1);
    // Both lists start with nothing selected, so no origin or destination is assumed until the
    // user picks one.
    cmbProcedencia->setCurrentIndex(-1);
    edtPlantaDestino = numero(this, "edtPlantaDestino", 999999);
    edtCamion = control<QLineEdit>(this, "edtCamion");
    edtAcoplado = control<QLineEdit>(this, "edtAcoplado");
    for (QLineEdit *e : {edtCamion, edtAcoplado}) {
        e->setMaxLength(7);
        enMayusculas(e);
    }
    dtpPartida = control<QDateTimeEdit>(this, "dtpPartida");
    dtpPartida->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    dtpPartida->setDateTime(QDateTime::currentDateTime());
    edtKm = numero(this, "edtKm", 99999);
    edtTurno = control<QLineEdit>(this, "edtTurno");
    edtTurno->setMaxLength(30);
    chkFumigada = new QCheckBox(QStringLiteral("Mercadería fumigada"), this);
    chkFumigada->setObjectName(QStringLiteral("chkFumigada"));
    memObservaciones = control<QPlainTextEdit>(this, "memObservaciones");
    memObservaciones->setFixedHeight(50);
    auto *carga = new QGroupBox(QStringLiteral("Carga, destino y transporte"), this);
    auto *lca = new QFormLayout(carga);
    lca->addRow(QStringLiteral("Grano"), cmbGrano);
    lca->addRow(QStringLiteral("Cosecha"), edtCosecha);
    lca->addRow(QStringLiteral("Peso bruto (kg)"), edtBruto);
    lca->addRow(QStringLiteral("Tara (kg)"), edtTara);
    lca->addRow(QStringLiteral("Lugar de destino"), cmbLugarDestino);
    lca->addRow(QStringLiteral("Planta de destino N°"), edtPlantaDestino);
    lca->addRow(QStringLiteral("Patente camión"), edtCamion);
    lca->addRow(QStringLiteral("Patente acoplado"), edtAcoplado);
    lca->addRow(QStringLiteral("Partida"), dtpPartida);
    lca->addRow(QStringLiteral("Km a recorrer"), edtKm);
    lca->addRow(QStringLiteral("Turno"), edtTurno);
    lca->addRow(QString(), chkFumigada);
    lca->addRow(QStringLiteral("Observaciones"), memObservaciones);

    lblCTG = control<QLabel>(this, "lblCTG");
    lblEstado = control<QLabel>(this, "lblEstado");
    lblVencimiento = control<QLabel>(this, "lblVencimiento");
    butEmitir = new QPushButton(QStringLiteral("Emitir"), this);
    butEmitir->setObjectName(QStringLiteral("butEmitir"));
    butEmitir->setAutoDefault(false);
    butCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    butCerrar->setObjectName(QStringLiteral("butCerrar"));
    butCerrar->setAutoDefault(false);
    auto *pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("CTG:"), this));
    pie->addWidget(lblCTG);
    pie->addWidget(new QLabel(QStringLiteral("Estado:"), this));
    pie->addWidget(lblEstado);
    pie->addWidget(new QLabel(QStringLiteral("Vence:"), this));
    pie->addWidget(lblVencimiento);
    pie->addStretch(1);
    pie->addWidget(butEmitir);
    pie->addWidget(butCerrar);

    auto *cuerpo = new QGridLayout;
    cuerpo->addWidget(origen, 0, 0);
    cuerpo->addWidget(intervinientes, 1, 0);
    // Load and trip span both rows of the right column, beside origin above parties on the left.
    cuerpo->addWidget(carga, 0, 1, 2, 1);
    auto *v = new QVBoxLayout(this);
    v->addWidget(cabecera);
    v->addLayout(cuerpo, 1);
    v->addLayout(pie);

    // activated fires only on the user's choice, so the addItem calls below do not run
    // cargarTitular; it is called once directly at the end.
    connectAction(cmbTitular, &QComboBox::activated, this, ctx_.prompts, [this] { cargarTitular(); });
    connectAction(cmbProcedencia, &LookupCombo::closeUp, this, ctx_.prompts, [this] { procedenciaElegida(); });
    connectAction(cmbLugarDestino, &LookupCombo::closeUp, this, ctx_.prompts, [this] { lugarElegido(); });
    // The driver list is looked up by its partes_ key, which must be CPChoferID as set from
    // defParte.
    connectAction(partes_.value(QStringLiteral("CPChoferID")), &LookupCombo::closeUp, this, ctx_.prompts,
                  [this] { choferElegido(); });
    connectAction(butNumero, &QPushButton::clicked, this, ctx_.prompts, [this] { butNumeroClick(); });
    connectAction(butEmitir, &QPushButton::clicked, this, ctx_.prompts, [this] { butEmitirClick(); });
    connect(butCerrar, &QPushButton::clicked, this, &QDialog::reject);

    const Rows t =
        db.query(QStringLiteral("SELECT TitularID, TitularNombre, TitularCUIT FROM Titulares ORDER BY TitularNombre"));
    // Each entry shows "name (CUIT)" with the holder id as data.
    for (const QVariantList &r : t.rows)
        cmbTitular->addItem(r.value(1).toString() + QStringLiteral(" (") + r.value(2).toString() + QLatin1Char(')'),
                            r.value(0));
    // Preselects the holder in ctx_.nTitular, or the first entry when it is not listed; with no
    // holders at all the combo stays empty and titular() returns -1.
    const int i = cmbTitular->findData(QVariant(ctx_.nTitular));
    cmbTitular->setCurrentIndex(i >= 0 ? i : 0);
    cargarTitular();
}

qint64 TFCPE::titular() const
{
    // -1 when no holder is selected; each handler that needs a holder checks this first.
    return cmbTitular->currentData().isValid() ? cmbTitular->currentData().toLongLong() : -1;
}

void TFCPE::cargarTitular()
{
    // The shown number belongs to the previous holder, so it is cleared before anything else.
    lblNumero->clear();
    if (titular() < 0)
        return;
    const Rows r = ctx_.td->db().query(
        QStringLiteral("SELECT TitularCUIT, TitularCPESucursal FROM Titulares WHERE TitularID=?"), {titular()});
    if (r.isEmpty())
        return;
    // A NULL branch in Titulares proposes branch 1.
    edtSucursal->setValue(r.rows[0][1].isNull() ? 1 : r.rows[0][1].toInt());
    // The window proposes the holder as freight payer; the paper form's payer list has no CUIT.
    edtCUITPagadorFlete->setText(r.rows[0][0].toString());
}

void TFCPE::procedenciaElegida()
{
    const QVariant id = cmbProcedencia->key();
    if (!id.isValid())
        return;
    const int planta =
        ctx_.td->db()
            .scalar(QStringLiteral("SELECT ProcedenciaPlanta FROM Procedencias WHERE ProcedenciaID=?"), {id})
            .toInt();
    // Example: ProcedenciaPlanta NULL or 0 reads as 0, sets plant 0 and checks Campo; 1234 sets
    // 1234 and checks Planta.
    edtPlantaOrigen->setValue(planta > 0 ? planta : 0);
    (planta > 0 ? rbtPlanta : rbtCampo)->setChecked(true);
}

void TFCPE::lugarElegido()
{
    const QVariant id = cmbLugarDestino->key();
    // Only a picked place changes the plant; choosing nothing leaves what was typed.
    if (id.isValid())
        edtPlantaDestino->setValue(formcpe::plantaLugarDestino(ctx_.td->db(), id));
}

void TFCPE::choferElegido()
{
    formcpe::patentesDelChofer(ctx_.td->db(), partes_.value(QStringLiteral("CPChoferID"))->key(), edtCamion,
                               edtAcoplado);
}

AutorizarAutomotorSolicitud TFCPE::solicitud() const
{
    Db &db = ctx_.td->db();
    AutorizarAutomotorSolicitud s;
    const QString cuitTitular =
        db.scalar(QStringLiteral("SELECT TitularCUIT FROM Titulares WHERE TitularID=?"), {titular()}).toString();
    // The requester is the holder's CUIT read from Titulares, and the branch is the one typed.
    s.cabecera.cuitSolicitante = cuitNumero(cuitTitular);
    s.cabecera.sucursal = edtSucursal->value();
    // -1 marks an empty list; cuitDe passes that id with the part's table, CUIT column and id
    // column to cuitParte.
    const auto clave = [](const LookupCombo *c) { return c->key().isValid() ? c->key().toLongLong() : -1LL; };
    const auto cuitDe = [&](Parte p) {
        const DefParte &d = defParte(p);
        return cuitParte(db, d.tabla, d.cuit, d.id, clave(partes_.value(QLatin1String(d.columnaCP))));
    };

    // origenDesdeProcedencia fills s.origen, but only its province and locality codes are kept,
    // taken from whichever of operador or productor it set, or 0. s.origen is then rebuilt from
    // the radio buttons. Example: an operator origin at province 2, locality 15 with Campo checked
    // becomes productor {2, 15} and the typed plant is ignored.
    origenDesdeProcedencia(db, clave(cmbProcedencia), s);
    const int prov = s.origen.operador ? s.origen.operador->codProvincia
                                       : (s.origen.productor ? s.origen.productor->codProvincia : 0);
    const int loc = s.origen.operador ? s.origen.operador->codLocalidad
                                      : (s.origen.productor ? s.origen.productor->codLocalidad : 0);
    s.origen = {};
    // With no procedencia chosen the origin stays empty.
    if (clave(cmbProcedencia) >= 0) {
        if (rbtPlanta->isChecked())
            s.origen.operador = OrigenOperador{prov, loc, edtPlantaOrigen->value()};
        else
            s.origen.productor = OrigenProductor{prov, loc, {}};
    }
    // The field-requester flag is the opposite of the Planta radio, so it follows the radio even
    // without a procedencia.
    s.esSolicitanteCampo = !rbtPlanta->isChecked();
    s.correspondeRetiroProductor = chkRetiroProductor->isChecked();
    // The producer's CUIT is used only when the pickup box is checked; the typed text is otherwise
    // ignored.
    if (s.correspondeRetiroProductor)
        s.retiroProductor = RetiroProductor{cuitNumero(edtCUITProductor->text())};

    Intervinientes i;
    // Venta primaria comes from the Intermediario list and venta secundaria from Remitente
    // Comercial; the two typed CUITs go through cuitNumero.
    i.cuitRemitenteComercialVentaPrimaria = opcional(cuitDe(Parte::Intermediario));
    i.cuitRemitenteComercialVentaSecundaria = opcional(cuitDe(Parte::RemitenteComercial));
    i.cuitRemitenteComercialVentaSecundaria2 = opcional(cuitNumero(edtCUITRemitenteVentaSecundaria2->text()));
    i.cuitMercadoATermino = opcional(cuitDe(Parte::Mercado));
    i.cuitCorredorVentaPrimaria = opcional(cuitDe(Parte::Corredor));
    i.cuitCorredorVentaSecundaria = opcional(cuitDe(Parte::CorredorVendedor));
    i.cuitRepresentanteEntregador = opcional(cuitDe(Parte::Representante));
    i.cuitRepresentanteRecibidor = opcional(cuitNumero(edtCUITRecibidor->text()));
    // When i.vacio() reports no party, s.intervinientes is left unset.
    if (!i.vacio())
        s.intervinientes = i;

    // The agency's grain code comes from Granos.GranoAFIPID of the picked grain; with none picked
    // the id passed is -1.
    s.datosCarga.codGrano =
        db.scalar(QStringLiteral("SELECT GranoAFIPID FROM Granos WHERE GranoID=?"), {clave(cmbGrano)}).toInt();
    s.datosCarga.cosecha = cosechaCPE(edtCosecha->text());
    s.datosCarga.pesoBruto = edtBruto->value();
    s.datosCarga.pesoTara = edtTara->value();

    s.destino.cuit = cuitDe(Parte::Destino);
    // destinoDesdeLugar fills s.destino from the picked place after the CUIT is set; the lines
    // below then set planta and esDestinoCampo from the typed number, whatever the place gave.
    destinoDesdeLugar(db, clave(cmbLugarDestino), s);
    const int plantaDestino = edtPlantaDestino->value();
    // Example: plant 0 leaves planta empty and marks a field destination; 5678 sets planta 5678
    // and esDestinoCampo false.
    s.destino.planta = plantaDestino > 0 ? std::optional<qint32>(plantaDestino) : std::nullopt;
    s.destino.esDestinoCampo = plantaDestino <= 0;
    s.destinatario.cuit = cuitDe(Parte::Destinatario);

    TransporteAutomotorSolicitud &t = s.transporte;
    t.cuitTransportista = cuitDe(Parte::Transportista);
    for (const QLineEdit *e : {edtCamion, edtAcoplado}) {
        // Spaces are removed and letters upper-cased, e.g. "ab 123 cd" becomes AB123CD; an empty
        // field adds no domain, so a truck with no trailer lists one.
        const QString d = e->text().remove(QLatin1Char(' ')).toUpper();
        if (!d.isEmpty())
            t.dominio << d;
    }
    QDateTime partida = dtpPartida->dateTime();
    // The typed wall-clock time is kept and marked as UTC-3, so 08:30 typed stays 08:30-03:00
    // whatever the computer's time zone.
    partida.setOffsetFromUtc(-3 * 3600);
    t.fechaHoraPartida = partida;
    t.kmRecorrer = edtKm->value();
    // A turn is set only when non-blank, and trimmed.
    if (!edtTurno->text().trimmed().isEmpty())
        t.codigoTurno = edtTurno->text().trimmed();
    t.cuitChofer = cuitDe(Parte::Chofer);
    // The freight payer comes from the typed CUIT box, which cargarTitular prefills with the
    // holder's CUIT.
    t.cuitPagadorFlete = cuitNumero(edtCUITPagadorFlete->text());
    t.cuitIntermediarioFlete = opcional(cuitDe(Parte::IntermediarioFlete));
    t.mercaderiaFumigada = chkFumigada->isChecked();
    const QString obs = memObservaciones->toPlainText().trimmed();
    if (!obs.isEmpty())
        s.observaciones = obs;
    return s;
}

void TFCPE::butNumeroClick()
{
    if (titular() < 0)
        return;
    try {
        BusyCursor espera(*ctx_.prompts);
        GestorCPE g(ctx_, titular());
        // Shows the agency's last order number for the branch plus one, e.g. last 41 gives 42; it
        // is only a preview, since butEmitirClick asks again before issuing.
        lblNumero->setText(numeroCPE(edtSucursal->value(), g.ultimoNroOrden(edtSucursal->value()) + 1));
    } catch (const Cancelado &) {
    } catch (const Error &e) {
        ctx_.prompts->warning(e.message());
    }
}

void TFCPE::butEmitirClick()
{
    if (titular() < 0) {
        ctx_.prompts->warning(QStringLiteral("Seleccione el titular."));
        return;
    }
    AutorizarAutomotorSolicitud s = solicitud();
    s.cabecera.nroOrden = 1; // the agency's next number is asked for below
    // faltantes checks the request. The two optional typed CUITs are added when text was entered
    // but cuitNumero reads it as 0.
    QStringList falta = faltantes(s);
    for (const QLineEdit *e : {edtCUITRemitenteVentaSecundaria2, edtCUITRecibidor})
        if (!e->text().trimmed().isEmpty() && cuitNumero(e->text()) == 0)
            falta << (e == edtCUITRecibidor ? QStringLiteral("CUIT del representante recibidor")
                                            : QStringLiteral("CUIT del remitente comercial venta secundaria 2"));
    if (!falta.isEmpty()) {
        // Items are joined with CR-LF and a dash, one per line after the heading.
        ctx_.prompts->warning(QStringLiteral("Faltan datos para emitir la Carta de Porte Electrónica:\r\n- ") +
                              falta.join(QStringLiteral("\r\n- ")));
        return;
    }
    // The local ids of the chosen lists are passed to autorizar with the request; -1 marks an
    // empty list.
    ReferenciasCPE refs;
    const auto clave = [](const LookupCombo *c) { return c->key().isValid() ? c->key().toLongLong() : -1LL; };
    refs.granoID = clave(cmbGrano);
    refs.cosecha = edtCosecha->text().trimmed();
    refs.procedenciaID = clave(cmbProcedencia);
    refs.lugarDestinoID = clave(cmbLugarDestino);
    refs.intermediarioID = clave(partes_.value(QStringLiteral("CPIntermediarioID")));
    refs.remitenteID = clave(partes_.value(QStringLiteral("CPRemitenteID")));
    refs.mercadoID = clave(partes_.value(QStringLiteral("CPMercadoID")));
    refs.corredorID = clave(partes_.value(QStringLiteral("CPCorredorID")));
    refs.corredorVendedorID = clave(partes_.value(QStringLiteral("CPCorredorVendedorID")));
    refs.representanteID = clave(partes_.value(QStringLiteral("CPRepresentanteID")));
    refs.destinatarioID = clave(partes_.value(QStringLiteral("CPDestinatarioID")));
    refs.destinoID = clave(partes_.value(QStringLiteral("CPDestinoID")));
    refs.transportistaID = clave(partes_.value(QStringLiteral("CPTransportistaID")));
    refs.choferID = clave(partes_.value(QStringLiteral("CPChoferID")));
    refs.intermediarioFleteID = clave(partes_.value(QStringLiteral("CPIntermediarioFleteID")));

    try {
        GestorCPE g(ctx_, titular());
        // Pending CPEs of the branch are checked before the number is asked for.
        g.comprobarSinPendientes(s.cabecera.sucursal);
        {
            BusyCursor espera(*ctx_.prompts);
            // The number is taken right before confirming, so the question shows the one the
            // request will carry.
            s.cabecera.nroOrden = g.ultimoNroOrden(s.cabecera.sucursal) + 1;
        }
        const QString n = numeroCPE(s.cabecera.sucursal, s.cabecera.nroOrden);
        lblNumero->setText(n);
        // Declining returns with the number still shown and nothing issued.
        if (!ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                    QStringLiteral("¿Confirma la emisión de la Carta de Porte Electrónica ") + n +
                                        QLatin1Char('?')))
            return;
        qint64 id = -1;
        {
            BusyCursor espera(*ctx_.prompts);
            id = g.autorizar(s, refs);
        }
        // emitida_ keeps the stored id of the issued CPE.
        emitida_ = id;
        const FilaCPE f = g.fila(id);
        lblCTG->setText(f.ctg);
        lblEstado->setText(nombreEstado(f.estado));
        lblVencimiento->setText(f.vencimiento.isValid()
                                    ? horaArgentina(f.vencimiento).toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                    : QString());
        // Emitir is disabled after success, so this form issues at most one CPE.
        butEmitir->setEnabled(false);
        // abrirPdfCPE warns by itself on failure, so its empty result is not checked here.
        abrirPdfCPE(ctx_, titular(), id);
        // The CTG part is left out when the row has none.
        ctx_.prompts->info(QStringLiteral("La AFIP autorizó la Carta de Porte Electrónica ") + f.numero() +
                               (f.ctg.isEmpty() ? QString() : QStringLiteral(" con el CTG ") + f.ctg) +
                               QLatin1Char('.'),
                           QStringLiteral("Información"));
    } catch (const Cancelado &) {
    } catch (const Error &e) {
        ctx_.prompts->warning(e.message());
    }
}

} // namespace tolvex
