#pragma once
// The issued-waybill list (TFCartasDePorte) without its window: its 53 columns over vCP, their
// display formats, the list's state (waybill state, campaign, one filter per column) and the
// statements built from it, the value lists of the column filters, and the spreadsheet export
// shared by the window and `tolvex exportar cartas`.
//
// A column filter is kept as the chosen values (or the two dates) and every value is bound; the
// SQL text holds only the fixed column names of columnasCartas().
#include "store/db.h"
#include "tables/gridlayout.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace tolvex
{

enum class TipoColumna { Texto, Entero, Decimal, Fecha };

struct ColumnaCarta {
    QString campo;  // vCP column
    QString titulo; // caption
    TipoColumna tipo = TipoColumna::Texto;
};

// The list's columns in order (53).
const QVector<ColumnaCarta> &columnasCartas();
int columnaCarta(const QString &campo); // -1 when not a list column (case ignored)
// The built-in layout of the grid dbgCP.
GridLayout disenoCartas();
// Display text of a column's value: dates dd/mm/yyyy, weights and km with thousands separators
// and no decimals, rates with two decimals, zero shown blank.
QString textoCarta(TipoColumna tipo, const QVariant &v);

// One column's filter: the chosen values (a null value stands for an empty one), or a range of
// loading dates. No values and no dates: no filter.
struct FiltroColumna {
    QVariantList valores;
    QDate desde, hasta;
    bool activo() const { return !valores.isEmpty() || desde.isValid(); }
};

struct EstadoCartas {
    bool anuladas = false; // "Anuladas, vencidas, extraviadas" instead of "Emitidas"
    bool todas = false;    // ignore the campaign
    QString cosecha;
    QVector<FiltroColumna> filtros = QVector<FiltroColumna>(53); // by column position
};

struct Sentencia {
    QString sql;
    Params params;
};

// The condition of one column's filter (without the surrounding parentheses); empty when none.
Sentencia condicionColumna(int columna, const FiltroColumna &f);
// The same with the column named by the given SQL (an expression over the base tables).
Sentencia condicionColumna(int columna, const FiltroColumna &f, const QString &columnaSql);
// "WHERE ... ORDER BY ..." of the list, and the whole statement.
Sentencia condicionCartas(const EstadoCartas &e);
Sentencia consultaCartas(const EstadoCartas &e);
// The list's keys (CPID) in its order, read from the base tables with only the joins the filters
// need: what "SELECT [CPID] FROM vCP" with condicionCartas gives.
Sentencia clavesCartas(const EstadoCartas &e, bool indice = false);
bool indiceLista(Db &db);
// The distinct values of one column under the list's state (its own filter included), in order;
// empty texts come as null. Texts that differ only in case are one value, as the store compares
// them.
// indice: the blank's covering index ixCPxArchivoLista is there (indiceLista).
Sentencia valoresColumna(const EstadoCartas &e, int columna, bool indice = false);
QVariantList valoresDistintos(Db &db, const EstadoCartas &e, int columna);

// The campaign the list opens on: the latest stored one, or the proposed campaign of today when
// no waybill is stored.
QString cosechaInicial(Db &db, const QDate &hoy = QDate::currentDate());

// A typed filter value ("1234,5", "30.000", "Soja", "" for empty) as the column stores it;
// invalid when it does not fit the column.
QVariant valorDeTexto(TipoColumna tipo, const QString &texto);

// Writes the list's rows with the given columns (visible ones, in order) to an .xlsx workbook in
// constant memory: title in row 1, captions in row 2, one row per waybill. Weights and rates are
// number cells with the grid's format, the loading date a date cell, codes and the rest text.
// Returns the number of rows written. Throws tolvex::Error; no partial file is left.
qint64 exportarCartas(Db &db, const EstadoCartas &e, const GridLayout &columnas, const QString &ruta);

} // namespace tolvex
