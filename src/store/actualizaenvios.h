#pragma once

namespace tolvex
{

class Db;

// The table of writes to the agencies (EnviosAgencia): one row stored before each request leaves,
// completed from the answer. Guarded by the table's presence; runs on files of any schema version.
void ActualizaBaseEnvios(Db &db);

} // namespace tolvex
