/*
 * Page 4 of the editor, transport: who pays the freight, the truck and trailer plates, the
 * distance, the two rates, two signature boxes and, on the earlier form, marks for freight paid or
 * to pay. The page filters events of its own boxes: clicks toggle the freight marks, and
 * keystrokes in the rate boxes pass through aceptaTeclaTarifa. leer and mostrar copy the fields to
 * and from a ValoresCP, touching the freight marks only when they exist.
 */
#include "waybill/ui/paginatransporte.h"

#include "waybill/editorcp.h"
#include "waybill/ui/controlescp.h"
#include "waybill/ui/tanglelabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <string_view>

namespace tolvex
{

PaginaTransporte::PaginaTransporte(ModeloCP modelo, QWidget *parent) : QWidget(parent)
{
    auto *p = this;
    auto *h = new QHBoxLayout(p);
    auto *titulo = new QVBoxLayout;
    titulo->addWidget(new QLabel(QStringLiteral("4"), p));
    titulo->addWidget(tituloLateral(QStringLiteral("  DATOS DEL TRANSPORTE"), p), 1);
    h->addLayout(titulo);
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    g->addWidget(new QLabel(listasCP()[LPagador].caption, p), 0, 0);
    cmbPagador = new QComboBox(p);
    cmbPagador->setObjectName(listasCP()[LPagador].control);
    g->addWidget(cmbPagador, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral(" Camión"), p), 1, 0);
    edtCamion = new QLineEdit(p);
    edtCamion->setObjectName(QStringLiteral("edtCamion"));
    // Plates hold at most 7 characters.
    edtCamion->setMaxLength(7);
    g->addWidget(edtCamion, 1, 1);
    g->addWidget(new QLabel(QStringLiteral(" Acoplado"), p), 1, 2);
    edtAcoplado = new QLineEdit(p);
    edtAcoplado->setObjectName(QStringLiteral("edtAcoplado"));
    edtAcoplado->setMaxLength(7);
    g->addWidget(edtAcoplado, 1, 3);
    g->addWidget(new QLabel(QStringLiteral(" Km a recorrer"), p), 2, 0);
    edtKm = cajaDigitos(p, QStringLiteral("edtKm"));
    edtKm->setMaxLength(9); // as the distances table takes it
    g->addWidget(edtKm, 2, 1);
    const QString hint = QStringLiteral("Tarifa flete en $/tonelada o \"A convenir\"");
    g->addWidget(new QLabel(QStringLiteral(" Tarifa de Referencia"), p), 3, 0);
    edtTarRef = new QLineEdit(p);
    edtTarRef->setObjectName(QStringLiteral("edtTarRef"));
    edtTarRef->setToolTip(hint);
    g->addWidget(edtTarRef, 3, 1);
    g->addWidget(new QLabel(QStringLiteral(" Tarifa"), p), 3, 2);
    edtTarifa = new QLineEdit(p);
    edtTarifa->setObjectName(QStringLiteral("edtTarifa"));
    edtTarifa->setToolTip(hint);
    g->addWidget(edtTarifa, 3, 3);
    const bool anterior = modelo == ModeloCP::Anterior;
    // Only the earlier form creates the freight marks. leer and mostrar test edtFletePagado before
    // using either box.
    if (anterior) {
        const char *const captions[2] = {" Flete Pag.", " Flete a Pag."};
        const char *const nombres[2] = {"edtFletePagado", "edtFleteAPagar"};
        auto *fletes = new QHBoxLayout;
        for (int i = 0; i < 2; ++i) {
            fletes->addWidget(new QLabel(QLatin1String(captions[i]), p));
            auto *e = new QLineEdit(p);
            e->setObjectName(QLatin1String(nombres[i]));
            // Read only, so the marks change only through clicks caught in eventFilter.
            e->setReadOnly(true);
            e->setAlignment(Qt::AlignCenter);
            e->setFixedWidth(28);
            // The filter sees each press before the box does.
            e->installEventFilter(this);
            (i == 0 ? edtFletePagado : edtFleteAPagar) = e;
            fletes->addWidget(e);
        }
        fletes->addStretch(1);
        g->addLayout(fletes, 2, 2, 1, 2);
    }
    for (const char *t : {"Firma del Remitente", "Firma del Chofer"}) {
        auto *box = new QGroupBox(p);
        if (anterior)
            box->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid gray; border-radius: 8px; }"));
        box->setMinimumHeight(70);
        auto *bl = new QVBoxLayout(box);
        bl->addStretch(1);
        bl->addWidget(new QLabel(QString::fromUtf8(t), box), 0, Qt::AlignHCenter);
        // Boxes are placed by their text: both go on row 4, the driver's spanning columns 2 and 3
        // and the sender's columns 0 and 1.
        g->addWidget(box, 4, std::string_view(t) == "Firma del Chofer" ? 2 : 0, 1, 2);
    }
    g->setRowStretch(5, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // The filter checks each key against the rate rule before the box receives it.
    for (QLineEdit *e : {edtTarifa, edtTarRef})
        e->installEventFilter(this);
    for (QLineEdit *e : {edtCamion, edtAcoplado}) {
        // textEdited fires only on user edits, not on setText, so upper-casing here does not
        // trigger itself again. The cursor is restored because setText moves it to the end.
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    }
}

bool PaginaTransporte::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && o && (o == edtFletePagado || o == edtFleteAPagar)) {
        auto *caja = static_cast<QLineEdit *>(o);
        QLineEdit *otra = caja == edtFletePagado ? edtFleteAPagar : edtFletePagado;
        // Example: a click on an empty Pagado box writes X there and clears A Pagar. A second
        // click clears Pagado. So clicks leave at most one mark set.
        if (!caja->text().isEmpty()) {
            caja->clear();
        } else {
            caja->setText(QStringLiteral("X"));
            otra->clear();
        }
        // The press is consumed, so the box itself never handles it.
        return true;
    }
    if (e->type() == QEvent::KeyPress && (o == edtTarifa || o == edtTarRef)) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QString t = k->text();
        // Only printable characters are judged. Backspace, arrows and other keys without text pass
        // through untouched.
        if (!t.isEmpty() && t.at(0).isPrint()) {
            auto *edt = static_cast<QLineEdit *>(o);
            // The decision uses the current text, the new character and the system locale's
            // decimal separator. A refused key is swallowed by returning true.
            if (!aceptaTeclaTarifa(edt->text(), t.at(0), QLocale::system().decimalPoint().at(0)))
                return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void PaginaTransporte::leer(ValoresCP &v) const
{
    // The add entry reads back as no payer.
    v.cmbPagador = eleccion(cmbPagador->currentText());
    v.edtCamion = edtCamion->text();
    v.edtAcoplado = edtAcoplado->text();
    v.edtKm = edtKm->text();
    v.edtTarRef = edtTarRef->text();
    v.edtTarifa = edtTarifa->text();
    if (edtFletePagado) {
        // Both marks are read together, since the constructor only ever creates them together.
        v.edtFletePagado = edtFletePagado->text();
        v.edtFleteAPagar = edtFleteAPagar->text();
    }
}

void PaginaTransporte::mostrar(const ValoresCP &v)
{
    seleccionar(cmbPagador, v.cmbPagador);
    // setText does not fire textEdited, so stored plates are shown exactly as stored, not
    // upper-cased.
    edtCamion->setText(v.edtCamion);
    edtAcoplado->setText(v.edtAcoplado);
    edtKm->setText(v.edtKm);
    edtTarRef->setText(v.edtTarRef);
    edtTarifa->setText(v.edtTarifa);
    if (edtFletePagado) {
        edtFletePagado->setText(v.edtFletePagado);
        edtFleteAPagar->setText(v.edtFleteAPagar);
    }
}

} // namespace tolvex
