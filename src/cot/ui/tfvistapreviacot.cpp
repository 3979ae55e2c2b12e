/*
 * Shows the COT receipt as an image in a scroll area under a toolbar of print, zoom, page set-up,
 * export and close controls. The receipt values are copied into the dialog once, and every action
 * works from that copy. Zoom changes only redraw the on-screen image. Printing and page set-up
 * share one owned QPrinter, so the set-up settings carry over to later prints. Export asks for a
 * path through the context's prompts and shows any Error there.
 */
#include "cot/ui/tfvistapreviacot.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/prompts.h"
#include "base/ui/errorreport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tolvex
{

TFVistaPreviaCOT::TFVistaPreviaCOT(AppContext &ctx, const ValoresFrCOT &v, QWidget *parent)
    : QDialog(parent), ctx_(ctx), v_(v), printer_(new QPrinter(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("TFVistaPreviaCOT"));
    setWindowTitle(QStringLiteral("Vista previa"));
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(QPageLayout::Portrait);
    // With full page on, the painter's origin is the paper's top-left corner rather than the
    // printable area's.
    printer_->setFullPage(true);

    auto *barra = new QHBoxLayout;
    auto boton = [&](const char *name, const QString &texto, void (TFVistaPreviaCOT::*fn)()) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(name));
        // Not auto-default, so pressing Enter in the dialog does not click these buttons.
        b->setAutoDefault(false);
        connectAction(b, &QPushButton::clicked, this, ctx_.prompts, fn);
        barra->addWidget(b);
        return b;
    };
    boton("butImprimir", QStringLiteral("Imprimir"), &TFVistaPreviaCOT::butImprimirClick);
    cmbZoom_ = new QComboBox(this);
    cmbZoom_->setObjectName(QStringLiteral("cmbZoom"));
    // Each item stores its factor as data, e.g. "150%" holds 1.5.
    for (int z : {50, 75, 100, 150, 200})
        cmbZoom_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is "100%", which matches the initial zoom_ of 1.0.
    cmbZoom_->setCurrentIndex(2);
    // activated fires only on a user choice, so the setCurrentIndex above does not trigger a
    // redraw.
    connectAction(cmbZoom_, &QComboBox::activated, this, ctx_.prompts,
                  [this](int i) { setZoom(cmbZoom_->itemData(i).toDouble()); });
    barra->addWidget(cmbZoom_);
    boton("butConfigurar", QStringLiteral("Configurar página"), &TFVistaPreviaCOT::butConfigurarClick);
    boton("butExportar", QStringLiteral("Exportar a PDF"), &TFVistaPreviaCOT::butExportarClick);
    barra->addStretch(1);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("butCerrar"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    barra->addWidget(cerrar);

    auto *area = new QScrollArea(this);
    area->setAlignment(Qt::AlignHCenter);
    area->setBackgroundRole(QPalette::Dark);
    hoja_ = new QLabel(area);
    hoja_->setObjectName(QStringLiteral("hoja"));
    area->setWidget(hoja_);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(barra);
    lay->addWidget(area, 1);
    resize(860, 700);
    // Draws the first image so the sheet is filled before the dialog is shown.
    mostrar();
}

// QPrinter is not a QObject child of the dialog, so it is deleted here.
TFVistaPreviaCOT::~TFVistaPreviaCOT() { delete printer_; }

void TFVistaPreviaCOT::mostrar()
{
    // The scale passed is 96 times the factor, e.g. 1.5 gives 144.
    const QImage img = imagenFrCOT(v_, 96 * zoom_);
    hoja_->setPixmap(QPixmap::fromImage(img));
    // Sizing the label to the image lets the scroll area scroll over the whole page.
    hoja_->resize(img.size());
}

void TFVistaPreviaCOT::setZoom(double factor)
{
    zoom_ = factor;
    mostrar();
}

void TFVistaPreviaCOT::butImprimirClick()
{
    QPrintDialog dlg(printer_, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The painter starts the print job on the chosen printer and ends it when it goes out of
    // scope.
    QPainter p(printer_);
    dibujarFrCOT(p, v_);
}

void TFVistaPreviaCOT::butConfigurarClick()
{
    QPageSetupDialog dlg(printer_, this);
    // Any accepted changes stay on printer_ and apply to the next print.
    dlg.exec();
}

void TFVistaPreviaCOT::butExportarClick()
{
    FileDialog d;
    d.title = QStringLiteral("Exportar a PDF");
    d.filter = QStringLiteral("Archivo PDF (*.pdf)|*.pdf");
    d.defaultExt = QStringLiteral("pdf");
    d.fileName = QStringLiteral("Remito");
    const QString ruta = ctx_.prompts->saveFile(d);
    // An empty path means no file was chosen, so nothing is written.
    if (ruta.isEmpty())
        return;
    try {
        exportarFrCOT(v_, ruta);
    } catch (const Error &e) {
        ctx_.prompts->error(e.message());
    }
}

} // namespace tolvex
