#pragma once
// A grid model over a query that fetches rows on demand, so a list of 100,000 waybills opens
// and scrolls without reading them all.
//
// Opening runs only the key query ("SELECT <key> FROM <source> <condition>"), which fixes the
// row count and order. A cell's row is read with its page ("SELECT * FROM <source> WHERE <key>
// IN (...)") the first time it is asked for; a bounded number of pages stays cached, the least
// recently used is dropped first. Source and key are names fixed in the code; the condition's
// values are bound. The row count is known once the keys are read, so the model has nothing to
// fetchMore: the view's scroll bar spans the whole list at once. A title click orders the key
// query of a subclass (sortsRows), never the proxy in front (tables/gridproxy.h).
//
//   ConsultaPaginada m(db, "vCP", "CPID");
//   m.setColumns(layout);
//   m.abrir("WHERE Estado = ? ORDER BY CPFechaCarga DESC", {"Emitida"});
#include "store/db.h"
#include "tables/gridmodel.h"

#include <QHash>
#include <QVariantMap>
#include <QVector>

namespace tolvex
{

class ConsultaPaginada : public GridModel
{
  public:
    ConsultaPaginada(Db &db, const QString &source, const QString &keyField, QObject *parent = nullptr);

    // Runs the key query (a model reset). Throws DbError; the model is then empty.
    void abrir(const QString &condition, const Params &params);
    // Runs the last query again, dropping every cached page.
    void refrescar();

    // For a source that is a joined query rather than a view: the key statement is given whole
    // (its first column is the key), and a page is read with "<select> WHERE <keyExpr> IN (...)".
    void setPageSelect(const QString &select, const QString &keyExpr);
    void abrirClaves(const QString &keySql, const Params &params);
    // Runs a key statement that lists the same rows in another order: a layout change, so the
    // view keeps its current and selected rows (by key) instead of going back to the top.
    void reordenar(const QString &keySql, const Params &params);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(keys_.size()); }
    QVariant cellValue(int row, int column) const override;
    // A field of a row by name, shown or not; invalid when the row or field does not exist.
    QVariant value(int row, const QString &field) const override;
    // Every field of a row by name (empty when the row does not exist).
    QVariantMap fila(int row) const;
    QVariant key(int row) const { return row >= 0 && row < keys_.size() ? QVariant(keys_[row]) : QVariant(); }
    int rowOfKey(qint64 key) const { return int(keys_.indexOf(key)); }

    void setPageSize(int rows) { pageSize_ = qMax(1, rows); }
    void setMaxPages(int pages) { maxPages_ = qMax(1, pages); }
    int cachedPages() const { return int(pages_.size()); }
    // Pages read since the last abrir (diagnostics and tests).
    int pagesRead() const { return pagesRead_; }

  protected:
    void columnsChanged() override;

  private:
    struct Page {
        QVector<QVariantList> rows; // in key order of the page
        quint64 used = 0;
    };
    const QVariantList *row(int r) const;
    void mapColumns() const;

    void leerClaves(const QString &keySql, const Params &params);

    Db &db_;
    QString source_, keyField_;
    QString pageSelect_, pageKey_;
    QString keySql_;
    Params params_;
    QVector<qint64> keys_;
    int pageSize_ = 200;
    int maxPages_ = 50;
    mutable QHash<int, Page> pages_;
    mutable quint64 clock_ = 0;
    mutable int pagesRead_ = 0;
    mutable QStringList resultColumns_; // columns of the page query
    mutable QVector<int> colMap_;       // column of the list -> index in resultColumns_
};

} // namespace tolvex
