/*
 * Edits a holder's additional data: the real and legal addresses, each with a province and
 * locality pair, the phone, two JPEG signature images, the sworn-statement fields, the COT ARBA
 * key and the CPE branch. setDatos fills the controls from an AdicionalesTitular, and datos()
 * gathers them back into one. The dialog itself writes nothing to the store. Choosing a province
 * reloads that side's locality list with localidadesConCodigo. The images are held as raw JPEG
 * bytes in firma_ and ddjjFirma_, separately from their scaled previews.
 */
#include "afip/ui/tfeditaradicionalestitulares.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "tables/localidades.h"
#include "widgets/lookupcombo.h"
#include "widgets/sinbotonpordefecto.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

// Creates a control with its object name so it can be found with findChild.
template <typename T> T *control(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton *boton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A JPEG picture; null when the bytes are not one.
QImage leerJpeg(const QByteArray &bytes)
{
    // The buffer is read with the JPEG handler named. Empty bytes, or bytes that do not decode,
    // give a null image, which callers treat as "no image".
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "jpeg");
    return r.read();
}

} // namespace

TFEditarAdicionalesTitulares::TFEditarAdicionalesTitulares(AppContext &ctx, QWidget *parent)
    : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TFEditarAdicionalesTitulares"));
    setWindowTitle(QStringLiteral("Editar datos adicionales"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont f = fuenteVentana(11);
    setFont(f);

    lblRazonSocial_ = control<QLabel>(this, "lblRazonSocial");
    QFont bold = f;
    bold.setBold(true);
    lblRazonSocial_->setFont(bold);
    edtDomicilioReal_ = control<QLineEdit>(this, "edtDomicilioReal");
    edtDomicilioReal_->setMaxLength(100);
    edtDomicilioReal_->setMinimumWidth(340);
    cmbProvinciaR_ = control<LookupCombo>(this, "cmbProvinciaR");
    cmbLocalidadR_ = control<LookupCombo>(this, "cmbLocalidadR");
    edtDomicilioLegal_ = control<QLineEdit>(this, "edtDomicilioLegal");
    edtDomicilioLegal_->setMaxLength(100);
    cmbProvinciaL_ = control<LookupCombo>(this, "cmbProvinciaL");
    cmbLocalidadL_ = control<LookupCombo>(this, "cmbLocalidadL");
    edtTelefono_ = control<QLineEdit>(this, "edtTelefono");
    // The maximum lengths of the edits bound what datos() can return.
    edtTelefono_->setMaxLength(29);

    imgFirma_ = control<QLabel>(this, "imgFirma");
    imgDDJJFirma_ = control<QLabel>(this, "imgDDJJFirma");
    for (QLabel *img : {imgFirma_, imgDDJJFirma_}) {
        // Both previews are 200 by 80 pixels, and mostrarImagen scales the pictures to fit that
        // box.
        img->setFixedSize(200, 80);
        img->setFrameShape(QFrame::Box);
        img->setAlignment(Qt::AlignCenter);
    }
    auto *butSeleccionar = boton(this, "butSeleccionar", QStringLiteral("Seleccionar"));
    auto *butEliminar = boton(this, "butEliminar", QStringLiteral("Eliminar"));
    auto *butDDJJSeleccionar = boton(this, "butDDJJSeleccionar", QStringLiteral("Seleccionar"));
    auto *butDDJJEliminar = boton(this, "butDDJJEliminar", QStringLiteral("Eliminar"));
    edtDDJJAclaracion_ = control<QLineEdit>(this, "edtDDJJAclaracion");
    edtDDJJAclaracion_->setMaxLength(50);
    edtDDJJDNI_ = control<QLineEdit>(this, "edtDDJJDNI");
    edtDDJJDNI_->setMaxLength(10);
    lblCUIT_ = control<QLabel>(this, "lblCUIT");
    edtCOTARBAClave_ = control<QLineEdit>(this, "edtCOTARBAClave");
    edtCOTARBAClave_->setMaxLength(50);
    // The key is hidden until chkMostrar_ is checked.
    edtCOTARBAClave_->setEchoMode(QLineEdit::Password);
    chkMostrar_ = new QCheckBox(QStringLiteral("mostrar"), this);
    chkMostrar_->setObjectName(QStringLiteral("chkMostrar"));
    edtCPESucursal_ = control<QSpinBox>(this, "edtCPESucursal");
    // The range allows 0, although AdicionalesTitular defaults the branch to 1.
    edtCPESucursal_->setRange(0, 99999);
    auto *butAceptar = boton(this, "butAceptar", QStringLiteral("Aceptar"));
    auto *butCancelar = boton(this, "butCancelar", QStringLiteral("Cancelar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Razón Social"), lblRazonSocial_);
    form->addRow(QStringLiteral("Domicilio Real"), edtDomicilioReal_);
    form->addRow(QStringLiteral("Provincia"), cmbProvinciaR_);
    form->addRow(QStringLiteral("Localidad"), cmbLocalidadR_);
    form->addRow(QStringLiteral("Domicilio Legal"), edtDomicilioLegal_);
    form->addRow(QStringLiteral("Provincia"), cmbProvinciaL_);
    form->addRow(QStringLiteral("Localidad"), cmbLocalidadL_);
    form->addRow(QStringLiteral("Teléfono"), edtTelefono_);

    auto *remitente = new QGroupBox(QStringLiteral("Remitente de la carta de porte"), this);
    auto *lr = new QHBoxLayout(remitente);
    lr->addWidget(imgFirma_);
    auto *lrb = new QVBoxLayout;
    lrb->addWidget(butSeleccionar);
    lrb->addWidget(butEliminar);
    lrb->addStretch(1);
    lr->addLayout(lrb);

    auto *ddjj = new QGroupBox(QStringLiteral("DDJJ fumigantes"), this);
    auto *ld = new QHBoxLayout(ddjj);
    ld->addWidget(imgDDJJFirma_);
    auto *ldb = new QVBoxLayout;
    ldb->addWidget(butDDJJSeleccionar);
    ldb->addWidget(butDDJJEliminar);
    auto *ldf = new QFormLayout;
    ldf->addRow(QStringLiteral("Aclaración"), edtDDJJAclaracion_);
    ldf->addRow(QStringLiteral("DNI"), edtDDJJDNI_);
    ldb->addLayout(ldf);
    ld->addLayout(ldb);

    auto *cot = new QGroupBox(QStringLiteral("COT ARBA"), this);
    auto *lc = new QFormLayout(cot);
    lc->addRow(QStringLiteral("CUIT"), lblCUIT_);
    auto *lcc = new QHBoxLayout;
    lcc->addWidget(edtCOTARBAClave_);
    lcc->addWidget(chkMostrar_);
    lc->addRow(QStringLiteral("Clave"), lcc);

    auto *cpe = new QGroupBox(QStringLiteral("Carta de Porte Electrónica"), this);
    auto *lcpe = new QFormLayout(cpe);
    lcpe->addRow(QStringLiteral("Sucursal"), edtCPESucursal_);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(butAceptar);
    botones->addWidget(butCancelar);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(remitente);
    lay->addWidget(ddjj);
    lay->addWidget(cot);
    lay->addWidget(cpe);
    lay->addLayout(botones);

    // Aceptar only closes the dialog, and the values are read afterwards through datos().
    connect(butAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(butCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connectAction(cmbProvinciaR_, &LookupCombo::closeUp, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::cmbProvinciaRCloseUp);
    connectAction(cmbProvinciaL_, &LookupCombo::closeUp, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::cmbProvinciaLCloseUp);
    // The drop-down closes before a choice made in it is set: the choice itself restricts too.
    connectAction(cmbProvinciaR_, &QComboBox::activated, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::cmbProvinciaRCloseUp);
    // With both signals connected, a choice made in the drop-down restricts the list twice, which
    // only reloads the same rows.
    connectAction(cmbProvinciaL_, &QComboBox::activated, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::cmbProvinciaLCloseUp);
    connectAction(butSeleccionar, &QPushButton::clicked, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::butSeleccionarClick);
    connectAction(butEliminar, &QPushButton::clicked, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::butEliminarClick);
    connectAction(butDDJJSeleccionar, &QPushButton::clicked, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::butDDJJSeleccionarClick);
    connectAction(butDDJJEliminar, &QPushButton::clicked, this, ctx_.prompts,
                  &TFEditarAdicionalesTitulares::butDDJJEliminarClick);
    connectAction(chkMostrar_, &QCheckBox::clicked, this, ctx_.prompts, &TFEditarAdicionalesTitulares::chkMostrarClick);

    // Every list opens in full, by name, until a province is chosen.
    Db &db = ctx_.td->db();
    const Rows prov = provincias(db), loc = localidades(db);
    // Province keys are ProvinciaAFIPID values, the same kind of value provinciaDeLocalidad
    // returns in ponerLocalidad.
    for (LookupCombo *c : {cmbProvinciaR_, cmbProvinciaL_})
        c->setRows(prov, QStringLiteral("ProvinciaAFIPID"), QStringLiteral("ProvinciaNombre"));
    for (LookupCombo *c : {cmbLocalidadR_, cmbLocalidadL_})
        c->setRows(loc, QStringLiteral("LocalidadID"), QStringLiteral("LocalidadNombre"));
    sinBotonPorDefecto(this);
}

void TFEditarAdicionalesTitulares::setDatos(const QString &nombre, const QString &cuit, const AdicionalesTitular &a)
{
    lblRazonSocial_->setText(nombre);
    lblCUIT_->setText(cuit);
    edtDomicilioReal_->setText(a.domicilioReal);
    edtDomicilioLegal_->setText(a.domicilioLegal);
    edtTelefono_->setText(a.telefono);
    edtDDJJAclaracion_->setText(a.ddjjAclaracion);
    edtDDJJDNI_->setText(a.ddjjDNI);
    edtCOTARBAClave_->setText(a.cotClave);
    edtCPESucursal_->setValue(a.cpeSucursal);
    // Each side is positioned on its own. A side without a locality keeps whatever list it had.
    ponerLocalidad(cmbProvinciaR_, cmbLocalidadR_, a.localidadReal);
    ponerLocalidad(cmbProvinciaL_, cmbLocalidadL_, a.localidadLegal);
    // An image that cannot be read as JPEG stays empty.
    firma_ = leerJpeg(a.imagenFirma).isNull() ? QByteArray() : a.imagenFirma;
    // The stored bytes are kept unchanged when they decode, so saving without a change writes back
    // the same image.
    ddjjFirma_ = leerJpeg(a.imagenDDJJFirma).isNull() ? QByteArray() : a.imagenDDJJFirma;
    mostrarImagen(imgFirma_, firma_);
    mostrarImagen(imgDDJJFirma_, ddjjFirma_);
}

void TFEditarAdicionalesTitulares::ponerLocalidad(LookupCombo *prov, LookupCombo *loc, const QVariant &localidad)
{
    // An invalid, null or zero locality leaves that side's province and list as they are. The same
    // holds when the locality has no known province.
    if (!localidad.isValid() || localidad.isNull() || localidad.toLongLong() == 0)
        return;
    const QVariant p = provinciaDeLocalidad(ctx_.td->db(), localidad);
    if (!p.isValid() || p.isNull())
        return;
    // The list is restricted before the locality key is set, so the key is looked up among that
    // province's localities.
    prov->setKey(p);
    loc->setRows(localidadesConCodigo(ctx_.td->db(), p), QStringLiteral("LocalidadID"),
                 QStringLiteral("LocalidadNombre"));
    loc->setKey(localidad);
}

AdicionalesTitular TFEditarAdicionalesTitulares::datos() const
{
    AdicionalesTitular a;
    a.domicilioReal = edtDomicilioReal_->text();
    // When nothing is chosen the key can be invalid, and guardarAdicionales then leaves the stored
    // locality as it is.
    a.localidadReal = cmbLocalidadR_->key();
    a.domicilioLegal = edtDomicilioLegal_->text();
    a.localidadLegal = cmbLocalidadL_->key();
    a.telefono = edtTelefono_->text();
    a.imagenFirma = firma_;
    a.imagenDDJJFirma = ddjjFirma_;
    a.ddjjAclaracion = edtDDJJAclaracion_->text();
    a.ddjjDNI = edtDDJJDNI_->text();
    a.cotClave = edtCOTARBAClave_->text();
    a.cpeSucursal = edtCPESucursal_->value();
    return a;
}

void TFEditarAdicionalesTitulares::restringir(LookupCombo *prov, LookupCombo *loc)
{
    const QVariant p = prov->key();
    // Without a chosen province, the locality list is left as it is.
    if (!p.isValid())
        return;
    loc->setRows(localidadesConCodigo(ctx_.td->db(), p), QStringLiteral("LocalidadID"),
                 QStringLiteral("LocalidadNombre"));
}

void TFEditarAdicionalesTitulares::cmbProvinciaRCloseUp() { restringir(cmbProvinciaR_, cmbLocalidadR_); }
void TFEditarAdicionalesTitulares::cmbProvinciaLCloseUp() { restringir(cmbProvinciaL_, cmbLocalidadL_); }

bool TFEditarAdicionalesTitulares::elegirImagen(QByteArray &destino, QLabel *img)
{
    FileDialog d;
    d.title = QStringLiteral("Seleccione la imagen de la firma");
    // The filter pairs a caption with a pattern, separated by '|'.
    d.filter = QStringLiteral("JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg");
    d.directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList f = ctx_.prompts->openFiles(d, false);
    if (f.isEmpty())
        return false;
    // Only the first chosen file is used. A file that cannot be opened leaves the bytes empty and
    // gets the same warning as one that is not JPEG.
    QFile file(f.first());
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (leerJpeg(bytes).isNull()) {
        ctx_.prompts->warning(QStringLiteral("El archivo seleccionado no es una imagen JPEG."));
        // On failure, the target and its preview keep the previous image.
        return false;
    }
    destino = bytes;
    mostrarImagen(img, destino);
    return true;
}

void TFEditarAdicionalesTitulares::mostrarImagen(QLabel *img, const QByteArray &jpeg)
{
    const QImage i = leerJpeg(jpeg);
    // Empty or undecodable bytes clear the preview.
    if (i.isNull()) {
        img->clear();
        return;
    }
    // Scaled to fit the label while keeping the aspect ratio, so a 400×100 picture shows at
    // 200×50.
    img->setPixmap(QPixmap::fromImage(i.scaled(img->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFEditarAdicionalesTitulares::butSeleccionarClick() { elegirImagen(firma_, imgFirma_); }
void TFEditarAdicionalesTitulares::butEliminarClick()
{
    // An empty array is what datos() hands on as "no image".
    firma_.clear();
    mostrarImagen(imgFirma_, firma_);
}
void TFEditarAdicionalesTitulares::butDDJJSeleccionarClick() { elegirImagen(ddjjFirma_, imgDDJJFirma_); }
void TFEditarAdicionalesTitulares::butDDJJEliminarClick()
{
    ddjjFirma_.clear();
    mostrarImagen(imgDDJJFirma_, ddjjFirma_);
}

void TFEditarAdicionalesTitulares::chkMostrarClick()
{
    edtCOTARBAClave_->setEchoMode(chkMostrar_->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TFEditarAdicionalesTitulares::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The first address field takes focus on every show.
    edtDomicilioReal_->setFocus();
}

} // namespace tolvex
