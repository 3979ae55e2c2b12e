#include "tables/exportarexcel.h"

#include "app/error.h"
#include "app/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

namespace tolvex
{

namespace
{

// Plain numbers only: no leading zeros (waybill numbers keep them as text), at most 15 digits.
bool isPlainNumber(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,6})?$"));
    return re.match(s).hasMatch();
}

} // namespace

void escribirXlsx(const QString &path, const QString &title, const QStringList &captions,
                  const QVector<QStringList> &rows)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        throw Error(QStringLiteral("No se pudo crear el archivo ") + QDir::toNativeSeparators(path));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);

    worksheet_write_string(ws, 0, 0, title.toUtf8().constData(), bold);
    for (int c = 0; c < captions.size(); ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c), captions[c].toUtf8().constData(), bold);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        for (int c = 0; c < row.size(); ++c) {
            const QString &t = row[c];
            if (t.isEmpty())
                continue;
            if (isPlainNumber(t))
                worksheet_write_number(ws, lxw_row_t(r + 2), lxw_col_t(c), t.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r + 2), lxw_col_t(c), t.toUtf8().constData(), nullptr);
        }
    }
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
    if (name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        name += QLatin1Char('x');
    FileDialog d;
    d.title = QStringLiteral("Exportación a Excel");
    d.filter = QStringLiteral("Archivos de Excel (*.xlsx)|*.xlsx");
    d.defaultExt = QStringLiteral("xlsx");
    d.fileName = name;
    QString path = prompts.saveFile(d);
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    if (QFileInfo::exists(path) &&
        !prompts.askYesNo(QStringLiteral("Atención"), QStringLiteral("El archivo ") + QFileInfo(path).fileName() +
                                                          QStringLiteral(" ya existe, desea reemplazarlo?")))
        return {};
    {
        BusyCursor busy(prompts);
        escribirXlsx(path, title, captions, rows);
    }
    if (prompts.askYesNo(QStringLiteral("Atención"),
                         QStringLiteral("Exportación finalizada. ¿Desea abrir el archivo ahora?")))
        prompts.openWithSystem(path);
    return path;
}

} // namespace tolvex
