/*
 * Issues and previews a waybill. Issuing checks the selected number and the plates, asks for
 * confirmation and for any missing data, lets the user choose a PDF path, writes the copies and
 * then stores the waybill through GrabarCP. The files are written before the store and removed
 * again when storing fails or throws, so a stored waybill and its files come into being together.
 * The current form model fills one layout from a single DatosCP, chosen single or double height by
 * the holder's flag. The earlier model renders the pages given by reportesCPAnterior. The preview
 * runs the same checks and preparation without writing or storing anything.
 */
#include "waybill/emisioncp.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/folders.h"
#include "base/prompts.h"
#include "store/td.h"
#include "waybill/grabarcp.h"
#include "waybill/prepararcp.h"
#include "waybill/reportecpanterior.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <iterator>
#include <span>

namespace tolvex
{

namespace
{

// Title shared by every message box in this file.
const QString kAtencion = QStringLiteral("Atención");

// Adds the trailing separator through withSlash, then converts every separator to the platform's
// native form.
QString withSlashNative(const QString &path) { return QDir::toNativeSeparators(withSlash(path)); }

// Absolute folder of a file path with a trailing native separator; on Unix "/home/u/CP12.pdf"
// gives "/home/u/".
QString carpetaDe(const QString &ruta) { return withSlashNative(QFileInfo(ruta).absolutePath()); }

} // namespace

// Derives one file name per copy title from the chosen path, in the order of titulosCopias;
// exportarCopiasCP relies on that order to pair name i with title i.
QStringList archivosHojasSeparadas(const QString &ruta)
{
    const QFileInfo fi(ruta);
    QString base = fi.fileName();
    // Drops the last four characters of the name, expected to be ".pdf": "/d/CP123.pdf" with title
    // "EMISOR" becomes "/d/CP123 EMISOR.pdf". A name shorter than four characters becomes empty.
    base.chop(4);
    const QString dir = QDir(fi.absolutePath()).filePath(base);
    QStringList out;
    for (const QString &t : titulosCopias())
        out.append(dir + QLatin1Char(' ') + t + QStringLiteral(".pdf"));
    return out;
}

namespace
{

// Every file is produced in memory first; all are written or none stays.
QStringList escribirCopias(const QList<QPair<QString, QByteArray>> &archivos)
{
    // Holds only files written completely, so the cleanup below removes exactly those.
    QStringList escritos;
    try {
        for (const auto &a : archivos) {
            // A failed write throws, which skips the append, so a half-written file is not listed.
            escribirArchivoCP(a.first, a.second);
            escritos.append(a.first);
        }
    } catch (...) {
        // All copies or none: the sheets already written go when a later one fails.
        for (const QString &f : escritos)
            QFile::remove(f);
        // Rethrows the same exception after cleanup, so the caller still sees the Error naming the
        // file.
        throw;
    }
    return escritos;
}

} // namespace

// Renders every PDF into memory before any file is touched, so a rendering failure leaves the disk
// unchanged.
QStringList exportarCopiasCP(const ReporteCP &rep, const DatosCP &datos, const QString &ruta, bool hojasSeparadas)
{
    QList<QPair<QString, QByteArray>> archivos;
    if (hojasSeparadas) {
        const QStringList nombres = archivosHojasSeparadas(ruta);
        // Each separate sheet is rendered with only its own title, which gives a one-page file per
        // copy.
        for (int i = 0; i < nombres.size(); ++i)
            archivos.append({nombres[i], pdfCP(rep, datos, {titulosCopias()[i]})});
    } else {
        // A single file gets every title, one page per copy.
        archivos.append({ruta, pdfCP(rep, datos, titulosCopias())});
    }
    return escribirCopias(archivos);
}

// Builds the files for the earlier model from the report list of reportesCPAnterior, where entry 0
// is the four-page report and the entries after it are the one-page ones.
QStringList exportarCopiasCPAnterior(Db &db, qint64 nTitular, const BanderasTitular &b, const ValoresCP &v,
                                     const QString &ruta)
{
    QList<QPair<QString, QByteArray>> archivos;
    if (v.chkHojasSeparadas) {
        // Each sheet from its own one-page report.
        const QStringList nombres = archivosHojasSeparadas(ruta);
        for (int i = 0; i < nombres.size(); ++i) {
            // Offsets by one to skip the four-page report at index 0, so sheet i uses one-page
            // report i+1.
            QList<ReporteCP> hojas = repCPAnterior(reportesCPAnterior()[i + 1], b.doble);
            // Each sheet is prepared on its own because PrepararCPAnterior fills only the copy
            // prefixes of the pages it is given, and it changes their elements in place.
            const DatosCP d = PrepararCPAnterior(hojas, v, db, nTitular, b.largo);
            archivos.append({nombres[i], pdfHojasCP(hojas, {d})});
        }
    } else {
        QList<ReporteCP> hojas = repCPAnterior(reportesCPAnterior()[0], b.doble);
        const DatosCP d = PrepararCPAnterior(hojas, v, db, nTitular, b.largo);
        // The same prepared data is repeated once per page, so the list is as long as the page
        // list.
        archivos.append({ruta, pdfHojasCP(hojas, QList<DatosCP>(hojas.size(), d))});
    }
    return escribirCopias(archivos);
}

// Requires the trimmed text to match exactly one of the two plate forms; the pattern is compiled
// once because it is static.
bool patenteValida(const QString &patente)
{
    // Uppercase letters only, so "abc123" fails; the anchors reject any extra characters.
    static const QRegularExpression re(QStringLiteral("^(?:[A-Z]{3}[0-9]{3}|[A-Z]{2}[0-9]{3}[A-Z]{2})$"));
    const QString t = patente.trimmed();
    // Empty or whitespace-only text passes, and surrounding spaces are ignored: " AB123CD "
    // passes.
    return t.isEmpty() || re.match(t).hasMatch();
}

// Holds its own copies of both layouts, so the font change made while preparing affects only this
// editor.
EmisionCP::EmisionCP(AppContext &ctx) : ctx_(ctx), repCP_(repCP()), repCP2_(repCP2()) {}

// Only a missing number stops the flow; plate warnings are informational and the method still
// returns true.
bool EmisionCP::chequeosIniciales(const ValoresCP &v, bool emision)
{
    Prompts &p = *ctx_.prompts;
    if (v.cmbCPNumero.isEmpty()) {
        p.message(kAtencion, QStringLiteral("Por favor seleccione una carta de porte"), Icon::Information);
        return false;
    }
    // The "will continue" suffix is added only when issuing, so preview warnings leave it out.
    const QString sigue = emision ? QStringLiteral("\r\nSe continuará con la emisión.") : QString();
    if (!patenteValida(v.edtCamion))
        p.message(kAtencion,
                  QStringLiteral("La patente del camión no corresponde con los formatos \"ABC123\" ni \"AB123CD\".") +
                      sigue,
                  Icon::Information);
    if (!patenteValida(v.edtAcoplado))
        p.message(kAtencion,
                  QStringLiteral("La patente del acoplado no corresponde con los formatos \"ABC123\" ni \"AB123CD\".") +
                      sigue,
                  Icon::Information);
    return true;
}

// Lists every empty required field for the form model and asks whether to go on; returns true when
// nothing is missing or the user answers Yes.
bool EmisionCP::VerificarDatosFaltantes(const ValoresCP &v)
{
    auto vacio = [](const QString &s) { return s.trimmed().isEmpty(); };
    auto parte = [&](Parte x) { return vacio(v.parte(x).nombre); };
    struct Item {
        bool falta;
        const char *item;
    };
    // The earlier model has no futures market, seller broker or freight intermediary, and labels
    // the broker without "comprador".
    const Item anterior[] = {
        {vacio(v.edtCTG), " - CTG"},
        {parte(Parte::Intermediario), " - Intermediario"},
        {parte(Parte::RemitenteComercial), " - Remitente comercial"},
        {parte(Parte::Corredor), " - Corredor"},
        {parte(Parte::Representante), " - Representante/Entregador"},
        {parte(Parte::Destinatario), " - Destinatario"},
        {parte(Parte::Destino), " - Destino"},
        {parte(Parte::Transportista), " - Transportista"},
        {parte(Parte::Chofer), " - Chofer"},
        {vacio(v.cmbGrano), " - Grano/Especie"},
        {vacio(v.edtCosecha), " - Cosecha"},
        {vacio(v.edtKgsEstimados) && vacio(v.edtPesoBruto), " - Kgs. estimados o Peso Bruto"},
        {vacio(v.cmbDireccionProcedenciaQ), " - Dirección de procedencia"},
        {vacio(v.cmbDireccionDestinoQ), " - Dirección de destino"},
        {vacio(v.cmbPagador), " - Pagador del flete"},
        {vacio(v.edtCamion), " - Camión"},
        {vacio(v.edtAcoplado), " - Acoplado"},
        {vacio(v.edtKm), " - Km a recorrer"},
        {vacio(v.edtTarRef), " - Tarifa de Referencia"},
    };
    // The current model checks the additional parties as well.
    const Item actual[] = {
        {vacio(v.edtCTG), " - CTG"},
        {parte(Parte::Intermediario), " - Intermediario"},
        {parte(Parte::RemitenteComercial), " - Remitente comercial"},
        {parte(Parte::Corredor), " - Corredor comprador"},
        {parte(Parte::Mercado), " - Mercado a Término"},
        {parte(Parte::CorredorVendedor), " - Corredor Vendedor"},
        {parte(Parte::Representante), " - Representante/Entregador"},
        {parte(Parte::Destinatario), " - Destinatario"},
        {parte(Parte::Destino), " - Destino"},
        {parte(Parte::Transportista), " - Transportista"},
        {parte(Parte::IntermediarioFlete), " - Intermediario del flete"},
        {parte(Parte::Chofer), " - Chofer"},
        {vacio(v.cmbGrano), " - Grano/Especie"},
        {vacio(v.edtCosecha), " - Cosecha"},
        {vacio(v.edtKgsEstimados) && vacio(v.edtPesoBruto), " - Kgs. estimados o Peso Bruto"},
        {vacio(v.cmbDireccionProcedenciaQ), " - Dirección de procedencia"},
        {vacio(v.cmbDireccionDestinoQ), " - Dirección de destino"},
        {vacio(v.cmbPagador), " - Pagador del flete"},
        {vacio(v.edtCamion), " - Camión"},
        {vacio(v.edtAcoplado), " - Acoplado"},
        {vacio(v.edtKm), " - Km a recorrer"},
        {vacio(v.edtTarRef), " - Tarifa de Referencia"},
    };
    QString texto = QStringLiteral("Atención, faltan los siguientes datos:");
    bool falta = false;
    const bool esAnterior = v.modelo == ModeloCP::Anterior;
    // The pointer and the count are picked together so that the span covers the whole of whichever
    // array applies.
    const auto *items = esAnterior ? anterior : actual;
    const qsizetype n = esAnterior ? std::size(anterior) : std::size(actual);
    for (const Item &i : std::span(items, n)) {
        if (!i.falta)
            continue;
        // Each missing item goes on its own line after a carriage return.
        texto += QLatin1Char('\r') + QString::fromUtf8(i.item);
        falta = true;
    }
    // Nothing missing: proceed without a question.
    if (!falta)
        return true;
    texto += QStringLiteral("\r\r¿Desea continuar con la emisión de la Carta de Porte?");
    return ctx_.prompts->askYesNo(kAtencion, texto, Icon::Warning);
}

// Runs the steps in a fixed order. Checks and questions come first, then the save dialog, the
// files and the store. Every early return before the store leaves no file and no row.
EmisionCP::Resultado EmisionCP::butEmitirClick(const ValoresCP &v)
{
    Prompts &p = *ctx_.prompts;
    Db &db = ctx_.td->db();

    // 1-3.
    if (!chequeosIniciales(v, true))
        return Resultado::SinNumero;

    // 4.
    const BanderasTitular flags = banderasTitular(db, ctx_.nTitular);
    // A reference to the member layout, so the Titular font change made by PrepararCP stays on it.
    ReporteCP &rep = reporte(flags.doble);

    // 5.
    const QString confirma = QStringLiteral("¿Confirma la emisión de la Carta de Porte? Se creará un PDF ") +
                             (v.chkHojasSeparadas ? QStringLiteral("en hojas separadas ") : QString()) +
                             QStringLiteral("con los datos ingresados");
    if (!p.askYesNo(kAtencion, confirma, Icon::Question))
        return Resultado::Cancelado;

    // 6.
    FileDialog dlg;
    // The filter uses the "label|pattern" form that Prompts::saveFile takes.
    dlg.filter = QStringLiteral("Adobe Acrobat|*.pdf");
    dlg.defaultExt = QStringLiteral("pdf");

    // 7.
    if (!VerificarDatosFaltantes(v))
        return Resultado::Cancelado;

    // A box that cannot be stored is refused before any file is written.
    const QString invalido = valoresInvalidosCP(v);
    // Runs the same parsing as GrabarCP, so a box it would refuse is caught before any file is
    // written.
    if (!invalido.isEmpty()) {
        p.message(kAtencion, invalido, Icon::Warning);
        return Resultado::Cancelado;
    }

    // 8. The earlier model always starts in the documents folder and remembers none.
    const bool anterior = v.modelo == ModeloCP::Anterior;
    QSettings settings(QStringLiteral("Surcanda"), QStringLiteral("Tolvex"));
    dlg.title = QStringLiteral("Guardar carta de porte");
    if (anterior) {
        dlg.directory = withSlashNative(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    } else if (settings.contains(QStringLiteral("SAVE"))) {
        const QString save = settings.value(QStringLiteral("SAVE")).toString();
        dlg.directory = !save.isEmpty()
                            ? save
                            : withSlashNative(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    // The file name defaults to the number: "123" gives "CP123.pdf".
    dlg.fileName = QStringLiteral("CP") + v.cmbCPNumero + QStringLiteral(".pdf");

    // 9.
    QString ruta;
    // Repeats until the path does not exist or the user agrees to replace it. An empty path means
    // the dialog was cancelled. Only the chosen path itself is tested for existence, not the sheet
    // names derived from it.
    for (;;) {
        ruta = p.saveFile(dlg);
        if (ruta.isEmpty())
            return Resultado::Cancelado;
        if (!QFile::exists(ruta))
            break;
        if (p.askYesNo(kAtencion,
                       QStringLiteral("El archivo ") + QDir::toNativeSeparators(ruta) +
                           QStringLiteral(" ya existe. ¿Desea reemplazarlo?"),
                       Icon::Warning))
            break;
    }

    // 10.
    const QString carpeta = carpetaDe(ruta);
    // The folder is remembered before the files are written, so it is kept even when a later step
    // cancels.
    if (!anterior) {
        settings.setValue(QStringLiteral("SAVE"), carpeta);
        settings.sync();
    }

    {
        // 11-14. The files are written before the waybill is stored: a file that cannot be
        // written stops issuing with nothing stored.
        BusyCursor busy(p);
        QStringList escritos;
        try {
            if (anterior) {
                escritos = exportarCopiasCPAnterior(db, ctx_.nTitular, flags, v, ruta);
            } else {
                const DatosCP datos = PrepararCP(rep, v, db, ctx_.nTitular, ctx_.editor.sRENSPA, flags.largo);
                escritos = exportarCopiasCP(rep, datos, ruta, v.chkHojasSeparadas);
            }
        } catch (const Error &e) {
            // Writing failed: partial files were already removed by escribirCopias, and nothing
            // has been stored.
            p.message(kAtencion, e.message(), Icon::Error);
            return Resultado::Cancelado;
        }
        // A waybill that could not be stored leaves no file behind and the editor open (GrabarCP
        // has told the user why), rather than ending on the success question.
        bool grabada = false;
        try {
            grabada = GrabarCP(db, p, ctx_.editor, v);
        } catch (...) {
            // An exception from the store also removes the files before it propagates.
            for (const QString &f : escritos)
                QFile::remove(f);
            throw;
        }
        if (!grabada) {
            for (const QString &f : escritos)
                QFile::remove(f);
            return Resultado::Cancelado;
        }
    }

    // 15.
    if (v.chkHojasSeparadas) {
        // Strips the trailing separator for display and for opening; the size test keeps a
        // single-character root intact.
        QString sinBarra = carpeta;
        if (sinBarra.size() > 1)
            sinBarra.chop(1);
        if (p.askYesNo(kAtencion,
                       QStringLiteral("Se ha generado el PDF en hojas separadas con la Carta de Porte en ") + sinBarra +
                           QStringLiteral(", desea abrir la carpeta ahora?"),
                       Icon::Question))
            p.openWithSystem(sinBarra);
    } else {
        const QString nativa = QDir::toNativeSeparators(ruta);
        if (p.askYesNo(kAtencion,
                       QStringLiteral("Se ha generado el PDF con la Carta de Porte en ") + nativa +
                           QStringLiteral(", desea abrirla ahora?"),
                       Icon::Question))
            p.openWithSystem(ruta);
    }
    // 16.
    return Resultado::Emitido;
}

// Runs the number and plate checks without the issuing suffix, then prepares exactly as issuing
// would, without any dialog, file or store.
std::optional<EmisionCP::Vista> EmisionCP::butVistaPreviaClick(const ValoresCP &v)
{
    if (!chequeosIniciales(v, false))
        return std::nullopt;
    Db &db = ctx_.td->db();
    const BanderasTitular flags = banderasTitular(db, ctx_.nTitular);
    ReporteCP &rep = reporte(flags.doble);
    BusyCursor busy(*ctx_.prompts);
    // Starts from a copy of the chosen layout; the earlier model replaces it with its first page
    // below.
    Vista vista{rep, {}, {}};
    if (v.modelo == ModeloCP::Anterior) {
        // The four pages of "Carta de Porte" are the four copies.
        vista.hojas = repCPAnterior(reportesCPAnterior()[0], flags.doble);
        vista.datos = PrepararCPAnterior(vista.hojas, v, db, ctx_.nTitular, flags.largo);
        // value(0) yields a default layout when the report has no pages.
        vista.rep = vista.hojas.value(0);
        return vista;
    }
    vista.datos = PrepararCP(rep, v, db, ctx_.nTitular, ctx_.editor.sRENSPA, flags.largo);
    vista.rep = rep;
    return vista;
}

} // namespace tolvex
