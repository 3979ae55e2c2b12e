#pragma once

namespace tolvex
{

class Db;

// The COT code ARBA gives each accepted waybill (RegistroCOTCodigo). Guarded by the column
// itself; files without the RegistroCOT table are left as they are.
void ActualizaBaseCOT(Db &db);

} // namespace tolvex
