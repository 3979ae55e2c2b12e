#pragma once
#include <QStringList>

namespace tolvex
{

struct AppContext;

// tolvex exportar cartas [--campana 2025/2026|--todas] [--anuladas] [--filtro COLUMNA=VALOR]...
// --salida ARCHIVO.xlsx: the issued-waybill list's sheet without a window, with the grid's saved
// column layout. Without --campana or --todas the list's opening campaign (the latest stored).
// Repeating --filtro on one column joins its values with OR; an empty VALOR stands for no value;
// a date column takes dd/mm/yyyy or DESDE:HASTA. args start after "exportar". Returns 0 when
// the file was written, 1 when refused, 2 on wrong arguments.
int comandoExportar(AppContext &ctx, const QStringList &args);

} // namespace tolvex
