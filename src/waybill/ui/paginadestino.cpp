/*
 * Page 3 of the editor, the destination: an address list with its address text, locality and
 * province. The constructor lays the page out in one of two ways, depending on the form model.
 * leer copies the widgets into a ValoresCP and mostrar copies one back. The address list is driven
 * by key, so leer stores the selected row's key besides its text, while mostrar selects the row by
 * key alone.
 */
#include "waybill/ui/paginadestino.h"

#include "waybill/ui/controlescp.h"
#include "waybill/ui/tanglelabel.h"
#include "widgets/lookupcombo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tolvex
{

PaginaDestino::PaginaDestino(ModeloCP modelo, QWidget *parent) : QWidget(parent)
{
    auto *p = this;
    QHBoxLayout *h = nullptr;
    // The earlier form heads the page with its number and title above the fields. The current form
    // puts the number over a vertical side title.
    if (modelo == ModeloCP::Anterior) {
        auto *v = new QVBoxLayout(p);
        v->addLayout(encabezado(QStringLiteral("3"), QStringLiteral(" LUGAR DE DESTINO DE LOS GRANOS"), p));
        h = new QHBoxLayout;
        v->addLayout(h, 1);
    } else {
        h = new QHBoxLayout(p);
        auto *titulo = new QVBoxLayout;
        titulo->addWidget(new QLabel(QStringLiteral("3"), p));
        titulo->addWidget(tituloLateral(QStringLiteral(" DESTINO"), p), 1);
        h->addLayout(titulo);
    }
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    g->addWidget(new QLabel(QStringLiteral(" Dirección"), p), 0, 0);
    cmbDireccionDestinoQ = new LookupCombo(p);
    cmbDireccionDestinoQ->setObjectName(QStringLiteral("cmbDireccionDestinoQ"));
    g->addWidget(cmbDireccionDestinoQ, 0, 1, 1, 3);
    memDestino = new QPlainTextEdit(p);
    memDestino->setObjectName(QStringLiteral("memDestino"));
    // Disabled, so the address text cannot be typed into.
    memDestino->setEnabled(false);
    memDestino->setFixedHeight(36);
    g->addWidget(memDestino, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral(" Localidad"), p), 2, 0);
    edtLocalidadDestino = cajaSoloLectura(p, QStringLiteral("edtLocalidadDestino"), false);
    g->addWidget(edtLocalidadDestino, 2, 1);
    g->addWidget(new QLabel(QStringLiteral(" Provincia"), p), 2, 2);
    edtProvinciaDestino = cajaSoloLectura(p, QStringLiteral("edtProvinciaDestino"), false);
    g->addWidget(edtProvinciaDestino, 2, 3);
    // The empty row 3 takes the spare height, keeping the fields packed at the top.
    g->setRowStretch(3, 1);
    g->setColumnStretch(1, 1);
}

void PaginaDestino::leer(ValoresCP &v) const
{
    const QVariant k = cmbDireccionDestinoQ->key();
    // Only a present, non-negative key is stored. Otherwise destinoKey keeps whatever v already
    // held.
    if (k.isValid() && !k.isNull() && k.toLongLong() >= 0)
        v.destinoKey = k.toLongLong();
    // The add entry reads back as an empty address.
    v.cmbDireccionDestinoQ = eleccion(cmbDireccionDestinoQ->currentText());
    v.memDestino = memDestino->toPlainText();
    v.edtLocalidadDestino = edtLocalidadDestino->text();
    v.edtProvinciaDestino = edtProvinciaDestino->text();
}

void PaginaDestino::mostrar(const ValoresCP &v)
{
    {
        // Signals are blocked so that selecting the stored address fires no slot connected to the
        // list. An empty destinoKey passes an invalid QVariant, which selects nothing.
        QSignalBlocker block(cmbDireccionDestinoQ);
        cmbDireccionDestinoQ->setKey(v.destinoKey ? QVariant(*v.destinoKey) : QVariant());
    }
    memDestino->setPlainText(v.memDestino);
    edtLocalidadDestino->setText(v.edtLocalidadDestino);
    edtProvinciaDestino->setText(v.edtProvinciaDestino);
}

} // namespace tolvex
