#pragma once
#include "store/db.h"

class QComboBox;

namespace tolvex
{

// Fills a combo from a query: an empty first item, one item per row showing the column sNombre,
// and "[Agregar...]" at the end unless sNombre is "GranoNombre"; selects the first item. Each
// item's data (Qt::UserRole) is the row's first column; "[Agregar...]" carries -1. Emits no signal.
void fillCombo(QComboBox *cmb, Db &db, const QString &sNombre, const QString &sql, const Params &params = {});

} // namespace tolvex
