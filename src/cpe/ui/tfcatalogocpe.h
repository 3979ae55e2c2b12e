#pragma once
// "Catálogo de la AFIP": read-only lists the agency keeps for the electronic waybill, as a
// shipper looks up a plant number: the plants registered to a CUIT, the agency's provinces and a
// province's localities (with their codes), and the CPEs going to a plant in a window of at most
// three days of departure.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

namespace tolvex
{

struct AppContext;
class DbGrid;

class TFCatalogoCPE : public QDialog
{
    Q_OBJECT
  public:
    TFCatalogoCPE(AppContext &ctx, qint64 titularID, QWidget *parent = nullptr);

  private:
    void butPlantasClick();
    void butProvinciasClick();
    void provinciaElegida();
    void butPorDestinoClick();
    DbGrid *grilla(const char *name);

    AppContext &ctx_;
    qint64 titular_;
    QLineEdit *edtCUIT;
    DbGrid *dbgPlantas, *dbgLocalidades, *dbgPorDestino;
    QComboBox *cmbProvincia;
    QSpinBox *edtPlanta;
    QDateEdit *dtpDesde, *dtpHasta;
};

} // namespace tolvex
