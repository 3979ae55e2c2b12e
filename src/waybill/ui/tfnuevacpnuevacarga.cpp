// Loading an issued waybill into the editor, for a correction or a copy ("Copiar CP"): the rules
// of either form model as cargaCP reads them from the store.
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfnuevacpnueva_p.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "waybill/cargacp.h"

namespace tolvex
{

// ---- Loading an issued waybill ---------------------------------------------------------------

void TFNuevaCPNueva::CargarCP(qint64 id, bool bCorregir)
{
    const CargaCP c = cargaCP(db(), id, bCorregir);
    if (!c.encontrada) {
        ctx_.prompts->warning(QStringLiteral("No se encontró la Carta de Porte seleccionada."));
        return;
    }
    PaginaGranos &g = *ui_->granos;
    PaginaTransporte &t = *ui_->transporte;

    // 1
    if (bCorregir) {
        ui_->edtCTG->setText(c.ctg);
        ctx_.editor.sCTGFechaEmision = c.ctgFechaEmision;
        ctx_.editor.sCTGFechaVigenciaDesde = c.ctgFechaVigenciaDesde;
        ctx_.editor.sCTGFechaVigenciaHasta = c.ctgFechaVigenciaHasta;
        if (anterior()) {
            // The earlier form adds the waybill's number to the blanks offered and stays on the
            // first entry; the list stays open to changes.
            ui_->cmbCPNumero->addItem(c.numero);
            ui_->cmbCPNumero->setCurrentIndex(0);
        } else {
            {
                QSignalBlocker block(ui_->cmbCPNumero);
                ui_->cmbCPNumero->clear();
                ui_->cmbCPNumero->addItem(c.numero);
                ui_->cmbCPNumero->setCurrentIndex(0);
            }
            ui_->cmbCPNumero->setEnabled(false);
        }
        if (anterior()) {
            // Weights and quality: below, in both modes.
        } else if (c.pesadaDestino) {
            g.chkPesada->setChecked(true);
            g.pesadaCambiada();
            g.edtKgsEstimados->setText(c.kgsEstimados);
        } else {
            g.edtPesoBruto->setText(c.pesoBruto);
            g.edtPesoTara->setText(c.pesoTara);
            g.edtPesoNeto->setText(c.pesoNeto);
        }
    }

    // 2
    if (c.fecha.isValid()) {
        ui_->dtpFecha->setDate(c.fecha);
    } else {
        ui_->chkSinFecha->setChecked(true);
        chkSinFechaClick();
    }

    // 3-4
    for (int l = 0; l < kPartesCopia; ++l) {
        if (!ui_->listas[l])
            continue; // a party the form does not have
        seleccionar(ui_->listas[l], c.nombres[l]);
        ActualizaCombo(l);
    }
    if (c.cargaChofer) {
        seleccionar(ui_->listas[LChofer], c.nombres[LChofer]);
        ActualizaCombo(LChofer);
        t.edtCamion->setText(c.camion);
        t.edtAcoplado->setText(c.acoplado);
    }

    // 5
    seleccionar(ui_->listas[LGrano], c.nombres[LGrano]);
    seleccionar(ui_->listas[LTipo], c.nombres[LTipo]);
    g.edtCosecha->setText(c.cosecha);
    g.edtContrato->setText(c.contrato);

    // 6
    if (anterior()) {
        // The earlier form restores how the load is weighed and its quality in both modes; the
        // weights themselves only in a correction.
        g.chkPesada->setChecked(c.pesadaGuardada);
        g.pesadaCambiada();
        if (bCorregir && c.pesadaGuardada) {
            g.edtKgsEstimados->setText(c.kgsEstimados);
        } else if (bCorregir) {
            g.edtPesoBruto->setText(c.pesoBruto);
            g.edtPesoTara->setText(c.pesoTara);
            g.edtPesoNeto->setText(c.pesoNeto);
        }
        (c.calidadConforme ? g.rbtConforme : g.rbtCondicional)->setChecked(true);
    } else {
        if (!bCorregir) {
            g.chkPesada->setChecked(false);
            g.pesadaCambiada();
            g.edtKgsEstimados->clear();
        }
        // The stored quality is chosen again, so that a reprint marks the same box.
        g.sinCalidad();
        if (c.calidad)
            (*c.calidad ? g.rbtConforme : g.rbtCondicional)->setChecked(true);
    }

    // 7
    g.edtObservaciones->setPlainText(c.observaciones);

    // 8-9: the addresses as if chosen (loading never opens a dialog).
    g.cmbDireccionProcedenciaQ->setKey(c.procedencia ? QVariant(*c.procedencia) : QVariant());
    cmbDireccionProcedenciaQCloseUp();
    g.edtProcedenciaEstablecimiento->setText(c.establecimiento);
    ui_->destino->cmbDireccionDestinoQ->setKey(c.destino ? QVariant(*c.destino) : QVariant());
    cmbDireccionDestinoQCloseUp();

    // 10-11
    t.edtKm->setText(c.km);
    if (t.edtFletePagado) {
        t.edtFletePagado->setText(c.fletePagado);
        t.edtFleteAPagar->setText(c.fletePagar);
    }
    seleccionar(ui_->listas[LPagador], c.nombres[LPagador]);
    t.edtTarifa->setText(c.tarifa);
    t.edtTarRef->setText(c.tarifaReferencia);

    // 12
    ctx_.editor.dCupoFecha = c.cupoFecha;
    ctx_.editor.sCupoNumero = c.cupoNumero;

    // 13: a grain that is no longer offered.
    if (ui_->listas[LGrano]->currentIndex() < 0) {
        ctx_.prompts->info(QStringLiteral("Por favor seleccione en Grano/Especie el valor correspondiente a \"%1\"")
                               .arg(c.nombres[LGrano]));
        ui_->pagCP->setCurrentIndex(1);
        if (isVisible())
            ui_->listas[LGrano]->showPopup();
    }
}

void TFNuevaCPNueva::butCopiarCPClick()
{
    const auto id = dialogoElegirCP(ui_->intervinientes->edtTitular->text());
    if (id)
        CargarCP(*id, false);
}

} // namespace tolvex
