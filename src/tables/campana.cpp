/*
 * Steps a harvest-season text one year back or forward, reading only its first four characters as
 * the starting year.
 */
#include "tables/campana.h"

#include <optional>

namespace tolvex
{

static std::optional<int> anioCampana(const QString &cosecha)
{
    bool ok = false;
    const int a = cosecha.left(4).toInt(&ok);
    return ok ? std::optional<int>(a) : std::nullopt;
}

QString campanaAnterior(const QString &cosecha)
{
    const auto a = anioCampana(cosecha);
    // For "2023/2024" the year is 2023, giving "2022/2023". A text whose first four characters are
    // not a number comes back unchanged.
    return a ? QStringLiteral("%1/%2").arg(*a - 1).arg(*a) : cosecha;
}

QString campanaSiguiente(const QString &cosecha)
{
    const auto a = anioCampana(cosecha);
    // For "2023/2024" this gives "2024/2025".
    return a ? QStringLiteral("%1/%2").arg(*a + 1).arg(*a + 2) : cosecha;
}

} // namespace tolvex
