#include "store/db.h"

#include "base/errorreport.h"

#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>

namespace tolvex
{

// Case-insensitive; with repeated names the first one wins. Returns -1 when the name is absent.
int Rows::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown column throws DbError; a row out of range is left to at().
QVariant Rows::value(int row, const QString &name) const
{
    const int c = column(name);
    if (c < 0)
        throw DbError(QStringLiteral("No existe la columna %1").arg(name));
    return rows.at(row).at(c);
}

// ---- collation -------------------------------------------------------------------------

namespace
{

// Primary key of a character: lower case, accent removed; ñ sorts after every other n.
void foldInto(const QString &s, QString &out)
{
    // The output buffer is reused between calls, so each call starts by clearing it.
    out.clear();
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            // ASCII is lowered by adding 32 to A–Z only; every other ASCII character passes
            // through unchanged.
            out.append(QChar(u >= 'A' && u <= 'Z' ? u + 32 : u));
            continue;
        }
        // ñ becomes 'n' followed by U+FFFF, which is above any letter. "año" folds to a,n,FFFF,o
        // and sorts after "anz", whose third character 'z' is lower.
        if (u == 0xF1 || u == 0xD1) { // ñ Ñ
            out.append(QChar('n'));
            out.append(QChar(0xFFFF));
            continue;
        }
        // Other non-ASCII characters are decomposed to NFD, combining marks are dropped and the
        // rest lowercased: "É" gives "e".
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        for (QChar x : d)
            if (x.category() != QChar::Mark_NonSpacing)
                out.append(x.toLower());
    }
}

bool isAscii(const void *p, int n)
{
    const auto *b = static_cast<const unsigned char *>(p);
    for (int i = 0; i < n; ++i)
        if (b[i] >= 0x80)
            return false;
    return true;
}

int asciiCompareNoCase(const unsigned char *a, int na, const unsigned char *b, int nb)
{
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        int x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one string is a prefix of the other, the shorter sorts first.
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// When both sides are ASCII bytes it compares them directly with A–Z folded. That gives the same
// order as compareJet, whose fold and tie-break both reduce ASCII to lower case. Other text is
// decoded and compared by compareJet.
int jetCollation(void *, int na, const void *a, int nb, const void *b)
{
    if (isAscii(a, na) && isAscii(b, nb))
        return asciiCompareNoCase(static_cast<const unsigned char *>(a), na, static_cast<const unsigned char *>(b), nb);
    return compareJet(QString::fromUtf8(static_cast<const char *>(a), na),
                      QString::fromUtf8(static_cast<const char *>(b), nb));
}

// NULL and any other type become an invalid QVariant.
QVariant fromSqlite(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return {};
    }
}

// The user data is the heap SqlFunction that createFunction registered; deleteFunction frees it
// when the engine drops the function.
void callFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *f = static_cast<const Db::SqlFunction *>(sqlite3_user_data(ctx));
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args << fromSqlite(argv[i]);
    try {
        const QVariant r = (*f)(args);
        // Invalid or null becomes SQL NULL. Bool and integers become int64, double stays double,
        // and anything else becomes UTF-8 text copied by the engine (SQLITE_TRANSIENT), since t
        // dies on return.
        if (!r.isValid() || r.isNull()) {
            sqlite3_result_null(ctx);
            return;
        }
        switch (r.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_result_int64(ctx, r.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_result_double(ctx, r.toDouble());
            break;
        default: {
            const QByteArray t = r.toString().toUtf8();
            sqlite3_result_text(ctx, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
        }
    } catch (const std::exception &e) {
        // A std::exception thrown by the function becomes the statement's SQL error with its
        // message.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void deleteFunction(void *p) { delete static_cast<Db::SqlFunction *>(p); }

} // namespace

// Folded letters decide first; on a tie the lowercased originals decide, so accents count but case
// never does. "Éxito" and "exito" fold equal, then 'é' > 'e' gives 1, while "ABC" and "abc" give
// 0. The result is always -1, 0 or 1.
int compareJet(const QString &a, const QString &b)
{
    QString fa, fb;
    foldInto(a, fa);
    foldInto(b, fb);
    int r = fa.compare(fb);
    if (r == 0) // same letters: accents decide, case never does
        r = a.toLower().compare(b.toLower());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- errors ----------------------------------------------------------------------------

QString textoSinEspacio(const QString &carpeta)
{
    return QStringLiteral("No hay espacio en el disco de la carpeta %1. Libere espacio y vuelva a intentar.")
        .arg(carpeta);
}

DbError DbError::delMotor(int codigo, const QString &textoMotor, const QString &path, const QString &sql)
{
    // Extended codes are reduced to their low byte: SQLITE_IOERR_WRITE (778) gives SQLITE_IOERR
    // (10).
    const int primario = codigo & 0xff;
    QString texto;
    switch (primario) {
    case SQLITE_CORRUPT:
        texto = QStringLiteral("La base de datos %1 está dañada. Ejecute tolvex verificar y recupere la última copia "
                               "de seguridad.");
        break;
    case SQLITE_READONLY:
        texto = QStringLiteral("No se puede escribir en la base de datos %1: el archivo o su carpeta es de solo "
                               "lectura. Verifique los permisos de la carpeta de datos.");
        break;
    case SQLITE_IOERR:
        texto = QStringLiteral("Falló la lectura o escritura del disco en la base de datos %1. Verifique el disco y "
                               "ejecute tolvex verificar.");
        break;
    case SQLITE_CANTOPEN:
        texto = QStringLiteral("No se puede abrir la base de datos %1. Verifique que la carpeta exista y que tenga "
                               "permiso para escribir en ella.");
        break;
    case SQLITE_FULL:
        texto = textoSinEspacio(QFileInfo(path).absolutePath());
        break;
    default:
        // Codes without their own text keep the engine's message and are not logged.
        return DbError(textoMotor, sql, primario);
    }
    // The SQLITE_FULL text already has the folder filled in; the others name the file.
    if (primario != SQLITE_FULL)
        texto = texto.arg(path);
    // The engine's words go to the diagnostic log, with the statement when there is one.
    anotarDiagnostico(QStringLiteral("Error de la base de datos %1: %2").arg(path, textoMotor) +
                      (sql.isEmpty() ? QString() : QLatin1Char('\n') + sql));
    return DbError(texto, sql, primario);
}

// ---- Db --------------------------------------------------------------------------------

Db::~Db() { close(); }

void Db::open(const QString &path, const QByteArray &key)
{
    // Any previous connection is closed first, so a failed open leaves this Db closed.
    close();
    sqlite3 *h = nullptr;
    const QByteArray p = QFile::encodeName(path);
    // One connection, used from the user-interface thread only: no per-call locking.
    int rc =
        sqlite3_open_v2(p.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The engine may allocate a handle even on failure, so it is closed here; a null handle is
    // reported as out of memory.
    if (rc != SQLITE_OK) {
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("sin memoria");
        sqlite3_close(h);
        throw DbError::delMotor(rc, msg, path);
    }
    db_ = h;
    path_ = path;
    statements_ = 0;
    // The key must be set before anything reads the file. An empty key opens the file unencrypted.
    if (!key.isEmpty() && sqlite3_key(db_, key.constData(), key.size()) != SQLITE_OK)
        raise();
    // Waits up to 5 s for a lock held by another connection before reporting busy.
    sqlite3_busy_timeout(db_, 5000);
    if (!key.isEmpty()) {
        // Larger encrypted pages hold a whole blank with its two strips; a generous page cache keeps a
        // large book's hot pages decrypted.
        sqlite3_exec(db_, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    }
    // A negative size is in KiB: -65536 gives a 64 MiB page cache.
    sqlite3_exec(db_, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    // Sorts and grouped sub-queries work in memory instead of encrypted temporary files.
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    // Registers the JET collation so that columns and queries declared with it can be compiled.
    sqlite3_create_collation(db_, "JET", SQLITE_UTF8, nullptr, jetCollation);
    // Reading the schema proves the key is right (a wrong key reads as "not a database").
    try {
        // On failure the handle is closed and the error rethrown, so callers never keep a
        // connection with a wrong key.
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        close();
        throw;
    }
}

void Db::openReadOnly(const QString &path)
{
    close();
    sqlite3 *h = nullptr;
    const QByteArray p = QFile::encodeName(path);
    if (const int rc = sqlite3_open_v2(p.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        rc != SQLITE_OK) {
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("sin memoria");
        sqlite3_close(h);
        throw DbError::delMotor(rc, msg, path);
    }
    db_ = h;
    path_ = path;
    statements_ = 0;
    try {
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        close();
        throw;
    }
}

void Db::close()
{
    if (db_) {
        // sqlite3_close_v2 defers the real close until outstanding statements are finalized.
        // Clearing db_ makes a second close do nothing.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Db::rekey(const QByteArray &key)
{
    // Needs an open connection and a non-empty key.
    if (!db_ || key.isEmpty())
        throw DbError(QStringLiteral("no se puede cambiar la clave de la base de datos"));
    if (sqlite3_rekey(db_, key.constData(), key.size()) != SQLITE_OK)
        raise();
    // The new key must read the schema back.
    scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

// A null f removes the function by registering it with no callbacks. Otherwise a heap copy is
// passed to the engine, which releases it through deleteFunction. SQLITE_DETERMINISTIC lets the
// engine treat equal arguments as giving equal results.
void Db::createFunction(const QString &name, int argCount, SqlFunction f)
{
    if (!db_)
        raise();
    const QByteArray n = name.toUtf8();
    const int rc =
        f ? sqlite3_create_function_v2(db_, n.constData(), argCount, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       new SqlFunction(std::move(f)), callFunction, nullptr, nullptr, deleteFunction)
          : sqlite3_create_function_v2(db_, n.constData(), argCount, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
    if (rc != SQLITE_OK)
        raise();
}

// Always throws; a context, when given, is appended in parentheses to the engine's message.
void Db::raise(const QString &context, const QString &sql) const
{
    if (!db_)
        throw DbError(QStringLiteral("la base de datos no está abierta"), sql);
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    if (!context.isEmpty())
        msg += QStringLiteral(" (") + context + QLatin1Char(')');
    throw DbError::delMotor(sqlite3_extended_errcode(db_), msg, path_, sql);
}

Rows Db::query(const QString &sql, const Params &params)
{
    Stmt st(*this, sql);
    st.bindAll(params);
    Rows r;
    // Column names are taken before the first step, so a query with no rows still reports its
    // columns.
    for (int i = 0; i < st.columnCount(); ++i)
        r.columns << st.columnName(i);
    const int n = st.columnCount();
    // Joined names repeat across rows: each column keeps the texts it has already decoded and
    // hands out shared copies. A column whose texts hardly repeat (numbers, codes) stops keeping
    // them once it has seen kInternLimit different ones.
    constexpr int kInternLimit = 4096;
    struct Seen {
        QHash<QByteArray, QVariant> texts;
        bool enabled = true;
    };
    QVector<Seen> seen(n);
    sqlite3_stmt *h = st.stmt_;
    // With 10,000 rows naming 20 clients, a column decodes 20 strings and shares them. A column
    // stops keeping texts at its 4,097th distinct text, and after that decodes every value afresh.
    while (st.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(h, i)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << QVariant(static_cast<qlonglong>(sqlite3_column_int64(h, i)));
                break;
            case SQLITE_TEXT: {
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(h, i));
                const int len = sqlite3_column_bytes(h, i);
                Seen &c = seen[i];
                if (!c.enabled) {
                    row << QVariant(QString::fromUtf8(t, len));
                    break;
                }
                // fromRawData looks the bytes up without copying them; the key stored on insert is
                // a real copy, since the engine's buffer changes on the next step.
                const auto it = c.texts.constFind(QByteArray::fromRawData(t, len));
                if (it != c.texts.cend()) {
                    row << *it;
                    break;
                }
                QVariant v(QString::fromUtf8(t, len));
                if (c.texts.size() < kInternLimit)
                    c.texts.insert(QByteArray(t, len), v);
                else
                    c.enabled = false;
                row << v;
                break;
            }
            // Floats and blobs go through Stmt::value.
            default:
                row << st.value(i);
            }
        }
        r.rows << std::move(row);
    }
    return r;
}

int Db::exec(const QString &sql, const Params &params)
{
    Stmt st(*this, sql);
    st.bindAll(params);
    while (st.next()) {
    }
    // sqlite3_changes counts the rows of the most recent completed INSERT, UPDATE or DELETE on the
    // connection, so after other statements it still reports that earlier count.
    return sqlite3_changes(db_);
}

QVariant Db::scalar(const QString &sql, const Params &params)
{
    Stmt st(*this, sql);
    st.bindAll(params);
    // Only the first row is stepped; no row, or no column, gives an invalid QVariant.
    if (st.next() && st.columnCount() > 0)
        return st.value(0);
    return {};
}

// Gives 0 when no connection is open.
qint64 Db::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// Runs several ';'-separated statements without parameters, counted as one statement.
void Db::execScript(const QString &sql)
{
    if (!db_)
        raise();
    char *err = nullptr;
    ++statements_;
    // The engine's message is copied and freed before throwing.
    if (const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("error");
        sqlite3_free(err);
        throw DbError::delMotor(rc, msg, path_);
    }
}

// Views count too, and the name is matched case-insensitively.
bool Db::tableExists(const QString &table)
{
    return scalar(QStringLiteral(
                      "SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND name=? COLLATE NOCASE"),
                  {table})
               .toInt() > 0;
}

// Double quotes are removed from the name so it cannot end the quoted identifier. An unknown table
// yields no rows, so the result is empty.
QString Db::columnType(const QString &table, const QString &column)
{
    // PRAGMA arguments cannot be bound; the table name comes from the code's fixed lists.
    Stmt st(*this, QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).remove(QLatin1Char('"'))));
    while (st.next())
        if (st.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return st.value(2).toString().isEmpty() ? QStringLiteral("?") : st.value(2).toString();
    return {};
}

bool Db::hasColumn(const QString &table, const QString &column) { return !columnType(table, column).isEmpty(); }

// ---- Stmt ------------------------------------------------------------------------------

Stmt::Stmt(Db &db, const QString &sql) : db_(db)
{
    if (!db.db_)
        db.raise();
    const QByteArray s = sql.toUtf8();
    if (sqlite3_prepare_v2(db.db_, s.constData(), s.size(), &stmt_, nullptr) != SQLITE_OK)
        db.raise({}, sql);
    // SQL that is empty or holds only comments prepares to a null statement, which is refused.
    if (!stmt_)
        throw DbError(QStringLiteral("sentencia vacía"), sql);
    // Each successfully prepared statement adds one to the connection's count.
    ++db.statements_;
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

void Stmt::bind(int index, const QVariant &v)
{
    int rc;
    // Invalid or null values bind as SQL NULL.
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt_, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(stmt_, index, b.constData(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        // Dates bind as yyyy-MM-dd text and date-times as "yyyy-MM-dd HH:mm:ss" without a time
        // zone. The engine copies the text (SQLITE_TRANSIENT) because the temporary bytes die
        // before the step.
        case QMetaType::QDate:
            rc = sqlite3_bind_text(stmt_, index, v.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        case QMetaType::QDateTime:
            rc = sqlite3_bind_text(stmt_, index,
                                   v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(),
                                   -1, SQLITE_TRANSIENT);
            break;
        // Any other type binds as its toString text.
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, index, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        db_.raise({}, QString::fromUtf8(sqlite3_sql(stmt_)));
}

// Parameters bind by position: params[0] goes to placeholder 1.
void Stmt::bindAll(const Params &params)
{
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params[i]);
}

bool Stmt::next()
{
    // Once done, the statement is not stepped again, since a new step would restart it.
    if (done_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    done_ = true;
    // Any result other than a row or the end raises with the statement's text.
    if (rc != SQLITE_DONE)
        db_.raise({}, QString::fromUtf8(sqlite3_sql(stmt_)));
    return false;
}

void Stmt::reset()
{
    // Bindings are cleared too, so parameters must be bound again before the next step.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    done_ = false;
}

int Stmt::columnCount() const { return sqlite3_column_count(stmt_); }

QString Stmt::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

QString Stmt::declaredType(int i) const
{
    const char *t = sqlite3_column_decltype(stmt_, i);
    return t ? QString::fromUtf8(t) : QString();
}

int Stmt::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Stmt::value(int i) const
{
    // Maps each engine type to a QVariant: integer to qlonglong, float to double, text decoded
    // from UTF-8, blob to QByteArray, NULL to invalid.
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i)),
                                          sqlite3_column_bytes(stmt_, i)));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt_, i);
        return QVariant(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt_, i)));
    }
    default:
        return {};
    }
}

QVariant Stmt::value(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("No existe la columna %1").arg(name));
    return value(i);
}

// ---- Transaction -----------------------------------------------------------------------

Transaction::Transaction(Db &db) : db_(db) { db_.exec(QStringLiteral("BEGIN IMMEDIATE")); }

Transaction::~Transaction()
{
    // Rolls back when commit was not reached. Errors are swallowed because the destructor may run
    // while another exception unwinds.
    if (!done_) {
        try {
            db_.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    db_.exec(QStringLiteral("COMMIT"));
    // done_ is set only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    done_ = true;
}

} // namespace tolvex
