/*
 * Implements the titular and certificado command-line verbs. Each verb parses its arguments with
 * leerOpciones, installs a CliPrompts and opens the database through a Sesion. It then passes the
 * work to MainStore, TitularesStore or CertificadosDigitales, whose file dialogs CliPrompts
 * answers with the paths given on the command line. Argument errors return 2 before anything is
 * opened; refusals return 1 after a message through the prompts. The Sesion must live as long as
 * any call that reaches the AppContext, because its destructor clears the prompts and database
 * pointers.
 */
#include "afip/titularcli.h"

#include "afip/certificadosdigitales.h"
#include "afip/titularesstore.h"
#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "store/td.h"
#include "tables/mainstore.h"
#include "tables/verificacuit.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace tolvex
{

namespace
{

const char *const kUsoTitular = "Uso: tolvex titular agregar --nombre TEXTO --cuit CUIT [--doble-altura]\n"
                                "     tolvex titular listar\n";
const char *const kUsoCertificado =
    "Uso: tolvex certificado csr --titular CUIT [--regenerar] --salida ARCHIVO.csr\n"
    "     tolvex certificado cargar --titular CUIT ARCHIVO.crt\n"
    "     tolvex certificado firma --titular CUIT [--regenerar]\n"
    "     tolvex certificado estado --titular CUIT\n"
    "     tolvex certificado importar --titular CUIT --llave ARCHIVO.key --certificado ARCHIVO.crt\n";

// Prints the problem and then the usage text to standard error. It always returns 2, so callers
// can return its result directly.
int uso(const QString &problema, const char *texto)
{
    std::fprintf(stderr, "%s\n%s", qPrintable(problema), texto);
    return 2;
}

// Questions are answered Yes (naming the verb is the confirmation); the file dialogs answer the
// paths given on the command line.
class CliPrompts : public ConsolePrompts
{
  public:
    CliPrompts() : ConsolePrompts(true) {}
    // Set by the verb before the procedure opens its dialog. An empty abrir gives no files, and an
    // empty guardar gives no save path.
    QString guardar, abrir;
    QStringList openFiles(const FileDialog &, bool) override
    {
        return abrir.isEmpty() ? QStringList() : QStringList{abrir};
    }
    QString saveFile(const FileDialog &) override { return guardar; }
};

struct Opciones {
    QMap<QString, QString> valores; // "--x" -> value
    QStringList banderas;           // flags given
    QStringList sueltos;            // positional arguments
};

// Options that take a value and flags allowed for one verb; false with a message when the
// arguments do not fit.
bool leerOpciones(const QStringList &args, const QStringList &conValor, const QStringList &banderas, Opciones &o,
                  QString &problema)
{
    // Scans left to right. An option in conValor takes the next argument whatever it looks like,
    // so "--nombre --cuit" stores "--cuit" as the name. A repeated option keeps its last value.
    // Any other word starting with "--" is refused. Everything else is positional, kept in order.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (conValor.contains(a)) {
            // The pre-increment moves to the value; if the option is the last argument, it has no
            // value.
            if (++i >= args.size()) {
                problema = QStringLiteral("Falta el valor de ") + a + QLatin1Char('.');
                return false;
            }
            o.valores.insert(a, args.at(i));
        } else if (banderas.contains(a)) {
            o.banderas << a;
        } else if (a.startsWith(QLatin1String("--"))) {
            problema = QStringLiteral("Opción desconocida: ") + a;
            return false;
        } else {
            o.sueltos << a;
        }
    }
    return true;
}

// Opens the database for a verb; the prompts stay installed while the verb runs.
struct Sesion {
    // Td receives the context in its constructor. The prompts and folders are set up before any
    // verb runs. ctx.td points at this member, so the context must not use it after the Sesion is
    // destroyed.
    Sesion(AppContext &c, Prompts &p) : ctx(c), td(c)
    {
        ctx.prompts = &p;
        ctx.folders.createMissing();
        ctx.td = &td;
    }
    // Clears both pointers so that the context keeps nothing that points into the destroyed
    // session.
    ~Sesion()
    {
        ctx.td = nullptr;
        ctx.prompts = nullptr;
    }
    AppContext &ctx;
    Td td;
};

// Formats the digits from digitosCUIT as 2-8-1: "20123456789" gives "20-12345678-9". With fewer
// digits, the later parts come out short or empty.
QString conGuiones(const QString &cuit)
{
    const QString d = digitosCUIT(cuit);
    return d.left(2) + QLatin1Char('-') + d.mid(2, 8) + QLatin1Char('-') + d.mid(10);
}

// The holder of a CUIT given with --titular, after the CUIT check; -1 with the message shown.
qint64 titularDe(Sesion &s, Prompts &p, const QString &cuit)
{
    // A CUIT that fails VerificaCUIT returns -1 without a database lookup.
    if (!VerificaCUIT(p, cuit))
        return -1;
    // The store strips hyphens on both sides, so the formatting here does not affect the match.
    const qint64 id = TitularesStore(s.td.db()).titularPorCUIT(conGuiones(cuit));
    if (id < 0)
        p.warning(QStringLiteral("No hay titulares registrados para ese CUIT."));
    return id;
}

// Reports only whether the column has content; the key, certificate or signature itself is not
// printed.
QString siNo(const QString &s) { return s.isEmpty() ? QStringLiteral("NO") : QStringLiteral("SI"); }

int titularAgregar(AppContext &ctx, const QStringList &args)
{
    Opciones o;
    QString problema;
    if (!leerOpciones(args, {QStringLiteral("--nombre"), QStringLiteral("--cuit")}, {QStringLiteral("--doble-altura")},
                      o, problema))
        return uso(problema, kUsoTitular);
    // Positional arguments are a usage error (2).
    if (!o.sueltos.isEmpty())
        return uso(QStringLiteral("Argumento de más: ") + o.sueltos.first(), kUsoTitular);
    CliPrompts p;
    const QString nombre = o.valores.value(QStringLiteral("--nombre")).trimmed();
    const QString cuit = o.valores.value(QStringLiteral("--cuit"));
    // A missing name or CUIT is a refusal (1), not a usage error. The name is already trimmed; the
    // CUIT is trimmed only for this emptiness test and goes to VerificaCUIT as typed.
    if (nombre.isEmpty() || cuit.trimmed().isEmpty()) {
        p.info(QStringLiteral("Por favor, ingrese Razón Social y CUIT para continuar"));
        return 1;
    }
    if (!VerificaCUIT(p, cuit))
        return 1;
    // The limit applies to the trimmed name and counts UTF-16 code units.
    if (nombre.size() > 120) {
        p.warning(QStringLiteral("La Razón Social no puede tener más de 120 caracteres."));
        return 1;
    }
    // The database opens only after every check has passed, so refused arguments never touch it.
    Sesion s(ctx, p);
    if (!s.td.ConectarBase())
        return 1;
    // Stores the CUIT in hyphenated form; the flag is true only when --doble-altura was given.
    const qint64 id = MainStore(s.td.db()).registrarTitular(nombre, conGuiones(cuit),
                                                            o.banderas.contains(QStringLiteral("--doble-altura")));
    std::printf("Titular %lld: %s %s\n", id, qPrintable(conGuiones(cuit)), qPrintable(nombre));
    return 0;
}

int titularListar(AppContext &ctx, const QStringList &args)
{
    if (!args.isEmpty())
        return uso(QStringLiteral("Argumento de más: ") + args.first(), kUsoTitular);
    CliPrompts p;
    Sesion s(ctx, p);
    if (!s.td.ConectarBase())
        return 1;
    // Rows come ordered by holder name and are printed as tab-separated columns under a header
    // line.
    const Rows r = TitularesStore(s.td.db()).titulares();
    std::printf("CUIT\tNombre\tLlave privada\tCertificado AFIP\tFirma digital\n");
    for (int i = 0; i < r.size(); ++i)
        std::printf("%s\t%s\t%s\t%s\t%s\n", qPrintable(r.value(i, QStringLiteral("CUIT")).toString()),
                    qPrintable(r.value(i, QStringLiteral("Nombre")).toString()),
                    qPrintable(siNo(r.value(i, QStringLiteral("TitularLlavePrivada")).toString())),
                    qPrintable(siNo(r.value(i, QStringLiteral("TitularCertificadoAFIP")).toString())),
                    qPrintable(siNo(r.value(i, QStringLiteral("TitularFirmaDigital")).toString())));
    return 0;
}

} // namespace

int comandoTitular(AppContext &ctx, const QStringList &args)
{
    // value(0) gives an empty string when there are no arguments, which leads to "Falta la
    // operación."
    const QString verbo = args.value(0);
    if (verbo == QLatin1String("agregar"))
        return titularAgregar(ctx, args.mid(1));
    if (verbo == QLatin1String("listar"))
        return titularListar(ctx, args.mid(1));
    return uso(verbo.isEmpty() ? QStringLiteral("Falta la operación.")
                               : QStringLiteral("Operación desconocida: ") + verbo,
               kUsoTitular);
}

int comandoCertificado(AppContext &ctx, const QStringList &args)
{
    const QString verbo = args.value(0);
    const QStringList resto = args.mid(1);
    // Every verb takes --titular; each branch below adds its own value options and flags, and sets
    // the number of positional arguments, which is 1 only for cargar.
    QStringList conValor{QStringLiteral("--titular")}, banderas;
    int sueltos = 0;
    if (verbo == QLatin1String("csr")) {
        conValor << QStringLiteral("--salida");
        banderas << QStringLiteral("--regenerar");
    } else if (verbo == QLatin1String("cargar")) {
        sueltos = 1;
    } else if (verbo == QLatin1String("firma")) {
        banderas << QStringLiteral("--regenerar");
    } else if (verbo == QLatin1String("importar")) {
        conValor << QStringLiteral("--llave") << QStringLiteral("--certificado");
    } else if (verbo != QLatin1String("estado")) {
        return uso(verbo.isEmpty() ? QStringLiteral("Falta la operación.")
                                   : QStringLiteral("Operación desconocida: ") + verbo,
                   kUsoCertificado);
    }
    Opciones o;
    QString problema;
    if (!leerOpciones(resto, conValor, banderas, o, problema))
        return uso(problema, kUsoCertificado);
    // The count must match exactly. For cargar, both zero and two positional arguments give the
    // file message; for other verbs, the first extra argument is named.
    if (o.sueltos.size() != sueltos)
        return uso(sueltos ? QStringLiteral("Indique el archivo del certificado.")
                           : QStringLiteral("Argumento de más: ") + o.sueltos.value(0),
                   kUsoCertificado);
    // Every value option is mandatory, --titular included, and nothing is opened until all of them
    // are present.
    for (const QString &req : conValor)
        if (!o.valores.contains(req))
            return uso(QStringLiteral("Falta ") + req + QLatin1Char('.'), kUsoCertificado);

    CliPrompts p;
    Sesion s(ctx, p);
    if (!s.td.ConectarBase())
        return 1;
    const qint64 id = titularDe(s, p, o.valores.value(QStringLiteral("--titular")));
    if (id < 0)
        return 1;
    CertificadosDigitales proc(ctx, id);
    const CertificadosTitular &t = proc.titular();
    const bool regenerar = o.banderas.contains(QStringLiteral("--regenerar"));

    if (verbo == QLatin1String("csr")) {
        // Without --regenerar, an existing key stops the verb. With it, generarLlaveYCSR is told
        // whether a key already exists.
        if (!t.llave.isEmpty() && !regenerar) {
            p.warning(QStringLiteral("El titular ya tiene llave privada y CSR; use --regenerar para generarlos "
                                     "nuevamente."));
            return 1;
        }
        // The answer the save dialog will give, made absolute against the current directory.
        p.guardar = QFileInfo(o.valores.value(QStringLiteral("--salida"))).absoluteFilePath();
        if (!proc.generarLlaveYCSR(!t.llave.isEmpty()))
            return 1;
        // Exit 0 requires both a successful generarLlaveYCSR and a file at the chosen path
        // afterwards.
        return QFile::exists(p.guardar) ? 0 : 1;
    }
    if (verbo == QLatin1String("cargar")) {
        // A certificate is loaded only for a holder that already has a private key.
        if (t.llave.isEmpty()) {
            p.warning(QStringLiteral("El titular no tiene llave privada; genere primero la llave y el CSR."));
            return 1;
        }
        p.abrir = QFileInfo(o.sueltos.first()).absoluteFilePath();
        return proc.cargarCertificado() ? 0 : 1;
    }
    if (verbo == QLatin1String("firma")) {
        // A signature needs both the key and the agency certificate; an existing signature is
        // replaced only with --regenerar.
        if (t.llave.isEmpty() || t.certificado.isEmpty()) {
            p.warning(QStringLiteral("El titular no tiene llave privada y certificado AFIP cargados."));
            return 1;
        }
        if (!t.firma.isEmpty() && !regenerar) {
            p.warning(QStringLiteral("El titular ya tiene firma digital; use --regenerar para generarla nuevamente."));
            return 1;
        }
        return proc.generarFirma() ? 0 : 1;
    }
    if (verbo == QLatin1String("importar")) {
        // Reads at most 1 MiB of the key file. A file that cannot be opened yields an empty key,
        // which is still passed on. The certificate is passed as a path, not as content.
        QFile k(o.valores.value(QStringLiteral("--llave")));
        QByteArray llave;
        if (k.open(QIODevice::ReadOnly))
            llave = k.read(1 << 20);
        return proc.importar(llave, o.valores.value(QStringLiteral("--certificado"))) ? 0 : 1;
    }
    // estado
    const CertificadosDigitales::Estado e = proc.estado();
    // Prints only the descriptive fields of Estado and the holder's CUIT and name.
    std::printf("Titular: %s %s\n", qPrintable(t.cuit), qPrintable(t.nombre));
    std::printf("CN     : %s\n", qPrintable(e.cn));
    std::printf("CRTAFIP: %s\n", qPrintable(e.crt));
    std::printf("CSR    : %s\n", qPrintable(e.csr));
    std::printf("CRT    : %s\n", qPrintable(e.firma));
    std::printf("PK     : %s\n", qPrintable(e.llave));
    std::printf("Vencimiento firma digital: %s\n", qPrintable(e.vencimiento));
    return 0;
}

} // namespace tolvex
