/*
 * Modal yes/no question about whether the holder's name needs a double-height box on the printed
 * blanks. Each answer is illustrated with a sketch that ejemplo paints in code. The "Sí" and "No"
 * buttons go through contestar, which records the answer and sets contestado_ before accepting.
 * The reject and closeEvent overrides look at that flag. Until it is set, Escape and the window's
 * close button only show a reminder, so the caller always gets a real answer from respuesta().
 */
#include "waybill/ui/tftipocp.h"

#include "base/prompts.h"
#include "base/ui/errorreport.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

const QString kPregunta = QStringLiteral("¿Sus cartas de porte tienen el titular de doble altura?");
// The text contains a CRLF break, which the constructor turns into a plain newline before showing
// it in the label.
const QString kExplicacion =
    QStringLiteral("Cuando la Razón Social del Titular de las Cartas de Porte es muy larga los PDF vienen "
                   "con ese espacio en doble altura. \r\nConteste Sí cuando se aplica a su caso.");

} // namespace

QPixmap TFTipoCP::ejemplo(bool doble)
{
    // A sketch of the top of a blank: the holder box (one or two text lines high) above the
    // boxes that follow it.
    QPixmap pm(300, 150);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    const QPen thin(QColor(60, 60, 60), 1);
    p.setPen(thin);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    p.fillRect(6, 6, 288, 16, QColor(225, 225, 225));
    p.drawRect(6, 6, 288, 16);
    QFont bold = f;
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(10, 6, 280, 16), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("CARTA DE PORTE"));
    p.setFont(f);
    // The holder box is 22 px high for one line of name and 40 px for two. Everything below it
    // moves down with this height.
    const int boxH = doble ? 40 : 22;
    const QRect titular(6, 28, 288, boxH);
    p.drawRect(titular);
    p.drawText(QRect(10, 29, 120, 12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Titular"));
    QFont name = f;
    // In the double-height case the name is drawn in two 18 px rows, at y 30 and 48, inside the
    // box that spans y 28–67.
    name.setPixelSize(doble ? 11 : 10);
    p.setFont(name);
    p.setPen(QColor(20, 40, 140));
    if (doble) {
        p.drawText(QRect(60, 30, 230, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ESTABLECIMIENTO AGRÍCOLA GANADERO"));
        p.drawText(QRect(60, 48, 230, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("LOS TRES HERMANOS S.A."));
    } else {
        p.drawText(QRect(60, 30, 230, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("EL CARDO S.A."));
    }
    p.setPen(thin);
    p.setFont(f);
    // QRect::bottom() is top+height−1, so the following boxes start at 55 in the single case and
    // at 73 in the double case.
    int y = titular.bottom() + 6;
    for (const QString &t :
         {QStringLiteral("Intermediario"), QStringLiteral("Remitente comercial"), QStringLiteral("Corredor")}) {
        // The guard stops before a box would cross the 146 px limit. With the current heights all
        // three boxes fit: in the double case the last one starts at 117 and ends at 135.
        if (y + 18 > pm.height() - 4)
            break;
        p.drawRect(6, y, 288, 18);
        p.drawText(QRect(10, y, 280, 18), Qt::AlignVCenter | Qt::AlignLeft, t);
        y += 22;
    }
    return pm;
}

TFTipoCP::TFTipoCP(Prompts &prompts, QWidget *parent) : QDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("TFTipoCP"));
    setWindowTitle(QStringLiteral("Tipo de Carta de Porte"));
    // Removes the title-bar "?" help button, so the only ways out are the two answers.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *lblPregunta = new QLabel(kPregunta, this);
    lblPregunta->setObjectName(QStringLiteral("lblPregunta"));
    QFont bf = lblPregunta->font();
    bf.setBold(true);
    lblPregunta->setFont(bf);
    auto *lblExplicacion =
        new QLabel(QString(kExplicacion).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    lblExplicacion->setObjectName(QStringLiteral("lblExplicacion"));
    lblExplicacion->setWordWrap(true);

    auto *imgSimple = new QLabel(this);
    imgSimple->setObjectName(QStringLiteral("imgSimple"));
    // Both sketches are drawn once here and stay as label pixmaps. Nothing redraws them later.
    imgSimple->setPixmap(ejemplo(false));
    auto *imgDoble = new QLabel(this);
    imgDoble->setObjectName(QStringLiteral("imgDoble"));
    imgDoble->setPixmap(ejemplo(true));
    auto *pics = new QHBoxLayout;
    auto column = [this](QLabel *img, const QString &caption) {
        auto *v = new QVBoxLayout;
        v->addWidget(img);
        auto *l = new QLabel(caption, this);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        return v;
    };
    // The pictures stand in the buttons' order: "Sí", then "No".
    pics->addLayout(column(imgDoble, QStringLiteral("Sí")));
    pics->addSpacing(12);
    pics->addLayout(column(imgSimple, QStringLiteral("No")));

    auto *butSi = new QPushButton(QStringLiteral("Sí"), this);
    butSi->setObjectName(QStringLiteral("butSi"));
    auto *butNo = new QPushButton(QStringLiteral("No"), this);
    butNo->setObjectName(QStringLiteral("butNo"));
    // Return on the focused button answers as its click does (the choice stores nothing).
    butSi->setAutoDefault(true);
    butNo->setAutoDefault(true);
    connectAction(butSi, &QPushButton::clicked, this, prompts_, [this] { contestar(true); });
    connectAction(butNo, &QPushButton::clicked, this, prompts_, [this] { contestar(false); });
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(butSi);
    botones->addWidget(butNo);
    botones->addStretch(1);

    auto *v = new QVBoxLayout(this);
    v->addWidget(lblPregunta);
    v->addWidget(lblExplicacion);
    v->addSpacing(6);
    v->addLayout(pics);
    v->addSpacing(6);
    v->addLayout(botones);
    // The width is frozen at the layout's preferred width, so the word-wrapped explanation keeps
    // its line breaks. The height is left free.
    setFixedWidth(sizeHint().width());
}

// The answer and the flag are set before accept(). Any later reject or close therefore passes
// through to QDialog.
void TFTipoCP::contestar(bool si)
{
    respuesta_ = si;
    contestado_ = true;
    accept();
}

void TFTipoCP::reject()
{
    // Escape reaches this override. Before an answer has been given it only shows a reminder and
    // the dialog stays open.
    if (!contestado_) {
        prompts_.info(QStringLiteral("Por favor conteste Sí o No"));
        return;
    }
    QDialog::reject();
}

void TFTipoCP::closeEvent(QCloseEvent *e)
{
    if (!contestado_) {
        // Ignoring the event keeps the window open when it is closed from the title bar before an
        // answer exists.
        e->ignore();
        prompts_.info(QStringLiteral("Por favor conteste Sí o No"));
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace tolvex
