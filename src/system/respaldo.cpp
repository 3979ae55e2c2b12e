#include "system/respaldo.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "base/salida.h"
#include "store/clavebase.h"
#include "store/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>
#include <zip.h>

namespace tolvex
{

namespace
{

const QString kBase = QStringLiteral("tolvex4.mdb");

QByteArray nativo(const QString &p) { return QFile::encodeName(p); }

// Forces a file's (or a folder's) content to the disk, so a rename that follows cannot be seen
// before the data it names.
void sincronizar(const QString &path)
{
    const int fd = ::open(nativo(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Atomic replacement of destino by origen (same folder); the folder is synced afterwards.
void renombrar(const QString &origen, const QString &destino)
{
    sincronizar(origen);
    if (::rename(nativo(origen).constData(), nativo(destino).constData()) != 0)
        throw Error(QStringLiteral("No se puede reemplazar el archivo %1: %2")
                        .arg(destino, QString::fromLocal8Bit(std::strerror(errno))));
    sincronizar(QFileInfo(destino).absolutePath());
}

QString carpetaDe(const QString &path) { return QFileInfo(path).absolutePath(); }

// What a failed write of archivo says: the disk is full, or the system's reason.
QString errorEscritura(const QString &archivo, int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return textoSinEspacio(carpetaDe(archivo));
    return QStringLiteral("No se puede escribir el archivo %1: %2")
        .arg(archivo, QString::fromLocal8Bit(std::strerror(err)));
}

// Writes all of data to fd; false with errno set when the system refuses.
bool escribirTodo(int fd, const char *data, qint64 n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, size_t(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= w;
    }
    return true;
}

// A plain copy of a file (a damaged database the engine cannot copy), synced; throws Error.
void copiarArchivo(const QString &origen, const QString &destino)
{
    const int in = ::open(nativo(origen).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw Error(
            QStringLiteral("No se puede leer %1: %2").arg(origen, QString::fromLocal8Bit(std::strerror(errno))));
    const int out = ::open(nativo(destino).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        throw Error(errorEscritura(destino, err));
    }
    QByteArray buf(1 << 16, Qt::Uninitialized);
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), size_t(buf.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(in);
            ::close(out);
            throw Error(
                QStringLiteral("No se puede leer %1: %2").arg(origen, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (n == 0)
            break;
        if (!escribirTodo(out, buf.constData(), n)) {
            err = errno;
            break;
        }
    }
    if (!err && ::fsync(out) != 0)
        err = errno;
    ::close(in);
    if (::close(out) != 0 && !err)
        err = errno;
    if (err)
        throw Error(errorEscritura(destino, err));
}

// Removes the hidden working files a killed backup to the same target left in its folder.
void borrarRestos(const QString &carpeta, const QString &prefijo)
{
    const QStringList restos = QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : restos)
        if (n.startsWith(prefijo) && n.contains(QLatin1String(".parcial")))
            QFile::remove(carpeta + QLatin1Char('/') + n);
}

QString baseDeEntrada(const QString &name)
{
    const int i = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(i + 1);
}

QString quoteId(const QString &id)
{
    QString q = id;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// An open zip archive, discarded unless closed explicitly.
struct Zip {
    zip_t *z = nullptr;
    ~Zip()
    {
        if (z)
            zip_discard(z);
    }
    QString error() const { return z ? QString::fromLocal8Bit(zip_strerror(z)) : QString(); }
};

QString zipOpenError(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString s = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return s;
}

void progresoZip(zip_t *, double avance, void *ud)
{
    auto *cb = static_cast<std::function<void(int)> *>(ud);
    if (cb && *cb)
        (*cb)(int(avance * 100));
}

// Reads an entry to the end (libzip checks its CRC at the end), writing it to the file out when
// given (fd >= 0), never more than limite bytes. Returns an empty text when the entry is sound,
// else the reason; throws Error when out cannot be written (a full disk is no damage of the archive).
QString leerEntrada(zip_t *z, zip_uint64_t i, int fd = -1, const QString &out = {},
                    zip_uint64_t limite = ~zip_uint64_t(0))
{
    zip_file_t *f = zip_fopen_index(z, i, 0);
    if (!f)
        return QString::fromLocal8Bit(zip_strerror(z));
    QByteArray buf(1 << 16, Qt::Uninitialized);
    QString err;
    zip_uint64_t total = 0;
    int errEscritura = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf.data(), zip_uint64_t(buf.size()));
        if (n < 0) {
            err = QString::fromLocal8Bit(zip_file_strerror(f));
            break;
        }
        if (n == 0)
            break;
        total += zip_uint64_t(n);
        if (total > limite) {
            err = QStringLiteral("la entrada es más larga de lo que declara");
            break;
        }
        if (fd >= 0 && !escribirTodo(fd, buf.constData(), n)) {
            errEscritura = errno;
            break;
        }
    }
    zip_fclose(f);
    if (errEscritura)
        throw Error(errorEscritura(out, errEscritura));
    return err;
}

// The reason a zip_close failed, in the user's words when the disk is full.
QString errorCierre(zip_t *z, const QString &destino)
{
    zip_error_t *e = zip_get_error(z);
    const int sys = zip_error_code_system(e);
    if (zip_error_system_type(e) == ZIP_ET_SYS && (sys == ENOSPC || sys == EDQUOT))
        return textoSinEspacio(carpetaDe(destino));
    return QStringLiteral("No se puede escribir el archivo %1: %2")
        .arg(destino, QString::fromLocal8Bit(zip_error_strerror(e)));
}

} // namespace

Verificacion verificarBase(Db &db, bool completo)
{
    Verificacion v;
    try {
        const Rows r =
            db.query(completo ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check"));
        for (const QVariantList &row : r.rows)
            v.mensajes << row.value(0).toString();
    } catch (const DbError &e) {
        v.mensajes << e.message();
    }
    v.ok = v.mensajes == QStringList{QStringLiteral("ok")};
    if (v.ok)
        return v;

    // Name the damaged tables: a table whose rows cannot all be read, and the table of an index
    // the check names.
    QSet<QString> danadas;
    Rows objetos;
    try {
        objetos =
            db.query(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table','index')"));
    } catch (const DbError &) {
        return v; // the schema itself is unreadable: nothing to name
    }
    for (int i = 0; i < objetos.size(); ++i) {
        if (objetos.value(i, QStringLiteral("type")).toString() != QLatin1String("table"))
            continue;
        const QString t = objetos.value(i, QStringLiteral("name")).toString();
        if (t.startsWith(QLatin1String("sqlite_")))
            continue;
        try {
            Stmt s(db, QStringLiteral("SELECT * FROM ") + quoteId(t));
            const int n = s.columnCount();
            while (s.next())
                for (int c = 0; c < n; ++c)
                    s.value(c);
        } catch (const DbError &) {
            danadas.insert(t);
        }
    }
    static const QRegularExpression reIndice(QStringLiteral("index (\\S+)"));
    for (const QString &m : std::as_const(v.mensajes)) {
        const QRegularExpressionMatch mt = reIndice.match(m);
        if (!mt.hasMatch())
            continue;
        for (int i = 0; i < objetos.size(); ++i)
            if (objetos.value(i, QStringLiteral("name")).toString() == mt.captured(1))
                danadas.insert(objetos.value(i, QStringLiteral("tbl_name")).toString());
    }
    v.tablas = QStringList(danadas.begin(), danadas.end());
    v.tablas.sort(Qt::CaseInsensitive);
    return v;
}

Verificacion verificarArchivo(const QString &path, const QByteArray &key, bool completo)
{
    Db db;
    try {
        db.open(path, key);
    } catch (const DbError &e) {
        // A file that cannot be reached (permissions, a failing disk) is not a damaged one.
        if (e.codigo() == SQLITE_CANTOPEN || e.codigo() == SQLITE_PERM || e.codigo() == SQLITE_IOERR ||
            e.codigo() == SQLITE_READONLY)
            throw;
        Verificacion v;
        v.ok = false;
        v.mensajes << e.message();
        return v;
    }
    return verificarBase(db, completo);
}

void copiarBase(const QString &origen, const QString &destino, const QByteArray &key)
{
    QFile::remove(destino);
    Db src, dst;
    src.open(origen, key);
    dst.open(destino, key);
    sqlite3_backup *b = sqlite3_backup_init(dst.handle(), "main", src.handle(), "main");
    if (!b)
        dst.raise();
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errstr(rc));
        dst.close();
        QFile::remove(destino);
        // A full disk is named by the copy's folder; other failures by the file copied.
        throw DbError::delMotor(rc, msg, (rc & 0xff) == SQLITE_FULL ? destino : origen);
    }
}

Respaldo::Respaldo(AppContext &ctx) : ctx_(ctx) {}

QString Respaldo::rutaBase() const { return ctx_.folders.adodb + kBase; }

void Respaldo::paso(const QString &nombre)
{
    if (puntoControl)
        puntoControl(nombre);
}

FileDialog Respaldo::dlgSave()
{
    FileDialog d;
    d.title = QStringLiteral("Guardar copia de seguridad");
    d.fileName = QStringLiteral("Copia de seguridad Tolvex");
    d.defaultExt = QStringLiteral("tolvex");
    d.filter = QStringLiteral("Copia de seguridad Tolvex (*.tolvex)|*.tolvex");
    return d;
}

FileDialog Respaldo::dlgOpen()
{
    FileDialog d;
    d.title = QStringLiteral("Recuperar copia de seguridad");
    d.filter = QStringLiteral("Copia de seguridad Tolvex (*.tolvex)|*.tolvex");
    d.defaultExt = QStringLiteral("tolvex");
    return d;
}

void Respaldo::tomarRespaldo(bool obligatorio)
{
    const QString archivo = archivoBloqueoRespaldo(ctx_.folders.datos);
    switch (respaldo_.tomar(archivo, Bloqueo::Modo::Exclusivo)) {
    case Bloqueo::Resultado::Tomado:
        return;
    case Bloqueo::Resultado::Ocupado:
        throw Error(textos_respaldo::otroEnCurso);
    case Bloqueo::Resultado::SinArchivo:
        if (obligatorio)
            throw Error(QStringLiteral("No se puede crear el archivo de bloqueo %1. Verifique los permisos de la "
                                       "carpeta de datos.")
                            .arg(archivo));
    }
}

void Respaldo::terminar()
{
    base_.soltar();
    respaldo_.soltar();
}

QString Respaldo::textoDanos(const Verificacion &v)
{
    if (v.tablas.isEmpty())
        return QStringLiteral("La base de datos está dañada.");
    return QStringLiteral("La base de datos está dañada en las tablas: ") + v.tablas.join(QStringLiteral(", ")) +
           QLatin1Char('.');
}

QString Respaldo::preguntaCopiaDanada(const Verificacion &v)
{
    const QString danos = v.tablas.isEmpty() ? QStringLiteral("La base de datos de la copia está dañada.")
                                             : QStringLiteral("La base de datos de la copia está dañada en las "
                                                              "tablas: ") +
                                                   v.tablas.join(QStringLiteral(", ")) + QLatin1Char('.');
    return danos + QStringLiteral("\r\n¿Desea recuperarla de todos modos? La base de datos actual quedará guardada "
                                  "como tolvex4.mdb.bak.");
}

QString Respaldo::preguntaDanada(const Verificacion &v)
{
    return textoDanos(v) + QStringLiteral("\r\n¿Desea guardar la copia de seguridad de todos modos?");
}

namespace
{

// The key the file opens with among this installation's keys; the current key when none does.
QByteArray claveQueAbre(ClaveBase &claves, const QString &path)
{
    Db db;
    try {
        return claves.abrir(db, path);
    } catch (const DbError &) {
        return claves.actual();
    }
}

} // namespace

bool Respaldo::confirmarEstado()
{
    ClaveBase claves(ctx_.config, ctx_.folders);
    const Verificacion v = verificarArchivo(rutaBase(), claveQueAbre(claves, rutaBase()), false);
    verificada_ = v.ok;
    if (v.ok)
        return true;
    return ctx_.prompts->askYesNo(QStringLiteral("Atención"), preguntaDanada(v), Icon::Warning);
}

void Respaldo::guardar(const QString &destino)
{
    verificarSalida(destino);
    tomarRespaldo(false);
    const auto soltar = qScopeGuard([this] { respaldo_.soltar(); });
    ClaveBase claves(ctx_.config, ctx_.folders);
    // The archive about to be written carries the book's new key, never the old public one.
    if (verificada_ && QFile::exists(rutaBase()))
        claves.renovarSiAnterior(rutaBase());
    const QByteArray key = claveQueAbre(claves, rutaBase());
    const QFileInfo fiDest(destino);
    const QString carpeta = fiDest.absolutePath();
    // The working files live beside the target, hidden: the data disk may be full or read-only.
    const QString prefijo = QStringLiteral(".") + fiDest.fileName() + QLatin1Char('.');
    const QString copia = carpeta + QLatin1Char('/') + prefijo + QStringLiteral("mdb.parcial");
    const QString parcial = carpeta + QLatin1Char('/') + prefijo + QStringLiteral("parcial");
    struct Limpieza {
        QString a, b;
        ~Limpieza()
        {
            QFile::remove(a);
            QFile::remove(b);
        }
    } limpieza{copia, parcial};

    if (!QFile::exists(rutaBase()))
        throw Error(QStringLiteral("No existe la base de datos %1").arg(rutaBase()));
    if (!fiDest.absoluteDir().exists())
        throw Error(QStringLiteral("No se puede crear el archivo %1: la carpeta no existe.").arg(destino));
    // What a killed backup left: beside this target, and in TEMP by earlier versions.
    borrarRestos(carpeta, prefijo);
    QFile::remove(ctx_.folders.temp + QStringLiteral("tolvex4.mdb.respaldo"));
    // A consistent copy through the engine; a damaged file the engine cannot copy (the user chose
    // to keep it anyway) is taken as it stands. A full disk is no damage.
    try {
        copiarBase(rutaBase(), copia, key);
    } catch (const DbError &e) {
        QFile::remove(copia);
        if (e.codigo() == SQLITE_FULL)
            throw;
        copiarArchivo(rutaBase(), copia);
    }

    struct Entrada {
        QString nombre, ruta;
    };
    // The access tickets (TEMP/tra.ini) stay out: a restore deletes them anyway.
    QList<Entrada> entradas{{kBase, copia}};
    const QFileInfoList logs = QDir(ctx_.folders.log).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : logs)
        entradas.append({fi.fileName(), fi.absoluteFilePath()});

    {
        QFile::remove(parcial);
        int code = 0;
        Zip zip;
        zip.z = zip_open(nativo(parcial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!zip.z)
            throw Error(QStringLiteral("No se puede crear el archivo %1: %2").arg(destino, zipOpenError(code)));
        for (const Entrada &e : entradas) {
            zip_source_t *src = zip_source_file(zip.z, nativo(e.ruta).constData(), 0, 0);
            if (!src)
                throw Error(QStringLiteral("No se puede leer %1: %2").arg(e.ruta, zip.error()));
            const zip_int64_t i =
                zip_file_add(zip.z, e.nombre.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (i < 0) {
                zip_source_free(src);
                throw Error(QStringLiteral("No se puede agregar %1: %2").arg(e.nombre, zip.error()));
            }
            zip_set_file_compression(zip.z, zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
        }
        zip_register_progress_callback_with_state(zip.z, 0.01, progresoZip, nullptr, &progreso);
        if (zip_close(zip.z) != 0)
            throw Error(errorCierre(zip.z, destino));
        zip.z = nullptr;
    }

    // Read the archive back before it replaces anything: every entry whole, with its CRC.
    {
        int code = 0;
        Zip zip;
        zip.z = zip_open(nativo(parcial).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!zip.z)
            throw Error(QStringLiteral("La copia de seguridad escrita no se puede leer: %1").arg(zipOpenError(code)));
        if (zip_get_num_entries(zip.z, 0) != entradas.size())
            throw Error(QStringLiteral("La copia de seguridad escrita está incompleta."));
        for (zip_uint64_t i = 0; i < zip_uint64_t(entradas.size()); ++i) {
            const QString err = leerEntrada(zip.z, i);
            if (!err.isEmpty())
                throw Error(QStringLiteral("La copia de seguridad escrita no se puede leer: %1").arg(err));
        }
    }
    // The check of the target is repeated just before it is replaced: it may have changed meanwhile.
    verificarSalida(destino);
    renombrar(parcial, destino);
    if (progreso)
        progreso(100);
}

void Respaldo::borrarTrabajoTemp()
{
    // The restored data must not reuse the working files and tickets of the replaced data.
    for (const char *n : {"tmp.zip", "alias.pem", "resultado.xml", "tra.ini", "tra.xml", "tra.xml.cms"})
        QFile::remove(ctx_.folders.temp + QLatin1String(n));
    ctx_.ticket = Ticket();
}

bool Respaldo::recuperar(const QString &origen)
{
    rechazo_.clear();
    // Nothing is touched before this process is the only one at the data folder's database.
    tomarRespaldo(true);
    const QString bloqueoBase = archivoBloqueoBase(rutaBase());
    switch (base_.tomar(bloqueoBase, Bloqueo::Modo::Exclusivo)) {
    case Bloqueo::Resultado::Tomado:
        break;
    case Bloqueo::Resultado::Ocupado:
        terminar();
        throw Error(textos_respaldo::baseAbierta);
    case Bloqueo::Resultado::SinArchivo:
        terminar();
        throw Error(QStringLiteral("No se puede crear el archivo de bloqueo %1. Verifique los permisos de la "
                                   "carpeta %2.")
                        .arg(bloqueoBase, ctx_.folders.adodb));
    }
    faltaClave_ = false;
    ClaveBase claves(ctx_.config, ctx_.folders);
    const QByteArray key = QFile::exists(rutaBase()) ? claveQueAbre(claves, rutaBase()) : claves.actual();
    for (const char *n : {"tmp.zip", "cp.mdb", "tolvex4.mdb"})
        QFile::remove(ctx_.folders.temp + QLatin1String(n));
    // Extracted beside the database so that the replacement is a rename on one file system.
    const QString extraida = ctx_.folders.adodb + QStringLiteral("tolvex4.mdb.recuperar");
    // What a killed restore left (the extra name .anterior goes just before it is made again).
    QFile::remove(extraida);
    QFile::remove(rutaBase() + QStringLiteral(".bak.parcial"));
    struct Limpieza {
        QString a;
        ~Limpieza() { QFile::remove(a); }
    } limpieza{extraida};
    auto rechazar = [this](const QString &motivo) {
        rechazo_ = textos_respaldo::noRestaurable + (motivo.isEmpty() ? QString() : QStringLiteral("\r\n") + motivo);
        return false;
    };

    if (const QString motivo = motivoEntradaRechazada(origen); !motivo.isEmpty())
        return rechazar(motivo);
    if (!QFileInfo::exists(origen))
        return rechazar(QStringLiteral("No existe el archivo %1").arg(origen));
    {
        int code = 0;
        Zip zip;
        // Archives of other zip writers are accepted; every byte read is still checked by its CRC.
        zip.z = zip_open(nativo(origen).constData(), ZIP_RDONLY, &code);
        if (!zip.z)
            return rechazar(QStringLiteral("El archivo no es una copia de seguridad de Tolvex."));
        const zip_int64_t n = zip_get_num_entries(zip.z, 0);
        zip_int64_t indice = -1;
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *name = zip_get_name(zip.z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (name && baseDeEntrada(QString::fromUtf8(name)).compare(kBase, Qt::CaseInsensitive) == 0) {
                indice = i;
                break;
            }
        }
        if (indice < 0)
            return rechazar({});
        // The sizes the archive declares are weighed before anything is written: an encrypted
        // database hardly compresses, and it must fit on the data disk.
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.z, zip_uint64_t(indice), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            return rechazar(QStringLiteral("El archivo de la copia está dañado: ") + zip.error());
        constexpr zip_uint64_t kMiB = 1024 * 1024;
        if (st.size > st.comp_size * 20 + 64 * kMiB)
            return rechazar(QStringLiteral("El archivo de la copia está dañado: declara una base de datos de %1 MB, "
                                           "imposible en un archivo de %2 KB.")
                                .arg(st.size / kMiB)
                                .arg(QFileInfo(origen).size() / 1024));
        const QStorageInfo disco(ctx_.folders.adodb);
        if (disco.isValid() && disco.bytesAvailable() >= 0 && st.size > zip_uint64_t(disco.bytesAvailable()))
            throw Error(textoSinEspacio(QDir::cleanPath(ctx_.folders.adodb)));
        const int fd = ::open(nativo(extraida).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            throw Error(errorEscritura(extraida, errno));
        QString err;
        try {
            err = leerEntrada(zip.z, zip_uint64_t(indice), fd, extraida, st.size);
        } catch (...) {
            ::close(fd);
            throw;
        }
        const int errCierre = ::fsync(fd) != 0 ? errno : 0;
        ::close(fd);
        if (!err.isEmpty())
            return rechazar(QStringLiteral("El archivo de la copia está dañado: ") + err);
        if (errCierre)
            throw Error(errorEscritura(extraida, errCierre));
    }
    if (progreso)
        progreso(50);

    // The extracted file must be a sound database of this installation (or open with the recovery
    // key given) before it is trusted.
    bool adoptar = false;
    {
        Db db;
        try {
            claves.abrir(db, extraida);
        } catch (const DbError &) {
            if (claveArchivo.isEmpty()) {
                faltaClave_ = true;
                return rechazar(
                    QStringLiteral("La base de datos de la copia no se abre con la clave de esta instalación."));
            }
            try {
                db.open(extraida, claveArchivo);
            } catch (const DbError &) {
                faltaClave_ = true;
                return rechazar(
                    QStringLiteral("La clave de recuperación ingresada no abre la base de datos de la copia."));
            }
            // An office's own key (the setting) stays the key: the restored book is given it.
            if (claves.deConfiguracion())
                db.rekey(claves.actual());
            else
                adoptar = claveArchivo != ClaveBase::claveAnterior();
        }
        // A copy saved from a damaged database (the user chose to) comes back only when asked again.
        const Verificacion v = verificarBase(db, true);
        if (!v.ok && !ctx_.prompts->askYesNo(QStringLiteral("Atención"), preguntaCopiaDanada(v), Icon::Warning))
            return rechazar(QStringLiteral("La base de datos de la copia está dañada."));
        if (!db.tableExists(QStringLiteral("Titulares")))
            return rechazar(QStringLiteral("La base de datos de la copia no tiene la tabla Titulares."));
    }
    paso(QStringLiteral("extraida"));

    // tolvex4.mdb.bak: the current data, copied through the engine when it opens.
    const QString bak = rutaBase() + QStringLiteral(".bak");
    if (QFile::exists(rutaBase())) {
        const QString bakParcial = bak + QStringLiteral(".parcial");
        try {
            copiarBase(rutaBase(), bakParcial, key);
        } catch (const DbError &e) {
            QFile::remove(bakParcial);
            if (e.codigo() == SQLITE_FULL)
                throw;
            // A book the engine cannot read is kept byte for byte; a copy cut short is not left.
            try {
                copiarArchivo(rutaBase(), bakParcial);
            } catch (...) {
                QFile::remove(bakParcial);
                throw;
            }
        }
        renombrar(bakParcial, bak);
        // A second name for the previous file, so that it comes back whole if the restored one
        // does not open (the upgrade at reconnection rewrites .bak).
        const QString anterior = rutaBase() + QStringLiteral(".anterior");
        QFile::remove(anterior);
        if (::link(nativo(rutaBase()).constData(), nativo(anterior).constData()) != 0 &&
            !QFile::copy(rutaBase(), anterior))
            throw Error(QStringLiteral("No se puede copiar %1").arg(rutaBase()));
    }
    // The old file's journals belong to the old file only.
    for (const char *s : {"-journal", "-wal", "-shm"})
        QFile::remove(rutaBase() + QLatin1String(s));
    // The archive's key is saved before the book that needs it is in place; the next open makes it
    // current and keeps the previous one for the earlier book.
    if (adoptar)
        claves.guardarPendiente(claveArchivo);
    paso(QStringLiteral("reemplazo"));
    renombrar(extraida, rutaBase());
    borrarTrabajoTemp();
    if (progreso)
        progreso(100);
    return true;
}

bool Respaldo::volverAnterior()
{
    const QString anterior = rutaBase() + QStringLiteral(".anterior");
    QString fuente = anterior;
    if (!QFile::exists(fuente)) {
        // Without the extra link, the .bak copy serves.
        fuente = rutaBase() + QStringLiteral(".bak.parcial");
        QFile::remove(fuente);
        if (!QFile::copy(rutaBase() + QStringLiteral(".bak"), fuente))
            return false;
    }
    try {
        renombrar(fuente, rutaBase());
    } catch (const Error &) {
        return false;
    }
    return true;
}

void Respaldo::confirmarRecuperacion() { QFile::remove(rutaBase() + QStringLiteral(".anterior")); }

} // namespace tolvex
