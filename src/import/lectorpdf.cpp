#define POINTERHOLDER_TRANSITION 4
#include "import/lectorpdf.h"

#include "base/error.h"

#include <QFile>
#include <QFileInfo>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace tolvex
{

namespace
{

QString desdeUstring(const poppler::ustring &u)
{
    const poppler::byte_array b = u.to_utf8();
    return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

void anotarPoppler(const std::string &msg, void *closure)
{
    if (closure)
        static_cast<QStringList *>(closure)->append(QString::fromStdString(msg));
}

void callarPoppler(const std::string &, void *) {}

// Walks a content stream collecting the images it draws, in drawing order, into forms too, the
// way the image-extraction tool numbers them: an image, then its explicit or soft mask.
class Recolector : public QPDFObjectHandle::ParserCallbacks
{
  public:
    Recolector(QPDF &pdf, QPDFObjectHandle resources, std::vector<QPDFObjectHandle> &out, size_t max, int depth)
        : pdf_(pdf), resources_(resources), out_(out), max_(max), depth_(depth)
    {
    }

    void handleObject(QPDFObjectHandle obj) override
    {
        if (obj.isInlineImage()) {
            inlineImage(obj);
            return;
        }
        if (!obj.isOperator()) {
            operands_.push_back(obj);
            return;
        }
        const std::string op = obj.getOperatorValue();
        if (op == "Do" && !operands_.empty() && operands_.back().isName())
            draw(operands_.back().getName());
        if (op == "ID")
            inlineDict_ = operands_;
        operands_.clear();
        if (out_.size() >= max_)
            terminateParsing();
    }
    void handleEOF() override {}

  private:
    void add(QPDFObjectHandle image)
    {
        out_.push_back(image);
        QPDFObjectHandle dict = image.getDict();
        for (const char *key : {"/Mask", "/SMask"}) {
            QPDFObjectHandle m = dict.getKey(key);
            if (m.isStream())
                out_.push_back(m);
        }
    }

  public:
    // Collects what drawing the named object adds. With formas false, a form is not gone into and
    // the answer is false (the caller parses the page in full instead).
    bool draw(const std::string &name, bool formas = true)
    {
        if (!resources_.isDictionary())
            return true;
        QPDFObjectHandle xobjects = resources_.getKey("/XObject");
        if (!xobjects.isDictionary())
            return true;
        QPDFObjectHandle x = xobjects.getKey(name);
        if (!x.isStream())
            return true;
        QPDFObjectHandle subtype = x.getDict().getKey("/Subtype");
        if (subtype.isName() && subtype.getName() == "/Image") {
            add(x);
        } else if (subtype.isName() && subtype.getName() == "/Form" && depth_ < 12) {
            if (!formas)
                return false;
            QPDFObjectHandle res = x.getDict().getKey("/Resources");
            Recolector inner(pdf_, res.isDictionary() ? res : resources_, out_, max_, depth_ + 1);
            QPDFObjectHandle::parseContentStream(x, &inner);
        }
        return true;
    }

  private:
    // An image written in the content itself: its abbreviated dictionary becomes a stream's.
    void inlineImage(QPDFObjectHandle obj)
    {
        static const std::map<std::string, std::string> keys = {
            {"/W", "/Width"},       {"/H", "/Height"}, {"/IM", "/ImageMask"}, {"/BPC", "/BitsPerComponent"},
            {"/CS", "/ColorSpace"}, {"/D", "/Decode"}, {"/F", "/Filter"},     {"/DP", "/DecodeParms"},
        };
        static const std::map<std::string, std::string> values = {
            {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
            {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"},   {"/Fl", "/FlateDecode"},
            {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},
        };
        QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf_, obj.getInlineImageValue());
        QPDFObjectHandle dict = s.getDict();
        for (size_t i = 0; i + 1 < inlineDict_.size(); i += 2) {
            if (!inlineDict_[i].isName())
                continue;
            std::string key = inlineDict_[i].getName();
            if (auto k = keys.find(key); k != keys.end())
                key = k->second;
            QPDFObjectHandle v = inlineDict_[i + 1];
            if (v.isName())
                if (auto n = values.find(v.getName()); n != values.end())
                    v = QPDFObjectHandle::newName(n->second);
            dict.replaceKey(key, v);
        }
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        inlineDict_.clear();
        out_.push_back(s);
        if (out_.size() >= max_)
            terminateParsing();
    }

    QPDF &pdf_;
    QPDFObjectHandle resources_;
    std::vector<QPDFObjectHandle> &out_;
    size_t max_;
    int depth_;
    std::vector<QPDFObjectHandle> operands_;
    std::vector<QPDFObjectHandle> inlineDict_;
};

// The images a page draws, found by reading its content's tokens rather than building every
// operand the way the full parser does. It handles the plain case only: images drawn by name,
// stopping after the first cuantas. Anything else (an inline image, a form, a token it cannot
// read, unbalanced brackets, a content it cannot decode) makes it give up and answer false, with
// out cleared, so the page is parsed in full.
bool recolectarRapido(QPDF &pdf, QPDFPageObjectHelper &page, std::vector<QPDFObjectHandle> &out, size_t cuantas)
{
    try {
        std::string contenido;
        Pl_String destino("contenido", nullptr, contenido);
        page.pipeContents(&destino);
        auto fuente = std::make_shared<BufferInputSource>("contenido", contenido);
        Recolector r(pdf, page.getAttribute("/Resources", false), out, cuantas, 0);
        QPDFTokenizer lector;
        lector.allowEOF();
        int anidado = 0;
        bool nombre = false; // the last token is a name outside any array or dictionary
        std::string ultimo;
        while (out.size() < cuantas) {
            const QPDFTokenizer::Token t = lector.readToken(fuente, "contenido", true);
            switch (t.getType()) {
            case QPDFTokenizer::tt_eof:
                return true;
            case QPDFTokenizer::tt_array_open:
            case QPDFTokenizer::tt_dict_open:
                ++anidado;
                break;
            case QPDFTokenizer::tt_array_close:
            case QPDFTokenizer::tt_dict_close:
                if (--anidado < 0)
                    throw std::runtime_error("cierre sin apertura");
                break;
            case QPDFTokenizer::tt_word:
                if (anidado > 0 || t.getValue() == "BI" || t.getValue() == "ID" || t.getValue() == "EI")
                    throw std::runtime_error("caso no simple");
                if (t.getValue() == "Do" && nombre && !r.draw(ultimo, false))
                    throw std::runtime_error("forma");
                break;
            case QPDFTokenizer::tt_name:
            case QPDFTokenizer::tt_integer:
            case QPDFTokenizer::tt_real:
            case QPDFTokenizer::tt_string:
            case QPDFTokenizer::tt_null:
            case QPDFTokenizer::tt_bool:
                break;
            default:
                throw std::runtime_error("símbolo no esperado");
            }
            nombre = t.getType() == QPDFTokenizer::tt_name && anidado == 0;
            if (nombre)
                ultimo = t.getValue();
        }
        return true;
    } catch (const std::exception &) {
        out.clear();
        return false;
    }
}

bool esTipo(QPDFObjectHandle o, const char *tipo)
{
    if (!o.isDictionary())
        return false;
    QPDFObjectHandle t = o.getKey("/Type");
    return t.isName() && t.getName() == tipo;
}

qint64 cuenta(QPDFObjectHandle nodo)
{
    QPDFObjectHandle c = nodo.getKey("/Count");
    return c.isInteger() ? c.getIntValue() : -1;
}

// The page with the 0-based index, found down the page tree reading only the nodes on the way
// (a list of all pages would hold every page object of a long file). Null when it is not there.
QPDFObjectHandle buscarPagina(QPDF &pdf, qint64 indice)
{
    QPDFObjectHandle nodo = pdf.getRoot().getKey("/Pages");
    for (int nivel = 0; nivel < 64 && esTipo(nodo, "/Pages"); ++nivel) {
        QPDFObjectHandle kids = nodo.getKey("/Kids");
        if (!kids.isArray())
            break;
        const int n = kids.getArrayNItems();
        // A node whose count equals its number of kids has one page per kid: go straight there.
        if (cuenta(nodo) == n && indice < n) {
            QPDFObjectHandle kid = kids.getArrayItem(int(indice));
            if (esTipo(kid, "/Page"))
                return kid;
            if (esTipo(kid, "/Pages") && cuenta(kid) == 1) {
                nodo = kid;
                indice = 0;
                continue;
            }
        }
        QPDFObjectHandle siguiente;
        for (int i = 0; i < n; ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            const qint64 c = esTipo(kid, "/Pages") ? cuenta(kid) : 1;
            if (c < 0)
                return {};
            if (indice < c) {
                if (!esTipo(kid, "/Pages"))
                    return kid;
                siguiente = kid;
                break;
            }
            indice -= c;
        }
        if (!siguiente.isInitialized())
            break;
        nodo = siguiente;
    }
    return {};
}

QString nombreImagen(int n, int pagina)
{
    return QStringLiteral("la imagen %1 de la página %2").arg(n + 1).arg(pagina);
}

// The largest picture taken for a barcode image: the agency's are a few hundred pixels wide. A
// larger one (a crafted file) is refused before anything of it is decoded.
constexpr qint64 kPixelesMaximos = 4000 * 1000;

// Keeps the first bytes of a decoded stream, up to what the picture needs, and lets the rest go
// by: a stream that inflates far beyond its picture never fills memory.
class Primeros : public Pipeline
{
  public:
    explicit Primeros(size_t limite) : Pipeline("primeros", nullptr), limite_(limite) { datos.reserve(limite); }
    void write(unsigned char const *d, size_t n) override
    {
        datos.insert(datos.end(), d, d + std::min(n, limite_ - datos.size()));
    }
    void finish() override {}
    std::vector<unsigned char> datos;

  private:
    size_t limite_;
};

// A 1-bit image (mask or one grey component) as printed: black where it paints dark.
QImage bilevel(QPDFObjectHandle stream, int n, int pagina)
{
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle wObj = dict.getKey("/Width"), hObj = dict.getKey("/Height");
    if (!wObj.isInteger() || !hObj.isInteger() || wObj.getIntValue() <= 0 || hObj.getIntValue() <= 0 ||
        wObj.getIntValue() > 100000 || hObj.getIntValue() > 100000)
        throw Error(QStringLiteral("%1 no tiene medidas válidas").arg(nombreImagen(n, pagina)));
    const int w = int(wObj.getIntValue()), h = int(hObj.getIntValue());
    if (qint64(w) * h > kPixelesMaximos)
        throw Error(QStringLiteral("%1 es demasiado grande para ser un código de barras (%2 x %3 puntos)")
                        .arg(nombreImagen(n, pagina))
                        .arg(w)
                        .arg(h));
    QPDFObjectHandle mask = dict.getKey("/ImageMask");
    const bool isMask = mask.isBool() && mask.getBoolValue();
    if (!isMask) {
        QPDFObjectHandle bpc = dict.getKey("/BitsPerComponent");
        QPDFObjectHandle cs = dict.getKey("/ColorSpace");
        bool grey = cs.isName() && (cs.getName() == "/DeviceGray" || cs.getName() == "/CalGray");
        if (cs.isArray() && cs.getArrayNItems() >= 2 && cs.getArrayItem(0).isName()) {
            const std::string family = cs.getArrayItem(0).getName();
            QPDFObjectHandle param = cs.getArrayItem(1);
            grey = family == "/CalGray" ||
                   (family == "/ICCBased" && param.isStream() && param.getDict().getKey("/N").isInteger() &&
                    param.getDict().getKey("/N").getIntValue() == 1);
        }
        if (!grey || !bpc.isInteger() || bpc.getIntValue() != 1)
            throw Error(QStringLiteral("%1 no es una imagen en blanco y negro").arg(nombreImagen(n, pagina)));
    }
    // Decode [1 0] turns the meaning of the samples around, for masks and grey alike.
    QPDFObjectHandle decode = dict.getKey("/Decode");
    const bool oneIsDark = decode.isArray() && decode.getArrayNItems() >= 1 && decode.getArrayItem(0).isNumber() &&
                           decode.getArrayItem(0).getNumericValue() >= 0.5;
    const size_t rowBytes = (size_t(w) + 7) / 8;
    Primeros data(rowBytes * size_t(h));
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&data, 0, qpdf_dl_generalized, true);
    } catch (const std::exception &) {
    }
    if (!ok)
        throw Error(QStringLiteral("%1 está dañada o en un formato que no se puede leer").arg(nombreImagen(n, pagina)));
    if (data.datos.size() < rowBytes * size_t(h))
        throw Error(QStringLiteral("%1 está incompleta").arg(nombreImagen(n, pagina)));
    QImage img(w, h, QImage::Format_Mono);
    if (img.isNull())
        throw Error(QStringLiteral("no hay memoria para %1").arg(nombreImagen(n, pagina)));
    // Index 1 is the bit value 1 of the samples.
    img.setColorTable(oneIsDark ? QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}
                                : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const unsigned char *src = data.datos.data();
    for (int y = 0; y < h; ++y)
        memcpy(img.scanLine(y), src + size_t(y) * rowBytes, rowBytes);
    return img;
}

// A file cut short while it is mapped makes every read past its new end a bus error. Inside a
// guarded mapping the missing page is replaced with zeros and the mapping is marked: the readers
// see a damaged file, and the import is told the file changed under it.
struct Zona {
    std::atomic<uintptr_t> inicio{0};
    std::atomic<size_t> largo{0};
    std::atomic<int> cambiado{0};
};
Zona zonas[8];
struct sigaction busAnterior;
uintptr_t tamPagina = 4096;

void alBus(int sig, siginfo_t *si, void *contexto)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(si->si_addr);
    if (si->si_code > 0)
        for (Zona &z : zonas) {
            const uintptr_t i = z.inicio.load();
            if (i == 0 || a < i || a >= i + z.largo.load())
                continue;
            void *pagina = reinterpret_cast<void *>(a & ~(tamPagina - 1));
            if (::mmap(pagina, tamPagina, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                z.cambiado.store(1);
                return;
            }
        }
    // Not a guarded mapping: handled as it would have been.
    if (busAnterior.sa_flags & SA_SIGINFO) {
        if (busAnterior.sa_sigaction) {
            busAnterior.sa_sigaction(sig, si, contexto);
            return;
        }
    } else if (busAnterior.sa_handler != SIG_DFL && busAnterior.sa_handler != SIG_IGN) {
        busAnterior.sa_handler(sig);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    if (si->si_code <= 0)
        ::raise(SIGBUS); // sent, not a fault: a fault raises again when the access is retried
}

class Guardia
{
  public:
    Guardia() = default;
    void vigilar(uchar *inicio, qint64 largo)
    {
        static std::once_flag instalado;
        std::call_once(instalado, [] {
            tamPagina = uintptr_t(::sysconf(_SC_PAGESIZE));
            struct sigaction sa;
            std::memset(&sa, 0, sizeof sa);
            sa.sa_sigaction = alBus;
            sa.sa_flags = SA_SIGINFO | SA_NODEFER;
            sigemptyset(&sa.sa_mask);
            ::sigaction(SIGBUS, &sa, &busAnterior);
        });
        for (Zona &z : zonas) {
            uintptr_t libre = 0;
            if (z.inicio.compare_exchange_strong(libre, reinterpret_cast<uintptr_t>(inicio))) {
                z.cambiado.store(0);
                z.largo.store(size_t(largo));
                zona_ = &z;
                return;
            }
        }
        // Every slot taken (more readers at once than ever happens): unguarded, as before.
    }
    bool cambiado() const { return zona_ && zona_->cambiado.load(); }
    ~Guardia()
    {
        if (zona_) {
            zona_->largo.store(0);
            zona_->inicio.store(0);
        }
    }

  private:
    Zona *zona_ = nullptr;
};

} // namespace

// Destroyed in reverse order: Poppler stops writing to avisos first; both readers go before the
// guard, and the guard before the file, whose destruction removes the mapping Poppler reads.
struct LectorPdf::Datos {
    QFile file;
    QString nombre;
    uchar *map = nullptr;
    qint64 size = 0;
    struct stat alAbrir {
    };
    Guardia guardia;
    std::unique_ptr<poppler::document> doc;
    std::unique_ptr<Buffer> memoria; // the mapping as qpdf sees it (not owned)
    std::unique_ptr<QPDF> pdf;
    QStringList avisos;
    struct Silencio {
        ~Silencio() { poppler::set_debug_error_function(callarPoppler, nullptr); }
    } silencio;

    void tomarAvisosQpdf()
    {
        if (pdf)
            for (const QPDFExc &w : pdf->getWarnings()) {
                // A fresh reader repeats what the earlier one said about the same file.
                const QString aviso = QString::fromStdString(w.what());
                if (!avisos.contains(aviso))
                    avisos << aviso;
            }
    }

    // qpdf reads straight from the mapping, like Poppler: no read or seek call per object. What
    // it touches leaves memory again whenever the read pages are let go (liberarPaginasLeidas).
    void abrirQpdf()
    {
        tomarAvisosQpdf();
        pdf.reset();
        if (!memoria)
            memoria = std::make_unique<Buffer>(map, size_t(size));
        auto fuente = std::make_shared<BufferInputSource>(nombre.toLocal8Bit().toStdString(), memoria.get());
        pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        pdf->processInputSource(fuente);
    }
};

QString LectorPdf::motivoNoPdf() { return QStringLiteral("no es un archivo PDF o está dañado"); }
QString LectorPdf::motivoCifrado() { return QStringLiteral("el PDF pide una contraseña para abrirse"); }

LectorPdf::LectorPdf(const QString &ruta) : d(std::make_unique<Datos>())
{
    // Opened without waiting (a pipe would wait for a writer forever) and read only when it is a
    // regular file.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(QFileInfo::exists(ruta) ? QStringLiteral("no se puede abrir el archivo")
                                            : QStringLiteral("el archivo no existe"));
    if (::fstat(fd, &d->alAbrir) != 0 || !S_ISREG(d->alAbrir.st_mode)) {
        ::close(fd);
        throw Error(S_ISDIR(d->alAbrir.st_mode) ? QStringLiteral("es una carpeta, no un archivo")
                                                : QStringLiteral("no es un archivo común (es un dispositivo o una "
                                                                 "tubería)"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!d->file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("no se puede abrir el archivo"));
    }
    d->size = d->file.size();
    if (d->size <= 0 || d->size > INT_MAX)
        throw Error(motivoNoPdf());
    d->nombre = QFileInfo(ruta).fileName();
    // Poppler reads from a mapping of the file (it touches only what it needs: the cross
    // references, page 1 and its fonts).
    d->map = d->file.map(0, d->size);
    if (!d->map)
        throw Error(QStringLiteral("no se puede leer el archivo"));
    d->guardia.vigilar(d->map, d->size);
    // Only the pages Poppler reads become resident, not their neighbours.
    madvise(d->map, size_t(d->size), MADV_RANDOM);

    poppler::set_debug_error_function(anotarPoppler, &d->avisos);
    d->doc.reset(poppler::document::load_from_raw_data(reinterpret_cast<const char *>(d->map), int(d->size)));
    if (!d->doc)
        throw Error(motivoNoPdf());
    // Only a file that needs a password to open is refused; one protected by an owner password
    // alone opens and is read as every PDF reader reads it.
    if (d->doc->is_locked())
        throw Error(motivoCifrado());
    // Loading reads objects all over the file; none of them is needed again.
    madvise(d->map, size_t(d->size), MADV_DONTNEED);
    try {
        d->abrirQpdf();
        // Both readers must see the same pages, or the file is damaged past repair.
        const int n = d->doc->pages();
        if (n <= 0 || cuenta(d->pdf->getRoot().getKey("/Pages")) != n || !esTipo(buscarPagina(*d->pdf, n - 1), "/Page"))
            throw Error(motivoNoPdf());
    } catch (const Error &) {
        throw;
    } catch (const std::exception &) {
        throw Error(motivoNoPdf());
    }
}

LectorPdf::~LectorPdf() = default;

int LectorPdf::paginas() const { return d->doc->pages(); }

bool LectorPdf::cambiado() const
{
    if (d->guardia.cambiado())
        return true;
    struct stat ahora {
    };
    return ::fstat(d->file.handle(), &ahora) != 0 || ahora.st_size != d->alAbrir.st_size ||
           ahora.st_mtim.tv_sec != d->alAbrir.st_mtim.tv_sec || ahora.st_mtim.tv_nsec != d->alAbrir.st_mtim.tv_nsec;
}

QString LectorPdf::motivoCambiado() { return QStringLiteral("el archivo cambió mientras se leía"); }

QStringList LectorPdf::informacion() const
{
    static const char *const orden[] = {"Title", "Subject", "Keywords", "Author", "Creator", "Producer"};
    const std::vector<std::string> keys = d->doc->info_keys();
    QStringList out;
    for (const char *k : orden)
        if (std::find(keys.begin(), keys.end(), std::string(k)) != keys.end())
            out << QString::fromLatin1(k) + QStringLiteral(": ") + desdeUstring(d->doc->info_key(k));
    return out;
}

bool LectorPdf::productorEs(const QString &productor) const
{
    const QStringList info = informacion();
    return !info.isEmpty() && info.first() == QStringLiteral("Producer: ") + productor;
}

QStringList LectorPdf::lineasTexto(int maximo) const
{
    QStringList out;
    QString pendiente; // what follows the last line end: the start of the next page's first line
    for (int i = 0; i < d->doc->pages() && out.size() < maximo; ++i) {
        std::unique_ptr<poppler::page> p(d->doc->create_page(i));
        if (!p)
            throw Error(motivoNoPdf());
        QString text = pendiente + desdeUstring(p->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
        QStringList lines = text.split(QLatin1Char('\n'));
        // A page's text ends with a line end and a form feed; the form feed begins the first
        // line of the next page.
        pendiente = lines.takeLast();
        for (const QString &l : std::as_const(lines)) {
            if (out.size() >= maximo)
                break;
            out << l;
        }
    }
    // The last page's form feed reads as one more line.
    if (out.size() < maximo && !pendiente.isEmpty())
        out << pendiente;
    // Laying out a page has Poppler read the other pages' objects too; they are not needed again.
    madvise(d->map, size_t(d->size), MADV_DONTNEED);
    return out;
}

QVector<QImage> LectorPdf::imagenesPagina(int pagina, int cuantas)
{
    std::vector<QPDFObjectHandle> found;
    try {
        QPDFObjectHandle obj = pagina >= 1 ? buscarPagina(*d->pdf, pagina - 1) : QPDFObjectHandle();
        if (!esTipo(obj, "/Page"))
            throw Error(QStringLiteral("el PDF no tiene la página %1").arg(pagina));
        QPDFPageObjectHelper page(obj);
        if (!recolectarRapido(*d->pdf, page, found, size_t(cuantas))) {
            Recolector r(*d->pdf, page.getAttribute("/Resources", false), found, size_t(cuantas), 0);
            page.parseContents(&r);
        }
    } catch (const Error &) {
        throw;
    } catch (const std::exception &) {
        throw Error(QStringLiteral("la página %1 está dañada").arg(pagina));
    }
    QVector<QImage> out;
    for (size_t i = 0; i < found.size() && int(i) < cuantas; ++i) {
        try {
            out << bilevel(found[i], int(i), pagina);
        } catch (const Error &) {
            throw;
        } catch (const std::exception &) {
            throw Error(QStringLiteral("%1 está dañada").arg(nombreImagen(int(i), pagina)));
        }
    }
    return out;
}

QStringList LectorPdf::tomarAdvertencias()
{
    d->tomarAvisosQpdf();
    QStringList out;
    out.swap(d->avisos);
    return out;
}

void LectorPdf::liberarPaginasLeidas()
{
    // qpdf keeps every object it has read; a fresh reader starts empty. Dropped pages of the
    // read-only mapping come back from the file when read again.
    try {
        d->abrirQpdf();
    } catch (const Error &) {
        throw;
    } catch (const std::exception &) {
        throw Error(motivoNoPdf());
    }
    madvise(d->map, size_t(d->size), MADV_DONTNEED);
}

QImage recortarTira(const QImage &imagen, int ancho, int alto, int x, int y)
{
    const QRect r = QRect(x, y, ancho, alto) & imagen.rect();
    if (r.isEmpty())
        return {};
    if (imagen.format() != QImage::Format_Mono || r.x() % 8 != 0)
        return imagen.copy(r);
    // A strip of a bilevel picture from a byte boundary: whole bytes copied row by row, the bits
    // past the last pixel cleared (the general copy leaves them as whatever was in memory, and
    // they end up in the stored PNG).
    QImage out(r.size(), QImage::Format_Mono);
    if (out.isNull())
        return {};
    out.setColorTable(imagen.colorTable());
    out.setDotsPerMeterX(imagen.dotsPerMeterX());
    out.setDotsPerMeterY(imagen.dotsPerMeterY());
    out.setOffset(imagen.offset());
    out.setDevicePixelRatio(imagen.devicePixelRatio());
    for (const QString &k : imagen.textKeys())
        out.setText(k, imagen.text(k));
    const int bytes = (r.width() + 7) / 8, resto = r.width() % 8;
    const uchar ultimo = resto ? uchar(0xff << (8 - resto)) : uchar(0xff);
    for (int j = 0; j < r.height(); ++j) {
        uchar *d = out.scanLine(j);
        memcpy(d, imagen.constScanLine(r.y() + j) + r.x() / 8, size_t(bytes));
        d[bytes - 1] &= ultimo;
    }
    return out;
}

} // namespace tolvex
