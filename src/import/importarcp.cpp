/*
 * Imports files of blank waybills (Cartas de Porte) from PDFs. importar checks the holder and the
 * file list and asks for confirmation. It then runs importarArchivo on each file under a busy
 * cursor and stops at the first file that does not answer Seguir. importarArchivo checks the PDF's
 * producer, its page count, the CUIT in its text against the current holder and the model shown by
 * its first CEE barcode. guardarArchivo then reads the number and CEE barcode strips of every
 * four-page waybill into one ImportStore::Archivo that is confirmed only at the end. The callbacks
 * alEstado, alCambiarArchivos and antesDeGuardar let the caller show progress and refresh its
 * list.
 */
#include "import/importarcp.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/prompts.h"
#include "import/importstore.h"
#include "import/lectorpdf.h"
#include "import/leercodigobarras.h"
#include "store/td.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <memory>

namespace tolvex
{

namespace
{

const QString kAtencion = QStringLiteral("Atención");
const QString kConfirme = QStringLiteral("Confirme");
// Only this many text lines are asked of the reader and scanned for the CUIT, expiry,
// establishment and model.
constexpr int kLineasEscaneadas = 39;
// How many waybills between two releases of what the reader keeps of the pages read so far.
constexpr int kLiberarCada = 100;

// True only for a non-empty text made of ASCII digits; an empty text gives false.
bool soloDigitos(const QString &s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// Both tests must pass: the pattern allows only an optional sign and digits, and toInt fails on
// values that do not fit an int, e.g. "99999999999" matches the pattern but is rejected.
bool esEntero(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    s.toInt(&ok);
    return ok && re.match(s).hasMatch();
}

// Empty texts are stored as empty texts, not as no value.
QString texto(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// Encodes the image as PNG bytes in memory; these bytes are what the store keeps for each strip.
QByteArray png(const QImage &img)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// A failure that ends the import of one file, with the reason in the user's words.
QString textoFallo(const QString &ruta, const QString &motivo)
{
    return QStringLiteral("No se pudo importar el archivo %1: %2. No se guardó ninguna Carta de Porte de ese archivo.")
        .arg(ruta, motivo);
}

// Only the first code read from the strip is used. When none is read, an Error naming the code and
// the page is thrown, and importarArchivo turns it into the message for that file.
QString leerCodigo(const QImage &tira, const QString &que, int pagina)
{
    const QStringList codes = LeerCodigoBarrasPorFilas(tira);
    if (codes.isEmpty())
        throw Error(QStringLiteral("no se pudo leer el código de barras %1 de la página %2").arg(que).arg(pagina));
    return codes.first();
}

} // namespace

DatosTexto EscanearTexto(const QStringList &lineas)
{
    // Eleven digits with no digit on either side: a run of twelve digits does not match.
    static const QRegularExpression once(QStringLiteral("(?<![0-9])[0-9]{11}(?![0-9])"));
    DatosTexto d;
    for (int i = 0; i < qMin(kLineasEscaneadas, int(lineas.size())); ++i) {
        const QString &l = lineas.at(i);
        if (once.match(l).hasMatch()) {
            // The CUIT is the line's first eleven characters; a line that does not start with
            // digits is not the CUIT line.
            const QString primeros = l.left(11);
            // Example: a line starting with "20123456789" gives 20-12345678-9 when Td::esCUIT
            // accepts it. A later matching line overwrites an earlier one.
            if (primeros.size() == 11 && soloDigitos(primeros) && Td::esCUIT(primeros))
                d.cuit =
                    primeros.left(2) + QLatin1Char('-') + primeros.mid(2, 8) + QLatin1Char('-') + primeros.mid(10, 1);
        }
        if (l.contains(QLatin1String("Vencimiento:")))
            d.vencimiento = l.mid(36, 10);
        const int p = l.indexOf(QLatin1String("Establecimiento "));
        if (p >= 0) {
            // Starts at the trailing space of "Establecimiento " and takes seven characters,
            // trimmed; a value that is not an integer is stored as "0".
            const QString t = l.mid(p + 15, 7).trimmed();
            d.establecimiento = esEntero(t) ? t : QStringLiteral("0");
        }
        if (l.contains(QLatin1String("RENSPA")))
            d.modelo = QStringLiteral("201707");
    }
    return d;
}

ImportarCP::ImportarCP(AppContext &ctx) : ctx_(ctx)
{
    dialogo.title = QStringLiteral("Seleccione el archivo de Cartas de Porte");
    dialogo.filter = QStringLiteral("Archivos de Cartas de Porte (*.pdf)|*.pdf");
    dialogo.defaultExt = QStringLiteral("pdf");
    dialogo.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QImage ImportarCP::tiraNumero(const QImage &primeraImagen) { return recortarTira(primeraImagen, 335, 40, 0, 9); }
QImage ImportarCP::tiraCEE(const QImage &segundaImagen) { return recortarTira(segundaImagen, 380, 40, 0, 9); }

// The id comes from the context, but the name is read from the stored state only when a database
// is connected; otherwise it stays empty.
TitularActual ImportarCP::titularDeLaVentana(AppContext &ctx)
{
    TitularActual t;
    t.id = ctx.nTitular;
    if (ctx.td)
        t.nombre = ImportStore(ctx.td->db()).nombreDelEstado();
    return t;
}

void ImportarCP::estado(const QString &texto)
{
    if (alEstado)
        alEstado(texto);
}

// Clears the status with an empty text and lets the caller refresh its list of imported files.
void ImportarCP::limpiar()
{
    estado(QString());
    if (alCambiarArchivos)
        alCambiarArchivos();
    // The file is read in memory: the import leaves no working files in TEMP, and the others
    // there (the access tickets' tra.ini among them) are not its own to remove.
}

ImportarCP::Resultado ImportarCP::importar(const TitularActual &titular, QStringList archivos)
{
    Prompts &ui = *ctx_.prompts;
    importados_ = 0;
    // An id of -1 means no holder is chosen; nothing is asked or read then.
    if (titular.id == -1) {
        ui.info(QStringLiteral("Por favor, seleccione el titular de la carta de porte a importar"));
        return Resultado::SinTitular;
    }
    // With no files given, the user picks them; cancelling the dialog ends as Cancelado.
    if (archivos.isEmpty()) {
        archivos = ui.openFiles(dialogo, true);
        if (archivos.isEmpty())
            return Resultado::Cancelado;
    }
    if (confirmar) {
        const QString q =
            archivos.size() == 1
                ? QStringLiteral("¿Confirma la importación de la carta de porte ") + archivos.first() + QLatin1Char('?')
                : QStringLiteral("¿Confirma la importación de las cartas de porte seleccionadas?");
        if (!ui.askYesNo(kConfirme, q, Icon::Question))
            return Resultado::Cancelado;
    }

    // paso starts as Seguir so that a run in which every file succeeds reaches the final message;
    // importados_ counts only files that answered Seguir.
    Paso paso = Paso::Seguir;
    {
        // The busy cursor is scoped so that it is restored before limpiar and the final message.
        BusyCursor busy(ui);
        for (const QString &ruta : std::as_const(archivos)) {
            paso = importarArchivo(ruta, titular);
            if (paso != Paso::Seguir)
                break;
            ++importados_;
        }
    }
    limpiar();
    // A declined duplicate gives Cancelado and a failed check gives Detenido; only a full run
    // shows the final message.
    if (paso == Paso::Cancelar)
        return Resultado::Cancelado;
    if (paso == Paso::Parar)
        return Resultado::Detenido;
    ui.info(archivos.size() == 1
                ? QStringLiteral("Importación del archivo ") + archivos.first() + QStringLiteral(" finalizada.")
                : QStringLiteral("Importación de archivos finalizada."));
    return Resultado::Completo;
}

ImportarCP::Paso ImportarCP::importarArchivo(const QString &ruta, const TitularActual &titular)
{
    Prompts &ui = *ctx_.prompts;
    ImportStore store(ctx_.td->db());
    estado(QStringLiteral("Importando ") + ruta + QStringLiteral(" - Extrayendo datos..."));
    // What the readers had to say about the file goes to error.log, as a tool's output would.
    std::unique_ptr<LectorPdf> lector;
    // The guard runs on every exit, including early returns and caught exceptions, and logs the
    // reader's warnings when the reader was created.
    const auto registrar = qScopeGuard([&] {
        const QStringList avisos = lector ? lector->tomarAdvertencias() : QStringList();
        if (!avisos.isEmpty())
            ctx_.td->GuardaError(QStringLiteral("Lectura de ") + ruta, avisos.join(QLatin1Char('\n')));
    });
    try {
        lector = std::make_unique<LectorPdf>(ruta);
        LectorPdf &pdf = *lector;
        // A PDF whose producer is not this exact string is treated as modified.
        if (!pdf.productorEs(QStringLiteral("FPDF 1.53"))) {
            ui.warning(QStringLiteral("El PDF ha sido modificado. No se puede procesar"));
            return Paso::Parar;
        }
        // Each waybill takes four pages, so a page count that is not a multiple of four stops the
        // import.
        if (pdf.paginas() % 4 != 0) {
            ui.warning(QStringLiteral("Hay un problema con el archivo seleccionado, no se han encontrado 4 páginas por "
                                      "Carta de Porte. No se puede procesar"));
            return Paso::Parar;
        }
        const DatosTexto datos = EscanearTexto(pdf.lineasTexto(kLineasEscaneadas));

        // The CUIT found in the text must belong to a stored holder. That holder's name, not its
        // id, must equal the current holder's.
        const auto t = store.titularPorCUIT(datos.cuit);
        if (!t) {
            ui.warning(QStringLiteral("No hay titulares registrados para ese CUIT. Importación cancelada."));
            return Paso::Parar;
        }
        if (t->nombre != titular.nombre) {
            ui.warning(QStringLiteral("La carta de porte seleccionada corresponde a un titular que no es el actual. "
                                      "Seleccione el titular correcto y vuelva a importar. Importación cancelada."));
            return Paso::Parar;
        }

        // Model check on page 1; its strips are the first waybill's too.
        const QVector<QImage> imgs = pdf.imagenesPagina(1, 2);
        if (imgs.size() < 2)
            throw Error(QStringLiteral("la página 1 no tiene las imágenes de los códigos de barra"));
        const QImage tiraCee1 = tiraCEE(imgs.at(1));
        const QString cee1 = leerCodigo(tiraCee1, QStringLiteral("del CEE"), 1);
        // A CEE code four characters long marks the old waybill model.
        if (cee1.size() == 4) {
            ui.warning(QStringLiteral("El PDF corresponde al viejo modelo de Cartas de Porte. No se puede procesar"));
            return Paso::Parar;
        }
        // The question is asked outside the write transaction; inside it the check is made again, so
        // that a second import of the same file running meanwhile is told too, never stored twice.
        bool duplicadoAceptado = false;
        // Loops only when guardarArchivo answers Repetir; the next pass then finds the duplicate
        // and asks. Once the duplicate is accepted, the check is skipped on both sides.
        for (;;) {
            if (!duplicadoAceptado && store.ceeImportado(cee1)) {
                if (!ui.askYesNo(kConfirme,
                                 QStringLiteral("La Carta de Porte fue importada con anterioridad. ¿Desea continuar?"),
                                 Icon::Question))
                    return Paso::Cancelar;
                duplicadoAceptado = true;
            }
            const Paso p =
                guardarArchivo(pdf, ruta, titular, datos, tiraNumero(imgs.at(0)), tiraCee1, cee1, duplicadoAceptado);
            if (p != Paso::Repetir)
                return p;
        }
    } catch (const Error &e) {
        // When the file changed while it was being read, the changed-file reason replaces the
        // exception's message.
        ui.error(textoFallo(ruta, lector && lector->cambiado() ? LectorPdf::motivoCambiado() : e.message()));
    } catch (const std::exception &e) {
        ui.error(textoFallo(ruta, lector && lector->cambiado() ? LectorPdf::motivoCambiado()
                                                               : QString::fromLocal8Bit(e.what())));
    }
    // Reached only after a caught exception; Parar keeps the remaining files from being imported.
    return Paso::Parar;
}

ImportarCP::Paso ImportarCP::guardarArchivo(LectorPdf &pdf, const QString &ruta, const TitularActual &titular,
                                            const DatosTexto &datos, const QImage &tiraNum1, const QImage &tiraCee1,
                                            const QString &cee1, bool duplicadoAceptado)
{
    // Runs before the file's write is opened.
    if (antesDeGuardar)
        antesDeGuardar();
    // A file is stored whole or not at all: a page that fails takes its file's rows with it.
    ImportStore::Archivo archivo(ctx_.td->db(), QFileInfo(ruta).fileName(), QDate::currentDate().toString(Qt::ISODate),
                                 titular.id, texto(datos.modelo));
    if (!duplicadoAceptado && ImportStore(ctx_.td->db()).ceeImportado(cee1))
        return Paso::Repetir; // imported meanwhile: rolled back, and the question comes
    // Waybill k starts at page 4k+1: 1, 5, 9 and so on. For k = 0 the strips and CEE already read
    // from page 1 are reused.
    const int cantidad = pdf.paginas() / 4;
    for (int k = 0; k < cantidad; ++k) {
        const int n = 4 * k + 1;
        estado(QStringLiteral("Importando ") + ruta + QStringLiteral(" - Extrayendo códigos de barra CP ") +
               QString::number(n) + QStringLiteral("..."));
        QImage tiraNum = tiraNum1, tiraCee = tiraCee1;
        if (k > 0) {
            const QVector<QImage> imgs = pdf.imagenesPagina(n, 2);
            if (imgs.size() < 2)
                throw Error(QStringLiteral("la página %1 no tiene las imágenes de los códigos de barra").arg(n));
            tiraNum = tiraNumero(imgs.at(0));
            tiraCee = tiraCEE(imgs.at(1));
        }
        const QString numero = leerCodigo(tiraNum, QStringLiteral("del número"), n);
        const QString cee = k == 0 ? cee1 : leerCodigo(tiraCee, QStringLiteral("del CEE"), n);
        archivo.agregarCP(texto(datos.vencimiento), cee, numero, datos.establecimiento, png(tiraNum), png(tiraCee));
        // After waybills 100, 200 and so on, the reader's kept pages are released, so memory does
        // not grow with long files.
        if ((k + 1) % kLiberarCada == 0)
            pdf.liberarPaginasLeidas();
    }
    // What was read of a file written meanwhile is not stored.
    if (pdf.cambiado())
        throw Error(LectorPdf::motivoCambiado());
    // Only after the rows are confirmed is the caller told that the stored files changed.
    archivo.confirmar();
    if (alCambiarArchivos)
        alCambiarArchivos();
    return Paso::Seguir;
}

} // namespace tolvex
