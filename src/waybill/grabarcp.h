#pragma once
// Storing a waybill of the current form model in table CP and marking its blank used.
#include "waybill/valorescp.h"

#include <QString>

namespace tolvex
{

class Db;
class Prompts;
struct EditorState;

// The message refusing a number or rate box whose text cannot be stored (a rate made of the
// decimal separator alone, for instance); empty when every box can be stored.
QString valoresInvalidosCP(const ValoresCP &v);

// Stores the waybill: a new row while st.nCPActual is -1, otherwise the row st.nCPActual; sets
// st.nCPActual to the row's CPID and marks the blank v.cpxArchivoID used, all in one
// transaction. Returns false, after telling the user, when a rate or number cannot be read,
// when the row to update is gone, or when a new waybill's blank was used meanwhile (by another
// window or another user of the same file); nothing is written then.
bool GrabarCP(Db &db, Prompts &prompts, EditorState &st, const ValoresCP &v);

} // namespace tolvex
