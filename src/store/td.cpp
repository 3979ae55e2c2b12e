/*
 * Opens, creates and upgrades the program's encrypted book file, and holds helpers for logs, file
 * deletion, the CUIT check and a few list queries. ConectarBase is the entry point. It refuses an
 * empty configured key and takes a shared lock. When there is no book, it lays one down from a
 * template, rebuilding the template from an embedded SQL script when it is missing or does not
 * open with the key. It then opens the book through ClaveBase, asks before an upgrade and backs up
 * first, and runs ActualizaBase. The open Db and its key stay in db_ and clave_ for later calls.
 */
#include "store/td.h"

#include "base/error.h"
#include "base/prompts.h"
#include "store/actualizabase.h"
#include "store/clavebase.h"
#include "version.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// Resources of a static library are registered by hand.
static void initStoreResources() { Q_INIT_RESOURCE(store); }

namespace tolvex
{

namespace
{

// Separator line of 70 dashes that frames each GuardaLog entry.
const QString kDashes(70, QLatin1Char('-'));

// False when the file cannot be written (a read-only or full LOG folder): the logs never end the
// operation they describe.
bool appendLatin1(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QString t = text;
    // Existing CRLF is first collapsed to LF so it is not doubled into CR CR LF; every LF then
    // becomes CRLF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray b = t.toLatin1();
    // A short write or a failed flush counts as failure, the same as a failed open.
    return f.write(b) == b.size() && f.flush();
}

} // namespace

void crearPlantilla(const QString &path, const QByteArray &key)
{
    if (key.isEmpty())
        throw Error(QStringLiteral("La clave de la base de datos está vacía"));
    initStoreResources();
    QFile sql(QStringLiteral(":/store/plantilla.sql"));
    if (!sql.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Falta la plantilla de la base de datos"));
    // The script runs into a .tmp file that replaces path only once complete, so a failed build
    // never leaves a half-made template at path. A .tmp left by an earlier attempt is removed
    // first.
    const QString tmp = path + QStringLiteral(".tmp");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(tmp);
    {
        // The scope closes the connection before the file is renamed.
        Db db;
        db.open(tmp, key);
        // BEGIN and COMMIT wrap the whole script, so it is stored in one transaction.
        db.execScript(QStringLiteral("BEGIN;") + QString::fromUtf8(sql.readAll()) + QStringLiteral("COMMIT;"));
    }
    // QFile::rename does not overwrite, so the old template is removed first.
    QFile::remove(path);
    if (!QFile::rename(tmp, path))
        throw Error(QStringLiteral("No se puede escribir el archivo %1").arg(path));
}

Td::Td(EntornoTd entorno) : env_(entorno) {}

QString Td::rutaBase() const { return env_.folders->adodb + QStringLiteral("tolvex4.mdb"); }
QString Td::rutaPlantilla() const { return env_.folders->adodb + QStringLiteral("cp.mdb"); }
QString Td::rutaLocalidades() const { return env_.folders->programa + QStringLiteral("localidades.mdb"); }

// Returns the cached key while the book is open. Otherwise it returns the key for creating when
// there is no book, else the key that opens it, falling back to the current key when opening
// throws DbError. The throwaway Db closes on return.
QByteArray Td::clave()
{
    if (db_.isOpen() && !clave_.isEmpty())
        return clave_;
    ClaveBase claves(*env_.config, *env_.folders);
    if (!QFile::exists(rutaBase()))
        return claves.paraCrear();
    Db db;
    try {
        return claves.abrir(db, rutaBase());
    } catch (const DbError &) {
        return claves.actual();
    }
}

// clave_ is set only when abrir returns; when it throws, the exception reaches the caller.
void Td::abrir() { clave_ = ClaveBase(*env_.config, *env_.folders).abrir(db_, rutaBase()); }

bool Td::ConectarBase()
{
    Prompts &p = **env_.prompts;
    ClaveBase claves(*env_.config, *env_.folders);
    if (claves.deConfiguracion() && claves.actual().isEmpty()) {
        // Never a database in clear: without a key nothing is created or opened.
        try {
            // The log write is guarded so a logging failure cannot keep the message from showing.
            GuardaLog(QStringLiteral("La clave de la base de datos (Database/Password) está vacía"));
        } catch (...) {
        }
        p.message(
            QStringLiteral("Error - Tolvex ADO v") + *env_.version,
            QStringLiteral("La clave de la base de datos está vacía (Database/Password). No se abre ni se crea una "
                           "base de datos sin clave, por favor verifique la configuración"),
            Icon::Error);
        return false;
    }
    // The lock is taken before the book is checked or created, so nothing below runs while the
    // lock reports Ocupado.
    if (!tomarUso())
        return false;
    try {
        if (!QFile::exists(rutaBase())) {
            // A new book gets the installation's key (made now when there is none). The template is
            // part of the installation; a missing one, or one of another key, is laid down anew.
            const QByteArray key = claves.paraCrear();
            bool plantillaSirve = false;
            // A template counts as usable only if it opens with the key. Any DbError leaves
            // plantillaSirve false, and the template is rebuilt.
            if (QFile::exists(rutaPlantilla())) {
                Db t;
                try {
                    t.open(rutaPlantilla(), key);
                    plantillaSirve = true;
                } catch (const DbError &) {
                }
            }
            if (!plantillaSirve)
                crearPlantilla(rutaPlantilla(), key);
            if (!QFile::copy(rutaPlantilla(), rutaBase()))
                throw Error(QStringLiteral("No se puede copiar %1").arg(rutaPlantilla()));
            // The new book is a copy of the template, limited to the owner's read and write.
            QFile::setPermissions(rutaBase(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        clave_ = claves.abrir(db_, rutaBase());
        // Declining the upgrade closes the book and reports no connection.
        if (!ConfirmaActualizacion()) {
            db_.close();
            return false;
        }
        // The busy cursor lasts until return, so it covers the whole upgrade.
        BusyCursor busy(p);
        ActualizaBase(db_, rutaLocalidades());
        return true;
    } catch (const std::exception &e) {
        db_.close();
        try {
            GuardaLog(QStringLiteral("Error al conectar con la base de datos %1\n%2")
                          .arg(rutaBase(), QString::fromUtf8(e.what())));
        } catch (...) {
        }
        p.message(
            QStringLiteral("Error - Tolvex ADO v") + *env_.version,
            QStringLiteral("Hay problemas para conectarse a la base de datos, por favor verifique la instalación"),
            Icon::Error);
        return false;
    }
}

bool Td::tomarUso()
{
    // A lock this Td already holds is kept, so repeated calls do not take it again.
    if (uso_.tomado())
        return true;
    // Without a lock file (a folder the user may not write) the book opens as before: no restore
    // can run there either.
    if (uso_.tomar(archivoBloqueoBase(rutaBase()), Bloqueo::Modo::Compartido) != Bloqueo::Resultado::Ocupado)
        return true;
    (*env_.prompts)
        ->message(QStringLiteral("Error - Tolvex ADO v") + *env_.version,
                  QStringLiteral("Se está recuperando una copia de seguridad sobre esta base de datos. Espere a que "
                                 "termine y vuelva a intentar."),
                  Icon::Warning);
    return false;
}

bool Td::ConfirmaActualizacion()
{
    // A file without the holders' table is no Tolvex database of any generation (an empty file,
    // another program's): a connection problem, never an upgrade that overwrites the backups.
    if (!db_.tableExists(QStringLiteral("Titulares")))
        throw DbError(QStringLiteral("%1 no es una base de datos de Tolvex").arg(rutaBase()));
    // A Titulares table that already has TitularLlavePrivada counts as current, with no question
    // and no backup.
    if (db_.hasColumn(QStringLiteral("Titulares"), QStringLiteral("TitularLlavePrivada")))
        return true;
    if (!(*env_.prompts)
             ->askYesNo(QStringLiteral("Tolvex 4 Administrador de Cartas de Porte"),
                        QStringLiteral("Se van a efectuar tareas de actualización sobre la base de datos, pueden "
                                       "tomar cierto tiempo. ¿Confirma la actualización?"),
                        Icon::Question))
        return false;
    // The template and the book are copied to .bak, replacing older .bak files since QFile::copy
    // does not overwrite. A missing source is skipped, but a failed copy throws, which stops the
    // upgrade before it starts.
    const struct {
        QString from, to;
    } copies[] = {{rutaPlantilla(), rutaPlantilla() + QStringLiteral(".bak")},
                  {rutaBase(), rutaBase() + QStringLiteral(".bak")}};
    for (const auto &c : copies) {
        if (!QFile::exists(c.from))
            continue;
        QFile::remove(c.to);
        if (!QFile::copy(c.from, c.to))
            throw Error(QStringLiteral("No se puede copiar %1 a %2").arg(c.from, c.to));
    }
    return true;
}

bool Td::esCUIT(const QString &cuit)
{
    // The first ten digits are weighted, summed and taken mod 11. For 2012345678 the sum is 148,
    // and 148 % 11 = 5, so the check digit must be 11 - 5 = 6.
    static const int weights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    // A string shorter than 11 characters throws instead of returning false. Only the first 11
    // characters are read, so any after them are ignored.
    if (cuit.size() < 11)
        throw Error(QStringLiteral("'%1' no es un CUIT de 11 dígitos").arg(cuit));
    int d[11];
    for (int i = 0; i < 11; ++i) {
        const QChar c = cuit.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw Error(QStringLiteral("'%1' no es un valor entero válido").arg(QString(c)));
        d[i] = c.unicode() - '0';
    }
    int s = 0;
    for (int i = 0; i < 10; ++i)
        s += weights[i] * d[i];
    const int r = s % 11;
    // Remainder 0 expects 0 and remainder 1 expects 9; any other remainder expects 11 minus the
    // remainder.
    const int expected = r == 0 ? 0 : (r == 1 ? 9 : 11 - r);
    return d[10] == expected;
}

// Appends to one error.log in the LOG folder, and ignores whether the write succeeded.
void Td::GuardaError(const QString &tmpCMD, const QString &resultado)
{
    QDir().mkpath(env_.folders->log);
    const QDateTime now = QDateTime::currentDateTime();
    const QString entry = QStringLiteral("Fecha: ") + now.toString(QStringLiteral("dd/MM/yyyy")) +
                          QStringLiteral(" Hora: ") + now.toString(QStringLiteral("HH:mm:ss")) +
                          QStringLiteral("\nComando   : ") + tmpCMD + QStringLiteral("\nResultado : ") + resultado +
                          QLatin1Char('\n');
    appendLatin1(env_.folders->log + QStringLiteral("error.log"), entry);
}

// Writes a framed entry to a file named by the current second. Returns that path, or an empty
// string when the file could not be written.
QString Td::GuardaLog(const QString &texto)
{
    QDir().mkpath(env_.folders->log);
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = env_.folders->log + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".txt");
    const QString body = kDashes + QStringLiteral("\nFecha: ") + now.toString(QStringLiteral("dd/MM/yyyy")) +
                         QStringLiteral(" - Hora: ") + now.toString(QStringLiteral("HH:mm:ss")) +
                         QStringLiteral("\nVersión :") + VersionPrograma() + QLatin1Char('\n') + kDashes +
                         QLatin1Char('\n') + texto + QLatin1Char('\n') + kDashes + QLatin1Char('\n');
    // Two logs in the same second go to the same file, one after the other: nothing is lost.
    return appendLatin1(path, body) ? path : QString();
}

QString Td::VersionPrograma() { return QStringLiteral(TOLVEX_VERSION); }

QString Td::GetShortName(const QString &sLongName)
{
    // An empty or absent path gives an empty string; an existing one is cut to its first 259
    // characters.
    if (sLongName.isEmpty() || !QFileInfo::exists(sLongName))
        return {};
    return sLongName.left(259);
}

void Td::BorrarArchivos(const QString &folder, const QString &mask, bool subfolders)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Directories are listed only when subfolders is set, and then only those matching mask. They
    // are deleted with their contents, while symbolic links are removed as links.
    const QFileInfoList entries =
        dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System |
                                      (subfolders ? QDir::Dirs : QDir::Filter(0)) | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(fi.absoluteFilePath());
    }
}

// Names of the two columns that archivosCP appends after the query's own columns, in this order.
QStringList Td::columnasCalculadasArchivos()
{
    return {QStringLiteral("TotalAnuladas"), QStringLiteral("Disponibles")};
}

Rows Td::archivosCP(const QString &titular, const QString &ver)
{
    // The counts come from one pass over the blanks' index grouped by file, done and state (a few
    // groups per file); the number range from two index seeks per file.
    QString sql = QStringLiteral(
        "SELECT ArchivosCP.*, TitularNombre, IFNULL(c.CantidadCP,0) AS CantidadCP, IFNULL(c.Emitidas,0) AS Emitidas, "
        "IFNULL(c.DisponiblesAnuladas,0) AS DisponiblesAnuladas, IFNULL(c.EmitidasAnuladas,0) AS EmitidasAnuladas, "
        "(SELECT MIN(CPxArchivoCP) FROM CPxArchivo WHERE CPxArchivoArchivoCPID=ArchivosCP.ArchivoCPID) AS CBDesde, "
        "(SELECT MAX(CPxArchivoCP) FROM CPxArchivo WHERE CPxArchivoArchivoCPID=ArchivosCP.ArchivoCPID) AS CBHasta, "
        "(SELECT CPxArchivoVENC FROM CPxArchivo WHERE CPxArchivoArchivoCPID=ArchivosCP.ArchivoCPID LIMIT 1) AS "
        "Vencimiento "
        "FROM ArchivosCP LEFT JOIN Titulares ON ArchivosCP.ArchivoCPTitularID = Titulares.TitularID "
        "LEFT JOIN (SELECT cid, SUM(n) AS CantidadCP, SUM(CASE WHEN p THEN n ELSE 0 END) AS Emitidas, "
        "SUM(CASE WHEN e AND NOT p THEN n ELSE 0 END) AS DisponiblesAnuladas, "
        "SUM(CASE WHEN e AND p THEN n ELSE 0 END) AS EmitidasAnuladas "
        "FROM (SELECT CPxArchivoArchivoCPID AS cid, CPxArchivoProcesada<>0 AS p, CPxArchivoEstado<>-1 AS e, COUNT(*) "
        "AS n "
        "FROM CPxArchivo %1GROUP BY CPxArchivoArchivoCPID, CPxArchivoProcesada, CPxArchivoEstado) GROUP BY cid) c "
        "ON c.cid=ArchivosCP.ArchivoCPID ");
    // Params follow the order of the ? marks in the text. The inner holder filter comes before the
    // outer WHERE, so with one holder the name is bound twice.
    Params params;
    const bool todosTitulares = titular.isEmpty() || titular == QLatin1String("Todos");
    // With one holder chosen only that holder's blanks are counted.
    if (todosTitulares) {
        sql = sql.arg(QString());
    } else {
        sql = sql.arg(
            QStringLiteral("WHERE CPxArchivoArchivoCPID IN (SELECT ArchivoCPID FROM ArchivosCP JOIN Titulares ON "
                           "ArchivoCPTitularID=TitularID WHERE TitularNombre=?) "));
        params << titular;
    }
    const bool todosVer = ver.isEmpty() || ver == QLatin1String("Todos");
    // With no filter the list is ordered by holder name and then date; with any filter it is
    // ordered by date only.
    if (todosTitulares && todosVer) {
        sql += QStringLiteral("ORDER BY TitularNombre, ArchivoCPFecha");
    } else {
        QStringList where;
        if (!todosTitulares) {
            where << QStringLiteral("TitularNombre=?");
            params << titular;
        }
        // Available blanks are CantidadCP - Emitidas - DisponiblesAnuladas. "Sin CP disponibles"
        // keeps files with none available; any other value keeps files with some.
        if (!todosVer)
            where << QStringLiteral("(IFNULL(c.CantidadCP,0)-IFNULL(c.Emitidas,0)-IFNULL(c.DisponiblesAnuladas,0))") +
                         (ver == QLatin1String("Sin CP disponibles") ? QStringLiteral("=0") : QStringLiteral(">0"));
        sql +=
            QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ArchivoCPFecha");
    }
    Rows r = db_.query(sql, params);
    // Column indexes are taken before the two names are appended. With CantidadCP 100, Emitidas
    // 30, DisponiblesAnuladas 5 and EmitidasAnuladas 2, a row gains TotalAnuladas 7 and
    // Disponibles 65.
    const int cant = r.column(QStringLiteral("CantidadCP")), emi = r.column(QStringLiteral("Emitidas")),
              da = r.column(QStringLiteral("DisponiblesAnuladas")), ea = r.column(QStringLiteral("EmitidasAnuladas"));
    r.columns << columnasCalculadasArchivos();
    for (QVariantList &row : r.rows) {
        const qlonglong c = row[cant].toLongLong(), e = row[emi].toLongLong(), d = row[da].toLongLong(),
                        x = row[ea].toLongLong();
        row << QVariant(x + d) << QVariant(c - e - d);
    }
    return r;
}

QString Td::textoTitular(const QString &column, const QVariant &value)
{
    // The certificate, signature and key columns show only whether a value is loaded, never the
    // value itself. NULL and empty text both count as missing.
    const bool empty = value.isNull() || value.toString().isEmpty();
    if (column == QLatin1String("TitularCertificadoAFIP"))
        return empty ? QStringLiteral("[Falta Certificado AFIP]") : QStringLiteral("[Certificado AFIP cargado]");
    if (column == QLatin1String("TitularFirmaDigital"))
        return empty ? QStringLiteral("[Falta Firma Digital]") : QStringLiteral("[Firma Digital cargada]");
    if (column == QLatin1String("TitularLlavePrivada"))
        return empty ? QStringLiteral("[Falta Llave Privada]") : QStringLiteral("[Llave Privada cargada]");
    return value.toString();
}

Rows Td::distancias(qint64 procedenciaId)
{
    Rows r = db_.query(QStringLiteral("SELECT * FROM Distancias WHERE DistanciaProcedenciaID=? ORDER BY DistanciaID"),
                       {procedenciaId});
    const int col = r.column(QStringLiteral("DistanciaLugarDestinoID"));
    r.columns << QStringLiteral("CLugarDestinoNombre");
    // One prepared look-up is reset and rebound for each row instead of being prepared for each
    // row.
    Stmt look(db_, QStringLiteral("SELECT LugarDestinoNombre FROM LugaresDestino WHERE LugarDestinoID=?"));
    for (QVariantList &row : r.rows) {
        QString name;
        // A NULL or unknown destination gives an empty name, so every row gains exactly one value
        // that lines up with the appended column.
        if (!row[col].isNull()) {
            look.reset();
            look.bind(1, row[col]);
            if (look.next())
                name = look.value(0).toString();
        }
        row << name;
    }
    return r;
}

} // namespace tolvex
