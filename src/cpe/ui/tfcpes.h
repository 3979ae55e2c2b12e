#pragma once
// "Cartas de Porte Electrónicas": the holder's CPEs with number, CTG, state, dates and parties;
// each one refreshed from the agency, cancelled, its arrival, unloading, definitive confirmation
// and contingencies informed, detoured, returned to origin, sent to a new destination, rejected or
// edited (each after its question); writes whose outcome the agency has not told listed and
// resolved by asking it; its PDF opened; the grid's column layout and spreadsheet
// export as in the other lists.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace tolvex
{

struct AppContext;
class DbGrid;

class TFCPEs : public QDialog
{
    Q_OBJECT
  public:
    explicit TFCPEs(AppContext &ctx, QWidget *parent = nullptr);

    // Reloads the holder's rows, staying on the current CPE.
    void refrescar();

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    qint64 titular() const;
    qint64 actual() const;
    // Runs one agency operation on the current CPE after its question, then refreshes.
    void operar(const QString &pregunta, const std::function<void(qint64 cpeID)> &op);
    void butActualizarClick();
    // Asks the agency for every CPE with a pending write and tells what it holds.
    void butResolverClick();
    void butConfirmarClick();
    void butContingenciaClick();
    void butCerrarContingenciaClick();
    void butPDFClick();
    void butRechazoClick();
    // A change made in its form (desvío, regreso, nuevo destino, modificar), then its question.
    void cambio(int tipo, const QString &pregunta);
    void botones();

    AppContext &ctx_;
    bool mostrado_ = false;
    QComboBox *cmbTitular;
    QLabel *lblPendientes;
    QPushButton *butResolver;
    DbGrid *dbgCPE;
    QPushButton *butActualizar, *butAnular, *butArribo, *butDescargado, *butConfirmar, *butContingencia,
        *butCerrarContingencia, *butPDF, *butExportar, *butCerrar, *butDesvio, *butRegreso, *butNuevoDestino,
        *butRechazo, *butEditar;
};

} // namespace tolvex
