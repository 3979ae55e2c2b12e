// Schema of a new installation and the upgrade of older files.
#include "store/actualizabase.h"
#include "store/jetddl.h"
#include "support/testenv.h"
#include "version.h"

#include <QFile>
#include <QSet>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// LIMIT 0 returns no rows but still reports the column names, so the result depends only on the
// table's shape, not its contents. Putting the names in a set makes the comparison ignore column
// order.
QSet<QString> columnsOf(Db &db, const QString &table)
{
    QSet<QString> s;
    const Rows r = db.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table));
    for (const QString &c : r.columns)
        s.insert(c);
    return s;
}

// Splits a blank-separated list. SkipEmptyParts tolerates trailing or repeated blanks left by the
// concatenated literals in the data rows, and duplicate names collapse into one entry.
QSet<QString> set(const char *list)
{
    QSet<QString> s;
    for (const QString &c : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        s.insert(c);
    return s;
}

// Runs the upgrade on an open database, counting the statements it ran.
qint64 upgrade(TestEnv &env)
{
    // Subtracting the count taken before the upgrade excludes the statements that opening the file
    // already ran, so only ActualizaBase's own statements are counted.
    const qint64 before = env.db().statementCount();
    // The locality list path is passed in because a step loads localities from it;
    // failureMidwayCompletedByNextRun shows the upgrade stopping when that list is absent.
    ActualizaBase(env.db(), env.td->rutaLocalidades());
    return env.db().statementCount() - before;
}

// Writing a version other than the current one makes the next ActualizaBase run its steps again,
// which onlyArbaCodeMissing relies on to see GranoARBAID restored and the current version written
// back.
void setOldVersion(Db &db) { db.exec(QStringLiteral("UPDATE Estado SET EstadoVersion='20190101'")); }

// Rebuilds a table without one column, as an older file would have it.
void dropColumn(Db &db, const QString &table, const QString &column)
{
    // Keeps every column name except the one to drop, in the table's own order. CREATE TABLE AS
    // copies the rows but no keys, defaults or indexes, and DROP TABLE removes the original's
    // indexes, so the rebuilt table is looser than the original while holding the same data.
    QStringList keep;
    for (const QString &c : db.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table)).columns)
        if (c != column)
            keep << c;
    const QString cols = keep.join(QLatin1Char(','));
    db.exec(QStringLiteral("CREATE TABLE tmp_old AS SELECT %1 FROM %2").arg(cols, table));
    db.exec(QStringLiteral("DROP TABLE %1").arg(table));
    db.exec(QStringLiteral("ALTER TABLE tmp_old RENAME TO %1").arg(table));
}

} // namespace

// Each slot builds its own TestEnv, so every case starts from a fresh file. The cases cover a new
// installation's schema and reference rows, a repeated upgrade running nothing, each data-moving
// step on older files, and recovery after a step fails.
class TestSchema : public QObject
{
    Q_OBJECT
  private slots:
    void newInstallationHasFullSchema_data();
    void newInstallationHasFullSchema();
    void viewColumnsInOrder();
    void referenceRows();
    void secondRunRunsNothing();
    void missingIndexCreatedAtCurrentVersion();
    void onlyArbaCodeMissing();
    void provinceCodesAlreadyPresent();
    void localityKeysConvertedOnce();
    void newGrainsNotDuplicated();
    void platesWidenedKeepingRows();
    void widePlatesLeftAlone();
    void failureMidwayCompletedByNextRun();
    void voidedBlankShowsInView();
    void everyProvinceGetsItsAgencyCode();
    void olderFileWithRowsUpgraded();
    void failingStatementRollsBackItsStep();
};

// One row per table, each listing every column a new installation must have. An added, renamed or
// missing column makes only that table's row fail.
void TestSchema::newInstallationHasFullSchema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("Estado") << "Estado"
                            << "EstadoVersion EstadoTitular EstadoVer EstadoDistancias EstadoOptimizarImpresion";
    QTest::newRow("Titulares")
        << "Titulares"
        << "TitularID TitularNombre TitularCUIT TitularDomicilioReal TitularDomicilioRealLocalidadID "
           "TitularDomicilioLegal "
           "TitularDomicilioLegalLocalidadID TitularTelefono TitularLlavePrivada TitularCertificadoAFIP "
           "TitularFirmaDigital "
           "TitularCN TitularSerial TitularMD5 TitularCSR TitularLeyenda TitularImagenFirma TitularDN "
           "TitularDDJJImagenFirma "
           "TitularDDJJAclaracion TitularDDJJDNI TitularCOTARBAClave TitularDobleAltura TitularNombreLargo "
           "TitularCPESucursal";
    QTest::newRow("ArchivosCP")
        << "ArchivosCP"
        << "ArchivoCPID ArchivoCPNombre ArchivoCPFecha ArchivoCPTitularID ArchivoCPNotas ArchivoCPModelo";
    QTest::newRow("CPxArchivo")
        << "CPxArchivo"
        << "CPxArchivoID CPxArchivoArchivoCPID CPxArchivoCP CPxArchivoCEE CPxArchivoVENC CPxArchivoImgCP "
           "CPxArchivoImgCEE "
           "CPxArchivoEstablecimiento CPxArchivoProcesada CPxArchivoEstado CPxArchivoObservaciones CPxArchivoNombre1 "
           "CPxArchivoNombre2 CPxArchivoNombre3 CPxArchivoNombre4";
    QTest::newRow("CP")
        << "CP"
        << "CPID CPNumero CPArchivoID CPFechaCarga CPCTG CPCTGFechaEmision CPCTGFechaVigenciaDesde "
           "CPCTGFechaVigenciaHasta "
           "CPTitularID CPTitularNombre CPTitularCUIT CPCosecha CPGranoID CPGranoNombre CPTipoID CPContrato "
           "CPProcedenciaID "
           "CPProcedenciaLocalidad CPProcedenciaProvincia CPEstablecimiento CPLugarDestinoID CPLugarDestinoLocalidad "
           "CPLugarDestinoProvincia CPPesadaDestino CPCalidad CPKgEstimado CPBruto CPTara CPNeto CPKm CPFletePagado "
           "CPFletePagar CPTarifa CPTarifaReferencia CPCamionID CPAcopladoID CPIntermediarioID CPRemitenteID "
           "CPCorredorID "
           "CPMercadoID CPCorredorVendedorID CPRepresentanteID CPDestinatarioID CPDestinoID CPIntermediarioFleteID "
           "CPTransportistaID CPChoferID CPPagadorFleteID CPObservaciones CPCupoStaFeFecha CPCupoStaFeNumero CPCOTID";
    QTest::newRow("Intermediarios") << "Intermediarios"
                                    << "IntermediarioID IntermediarioNombre IntermediarioCUIT";
    QTest::newRow("RemitentesComerciales") << "RemitentesComerciales"
                                           << "RemitenteID RemitenteNombre RemitenteCUIT";
    QTest::newRow("Corredores") << "Corredores"
                                << "CorredorID CorredorNombre CorredorCUIT";
    QTest::newRow("Mercados") << "Mercados"
                              << "MercadoID MercadoNombre MercadoCUIT";
    QTest::newRow("Representantes") << "Representantes"
                                    << "RepresentanteID RepresentanteNombre RepresentanteCUIT";
    QTest::newRow("Destinatarios")
        << "Destinatarios"
        << "DestinatarioID DestinatarioNombre DestinatarioCUIT DestinatarioDomicilio DestinatarioDomicilioLocalidadID";
    QTest::newRow("Destinos") << "Destinos"
                              << "DestinoID DestinoNombre DestinoCUIT";
    QTest::newRow("IntermediariosFletes") << "IntermediariosFletes"
                                          << "IntermediarioFleteID IntermediarioFleteNombre IntermediarioFleteCUIT";
    QTest::newRow("Transportistas") << "Transportistas"
                                    << "TransportistaID TransportistaNombre TransportistaCUIT TransportistaDomicilio "
                                       "TransportistaDomicilioLocalidadID";
    QTest::newRow("Choferes") << "Choferes"
                              << "ChoferID ChoferNombre ChoferCUIT ChoferCamion ChoferAcoplado";
    QTest::newRow("Pagadores") << "Pagadores"
                               << "PagadorID PagadorNombre";
    QTest::newRow("Tipos") << "Tipos"
                           << "TipoID TipoNombre";
    QTest::newRow("Procedencias") << "Procedencias"
                                  << "ProcedenciaID ProcedenciaDireccion ProcedenciaLocalidadID ProcedenciaProvinciaID "
                                     "ProcedenciaEstablecimiento "
                                     "ProcedenciaRENSPA ProcedenciaCP ProcedenciaPlanta";
    QTest::newRow("LugaresDestino") << "LugaresDestino"
                                    << "LugarDestinoID LugarDestinoNombre LugarDestinoLocalidadID LugarDestinoCP "
                                       "LugarDestinoPlanta";
    QTest::newRow("Distancias") << "Distancias"
                                << "DistanciaID DistanciaDescripcion DistanciaProcedenciaID DistanciaLugarDestinoID "
                                   "DistanciaKm DistanciaObservaciones";
    QTest::newRow("Provincias") << "Provincias"
                                << "ProvinciaID ProvinciaNombre ProvinciaAFIPID ProvinciaARBAID";
    QTest::newRow("Localidades") << "Localidades"
                                 << "LocalidadID LocalidadNombre LocalidadProvinciaID LocalidadAFIPID";
    QTest::newRow("Granos") << "Granos"
                            << "GranoID GranoNombre GranoAFIPID GranoOcultar GranoARBAID";
    QTest::newRow("RegistroCOT")
        << "RegistroCOT"
        << "RegistroCOTID RegistroCOTCPID RegistroCOTNombreArchivo RegistroCOTArchivo RegistroCOTComprobante "
           "RegistroCOTHash RegistroCOTXMLRespuesta RegistroCOTCodigo";
    QTest::newRow("Agregar") << "Agregar"
                             << "ID Nombre";
    QTest::newRow("CPE") << "CPE"
                         << "CPEID CPETitularID CPETipo CPESucursal CPENroOrden CPECTG CPEEstado CPEFechaEmision "
                            "CPEFechaInicioEstado CPEFechaVencimiento CPEFechaPartida CPECPID CPEGranoID CPECosecha "
                            "CPEProcedenciaID CPEProcedenciaPlanta CPEProcedenciaProvincia CPEProcedenciaLocalidad "
                            "CPERetiroProductor CPEProductorCUIT CPEIntermediarioID CPERemitenteID "
                            "CPERemitenteSecundario2CUIT CPEMercadoID CPECorredorID CPECorredorVendedorID "
                            "CPERepresentanteID CPERecibidorCUIT CPEDestinatarioID CPEDestinoID CPELugarDestinoID "
                            "CPELugarDestinoPlanta CPETransportistaID CPEChoferID CPEPagadorFleteCUIT "
                            "CPEIntermediarioFleteID CPEBruto CPETara CPEBrutoDescarga CPETaraDescarga CPECamion "
                            "CPEAcoplado CPEKm CPETurno CPEFumigada CPEObservaciones CPEPedido CPERespuesta CPEPDF";
    QTest::newRow("CPEEventos") << "CPEEventos"
                                << "CPEEventoID CPEEventoCPEID CPEEventoFecha CPEEventoOperacion "
                                   "CPEEventoEstadoAnterior CPEEventoEstado CPEEventoTexto";
}

void TestSchema::newInstallationHasFullSchema()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TestEnv env;
    QVERIFY(env.open());
    // The list is compared as a set, so column order is not checked here; viewColumnsInOrder is
    // where order is checked, for vCP.
    QCOMPARE(columnsOf(env.db(), table), set(columns.toLatin1().constData()));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString(),
             QStringLiteral("20210315"));
    // Estado must hold exactly one row; a second row would make the version read above ambiguous.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM Estado")).toInt(), 1);
}

void TestSchema::viewColumnsInOrder()
{
    TestEnv env;
    QVERIFY(env.open());
    // The view's column aliases include blanks, accents and slashes, so the expected list is
    // decoded as UTF-8 and split on '|', which appears in none of the names.
    const QStringList expected =
        QString::fromUtf8(
            "CPID|CPNumero|CPFechaCarga|CTG|Titular|Campaña|Grano/Especie|Tipo|Contrato|Procedencia|Procedencia "
            "Localidad|"
            "Procedencia Provincia|Lugar de destino|Lugar de destino Localidad|Lugar de destino Provincia|"
            "Carga pesada en destino|Declaración de calidad|Kgs estimados|Peso Bruto kg|Peso Tara kg|Peso neto kg|"
            "Km a recorrer|Flete pagado|Flete a pagar|Camión|Acoplado|Tarifa|Tarifa de Referencia|Intermediario|"
            "Remitente Comercial|Corredor comprador|Mercado a Término|Corredor Vendedor|Intermediario del flete|"
            "Representante/Entregador|Destinatario|Destino|Transportista|Chofer|Establecimiento|RENSPA|CPArchivoID|"
            "Pagador Flete|CPxArchivoEstado|CPxArchivoNombre1|CPObservaciones|Estado|CorredorCUIT|RepresentanteCUIT|"
            "DestinatarioCUIT|DestinoCUIT|MercadoCUIT|CorredorVendedorCUIT|IntermediarioFleteCUIT|TransportistaCUIT|"
            "ChoferCUIT|TitularCUIT|IntermediarioCUIT|RemitenteCUIT|CPCTGFechaEmision|CPCTGFechaVigenciaDesde|"
            "CPCTGFechaVigenciaHasta|CPxArchivoVENC|CPxArchivoCEE|RegistroCOTComprobante")
            .split(QLatin1Char('|'));
    // A QStringList comparison checks the names and their positions, so reordering the view's
    // columns fails here even when the set is unchanged.
    QCOMPARE(env.db().query(QStringLiteral("SELECT * FROM vCP")).columns, expected);
}

void TestSchema::referenceRows()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // Province codes by ProvinciaID, the autonomous city with code 0.
    QCOMPARE(db.scalar(QStringLiteral("SELECT ProvinciaAFIPID || ProvinciaARBAID FROM Provincias WHERE ProvinciaID=3"))
                 .toString(),
             QStringLiteral("12S"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ProvinciaAFIPID || ProvinciaARBAID FROM Provincias WHERE "
                                      "ProvinciaNombre='CIUDAD AUTONOMA DE BUENOS AIRES'"))
                 .toString(),
             QStringLiteral("0C"));
    // 24 provinces, including the autonomous city checked just above.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Provincias")).toInt(), 24);
    // Grains: 39 with provincial codes, 22 newer without; names exactly as written.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Granos WHERE GranoAFIPID>0")).toInt(), 61);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Granos WHERE GranoARBAID IS NOT NULL")).toInt(), 39);
    QCOMPARE(db.scalar(QStringLiteral("SELECT GranoARBAID FROM Granos WHERE GranoAFIPID=46")).toString(),
             QStringLiteral("071340"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT GranoNombre FROM Granos WHERE GranoAFIPID=73")).toString(),
             QStringLiteral("Poroto Manteca  (Phaseolus lunatus)"));
    // Every locality of the agency's list, joined to its province through the agency's code.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Localidades WHERE LocalidadAFIPID>0")).toInt(), 21693);
    // The join goes through ProvinciaAFIPID, not ProvinciaID, because localities store the
    // agency's province code as their key.
    QCOMPARE(db.scalar(QStringLiteral(
                           "SELECT ProvinciaNombre FROM Localidades JOIN Provincias ON "
                           "Localidades.LocalidadProvinciaID=Provincias.ProvinciaAFIPID WHERE LocalidadAFIPID=14310"))
                 .toString(),
             QStringLiteral("SANTA FE"));
    QCOMPARE(db.scalar(QStringLiteral(
                           "SELECT ProvinciaNombre FROM Localidades JOIN Provincias ON "
                           "Localidades.LocalidadProvinciaID=Provincias.ProvinciaAFIPID WHERE LocalidadAFIPID=3058"))
                 .toString(),
             QStringLiteral("CIUDAD AUTONOMA DE BUENOS AIRES"));
    // Agregar must hold exactly this one row, id -1 with the bracketed text; any other row makes
    // the vector comparison fail.
    QCOMPARE(db.query(QStringLiteral("SELECT ID, Nombre FROM Agregar")).rows,
             (QVector<QVariantList>{{QVariant(-1LL), QVariant(QStringLiteral("[Agregar...]"))}}));
    // Only checks that Tipos is filled, not how many rows it has.
    QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM Tipos")).toInt() > 0);
}

void TestSchema::secondRunRunsNothing()
{
    TestEnv env;
    QVERIFY(env.open());
    // Only the version, the list of indexes, the electronic waybill's tables, the table of agency
    // writes and the COT table are read.
    QCOMPARE(upgrade(env), 5);
}

// A file already at the current version that lacks a look-up index (added to the program after
// the file was upgraded) gets it on the next open.
void TestSchema::missingIndexCreatedAtCurrentVersion()
{
    TestEnv env;
    QVERIFY(env.open());
    // The index name is bound as a parameter, so one statement text serves all three checks.
    const QString sql = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?");
    // Drops all three indexes while leaving the stored version current, so only the index check
    // can restore them.
    for (const char *ix : {"ixCPxArchivoReporte", "ixCPxArchivoLista", "ixCPTitular"})
        env.db().exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(ix)));
    QCOMPARE(env.db().scalar(sql, {QStringLiteral("ixCPxArchivoReporte")}).toInt(), 0);
    // Reconnecting runs the upgrade. The version read next is unchanged, showing the indexes came
    // back without a version step.
    QVERIFY(env.td->ConectarBase());
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString(),
             QLatin1String(kVersionEsquema));
    for (const char *ix : {"ixCPxArchivoReporte", "ixCPxArchivoLista", "ixCPTitular"})
        QCOMPARE(env.db().scalar(sql, {QLatin1String(ix)}).toInt(), 1);
    // After the indexes exist again, a further upgrade is back to the five reads, so the index
    // check adds nothing once they are present.
    QCOMPARE(upgrade(env), 5);
}

void TestSchema::onlyArbaCodeMissing()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // Grains lose only their provincial code column and the version is lowered; the counts taken
    // next prove the upgrade adds the column without adding grains or provinces.
    dropColumn(db, QStringLiteral("Granos"), QStringLiteral("GranoARBAID"));
    setOldVersion(db);
    const qlonglong grains = db.scalar(QStringLiteral("SELECT count(*) FROM Granos")).toLongLong();
    const qlonglong provinces = db.scalar(QStringLiteral("SELECT count(*) FROM Provincias")).toLongLong();
    upgrade(env);
    // GranoAFIPID=1 gets its provincial code back, and the 39 filled codes match what a new
    // installation has.
    QCOMPARE(db.scalar(QStringLiteral("SELECT GranoARBAID FROM Granos WHERE GranoAFIPID=1")).toString(),
             QStringLiteral("120400"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Granos WHERE GranoARBAID IS NOT NULL")).toInt(), 39);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Granos")).toLongLong(), grains);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Provincias")).toLongLong(), provinces);
    // Localities are left at the full list; this step touches grains only.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Localidades")).toInt(), 21693);
    QCOMPARE(db.scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString(), QStringLiteral("20210315"));
}

void TestSchema::provinceCodesAlreadyPresent()
{
    // A file whose provinces already carry the agency's code keeps its locality keys.
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // 12 is already an agency province code here: referenceRows shows ProvinciaID 3 carrying
    // agency code 12.
    db.exec(
        QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID) VALUES ('RUFINO VIEJO', 12)"));
    // Dropping LocalidadAFIPID and every locality but the inserted one leaves a file that needs
    // the locality list loaded again.
    dropColumn(db, QStringLiteral("Localidades"), QStringLiteral("LocalidadAFIPID"));
    db.exec(QStringLiteral("DELETE FROM Localidades WHERE LocalidadNombre<>'RUFINO VIEJO'"));
    setOldVersion(db);
    upgrade(env);
    // Had the keys been converted a second time, 12 would have been read as a ProvinciaID and
    // replaced; it must stay 12.
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT LocalidadProvinciaID FROM Localidades WHERE LocalidadNombre='RUFINO VIEJO'"))
            .toInt(),
        12);
    // The full 21693 coded localities are loaded again from the list despite the deletion above.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Localidades WHERE LocalidadAFIPID>0")).toInt(), 21693);
}

void TestSchema::localityKeysConvertedOnce()
{
    // The template's own localities point to ProvinciaID; the upgrade moves them to the agency's code.
    TestEnv env;
    // The template is written directly at its own path and edited before env.open uses it, so the
    // edit goes through the upgrade.
    crearPlantilla(env.td->rutaPlantilla(), env.td->clave());
    {
        Db db;
        db.open(env.td->rutaPlantilla(), env.td->clave());
        db.exec(QStringLiteral(
            "INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID) VALUES ('VENADO VIEJO', 3)"));
    }
    QVERIFY(env.open());
    // ProvinciaID 3 becomes 12, the agency code that referenceRows shows for ProvinciaID 3.
    QCOMPARE(
        env.db()
            .scalar(QStringLiteral("SELECT LocalidadProvinciaID FROM Localidades WHERE LocalidadNombre='VENADO VIEJO'"))
            .toInt(),
        12);
}

void TestSchema::newGrainsNotDuplicated()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // Removes one of the newer grains and adds another row under code 999, then lowers the version
    // so the grain step runs again.
    db.exec(QStringLiteral("DELETE FROM Granos WHERE GranoAFIPID=60"));
    db.exec(
        QStringLiteral("INSERT INTO Granos (GranoNombre, GranoAFIPID) VALUES ('Amaranto (Amaranthus caudatus)', 999)"));
    setOldVersion(db);
    upgrade(env);
    // The missing code 60 is added back exactly once, and the 22 newer codes from 60 to 81 are all
    // present.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Granos WHERE GranoAFIPID=60")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Granos WHERE GranoAFIPID BETWEEN 60 AND 81")).toInt(), 22);
    // Grouping by code and taking the largest group gives the highest count per code; 1 means no
    // code from 61 to 81 was inserted twice over the rows already there.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Granos WHERE GranoAFIPID BETWEEN 61 AND 81 GROUP BY "
                                      "GranoAFIPID ORDER BY count(*) DESC LIMIT 1"))
                 .toInt(),
             1);
}

void TestSchema::platesWidenedKeepingRows()
{
    TestEnv env;
    crearPlantilla(env.td->rutaPlantilla(), env.td->clave());
    {
        Db db;
        db.open(env.td->rutaPlantilla(), env.td->clave());
        // The template starts with 6-character plates, so the upgrade must widen the column.
        QCOMPARE(textWidth(db.columnType(QStringLiteral("CP"), QStringLiteral("CPCamionID"))), 6);
        // Inserting and deleting CPID 7 moves the id counter past 7 while leaving only row 5.
        // Without it the next id would be 6.
        db.exec(QStringLiteral("INSERT INTO CP (CPID, CPNumero, CPCamionID, CPAcopladoID) VALUES (7, '000100000001', "
                               "'ABC123', 'XYZ987')"));
        db.exec(QStringLiteral("DELETE FROM CP WHERE CPID=7"));
        db.exec(QStringLiteral("INSERT INTO CP (CPID, CPNumero, CPCamionID, CPAcopladoID) VALUES (5, '000100000002', "
                               "'ABC124', 'XYZ988')"));
    }
    QVERIFY(env.open());
    Db &db = env.db();
    // Both plate columns are widened to 10, and row 5's plates survive the rebuild unchanged.
    QCOMPARE(textWidth(db.columnType(QStringLiteral("CP"), QStringLiteral("CPCamionID"))), 10);
    QCOMPARE(textWidth(db.columnType(QStringLiteral("CP"), QStringLiteral("CPAcopladoID"))), 10);
    QCOMPARE(db.scalar(QStringLiteral("SELECT CPCamionID || CPAcopladoID FROM CP WHERE CPID=5")).toString(),
             QStringLiteral("ABC124XYZ988"));
    // A deleted waybill's id is never handed out again.
    db.exec(QStringLiteral("INSERT INTO CP (CPNumero) VALUES ('x')"));
    // 8, not 6: the counter that passed 7 survived the table rebuild, so the highest live id (5)
    // does not decide the next one.
    QCOMPARE(db.lastInsertId(), 8);
}

void TestSchema::widePlatesLeftAlone()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // The stored CREATE statement of CP is read before and after. An identical text after a
    // repeated upgrade shows the table was not rebuilt when its plates were already wide.
    const QString before = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='CP'")).toString();
    setOldVersion(db);
    upgrade(env);
    QCOMPARE(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='CP'")).toString(), before);
}

void TestSchema::failureMidwayCompletedByNextRun()
{
    TestEnv env;
    // No companion locality list: the upgrade stops at the localities and reports the connection problem.
    QTemporaryDir emptyProgram;
    // The real program folder is saved so it can be restored for the second connection.
    const QString realProgram = env.ctx.folders.programa;
    env.ctx.folders.programa = emptyProgram.path() + QLatin1Char('/');
    // A yes answer is prepared for the question the first connection can ask; the second
    // connection is expected to ask none.
    env.prompts.answer(true);
    QVERIFY(!env.td->ConectarBase());
    // The title carries the build's TOLVEX_VERSION, joined to the literal at compile time.
    QCOMPARE(env.prompts.shown.last().title, QStringLiteral("Error - Tolvex ADO v" TOLVEX_VERSION));
    QCOMPARE(env.prompts.shown.last().text,
             QStringLiteral("Hay problemas para conectarse a la base de datos, por favor verifique la instalación"));
    QCOMPARE(env.prompts.shown.last().icon, Icon::Error);
    {
        Db db;
        db.open(env.td->rutaBase(), env.td->clave());
        // The version was not written, so the next start still sees unfinished steps.
        QVERIFY(db.scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString() != QLatin1String("20210315"));
        QVERIFY(db.hasColumn(QStringLiteral("Granos"), QStringLiteral("GranoAFIPID"))); // earlier steps stayed
        // GranoAFIPID is present while LocalidadAFIPID is not, which pins the stop exactly at the
        // locality step.
        QVERIFY(!db.hasColumn(QStringLiteral("Localidades"), QStringLiteral("LocalidadAFIPID")));
    }
    // The next start completes it, with no question: the file is already of the current generation.
    env.prompts.clear();
    env.ctx.folders.programa = realProgram;
    QVERIFY(env.td->ConectarBase());
    // No question is shown on the second connection, and the run completes the remaining steps,
    // including the full locality load.
    QCOMPARE(env.prompts.shown.size(), 0);
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString(),
             QStringLiteral("20210315"));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT count(*) FROM Localidades")).toInt(), 21693);
}

void TestSchema::voidedBlankShowsInView()
{
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // addTitular returns the new holder's id, bound below as the waybill's CPTitularID.
    const qint64 t = addTitular(db, QStringLiteral("Agro Uno"), QStringLiteral("20-12345678-6"));
    // CPxArchivoEstado -1 is the state the view shows as Emitida; 0, set further down, shows as
    // Anulada.
    db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoProcesada, "
                           "CPxArchivoEstado) VALUES (1, '1', 1, -1)"));
    const qint64 blank = db.lastInsertId();
    db.exec(QStringLiteral(
                "INSERT INTO CP (CPNumero, CPArchivoID, CPTitularID, CPTitularNombre) VALUES ('1', ?, ?, 'Agro Uno')"),
            {blank, t});
    QCOMPARE(db.scalar(QStringLiteral("SELECT Estado FROM vCP")).toString(), QStringLiteral("Emitida"));
    db.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoEstado=0"));
    // Renaming the holder after the waybill exists shows the view's Titular comes from the name
    // copied onto CP, not from Titulares.
    db.exec(QStringLiteral("UPDATE Titulares SET TitularNombre='Otro nombre'"));
    const Rows r = db.query(QStringLiteral("SELECT Estado, Titular FROM vCP"));
    QCOMPARE(r.value(0, QStringLiteral("Estado")).toString(), QStringLiteral("Anulada"));
    QCOMPARE(r.value(0, QStringLiteral("Titular")).toString(), QStringLiteral("Agro Uno"));
}

// The agency's code of every template province, by name (written out here, not taken from the
// upgrade's own table).
void TestSchema::everyProvinceGetsItsAgencyCode()
{
    TestEnv env;
    QVERIFY(env.open());
    const QList<QPair<const char *, int>> codes = {{"BUENOS AIRES", 1},
                                                   {"CORDOBA", 3},
                                                   {"SANTA FE", 12},
                                                   {"ENTRE RIOS", 5},
                                                   {"CORRIENTES", 4},
                                                   {"LA PAMPA", 21},
                                                   {"SANTIAGO DEL ESTERO", 13},
                                                   {"SAN LUIS", 11},
                                                   {"TUCUMAN", 14},
                                                   {"FORMOSA", 18},
                                                   {"CHACO", 16},
                                                   {"MISIONES", 19},
                                                   {"SALTA", 9},
                                                   {"MENDOZA", 7},
                                                   {"SAN JUAN", 10},
                                                   {"RIO NEGRO", 22},
                                                   {"CATAMARCA", 2},
                                                   {"LA RIOJA", 8},
                                                   {"JUJUY", 6},
                                                   {"NEUQUEN", 20},
                                                   {"SANTA CRUZ", 23},
                                                   {"CHUBUT", 17},
                                                   {"TIERRA DEL FUEGO", 24},
                                                   {"CIUDAD AUTONOMA DE BUENOS AIRES", 0}};
    for (const auto &c : codes) {
        const Rows r = env.db().query(QStringLiteral("SELECT ProvinciaAFIPID FROM Provincias WHERE ProvinciaNombre=?"),
                                      {QLatin1String(c.first)});
        // QVERIFY2 names the province when the check fails, so a failure points to the row that is
        // wrong.
        QVERIFY2(r.size() == 1, c.first);
        // The null check matters because a NULL converts to 0 with toInt, which would falsely
        // match the autonomous city's code 0.
        QVERIFY2(!r.rows[0][0].isNull() && r.rows[0][0].toInt() == c.second, c.first);
    }
    // Every coded locality joins its province.
    QCOMPARE(
        env.db()
            .scalar(QStringLiteral("SELECT count(*) FROM Localidades WHERE LocalidadAFIPID>0 AND NOT EXISTS (SELECT 1 "
                                   "FROM Provincias WHERE ProvinciaAFIPID=LocalidadProvinciaID)"))
            .toInt(),
        0);
}

namespace
{

// An older-generation file with a user's rows: holders with dashed CUITs, localities keyed by
// ProvinciaID, origins and destinations, and issued waybills (one whose places match nothing).
struct OlderFileWithRows {
    // Stay -1 until the constructor has inserted the two waybills and read back their ids.
    qint64 cp1 = -1, cp2 = -1;
    explicit OlderFileWithRows(TestEnv &env)
    {
        crearPlantilla(env.td->rutaBase(), env.td->clave());
        // The Db is local to the constructor, so it is gone before the test opens the file.
        Db db;
        db.open(env.td->rutaBase(), env.td->clave());
        db.exec(
            QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT) VALUES ('Agro Uno', '20-12345678-6'), "
                           "('Campo Dos', '30-71234567-1')"));
        db.exec(
            QStringLiteral("INSERT INTO Localidades (LocalidadID, LocalidadNombre, LocalidadProvinciaID) VALUES "
                           "(9001, 'PERGAMINO VIEJO', 1), (9002, 'ROSARIO VIEJO', 3), (9003, 'USHUAIA VIEJO', 23)"));
        db.exec(QStringLiteral(
            "INSERT INTO Procedencias (ProcedenciaID, ProcedenciaDireccion, ProcedenciaLocalidadID) VALUES "
            "(1, 'Campo La Loma', 9001), (2, 'Campo sin localidad', 99999)"));
        db.exec(
            QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoID, LugarDestinoNombre, LugarDestinoLocalidadID) "
                           "VALUES (1, 'Puerto Norte', 9002), (2, 'Puerto Sur', 9003)"));
        db.exec(QStringLiteral("INSERT INTO Granos (GranoID, GranoNombre) VALUES (500, 'Soja de antes')"));
        db.exec(QStringLiteral("INSERT INTO CP (CPNumero, CPTitularID, CPProcedenciaID, CPLugarDestinoID, CPGranoID, "
                               "CPCamionID) VALUES ('000011111111', 1, 1, 1, 500, 'ABC123')"));
        cp1 = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO CP (CPNumero, CPTitularID, CPProcedenciaID, CPLugarDestinoID, CPGranoID, "
                               "CPCamionID) VALUES ('000011111112', 2, 2, 2, 777, 'XYZ789')"));
        cp2 = db.lastInsertId();
    }
};

} // namespace

// The steps that move data (4 and 13: holders' serials, 5: locality keys, 15: plates, 25: the
// seven copies on issued waybills) run on rows, not only on an empty template.
void TestSchema::olderFileWithRowsUpgraded()
{
    TestEnv env;
    const OlderFileWithRows old(env);
    QVERIFY(env.open());
    Db &db = env.db();

    const Rows t =
        db.query(QStringLiteral("SELECT TitularNombre, TitularCN, TitularSerial FROM Titulares ORDER BY TitularID"));
    // TitularCN copies the name, and TitularSerial is the CUIT with its dashes removed:
    // 20-12345678-6 becomes 20123456786.
    QCOMPARE(t.rows, (QVector<QVariantList>{
                         {QStringLiteral("Agro Uno"), QStringLiteral("Agro Uno"), QStringLiteral("20123456786")},
                         {QStringLiteral("Campo Dos"), QStringLiteral("Campo Dos"), QStringLiteral("30712345671")}}));
    const Rows l = db.query(QStringLiteral(
        "SELECT LocalidadID, LocalidadProvinciaID FROM Localidades WHERE LocalidadID BETWEEN 9001 AND 9003 "
        "ORDER BY LocalidadID"));
    // Keys move from ProvinciaID to the agency code: 1 stays 1, 3 becomes 12 and 23 becomes 24.
    QCOMPARE(l.rows, (QVector<QVariantList>{{9001, 1}, {9002, 12}, {9003, 24}}));

    const char *cols =
        "CPProcedenciaLocalidad, CPProcedenciaProvincia, CPLugarDestinoLocalidad, CPLugarDestinoProvincia, "
        "CPTitularNombre, CPTitularCUIT, CPGranoNombre, CPCamionID";
    const Rows r1 = db.query(QStringLiteral("SELECT %1 FROM CP WHERE CPID=?").arg(QLatin1String(cols)), {old.cp1});
    // Every copy is filled for cp1, and the holder's CUIT copy keeps its dashes, unlike
    // TitularSerial.
    QCOMPARE(r1.rows.value(0), (QVariantList{QStringLiteral("PERGAMINO VIEJO"), QStringLiteral("BUENOS AIRES"),
                                             QStringLiteral("ROSARIO VIEJO"), QStringLiteral("SANTA FE"),
                                             QStringLiteral("Agro Uno"), QStringLiteral("20-12345678-6"),
                                             QStringLiteral("Soja de antes"), QStringLiteral("ABC123")}));
    // An origin without a locality and an unknown grain leave their copies empty; the rest is copied.
    const Rows r2 = db.query(QStringLiteral("SELECT %1 FROM CP WHERE CPID=?").arg(QLatin1String(cols)), {old.cp2});
    // Origin locality and province are NULL because locality 99999 matches nothing, and the grain
    // name is NULL because grain 777 does not exist. The destination, holder and plate are still
    // copied.
    QCOMPARE(r2.rows.value(0), (QVariantList{QVariant(), QVariant(), QStringLiteral("USHUAIA VIEJO"),
                                             QStringLiteral("TIERRA DEL FUEGO"), QStringLiteral("Campo Dos"),
                                             QStringLiteral("30-71234567-1"), QVariant(), QStringLiteral("XYZ789")}));
    QCOMPARE(db.columnType(QStringLiteral("CP"), QStringLiteral("CPCamionID")), QStringLiteral("TEXT(10)"));
    // The view reads the province from the copy on CP, so it shows the upgraded value.
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"Procedencia Provincia\" FROM vCP WHERE CPID=?"), {old.cp1}).toString(),
             QStringLiteral("BUENOS AIRES"));
}

// A statement that fails inside a step after the step has changed something: the whole step is
// undone (the plates' table rebuild here, which first drops the view), the version stays unwritten,
// and a run after the cause is gone completes with every row.
void TestSchema::failingStatementRollsBackItsStep()
{
    TestEnv env;
    const OlderFileWithRows old(env);
    // The key is read once and reused by both direct opens of the file.
    const QByteArray key = env.td->clave();
    {
        Db db;
        db.open(env.td->rutaBase(), key);
        // A vCP must exist for the plates step to drop it first, which makes the rollback of the
        // drop visible afterwards.
        db.exec(QStringLiteral("CREATE VIEW vCP AS SELECT CPID FROM CP"));
        db.exec(QStringLiteral("CREATE TABLE CP_nuevo (x INTEGER)")); // the rebuild's name, taken
    }
    env.prompts.answer(true);
    // With the rebuild's table name taken, the plates step fails after it has already changed
    // something.
    QVERIFY(!env.td->ConectarBase());
    {
        Db db;
        db.open(env.td->rutaBase(), key);
        // The plates stay at width 6 and both rows remain, so the rebuild was fully undone.
        QCOMPARE(db.columnType(QStringLiteral("CP"), QStringLiteral("CPCamionID")), QStringLiteral("TEXT(6)"));
        QVERIFY(db.tableExists(QStringLiteral("vCP"))); // dropped by the failed step, back again
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM CP")).toInt(), 2);
        QVERIFY(db.scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString() !=
                QLatin1String(kVersionEsquema));
        QCOMPARE(db.scalar(QStringLiteral("SELECT TitularSerial FROM Titulares WHERE TitularID=1")).toString(),
                 QStringLiteral("20123456786")); // the steps before it stay
        // Removing the blocking table is the only change before the next start.
        db.exec(QStringLiteral("DROP TABLE CP_nuevo"));
    }
    env.prompts.clear();
    // The retry asks nothing and finishes the pending steps.
    QVERIFY(env.td->ConectarBase());
    QCOMPARE(env.prompts.shown.size(), 0);
    Db &db = env.db();
    QCOMPARE(db.scalar(QStringLiteral("SELECT EstadoVersion FROM Estado")).toString(), QLatin1String(kVersionEsquema));
    QCOMPARE(db.columnType(QStringLiteral("CP"), QStringLiteral("CPCamionID")), QStringLiteral("TEXT(10)"));
    // Both waybills keep their numbers and plates, in id order, through the completed rebuild.
    QCOMPARE(db.query(QStringLiteral("SELECT CPNumero, CPCamionID FROM CP ORDER BY CPID")).rows,
             (QVector<QVariantList>{{QStringLiteral("000011111111"), QStringLiteral("ABC123")},
                                    {QStringLiteral("000011111112"), QStringLiteral("XYZ789")}}));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
