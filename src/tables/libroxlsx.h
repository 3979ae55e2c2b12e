#pragma once
// An .xlsx workbook of one sheet written row by row in libxlsxwriter's constant-memory mode:
// memory stays flat whatever the number of rows, so rows (and the cells of a row) must come in
// order. Dropped without cerrar(), or when cerrar() fails, the file is removed.
#include <QDate>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tolvex
{

class LibroXlsx
{
  public:
    // Throws tolvex::Error when the file cannot be created.
    explicit LibroXlsx(const QString &ruta);
    ~LibroXlsx();
    LibroXlsx(const LibroXlsx &) = delete;
    LibroXlsx &operator=(const LibroXlsx &) = delete;

    void negrita(int fila, int col, const QString &texto);
    void texto(int fila, int col, const QString &texto);
    // decimales 0: thousands separators, no decimals; 2: two decimals. Zero shows blank.
    void numero(int fila, int col, double valor, int decimales);
    void fecha(int fila, int col, const QDate &d); // shown dd/mm/yyyy
    void anchoColumna(int col, double ancho);

    // Finishes the file. Throws tolvex::Error (and removes the file) when it cannot be written.
    void cerrar();

  private:
    QString ruta_;
    lxw_workbook *wb_ = nullptr;
    lxw_worksheet *ws_ = nullptr;
    lxw_format *negrita_ = nullptr, *entero_ = nullptr, *decimal_ = nullptr, *fecha_ = nullptr;
};

} // namespace tolvex
