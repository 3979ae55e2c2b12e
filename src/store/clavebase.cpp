/*
 * Keeps the database key record (current, pending, previous) in the desktop keyring through
 * QtKeychain, or else in a private file, and uses it to create, open and re-key books. leer caches
 * the record in reg_ on first use and escribir refreshes that cache, so later calls see the last
 * write without asking the keyring again. renovarSiAnterior runs save pending, rekey, promote in
 * that order, which leaves a key that opens the book at every step. abrir promotes a pending key
 * once it is seen to open a book. When Database/Password is set, only that setting is used.
 */
#include "store/clavebase.h"

#include "base/error.h"
#include "store/db.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/rand.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvex
{

namespace
{

const QString kServicio = QStringLiteral("Tolvex");
// How long the keyring may take to answer before the key file is used instead.
constexpr int kEsperaLlaveroMs = 3000;

// Tests end the process at a named step of a key change to prove that a crash there loses
// nothing (TOLVEX_CORTE_CLAVE=step).
void corte(const char *paso)
{
    // Read once per process; when the variable is unset or empty no step ever ends the process.
    static const QByteArray pedido = qgetenv("TOLVEX_CORTE_CLAVE");
    if (!pedido.isEmpty() && pedido == paso)
        ::_exit(9);
}

// Writes one "name=base64" line per non-empty key and omits empty ones. A record with only a
// current key is the single line "actual=…\n".
QByteArray serializar(const QByteArray &actual, const QByteArray &pendiente, const QByteArray &anterior)
{
    QByteArray t;
    if (!actual.isEmpty())
        t += "actual=" + actual.toBase64() + '\n';
    if (!pendiente.isEmpty())
        t += "pendiente=" + pendiente.toBase64() + '\n';
    if (!anterior.isEmpty())
        t += "anterior=" + anterior.toBase64() + '\n';
    return t;
}

// Lines without '=' and unknown names are skipped. Fields that do not appear keep what the caller
// passed in; leer passes a fresh Registro, so they stay empty.
void deserializar(const QByteArray &t, QByteArray &actual, QByteArray &pendiente, QByteArray &anterior)
{
    for (const QByteArray &linea : t.split('\n')) {
        const int i = linea.indexOf('=');
        if (i < 0)
            continue;
        const QByteArray nombre = linea.left(i), valor = QByteArray::fromBase64(linea.mid(i + 1).trimmed());
        if (nombre == "actual")
            actual = valor;
        else if (nombre == "pendiente")
            pendiente = valor;
        else if (nombre == "anterior")
            anterior = valor;
    }
}

// Runs a keyring job to its end or until the wait runs out. The job deletes itself when it ends,
// after the wait if need be. Answers the job's error, or OtherError when the keyring did not answer.
QKeychain::Error esperar(QKeychain::Job *job, QByteArray *leido = nullptr)
{
    // Auto-delete is turned off so the job still exists after finished, for reading its error and
    // data. It is deleted below, or by deleteLater after a timeout.
    job->setAutoDelete(false);
    QEventLoop loop;
    bool terminado = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        terminado = true;
        loop.quit();
    });
    // The timer quits the loop whether or not the job has ended; terminado tells the two cases
    // apart.
    QTimer::singleShot(kEsperaLlaveroMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that already finished inside start() has set terminado, so the loop is entered only
    // while still waiting.
    if (!terminado)
        loop.exec();
    if (!terminado) {
        // The first connection dies with loop when this function returns, so the lambda never
        // touches the gone locals. The still-running job deletes itself when it finally ends.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        return QKeychain::OtherError;
    }
    const QKeychain::Error e = job->error();
    // The cast holds only because callers pass leido with a ReadPasswordJob.
    if (leido && e == QKeychain::NoError)
        *leido = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
    delete job;
    return e;
}

// Writes data to path whole or not at all, readable by its owner only.
void escribirPrivado(const QString &path, const QByteArray &data)
{
    const QString carpeta = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(carpeta))
        throw Error(QStringLiteral("No se puede crear la carpeta %1").arg(carpeta));
    ::chmod(QFile::encodeName(carpeta).constData(), 0700);
    // Data goes to path.tmp and is renamed over path, so a reader sees either the old contents or
    // the new ones whole.
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp"));
    ::unlink(tmp.constData());
    // A stale temp file is unlinked first so that O_EXCL creates a fresh file with mode 0600
    // instead of reusing one with other permissions.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok)
        ok = ::write(fd, data.constData(), size_t(data.size())) == data.size() && ::fsync(fd) == 0;
    // errno is captured before close, which could overwrite it.
    const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    if (!ok || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmp.constData());
        throw Error(QStringLiteral("No se puede guardar la clave de la base de datos en %1: %2").arg(path, motivo));
    }
    // Syncing the folder makes the rename itself survive a crash; a failure at this point is not
    // reported.
    const int dfd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Tries one key. An empty key counts as not opening, and any DbError (a wrong key reads as "not a
// database") becomes false. On success db is left open.
bool abreCon(Db &db, const QString &path, const QByteArray &k)
{
    if (k.isEmpty())
        return false;
    try {
        db.open(path, k);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace

// Holds references only: config and folders must outlive this object.
ClaveBase::ClaveBase(const Config &config, const Folders &folders) : config_(config), folders_(folders) {}

QByteArray ClaveBase::claveAnterior() { return QByteArrayLiteral("Qm7tz905"); }

// Takes 32 bytes from OpenSSL, turns them into 64 uppercase hex digits and wraps them as x'…', 67
// bytes in all. The raw bytes are then zeroed.
QByteArray ClaveBase::nueva()
{
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1)
        throw Error(QStringLiteral("No se puede generar la clave de la base de datos"));
    const QByteArray k = "x'" + QByteArray(reinterpret_cast<const char *>(b), sizeof b).toHex().toUpper() + "'";
    std::memset(b, 0, sizeof b);
    return k;
}

// Only a 67-byte x'…' key is grouped: its 64 hex digits become eight groups of eight joined by
// '-'. A passphrase comes back unchanged.
QString ClaveBase::textoRecuperacion(const QByteArray &clave)
{
    if (clave.startsWith("x'") && clave.endsWith('\'') && clave.size() == 67) {
        const QString hex = QString::fromLatin1(clave.mid(2, 64)).toUpper();
        QStringList grupos;
        for (int i = 0; i < 64; i += 8)
            grupos << hex.mid(i, 8);
        return grupos.join(QLatin1Char('-'));
    }
    return QString::fromUtf8(clave);
}

// Dashes, spaces and tabs are removed. Exactly 64 hex digits, as typed from textoRecuperacion,
// give back x'…' in upper case. Anything else returns the trimmed original text, separators
// included, as a passphrase.
QByteArray ClaveBase::desdeRecuperacion(const QString &texto)
{
    QString hex = texto;
    hex.remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    static const QString digitos = QStringLiteral("0123456789abcdefABCDEF");
    bool esHex = hex.size() == 64;
    for (QChar c : hex)
        esHex = esHex && digitos.contains(c);
    if (esHex)
        return "x'" + hex.toUpper().toLatin1() + "'";
    return texto.trimmed().toUtf8();
}

// Tests presence only: an empty value still counts as set.
bool ClaveBase::deConfiguracion() const { return config_.contains(QStringLiteral("Database/Password")); }

// The account is tied to the data folder's canonical path, so two paths to the same folder share a
// record. When the folder does not exist the canonical path is empty, and the cleaned absolute
// path is used instead.
QString ClaveBase::cuenta() const
{
    const QFileInfo fi(folders_.adodb);
    const QString canon = fi.canonicalFilePath();
    return QStringLiteral("tolvex4:") + (canon.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canon);
}

QString ClaveBase::archivo() const
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    // The file name is the first 24 hex digits of the SHA-256 of the account, so each data folder
    // gets its own key file.
    const QByteArray id = QCryptographicHash::hash(cuenta().toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return base + QStringLiteral("/Tolvex/claves/") + QString::fromLatin1(id) + QStringLiteral(".clave");
}

bool ClaveBase::llaveroHabilitado() const
{
    // Headless runs and tests have no keyring to ask; the setting turns it off anywhere.
    if (config_.value(QStringLiteral("Seguridad/Llavero"), QStringLiteral("si")) == QLatin1String("no"))
        return false;
    // Needs an application object to run the wait loop and a session bus address to reach the
    // keyring.
    return QCoreApplication::instance() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

ClaveBase::Registro ClaveBase::leer()
{
    if (leido_)
        return reg_;
    Registro r;
    QFile f(archivo());
    // The file is read first; the keyring is asked only when no file can be opened.
    if (f.open(QIODevice::ReadOnly)) {
        deserializar(f.readAll(), r.actual, r.pendiente, r.anterior);
        r.existe = true;
    } else if (llaveroHabilitado()) {
        auto *job = new QKeychain::ReadPasswordJob(kServicio);
        job->setKey(cuenta());
        QByteArray datos;
        const QKeychain::Error e = esperar(job, &datos);
        if (e == QKeychain::NoError) {
            deserializar(datos, r.actual, r.pendiente, r.anterior);
            r.existe = true;
            r.enLlavero = true;
        } else if (e != QKeychain::EntryNotFound && e != QKeychain::NoBackendAvailable) {
            // A keyring that may hold the key but did not give it: never replaced by a new one.
            r.sinRespuesta = true;
        }
    }
    // The result is cached even when the keyring did not answer, so this object does not ask
    // again.
    reg_ = r;
    leido_ = true;
    return r;
}

void ClaveBase::escribir(Registro r)
{
    const QByteArray datos = serializar(r.actual, r.pendiente, r.anterior);
    bool hecho = false;
    // A record found in the file stays there; a new one goes to the keyring when it answers.
    if ((r.enLlavero || !r.existe) && llaveroHabilitado()) {
        auto *job = new QKeychain::WritePasswordJob(kServicio);
        job->setKey(cuenta());
        job->setBinaryData(datos);
        hecho = esperar(job) == QKeychain::NoError;
        r.enLlavero = hecho;
    }
    if (!hecho) {
        // Used when the keyring is off, not asked or failed. It throws on failure, which leaves
        // reg_ as it was.
        escribirPrivado(archivo(), datos);
        r.enLlavero = false;
    }
    r.existe = true;
    reg_ = r;
    leido_ = true;
}

QString ClaveBase::ubicacion() { return leer().enLlavero ? QStringLiteral("el llavero del escritorio") : archivo(); }

QByteArray ClaveBase::actual()
{
    if (deConfiguracion())
        return config_.databasePassword().toUtf8();
    return leer().actual;
}

// Refuses to make a key while the keyring did not answer, since it may already hold one. A new key
// is saved before it is returned, so a new book never gets a key that is not stored.
QByteArray ClaveBase::paraCrear()
{
    if (deConfiguracion())
        return config_.databasePassword().toUtf8();
    Registro r = leer();
    if (r.sinRespuesta)
        throw Error(QStringLiteral("El llavero del escritorio no entregó la clave de la base de datos. Desbloquéelo "
                                   "y vuelva a intentar."));
    if (r.actual.isEmpty()) {
        r.actual = nueva();
        escribir(r);
    }
    return r.actual;
}

QList<QByteArray> ClaveBase::candidatas()
{
    if (deConfiguracion())
        return {config_.databasePassword().toUtf8()};
    const Registro r = leer();
    QList<QByteArray> l;
    // Candidates are tried in the order current, pending, previous, old default, with empty keys
    // and duplicates dropped: when current equals pending the list has one entry for both.
    for (const QByteArray &k : {r.actual, r.pendiente, r.anterior, claveAnterior()})
        if (!k.isEmpty() && !l.contains(k))
            l << k;
    return l;
}

// Keeps the first candidate's DbError for reporting. An empty candidate list ends in a plain "file
// is not a database" error.
QByteArray ClaveBase::abrir(Db &db, const QString &path)
{
    const QList<QByteArray> l = candidatas();
    std::optional<DbError> primero;
    for (const QByteArray &k : l) {
        try {
            db.open(path, k);
        } catch (const DbError &e) {
            if (!primero)
                primero = e;
            continue;
        }
        // Opening with the pending key means the book already has it, so it is made current.
        if (!deConfiguracion() && k == leer().pendiente)
            promover();
        return k;
    }
    if (primero)
        throw *primero;
    throw DbError(QStringLiteral("file is not a database"));
}

void ClaveBase::guardarPendiente(const QByteArray &k)
{
    Registro r = leer();
    if (r.sinRespuesta)
        throw Error(QStringLiteral("El llavero del escritorio no entregó la clave de la base de datos. Desbloquéelo "
                                   "y vuelva a intentar."));
    r.pendiente = k;
    escribir(r);
}

void ClaveBase::promover()
{
    Registro r = leer();
    // Nothing is written when no key is pending or the keyring did not answer.
    if (r.pendiente.isEmpty() || r.sinRespuesta)
        return;
    // The old current key becomes the previous one only when it differs; otherwise the previous
    // key is kept.
    if (!r.actual.isEmpty() && r.actual != r.pendiente)
        r.anterior = r.actual;
    r.actual = r.pendiente;
    r.pendiente.clear();
    escribir(r);
}

bool ClaveBase::renovarSiAnterior(const QString &path)
{
    if (deConfiguracion())
        return false;
    Db db;
    // Only a book that opens with the old default and with none of this installation's keys.
    const Registro r0 = leer();
    // If any of this installation's keys opens the book, nothing is re-keyed, but the template and
    // .bak copy are still brought to that key.
    for (const QByteArray &k : {r0.actual, r0.pendiente, r0.anterior}) {
        if (abreCon(db, path, k)) {
            db.close();
            seguir(k);
            return false;
        }
    }
    // A book that opens with neither this installation's keys nor the old default is left alone.
    if (!abreCon(db, path, claveAnterior()))
        return false;
    const QByteArray k = nueva();
    guardarPendiente(k);
    // Each corte marks a test point; the saved pending key covers a stop between saving and
    // re-keying.
    corte("pendiente");
    // The engine rewrites every page in one transaction: the book has the old key or the new one.
    db.rekey(k);
    db.close();
    corte("rekey");
    // Promotion comes after the book is closed under the new key.
    promover();
    corte("promovida");
    seguir(k);
    return true;
}

void ClaveBase::seguir(const QByteArray &k)
{
    // The template and the copy of the previous data follow the book; each opens with either key
    // meanwhile.
    const QString base = folders_.adodb + QStringLiteral("tolvex4.mdb");
    // Only files that exist and still open with the old default are re-keyed. A rekey error is
    // ignored so the main book's result stands.
    for (const QString &otro : {folders_.adodb + QStringLiteral("cp.mdb"), base + QStringLiteral(".bak")}) {
        Db db;
        if (!QFile::exists(otro) || !abreCon(db, otro, claveAnterior()))
            continue;
        try {
            db.rekey(k);
        } catch (const DbError &) {
        }
    }
}

} // namespace tolvex
