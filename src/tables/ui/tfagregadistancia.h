#pragma once
// Kilometres from the chosen origin to a destination place, with remarks.
#include "store/db.h"
#include "tables/distanciasstore.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace tolvex
{

struct AppContext;
class LookupCombo;

class TFAgregaDistancia : public QDialog
{
    Q_OBJECT
  public:
    // destinos: the destination places offered (LugarDestinoID, LugarDestinoNombre).
    TFAgregaDistancia(AppContext &ctx, const Rows &destinos, QWidget *parent = nullptr);

    void setProcedencia(const QString &nombre);
    void setDatos(const DatosDistancia &d);
    DatosDistancia datos() const;

  public slots:
    // Closes with OK only with a destination and a km text other than empty or "0".
    void butAceptarClick();

  private:
    AppContext &ctx_;
    QLabel *lblProcedencia_;
    LookupCombo *cmbDestino_;
    QLineEdit *edtKm_;
    QLineEdit *edtObservaciones_;
};

} // namespace tolvex
