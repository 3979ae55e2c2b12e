// The editor's CTG request ("Solicitar" of the CTG group). The request itself runs in
// solicitarCTG; this file supplies its dialogs and shows what it changed. Controls are reached
// by their names so that the request does not depend on how the editor's pages are built.
#include "waybill/ui/tfnuevacpnueva.h"

#include "base/appcontext.h"
#include "base/ui/errorreport.h"
#include "waybill/solicitudctg.h"
#include "waybill/ui/tfhorassalida.h"
#include "waybill/ui/tfmuestradatosctg.h"
#include "waybill/ui/tfturnostop.h"
#include "widgets/tfagregadireccion.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tolvex
{

// Builds the callbacks that solicitarCTG calls for each dialog or display step of the request,
// runs the request as one reported action, and closes the editor only when the request ends with
// Cerrar.
void TFNuevaCPNueva::butCTGClick()
{
    // Controls are looked up by object name; poner quietly skips a name the editor does not have.
    auto caja = [this](const char *nombre) { return findChild<QLineEdit *>(QLatin1String(nombre)); };
    auto poner = [&](const char *nombre, const QString &texto) {
        if (QLineEdit *e = caja(nombre))
            e->setText(texto);
    };

    PasosSolicitudCTG pasos;
    pasos.desplegarNumeros = [this] {
        if (auto *c = findChild<QComboBox *>(QStringLiteral("cmbCPNumero")))
            c->showPopup();
    };
    // Only the locality can be changed in this dialog, because the address and establishment boxes
    // are disabled; a cancel returns nullopt.
    pasos.elegirLocalidad = [this](const QString &titulo, const DatosDireccion &propuesta,
                                   bool conEstablecimiento) -> std::optional<DatosDireccion> {
        TFAgregaDireccion dlg(ctx_, this);
        dlg.setWindowTitle(titulo);
        dlg.setDatos(propuesta);
        dlg.setEstablecimientoVisible(conEstablecimiento);
        for (const char *n : {"edtDireccion", "edtEstablecimiento"})
            if (QWidget *w = dlg.findChild<QWidget *>(QLatin1String(n)))
                w->setEnabled(false);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.datos();
    };
    // Returns -1 on cancel, 24 when the hours list is missing or has nothing selected, and
    // otherwise the selected index.
    pasos.horasSalida = [this] {
        TFHorasSalida dlg(this);
        if (dlg.exec() != QDialog::Accepted)
            return -1;
        const auto *c = dlg.findChild<QComboBox *>(QStringLiteral("cmbHorasSalida"));
        return c && c->currentIndex() >= 0 ? c->currentIndex() : 24;
    };
    // The turn is read whatever way the dialog was closed.
    pasos.turnoSTOP = [this] {
        TFTurnoSTOP dlg(this);
        dlg.exec();
        return dlg.turno();
    };
    pasos.confirmar = [this](const ConfirmacionCTG &c) {
        TFMuestraDatosCTG dlg(c, this);
        return dlg.exec() == QDialog::Accepted;
    };
    // Copies back into the editor the fields the request may have changed: both localities and
    // provinces, the CTG and the reference tariff.
    pasos.mostrar = [&](const ValoresCP &v) {
        poner("edtProcedenciaLocalidad", v.edtProcedenciaLocalidad);
        poner("edtProcedenciaProvincia", v.edtProcedenciaProvincia);
        poner("edtLocalidadDestino", v.edtLocalidadDestino);
        poner("edtProvinciaDestino", v.edtProvinciaDestino);
        poner("edtCTG", v.edtCTG);
        poner("edtTarRef", v.edtTarRef);
    };
    pasos.traza = [this](const QString &linea) {
        if (auto *m = findChild<QPlainTextEdit *>(QStringLiteral("mWS")))
            m->appendPlainText(linea);
    };

    // Starts as Detenido, so the editor closes only when solicitarCTG actually returns Cerrar.
    ResultadoCTG r = ResultadoCTG::Detenido;
    runAction(ctx_.prompts, [&] {
        // The request works on its own copy of the editor's values; the editor sees its changes
        // only through mostrar.
        ValoresCP v = valores();
        r = solicitarCTG(ctx_, v, pasos);
    });
    if (r == ResultadoCTG::Cerrar)
        reject();
}

} // namespace tolvex
