#pragma once
// The query of the reports window and waybill picker (TFReportes): the valid issued waybills,
// one row per waybill with the names of every party and place, filtered by the window's lists.
#include "store/db.h"
#include "tables/consultapaginada.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tolvex
{

// The filter texts of the reports window. "[Todos]" (or empty) means no filter on that list.
struct FiltrosReportes {
    // Selection mode: only waybills of this holder (the main window's holder), newest first.
    bool seleccion = false;
    QString titularSeleccion;
    QString titular = QStringLiteral("[Todos]");
    QString campana = QStringLiteral("[Todos]");
    QString grano = QStringLiteral("[Todos]");
    QString procedencia = QStringLiteral("[Todos]");
    QString lugarDestino = QStringLiteral("[Todos]");
    QString cp = QStringLiteral("[Todos]");
};

// Opens the query; voided, expired and lost blanks never appear.
Rows consultaReportes(Db &db, const FiltrosReportes &f);
// The same row for one waybill (CPID), without the validity condition; empty when gone.
Rows reporteDeCP(Db &db, qint64 cpid);

// The picker's rows read on demand, so that a book of 100,000 waybills opens at once. The key
// statement runs in the engine with the filters, the filter line and the title-click order; the
// grid reads the rows of its screen by pages.
class ModeloReportes : public ConsultaPaginada
{
  public:
    explicit ModeloReportes(Db &db, QObject *parent = nullptr);
    ~ModeloReportes() override;

    // Runs the query (a reset). linea is the filter line: per field of the query, a text its cell
    // must contain as the grid shows it (case ignored). The title-click order stays.
    void consultar(const FiltrosReportes &f, const QList<QPair<QString, QString>> &linea = {});

    // Title click: ordered by the column (empty values first, text as the store compares it), rows
    // of equal value in the query's order. The current row stays on its waybill.
    bool sortsRows() const override { return true; }
    void sort(int column, Qt::SortOrder order) override;

  private:
    QString claves(Params &p) const;

    Db &db_;
    QString funcion_; // the filter line's SQL function, one per model
    FiltrosReportes filtros_;
    QList<QPair<QString, QString>> linea_;
    QString orden_;
    bool descendente_ = false;
    bool abierto_ = false;
};

// The grid's columns (field names of the query) in display order, and their titles.
QStringList columnasGrillaReportes();
QString tituloColumnaReportes(const QString &field);

// The values of the filter lists, each without the leading "[Todos]".
QStringList valoresFiltroReportes(Db &db, const QString &lista); // "cmbTitular", "cmbGrano", ...

// The newest stored waybill with that number, -1 when there is none.
qint64 buscarCPPorNumero(Db &db, const QString &numero);

} // namespace tolvex
