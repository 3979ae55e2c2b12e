#include "base/ui/aspecto.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

namespace tolvex
{

QFont fuenteVentana(int pixelSize)
{
    QFont f;
    for (const QString &family :
         {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
        if (QFontDatabase::hasFamily(family)) {
            f.setFamily(family);
            break;
        }
    }
    f.setPixelSize(pixelSize);
    return f;
}

void aplicarAspecto(QApplication &app)
{
    if (QStyle *s = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(s);
    app.setFont(fuenteVentana(11));
}

} // namespace tolvex
