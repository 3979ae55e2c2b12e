/*
 * Builds one dialog for four kinds of change to a stored CPE, choosing at construction which
 * controls exist from the Tipo and seeding them from a single query of the CPE row. Controls that
 * a Tipo does not build stay null, so valores() reads each one only when present. The public
 * getters all convert that same ValoresCambioCPE through functions of cpe. Aceptar validates
 * through faltan(); the dialog is accepted only when that list is empty, otherwise the list is
 * shown and the form stays open.
 */
#include "cpe/ui/tfcambiocpe.h"
#include "cpe/ui/controlescpe.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"
#include "cpe/cambiocpe.h"
#include "cpe/cpedesdecp.h"
#include "store/td.h"
#include "widgets/lookupcombo.h"
#include "widgets/mayusculas.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tolvex
{

using namespace cpe;

// The query comes from the part's definition: its id column, name column and table give SELECT id,
// name FROM table ORDER BY name, so entries are sorted by name and keyed by id; index -1 leaves
// nothing selected.
void cargarListaParte(LookupCombo *c, Db &db, Parte p)
{
    const DefParte &d = defParte(p);
    c->setObjectName(QLatin1String(d.lista));
    c->setRows(db.query(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2")
                            .arg(QLatin1String(d.id), QLatin1String(d.nombre), QLatin1String(d.tabla))),
               QLatin1String(d.id), QLatin1String(d.nombre));
    c->setCurrentIndex(-1);
}

namespace
{

using formcpe::control;
using formcpe::numero;
using formcpe::opcional;

// -1 stands for no party: either the combo was not built for this Tipo (null) or it has no valid
// key.
qint64 clave(const LookupCombo *c) { return c && c->key().isValid() ? c->key().toLongLong() : -1LL; }

// A NULL column yields an invalid QVariant; any other value is passed on as a 64-bit integer, so
// every stored id reaches setKey with one type.
QVariant idGuardado(const QVariant &v) { return v.isNull() ? QVariant() : QVariant(v.toLongLong()); }

} // namespace

TFCambioCPE::TFCambioCPE(AppContext &ctx, Tipo tipo, qint64 cpeID, QWidget *parent)
    : QDialog(parent), ctx_(ctx), tipo_(tipo)
{
    // Both tables are indexed by int(tipo), so their four entries follow the order of Tipo:
    // Desvio, RegresoOrigen, NuevoDestino, Editar.
    static const char *const nombres[] = {"TFDesvioCPE", "TFRegresoCPE", "TFNuevoDestinoCPE", "TFEditarCPE"};
    static const char *const titulos[] = {"Desvío", "Regreso a origen", "Nuevo destino y destinatario",
                                          "Modificar Carta de Porte Electrónica"};
    setObjectName(QLatin1String(nombres[int(tipo)]));
    setWindowTitle(QString::fromUtf8(titulos[int(tipo)]));
    Db &db = ctx_.td->db();
    const Rows cpe = db.query(
        QStringLiteral("SELECT CPEDestinoID, CPELugarDestinoID, CPELugarDestinoPlanta, CPEDestinatarioID, CPEKm, "
                       "CPETurno, CPEIntermediarioID, CPERemitenteID, CPECorredorID, CPECorredorVendedorID, "
                       "CPETransportistaID, CPEChoferID, CPEGranoID, CPECosecha, CPEBruto, CPECamion, CPEAcoplado, "
                       "CPEObservaciones, CPERemitenteSecundario2CUIT FROM CPE WHERE CPEID=?"),
        {cpeID});
    // valor reads from row 0 of that result, so each control starts from the CPE's stored value.
    const auto valor = [&](const char *c) { return cpe.value(0, QLatin1String(c)); };

    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    v->addLayout(form);
    // Creates a party list and preselects the stored id when a column is given. It registers the
    // list in partes_ under its Parte, since valores() iterates that map, and adds a row labelled
    // with the part's type.
    const auto parte = [&](Parte p, const char *columna) {
        auto *c = new LookupCombo(this);
        cargarListaParte(c, db, p);
        if (columna)
            c->setKey(idGuardado(valor(columna)));
        partes_.insert(p, c);
        form->addRow(QString::fromUtf8(defParte(p).tipo), c);
        return c;
    };
    // Desvio gets Destino, place, plant, departure, km and turn; RegresoOrigen only departure, km
    // and turn; NuevoDestino adds a Destinatario to Desvio's set; Editar gets parties, load,
    // plates, km and observations but no departure or turn.
    const bool editar = tipo == Tipo::Editar;

    if (editar) {
        parte(Parte::Intermediario, "CPEIntermediarioID");
        parte(Parte::RemitenteComercial, "CPERemitenteID");
        edtCUITRemitenteVentaSecundaria2 = control<QLineEdit>(this, "edtCUITRemitenteVentaSecundaria2");
        edtCUITRemitenteVentaSecundaria2->setMaxLength(13);
        edtCUITRemitenteVentaSecundaria2->setText(valor("CPERemitenteSecundario2CUIT").toString());
        form->addRow(QStringLiteral("Remitente Comercial venta secundaria 2 (CUIT)"), edtCUITRemitenteVentaSecundaria2);
        parte(Parte::Corredor, "CPECorredorID");
        parte(Parte::CorredorVendedor, "CPECorredorVendedorID");
    }
    if (tipo != Tipo::RegresoOrigen) {
        if (tipo == Tipo::NuevoDestino || editar)
            parte(Parte::Destinatario, editar ? "CPEDestinatarioID" : nullptr);
        parte(Parte::Destino, "CPEDestinoID");
        cmbLugarDestino = control<LookupCombo>(this, "cmbLugarDestino");
        cmbLugarDestino->setRows(db.query(QStringLiteral("SELECT LugarDestinoID, LugarDestinoNombre FROM "
                                                         "LugaresDestino ORDER BY LugarDestinoNombre")),
                                 QStringLiteral("LugarDestinoID"), QStringLiteral("LugarDestinoNombre"));
        cmbLugarDestino->setCurrentIndex(-1);
        edtPlantaDestino = numero(this, "edtPlantaDestino", 999999);
        // Only the edit starts from the stored place and plant; for the other Tipos only the
        // Destino party is preset.
        if (editar) {
            cmbLugarDestino->setKey(idGuardado(valor("CPELugarDestinoID")));
            edtPlantaDestino->setValue(valor("CPELugarDestinoPlanta").toInt());
        }
        form->addRow(QStringLiteral("Lugar de destino"), cmbLugarDestino);
        form->addRow(QStringLiteral("Planta de destino N°"), edtPlantaDestino);
        // Picking a place fills the plant number from it, replacing whatever was typed.
        connectAction(cmbLugarDestino, &LookupCombo::closeUp, this, ctx_.prompts, &TFCambioCPE::lugarElegido);
    }
    if (editar) {
        parte(Parte::Transportista, "CPETransportistaID");
        parte(Parte::Chofer, "CPEChoferID");
        // Picking a driver calls patentesDelChofer with the truck and trailer fields, which exist
        // only in the edit, so this is wired only there.
        connectAction(partes_.value(Parte::Chofer), &LookupCombo::closeUp, this, ctx_.prompts,
                      &TFCambioCPE::choferElegido);
        cmbGrano = control<LookupCombo>(this, "cmbGrano");
        cmbGrano->setRows(
            db.query(QStringLiteral("SELECT GranoID, GranoNombre FROM Granos WHERE coalesce(GranoOcultar,0)=0 "
                                    "ORDER BY GranoNombre")),
            QStringLiteral("GranoID"), QStringLiteral("GranoNombre"));
        cmbGrano->setCurrentIndex(-1);
        cmbGrano->setKey(idGuardado(valor("CPEGranoID")));
        edtCosecha = control<QLineEdit>(this, "edtCosecha");
        edtCosecha->setText(valor("CPECosecha").toString());
        edtBruto = numero(this, "edtBruto", 88000);
        edtBruto->setValue(valor("CPEBruto").toInt());
        edtCamion = control<QLineEdit>(this, "edtCamion");
        edtAcoplado = control<QLineEdit>(this, "edtAcoplado");
        edtCamion->setText(valor("CPECamion").toString());
        edtAcoplado->setText(valor("CPEAcoplado").toString());
        for (QLineEdit *e : {edtCamion, edtAcoplado}) {
            e->setMaxLength(7);
            enMayusculas(e);
        }
        form->addRow(QStringLiteral("Grano"), cmbGrano);
        form->addRow(QStringLiteral("Cosecha"), edtCosecha);
        form->addRow(QStringLiteral("Peso bruto (kg)"), edtBruto);
        form->addRow(QStringLiteral("Patente camión"), edtCamion);
        form->addRow(QStringLiteral("Patente acoplado"), edtAcoplado);
    } else {
        dtpPartida = control<QDateTimeEdit>(this, "dtpPartida");
        dtpPartida->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
        // Departure for the non-edit changes starts at the current local time.
        dtpPartida->setDateTime(QDateTime::currentDateTime());
        form->addRow(QStringLiteral("Partida"), dtpPartida);
    }
    edtKm = numero(this, "edtKm", 99999);
    if (editar)
        edtKm->setValue(valor("CPEKm").toInt());
    form->addRow(QStringLiteral("Km a recorrer"), edtKm);
    if (editar) {
        memObservaciones = control<QPlainTextEdit>(this, "memObservaciones");
        memObservaciones->setFixedHeight(50);
        memObservaciones->setPlainText(valor("CPEObservaciones").toString());
        form->addRow(QStringLiteral("Observaciones"), memObservaciones);
    } else {
        edtTurno = control<QLineEdit>(this, "edtTurno");
        edtTurno->setMaxLength(30);
        form->addRow(QStringLiteral("Turno"), edtTurno);
    }

    auto *bb = new QDialogButtonBox(this);
    // Aceptar has ActionRole, so the box never emits accepted. The dialog closes only through
    // aceptar() once faltan() is empty, while Cancelar's RejectRole rejects.
    auto *ok = bb->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::ActionRole);
    ok->setObjectName(QStringLiteral("butAceptar"));
    // With auto-default off, Enter in a field does not press a button.
    ok->setAutoDefault(false);
    auto *no = bb->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    no->setObjectName(QStringLiteral("butCancelar"));
    no->setAutoDefault(false);
    connectAction(ok, &QPushButton::clicked, this, ctx_.prompts, &TFCambioCPE::aceptar);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(bb);
}

void TFCambioCPE::lugarElegido()
{
    // An invalid key means nothing was picked, and the plant is left as it is.
    const QVariant id = cmbLugarDestino->key();
    if (id.isValid())
        edtPlantaDestino->setValue(formcpe::plantaLugarDestino(ctx_.td->db(), id));
}

void TFCambioCPE::choferElegido()
{
    formcpe::patentesDelChofer(ctx_.td->db(), clave(partes_.value(Parte::Chofer)), edtCamion, edtAcoplado);
}

ValoresCambioCPE TFCambioCPE::valores() const
{
    ValoresCambioCPE v;
    // Each built party list adds its id, or -1 when empty; parties not built for this Tipo are
    // absent from v.partes.
    for (auto it = partes_.cbegin(); it != partes_.cend(); ++it)
        v.partes.insert(it.key(), clave(it.value()));
    v.lugarDestinoID = clave(cmbLugarDestino);
    v.planta = edtPlantaDestino ? edtPlantaDestino->value() : 0;
    v.granoID = clave(cmbGrano);
    v.cosecha = edtCosecha ? edtCosecha->text() : QString();
    v.bruto = edtBruto ? edtBruto->value() : 0;
    v.camion = edtCamion ? edtCamion->text() : QString();
    v.acoplado = edtAcoplado ? edtAcoplado->text() : QString();
    v.cuitVentaSecundaria2 = edtCUITRemitenteVentaSecundaria2 ? edtCUITRemitenteVentaSecundaria2->text() : QString();
    // edtKm is built for every Tipo, so it is read without a null check.
    v.km = edtKm->value();
    v.turno = edtTurno ? edtTurno->text() : QString();
    v.observaciones = memObservaciones ? memObservaciones->toPlainText() : QString();
    // partida stays unset in the edit, where no departure control exists.
    if (dtpPartida)
        v.partida = dtpPartida->dateTime();
    return v;
}

TransporteCambio TFCambioCPE::transporte() const { return transporteCambio(valores()); }

CambioDestinoCPE TFCambioCPE::cambioDestino() const { return cambioDestinoCPE(valores()); }

ReferenciasCPE TFCambioCPE::referencias() const { return referenciasCambio(valores()); }

EditarAutomotorSolicitud TFCambioCPE::edicion() const { return edicionCPE(ctx_.td->db(), valores()); }

// The cast maps Tipo onto TipoCambioCPE by position, so both enums must list the kinds in the same
// order.
QStringList TFCambioCPE::faltan() const { return faltanCambio(ctx_.td->db(), TipoCambioCPE(int(tipo_)), valores()); }

void TFCambioCPE::aceptar()
{
    const QStringList f = faltan();
    if (f.isEmpty()) {
        accept();
        return;
    }
    // The dialog stays open; the warning lists the missing items as worded for this kind of
    // change.
    ctx_.prompts->warning(avisoFaltanCambio(TipoCambioCPE(int(tipo_)), f));
}

} // namespace tolvex
