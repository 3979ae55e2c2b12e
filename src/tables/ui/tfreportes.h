#pragma once
// The reports window ("Reportes"), used here as the waybill picker: the valid issued waybills
// with filter lists, a filter line over the grid and the spreadsheet export. In selection mode
// the caller reads the chosen waybill from elegida()/filaElegida() after an OK.
#include "tables/consultareportes.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tolvex
{

struct AppContext;
class DbGrid;

class TFReportes : public QDialog
{
    Q_OBJECT
  public:
    explicit TFReportes(AppContext &ctx, QWidget *parent = nullptr);

    // Selection mode: the caller's question as caption, only the given holder's waybills, the
    // grid's filter line on, export hidden, selection panel shown, report panel hidden, 800 wide.
    // panFiltro (the hint of the filter line) is shown when asked (the main window's callers).
    void modoSeleccion(const QString &caption, const QString &titular, bool mostrarPanFiltro);
    bool enSeleccion() const { return tag_ != 0; }

    // The waybill chosen with "Seleccionar" (its CPID and its row of the query).
    std::optional<qint64> elegida() const { return elegida_; }
    QVariantMap filaElegida() const { return fila_; }

    DbGrid *grilla() const { return dbgReportes_; }

  public slots:
    void FormShow();
    void butfiltrarClick();
    void chkFiltroAvanzadoClick();
    void butExportarClick();
    void SeleccionarClick();
    // Restricts the rows shown to those whose cells contain the texts of the filter line.
    void aplicarFiltroLinea();

  protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    void abrirConsulta();
    void ubicarFiltroLinea();
    void setFiltroLineaVisible(bool on);
    // Runs the query with consulta_ and the filter line; the grid goes back to its first row.
    void consultar();

    AppContext &ctx_;
    int tag_ = 0;
    QString titularSeleccion_;
    bool mostrado_ = false;
    ModeloReportes *modelo_; // rows read on demand
    FiltrosReportes consulta_;
    bool consultada_ = false;
    std::optional<qint64> elegida_;
    QVariantMap fila_;

    QWidget *panReporte_;
    QComboBox *cmbTitular_, *cmbGrano_, *cmbProcedencia_, *cmbLugarDestino_, *cmbCampana_, *cmbCP_;
    QPushButton *butfiltrar_, *butExportar_;
    QCheckBox *chkFiltroAvanzado_;
    QLabel *panFiltro_;
    QWidget *filaFiltro_;
    QList<QLineEdit *> filtros_; // one per grid column
    DbGrid *dbgReportes_;
    QWidget *panSeleccionar_;
    QPushButton *Seleccionar_, *butCancelar_;
};

} // namespace tolvex
