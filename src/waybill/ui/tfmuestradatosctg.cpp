/*
 * Read-only confirmation built from a ConfirmacionCTG: each value becomes a title and value row in
 * a grid, with the value labels selectable by mouse so they can be copied. Aceptar accepts and
 * Cancelar rejects; the caller reads the result from exec().
 */
#include "waybill/ui/tfmuestradatosctg.h"
#include "base/ui/aspecto.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

TFMuestraDatosCTG::TFMuestraDatosCTG(const ConfirmacionCTG &c, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FMuestraDatosCTG"));
    setWindowTitle(QStringLiteral("Confirmar pedido de CTG"));
    setFont(fuenteVentana(11));

    auto *v = new QVBoxLayout(this);
    auto *pregunta = new QLabel(QStringLiteral("¿Desea solicitar un CTG con los siguientes datos?"), this);
    QFont b = pregunta->font();
    b.setBold(true);
    pregunta->setFont(b);
    v->addWidget(pregunta);

    auto *g = new QGridLayout;
    int fila = 0;
    // Puts the title in column 0 and the value in column 1 of the current row, then advances the
    // row; the value label gets an object name so it can be found by that name later.
    auto dato = [&](const QString &titulo, const char *nombre, const QString &valor) {
        g->addWidget(new QLabel(titulo, this), fila, 0);
        auto *l = new QLabel(valor, this);
        l->setObjectName(QLatin1String(nombre));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        g->addWidget(l, fila, 1);
        ++fila;
        return l;
    };
    dato(QStringLiteral("CUIT solicitante:"), "lblCUITsolicitante", c.cuitSolicitante);
    dato(QStringLiteral("Especie:"), "lblEspecie", c.especie);
    dato(QStringLiteral("CUIT destino:"), "lblCUITdestino", c.cuitDestino);
    dato(QStringLiteral("CUIT destinatario:"), "lblCUITdestinatario", c.cuitDestinatario);
    dato(QStringLiteral("CUIT transportista:"), "lblCUITtransportista", c.cuitTransportista);
    dato(QStringLiteral("CUIT canjeador / remitente comercial:"), "lblCUITCanjeador", c.cuitCanjeador);
    // The exchanger's name goes on its own untitled row under its CUIT and is hidden when empty;
    // the row counter advances either way, so the rows after it keep their positions.
    auto *canjeador = new QLabel(c.canjeador, this);
    canjeador->setObjectName(QStringLiteral("lblCanjeador"));
    canjeador->setVisible(!c.canjeador.isEmpty());
    g->addWidget(canjeador, fila++, 1);
    dato(QStringLiteral("CUIT corredor:"), "lblCUITCorredor", c.cuitCorredor);
    dato(QStringLiteral("Localidad origen:"), "lblLocalidadOrigen", c.localidadOrigen);
    dato(QStringLiteral("Localidad destino:"), "lblLocalidadDestino", c.localidadDestino);
    dato(QStringLiteral("Cosecha:"), "lblCosecha", c.cosecha);
    dato(QStringLiteral("Kgs.:"), "lblKGs", c.kgs);
    dato(QStringLiteral("Patente:"), "lblPatente", c.patente);
    dato(QStringLiteral("Km a recorrer:"), "lblKMs", c.kms);
    dato(QStringLiteral("Turno STOP:"), "lblTurnoSTOP", c.turno);
    v->addLayout(g);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("butAceptar"));
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("butCancelar"));
    // Cancelar is the default button, so Enter declines the request instead of sending it.
    cancelar->setDefault(true);
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    v->addLayout(botones);
    // The dialog takes its size from its contents and cannot be resized.
    v->setSizeConstraint(QLayout::SetFixedSize);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tolvex
