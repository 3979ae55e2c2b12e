/*
 * Sets the Fusion style when the platform provides it, and an application font of 11 pixels. The
 * font uses the first installed family of three, tried in order, and keeps the system family when
 * none of them is installed.
 */
#include "app/ui/aspecto.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

namespace tolvex {

void aplicarAspecto(QApplication &app)
{
    if (QStyle *s = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(s);
    QFont f = app.font();
    for (const QString &family : {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
        if (QFontDatabase::hasFamily(family)) {
            f.setFamily(family);
            break;
        }
    }
    f.setPixelSize(11);
    app.setFont(f);
}

} // namespace tolvex
