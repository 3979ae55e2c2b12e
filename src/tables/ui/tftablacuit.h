#pragma once
// Parties identified by name and CUIT (intermediaries, senders, brokers, ...). The drivers, the
// parties with address and the name-only lists are the same window with other options.
#include "tables/datosdialogos.h"
#include "tables/tablastore.h"
#include "tables/ui/tftabla.h"

namespace tolvex
{

class TFAgregaItem;

class TFTablaCUIT : public TFTabla
{
    Q_OBJECT
  public:
    TFTablaCUIT(AppContext &ctx, const TablaReferencia &ref, QWidget *parent = nullptr);

    void butAgregarClick() override;
    void butModificarClick() override;

    struct Opciones {
        bool cuit = true;      // the dialog's CUIT group
        bool patentes = false; // the dialog's plate group
        QString captionAgregar;
        QString captionModificar;
        QString duplicado;
        // Modificar ticks "Sin CUIT" for a row without CUIT digits (drivers show the text as stored).
        bool sinCUITAlModificar = true;
        // Fields of the grid's rows.
        QString campoNombre = QStringLiteral("Nombre");
        QString campoCUIT = QStringLiteral("CUIT");
    };

  protected:
    TFTablaCUIT(AppContext &ctx, const TablaReferencia &ref, const QString &gridName, const Opciones &op,
                QWidget *parent);

    Rows consultar() override { return store_.listar(); }
    void borrar(const QVariant &id) override { store_.eliminar(id); }
    // The current row as the dialog shows it before a change.
    virtual DatosItem datosFilaActual() const;

    TablaStore store_;
    Opciones op_;

  private:
    void prepararDialogo(TFAgregaItem &dlg, const QString &caption) const;
};

} // namespace tolvex
