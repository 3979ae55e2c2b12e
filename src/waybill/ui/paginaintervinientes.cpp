/*
 * Page 1 of the editor, the parties: the holder with its CUIT, then one list and one read-only
 * CUIT box for each party the form model uses. The constructor creates widgets only for those
 * parties and leaves the other slots of listas and cuits empty. leer and mostrar walk every slot
 * and skip the null ones, so parties missing from the form are neither read nor shown.
 */
#include "waybill/ui/paginaintervinientes.h"

#include "waybill/ui/controlescp.h"
#include "waybill/ui/tanglelabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tolvex
{

PaginaIntervinientes::PaginaIntervinientes(ModeloCP modelo, QWidget *parent) : QWidget(parent)
{
    auto *g = new QGridLayout;
    // The earlier form puts a numbered heading above the grid. The current form puts a vertical
    // title beside it.
    if (modelo == ModeloCP::Anterior) {
        // The earlier form numbers its sections and heads them instead of a side title.
        auto *v = new QVBoxLayout(this);
        v->addLayout(encabezado(QStringLiteral("1"),
                                QStringLiteral("  DATOS DE INTERVINIENTES EN EL TRASLADO DE GRANOS"), this));
        v->addLayout(g, 1);
    } else {
        auto *h = new QHBoxLayout(this);
        h->addWidget(tituloLateral(QStringLiteral("1 - INTERVINIENTES"), this, "AngleLabel1"));
        h->addLayout(g, 1);
    }
    g->addWidget(new QLabel(QStringLiteral(" Titular Carta Porte"), this), 0, 0);
    edtTitular = cajaSoloLectura(this, QStringLiteral("edtTitular"), false);
    // Read only with a yellow background, as are the CUIT boxes of every party below.
    edtCUIT_Titular = cajaSoloLectura(this, QStringLiteral("edtCUIT_Titular"), true);
    edtCUIT_Titular->setFixedWidth(110);
    g->addWidget(edtTitular, 0, 1);
    g->addWidget(edtCUIT_Titular, 0, 2);
    const auto &ls = listasCP();
    int fila = 1;
    // fila counts only the rows actually created, so skipped parties leave no gap in the grid.
    for (int l = 0; l <= LChofer; ++l) {
        if (!listaDelModelo(Lista(l), modelo))
            continue;
        // The caption is looked up per model rather than taken from the shared table, which
        // supplies only the object names.
        g->addWidget(new QLabel(captionLista(Lista(l), modelo), this), fila, 0);
        auto *c = new QComboBox(this);
        c->setObjectName(ls[l].control);
        listas[l] = c;
        g->addWidget(c, fila, 1);
        cuits[l] = cajaSoloLectura(this, ls[l].edtCUIT, true);
        cuits[l]->setFixedWidth(110);
        g->addWidget(cuits[l], fila++, 2);
    }
    g->setColumnStretch(1, 1);
}

void PaginaIntervinientes::leer(ValoresCP &v) const
{
    v.edtTitular = edtTitular->text();
    v.edtCUIT_Titular = edtCUIT_Titular->text();
    for (int l = 0; l < kPartes; ++l) {
        if (!listas[l])
            continue;
        // The add entry reads back as an empty name. Parties with no list on this form keep what v
        // already held.
        v.partes[l].nombre = eleccion(listas[l]->currentText());
        v.partes[l].cuit = cuits[l]->text();
    }
}

void PaginaIntervinientes::mostrar(const ValoresCP &v)
{
    edtTitular->setText(v.edtTitular);
    edtCUIT_Titular->setText(v.edtCUIT_Titular);
    for (int l = 0; l < kPartes; ++l) {
        if (!listas[l])
            continue;
        // A name that is not in the list leaves the list with no selection, without running its
        // rules.
        seleccionar(listas[l], v.partes[l].nombre);
        cuits[l]->setText(v.partes[l].cuit);
    }
}

} // namespace tolvex
