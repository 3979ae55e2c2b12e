#pragma once
// The controls of the waybill editor, shared by its source files only.
#include "waybill/editorcp.h"
#include "waybill/ui/controlescp.h"
#include "waybill/ui/paginadestino.h"
#include "waybill/ui/paginagranos.h"
#include "waybill/ui/paginaintervinientes.h"
#include "waybill/ui/paginatransporte.h"
#include "waybill/ui/tfnuevacpnueva.h"
#include "widgets/lookupcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <array>

namespace tolvex
{

struct TFNuevaCPNueva::Ui {
    QLabel *lblArchivo = nullptr;
    QComboBox *cmbCPNumero = nullptr;
    QDateEdit *dtpFecha = nullptr;
    QCheckBox *chkSinFecha = nullptr;
    QLineEdit *edtCTG = nullptr;
    QPushButton *butCopiarCP = nullptr, *butVistaPrevia = nullptr, *butEmitir = nullptr, *butSalir = nullptr,
                *butCot = nullptr;
    QTabWidget *pagCP = nullptr;
    PaginaIntervinientes *intervinientes = nullptr;
    PaginaGranos *granos = nullptr;
    PaginaDestino *destino = nullptr;
    PaginaTransporte *transporte = nullptr;
    // chkDDJJ, chkProductor, butCot and the trace panel on the current form; chkOptimizar and the
    // hidden chkLeyenda on the earlier one (the others stay null).
    QCheckBox *chkHojasSeparadas = nullptr, *chkFirma = nullptr, *chkDDJJ = nullptr, *chkProductor = nullptr;
    QCheckBox *chkOptimizar = nullptr, *chkLeyenda = nullptr;
    QPushButton *butFACD = nullptr, *butDDJJ = nullptr;
    QList<QWidget *> contratos;
    QWidget *panelTraza = nullptr;
    QPlainTextEdit *mWS = nullptr;
    QPushButton *butErrorWS = nullptr;

    // Every pick list by Lista, whatever page it is on (null for a party the form lacks); the
    // CUIT boxes of the parties.
    std::array<QComboBox *, kListas> listas{};
    std::array<QLineEdit *, kListas> cuits{};
};

} // namespace tolvex
