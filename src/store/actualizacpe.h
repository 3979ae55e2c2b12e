#pragma once

namespace tolvex
{

class Db;

// The electronic waybill's tables and columns: CPE, CPEEventos, the holder's CPE branch number
// and the agency's plant number of origins and destinations. Guarded by what each step adds and
// run in one transaction, on files of any schema version; the version text is left as it is.
void ActualizaBaseCPE(Db &db);

} // namespace tolvex
