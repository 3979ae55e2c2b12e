#pragma once
// The data grid used by every list window: a read-only QTableView over query rows (tolvex::Rows).
//
//   DbGrid *g = new DbGrid(parent);
//   g->setObjectName("dbgArchivos");            // also the name of its layout files in CPAUX
//   g->setPrompts(ctx.prompts);                  // beeps and export questions
//   g->setColumns({{"TitularNombre", "Titular", 219}, ...});   // the built-in layout
//   g->setCalculatedFields({"Disponibles"});     // title click on these only beeps
//   g->setKeyField("ArchivoCPID");
//   g->setRows(td.archivosCP(...));              // or requery(rows) to stay on the current id
//
// Title click runs OrdenarGrilla: the first click sorts a column descending, each further click
// on it alternates; the sort stays across requery. Right click emits layoutRequested (the window
// opens the column dialog, see tcustomdbgrid.h). Rows are referred to by their row in the model
// (source row: for the grid's own rows, the index in the Rows given), whatever the displayed
// order.
//
// The view shows a GridProxy (tables/gridproxy.h) over the model: the grid's own rows (a
// RowsModel) sort there; an outside model that reads its rows on demand orders them itself.
#include "store/db.h"
#include "tables/gridlayout.h"
#include "tables/gridmodel.h"
#include "tables/gridproxy.h"

#include <QColor>
#include <QHash>
#include <QTableView>
#include <functional>

namespace tolvex
{

class Prompts;

class DbGrid : public QTableView
{
    Q_OBJECT
  public:
    explicit DbGrid(QWidget *parent = nullptr);

    void setPrompts(Prompts *p) { prompts_ = p; }
    Prompts *prompts() const { return prompts_; }

    // The column list (the built-in layout when called from the window's constructor).
    void setColumns(const GridLayout &columns);
    // The current layout, with the widths the user has dragged.
    GridLayout columns() const;
    // Fields that are not plain data (calculated or looked up): not sortable.
    void setCalculatedFields(const QStringList &fields) { calculated_ = fields; }
    bool isCalculated(const QString &field) const { return calculated_.contains(field, Qt::CaseInsensitive); }

    // Display text of a field's values (default: dates dd/MM/yyyy, the rest as text).
    using Formatter = GridModel::Formatter;
    void setFormatter(const QString &field, Formatter f);

    // Shows an outside model (not owned; for example one that reads its rows on demand) instead
    // of the grid's own rows; nullptr goes back to them. The column list moves to that model.
    // With an outside model, rows() and selectId answer nothing, currentValue asks the model, and
    // a title click sorts only through a model that orders its rows itself (GridModel::sortsRows).
    void setGridModel(GridModel *m);
    GridModel *gridModel() const { return model_; }
    GridProxy *proxy() const { return proxy_; }
    // Resets through fn (a reset of the outside model), keeping widths, hidden columns and the
    // current row number as far as the rows reach.
    void modelReset(const std::function<void()> &fn);
    // Whether a title click runs OrdenarGrilla (titleClicked is emitted either way).
    void setSortOnTitleClick(bool on) { sortOnTitleClick_ = on; }
    // Text colour of a row (source row); an invalid colour keeps the default. Never applied to
    // the current row, which shows the selection colours.
    using RowColor = std::function<QColor(const Rows &rows, int sourceRow)>;
    void setRowColor(RowColor f);
    // Text colour of one cell (source row, field), before the row colour; same rules.
    using CellColor = std::function<QColor(const Rows &rows, int sourceRow, const QString &field)>;
    void setCellColor(CellColor f);

    void setKeyField(const QString &field) { keyField_ = field; }
    void setRows(const Rows &rows);
    // Replaces the rows and moves back to the row with the same key value when it is still listed
    // (otherwise to the first row).
    void requery(const Rows &rows);
    const Rows &rows() const;
    int rowCount() const;

    // The current row as an index into rows(), -1 when there is none.
    int currentSourceRow() const;
    QVariant currentId() const;
    QVariant currentValue(const QString &field) const;
    bool selectId(const QVariant &id);
    void selectSourceRow(int sourceRow);

    // The text shown for one cell (source row, field).
    QString displayText(int sourceRow, const QString &field) const;

    // Sorting on a title click; public so that windows and tests can trigger it.
    void OrdenarGrilla(int column);
    QString sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Visible columns' captions and, per displayed row, their texts (for the spreadsheet export).
    QStringList visibleCaptions() const;
    QVector<QStringList> visibleTexts() const;
    // ExportarExcel on this grid's visible columns and displayed rows.
    void ExportarExcel(const QString &defaultName, const QString &title);

  signals:
    void currentRowChanged(int sourceRow);
    void layoutRequested();
    void titleClicked(int column);

  protected:
    void mousePressEvent(QMouseEvent *e) override;

  private:
    void applyColumnGeometry();
    void syncSortMark();
    void resort();
    void keepLayout(const std::function<void()> &reset);
    int firstVisibleColumn() const;
    int sourceOf(int viewRow) const;
    RowsModel *own_;
    GridModel *model_;
    GridProxy *proxy_;
    bool sortOnTitleClick_ = true;
    Prompts *prompts_ = nullptr;
    QStringList calculated_;
    QString keyField_;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace tolvex
