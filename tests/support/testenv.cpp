/*
 * Builds a context around a temporary data folder with scripted prompts. open() connects the
 * database, answering Yes only while the connection runs.
 */
#include "support/testenv.h"

#include "base/salida.h"
#include "version.h"

#include <QStandardPaths>

namespace tolvex::test
{

TestEnv::TestEnv()
{
    // Test mode points QStandardPaths at test locations rather than the user's own.
    QStandardPaths::setTestModeEnabled(true);
    ctx.version = Td::VersionPrograma();
    ctx.config = Config(QStringLiteral(TOLVEX_BIN_DIR));
    ctx.folders = Folders::under(QStringLiteral(TOLVEX_BIN_DIR), dir_.path());
    ctx.folders.createMissing();
    protegerCarpetas(ctx.folders);
    ctx.prompts = &prompts;
    // Td receives the context only after config, folders and prompts are set; ctx.td is filled in
    // afterwards.
    td = std::make_unique<Td>(ctx);
    ctx.td = td.get();
}

// dir_ is declared last and so is destroyed first; resetting td here makes Td go before its folder
// is removed.
TestEnv::~TestEnv() { td.reset(); }

bool TestEnv::open()
{
    // The answers are cleared afterwards so later prompts in the test are not answered Yes by
    // this.
    prompts.answer(true);
    const bool ok = td->ConectarBase();
    prompts.clear();
    return ok;
}

qint64 addTitular(Db &db, const QString &nombre, const QString &cuit)
{
    db.exec(QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT) VALUES (?,?)"), {nombre, cuit});
    return db.lastInsertId();
}

} // namespace tolvex::test
