/*
 * Builders and helpers that the waybill pages share, so their boxes, titles and lists look and
 * behave alike. The pages create boxes with cajaSoloLectura and cajaDigitos, switch them with
 * habilitar, and load lists with seleccionar. When a list is read back, eleccion is applied to it
 * so the add entry never reaches a ValoresCP.
 */
#include "waybill/ui/controlescp.h"

#include "waybill/ui/tanglelabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace tolvex
{

const QString kAgregarCP = QStringLiteral("[Agregar...]");

// Any other text passes through unchanged, including the empty one.
QString eleccion(const QString &t) { return t == kAgregarCP ? QString() : t; }

QLineEdit *cajaSoloLectura(QWidget *parent, const QString &name, bool amarilla)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    if (amarilla)
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFFE1; }"));
    return e;
}

QLineEdit *cajaDigitos(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // The validator is parented to the box, so it is deleted with it. The pattern accepts the
    // empty text, so the box can always be cleared.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

void habilitar(QLineEdit *e, bool on)
{
    e->setEnabled(on);
    // The style sheet is replaced outright, so enabling also drops any earlier one, such as the
    // yellow set by cajaSoloLectura.
    e->setStyleSheet(on ? QString() : QStringLiteral("QLineEdit { background: #E0E0E0; }"));
}

TAngleLabel *tituloLateral(const QString &t, QWidget *parent, const char *nombre)
{
    auto *l = new TAngleLabel(t, parent);
    if (nombre)
        l->setObjectName(QLatin1String(nombre));
    l->setAngle(90);
    l->setTextAlignment(TAngleLabel::taCenter);
    l->setTextLayout(TAngleLabel::tlCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(15);
    f.setBold(true);
    l->setFont(f);
    l->setFixedWidth(28);
    return l;
}

QHBoxLayout *encabezado(const QString &numero, const QString &titulo, QWidget *parent)
{
    // The layout is returned without a parent. It belongs to whatever layout the caller adds it
    // to.
    auto *h = new QHBoxLayout;
    for (const QString &t : {numero, titulo}) {
        auto *l = new QLabel(t, parent);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        h->addWidget(l);
    }
    h->addStretch(1);
    return h;
}

void seleccionar(QComboBox *cmb, const QString &t)
{
    QSignalBlocker block(cmb);
    // findText gives -1 for a text that is not in the list, which leaves the list with no
    // selection.
    cmb->setCurrentIndex(cmb->findText(t, Qt::MatchExactly));
}

} // namespace tolvex
