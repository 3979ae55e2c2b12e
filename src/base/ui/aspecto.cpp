/*
 * Two application-wide event filters act on the program's own windows, chosen by propia.
 * AjusteVentanas sizes each window once, on its first Show, through ajustarVentana.
 * MemoriaVentanas restores a window's saved geometry on its first Show and saves it when the
 * program hides it, in QSettings under "Ventanas/" plus the window's name. aplicarAspecto sets the
 * style, font and translations and installs the sizing filter; recordarVentanas installs the
 * memory filter on its own.
 */
#include "base/ui/aspecto.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStyleFactory>
#include <QTranslator>

namespace tolvex
{

namespace
{

// Windows of the program's own (not message boxes nor Qt's file dialogs, which size themselves).
bool propia(const QWidget *w)
{
    // A widget of Window type passes only as a QDialog or without a parent; Dialog-type widgets
    // pass unless they are message boxes or file dialogs.
    return w && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
           !qobject_cast<const QMessageBox *>(w) && !qobject_cast<const QFileDialog *>(w) &&
           (qobject_cast<const QDialog *>(w) || !w->parentWidget());
}

class AjusteVentanas : public QObject
{
  public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            // The property marks the window, so showing it again after a hide keeps whatever size
            // the user gave it.
            if (propia(w) && !w->property("tolvexAjustada").toBool()) {
                w->setProperty("tolvexAjustada", true);
                ajustarVentana(w);
            }
        }
        // false lets the event go on to the window unchanged.
        return false;
    }
};

class MemoriaVentanas : public QObject
{
  public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((e->type() != QEvent::Show && e->type() != QEvent::Hide) || !o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (!propia(w))
            return false;
        // Without an objectName the class name loses its namespace, "tolvex::Foo" becoming "Foo",
        // so unnamed windows of one class share an entry.
        const QString nombre = w->objectName().isEmpty()
                                   ? QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1)
                                   : w->objectName();
        QSettings s(QStringLiteral("Surcanda"), QStringLiteral("Tolvex"));
        const QString clave = QStringLiteral("Ventanas/") + nombre;
        if (e->type() == QEvent::Show) {
            if (!w->property("tolvexRecordada").toBool()) {
                w->setProperty("tolvexRecordada", true);
                const QByteArray g = s.value(clave).toByteArray();
                if (!g.isEmpty())
                    w->restoreGeometry(g);
            }
        } else if (!e->spontaneous()) {
            s.setValue(clave, w->saveGeometry());
        }
        return false;
    }
};

} // namespace

QFont fuenteVentana(int pixelSize)
{
    QFont f;
    // The first installed family wins; if none is installed the default family stays and only the
    // pixel size is set.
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

bool cargarTraduccionesQt(QApplication &app)
{
    // The translator is parented to the application; on a failed load it is deleted at once.
    // Loading by locale tries Qt's usual fallbacks, such as qtbase_es_AR and then qtbase_es.
    auto *t = new QTranslator(&app);
    if (!t->load(QLocale(QLocale::Spanish, QLocale::Argentina), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return QApplication::installTranslator(t);
}

void aplicarAspecto(QApplication &app)
{
    // create gives null when the style is unavailable, and the current style then stays.
    if (QStyle *s = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(s);
    app.setFont(fuenteVentana(11));
    cargarTraduccionesQt(app);
    app.installEventFilter(new AjusteVentanas(&app));
}

int anchoTitulo(const QWidget *ventana)
{
    // A bold 15-pixel face stands for the title bar's. A title 200 pixels wide needs 340.
    QFont f = fuenteVentana(15);
    f.setBold(true);
    // Icon, minimise, maximise and close buttons and the bar's margins.
    return QFontMetrics(f).horizontalAdvance(ventana->windowTitle()) + 140;
}

void ajustarVentana(QWidget *w)
{
    // Maximised and full-screen windows are left as they are.
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QSize s = w->size();
    // Controls placed by position: the window takes them all, with the margin they keep on the left.
    const QRect hijos = w->childrenRect();
    // The right margin is made equal to the left one: controls from x 10 to 309 give a width of
    // 309 + 1 + 10 = 320; a negative offset counts as 0.
    if (!hijos.isEmpty() && !w->layout())
        s = s.expandedTo(
            QSize(hijos.right() + 1 + std::max(hijos.left(), 0), hijos.bottom() + 1 + std::max(hijos.top(), 0)));
    if (w->layout())
        s = s.expandedTo(w->minimumSizeHint());
    s.setWidth(std::max(s.width(), anchoTitulo(w)));
    // The bound is skipped when the window has no screen.
    if (const QScreen *pantalla = w->screen())
        s = s.boundedTo(pantalla->availableGeometry().size());
    // A layout that fixes the window at its contents' size would undo the change: the window
    // stays fixed, at the size it needs.
    if (s != w->size() && w->layout() && w->layout()->sizeConstraint() == QLayout::SetFixedSize) {
        w->layout()->setSizeConstraint(QLayout::SetMinimumSize);
        w->setFixedSize(s);
        return;
    }
    // Raising the maximum first keeps resize from clipping the new size.
    if (w->maximumWidth() < s.width() || w->maximumHeight() < s.height())
        w->setMaximumSize(w->maximumSize().expandedTo(s));
    // A minimum size wins over the computed size, even past the screen bound.
    if (w->minimumWidth() > s.width() || w->minimumHeight() > s.height())
        s = s.expandedTo(w->minimumSize());
    if (s != w->size())
        w->resize(s);
}

void recordarVentanas(QApplication &app) { app.installEventFilter(new MemoriaVentanas(&app)); }

} // namespace tolvex
