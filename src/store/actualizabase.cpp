/*
 * Brings an older waybill database file up to the current schema version, then hands it to the
 * upgrades of the other modules. ActualizaBase runs Upgrade::run, which reads the version stored
 * in Estado: on a match it only adds missing look-up indexes; otherwise the numbered steps run in
 * order, each in its own transaction, and most are guarded so that work already present is
 * skipped. The province and grain tables seed new columns and rows, kIndexes lists the indexes,
 * and vcpSql builds the vCP view, which includes the COT receipt only when its column and table
 * exist.
 */
#include "store/actualizabase.h"

#include "store/actualizacot.h"
#include "store/actualizacpe.h"
#include "store/actualizaenvios.h"
#include "store/db.h"
#include "store/jetddl.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace tolvex
{

namespace
{

// One province row. id is matched against ProvinciaID; afip fills ProvinciaAFIPID in step 5, and
// arba fills ProvinciaARBAID in step 33.
struct Provincia {
    int id;
    int afip;
    const char *arba;
};

// Tax agency and ISO letter codes of the template's provinces, by ProvinciaID.
const Provincia kProvincias[] = {
    {1, 1, "B"},   {2, 3, "X"},   {3, 12, "S"},  {4, 5, "E"},   {5, 4, "W"},   {6, 21, "L"},  {7, 13, "G"},
    {8, 11, "D"},  {9, 14, "T"},  {10, 18, "P"}, {11, 16, "H"}, {12, 19, "N"}, {13, 9, "A"},  {14, 7, "M"},
    {15, 10, "J"}, {16, 22, "R"}, {17, 2, "K"},  {18, 8, "F"},  {19, 6, "Y"},  {20, 20, "Q"}, {21, 23, "Z"},
    {22, 17, "U"}, {23, 24, "V"}, {24, 0, "C"},  {25, 0, "C"},
};

// One grain. Step 6 inserts nombre with afip as GranoAFIPID, and step 31 looks rows up by afip to
// fill GranoARBAID from arba.
struct Grano {
    int afip;
    const char *nombre;
    const char *arba; // nullptr when the grain has no provincial product code
};

// Grains of the first catalogue. All entries here carry an arba code, which step 31 writes to each
// matching row.
const Grano kGranos[] = {
    {1, "Lino", "120400"},
    {2, "Girasol", "120600"},
    {3, "Mani en caja", "120210"},
    {4, "Girasol Descascarado", "120600"},
    {5, "Mani para industria de seleccion", "120210"},
    {6, "Mani para industria aceitera", "120210"},
    {7, "Mani tipo confiteria", "120210"},
    {8, "Colza", "120510"},
    {9, "Colza 00 / Canola", "120510"},
    {10, "Trigo Forrajero", "100190"},
    {11, "Cebada Forrajera", "100300"},
    {12, "Cebada apta para Malteria", "100300"},
    {14, "Trigo Candeal", "100110"},
    {15, "Trigo Pan", "100110"},
    {16, "Avena", "100400"},
    {17, "Cebada Cervecera", "100300"},
    {18, "Centeno", "100200"},
    {19, "Maiz", "100590"},
    {20, "Mijo", "100820"},
    {21, "Arroz Cascara", "100610"},
    {22, "Sorgo Granifero", "100700"},
    {23, "Soja", "120100"},
    {24, "Trigo Blando", "100190"},
    {25, "Trigo Plata", "100190"},
    {26, "Maiz Flynt o Plata", "100590"},
    {27, "Maiz Pisingallo", "100590"},
    {28, "Triticale", "100890"},
    {30, "Alpiste", "100830"},
    {31, "Algodon", "120720"},
    {32, "Cartamo", "120760"},
    {33, "Poroto Blanco Natural Oval y Alubia", "120100"},
    {34, "Poroto Distinto del Blanco Oval y Alubia", "120100"},
    {35, "Arroz", "100610"},
    {46, "Lenteja", "071340"},
    {47, "Arveja", "070810"},
    {48, "Poroto Blanco Seleccionado Oval y Alubia", "120100"},
    {49, "Otras Legumbres", "071339"},
    {50, "Otros Granos", "100890"},
    {59, "Garbanzo", "071320"},
};

// Grains added by step 34, each one only when no row with its afip exists yet. Step 31 walks only
// kGranos, so these rows keep GranoARBAID NULL.
const Grano kGranosNuevos[] = {
    {60, "Amaranto (Amaranthus caudatus)", nullptr},
    {61, "Amapola (Papaver rhoeas)", nullptr},
    {62, "Chía (Salvia Hispanica)", nullptr},
    {63, "Coriandro (Coriandrum sativum)", nullptr},
    {64, "Habas (Vicia faba)", nullptr},
    {65, "Lupines (Lupinus mutabilis)", nullptr},
    {66, "Lupino (Lupinus albus)", nullptr},
    {67, "Maíz blanco (Zea maiz)", nullptr},
    {68, "Mostaza Marrón (Brassica juncea)", nullptr},
    {69, "Mostaza Negra ( Brassica nigra)", nullptr},
    {70, "Mostaza Blanca ( Sinapis alba)", nullptr},
    {71, "Poroto Colorado (Phaseolus vulgaris)", nullptr},
    {72, "Poroto Cranberry (Phaseolus vulgaris cranberry)", nullptr},
    {73, "Poroto Manteca  (Phaseolus lunatus)", nullptr},
    {74, "Poroto Mung (Vigna radiata)", nullptr},
    {75, "Poroto Negro (Phaseolus vulgaris)", nullptr},
    {76, "Poroto Pallar (Phaseolus coccineus L)", nullptr},
    {77, "Quinoa (Chenopodium Quinoa Willd)", nullptr},
    {78, "Sésamo (Sesamum indicum)", nullptr},
    {79, "Sorgo Azucarado (Sorgum bicolor)", nullptr},
    {80, "Trigo Sarraceno (Fagopyrum Esculentum)", nullptr},
    {81, "Avena Amarilla (Avena Byzantina)", nullptr},
};

// Look-up indexes for large books of waybills.
const char *const kIndexes[][2] = {
    // Covers the main window's counts, number range and expiry without reading the blanks.
    {"ixCPxArchivoArchivo", "CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoProcesada, CPxArchivoEstado, "
                            "CPxArchivoCP, CPxArchivoVENC)"},
    {"ixCPxArchivoNumeros", "CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP)"},
    {"ixCPxArchivoCEE", "CPxArchivo (CPxArchivoCEE)"},
    {"ixCPxArchivoCP", "CPxArchivo (CPxArchivoCP)"},
    // The blank's columns the waybill picker joins, without reading the rows' pictures.
    {"ixCPxArchivoReporte", "CPxArchivo (CPxArchivoID, CPxArchivoEstado, CPxArchivoNombre1)"},
    // The blank's columns of the issued-waybill list: its filters' value lists read no blank row.
    {"ixCPxArchivoLista", "CPxArchivo (CPxArchivoID, CPxArchivoEstado, CPxArchivoCEE, CPxArchivoVENC)"},
    {"ixArchivosCPTitular", "ArchivosCP (ArchivoCPTitularID)"},
    {"ixCPArchivo", "CP (CPArchivoID)"},
    {"ixCPTitular", "CP (CPTitularID)"},
    {"ixCPNumero", "CP (CPNumero)"},
    {"ixTitularesNombre", "Titulares (TitularNombre)"},
    {"ixTitularesCUIT", "Titulares (TitularCUIT)"},
    {"ixLocalidadesProvincia", "Localidades (LocalidadProvinciaID, LocalidadNombre)"},
    {"ixGranosAFIP", "Granos (GranoAFIPID)"},
    {"ixDistancias", "Distancias (DistanciaProcedenciaID, DistanciaLugarDestinoID)"},
    {"ixIntermediariosNombre", "Intermediarios (IntermediarioNombre)"},
    {"ixRemitentesNombre", "RemitentesComerciales (RemitenteNombre)"},
    {"ixCorredoresNombre", "Corredores (CorredorNombre)"},
    {"ixMercadosNombre", "Mercados (MercadoNombre)"},
    {"ixRepresentantesNombre", "Representantes (RepresentanteNombre)"},
    {"ixDestinatariosNombre", "Destinatarios (DestinatarioNombre)"},
    {"ixDestinosNombre", "Destinos (DestinoNombre)"},
    {"ixIntermediariosFletesNombre", "IntermediariosFletes (IntermediarioFleteNombre)"},
    {"ixTransportistasNombre", "Transportistas (TransportistaNombre)"},
    {"ixChoferesNombre", "Choferes (ChoferNombre)"},
    {"ixPagadoresNombre", "Pagadores (PagadorNombre)"},
    {"ixProcedenciasDireccion", "Procedencias (ProcedenciaDireccion)"},
    {"ixLugaresDestinoNombre", "LugaresDestino (LugarDestinoNombre)"},
    {"ixRegistroCOTCP", "RegistroCOT (RegistroCOTCPID)"},
};

// Runs the schema upgrade on one open file. It borrows the Db for its lifetime and keeps the path
// of the companion localities file that step 7 reads.
class Upgrade
{
  public:
    Upgrade(Db &db, const QString &localidades) : db_(db), localidades_(localidades) {}
    void run();

  private:
    // These probes read the live schema, so each step's guard sees the columns added by earlier
    // steps in the same run.
    bool has(const char *table, const char *column)
    {
        return db_.hasColumn(QLatin1String(table), QLatin1String(column));
    }
    bool table(const char *name) { return db_.tableExists(QLatin1String(name)); }
    // Table and column names are spliced into the SQL text, so they come only from the literals in
    // this file. The jetType text is passed through sqliteType before it lands in the statement.
    void add(const char *table, const char *column, const char *jetType)
    {
        db_.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                     .arg(QLatin1String(table), QLatin1String(column), sqliteType(QLatin1String(jetType))));
    }
    // Makes single-column steps repeatable: a rerun after an interruption finds the column and
    // does nothing.
    void addIfMissing(const char *table, const char *column, const char *jetType)
    {
        if (!has(table, column))
            add(table, column, jetType);
    }
    // Each comma-separated definition is split at its first space. The text before the space is
    // the column name, and the rest, such as COUNTER PRIMARY KEY, goes through sqliteType; for
    // example, "DistanciaKm LONG" becomes "DistanciaKm " plus the translation of LONG. Types must
    // hold no comma, since the list is cut at every comma.
    void create(const char *name, const char *columns) // columns as "Name JETTYPE, ..."
    {
        QStringList defs;
        for (const QString &c : QString::fromLatin1(columns).split(QLatin1Char(','))) {
            const QString t = c.trimmed();
            const int sp = t.indexOf(QLatin1Char(' '));
            defs << t.left(sp) + QLatin1Char(' ') + sqliteType(t.mid(sp + 1));
        }
        db_.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(name), defs.join(QStringLiteral(", "))));
    }
    // One step: runs in its own transaction so it is either whole or absent.
    template <typename F> void step(F f)
    {
        // If f throws, commit is never reached and the exception goes on to the caller, which
        // stops every later step of run.
        Transaction t(db_);
        f();
        t.commit();
    }
    void widenPlates();
    void recreateVcp();
    void createIndexes();

    // Borrowed reference: the Db must outlive the Upgrade.
    Db &db_;
    QString localidades_;
};

void Upgrade::run()
{
    // 1
    Rows estado = db_.query(QStringLiteral("SELECT EstadoVersion FROM Estado"));
    // A file with no Estado row counts as old and takes the full path. The version is compared as
    // text with kVersionEsquema.
    if (!estado.isEmpty() && estado.rows[0][0].toString() == QLatin1String(kVersionEsquema)) {
        // A file already at this version may predate an index added later: the index step is
        // cheap and safe to repeat, so it runs on every open (each index is created whole or not).
        createIndexes();
        return;
    }

    // The whole group is guarded by its first column, so the six columns are added together or not
    // at all.
    step([&] { // 2
        if (!has("CPxArchivo", "CPxArchivoCP")) {
            add("CPxArchivo", "CPxArchivoCP", "TEXT(20)");
            add("CPxArchivo", "CPxArchivoCEE", "TEXT(20)");
            add("CPxArchivo", "CPxArchivoVENC", "TEXT(15)");
            add("CPxArchivo", "CPxArchivoObservaciones", "TEXT(200)");
            add("CPxArchivo", "CPxArchivoImgCP", "LONGBINARY");
            add("CPxArchivo", "CPxArchivoImgCEE", "LONGBINARY");
        }
    });
    step([&] { addIfMissing("CP", "CPTarifaReferencia", "DOUBLE"); }); // 3
    step([&] {                                                         // 4
        // The UPDATE seeds the new name and serial from data already present. The serial drops the
        // dashes, so a CUIT of 20-12345678-9 gives 20123456789.
        if (!has("Titulares", "TitularLlavePrivada")) {
            add("Titulares", "TitularLlavePrivada", "MEMO");
            add("Titulares", "TitularCertificadoAFIP", "MEMO");
            add("Titulares", "TitularFirmaDigital", "MEMO");
            add("Titulares", "TitularCN", "TEXT(130)");
            add("Titulares", "TitularSerial", "TEXT(11)");
            db_.exec(QStringLiteral(
                "UPDATE Titulares SET TitularCN=TitularNombre, TitularSerial=replace(TitularCUIT,'-','')"));
        }
    });
    step([&] { // 5
        // Adds the province code column and inserts one more province with code 0, then fills the
        // codes and remaps the localities.
        if (!has("Provincias", "ProvinciaAFIPID")) {
            add("Provincias", "ProvinciaAFIPID", "LONG");
            db_.exec(QStringLiteral("INSERT INTO Provincias (ProvinciaNombre, ProvinciaAFIPID) VALUES (?, 0)"),
                     {QStringLiteral("CIUDAD AUTONOMA DE BUENOS AIRES")});
            // Only IDs up to 23 are updated here; entries 24 and 25 are used by step 33 alone.
            for (const Provincia &p : kProvincias)
                if (p.id <= 23)
                    db_.exec(QStringLiteral("UPDATE Provincias SET ProvinciaAFIPID=? WHERE ProvinciaID=?"),
                             {p.afip, p.id});
            // Rewrites each locality's province reference from ProvinciaID to that province's
            // ProvinciaAFIPID. The EXISTS clause leaves localities whose province row is absent
            // untouched instead of setting them to NULL.
            db_.exec(QStringLiteral(
                "UPDATE Localidades SET LocalidadProvinciaID=(SELECT ProvinciaAFIPID FROM Provincias "
                "WHERE ProvinciaID=Localidades.LocalidadProvinciaID) "
                "WHERE EXISTS (SELECT 1 FROM Provincias WHERE ProvinciaID=Localidades.LocalidadProvinciaID)"));
        }
    });
    step([&] { // 6
        // The catalogue rows are inserted as soon as the code column exists. GranoOcultar is added
        // afterwards, so these rows start with it NULL.
        if (!has("Granos", "GranoAFIPID")) {
            add("Granos", "GranoAFIPID", "LONG");
            for (const Grano &g : kGranos)
                db_.exec(QStringLiteral("INSERT INTO Granos (GranoNombre,GranoAFIPID) VALUES (?,?)"),
                         {QString::fromUtf8(g.nombre), g.afip});
            add("Granos", "GranoOcultar", "YESNO");
        }
    });
    // The guard and the file check sit outside any transaction. A missing companion file throws
    // DbError before this step changes anything, while the steps before it stay committed.
    if (!has("Localidades", "LocalidadAFIPID")) { // 7
        if (!QFile::exists(localidades_))
            throw DbError(QStringLiteral("No se encuentra el archivo %1").arg(localidades_));
        // The companion list belongs to the installation: it is read through a connection of its
        // own that never asks for a write lock, so a user who cannot write it still upgrades.
        Db loc;
        loc.openReadOnly(localidades_);
        step([&] {
            add("Localidades", "LocalidadAFIPID", "LONG");
            Stmt in(db_,
                    QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID, LocalidadAFIPID) "
                                   "VALUES (?,?,?)"));
            Stmt rd(loc,
                    QStringLiteral("SELECT LocalidadNombre, LocalidadProvinciaID, LocalidadAFIPID FROM Localidades"));
            // One prepared insert is reused for every source row: the row's three values are
            // bound, next runs the insert, and reset readies it for the following row. The whole
            // import is a single transaction.
            while (rd.next()) {
                // bind counts parameters from 1 while value counts columns from 0, hence i + 1.
                for (int i = 0; i < 3; ++i)
                    in.bind(i + 1, rd.value(i));
                in.next();
                in.reset();
            }
        });
    }
    step([&] { // 8
        if (!has("CP", "CPCTGFechaEmision")) {
            add("CP", "CPCTGFechaEmision", "TEXT(19)");
            add("CP", "CPCTGFechaVigenciaDesde", "TEXT(10)");
            add("CP", "CPCTGFechaVigenciaHasta", "TEXT(10)");
        }
    });
    step([&] { // 9
        if (!table("Distancias"))
            create("Distancias", "DistanciaID COUNTER PRIMARY KEY, DistanciaDescripcion TEXT(50), "
                                 "DistanciaProcedenciaID LONG, DistanciaLugarDestinoID LONG, DistanciaKm LONG, "
                                 "DistanciaObservaciones TEXT(255)");
    });
    step([&] { addIfMissing("Estado", "EstadoDistancias", "YESNO"); }); // 10
    step([&] {                                                          // 11
        if (!has("Titulares", "TitularMD5")) {
            add("Titulares", "TitularMD5", "MEMO");
            add("Titulares", "TitularCSR", "MEMO");
        }
    });
    step([&] { // 12
        if (!has("CP", "CPCupoStaFeFecha")) {
            add("CP", "CPCupoStaFeFecha", "DATE");
            add("CP", "CPCupoStaFeNumero", "TEXT(20)");
        }
    });
    // This step runs on every full upgrade, with no guard, and rebuilds the serial from fixed
    // positions of a dashed CUIT. For 20-12345678-9, characters 1-2, 4-11 and the last give
    // 20123456789, so a rerun writes the same value.
    step([&] { // 13
        db_.exec(
            QStringLiteral("UPDATE Titulares SET "
                           "TitularSerial=substr(TitularCUIT,1,2)||substr(TitularCUIT,4,8)||substr(TitularCUIT,-1,1)"));
    });
    step([&] { addIfMissing("Titulares", "TitularLeyenda", "TEXT(110)"); });      // 14
    // widenPlates returns at once when the plate column is not six wide, so after the first
    // rebuild this step does nothing.
    step([&] { widenPlates(); });                                                 // 15
    step([&] { addIfMissing("Titulares", "TitularImagenFirma", "LONGBINARY"); }); // 16
    step([&] { addIfMissing("Titulares", "TitularDN", "TEXT(255)"); });           // 17
    step([&] {                                                                    // 18
        // Inside the guard each add is conditional, so a file that already has the signature image
        // or DNI column, but not the clarification, still gets what it lacks. Step 24 adds the DNI
        // column for files this guard skipped.
        if (!has("Titulares", "TitularDDJJAclaracion")) {
            addIfMissing("Titulares", "TitularDDJJImagenFirma", "LONGBINARY");
            addIfMissing("Titulares", "TitularDDJJAclaracion", "TEXT(50)");
            addIfMissing("Titulares", "TitularDDJJDNI", "TEXT(10)");
        }
    });
    step([&] { addIfMissing("Procedencias", "ProcedenciaRENSPA", "TEXT(20)"); }); // 19
    step([&] {                                                                    // 20
        if (!table("Mercados"))
            create("Mercados", "MercadoID COUNTER PRIMARY KEY, MercadoNombre TEXT(50), MercadoCUIT TEXT(13)");
    });
    step([&] { // 21
        if (!table("IntermediariosFletes"))
            create("IntermediariosFletes",
                   "IntermediarioFleteID COUNTER PRIMARY KEY, IntermediarioFleteNombre TEXT(50), "
                   "IntermediarioFleteCUIT TEXT(13)");
    });
    step([&] { addIfMissing("ArchivosCP", "ArchivoCPModelo", "TEXT(6)"); }); // 22
    step([&] {                                                               // 23
        if (!has("CP", "CPMercadoID")) {
            add("CP", "CPMercadoID", "LONG");
            add("CP", "CPCorredorVendedorID", "LONG");
            add("CP", "CPIntermediarioFleteID", "LONG");
        }
    });
    step([&] { addIfMissing("Titulares", "TitularDDJJDNI", "TEXT(10)"); }); // 24
    step([&] {                                                              // 25
        // Adds copies of names onto each waybill row, which vCP then reads directly. The step runs
        // only when the first of these columns is missing.
        if (!has("CP", "CPProcedenciaLocalidad")) {
            add("CP", "CPProcedenciaLocalidad", "TEXT(50)");
            add("CP", "CPProcedenciaProvincia", "TEXT(50)");
            add("CP", "CPLugarDestinoLocalidad", "TEXT(50)");
            add("CP", "CPLugarDestinoProvincia", "TEXT(50)");
            add("CP", "CPTitularNombre", "TEXT(120)");
            add("CP", "CPTitularCUIT", "TEXT(13)");
            add("CP", "CPGranoNombre", "TEXT(50)");
            // Copies for the waybills already issued; only rows whose joins match change.
            const QString proc = QStringLiteral(
                "FROM Procedencias JOIN Localidades ON Procedencias.ProcedenciaLocalidadID=Localidades.LocalidadID "
                "WHERE Procedencias.ProcedenciaID=CP.CPProcedenciaID");
            // The province lookups join on LocalidadProvinciaID=ProvinciaAFIPID, which relies on
            // step 5 having rewritten locality province references to those codes.
            const QString procProv = QStringLiteral(
                "FROM Procedencias JOIN Localidades ON Procedencias.ProcedenciaLocalidadID=Localidades.LocalidadID "
                "JOIN Provincias ON Localidades.LocalidadProvinciaID=Provincias.ProvinciaAFIPID "
                "WHERE Procedencias.ProcedenciaID=CP.CPProcedenciaID");
            const QString dest = QStringLiteral("FROM LugaresDestino JOIN Localidades ON "
                                                "LugaresDestino.LugarDestinoLocalidadID=Localidades.LocalidadID "
                                                "WHERE LugaresDestino.LugarDestinoID=CP.CPLugarDestinoID");
            const QString destProv =
                QStringLiteral("FROM LugaresDestino JOIN Localidades ON "
                               "LugaresDestino.LugarDestinoLocalidadID=Localidades.LocalidadID "
                               "JOIN Provincias ON Localidades.LocalidadProvinciaID=Provincias.ProvinciaAFIPID "
                               "WHERE LugaresDestino.LugarDestinoID=CP.CPLugarDestinoID");
            const QString tit = QStringLiteral("FROM Titulares WHERE Titulares.TitularID=CP.CPTitularID");
            const QString gra = QStringLiteral("FROM Granos WHERE Granos.GranoID=CP.CPGranoID");
            // from refers to one of the local strings above, which outlive the loop.
            const struct {
                const char *column;
                const char *value;
                const QString &from;
            } copies[] = {
                {"CPProcedenciaLocalidad", "Localidades.LocalidadNombre", proc},
                {"CPProcedenciaProvincia", "Provincias.ProvinciaNombre", procProv},
                {"CPLugarDestinoLocalidad", "Localidades.LocalidadNombre", dest},
                {"CPLugarDestinoProvincia", "Provincias.ProvinciaNombre", destProv},
                {"CPTitularNombre", "Titulares.TitularNombre", tit},
                {"CPTitularCUIT", "Titulares.TitularCUIT", tit},
                {"CPGranoNombre", "Granos.GranoNombre", gra},
            };
            // Each copy becomes UPDATE CP SET column=(SELECT value FROM ... LIMIT 1) WHERE EXISTS
            // (SELECT 1 FROM ...). %3 appears twice and arg fills both places, and LIMIT 1 keeps
            // the subquery to one value when a join matches several rows.
            for (const auto &c : copies)
                db_.exec(QStringLiteral("UPDATE CP SET %1=(SELECT %2 %3 LIMIT 1) WHERE EXISTS (SELECT 1 %3)")
                             .arg(QLatin1String(c.column), QLatin1String(c.value), c.from));
        }
    });
    // Builds vCP for the file as it now stands, restoring the view that step 15 may have dropped.
    // With no CPCOTID yet, the view lacks the COT receipt.
    step([&] { recreateVcp(); });                                                       // 26
    step([&] { addIfMissing("CPxArchivo", "CPxArchivoEstablecimiento", "TEXT(10)"); }); // 27
    step([&] { addIfMissing("Titulares", "TitularCOTARBAClave", "TEXT(50)"); });        // 28
    step([&] {                                                                          // 29
        if (!table("RegistroCOT"))
            create("RegistroCOT",
                   "RegistroCOTID COUNTER PRIMARY KEY, RegistroCOTCPID LONG, RegistroCOTNombreArchivo TEXT(50), "
                   "RegistroCOTArchivo MEMO, RegistroCOTComprobante LONG, RegistroCOTHash TEXT(40), "
                   "RegistroCOTXMLRespuesta MEMO");
    });
    step([&] { // 30
        // Once the COT column exists, the view is rebuilt so that it joins RegistroCOT, which step
        // 29 has just ensured.
        if (!has("CP", "CPCOTID")) {
            add("CP", "CPCOTID", "LONG");
            recreateVcp();
        }
    });
    step([&] { // 31
        // Codes are matched by GranoAFIPID, so any row whose code matches an entry gets its ARBA
        // code. Rows with no matching entry stay NULL.
        if (!has("Granos", "GranoARBAID")) {
            add("Granos", "GranoARBAID", "TEXT(6)");
            for (const Grano &g : kGranos)
                db_.exec(QStringLiteral("UPDATE Granos SET GranoARBAID=? WHERE GranoAFIPID=?"),
                         {QString::fromLatin1(g.arba), g.afip});
        }
    });
    step([&] { // 32
        addIfMissing("Procedencias", "ProcedenciaCP", "TEXT(10)");
        addIfMissing("LugaresDestino", "LugarDestinoCP", "TEXT(10)");
    });
    step([&] { // 33
        // Rows are updated by ProvinciaID: entries 24 and 25 change a row only if a province with
        // that ID exists.
        if (!has("Provincias", "ProvinciaARBAID")) {
            add("Provincias", "ProvinciaARBAID", "TEXT(1)");
            for (const Provincia &p : kProvincias)
                db_.exec(QStringLiteral("UPDATE Provincias SET ProvinciaARBAID=? WHERE ProvinciaID=?"),
                         {QString::fromLatin1(p.arba), p.id});
        }
    });
    step([&] { // 34
        // Each grain is checked on its own, so a rerun, or a file that already holds some of them,
        // gets only the missing ones and no duplicate codes.
        for (const Grano &g : kGranosNuevos)
            if (db_.query(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoAFIPID=?"), {g.afip}).isEmpty())
                db_.exec(QStringLiteral("INSERT INTO Granos (GranoAFIPID,GranoNombre) VALUES (?,?)"),
                         {g.afip, QString::fromUtf8(g.nombre)});
    });
    step([&] { // 35
        // A one-row table whose row has ID -1 and the label [Agregar...]. The table and its row
        // are created together, and only once.
        if (!table("Agregar")) {
            create("Agregar", "ID LONG PRIMARY KEY, Nombre TEXT(50)");
            db_.exec(QStringLiteral("INSERT INTO Agregar (ID,Nombre) VALUES (-1,?)"), {QStringLiteral("[Agregar...]")});
        }
    });
    step([&] { // the holders' two print attributes
        addIfMissing("Titulares", "TitularDobleAltura", "YESNO");
        addIfMissing("Titulares", "TitularNombreLargo", "YESNO");
    });
    // Runs inside a transaction here, unlike the fast path, where createIndexes runs on its own.
    step([&] { createIndexes(); }); // look-up indexes for large books of waybills
    step([&] {                      // 36: the state table keeps exactly one row
        const int n = db_.scalar(QStringLiteral("SELECT count(*) FROM Estado")).toInt();
        if (n == 0)
            db_.exec(QStringLiteral("INSERT INTO Estado (EstadoVersion, EstadoTitular, EstadoVer) VALUES (?, ?, ?)"),
                     {QLatin1String(kVersionEsquema), QStringLiteral("Todos"), QStringLiteral("Todos")});
        else if (n > 1)
            db_.exec(QStringLiteral("DELETE FROM Estado WHERE rowid <> (SELECT min(rowid) FROM Estado)"));
        // The UPDATE covers the row just inserted or kept, so the single row always ends at
        // kVersionEsquema.
        db_.exec(QStringLiteral("UPDATE Estado SET EstadoVersion=?"), {QLatin1String(kVersionEsquema)});
    });
}

// Creates the look-up indexes the file lacks; one read of the schema when none is missing.
void Upgrade::createIndexes()
{
    // Index names are gathered in lower case because SQLite names are case-insensitive, so an
    // index spelled with a different case still counts as present.
    QSet<QString> present;
    for (const auto &row : db_.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'")).rows)
        present.insert(row.value(0).toString().toLower());
    // When every listed index is present, this loop issues no statement; each missing index is
    // created by its own CREATE INDEX.
    for (const auto &ix : kIndexes)
        if (!present.contains(QString::fromLatin1(ix[0]).toLower()))
            db_.exec(
                QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(QLatin1String(ix[0]), QLatin1String(ix[1])));
}

// Plates of older files were six characters wide. The engine cannot change a column's declared
// type in place, so the table is rebuilt with the same columns and rows.
void Upgrade::widenPlates()
{
    // Six is the old width. Any other width, including ten after a rebuild, leaves the table as it
    // is.
    if (textWidth(db_.columnType(QStringLiteral("CP"), QStringLiteral("CPCamionID"))) != 6)
        return;
    // The table's own CREATE statement is reused, so the copy keeps every column, each constraint
    // and the column order that the SELECT * below relies on.
    QString sql =
        db_.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='CP'")).toString();
    // head renames only the leading CREATE TABLE, with the name quoted or not, to CP_nuevo.
    static const QRegularExpression head(QStringLiteral("^CREATE TABLE\\s+\"?CP\"?\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    // camion turns CPCamionID TEXT(6) and CPAcopladoID TEXT(6) into TEXT(10) and keeps the column
    // name through \1.
    static const QRegularExpression camion(QStringLiteral("\\b(CPCamionID|CPAcopladoID)\\s+TEXT\\s*\\(\\s*6\\s*\\)"),
                                           QRegularExpression::CaseInsensitiveOption);
    sql.replace(head, QStringLiteral("CREATE TABLE CP_nuevo ("));
    sql.replace(camion, QStringLiteral("\\1 TEXT(10)"));
    // The AUTOINCREMENT counter is read before the drop. Dropping CP deletes its sqlite_sequence
    // row, and the copy's counter reaches only the largest ID copied, so IDs above it that were
    // used and then deleted could be handed out again.
    const QVariant seq = db_.tableExists(QStringLiteral("sqlite_sequence"))
                             ? db_.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='CP'"))
                             : QVariant();
    db_.exec(QStringLiteral("DROP VIEW IF EXISTS vCP")); // recreated by the next step
    db_.exec(sql);
    // Both tables have the same columns in the same order, so SELECT * copies the rows
    // positionally.
    db_.exec(QStringLiteral("INSERT INTO CP_nuevo SELECT * FROM CP"));
    db_.exec(QStringLiteral("DROP TABLE CP"));
    db_.exec(QStringLiteral("ALTER TABLE CP_nuevo RENAME TO CP"));
    // max keeps whichever counter is larger. The UPDATE changes nothing when no counter row for CP
    // exists.
    if (seq.isValid() && !seq.isNull())
        db_.exec(QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?) WHERE name='CP'"), {seq});
}

// The view follows the file: with the COT column present it carries the COT receipt too.
void Upgrade::recreateVcp()
{
    // Dropped first because CREATE VIEW fails on a name that already exists.
    db_.exec(QStringLiteral("DROP VIEW IF EXISTS vCP"));
    // The receipt column is asked for only when both CPCOTID and RegistroCOT exist, since the
    // view's extra join needs both.
    db_.exec(vcpSql(has("CP", "CPCOTID") && table("RegistroCOT")));
}

} // namespace

// Builds the CREATE VIEW text for vCP, one row per waybill. Every lookup is a LEFT JOIN, so a
// waybill with a missing or dangling reference still appears, with NULLs in those columns.
// Corredores is joined twice, the second time as Corredores_1 for CPCorredorVendedorID. conCOT
// adds the receipt column and its join together, since each needs the other.
QString vcpSql(bool conCOT)
{
    // The status CASE maps 0, 1 and 2 and sends any other value, NULL included, to Emitida. A
    // CPCalidad other than 1, NULL included, reads Condicional.
    QString sql = QStringLiteral(
        "CREATE VIEW vCP AS SELECT CP.CPID, CP.CPNumero, CP.CPFechaCarga, CP.CPCTG AS CTG, CP.CPTitularNombre AS "
        "Titular, "
        "CP.CPCosecha AS \"Campaña\", CP.CPGranoNombre AS \"Grano/Especie\", Tipos.TipoNombre AS Tipo, "
        "CP.CPContrato AS Contrato, Procedencias.ProcedenciaDireccion AS Procedencia, "
        "CP.CPProcedenciaLocalidad AS \"Procedencia Localidad\", CP.CPProcedenciaProvincia AS \"Procedencia "
        "Provincia\", "
        "LugaresDestino.LugarDestinoNombre AS \"Lugar de destino\", CP.CPLugarDestinoLocalidad AS \"Lugar de destino "
        "Localidad\", "
        "CP.CPLugarDestinoProvincia AS \"Lugar de destino Provincia\", "
        "CASE WHEN CP.CPPesadaDestino THEN 'Sí' ELSE 'No' END AS \"Carga pesada en destino\", "
        "CASE WHEN CP.CPCalidad=1 THEN 'Conforme' ELSE 'Condicional' END AS \"Declaración de calidad\", "
        "CP.CPKgEstimado AS \"Kgs estimados\", CP.CPBruto AS \"Peso Bruto kg\", CP.CPTara AS \"Peso Tara kg\", "
        "CP.CPNeto AS \"Peso neto kg\", CP.CPKm AS \"Km a recorrer\", CP.CPFletePagado AS \"Flete pagado\", "
        "CP.CPFletePagar AS \"Flete a pagar\", CP.CPCamionID AS \"Camión\", CP.CPAcopladoID AS Acoplado, "
        "CP.CPTarifa AS Tarifa, CP.CPTarifaReferencia AS \"Tarifa de Referencia\", "
        "Intermediarios.IntermediarioNombre AS Intermediario, RemitentesComerciales.RemitenteNombre AS \"Remitente "
        "Comercial\", "
        "Corredores.CorredorNombre AS \"Corredor comprador\", Mercados.MercadoNombre AS \"Mercado a Término\", "
        "Corredores_1.CorredorNombre AS \"Corredor Vendedor\", IntermediariosFletes.IntermediarioFleteNombre AS "
        "\"Intermediario del flete\", "
        "Representantes.RepresentanteNombre AS \"Representante/Entregador\", Destinatarios.DestinatarioNombre AS "
        "Destinatario, "
        "Destinos.DestinoNombre AS Destino, Transportistas.TransportistaNombre AS Transportista, Choferes.ChoferNombre "
        "AS Chofer, "
        "CP.CPEstablecimiento AS Establecimiento, Procedencias.ProcedenciaRENSPA AS RENSPA, CP.CPArchivoID, "
        "Pagadores.PagadorNombre AS \"Pagador Flete\", CPxArchivo.CPxArchivoEstado, CPxArchivo.CPxArchivoNombre1, "
        "CP.CPObservaciones, "
        "CASE CPxArchivo.CPxArchivoEstado WHEN 0 THEN 'Anulada' WHEN 1 THEN 'Vencida' WHEN 2 THEN 'Extraviada' ELSE "
        "'Emitida' END AS Estado, "
        "Corredores.CorredorCUIT, Representantes.RepresentanteCUIT, Destinatarios.DestinatarioCUIT, "
        "Destinos.DestinoCUIT, "
        "Mercados.MercadoCUIT, Corredores_1.CorredorCUIT AS CorredorVendedorCUIT, "
        "IntermediariosFletes.IntermediarioFleteCUIT, "
        "Transportistas.TransportistaCUIT, Choferes.ChoferCUIT, CP.CPTitularCUIT AS TitularCUIT, "
        "Intermediarios.IntermediarioCUIT, "
        "RemitentesComerciales.RemitenteCUIT, CP.CPCTGFechaEmision, CP.CPCTGFechaVigenciaDesde, "
        "CP.CPCTGFechaVigenciaHasta, "
        "CPxArchivo.CPxArchivoVENC, CPxArchivo.CPxArchivoCEE");
    if (conCOT)
        sql += QStringLiteral(", RegistroCOT.RegistroCOTComprobante");
    sql += QStringLiteral(
        " FROM CP LEFT JOIN Intermediarios ON CP.CPIntermediarioID=Intermediarios.IntermediarioID "
        "LEFT JOIN RemitentesComerciales ON CP.CPRemitenteID=RemitentesComerciales.RemitenteID "
        "LEFT JOIN Tipos ON CP.CPTipoID=Tipos.TipoID "
        "LEFT JOIN Procedencias ON CP.CPProcedenciaID=Procedencias.ProcedenciaID "
        "LEFT JOIN LugaresDestino ON CP.CPLugarDestinoID=LugaresDestino.LugarDestinoID "
        "LEFT JOIN Corredores ON CP.CPCorredorID=Corredores.CorredorID "
        "LEFT JOIN Representantes ON CP.CPRepresentanteID=Representantes.RepresentanteID "
        "LEFT JOIN Destinatarios ON CP.CPDestinatarioID=Destinatarios.DestinatarioID "
        "LEFT JOIN Destinos ON CP.CPDestinoID=Destinos.DestinoID "
        "LEFT JOIN Transportistas ON CP.CPTransportistaID=Transportistas.TransportistaID "
        "LEFT JOIN Choferes ON CP.CPChoferID=Choferes.ChoferID "
        "LEFT JOIN Mercados ON CP.CPMercadoID=Mercados.MercadoID "
        "LEFT JOIN Corredores AS Corredores_1 ON CP.CPCorredorVendedorID=Corredores_1.CorredorID "
        "LEFT JOIN IntermediariosFletes ON CP.CPIntermediarioFleteID=IntermediariosFletes.IntermediarioFleteID "
        "LEFT JOIN Pagadores ON CP.CPPagadorFleteID=Pagadores.PagadorID "
        "LEFT JOIN CPxArchivo ON CP.CPArchivoID=CPxArchivo.CPxArchivoID");
    if (conCOT)
        sql += QStringLiteral(" LEFT JOIN RegistroCOT ON CP.CPCOTID=RegistroCOT.RegistroCOTID");
    return sql;
}

// Upgrade runs first, then the module upgrades in this order. An exception from any of them stops
// the ones after it.
void ActualizaBase(Db &db, const QString &localidadesPath)
{
    Upgrade(db, localidadesPath).run();
    ActualizaBaseCPE(db);
    ActualizaBaseEnvios(db);
    ActualizaBaseCOT(db);
}

} // namespace tolvex
