#pragma once
// Campaign texts (CPCosecha): two four-digit years joined by "/".
#include <QString>

namespace tolvex
{

// The arrows: A = the first four characters; (A-1)/A and (A+1)/(A+2). An unreadable text is
// returned unchanged.
QString campanaAnterior(const QString &cosecha);
QString campanaSiguiente(const QString &cosecha);

} // namespace tolvex
