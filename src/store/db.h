#pragma once
// Thin RAII layer over the SQLCipher (sqlite3) C API. Values always travel as bound
// parameters; SQL text is fixed in the code.
#include "base/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace tolvex
{

// An error of the database engine, carrying the message the user sees and, for the log only, the
// statement that failed. A damaged, read-only, failing or full file is told in the user's words
// with what to do; the engine's own text of those goes to the diagnostic log when raised.
class DbError : public Error
{
  public:
    explicit DbError(const QString &message, const QString &sql = {}, int codigo = 0)
        : Error(message), sql_(sql), codigo_(codigo)
    {
    }
    // The engine's error for the file at path: the message in the user's words when there are
    // some for the code, else the engine's text.
    static DbError delMotor(int codigo, const QString &textoMotor, const QString &path, const QString &sql = {});
    const QString &sql() const { return sql_; }
    // The engine's primary result code (SQLITE_FULL, ...), 0 when unknown.
    int codigo() const { return codigo_; }
    QString logDetail() const override { return sql_.isEmpty() ? QString() : message() + QLatin1Char('\n') + sql_; }

  private:
    QString sql_;
    int codigo_;
};

// The user's words for a full disk under the given folder.
QString textoSinEspacio(const QString &carpeta);

using Params = QVariantList;

// A fully read query result: column names and rows of values.
struct Rows {
    QStringList columns;
    QVector<QVariantList> rows;

    int size() const { return rows.size(); }
    bool isEmpty() const { return rows.isEmpty(); }
    int column(const QString &name) const; // -1 when absent (case-insensitive)
    bool hasColumn(const QString &name) const { return column(name) >= 0; }
    QVariant value(int row, const QString &name) const; // throws DbError on unknown column
};

class Db;

// A prepared statement. Steps through result rows; columns are read by index or by name.
class Stmt
{
  public:
    Stmt(Db &db, const QString &sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    void bind(int index, const QVariant &value); // 1-based
    void bindAll(const Params &params);
    bool next(); // true while a row is available
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString &name) const; // -1 when absent (case-insensitive)
    QVariant value(int i) const;
    QVariant value(const QString &name) const; // throws DbError on unknown column
    QString declaredType(int i) const;

  private:
    friend class Db;
    Db &db_;
    sqlite3_stmt *stmt_ = nullptr;
    bool done_ = false;
};

class Db
{
  public:
    Db() = default;
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Opens (or creates) the file with the given key. An empty key opens a plain file.
    void open(const QString &path, const QByteArray &key);
    // Opens an existing plain file for reading only (files of the installation, which the user
    // may not be allowed to write).
    void openReadOnly(const QString &path);
    void close();
    // Re-encrypts the open file with a new key, in one transaction. Throws DbError.
    void rekey(const QByteArray &key);
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }

    Rows query(const QString &sql, const Params &params = {});
    // Runs a statement without result rows; returns the number of changed rows.
    int exec(const QString &sql, const Params &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const Params &params = {});
    qint64 lastInsertId() const;

    // Runs a script of several statements (fixed text only, no values).
    void execScript(const QString &sql);

    bool tableExists(const QString &table);
    bool hasColumn(const QString &table, const QString &column);
    QString columnType(const QString &table, const QString &column); // declared type, empty when absent

    // Number of statements run since the connection was opened (diagnostics and tests).
    qint64 statementCount() const { return statements_; }

    // Registers a SQL function computed by the program (deterministic: same arguments, same
    // result), replacing one of the same name and argument count; an empty f removes it.
    using SqlFunction = std::function<QVariant(const QVariantList &args)>;
    void createFunction(const QString &name, int argCount, SqlFunction f);

    sqlite3 *handle() const { return db_; }
    // Throws the engine's last error; sql is the failing statement, kept for the log.
    [[noreturn]] void raise(const QString &context = {}, const QString &sql = {}) const;

  private:
    friend class Stmt;
    sqlite3 *db_ = nullptr;
    QString path_;
    qint64 statements_ = 0;
};

// Begins a transaction; rolls back on destruction unless commit() was called.
class Transaction
{
  public:
    explicit Transaction(Db &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

  private:
    Db &db_;
    bool done_ = false;
};

// Text comparison the way the users' earlier database engine did it: case ignored, and accented
// letters next to their plain letter (ñ after n). Registered on every connection as JET.
int compareJet(const QString &a, const QString &b);

} // namespace tolvex
