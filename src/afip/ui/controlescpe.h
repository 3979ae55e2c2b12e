#pragma once
// Small builders shared by the electronic waybill's forms.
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

} // namespace tolvex::formcpe
