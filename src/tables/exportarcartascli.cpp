/*
 * Turns the arguments of the export command into an EstadoCartas holding campaign, all, voided and
 * per-column filters, and checks them. It then opens the store with console prompts, takes the
 * grid's saved layout or the default one, and writes the sheet through exportarCartas. Argument
 * errors print the usage and return 2. A failed connection or a failed write returns 1.
 */
#include "tables/exportarcartascli.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/scriptedprompts.h"
#include "store/td.h"
#include "tables/cartasdeporte.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

namespace tolvex
{

namespace
{

// Prints the problem and the usage line to stderr. Returning 2 lets each caller write "return
// uso(...)".
int uso(const QString &problema)
{
    std::fprintf(stderr,
                 "%s\nUso: tolvex exportar cartas [--campana 2025/2026|--todas] [--anuladas] "
                 "[--filtro COLUMNA=VALOR]... --salida ARCHIVO.xlsx\n",
                 qPrintable(problema));
    return 2;
}

// A column named by its field or by its title.
int columnaPorNombre(const QString &nombre)
{
    // The field name is tried first. Then titles are compared without case, skipping untitled
    // columns, and the first match wins. -1 means neither matched.
    const int c = columnaCarta(nombre);
    if (c >= 0)
        return c;
    const auto &cols = columnasCartas();
    for (int i = 0; i < cols.size(); ++i)
        if (!cols[i].titulo.isEmpty() && cols[i].titulo.compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

int comandoExportar(AppContext &ctx, const QStringList &args)
{
    // args starts after "exportar", so the first word must be "cartas" and options start at index
    // 1.
    if (args.isEmpty() || args.first() != QLatin1String("cartas"))
        return uso(QStringLiteral("Indique qué exportar: cartas."));
    EstadoCartas e;
    bool conCampana = false;
    QString salida;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Advances the shared loop index past the option's value, so the loop never reads that
        // value as an option. Returns nullopt when the option is the last argument.
        auto siguiente = [&](const char *falta) -> std::optional<QString> {
            if (++i >= args.size())
                return std::nullopt;
            Q_UNUSED(falta);
            return args.at(i);
        };
        if (a == QLatin1String("--todas")) {
            e.todas = true;
        } else if (a == QLatin1String("--anuladas")) {
            e.anuladas = true;
        } else if (a == QLatin1String("--campana")) {
            const auto v = siguiente("campaña");
            // Exactly four digits, a slash and four digits. How the two years relate is not
            // checked.
            static const QRegularExpression re(QStringLiteral("^\\d{4}/\\d{4}$"));
            if (!v || !re.match(*v).hasMatch())
                return uso(QStringLiteral("La campaña se escribe como dos años separados por \"/\": 2025/2026."));
            e.cosecha = *v;
            conCampana = true;
        } else if (a == QLatin1String("--salida")) {
            const auto v = siguiente("archivo");
            if (!v || v->isEmpty())
                return uso(QStringLiteral("Falta el archivo después de --salida."));
            salida = *v;
        } else if (a == QLatin1String("--filtro")) {
            const auto v = siguiente("filtro");
            // eq <= 0 refuses a missing value, a value without '=' and an empty column name such
            // as "=x". The text after '=' may be empty.
            const int eq = v ? int(v->indexOf(QLatin1Char('='))) : -1;
            if (eq <= 0)
                return uso(QStringLiteral("El filtro se escribe COLUMNA=VALOR."));
            const QString nombre = v->left(eq), valor = v->mid(eq + 1);
            const int c = columnaPorNombre(nombre);
            if (c < 0)
                return uso(QStringLiteral("No hay una columna ") + nombre + QLatin1Char('.'));
            const ColumnaCarta &col = columnasCartas()[c];
            // operator[] creates the column's entry on first use. A repeated --filtro on a
            // non-date column appends to valores, while a date column takes the range of the last
            // one.
            FiltroColumna &f = e.filtros[c];
            if (col.tipo == TipoColumna::Fecha) {
                // For example, "01/03/2025:31/03/2025" gives desde and hasta. "01/03/2025" is a
                // single part, so value(0) and value(size-1) are the same date and it is used for
                // both ends.
                const QStringList partes = valor.split(QLatin1Char(':'));
                const QDate desde = valorDeTexto(col.tipo, partes.value(0)).toDate();
                const QDate hasta = valorDeTexto(col.tipo, partes.value(partes.size() - 1)).toDate();
                // More than two parts, or either end that is not a valid date, is refused.
                if (partes.size() > 2 || !desde.isValid() || !hasta.isValid())
                    return uso(QStringLiteral("La fecha de ") + nombre +
                               QStringLiteral(" se escribe dd/mm/aaaa o dd/mm/aaaa:dd/mm/aaaa."));
                f.desde = desde;
                f.hasta = hasta;
            } else {
                const QVariant x = valorDeTexto(col.tipo, valor);
                // A value that valorDeTexto cannot read for the column's type is refused.
                if (!x.isValid())
                    return uso(QStringLiteral("El valor ") + valor + QStringLiteral(" no corresponde a la columna ") +
                               nombre + QLatin1Char('.'));
                f.valores << x;
            }
        } else {
            return uso(QStringLiteral("Opción desconocida: ") + a);
        }
    }
    if (salida.isEmpty())
        return uso(QStringLiteral("Indique el archivo a escribir con --salida."));
    // Checked after the loop, so the order in which options appear does not matter.
    if (e.todas && conCampana)
        return uso(QStringLiteral("Use --campana o --todas, no las dos."));
    // Only a name with no suffix gets ".xlsx"; any other suffix is kept.
    if (QFileInfo(salida).suffix().isEmpty())
        salida += QStringLiteral(".xlsx");

    ConsolePrompts prompts(false);
    // ctx keeps pointers to the local prompts and td, so they are valid only until this function
    // returns.
    ctx.prompts = &prompts;
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    // A failed connection returns 1 without writing any file.
    if (!td.ConectarBase())
        return 1;
    // The default campaign needs the open store, so it is chosen only after the connection.
    if (!conCampana)
        e.cosecha = cosechaInicial(td.db());

    // The grid's saved layout when there is one, as the window shows it.
    GridLayout columnas = disenoCartas();
    const QString ini = layoutIniPath(ctx.folders.cpaux, QStringLiteral("dbgCP"));
    // A missing layout file means the default columns; an unreadable one prints a note and also
    // uses the defaults.
    if (QFileInfo::exists(ini)) {
        try {
            columnas = loadLayoutFile(ini);
        } catch (const Error &) {
            std::fprintf(stderr, "No se pudo leer el diseño de la grilla; se usan las columnas de fábrica.\n");
        }
    }
    try {
        // n is the count that exportarCartas returns. The message shows the absolute path of the
        // file written.
        const qint64 n = exportarCartas(td.db(), e, columnas, salida);
        std::printf("%lld cartas de porte exportadas a %s\n", n, qPrintable(QFileInfo(salida).absoluteFilePath()));
    } catch (const Error &err) {
        // An Error from the export is reported through the console prompts, and the command
        // returns 1.
        prompts.error(err.message());
        return 1;
    }
    return 0;
}

} // namespace tolvex
