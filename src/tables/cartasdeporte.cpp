/*
 * Builds the SQL for the waybill list and its column filters, formats and parses column values,
 * and writes the list to a spreadsheet. columnasCartas is the fixed column table that every other
 * function indexes by position. agregarCondiciones turns an EstadoCartas into bound conditions,
 * either over the view vCP by bracketed names or over the base tables through expressions parsed
 * once from the view's definition (vistaBase). clavesCartas and the value lists try the base-table
 * form first and fall back to the view when a needed column has no base expression.
 * valoresDistintos runs the value statement and puts its texts in the store's comparison order,
 * while exportarCartas streams the full view query into a workbook.
 */
#include "tables/cartasdeporte.h"

#include "base/error.h"
#include "store/actualizabase.h"
#include "tables/libroxlsx.h"
#include "tables/unionescp.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace tolvex
{

namespace
{

using T = TipoColumna;

const QLocale &locale()
{
    // Built once and shared; with this locale the thousands separator is "." and the decimal
    // separator ",", so 30000 shows as "30.000", matching what valorDeTexto reads back.
    static const QLocale l(QLocale::Spanish, QLocale::Argentina);
    return l;
}

// Bracketing lets view column names with spaces, slashes or accents, such as "Peso neto kg", be
// used as identifiers.
QString corchetes(const QString &campo) { return QLatin1Char('[') + campo + QLatin1Char(']'); }

// vCP's columns as expressions over the base tables, and its joins, read from the view's own
// definition: a statement that names only the joins it needs gives the view's values.
struct VistaBase {
    // Keys are lower-cased so nombreColumna finds a column whatever the case of the name it is
    // given.
    QHash<QString, QString> expr; // column name, lower case -> expression
    QVector<UnionCP> uniones;
};

const VistaBase &vistaBase()
{
    // Parsed on first use and kept for the process. If the definition cannot be parsed, the result
    // is an empty VistaBase, so every base-table name comes out empty and callers use the view
    // instead.
    static const VistaBase v = [] {
        VistaBase out;
        const QString sql = vcpSql(false);
        // 11 is the length of " AS SELECT ", so sel points just past it. When the text is absent,
        // indexOf gives -1 and sel becomes 10, which the check below rejects.
        const int sel = sql.indexOf(QLatin1String(" AS SELECT ")) + 11;
        const int desde = sql.indexOf(QLatin1String(" FROM CP "));
        if (sel < 11 || desde < 0)
            return out;
        // Group 2 holds a quoted alias and group 3 a bare one. Because (.*) is greedy, the last "
        // AS " in an item is taken as the one before the alias.
        static const QRegularExpression alias(QStringLiteral("^(.*)\\s+AS\\s+(?:\"([^\"]+)\"|(\\w+))$"));
        // The select list is cut at every comma, so each item is read as one expression with its
        // alias.
        for (const QString &item : sql.mid(sel, desde - sel).split(QLatin1Char(','))) {
            const QString t = item.trimmed();
            const auto m = alias.match(t);
            if (m.hasMatch())
                out.expr.insert((m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toLower(), m.captured(1));
            else
                out.expr.insert(t.mid(t.lastIndexOf(QLatin1Char('.')) + 1).toLower(), t);
        }
        // 9 is the length of " FROM CP ". The rest is split into one piece per "LEFT JOIN", and
        // each piece keeps its ON clause.
        for (const QString &j : sql.mid(desde + 9).split(QStringLiteral("LEFT JOIN "), Qt::SkipEmptyParts)) {
            const QString t = j.trimmed();
            const QStringList w = t.split(QLatin1Char(' '));
            // A join written "X AS Y ON ..." is named Y, its alias; otherwise it is named by its
            // first word.
            const QString tabla = w.size() > 2 && w[1] == QLatin1String("AS") ? w[2] : w[0];
            out.uniones.append({tabla, QStringLiteral("LEFT JOIN ") + t});
        }
        return out;
    }();
    return v;
}

// The view's joins; with the blank's covering index the blank is read from the index only (its
// row carries two pictures).
QVector<UnionCP> unionesCartas(bool indice)
{
    // This is a copy, so the rewrite below never touches the cached view joins.
    QVector<UnionCP> u = vistaBase().uniones;
    // Only the CPxArchivo join is rewritten to name ixCPxArchivoLista. Pass indice only when
    // indiceLista found that index, because SQLite refuses a statement whose INDEXED BY names an
    // index that does not exist.
    if (indice)
        for (UnionCP &x : u)
            if (x.tabla == QLatin1String("CPxArchivo"))
                x.sql.replace(QStringLiteral("JOIN CPxArchivo ON"),
                              QStringLiteral("JOIN CPxArchivo INDEXED BY ixCPxArchivoLista ON"));
    return u;
}

// How a statement names a column: through the view ([Campaña]) or over the base tables
// (CP.CPCosecha). Empty when the base tables do not give it.
QString nombreColumna(const QString &campo, bool base)
{
    // The view form always gives a name, so it never fails.
    if (!base)
        return corchetes(campo);
    // The lookup ignores case, and an unknown column gives "".
    const QString e = vistaBase().expr.value(campo.toLower());
    // An expression containing a space, such as one with operators, is parenthesised so it acts as
    // one operand in "col = ?". A bare name like "CP.CPCosecha" is left as it is.
    return e.contains(QLatin1Char(' ')) ? QLatin1Char('(') + e + QLatin1Char(')') : e;
}

// The condition common to the list and to the value lists: state, campaign and every filter.
// False when a column is missing from the base tables' form.
bool agregarCondiciones(const EstadoCartas &e, QString &sql, Params &params, bool base = false)
{
    // Through the view, the state column is named bare; over the base tables it is named by its
    // expression.
    const QString estado =
        base ? nombreColumna(QStringLiteral("CPxArchivoEstado"), true) : QStringLiteral("CPxArchivoEstado");
    const QString campana = nombreColumna(QStringLiteral("Campaña"), base);
    if (estado.isEmpty() || campana.isEmpty())
        return false;
    // With anuladas set, the rows taken are those whose state is above -1; otherwise only rows
    // whose state equals -1.
    sql += e.anuladas ? QStringLiteral("AND %1 >-1 ").arg(estado) : QStringLiteral("AND %1 = -1 ").arg(estado);
    // With todas set, the campaign is not part of the condition, so no campaign parameter is
    // bound.
    if (!e.todas) {
        sql += QStringLiteral("AND %1=? ").arg(campana);
        params << e.cosecha;
    }
    // Filters are matched to columns by position. Filters beyond the size of the column table are
    // ignored.
    for (int i = 0; i < e.filtros.size() && i < columnasCartas().size(); ++i) {
        const QString col = nombreColumna(columnasCartas()[i].campo, base);
        // A false return may leave sql and params partly filled. Every caller discards both before
        // building the view form.
        if (col.isEmpty())
            return false;
        // An inactive filter gives empty SQL and adds nothing.
        const Sentencia c = condicionColumna(i, e.filtros[i], col);
        if (c.sql.isEmpty())
            continue;
        // The parentheses keep a filter's OR alternatives from binding looser than the surrounding
        // ANDs.
        sql += QStringLiteral("AND (") + c.sql + QStringLiteral(") ");
        params += c.params;
    }
    return true;
}

// Only the first ten characters are parsed as yyyy-MM-dd, so a stored text with a time after the
// date reads as that date alone. Anything that does not start with an ISO date gives an invalid
// date.
QDate fechaDe(const QVariant &v)
{
    if (v.isNull())
        return {};
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

// Built once. Positions here are the indices of EstadoCartas::filtros (53 entries), so reordering
// these entries changes which filter applies to which column.
const QVector<ColumnaCarta> &columnasCartas()
{
    static const QVector<ColumnaCarta> cols = {
        {QStringLiteral("Campaña"), {}, T::Texto},
        {QStringLiteral("CPNumero"), QStringLiteral("Carta de Porte"), T::Texto},
        {QStringLiteral("Grano/Especie"), {}, T::Texto},
        {QStringLiteral("TitularCUIT"), QStringLiteral("CUIT Titular"), T::Texto},
        {QStringLiteral("Titular"), {}, T::Texto},
        {QStringLiteral("Tipo"), {}, T::Texto},
        {QStringLiteral("CTG"), {}, T::Texto},
        {QStringLiteral("CPFechaCarga"), QStringLiteral("Fecha de carga"), T::Fecha},
        {QStringLiteral("Kgs estimados"), {}, T::Entero},
        {QStringLiteral("Peso Bruto kg"), {}, T::Entero},
        {QStringLiteral("Peso Tara kg"), {}, T::Entero},
        {QStringLiteral("Peso neto kg"), {}, T::Entero},
        {QStringLiteral("Contrato"), {}, T::Texto},
        {QStringLiteral("Establecimiento"), {}, T::Texto},
        {QStringLiteral("Procedencia"), {}, T::Texto},
        {QStringLiteral("Procedencia Localidad"), {}, T::Texto},
        {QStringLiteral("Procedencia Provincia"), {}, T::Texto},
        {QStringLiteral("Lugar de destino"), {}, T::Texto},
        {QStringLiteral("Lugar de destino Localidad"), {}, T::Texto},
        {QStringLiteral("Lugar de destino Provincia"), {}, T::Texto},
        {QStringLiteral("Km a recorrer"), {}, T::Entero},
        {QStringLiteral("Flete pagado"), {}, T::Texto},
        {QStringLiteral("Flete a pagar"), {}, T::Texto},
        {QStringLiteral("ChoferCUIT"), QStringLiteral("CUIT/CUIL Chofer"), T::Texto},
        {QStringLiteral("Chofer"), {}, T::Texto},
        {QStringLiteral("Camión"), {}, T::Texto},
        {QStringLiteral("Acoplado"), {}, T::Texto},
        {QStringLiteral("Carga pesada en destino"), {}, T::Texto},
        {QStringLiteral("Declaración de calidad"), {}, T::Texto},
        {QStringLiteral("Tarifa"), {}, T::Decimal},
        {QStringLiteral("Tarifa de Referencia"), {}, T::Decimal},
        {QStringLiteral("Pagador Flete"), {}, T::Texto},
        {QStringLiteral("TransportistaCUIT"), QStringLiteral("CUIT Transportista"), T::Texto},
        {QStringLiteral("Transportista"), {}, T::Texto},
        {QStringLiteral("CPObservaciones"), QStringLiteral("Observaciones"), T::Texto},
        {QStringLiteral("IntermediarioCUIT"), QStringLiteral("CUIT Intermediario"), T::Texto},
        {QStringLiteral("Intermediario"), {}, T::Texto},
        {QStringLiteral("RemitenteCUIT"), QStringLiteral("CUIT Remitente Comercial"), T::Texto},
        {QStringLiteral("Remitente Comercial"), {}, T::Texto},
        {QStringLiteral("CorredorCUIT"), QStringLiteral("CUIT Corredor comprador"), T::Texto},
        // The view names the buyer broker's column "Corredor comprador".
        {QStringLiteral("Corredor comprador"), {}, T::Texto},
        {QStringLiteral("RepresentanteCUIT"), QStringLiteral("CUIT Representante"), T::Texto},
        {QStringLiteral("Representante/Entregador"), {}, T::Texto},
        {QStringLiteral("DestinatarioCUIT"), QStringLiteral("CUIT Destinatario"), T::Texto},
        {QStringLiteral("Destinatario"), {}, T::Texto},
        {QStringLiteral("DestinoCUIT"), QStringLiteral("CUIT Destino"), T::Texto},
        {QStringLiteral("Destino"), {}, T::Texto},
        {QStringLiteral("Estado"), {}, T::Texto},
        {QStringLiteral("CPCTGFechaEmision"), QStringLiteral("CTG Fecha Emisión"), T::Texto},
        {QStringLiteral("CPCTGFechaVigenciaDesde"), QStringLiteral("CTG Vigencia Desde"), T::Texto},
        {QStringLiteral("CPCTGFechaVigenciaHasta"), QStringLiteral("CTG Vigencia Hasta"), T::Texto},
        {QStringLiteral("CPxArchivoVENC"), QStringLiteral("Vencimiento Carta de Porte"), T::Texto},
        {QStringLiteral("CPxArchivoCEE"), QStringLiteral("CEE"), T::Texto},
    };
    return cols;
}

int columnaCarta(const QString &campo)
{
    const auto &cols = columnasCartas();
    // Linear search that ignores case; the first match wins.
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].campo.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

GridLayout disenoCartas()
{
    GridLayout out;
    for (const ColumnaCarta &c : columnasCartas()) {
        GridColumn g;
        g.field = c.campo;
        g.title = c.titulo;
        // When the caption is empty, the width counts the field name's length instead.
        const int largo = c.titulo.isEmpty() ? c.campo.size() : c.titulo.size();
        // Text columns get 7 per character plus 16, kept within 70..200. For example, "CUIT
        // Titular" (12 characters) gives 100, "Lugar de destino Localidad" (26) gives 198, and
        // "CTG" gives 37, raised to 70. Every other type gets 90.
        g.width = c.tipo == T::Texto ? qBound(70, largo * 7 + 16, 200) : 90;
        out << g;
    }
    return out;
}

QString textoCarta(TipoColumna tipo, const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (tipo) {
    case T::Fecha: {
        const QDate d = fechaDe(v);
        // A value that does not parse as a date is shown as it is stored.
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
    }
    case T::Entero: {
        const double x = v.toDouble();
        return x == 0 ? QString() : locale().toString(qint64(qRound64(x)));
    }
    case T::Decimal: {
        const double x = v.toDouble();
        // Two decimals with local separators, so 1234.5 shows as "1.234,50".
        return x == 0 ? QString() : locale().toString(x, 'f', 2);
    }
    case T::Texto:
        break;
    }
    return v.toString();
}

Sentencia condicionColumna(int columna, const FiltroColumna &f)
{
    // An out-of-range column gives an empty Sentencia, which every caller treats as no filter.
    if (columna < 0 || columna >= columnasCartas().size())
        return {};
    return condicionColumna(columna, f, corchetes(columnasCartas()[columna].campo));
}

Sentencia condicionColumna(int columna, const FiltroColumna &f, const QString &col)
{
    Sentencia s;
    if (columna < 0 || columna >= columnasCartas().size() || !f.activo())
        return s;
    const ColumnaCarta &c = columnasCartas()[columna];
    // The date range applies only to date columns with a valid desde. A date column filtered by
    // values falls through to the value list below.
    if (c.tipo == T::Fecha && f.desde.isValid()) {
        // Compared by day: the time of day stored, if any, does not count.
        const QString dia = QStringLiteral("strftime('%Y-%m-%d',") + col + QLatin1Char(')');
        // Without hasta, the filter is the single day desde.
        const QDate hasta = f.hasta.isValid() ? f.hasta : f.desde;
        if (f.desde == hasta) {
            s.sql = dia + QStringLiteral(" = ?");
            s.params << f.desde.toString(Qt::ISODate);
        } else {
            s.sql = dia + QStringLiteral(" BETWEEN ? AND ?");
            // Bounds given in reverse order are swapped, so the range is the same whichever date
            // came first.
            s.params << qMin(f.desde, hasta).toString(Qt::ISODate) << qMax(f.desde, hasta).toString(Qt::ISODate);
        }
        return s;
    }
    QStringList partes;
    for (const QVariant &v : f.valores) {
        // A null or empty-string value is not bound; it becomes an IS NULL test, and on text
        // columns also an empty-string test.
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
            // An empty text may be stored as no value or as an empty string.
            partes << (c.tipo == T::Texto ? col + QStringLiteral(" IS NULL OR ") + col + QStringLiteral(" = ''")
                                          : col + QStringLiteral(" IS NULL"));
            continue;
        }
        // Other values are bound by the column's type. Entero values are rounded, so 1234.6
        // matches a stored 1235. Texto and Fecha values are bound as text.
        partes << col + QStringLiteral(" = ?");
        switch (c.tipo) {
        case T::Entero:
            s.params << QVariant(qint64(qRound64(v.toDouble())));
            break;
        case T::Decimal:
            s.params << QVariant(v.toDouble());
            break;
        default:
            s.params << QVariant(v.toString());
        }
    }
    // Alternatives are joined by OR. For example, "Soja" plus an empty value on Grano/Especie give
    // "[Grano/Especie] = ? OR [Grano/Especie] IS NULL OR [Grano/Especie] = ''" with one parameter.
    s.sql = partes.join(QStringLiteral(" OR "));
    return s;
}

Sentencia condicionCartas(const EstadoCartas &e)
{
    Sentencia s;
    // A condition that is always true gives a fixed start, so every added condition can begin with
    // AND.
    s.sql = QStringLiteral("WHERE CPID Is Not Null ");
    // The result is not checked because the view form only brackets names and so cannot fail.
    agregarCondiciones(e, s.sql, s.params);
    // Newest loading date comes first, with ties ordered by waybill number.
    s.sql += QStringLiteral(" ORDER BY CPFechaCarga DESC, CPNumero");
    return s;
}

Sentencia consultaCartas(const EstadoCartas &e)
{
    Sentencia s = condicionCartas(e);
    s.sql.prepend(QStringLiteral("SELECT * FROM vCP "));
    return s;
}

Sentencia clavesCartas(const EstadoCartas &e, bool indice)
{
    Sentencia s;
    QString where = QStringLiteral("WHERE CP.CPID Is Not Null ");
    const QString fecha = nombreColumna(QStringLiteral("CPFechaCarga"), true);
    const QString numero = nombreColumna(QStringLiteral("CPNumero"), true);
    // All three base names must exist. If any is missing, the same keys are read through the view
    // below.
    if (!fecha.isEmpty() && !numero.isEmpty() && agregarCondiciones(e, where, s.params, true)) {
        const QString orden = QStringLiteral(" ORDER BY %1 DESC, %2").arg(fecha, numero);
        // desdeCP is given the joins and the clauses that follow it. Its result sits between the
        // select list and those clauses, which are written out again after it.
        s.sql = QStringLiteral("SELECT CP.CPID ") + desdeCP(unionesCartas(indice), where + orden) + where + orden;
        return s;
    }
    s = condicionCartas(e);
    s.sql.prepend(QStringLiteral("SELECT [CPID] FROM vCP "));
    return s;
}

namespace
{

// The value list's statement. Over the base tables (agrupada set) it may stop at the byte-wise
// grouping, leaving the order the store compares text in to the caller.
Sentencia sentenciaValores(const EstadoCartas &e, int columna, bool indice, bool ordenJet, bool *agrupada)
{
    Sentencia s;
    // Cleared first, so the caller sees false after every early return.
    if (agrupada)
        *agrupada = false;
    if (columna < 0 || columna >= columnasCartas().size())
        return s;
    // Over the base tables with only the joins the column and the filters need (the view walks all
    // of them for every row); grouped byte by byte first, then ordered the way the store compares
    // text, so the slow comparison runs over the distinct values only. Empty texts and no value
    // list as one empty entry.
    const QString col = nombreColumna(columnasCartas()[columna].campo, true);
    QString where = QStringLiteral("WHERE 1 ");
    if (!col.isEmpty() && agregarCondiciones(e, where, s.params, true)) {
        // NULLIF turns empty strings into null, so both ways of storing an empty text group into
        // one null entry.
        const QString valor = QStringLiteral("NULLIF(") + col + QStringLiteral(",'')");
        s.sql = QStringLiteral("SELECT ") + valor + QStringLiteral(" AS Valor ") +
                desdeCP(unionesCartas(indice), valor + QLatin1Char(' ') + where) + where +
                QStringLiteral("GROUP BY Valor");
        // The JET collation is applied outside the GROUP BY, so it runs only over the distinct
        // values.
        if (ordenJet)
            s.sql = QStringLiteral("SELECT Valor FROM (") + s.sql + QStringLiteral(") ORDER BY Valor COLLATE JET");
        else if (agrupada)
            *agrupada = true;
        return s;
    }
    // The view's own form.
    s.params.clear();
    s.sql = QStringLiteral("SELECT DISTINCT NULLIF(") + corchetes(columnasCartas()[columna].campo) +
            QStringLiteral(",'') COLLATE JET AS Valor FROM vCP WHERE 1 ");
    agregarCondiciones(e, s.sql, s.params);
    // The order uses the JET collation declared on the selected value.
    s.sql += QStringLiteral("ORDER BY Valor");
    return s;
}

// a before b as the store compares text (plain ASCII compared in place).
bool antesJet(const QString &a, const QString &b)
{
    const auto ascii = [](const QString &t) {
        for (QChar c : t)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    };
    // When both texts are plain ASCII, they are compared by QString without case and compareJet is
    // not called. A character at or above 0x80 in either text sends the pair to compareJet.
    if (ascii(a) && ascii(b))
        return a.compare(b, Qt::CaseInsensitive) < 0;
    return compareJet(a, b) < 0;
}

} // namespace

Sentencia valoresColumna(const EstadoCartas &e, int columna, bool indice)
{
    // The statement carries its own JET order, so no agrupada flag is needed.
    return sentenciaValores(e, columna, indice, true, nullptr);
}

bool indiceLista(Db &db)
{
    // True when sqlite_master lists an index with that name.
    return db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name='ixCPxArchivoLista'"))
        .isValid();
}

QVariantList valoresDistintos(Db &db, const EstadoCartas &e, int columna)
{
    bool agrupada = false;
    // indice comes from the open database, so INDEXED BY is written only when the index exists.
    const Sentencia s = sentenciaValores(e, columna, indiceLista(db), false, &agrupada);
    QVariantList out;
    // Empty SQL means the column was out of range.
    if (s.sql.isEmpty())
        return out;
    QVariantList filas;
    {
        // The statement lives only in this block, so it is closed before the rows are sorted.
        Stmt st(db, s.sql);
        st.bindAll(s.params);
        while (st.next())
            filas << st.value(0);
    }
    if (agrupada) {
        // Grouped byte by byte: nulls, numbers and blobs are already where the store's order puts
        // them; the texts (one run) are put in its order unless they already are (codes, numbers
        // written as text), so most lists skip a second sort.
        const auto texto = [](const QVariant &v) { return v.typeId() == QMetaType::QString; };
        const auto desde = std::find_if(filas.begin(), filas.end(), texto);
        // desde..hasta is the first run of texts. When there are no texts, both are end() and
        // nothing is sorted.
        const auto hasta = std::find_if_not(desde, filas.end(), texto);
        const auto menor = [](const QVariant &a, const QVariant &b) { return antesJet(a.toString(), b.toString()); };
        // A linear check that skips the sort when the run is already in order.
        if (std::is_sorted(desde, hasta, menor) == false)
            std::stable_sort(desde, hasta, menor);
    }
    QString anterior;
    bool hayAnterior = false;
    for (const QVariant &v : std::as_const(filas)) {
        // Texts the store counts as equal (case aside) come next to each other: one entry each.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString();
            // A text is dropped only when it equals the previous one both ignoring case and by
            // compareJet. So "soja" after "Soja" is dropped, and the first spelling read is kept.
            if (hayAnterior && t.compare(anterior, Qt::CaseInsensitive) == 0 && compareJet(t, anterior) == 0)
                continue;
            anterior = t;
            hayAnterior = true;
        } else {
            // A non-text value breaks the comparison, so texts on either side of it are never
            // merged.
            hayAnterior = false;
        }
        out << v;
    }
    return out;
}

QString cosechaInicial(Db &db, const QDate &hoy)
{
    // MAX over the text gives the campaign whose text sorts last; it begins with a four-digit
    // year.
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(CPCosecha) AS Cosecha FROM CP"));
    if (!v.isNull() && !v.toString().isEmpty())
        return v.toString();
    const int y = hoy.year();
    // In December of year y the proposal is "y/y+1"; in any other month it is "y-1/y".
    return hoy.month() == 12 ? QStringLiteral("%1/%2").arg(y).arg(y + 1) : QStringLiteral("%1/%2").arg(y - 1).arg(y);
}

QVariant valorDeTexto(TipoColumna tipo, const QString &texto)
{
    const QString t = texto.trimmed();
    // The empty value is a null QString variant, distinct from the invalid QVariant returned when
    // the text does not fit the column.
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::QString)); // null: the empty value
    bool ok = false;
    switch (tipo) {
    case T::Entero: {
        QString d = t;
        // Dots are dropped as thousands separators, so "30.000" gives 30000. A comma, as in "1,5",
        // makes the conversion fail and gives an invalid value.
        d.remove(QLatin1Char('.'));
        const qint64 n = d.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case T::Decimal: {
        QString d = t;
        // Dots are taken as thousands separators only when a comma is present. So "1.234,5" gives
        // 1234.5, and "1234.5" also gives 1234.5 with the dot as the decimal point.
        if (d.contains(QLatin1Char(','))) {
            d.remove(QLatin1Char('.'));
            d.replace(QLatin1Char(','), QLatin1Char('.'));
        }
        const double x = d.toDouble(&ok);
        return ok ? QVariant(x) : QVariant();
    }
    case T::Fecha: {
        // The same dd/MM/yyyy format textoCarta shows.
        const QDate f = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        return f.isValid() ? QVariant(f) : QVariant();
    }
    case T::Texto:
        break;
    }
    // Text values are returned trimmed.
    return t;
}

qint64 exportarCartas(Db &db, const EstadoCartas &e, const GridLayout &columnas, const QString &ruta)
{
    struct Col {
        // Index of the field in the result row; -1 when the query does not return it.
        int resultado = -1;
        TipoColumna tipo = T::Texto;
    };
    QVector<Col> cols;
    QStringList titulos;
    // Only visible columns known to columnasCartas are kept, in layout order, so cols and titulos
    // stay parallel.
    for (const GridColumn &g : columnas) {
        if (!g.visible)
            continue;
        const int i = columnaCarta(g.field);
        if (i < 0)
            continue;
        cols.append({-1, columnasCartas()[i].tipo});
        titulos << g.caption();
    }
    const Sentencia s = consultaCartas(e);
    Stmt st(db, s.sql);
    st.bindAll(s.params);
    {
        // This pass applies the same skip tests as the first one, because k walks cols in that
        // same order.
        int k = 0;
        for (const GridColumn &g : columnas)
            if (g.visible && columnaCarta(g.field) >= 0)
                cols[k++].resultado = st.columnIndex(g.field);
    }

    LibroXlsx libro(ruta);
    // Row 0 holds the title and row 1 the captions; data starts at row 2.
    libro.negrita(0, 0, QStringLiteral("Informe de Cartas de Porte"));
    for (int c = 0; c < titulos.size(); ++c)
        libro.negrita(1, c, titulos[c]);
    qint64 fila = 0;
    while (st.next()) {
        const int r = int(fila + 2);
        for (int c = 0; c < cols.size(); ++c) {
            const QVariant v = cols[c].resultado >= 0 ? st.value(cols[c].resultado) : QVariant();
            // A null value leaves its cell empty.
            if (v.isNull())
                continue;
            switch (cols[c].tipo) {
            case T::Entero:
            case T::Decimal: {
                // A value the column cannot read as a number stays as its text.
                bool ok = false;
                const double x = v.toDouble(&ok);
                if (ok)
                    libro.numero(r, c, x, cols[c].tipo == T::Decimal ? 2 : 0);
                else
                    libro.texto(r, c, v.toString());
                break;
            }
            case T::Fecha: {
                const QDate d = fechaDe(v);
                if (d.isValid())
                    libro.fecha(r, c, d);
                else
                    libro.texto(r, c, v.toString());
                break;
            }
            case T::Texto:
                libro.texto(r, c, v.toString());
            }
        }
        ++fila;
    }
    // The workbook is completed only after every row has been written.
    libro.cerrar();
    // Counts waybill rows only, not the two heading rows.
    return fila;
}

} // namespace tolvex
