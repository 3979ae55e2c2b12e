/*
 * Builds the system dialog. One button opens the holders window; a selector of reference tables
 * and a second button open the chosen table's window. Each button runs its handler through
 * runAction, so an error is shown in a box and the dialog stays open. Every window is run through
 * ejecutarDialogo, which tests can replace, and a holder removal reaches titularesCambiados.
 */
#include "app/ui/tfsistema.h"
#include "app/ui/aspecto.h"

#include "app/appcontext.h"
#include "app/ui/errorreport.h"
#include "afip/ui/tftablatitulares.h"
#include "tables/tablareferencia.h"
#include "tables/ui/tftablachoferes.h"
#include "tables/ui/tftablacuit.h"
#include "tables/ui/tftablacuitadicionales.h"
#include "tables/ui/tftabladistancias.h"
#include "tables/ui/tftablagranos.h"
#include "tables/ui/tftablalugares.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex {

TFSistema::TFSistema(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FSistema"));
    setWindowTitle(QStringLiteral("Sistema"));
    QFont f = fuenteVentana(11);
    setFont(f);

    auto *titulo = new QLabel(QStringLiteral("Tablas "), this);
    QFont bold = f;
    bold.setBold(true);
    titulo->setFont(bold);
    cmbTablas_ = new QComboBox(this);
    cmbTablas_->setObjectName(QStringLiteral("cmbTablas"));
    // Entries are added in tablasReferencia order, so selector index i is tablasReferencia().at(i)
    // in butTablasClick.
    for (const TablaReferencia &t : tablasReferencia())
        cmbTablas_->addItem(t.item);
    cmbTablas_->setMaxVisibleItems(16);
    cmbTablas_->setCurrentIndex(0);
    butTablas_ = new QPushButton(QStringLiteral("Administrar tabla"), this);
    butTablas_->setObjectName(QStringLiteral("butTablas"));
    connect(butTablas_, &QPushButton::clicked, this, [this] { runAction(ctx_.prompts, [this] { butTablasClick(); }); });

    butTitulares_ = new QPushButton(QStringLiteral("Administrar titulares"), this);
    butTitulares_->setObjectName(QStringLiteral("butTitulares"));
    connect(butTitulares_, &QPushButton::clicked, this,
            [this] { runAction(ctx_.prompts, [this] { butTitularesClick(); }); });

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(butTitulares_);
    lay->addWidget(titulo);
    lay->addWidget(cmbTablas_);
    lay->addWidget(butTablas_);
    // The dialog keeps the layout's size and cannot be resized; the selector's minimum width
    // widens that size.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    cmbTablas_->setMinimumWidth(260);
}

std::unique_ptr<TFTabla> TFSistema::crearVentanaTabla(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
{
    // One window class per VentanaTabla value, each given the entry so it can show its caption; a
    // value not listed gives nullptr.
    switch (ref.ventana) {
    case VentanaTabla::CUIT: return std::make_unique<TFTablaCUIT>(ctx, ref, parent);
    case VentanaTabla::CUITAdicionales: return std::make_unique<TFTablaCUITAdicionales>(ctx, ref, parent);
    case VentanaTabla::Choferes: return std::make_unique<TFTablaChoferes>(ctx, ref, parent);
    case VentanaTabla::Granos: return std::make_unique<TFTablaGranos>(ctx, ref, parent);
    case VentanaTabla::Lugares: return std::make_unique<TFTablaLugares>(ctx, ref, parent);
    case VentanaTabla::Distancias: return std::make_unique<TFTablaDistancias>(ctx, ref, parent);
    }
    return nullptr;
}

void TFSistema::butTablasClick()
{
    const int i = cmbTablas_->currentIndex();
    // The index is -1 when nothing is selected; the check keeps at() in range.
    if (i < 0 || i >= tablasReferencia().size())
        return;
    // The unique_ptr owns the window, which is destroyed when the handler returns after the dialog
    // ends.
    std::unique_ptr<TFTabla> w = crearVentanaTabla(ctx_, tablasReferencia().at(i), this);
    ejecutarDialogo(*w);
}

void TFSistema::butTitularesClick()
{
    TFTablaTitulares t(ctx_, this);
    // Hands on this dialog's runner and a copy of titularesCambiados as it stands now; an unset
    // callback stays empty.
    t.ejecutarDialogo = ejecutarDialogo;
    t.alEliminar = titularesCambiados;
    ejecutarDialogo(t);
}

} // namespace tolvex
