#pragma once
// The preview of the four waybill copies: zoom and page navigation only (no printing, export,
// editing or full screen). Pages are drawn by the same routine as the PDF.
#include "waybill/rendercp.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QScrollArea;
class QComboBox;
class QToolButton;
class QPrinter;

namespace tolvex
{

class Prompts;

class TFVistaPreviaCP : public QDialog
{
    Q_OBJECT
  public:
    // One page per copy title, HOJA_TITULO set for each. With hojas, page i is drawn from
    // hojas[i] (forms whose copies differ in design) instead of rep.
    TFVistaPreviaCP(const ReporteCP &rep, const DatosCP &datos, const QStringList &titulos, QWidget *parent = nullptr,
                    const QList<ReporteCP> &hojas = {});
    ~TFVistaPreviaCP() override;

    // The documents that travel with a load add printing, page setup and PDF export: the file
    // is asked for with "Exportar PDF" (proposing nombrePdf), written whole and then opened.
    void conSalida(Prompts &prompts, const QString &nombrePdf);
    void butImprimirClick();
    void butConfigurarClick();
    void butExportarClick();

    int pagina() const { return pagina_; }
    int paginas() const { return titulos_.size(); }
    double zoom() const { return zoom_; }
    void irAPagina(int i);
    void setZoom(double factor);

  private:
    void mostrar();
    QList<DatosCP> paginasDatos() const;
    QPrinter &impresora();

    const ReporteCP &hoja(int i) const { return i < hojas_.size() ? hojas_[i] : rep_; }

    ReporteCP rep_;
    QList<ReporteCP> hojas_;
    DatosCP datos_;
    QStringList titulos_;
    int pagina_ = 0;
    double zoom_ = 1.0;
    QScrollArea *area_;
    QLabel *hoja_;
    QLabel *lblPagina_;
    QComboBox *cmbZoom_;
    QToolButton *butPrimera_, *butAnterior_, *butSiguiente_, *butUltima_;
    Prompts *prompts_ = nullptr;
    QString nombrePdf_;
    std::unique_ptr<QPrinter> impresora_;
};

} // namespace tolvex
