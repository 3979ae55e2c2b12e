#include "store/actualizacot.h"

#include "store/db.h"
#include "store/jetddl.h"

namespace tolvex
{

void ActualizaBaseCOT(Db &db)
{
    // One read when the column is there (every start of the program).
    const QVariant definicion =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='RegistroCOT'"));
    if (!definicion.isValid() || definicion.isNull() ||
        definicion.toString().contains(QLatin1String("RegistroCOTCodigo")))
        return;
    db.exec(QStringLiteral("ALTER TABLE RegistroCOT ADD COLUMN RegistroCOTCodigo %1")
                .arg(sqliteType(QStringLiteral("TEXT(50)"))));
}

} // namespace tolvex
