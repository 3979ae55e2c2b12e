/*
 * A grid model that reads only the keys up front and fetches full rows a page at a time when a
 * cell asks for them. abrir and abrirClaves store the key statement, and refrescar resets the
 * model around leerClaves. reordenar reruns the statement as a layout change and moves persistent
 * indexes to the new rows of their keys. row loads page r/pageSize_ with one IN query over that
 * page's keys and evicts the least recently used page when the cache is full. The result columns
 * are learnt from the first row read, and colMap_ maps grid columns onto them lazily.
 */
#include "tables/consultapaginada.h"

namespace tolvex
{

// The default page query is the whole source filtered on the bracketed key, so abrir works without
// setPageSelect.
ConsultaPaginada::ConsultaPaginada(Db &db, const QString &source, const QString &keyField, QObject *parent)
    : GridModel(parent), db_(db), source_(source), keyField_(keyField),
      pageSelect_(QStringLiteral("SELECT * FROM %1").arg(source)), pageKey_(QStringLiteral("[%1]").arg(keyField))
{
}

void ConsultaPaginada::setPageSelect(const QString &select, const QString &keyExpr)
{
    pageSelect_ = select;
    pageKey_ = keyExpr;
    // A new select may return other columns, so cached pages and learnt columns are dropped; the
    // keys stay until the next read.
    pages_.clear();
    resultColumns_.clear();
    colMap_.clear();
}

void ConsultaPaginada::abrir(const QString &condition, const Params &params)
{
    abrirClaves(QStringLiteral("SELECT [%1] FROM %2 %3").arg(keyField_, source_, condition), params);
}

void ConsultaPaginada::abrirClaves(const QString &keySql, const Params &params)
{
    keySql_ = keySql;
    params_ = params;
    refrescar();
}

void ConsultaPaginada::leerClaves(const QString &keySql, const Params &params)
{
    keys_.clear();
    pages_.clear();
    pagesRead_ = 0;
    Stmt st(db_, keySql);
    st.bindAll(params);
    while (st.next())
        keys_.append(st.value(0).toLongLong());
}

void ConsultaPaginada::refrescar()
{
    beginResetModel();
    // endResetModel runs from the destructor, so the reset is closed even when leerClaves throws.
    // The keys have already been cleared, so the model is then empty.
    struct End {
        ConsultaPaginada *m;
        ~End() { m->endResetModel(); }
    } end{this};
    leerClaves(keySql_, params_);
}

void ConsultaPaginada::reordenar(const QString &keySql, const Params &params)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent rows are captured with their keys before the keys change. A row out of range gets
    // key -1.
    const QModelIndexList antes = persistentIndexList();
    QVector<qint64> claves;
    for (const QModelIndex &i : antes)
        claves << keys_.value(i.row(), -1);
    struct End {
        ConsultaPaginada *m;
        const QModelIndexList &antes;
        const QVector<qint64> &claves;
        // The destructor runs after the new keys are read. A persistent index whose key is gone
        // becomes invalid, and the key-to-row map is built only when there are persistent indexes.
        ~End()
        {
            QHash<qint64, int> fila;
            if (!antes.isEmpty())
                for (int r = 0; r < m->keys_.size(); ++r)
                    fila.insert(m->keys_[r], r);
            QModelIndexList despues;
            for (int i = 0; i < antes.size(); ++i) {
                const int r = fila.value(claves[i], -1);
                despues << (r < 0 ? QModelIndex() : m->index(r, antes[i].column()));
            }
            m->changePersistentIndexList(antes, despues);
            emit m->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        }
    } end{this, antes, claves};
    keySql_ = keySql;
    params_ = params;
    leerClaves(keySql_, params_);
}

void ConsultaPaginada::columnsChanged() { colMap_.clear(); }

void ConsultaPaginada::mapColumns() const
{
    colMap_.clear();
    for (const GridColumn &c : columns()) {
        int idx = -1;
        for (int i = 0; i < resultColumns_.size(); ++i)
            if (resultColumns_[i].compare(c.field, Qt::CaseInsensitive) == 0) {
                idx = i;
                break;
            }
        colMap_ << idx;
    }
}

const QVariantList *ConsultaPaginada::row(int r) const
{
    if (r < 0 || r >= keys_.size())
        return nullptr;
    const int p = r / pageSize_;
    auto it = pages_.find(p);
    if (it == pages_.end()) {
        if (pages_.size() >= maxPages_) {
            auto oldest = pages_.begin();
            // Finds the page with the smallest use stamp.
            for (auto i = pages_.begin(); i != pages_.end(); ++i)
                if (i->used < oldest->used)
                    oldest = i;
            pages_.erase(oldest);
        }
        const int first = p * pageSize_;
        // The last page may be short: with 450 keys and 200 per page, page 2 holds 50 rows.
        const int n = qMin(pageSize_, int(keys_.size()) - first);
        QString marks;
        Params ids;
        QHash<qint64, int> pos;
        for (int i = 0; i < n; ++i) {
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            ids << keys_[first + i];
            // Maps each key to its slot, so rows land in key order whatever order the IN query
            // returns them in.
            pos.insert(keys_[first + i], i);
        }
        Page page;
        page.rows.resize(n);
        Stmt st(db_, pageSelect_ + QStringLiteral(" WHERE %1 IN (%2)").arg(pageKey_, marks));
        st.bindAll(ids);
        int keyCol = -1;
        while (st.next()) {
            // Columns are learnt from the first row read, and colMap_ is cleared so it gets
            // rebuilt against them.
            if (resultColumns_.isEmpty()) {
                for (int c = 0; c < st.columnCount(); ++c)
                    resultColumns_ << st.columnName(c);
                colMap_.clear();
            }
            if (keyCol < 0)
                keyCol = qMax(0, st.columnIndex(keyField_));
            QVariantList values;
            values.reserve(st.columnCount());
            for (int c = 0; c < st.columnCount(); ++c)
                values << st.value(c);
            const auto at = pos.constFind(values.value(keyCol).toLongLong());
            if (at != pos.constEnd())
                page.rows[*at] = std::move(values);
        }
        ++pagesRead_;
        it = pages_.insert(p, std::move(page));
    }
    // The stamp that eviction compares.
    it->used = ++clock_;
    const QVariantList &values = it->rows[r - p * pageSize_];
    // A row deleted since the key query reads as empty.
    return values.isEmpty() ? nullptr : &values;
}

QVariant ConsultaPaginada::cellValue(int r, int column) const
{
    const QVariantList *values = row(r);
    if (!values)
        return {};
    // columnsChanged and a newly read page clear colMap_, so its size no longer matches the grid
    // columns and it is rebuilt here.
    if (colMap_.size() != columns().size())
        mapColumns();
    const int c = colMap_.value(column, -1);
    return c < 0 ? QVariant() : values->value(c);
}

QVariant ConsultaPaginada::value(int r, const QString &field) const
{
    const QVariantList *values = row(r);
    if (!values)
        return {};
    for (int i = 0; i < resultColumns_.size(); ++i)
        if (resultColumns_[i].compare(field, Qt::CaseInsensitive) == 0)
            return values->value(i);
    return {};
}

QVariantMap ConsultaPaginada::fila(int r) const
{
    QVariantMap out;
    const QVariantList *values = row(r);
    if (!values)
        return out;
    for (int i = 0; i < resultColumns_.size(); ++i)
        out.insert(resultColumns_[i], values->value(i));
    return out;
}

} // namespace tolvex
