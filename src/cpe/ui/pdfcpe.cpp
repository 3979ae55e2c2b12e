/*
 * Gets the stored PDF of one CPE through a GestorCPE for the holder. When none is stored it calls
 * the manager's actualizar once, then writes the PDF to the documents folder and hands it to the
 * system viewer. Every failure warns the user and returns an empty path.
 */
#include "cpe/ui/pdfcpe.h"

#include "base/appcontext.h"
#include "base/prompts.h"
#include "cpe/cpegestion.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace tolvex
{

namespace
{

// The user's documents folder (the home folder when there is none).
QString documentos()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

} // namespace

QString abrirPdfCPE(AppContext &ctx, qint64 titularID, qint64 cpeID)
{
    cpe::GestorCPE g(ctx, titularID);
    QByteArray pdf = g.pdf(cpeID);
    // An empty PDF triggers one g.actualizar call; a cancel returns quietly, and any other Error
    // is shown.
    if (pdf.isEmpty()) {
        try {
            BusyCursor espera(*ctx.prompts);
            g.actualizar(cpeID);
        } catch (const cpe::Cancelado &) {
            return {};
        } catch (const Error &e) {
            ctx.prompts->warning(e.message());
            return {};
        }
        pdf = g.pdf(cpeID);
    }
    if (pdf.isEmpty()) {
        ctx.prompts->warning(QStringLiteral("La AFIP no entregó el PDF de esa Carta de Porte Electrónica."));
        return {};
    }
    QDir().mkpath(documentos());
    const QString ruta =
        QDir(documentos()).filePath(QStringLiteral("CPE ") + g.fila(cpeID).numero() + QStringLiteral(".pdf"));
    QSaveFile f(ruta);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves no partial
    // PDF.
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit()) {
        ctx.prompts->warning(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(ruta));
        return {};
    }
    ctx.prompts->openWithSystem(ruta);
    return ruta;
}

} // namespace tolvex
