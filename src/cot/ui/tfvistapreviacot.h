#pragma once
// The preview of the COT receipt: print, zoom, page set-up and export to PDF (proposed name
// "Remito"). The page is drawn by the same routine as the PDF.
#include "cot/frcot.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPageLayout;
class QPrinter;

namespace tolvex
{

struct AppContext;

class TFVistaPreviaCOT : public QDialog
{
    Q_OBJECT
  public:
    TFVistaPreviaCOT(AppContext &ctx, const ValoresFrCOT &v, QWidget *parent = nullptr);
    ~TFVistaPreviaCOT() override;

    void butImprimirClick();
    void butConfigurarClick();
    void butExportarClick();
    void setZoom(double factor);
    double zoom() const { return zoom_; }

  private:
    void mostrar();

    AppContext &ctx_;
    ValoresFrCOT v_;
    double zoom_ = 1.0;
    QLabel *hoja_;
    QComboBox *cmbZoom_;
    QPrinter *printer_;
};

} // namespace tolvex
