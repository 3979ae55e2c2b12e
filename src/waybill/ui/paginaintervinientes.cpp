#include "waybill/ui/paginaintervinientes.h"

#include "waybill/ui/controlescp.h"
#include "waybill/ui/tanglelabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tolvex
{

PaginaIntervinientes::PaginaIntervinientes(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->addWidget(tituloLateral(QStringLiteral("1 - INTERVINIENTES"), this, "AngleLabel1"));
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    g->addWidget(new QLabel(QStringLiteral(" Titular Carta Porte"), this), 0, 0);
    edtTitular = cajaSoloLectura(this, QStringLiteral("edtTitular"), false);
    edtCUIT_Titular = cajaSoloLectura(this, QStringLiteral("edtCUIT_Titular"), true);
    edtCUIT_Titular->setFixedWidth(110);
    g->addWidget(edtTitular, 0, 1);
    g->addWidget(edtCUIT_Titular, 0, 2);
    const auto &ls = listasCP();
    for (int l = 0; l <= LChofer; ++l) {
        g->addWidget(new QLabel(ls[l].caption, this), l + 1, 0);
        auto *c = new QComboBox(this);
        c->setObjectName(ls[l].control);
        listas[l] = c;
        g->addWidget(c, l + 1, 1);
        cuits[l] = cajaSoloLectura(this, ls[l].edtCUIT, true);
        cuits[l]->setFixedWidth(110);
        g->addWidget(cuits[l], l + 1, 2);
    }
    g->setColumnStretch(1, 1);
}

void PaginaIntervinientes::leer(ValoresCP &v) const
{
    v.edtTitular = edtTitular->text();
    v.edtCUIT_Titular = edtCUIT_Titular->text();
    for (int l = 0; l < kPartes; ++l) {
        v.partes[l].nombre = eleccion(listas[l]->currentText());
        v.partes[l].cuit = cuits[l]->text();
    }
}

void PaginaIntervinientes::mostrar(const ValoresCP &v)
{
    edtTitular->setText(v.edtTitular);
    edtCUIT_Titular->setText(v.edtCUIT_Titular);
    for (int l = 0; l < kPartes; ++l) {
        seleccionar(listas[l], v.partes[l].nombre);
        cuits[l]->setText(v.partes[l].cuit);
    }
}

} // namespace tolvex
