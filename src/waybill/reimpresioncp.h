#pragma once
// Reprinting a stored waybill without the editor: its values are loaded from the stored row the
// way a correction loads them, then the copies are rendered as issuing renders them. Nothing is
// written to the database.
#include "tables/consultareportes.h" // buscarCPPorNumero
#include "waybill/valorescp.h"

#include <QString>
#include <QStringList>

namespace tolvex
{

class Db;
struct AppContext;
struct EditorState;

struct CPCargada {
    bool encontrada = false;
    qint64 cpid = -1;
    qint64 titularId = -1;
    ValoresCP valores;
    QString sRENSPA;
};

// The stored waybill as a correction shows it in the editor: parties, grain, type and payer by
// the names their ids have now, CUITs from the party tables, addresses from the address tables,
// the holder from the holders table, rates formatted with two decimals, the signature and
// fumigant-declaration options ticked when the holder has them. As in a correction, neither
// quality option is selected.
CPCargada cargarCPGuardada(Db &db, qint64 cpid);

// "tolvex imprimir NUMERO [--hojas-separadas] [--salida ARCHIVO.pdf] [--ddjj ...] [--cupo ...]": 0 when the files were
// written; otherwise the message went to ctx.prompts and the result is non-zero.
int imprimirCP(AppContext &ctx, const QString &numero, bool hojasSeparadas, const QString &salida);

// The documents that travel with the stored waybill: the fumigant declaration (with the Córdoba
// logos when cordoba is set and the load comes from "CORDOBA") and the unloading-quota form with
// the quota stored with the waybill (today's date when it has none). An empty path skips that
// document. 0 when the files were written.
int imprimirDocumentosCP(AppContext &ctx, const QString &numero, const QString &ddjj, bool cordoba,
                         const QString &cupo);

// The command itself: reads NUMERO, --hojas-separadas, --salida, --ddjj, --cordoba and --cupo
// from the arguments after "imprimir", opens the database without changing it and prints.
// Messages go to standard error.
int comandoImprimir(AppContext &ctx, const QStringList &args);

} // namespace tolvex
