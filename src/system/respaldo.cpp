#include "system/respaldo.h"

#include "base/appcontext.h"
#include "base/error.h"
#include "store/clavebase.h"
#include "store/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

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

// Reads an entry to the end (libzip checks its CRC at the end), writing it to out when given.
// Returns an empty text when sound, else the reason.
QString leerEntrada(zip_t *z, zip_uint64_t i, QFile *out)
{
    zip_file_t *f = zip_fopen_index(z, i, 0);
    if (!f)
        return QString::fromLocal8Bit(zip_strerror(z));
    QByteArray buf(1 << 16, Qt::Uninitialized);
    QString err;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf.data(), zip_uint64_t(buf.size()));
        if (n < 0) {
            err = QString::fromLocal8Bit(zip_file_strerror(f));
            break;
        }
        if (n == 0)
            break;
        if (out && out->write(buf.constData(), n) != n) {
            err = out->errorString();
            break;
        }
    }
    zip_fclose(f);
    return err;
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
        throw DbError(msg);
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

// The private key and the signing working files no longer exist (keys stay in the encrypted
// database); only the ticket file remains.
QStringList Respaldo::archivosTemp() { return {QStringLiteral("tra.ini")}; }

QString Respaldo::textoDanos(const Verificacion &v)
{
    if (v.tablas.isEmpty())
        return QStringLiteral("La base de datos está dañada.");
    return QStringLiteral("La base de datos está dañada en las tablas: ") + v.tablas.join(QStringLiteral(", ")) +
           QLatin1Char('.');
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
    ClaveBase claves(ctx_.config, ctx_.folders);
    // The archive about to be written carries the book's new key, never the old public one.
    if (verificada_ && QFile::exists(rutaBase()))
        claves.renovarSiAnterior(rutaBase());
    const QByteArray key = claveQueAbre(claves, rutaBase());
    QDir().mkpath(ctx_.folders.temp);
    const QString copia = ctx_.folders.temp + QStringLiteral("tolvex4.mdb.respaldo");
    const QFileInfo fiDest(destino);
    const QString parcial =
        fiDest.absolutePath() + QStringLiteral("/.") + fiDest.fileName() + QStringLiteral(".parcial");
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
    // A consistent copy through the engine; a damaged file the engine cannot copy (the user chose
    // to keep it anyway) is taken as it stands.
    try {
        copiarBase(rutaBase(), copia, key);
    } catch (const DbError &) {
        QFile::remove(copia);
        if (!QFile::copy(rutaBase(), copia))
            throw Error(QStringLiteral("No se puede copiar %1").arg(rutaBase()));
    }

    struct Entrada {
        QString nombre, ruta;
    };
    QList<Entrada> entradas{{kBase, copia}};
    const QFileInfoList logs = QDir(ctx_.folders.log).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : logs)
        entradas.append({fi.fileName(), fi.absoluteFilePath()});
    for (const QString &n : archivosTemp())
        if (QFileInfo(ctx_.folders.temp + n).isFile())
            entradas.append({n, ctx_.folders.temp + n});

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
            throw Error(QStringLiteral("No se puede escribir el archivo %1: %2").arg(destino, zip.error()));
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
            const QString err = leerEntrada(zip.z, i, nullptr);
            if (!err.isEmpty())
                throw Error(QStringLiteral("La copia de seguridad escrita no se puede leer: %1").arg(err));
        }
    }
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
    faltaClave_ = false;
    ClaveBase claves(ctx_.config, ctx_.folders);
    const QByteArray key = QFile::exists(rutaBase()) ? claveQueAbre(claves, rutaBase()) : claves.actual();
    for (const char *n : {"tmp.zip", "cp.mdb", "tolvex4.mdb"})
        QFile::remove(ctx_.folders.temp + QLatin1String(n));
    // Extracted beside the database so that the replacement is a rename on one file system.
    const QString extraida = ctx_.folders.adodb + QStringLiteral("tolvex4.mdb.recuperar");
    QFile::remove(extraida);
    struct Limpieza {
        QString a;
        ~Limpieza() { QFile::remove(a); }
    } limpieza{extraida};
    auto rechazar = [this](const QString &motivo) {
        rechazo_ = textos_respaldo::noRestaurable + (motivo.isEmpty() ? QString() : QStringLiteral("\r\n") + motivo);
        return false;
    };

    if (!QFileInfo(origen).isFile())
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
        QFile out(extraida);
        if (!out.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("No se puede escribir el archivo %1").arg(extraida));
        const QString err = leerEntrada(zip.z, zip_uint64_t(indice), &out);
        out.close();
        if (!err.isEmpty())
            return rechazar(QStringLiteral("El archivo de la copia está dañado: ") + err);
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
        const Verificacion v = verificarBase(db, true);
        if (!v.ok)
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
        } catch (const DbError &) {
            QFile::remove(bakParcial);
            if (!QFile::copy(rutaBase(), bakParcial))
                throw Error(QStringLiteral("No se puede copiar %1 a %2").arg(rutaBase(), bak));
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
