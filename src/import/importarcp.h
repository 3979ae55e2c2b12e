#pragma once
// Import of the agency's blank-waybill PDF files: per file one ArchivosCP row and one CPxArchivo
// row per waybill (pages 1, 5, 9, ...) with number, CEE, expiry, establishment and both barcode
// strips. Asks and tells through the context's Prompts; progress goes to a status callback.
#include "base/prompts.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvex
{

struct AppContext;
class LectorPdf;

// What the scan of the first text lines finds.
struct DatosTexto {
    QString cuit;        // "20-12345678-6", empty when none
    QString vencimiento; // ten characters as printed
    QString establecimiento = QStringLiteral("0");
    QString modelo; // "201707" when the text has a RENSPA field
};

// Scans the first 39 lines, each on its own; a later line replaces what an earlier one found.
DatosTexto EscanearTexto(const QStringList &lineas);

// The holder the import is for: the one chosen in the main window, or given on the command line.
struct TitularActual {
    qint64 id = -1;
    QString nombre;
};

class ImportarCP
{
  public:
    enum class Resultado {
        Completo,   // every file imported, final message shown
        Cancelado,  // the user said no (dialog, confirmation or duplicate question)
        SinTitular, // no holder chosen: the caller puts the focus on the holder list
        Detenido,   // a file was refused or failed; files imported before it stay
    };

    explicit ImportarCP(AppContext &ctx);

    // Status bar text; an empty text clears it.
    std::function<void(const QString &)> alEstado;
    // The list of files must be read again (a file was stored, and at the end).
    std::function<void()> alCambiarArchivos;
    // Called just before a file's rows are written (tests import the same file meanwhile there).
    std::function<void()> antesDeGuardar;
    // Whether to ask "¿Confirma la importación ...?" before starting (the command line, where
    // the user named the files, does not).
    bool confirmar = true;
    // The open dialog (openCP): title, filter, default extension; starts in the user's
    // documents folder.
    FileDialog dialogo;

    // The whole import for the holder. With no files given, asks for them with the open dialog.
    Resultado importar(const TitularActual &titular, QStringList archivos = {});

    // The holder of the main window: the context's nTitular and the name kept in Estado.
    static TitularActual titularDeLaVentana(AppContext &ctx);

    // Files stored by the last import.
    int archivosImportados() const { return importados_; }

    // Strip geometry: width, height, x, y of the number and of the CEE strip.
    static QImage tiraNumero(const QImage &primeraImagen);
    static QImage tiraCEE(const QImage &segundaImagen);

  private:
    enum class Paso { Seguir, Parar, Cancelar, Repetir };
    Paso importarArchivo(const QString &ruta, const TitularActual &titular);
    Paso guardarArchivo(LectorPdf &pdf, const QString &ruta, const TitularActual &titular, const DatosTexto &datos,
                        const QImage &tiraNum1, const QImage &tiraCee1, const QString &cee1, bool duplicadoAceptado);
    void estado(const QString &texto);
    void limpiar();

    AppContext &ctx_;
    int importados_ = 0;
};

} // namespace tolvex
