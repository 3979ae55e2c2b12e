/*
 * Previews a waybill one page per copy title, redrawing the current page as an image whenever the
 * page or zoom changes. Every page uses the same DatosCP with HOJA_TITULO set to its title, and
 * its layout comes from hoja(i). Navigation and zoom go through irAPagina and setZoom, which clamp
 * their value and call mostrar. conSalida adds print, page-setup and PDF-export buttons. Printing
 * and export both build all pages through paginasDatos, and printing shares one lazily created
 * QPrinter with page setup.
 */
#include "waybill/ui/tfvistapreviacp.h"

#include "base/error.h"
#include "base/prompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvex
{

TFVistaPreviaCP::TFVistaPreviaCP(const ReporteCP &rep, const DatosCP &datos, const QStringList &titulos,
                                 QWidget *parent, const QList<ReporteCP> &hojas)
    : QDialog(parent), rep_(rep), hojas_(hojas), datos_(datos), titulos_(titulos)
{
    setObjectName(QStringLiteral("TFVistaPreviaCP"));
    setWindowTitle(rep_.nombre);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    resize(900, 1000);

    auto *barra = new QHBoxLayout;
    auto boton = [&](const char *name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        barra->addWidget(b);
        return b;
    };
    butPrimera_ = boton("butPrimera", QStringLiteral("|<"), QStringLiteral("Primera página"));
    butAnterior_ = boton("butAnterior", QStringLiteral("<"), QStringLiteral("Página anterior"));
    lblPagina_ = new QLabel(this);
    lblPagina_->setObjectName(QStringLiteral("lblPagina"));
    barra->addWidget(lblPagina_);
    butSiguiente_ = boton("butSiguiente", QStringLiteral(">"), QStringLiteral("Página siguiente"));
    butUltima_ = boton("butUltima", QStringLiteral(">|"), QStringLiteral("Última página"));
    barra->addSpacing(20);
    cmbZoom_ = new QComboBox(this);
    cmbZoom_->setObjectName(QStringLiteral("cmbZoom"));
    // Each entry stores its factor as item data, for example "125%" → 1.25. setZoom reads this
    // data, not the text.
    for (int z : {50, 75, 100, 125, 150, 200})
        cmbZoom_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is 100%, which matches the initial zoom_ of 1.0. The combo is selected before the
    // signal is connected, so mostrar at the end does the first render.
    cmbZoom_->setCurrentIndex(2);
    barra->addWidget(cmbZoom_);
    barra->addStretch();

    hoja_ = new QLabel;
    hoja_->setObjectName(QStringLiteral("hoja"));
    hoja_->setAlignment(Qt::AlignCenter);
    area_ = new QScrollArea(this);
    area_->setWidget(hoja_);
    // The label keeps its own size instead of being stretched to the viewport. That way a zoomed
    // page larger than the window gets scrollbars.
    area_->setWidgetResizable(false);
    area_->setAlignment(Qt::AlignHCenter);
    area_->setBackgroundRole(QPalette::Dark);

    auto *v = new QVBoxLayout(this);
    v->addLayout(barra);
    v->addWidget(area_);

    connect(butPrimera_, &QToolButton::clicked, this, [this] { irAPagina(0); });
    connect(butAnterior_, &QToolButton::clicked, this, [this] { irAPagina(pagina_ - 1); });
    connect(butSiguiente_, &QToolButton::clicked, this, [this] { irAPagina(pagina_ + 1); });
    connect(butUltima_, &QToolButton::clicked, this, [this] { irAPagina(paginas() - 1); });
    connect(cmbZoom_, &QComboBox::currentIndexChanged, this, [this] { setZoom(cmbZoom_->currentData().toDouble()); });
    mostrar();
}

TFVistaPreviaCP::~TFVistaPreviaCP() = default;

void TFVistaPreviaCP::conSalida(Prompts &prompts, const QString &nombrePdf)
{
    prompts_ = &prompts;
    nombrePdf_ = nombrePdf;
    // The toolbar is taken back as item 0 of the dialog's vertical layout. This relies on the
    // constructor adding barra before the scroll area.
    auto *barra = qobject_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(0)->layout());
    int pos = 0;
    for (const auto &[name, text, slot] :
         {std::tuple{"butImprimir", "Imprimir", &TFVistaPreviaCP::butImprimirClick},
          std::tuple{"butConfigurar", "Configurar página", &TFVistaPreviaCP::butConfigurarClick},
          std::tuple{"butExportar", "Exportar PDF", &TFVistaPreviaCP::butExportarClick}}) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        // Inserting at 0, 1, 2 puts the three buttons in this order before the navigation buttons.
        // The 20 px gap then goes at position 3.
        barra->insertWidget(pos++, b);
        connect(b, &QToolButton::clicked, this, slot);
    }
    barra->insertSpacing(pos, 20);
}

QList<DatosCP> TFVistaPreviaCP::paginasDatos() const
{
    QList<DatosCP> out;
    for (const QString &t : titulos_) {
        // Each copy title gets its own copy of datos_. An empty title list gives no pages, so
        // printing draws nothing.
        DatosCP d = datos_;
        d.variables.insert(QStringLiteral("HOJA_TITULO"), t);
        out.append(d);
    }
    return out;
}

QPrinter &TFVistaPreviaCP::impresora()
{
    // The printer is created once on first use and then reused. Settings chosen in "Configurar
    // página" therefore carry over to the next print.
    if (!impresora_) {
        impresora_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        impresora_->setPageSize(QPageSize(QPageSize::A4));
        impresora_->setPageOrientation(QPageLayout::Portrait);
        impresora_->setDocName(rep_.nombre);
    }
    return *impresora_;
}

void TFVistaPreviaCP::butConfigurarClick()
{
    QPageSetupDialog dlg(&impresora(), this);
    dlg.exec();
}

void TFVistaPreviaCP::butImprimirClick()
{
    QPrinter &pr = impresora();
    QPrintDialog dlg(&pr, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Positions are measured from the sheet's corner, as in the PDF.
    pr.setFullPage(true);
    QPainter p;
    if (!p.begin(&pr)) {
        if (prompts_)
            prompts_->error(QStringLiteral("No se pudo imprimir el documento."));
        return;
    }
    const QList<DatosCP> paginas = paginasDatos();
    for (int i = 0; i < paginas.size(); ++i) {
        // A new sheet is started only between pages, so the first page goes on the sheet
        // QPainter::begin opened.
        if (i > 0)
            pr.newPage();
        // Pages are drawn at the printer's own resolution, so the output is not scaled from the
        // screen image.
        dibujarPaginaCP(p, hoja(i), paginas[i], pr.resolution());
    }
    p.end();
}

void TFVistaPreviaCP::butExportarClick()
{
    // Without conSalida there is no Prompts object, and export does nothing.
    if (!prompts_)
        return;
    FileDialog fd;
    fd.title = QStringLiteral("Exportar PDF");
    fd.filter = QStringLiteral("Archivos PDF (*.pdf)|*.pdf");
    fd.defaultExt = QStringLiteral("pdf");
    fd.fileName = nombrePdf_;
    QString ruta = prompts_->saveFile(fd);
    if (ruta.isEmpty())
        return; // cancelled: nothing is written
    // A name with no dot at all gets the extension, so "carta" becomes "carta.pdf". "carta.PDF"
    // and any name containing a dot are left as typed.
    if (!ruta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && !ruta.contains(QLatin1Char('.')))
        ruta += QStringLiteral(".pdf");
    try {
        const QList<DatosCP> paginas = paginasDatos();
        QList<ReporteCP> hojas;
        for (int i = 0; i < paginas.size(); ++i)
            hojas.append(hoja(i));
        // The whole PDF is built from every page's layout and data before the single file write.
        escribirArchivoCP(ruta, pdfHojasCP(hojas, paginas));
    } catch (const Error &e) {
        prompts_->error(e.message());
        return;
    }
    prompts_->openWithSystem(ruta);
}

void TFVistaPreviaCP::irAPagina(int i)
{
    if (titulos_.isEmpty())
        return;
    // With 4 titles, irAPagina(7) shows page index 3 and irAPagina(-1) shows index 0. This lets
    // "<" and ">" call it past either end.
    pagina_ = std::clamp(i, 0, static_cast<int>(titulos_.size()) - 1);
    mostrar();
}

void TFVistaPreviaCP::setZoom(double factor)
{
    // The combo only offers 0.5–2.0. The wider range applies to direct callers.
    zoom_ = std::clamp(factor, 0.25, 4.0);
    mostrar();
}

void TFVistaPreviaCP::mostrar()
{
    lblPagina_->setText(QStringLiteral("Página %1 de %2").arg(pagina_ + 1).arg(titulos_.size()));
    // On the first of 4 pages, "|<" and "<" are disabled while ">" and ">|" stay enabled because 1
    // < 4.
    butPrimera_->setEnabled(pagina_ > 0);
    butAnterior_->setEnabled(pagina_ > 0);
    butSiguiente_->setEnabled(pagina_ + 1 < titulos_.size());
    butUltima_->setEnabled(pagina_ + 1 < titulos_.size());
    if (titulos_.isEmpty())
        return;
    DatosCP d = datos_;
    d.variables.insert(QStringLiteral("HOJA_TITULO"), titulos_[pagina_]);
    // The page is rendered in physical pixels: at 125% on a 2× screen that is 96·1.25·2 = 240 dpi.
    // Tagging the image with ratio 2 shows it at 120 logical dpi, so it stays sharp.
    const double dpi = 96.0 * zoom_ * devicePixelRatioF();
    QImage img = imagenPaginaCP(hoja(pagina_), d, dpi);
    img.setDevicePixelRatio(devicePixelRatioF());
    hoja_->setPixmap(QPixmap::fromImage(img));
    // Because the scroll area does not resize the label, it is sized by hand to the new pixmap so
    // that the scrollbars follow the zoom.
    hoja_->resize(hoja_->sizeHint());
}

} // namespace tolvex
