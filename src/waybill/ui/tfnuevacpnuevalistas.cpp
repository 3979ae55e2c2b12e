// The editor's pick lists (party look-up, quick-add) and its addresses and distances.
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "store/td.h"
#include "tables/verificacuit.h"
#include "waybill/cargacp.h"

namespace tolvex
{

namespace
{

// The shared text of the add entry, compared against a list's current text to tell that entry
// apart from a real choice.
const QString &kAgregar = kAgregarCP;

} // namespace

// ---- Pick lists -----------------------------------------------------------------------------

void TFNuevaCPNueva::cmbCloseUp(int l)
{
    // The grain list has no close-up rule. For the party lists (up to LChofer), ActualizaCombo
    // also runs after a possible add, so the CUIT box and the driver's vehicles follow the final
    // choice.
    if (l == LGrano)
        return;
    if (ui_->listas[l]->currentText() == kAgregar)
        AgregarItem(l);
    if (l <= LChofer)
        ActualizaCombo(l);
}

// elegirParte decides how the list's current text is handled. Encontrada fills the CUIT and, for
// the driver, the truck and trailer; Agregar opens the add dialog without asking; Preguntar asks
// first and clears the CUIT on no; Vacia clears the CUIT and, for the driver, both vehicles. edt
// is null for a list that has no CUIT box.
void TFNuevaCPNueva::ActualizaCombo(int l)
{
    QComboBox *cmb = ui_->listas[l];
    QLineEdit *edt = ui_->cuits[l];
    PaginaTransporte &t = *ui_->transporte;
    const bool chofer = (l == LChofer);
    const EleccionParte e = elegirParte(db(), Lista(l), cmb->currentText());
    switch (e.tipo) {
    case EleccionParte::Encontrada:
        if (chofer) {
            t.edtCamion->setText(e.camion);
            t.edtAcoplado->setText(e.acoplado);
        }
        if (edt)
            edt->setText(e.cuit);
        break;
    case EleccionParte::Agregar:
        AgregarItem(l);
        break;
    case EleccionParte::Preguntar:
        if (ctx_.prompts->askYesNo(QStringLiteral("Atencíón"), QStringLiteral("El ") + listasCP()[l].sTipo +
                                                                   QStringLiteral(" \"") + cmb->currentText() +
                                                                   QStringLiteral("\" no existe, desea agregarlo?")))
            AgregarItem(l);
        else if (edt)
            edt->clear();
        break;
    case EleccionParte::Vacia:
        if (edt)
            edt->clear();
        if (chofer) {
            t.edtCamion->clear();
            t.edtAcoplado->clear();
        }
        break;
    }
}

// Offers the typed name as the proposal. When the add entry itself is selected, the list first
// goes back to its first entry, so that nothing is proposed.
void TFNuevaCPNueva::AgregarItem(int l)
{
    const ListaCP &x = listasCP()[l];
    QComboBox *cmb = ui_->listas[l];
    DatosItem propuesto;
    if (cmb->currentText() != kAgregar)
        propuesto.nombre = cmb->currentText();
    else
        cmb->setCurrentIndex(0);
    const bool conCUIT = !x.sCUIT.isEmpty();
    const bool chofer = (l == LChofer);
    const auto r = dialogoAgregaItem(QStringLiteral("Agregar ") + x.sTipo, propuesto, conCUIT, chofer);
    // On a cancelled dialog the list goes back to its first entry.
    if (!r) {
        cmb->setCurrentIndex(0);
        return;
    }
    // A CUIT box left without any digit carries no CUIT.
    const QString cuit = conCUIT ? cuitGuardado(r->cuit) : QString();
    // The new row is stored first, and only then is the list reloaded, so that it contains the new
    // name.
    agregarItem(db(), x, r->nombre, cuit, r->camion, r->acoplado);
    if (chofer) {
        ui_->transporte->edtCamion->setText(r->camion.trimmed());
        ui_->transporte->edtAcoplado->setText(r->acoplado.trimmed());
    }
    if (conCUIT && ui_->cuits[l])
        ui_->cuits[l]->setText(cuit);
    // For example, "SELECT * FROM " + sTabla + " ORDER BY " + sNombre: every row of the list's
    // table, sorted by its name column.
    const QString sql = QStringLiteral("SELECT * FROM ") + x.sTabla + QStringLiteral(" ORDER BY ") + x.sNombre;
    CargaCombo(cmb, x.sNombre, sql);
    // findText gives -1 when the trimmed name is not in the reloaded list, and setCurrentIndex(-1)
    // then leaves the list with no selection.
    cmb->setCurrentIndex(cmb->findText(r->nombre.trimmed(), Qt::MatchExactly));
    // The other lists of the same table (the two brokers) offer the new row too, keeping their choice.
    for (int o = 0; o < kListas; ++o) {
        if (o == l || !ui_->listas[o] || listasCP()[o].sTabla != x.sTabla)
            continue;
        const QString antes = ui_->listas[o]->currentText();
        // Signals are blocked so that reloading another list does not run its handlers. qMax(0, …)
        // falls back to the first entry when that list's earlier text is no longer found.
        QSignalBlocker block(ui_->listas[o]);
        CargaCombo(ui_->listas[o], x.sNombre, sql);
        ui_->listas[o]->setCurrentIndex(qMax(0, ui_->listas[o]->findText(antes, Qt::MatchExactly)));
    }
    // Focus moves on only while the editor is shown, so a load done before the dialog appears does
    // not move focus.
    if (isVisible())
        cmb->nextInFocusChain()->setFocus();
}

// ---- Addresses and distances ----------------------------------------------------------------

std::optional<qint64> TFNuevaCPNueva::clave(LookupCombo *c) const
{
    // An invalid or null key means no place is chosen. Any other key is returned as a number,
    // which includes the add entry's -1; edtKmExit checks for that value.
    const QVariant k = c->key();
    if (!k.isValid() || k.isNull())
        return std::nullopt;
    return k.toLongLong();
}

// Order matters here. The add entry is handled first, and a cancelled add clears the key. Next the
// memo shows the list's text, or the memo and the locality, province and establishment boxes are
// all cleared. Finally a valid key reads the stored place, which overwrites those boxes, sets the
// editor's RENSPA and fills the km when distances are active.
void TFNuevaCPNueva::cmbDireccionProcedenciaQCloseUp()
{
    if (ui_->granos->cmbDireccionProcedenciaQ->currentText() == kAgregar) {
        AgregarProcedencia();
        // A cancelled add leaves no choice.
        if (ui_->granos->cmbDireccionProcedenciaQ->currentText() == kAgregar)
            ui_->granos->cmbDireccionProcedenciaQ->setKey(QVariant());
    }
    const QString t = ui_->granos->cmbDireccionProcedenciaQ->currentText();
    if (!t.isEmpty() && t != kAgregar) {
        ui_->granos->memProcedencia->setPlainText(t);
    } else {
        ui_->granos->memProcedencia->clear();
        ui_->granos->edtProcedenciaLocalidad->clear();
        ui_->granos->edtProcedenciaProvincia->clear();
        ui_->granos->edtProcedenciaEstablecimiento->clear();
    }
    const auto k = clave(ui_->granos->cmbDireccionProcedenciaQ);
    if (k) {
        const DireccionCP d = leerProcedencia(db(), *k);
        ui_->granos->edtProcedenciaLocalidad->setText(d.localidad);
        ui_->granos->edtProcedenciaProvincia->setText(d.provincia);
        ui_->granos->memProcedencia->setPlainText(d.direccion);
        ui_->granos->edtProcedenciaEstablecimiento->setText(d.establecimiento);
        ctx_.editor.sRENSPA = d.renspa;
        if (distanciasActivas(db()))
            CompletarKm();
    }
}

// Follows the same steps as the origin close-up, for the destination: it has no establishment or
// RENSPA.
void TFNuevaCPNueva::cmbDireccionDestinoQCloseUp()
{
    if (ui_->destino->cmbDireccionDestinoQ->currentText() == kAgregar) {
        AgregarDestino();
        // A cancelled add leaves no choice.
        if (ui_->destino->cmbDireccionDestinoQ->currentText() == kAgregar)
            ui_->destino->cmbDireccionDestinoQ->setKey(QVariant());
    }
    const QString t = ui_->destino->cmbDireccionDestinoQ->currentText();
    if (!t.isEmpty() && t != kAgregar) {
        ui_->destino->memDestino->setPlainText(t);
    } else {
        ui_->destino->memDestino->clear();
        ui_->destino->edtLocalidadDestino->clear();
        ui_->destino->edtProvinciaDestino->clear();
    }
    const auto k = clave(ui_->destino->cmbDireccionDestinoQ);
    if (k) {
        const DireccionCP d = leerLugarDestino(db(), *k);
        ui_->destino->edtLocalidadDestino->setText(d.localidad);
        ui_->destino->edtProvinciaDestino->setText(d.provincia);
        ui_->destino->memDestino->setPlainText(d.direccion);
        if (distanciasActivas(db()))
            CompletarKm();
    }
}

void TFNuevaCPNueva::AgregarProcedencia()
{
    const auto r = dialogoAgregaDireccion(QStringLiteral("Agregar Procedencia"), true);
    if (!r)
        return;
    std::optional<qint64> loc;
    // A locality is passed to the store only when the dialog returned a valid, non-null id.
    if (r->localidadID.isValid() && !r->localidadID.isNull())
        loc = r->localidadID.toLongLong();
    // Every box the dialog shows is stored with the place; the earlier form prints no RENSPA.
    const QString renspa = anterior() ? QString() : r->renspa;
    const qint64 id = tolvex::AgregarProcedencia(db(), r->direccion, loc, r->establecimiento, r->renspa, r->cp);
    ui_->granos->edtProcedenciaEstablecimiento->setText(r->establecimiento.trimmed());
    // The list is reloaded before setKey, so the new id is already among its rows.
    ui_->granos->cmbDireccionProcedenciaQ->setRows(consultaProcedencias(db()), QStringLiteral("ProcedenciaID"),
                                                   QStringLiteral("ProcedenciaDireccion"));
    ui_->granos->cmbDireccionProcedenciaQ->setKey(id);
    ui_->granos->edtProcedenciaLocalidad->setText(r->localidad);
    ui_->granos->edtProcedenciaProvincia->setText(r->provincia);
    // On the earlier form the editor's RENSPA ends up empty.
    ctx_.editor.sRENSPA = renspa.trimmed();
}

void TFNuevaCPNueva::AgregarDestino()
{
    const auto r = dialogoAgregaDireccion(QStringLiteral("Agregar Destino"), false);
    if (!r)
        return;
    std::optional<qint64> loc;
    if (r->localidadID.isValid() && !r->localidadID.isNull())
        loc = r->localidadID.toLongLong();
    const qint64 id = tolvex::AgregarDestino(db(), r->direccion, loc, r->cp);
    ui_->destino->cmbDireccionDestinoQ->setRows(consultaLugaresDestino(db()), QStringLiteral("LugarDestinoID"),
                                                QStringLiteral("LugarDestinoNombre"));
    ui_->destino->cmbDireccionDestinoQ->setKey(id);
    ui_->destino->edtLocalidadDestino->setText(r->localidad);
    ui_->destino->edtProvinciaDestino->setText(r->provincia);
}

int TFNuevaCPNueva::BuscarDistancia()
{
    // Either key may be nullopt when its list has no chosen place.
    return tolvex::BuscarDistancia(db(), clave(ui_->granos->cmbDireccionProcedenciaQ),
                                   clave(ui_->destino->cmbDireccionDestinoQ));
}

// A km value already typed in the box is never overwritten. A result of 0 means no distance was
// found, and the box is left empty; a found distance of 120 is written as "120".
void TFNuevaCPNueva::CompletarKm()
{
    if (!ui_->transporte->edtKm->text().trimmed().isEmpty())
        return;
    const int km = BuscarDistancia();
    if (km != 0)
        ui_->transporte->edtKm->setText(QString::number(km));
}

void TFNuevaCPNueva::edtKmExit()
{
    const QString km = ui_->transporte->edtKm->text().trimmed();
    // The typed km is offered for recording only when distances are active, both places are real,
    // and no distance is stored yet for that pair.
    if (km.isEmpty() || !distanciasActivas(db()))
        return;
    // Only a real pair of places can be recorded; "[Agregar...]" (-1) is not a place.
    const auto o = clave(ui_->granos->cmbDireccionProcedenciaQ);
    const auto d = clave(ui_->destino->cmbDireccionDestinoQ);
    if (!o || !d || *o < 0 || *d < 0)
        return;
    if (BuscarDistancia() != 0)
        return;
    const QString pregunta = QStringLiteral("La distancia de ") + km + QStringLiteral(" km entre ") +
                             ui_->granos->cmbDireccionProcedenciaQ->currentText() + QStringLiteral(" y ") +
                             ui_->destino->cmbDireccionDestinoQ->currentText() +
                             QStringLiteral(" no se encuentra registrada en la Tabla de distancias, ¿Desea agregarla?");
    if (ctx_.prompts->askYesNo(QStringLiteral("Tabla de distancias"), pregunta))
        agregarDistancia(db(), *o, *d, km.toInt());
}

} // namespace tolvex
