#pragma once
// The issued-waybill list ("Reportes"): every waybill of vCP restricted by campaign, by the state
// of its blank and by per-column filters chosen from the column titles, read on demand, and
// exported to a spreadsheet. The list's logic lives in tables/cartasdeporte.h.
#include "tables/cartasdeporte.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tolvex
{

struct AppContext;
class ConsultaPaginada;
class DbGrid;

class TFCartasDePorte : public QDialog
{
    Q_OBJECT
  public:
    explicit TFCartasDePorte(AppContext &ctx, QWidget *parent = nullptr);

    const EstadoCartas &estado() const { return estado_; }
    DbGrid *grilla() const { return dbgCP; }
    ConsultaPaginada *modelo() const { return modelo_; }

    void FormShow();
    // Builds the list from the window's state.
    void ArmarLista();
    void spbAnteriorClick();
    void spbSiguienteClick();
    void chkTodasClick();
    void rbtEstadoClick();
    void butExportarClick();
    void BitBtn1Click();
    // Title click: the column's filter dialog.
    void dbgCPTitleClick(int column);

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    void leerControles();
    void filtroFecha(int column);
    void filtroValores(int column);
    void marcarTitulo(int column);

    AppContext &ctx_;
    EstadoCartas estado_;
    ConsultaPaginada *modelo_;
    bool mostrado_ = false;
    QToolButton *spbAnterior, *spbSiguiente;
    QLineEdit *edtCosecha;
    QCheckBox *chkTodas;
    QRadioButton *rbtEmitidas, *rbtAnuladas;
    QPushButton *butExportar, *BitBtn1;
    DbGrid *dbgCP;
};

} // namespace tolvex
