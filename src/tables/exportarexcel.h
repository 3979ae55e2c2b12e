#pragma once
// Spreadsheet export of a grid's visible columns: an Excel workbook (.xlsx) with the title bold
// in row 1, the captions bold in row 2 and one row per record from row 3.
#include <QString>
#include <QStringList>
#include <QVector>

namespace tolvex
{

class Prompts;

// Writes the workbook. Texts that are plain numbers become number cells, everything else text.
// Throws tolvex::Error when the file cannot be written; no partial file is left behind.
void escribirXlsx(const QString &path, const QString &title, const QStringList &captions,
                  const QVector<QStringList> &rows);

// The whole export: save dialog ("Exportación a Excel"), overwrite question, the workbook, and
// the question to open it. Returns the written file, empty when the user cancelled.
QString ExportarExcel(Prompts &prompts, const QString &defaultName, const QString &title, const QStringList &captions,
                      const QVector<QStringList> &rows);

} // namespace tolvex
