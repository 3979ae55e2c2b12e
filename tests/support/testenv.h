#pragma once
// A fresh data folder per test with scripted prompts and an application context pointing at it.
// The program folder is the build's bin folder, where the companion locality list is generated.
#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "store/td.h"

#include <QTemporaryDir>
#include <memory>

namespace tolvex::test
{

class TestEnv
{
  public:
    TestEnv();
    ~TestEnv();

    AppContext ctx;
    ScriptedPrompts prompts;
    std::unique_ptr<Td> td;
    QString dataDir() const { return ctx.folders.datos; }

    // Creates, opens and upgrades the database, answering the upgrade question Yes.
    // Fails the running test when the database does not open.
    bool open();
    Db &db() { return td->db(); }

  private:
    QTemporaryDir dir_;
};

// Inserts a holder and returns its id.
qint64 addTitular(Db &db, const QString &nombre, const QString &cuit);

} // namespace tolvex::test
