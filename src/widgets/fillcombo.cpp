/*
 * Runs the query and refills the combo without signals: a blank first item, one item per row keyed
 * by its first column, and a -1 add item for every list except grains.
 */
#include "widgets/fillcombo.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tolvex
{

void fillCombo(QComboBox *cmb, Db &db, const QString &sNombre, const QString &sql, const Params &params)
{
    const Rows r = db.query(sql, params);
    const int c = r.column(sNombre);
    const QSignalBlocker block(cmb);
    cmb->clear();
    cmb->addItem(QString(), QVariant());
    for (const QVariantList &row : r.rows)
        cmb->addItem(c >= 0 ? row.value(c).toString() : QString(), row.value(0));
    if (sNombre != QLatin1String("GranoNombre"))
        cmb->addItem(QStringLiteral("[Agregar...]"), QVariant(qlonglong(-1)));
    cmb->setCurrentIndex(0);
}

} // namespace tolvex
