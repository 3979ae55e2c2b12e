#include "support/entrada.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace tolvex::test
{

namespace
{

bool abrir(QComboBox *c)
{
    c->setFocus(Qt::MouseFocusReason);
    c->showPopup();
    QAbstractItemView *v = c->view();
    return QTest::qWaitForWindowExposed(v->window(), 10000) && v->isVisible();
}

void procesar()
{
    // Twice: a close-up deferred to the next turn of the loop may defer once more.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Waits (on a loaded machine, as long as it takes) for the drop-down to close, then runs what
// its closing deferred.
bool cerrada(QAbstractItemView *v)
{
    const bool ok = QTest::qWaitFor([v] { return !v->isVisible(); }, 10000);
    procesar();
    return ok;
}

} // namespace

bool clicEnLista(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto, Qt::MatchExactly);
    if (i < 0 || !abrir(c))
        return false;
    QAbstractItemView *v = c->view();
    const QModelIndex idx = c->model()->index(i, c->modelColumn(), c->rootModelIndex());
    v->scrollTo(idx);
    // The visible part of the entry (a long list's rows can be wider than the drop-down).
    const QPoint p = (v->visualRect(idx) & v->viewport()->rect()).center();
    // The drop-down ignores a release that follows its opening too closely (the release of the
    // click that opened it): let that time pass, as it does for a person.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseMove(v->viewport(), p);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    return cerrada(v);
}

bool teclasEnLista(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto, Qt::MatchExactly);
    if (i < 0 || !abrir(c))
        return false;
    QAbstractItemView *v = c->view();
    int actual = v->currentIndex().isValid() ? v->currentIndex().row() : -1;
    for (int guard = 0; actual != i && guard < c->count() + 2; ++guard) {
        QTest::keyClick(v, actual < i ? Qt::Key_Down : Qt::Key_Up);
        actual = v->currentIndex().row();
    }
    if (actual != i)
        return false;
    QTest::keyClick(v, Qt::Key_Return);
    return cerrada(v);
}

void salirHacia(QWidget *destino)
{
    destino->setFocus(Qt::TabFocusReason);
    procesar();
}

} // namespace tolvex::test
