#pragma once
// Small builders shared by the electronic waybill's forms.
#include "store/db.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <optional>

namespace tolvex::formcpe
{

// A control of the form with its object name.
template <class W> W *control(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A whole-number box from 0 to max.
inline QSpinBox *numero(QWidget *parent, const char *name, int max)
{
    auto *s = control<QSpinBox>(parent, name);
    s->setRange(0, max);
    return s;
}

// A code the agency takes only when set (0 means not chosen).
inline std::optional<qint64> opcional(qint64 c) { return c > 0 ? std::optional<qint64>(c) : std::nullopt; }

// The agency's plant number kept for a destination place (0 for a field or an unknown place).
inline int plantaLugarDestino(Db &db, const QVariant &lugarID)
{
    if (!lugarID.isValid())
        return 0;
    const int planta =
        db.scalar(QStringLiteral("SELECT LugarDestinoPlanta FROM LugaresDestino WHERE LugarDestinoID=?"), {lugarID})
            .toInt();
    return planta > 0 ? planta : 0;
}

// The driver's usual plates, as the waybill editor proposes them; a box stays as it is when the
// driver has none.
inline void patentesDelChofer(Db &db, const QVariant &choferID, QLineEdit *camion, QLineEdit *acoplado)
{
    if (!choferID.isValid())
        return;
    const Rows r =
        db.query(QStringLiteral("SELECT ChoferCamion, ChoferAcoplado FROM Choferes WHERE ChoferID=?"), {choferID});
    if (r.isEmpty())
        return;
    if (const QString c = r.rows[0][0].toString().trimmed(); !c.isEmpty())
        camion->setText(c);
    if (const QString a = r.rows[0][1].toString().trimmed(); !a.isEmpty())
        acoplado->setText(a);
}

} // namespace tolvex::formcpe
