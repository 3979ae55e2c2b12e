/*
 * Writes rows of text to an xlsx file with libxlsxwriter: a bold title in row 0, bold captions in
 * row 1 and data from row 2. Text that reads as a plain number becomes a numeric cell that keeps
 * its decimal places. ExportarExcel wraps this with a save dialog, an overwrite question, a busy
 * cursor and an offer to open the file.
 */
#include "tables/exportarexcel.h"

#include "base/error.h"
#include "base/prompts.h"
#include "base/salida.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

namespace tolvex
{

namespace
{

// Plain numbers only: no leading zeros (waybill numbers keep them as text) and at most nine
// digits before the point. Longer digit runs are codes (CUIT, CEE, CTG), not quantities: as
// numbers a spreadsheet would show them rounded or in exponent form. Returns the number of
// decimals, or -1 when the text is to stay text.
int plainNumberDecimals(const QString &s)
{
    // For example, "1234.50" gives 2 and "-7" gives 0. "0123" (leading zero), "1234567890" (ten
    // digits), "1.1234567" (seven decimals) and "1,5" all give -1.
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]{0,8})(?:\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch m = re.match(s);
    // Group 2 is empty when there is no point, so an integer gives 0.
    return m.hasMatch() ? int(m.capturedLength(2)) : -1;
}

} // namespace

void escribirXlsx(const QString &path, const QString &title, const QStringList &captions,
                  const QVector<QStringList> &rows)
{
    verificarSalida(path);
    const QByteArray file = QFile::encodeName(path);
    // encodeName gives the path in the file system's encoding. A null workbook means the file
    // could not be created.
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        throw Error(QStringLiteral("No se pudo crear el archivo ") + QDir::toNativeSeparators(path));
    // A null name lets the library choose the sheet's default name.
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);

    worksheet_write_string(ws, 0, 0, title.toUtf8().constData(), bold);
    for (int c = 0; c < captions.size(); ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c), captions[c].toUtf8().constData(), bold);
    // Decimals keep their places: "1234.50" shows as 1234.50, not 1234.5.
    lxw_format *decimals[7] = {};
    // Index 0 stays null, so integers get the default format. Indexes 1 to 6 cover the regex's
    // limit of six decimals, so places never falls outside the array.
    for (int d = 1; d < 7; ++d) {
        decimals[d] = workbook_add_format(wb);
        format_set_num_format(decimals[d], ("0." + QByteArray(d, '0')).constData());
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        for (int c = 0; c < row.size(); ++c) {
            const QString &t = row[c];
            if (t.isEmpty())
                continue;
            const int places = plainNumberDecimals(t);
            if (places >= 0)
                worksheet_write_number(ws, lxw_row_t(r + 2), lxw_col_t(c), t.toDouble(), decimals[places]);
            else
                worksheet_write_string(ws, lxw_row_t(r + 2), lxw_col_t(c), t.toUtf8().constData(), nullptr);
        }
    }
    // The file is written when the workbook closes. On failure the partial file is removed and the
    // library's message goes into the Error.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(path);
        throw Error(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(path) +
                    QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(rc)));
    }
}

QString ExportarExcel(Prompts &prompts, const QString &defaultName, const QString &title, const QStringList &captions,
                      const QVector<QStringList> &rows)
{
    QString name = defaultName;
    // A default name ending in ".xls" becomes ".xlsx"; other names are kept as given.
    if (name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        name += QLatin1Char('x');
    FileDialog d;
    d.title = QStringLiteral("Exportación a Excel");
    d.filter = QStringLiteral("Archivos de Excel (*.xlsx)|*.xlsx");
    d.defaultExt = QStringLiteral("xlsx");
    d.fileName = name;
    QString path = prompts.saveFile(d);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // The overwrite question is asked only when the file already exists; answering no returns
    // empty.
    if (QFileInfo::exists(path) &&
        !prompts.askYesNo(QStringLiteral("Atención"), QStringLiteral("El archivo ") + QFileInfo(path).fileName() +
                                                          QStringLiteral(" ya existe, desea reemplazarlo?")))
        return {};
    {
        // The cursor's scope ends before the next question. An Error from escribirXlsx passes to
        // the caller with the cursor already restored.
        BusyCursor busy(prompts);
        escribirXlsx(path, title, captions, rows);
    }
    if (prompts.askYesNo(QStringLiteral("Atención"),
                         QStringLiteral("Exportación finalizada. ¿Desea abrir el archivo ahora?")))
        prompts.openWithSystem(path);
    // The path written, whether or not the user chose to open it.
    return path;
}

} // namespace tolvex
