/*
 * Wraps libxlsxwriter to write a single worksheet, with bold, integer, two-decimal and date
 * formats created up front. Cells take zero-based row and column numbers. cerrar() must be called
 * to keep the file: the destructor closes a workbook that is still open and deletes its file.
 */
#include "tables/libroxlsx.h"

#include "base/error.h"
#include "base/salida.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace tolvex
{

LibroXlsx::LibroXlsx(const QString &ruta) : ruta_(ruta)
{
    verificarSalida(ruta);
    const QByteArray file = QFile::encodeName(ruta);
    lxw_workbook_options opt{};
    // In libxlsxwriter's constant-memory mode, rows must be written in ascending order, each row
    // complete before the next one starts.
    opt.constant_memory = LXW_TRUE;
    wb_ = workbook_new_opt(file.constData(), &opt);
    if (!wb_)
        throw Error(QStringLiteral("No se pudo crear el archivo ") + QDir::toNativeSeparators(ruta));
    ws_ = workbook_add_worksheet(wb_, nullptr);
    negrita_ = workbook_add_format(wb_);
    format_set_bold(negrita_);
    entero_ = workbook_add_format(wb_);
    // The empty third section shows zero as a blank cell. The same holds for the decimal format.
    format_set_num_format(entero_, "#,##0;-#,##0;");
    decimal_ = workbook_add_format(wb_);
    format_set_num_format(decimal_, "#,##0.00;-#,##0.00;");
    fecha_ = workbook_add_format(wb_);
    format_set_num_format(fecha_, "dd/mm/yyyy");
}

LibroXlsx::~LibroXlsx()
{
    if (wb_) {
        // This branch is reached only when cerrar() was not called or did not run.
        workbook_close(wb_);
        QFile::remove(ruta_);
    }
}

void LibroXlsx::negrita(int fila, int col, const QString &t)
{
    worksheet_write_string(ws_, lxw_row_t(fila), lxw_col_t(col), t.toUtf8().constData(), negrita_);
}

void LibroXlsx::texto(int fila, int col, const QString &t)
{
    // Empty text leaves the cell blank instead of writing an empty string.
    if (!t.isEmpty())
        worksheet_write_string(ws_, lxw_row_t(fila), lxw_col_t(col), t.toUtf8().constData(), nullptr);
}

void LibroXlsx::numero(int fila, int col, double valor, int decimales)
{
    // Any nonzero decimales selects the two-place format: with 3, the value 1.2345 shows as 1.23.
    worksheet_write_number(ws_, lxw_row_t(fila), lxw_col_t(col), valor, decimales ? decimal_ : entero_);
}

void LibroXlsx::fecha(int fila, int col, const QDate &d)
{
    if (!d.isValid())
        return;
    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
    worksheet_write_datetime(ws_, lxw_row_t(fila), lxw_col_t(col), &dt, fecha_);
}

void LibroXlsx::anchoColumna(int col, double ancho)
{
    worksheet_set_column(ws_, lxw_col_t(col), lxw_col_t(col), ancho, nullptr);
}

void LibroXlsx::cerrar()
{
    lxw_workbook *wb = wb_;
    // wb_ is cleared before the close, so the destructor cannot close the workbook a second time
    // even when this throws.
    wb_ = nullptr;
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(ruta_);
        throw Error(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(ruta_) +
                    QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(rc)));
    }
}

} // namespace tolvex
