// Storing a waybill (GrabarCP): every column from the editor's values, IDs by name (-1 when not
// found), the blank marked used in the same transaction, later stores updating the same row, the
// quality and rate rules, and the refusals that leave the store untouched.
#include "support/testenv.h"

#include "base/scriptedprompts.h"
#include "tables/partes.h"
#include "tables/tablareferencia.h"
#include "waybill/cargacp.h"
#include "waybill/editorcp.h"
#include "waybill/grabarcp.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Builds one database per test: a holder, two unused blanks (ids 41 and 42), one row per described
// party, a separate selling broker, a payer, an origin and a destination. The kept ids let each
// test compare the foreign keys GrabarCP stored with the rows they should point at.
struct Fixture {
    TestEnv env;
    // Ids of the rows inserted by the constructor; they stay -1 when the database does not open,
    // so later comparisons fail rather than pass by accident.
    qint64 titular = -1, blanco = -1, blanco2 = -1, campo = -1, puerto = -1;

    Fixture()
    {
        // Nothing below runs without an open database; the test's own checks then report the
        // failure.
        if (!env.open())
            return;
        Db &db = env.db();
        titular = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        // The holder made here is also set as the context's current holder.
        env.ctx.nTitular = titular;
        // Blank ids unlike the waybill ids to come: marking the wrong row shows.
        db.exec(
            QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoID, CPxArchivoCP, CPxArchivoProcesada, CPxArchivoEstado) "
                           "VALUES (41, '000012345678', 0, -1)"));
        // The id reported for this insert is what tests pass as cpxArchivoID and expect back in
        // CPArchivoID and in the processed flag.
        blanco = db.lastInsertId();
        db.exec(
            QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoID, CPxArchivoCP, CPxArchivoProcesada, CPxArchivoEstado) "
                           "VALUES (42, '000012345679', 0, -1)"));
        blanco2 = db.lastInsertId();
        // One row per described party, each named "Uno de " plus its table and all sharing one
        // CUIT, so completo() can give every party a name that is found. Table and column names
        // come from defPartes(), not from input.
        for (const DefParte &p : defPartes()) {
            if (p.parte == Parte::CorredorVendedor)
                continue; // shares Corredores with the buying broker
            db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, '20-12345678-6')")
                        .arg(QLatin1String(p.tabla), QLatin1String(p.nombre), QLatin1String(p.cuit)),
                    {QStringLiteral("Uno de ") + QLatin1String(p.tabla)});
        }
        // The selling broker gets its own row in Corredores under another name, so its id differs
        // from the buying broker's and a swapped column would show.
        db.exec(QStringLiteral("INSERT INTO Corredores (CorredorNombre) VALUES ('Vende Bien')"));
        db.exec(QStringLiteral("INSERT INTO Pagadores (PagadorNombre) VALUES ('Paga Todo')"));
        // The origin and destination rows are kept by id because the editor passes them as keys,
        // not as names.
        db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion) VALUES ('Campo La Loma')"));
        campo = db.lastInsertId();
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre) VALUES ('Puerto Quequen')"));
        puerto = db.lastInsertId();
    }

    // Editor values for a full waybill on the first blank: every name matches a row made by the
    // constructor, so every id column can be checked.
    ValoresCP completo() const
    {
        ValoresCP v;
        v.cmbCPNumero = QStringLiteral("000012345678");
        v.cpxArchivoID = blanco;
        v.dtpFecha = QDate(2021, 3, 7);
        v.edtCTG = QStringLiteral("10234567");
        v.edtTitular = QStringLiteral("Agro Sur SA");
        v.edtCUIT_Titular = QStringLiteral("30-70000000-7");
        // Every party first gets the shared test name and CUIT; the next line then renames only
        // the selling broker, to the separate Corredores row.
        for (const DefParte &p : defPartes())
            v.parte(p.parte) = {QStringLiteral("Uno de ") + QLatin1String(p.tabla), QStringLiteral("20-12345678-6")};
        v.parte(Parte::CorredorVendedor).nombre = QStringLiteral("Vende Bien");
        v.cmbGrano = QStringLiteral("Soja");
        v.cmbTipo = QStringLiteral("Grano");
        v.edtCosecha = QStringLiteral("2020/2021");
        v.edtContrato = QStringLiteral("Sin contrato");
        v.edtPesoBruto = QStringLiteral("30000");
        v.edtPesoTara = QStringLiteral("12000");
        v.edtPesoNeto = QStringLiteral("18000");
        v.edtObservaciones = QStringLiteral("Entrada norte");
        v.procedenciaKey = campo;
        // The origin address is set both in the combo text and in the memo.
        v.cmbDireccionProcedenciaQ = v.memProcedencia = QStringLiteral("Campo La Loma");
        // Padded with spaces on purpose: nuevaCompleta and cargaCorreccionYCopia expect "123", so
        // the store trims it.
        v.edtProcedenciaEstablecimiento = QStringLiteral("  123 ");
        v.edtProcedenciaLocalidad = QStringLiteral("PERGAMINO");
        v.edtProcedenciaProvincia = QStringLiteral("BUENOS AIRES");
        v.destinoKey = puerto;
        v.cmbDireccionDestinoQ = v.memDestino = QStringLiteral("Puerto Quequen");
        v.edtLocalidadDestino = QStringLiteral("QUEQUEN");
        v.edtProvinciaDestino = QStringLiteral("SANTA FE"); // not the origin's: a swapped box shows
        v.cmbPagador = QStringLiteral("Paga Todo");
        v.edtCamion = QStringLiteral("AB123CD");
        v.edtAcoplado = QStringLiteral("ABC123");
        v.edtKm = QStringLiteral("350");
        // A comma decimal, read under the locale set in initTestCase: "1500,50" comes back as
        // 1500.5 in CPTarifa.
        v.edtTarifa = QStringLiteral("1500,50");
        v.edtTarRef = QStringLiteral("1420");
        return v;
    }

    // Reads the CP row with this id into a map from column name to value; with no such row the map
    // is empty and every value() is an invalid QVariant.
    QVariantMap fila(qint64 cpid)
    {
        const Rows r = env.db().query(QStringLiteral("SELECT * FROM CP WHERE CPID=?"), {cpid});
        QVariantMap m;
        if (!r.isEmpty())
            for (int i = 0; i < r.columns.size(); ++i)
                m.insert(r.columns[i], r.rows[0][i]);
        return m;
    }
    // Counts all CP rows: 0 shows a refusal wrote nothing, 1 shows a second store updated instead
    // of inserting.
    int filasCP() { return env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM CP")).toInt(); }
    // Reads the blank's processed flag as a bool; this is what a successful store sets and a
    // refused or rolled-back one leaves unset.
    bool usado(qint64 id)
    {
        return env.db()
            .scalar(QStringLiteral("SELECT CPxArchivoProcesada FROM CPxArchivo WHERE CPxArchivoID=?"), {id})
            .toBool();
    }
    // Finds an id by name, with table and column names pasted into the SQL text; only the test's
    // own literals reach it.
    qint64 idDe(const char *tabla, const char *col, const char *idcol, const QString &nombre)
    {
        return env.db()
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                        .arg(QLatin1String(idcol), QLatin1String(tabla), QLatin1String(col)),
                    {nombre})
            .toLongLong();
    }
};

} // namespace

// Each slot builds its own Fixture, so no test sees rows or blanks left by another.
class TestGrabarCP : public QObject
{
    Q_OBJECT

  private slots:
    // Sets the Spanish (Argentina) default locale, whose decimal separator is a comma, for every
    // test below, where rates are typed like "1500,50".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina)); }
    void nuevaCompleta();
    void listasVaciasGuardanMenosUno();
    void actualizaLaMismaFila();
    void calidad_data();
    void calidad();
    void tarifaIlegibleSeRechazaSinEscribir_data();
    void tarifaIlegibleSeRechazaSinEscribir();
    void filaBorrada();
    void filaYMarcaEnUnaTransaccion();
    void blancoUsadoMientrasTanto();
    void blancoAnuladoMientrasTanto_data();
    void blancoAnuladoMientrasTanto();
    void cargaCorreccionYCopia_data();
    void cargaCorreccionYCopia();
    void cargaSinFechaNiDirecciones();
    void eleccionDeParte_data();
    void eleccionDeParte();
    void identificadoresDescritos();
};

// The first store of a full waybill: nCPActual goes from -1 to the new row's id, no prompt is
// shown, only the chosen blank becomes used, and every column holds the editor's value or the id
// its name resolves to.
void TestGrabarCP::nuevaCompleta()
{
    Fixture f;
    Db &db = f.env.db();
    // These CTG and quota values come from the editor state rather than from ValoresCP, and land
    // in the CP row unchanged.
    f.env.ctx.editor.sCTGFechaEmision = QStringLiteral("2021-03-07 10:11:12");
    f.env.ctx.editor.sCTGFechaVigenciaDesde = QStringLiteral("2021-03-07");
    f.env.ctx.editor.sCTGFechaVigenciaHasta = QStringLiteral("2021-03-09");
    f.env.ctx.editor.dCupoFecha = QDate(2021, 3, 8);
    f.env.ctx.editor.sCupoNumero = QStringLiteral("CUPO-77");
    QCOMPARE(f.env.ctx.editor.nCPActual, -1);
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, f.completo()));
    QVERIFY(f.env.prompts.shown.isEmpty());
    const qint64 id = f.env.ctx.editor.nCPActual;
    QVERIFY(id > 0);
    QVERIFY(f.usado(f.blanco));
    // The second blank stays free, so the mark follows cpxArchivoID and not just any blank.
    QVERIFY(!f.usado(f.blanco2));

    const QVariantMap r = f.fila(id);
    QCOMPARE(r.value("CPFechaCarga").toString(), QStringLiteral("2021-03-07"));
    QCOMPARE(r.value("CPNumero").toString(), QStringLiteral("000012345678"));
    QCOMPARE(r.value("CPCTG").toString(), QStringLiteral("10234567"));
    QCOMPARE(r.value("CPTitularID").toLongLong(), f.titular);
    // Each party column holds the id of the row named like that party; for the selling broker that
    // is the separate Corredores row.
    for (const DefParte &p : defPartes()) {
        const QString nombre = p.parte == Parte::CorredorVendedor ? QStringLiteral("Vende Bien")
                                                                  : QStringLiteral("Uno de ") + QLatin1String(p.tabla);
        QCOMPARE(r.value(QString::fromLatin1(p.columnaCP)).toLongLong(), f.idDe(p.tabla, p.nombre, p.id, nombre));
    }
    QCOMPARE(r.value("CPGranoID").toLongLong(), f.idDe("Granos", "GranoNombre", "GranoID", QStringLiteral("Soja")));
    QCOMPARE(r.value("CPTipoID").toLongLong(), f.idDe("Tipos", "TipoNombre", "TipoID", QStringLiteral("Grano")));
    QCOMPARE(r.value("CPPagadorFleteID").toLongLong(),
             f.idDe("Pagadores", "PagadorNombre", "PagadorID", QStringLiteral("Paga Todo")));
    QCOMPARE(r.value("CPCosecha").toString(), QStringLiteral("2020/2021"));
    QCOMPARE(r.value("CPContrato").toString(), QStringLiteral("Sin contrato"));
    // chkPesada is unset, so the destination-weighing flag is 0 and no estimate is written;
    // neither quality button is set, so CPCalidad stays null.
    QCOMPARE(r.value("CPPesadaDestino").toInt(), 0);
    QVERIFY(r.value("CPKgEstimado").isNull());
    QVERIFY(r.value("CPCalidad").isNull());
    QCOMPARE(r.value("CPBruto").toInt(), 30000);
    QCOMPARE(r.value("CPTara").toInt(), 12000);
    QCOMPARE(r.value("CPNeto").toInt(), 18000);
    QCOMPARE(r.value("CPObservaciones").toString(), QStringLiteral("Entrada norte"));
    QCOMPARE(r.value("CPProcedenciaID").toLongLong(), f.campo);
    QCOMPARE(r.value("CPProcedenciaLocalidad").toString(), QStringLiteral("PERGAMINO"));
    QCOMPARE(r.value("CPProcedenciaProvincia").toString(), QStringLiteral("BUENOS AIRES"));
    QCOMPARE(r.value("CPLugarDestinoID").toLongLong(), f.puerto);
    QCOMPARE(r.value("CPLugarDestinoLocalidad").toString(), QStringLiteral("QUEQUEN"));
    QCOMPARE(r.value("CPLugarDestinoProvincia").toString(), QStringLiteral("SANTA FE"));
    QCOMPARE(r.value("CPTitularNombre").toString(), QStringLiteral("Agro Sur SA"));
    QCOMPARE(r.value("CPTitularCUIT").toString(), QStringLiteral("30-70000000-7"));
    QCOMPARE(r.value("CPGranoNombre").toString(), QStringLiteral("Soja"));
    QCOMPARE(r.value("CPEstablecimiento").toString(), QStringLiteral("123"));
    QCOMPARE(r.value("CPCamionID").toString(), QStringLiteral("AB123CD"));
    QCOMPARE(r.value("CPAcopladoID").toString(), QStringLiteral("ABC123"));
    QCOMPARE(r.value("CPKm").toInt(), 350);
    QCOMPARE(r.value("CPTarifa").toDouble(), 1500.5);
    QCOMPARE(r.value("CPTarifaReferencia").toDouble(), 1420.0);
    QCOMPARE(r.value("CPArchivoID").toLongLong(), f.blanco);
    QCOMPARE(r.value("CPCTGFechaEmision").toString(), QStringLiteral("2021-03-07 10:11:12"));
    QCOMPARE(r.value("CPCTGFechaVigenciaDesde").toString(), QStringLiteral("2021-03-07"));
    QCOMPARE(r.value("CPCTGFechaVigenciaHasta").toString(), QStringLiteral("2021-03-09"));
    QCOMPARE(r.value("CPCupoStaFeFecha").toString(), QStringLiteral("2021-03-08"));
    QCOMPARE(r.value("CPCupoStaFeNumero").toString(), QStringLiteral("CUPO-77"));
    QVERIFY(r.value("CPFletePagado").isNull());
}

// A sparse waybill: names with no matching row, even a holder and a grain that exist nowhere,
// store -1 in each id column, and "Sin fecha" leaves the load date null although dtpFecha holds a
// date.
void TestGrabarCP::listasVaciasGuardanMenosUno()
{
    Fixture f;
    ValoresCP v;
    v.cmbCPNumero = QStringLiteral("000012345678");
    v.cpxArchivoID = f.blanco;
    v.chkSinFecha = true;
    v.dtpFecha = QDate(2021, 3, 7);
    v.edtTitular = QStringLiteral("Nadie");
    v.cmbGrano = QStringLiteral("Grano Inventado");
    v.chkPesada = true;
    v.edtKgsEstimados = QStringLiteral("28000");
    QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, v));
    const QVariantMap r = f.fila(f.env.ctx.editor.nCPActual);
    // QVERIFY2 passes the column name as the message, so a failure says which id column did not
    // get -1.
    for (const char *c :
         {"CPTitularID", "CPIntermediarioID", "CPRemitenteID", "CPCorredorID", "CPMercadoID", "CPCorredorVendedorID",
          "CPRepresentanteID", "CPDestinatarioID", "CPDestinoID", "CPIntermediarioFleteID", "CPTransportistaID",
          "CPChoferID", "CPGranoID", "CPTipoID", "CPPagadorFleteID"})
        QVERIFY2(r.value(c).toLongLong() == -1, c);
    QVERIFY(r.value("CPFechaCarga").isNull());
    // A load weighed at destination stores flag 1 and the estimate 28000, and no gross weight.
    QCOMPARE(r.value("CPPesadaDestino").toInt(), 1);
    QCOMPARE(r.value("CPKgEstimado").toInt(), 28000);
    QVERIFY(r.value("CPBruto").isNull());
    // No address chosen, no rate typed: those columns are not written.
    QVERIFY(r.value("CPProcedenciaID").isNull());
    QVERIFY(r.value("CPLugarDestinoID").isNull());
    QVERIFY(r.value("CPTarifa").isNull());
    QVERIFY(r.value("CPCupoStaFeFecha").isNull());
    // Even this sparse store marks its blank used.
    QVERIFY(f.usado(f.blanco));
}

// With nCPActual already set, a second store updates that row: a changed CTG is overwritten, while
// an emptied rate and an unset origin key keep the stored 1500.5 and origin id.
void TestGrabarCP::actualizaLaMismaFila()
{
    Fixture f;
    Db &db = f.env.db();
    ValoresCP v = f.completo();
    // The CTG request stores first; issuing stores again on the same row.
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, v));
    const qint64 id = f.env.ctx.editor.nCPActual;
    v.edtCTG = QStringLiteral("20345678");
    v.edtTarifa.clear(); // an emptied rate keeps the stored value
    v.procedenciaKey.reset();
    // nCPActual still holds the first id, which is what makes this an update and not a second
    // insert.
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, v));
    QCOMPARE(f.env.ctx.editor.nCPActual, id);
    QCOMPARE(f.filasCP(), 1);
    QVariantMap r = f.fila(id);
    QCOMPARE(r.value("CPCTG").toString(), QStringLiteral("20345678"));
    QCOMPARE(r.value("CPTarifa").toDouble(), 1500.5);
    QCOMPARE(r.value("CPProcedenciaID").toLongLong(), f.campo);

    // Another number moves the row to the other blank and marks it too; the first stays used.
    v.cmbCPNumero = QStringLiteral("000012345679");
    v.cpxArchivoID = f.blanco2;
    // The same row now points at the second blank; the first keeps its used mark, so a changed
    // number never frees a blank.
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, v));
    QCOMPARE(f.filasCP(), 1);
    r = f.fila(id);
    QCOMPARE(r.value("CPNumero").toString(), QStringLiteral("000012345679"));
    QCOMPARE(r.value("CPArchivoID").toLongLong(), f.blanco2);
    QVERIFY(f.usado(f.blanco));
    QVERIFY(f.usado(f.blanco2));
}

// Each row stores twice, first with one pair of radio states and then with the other; esperado is
// CPCalidad after both. Conforme gives 1, condicional 0, never choosing gives null, and a second
// store with neither chosen keeps the stored 0.
void TestGrabarCP::calidad_data()
{
    QTest::addColumn<bool>("primeroConforme");
    QTest::addColumn<bool>("primeroCondicional");
    QTest::addColumn<bool>("luegoConforme");
    QTest::addColumn<bool>("luegoCondicional");
    QTest::addColumn<QVariant>("esperado");
    QTest::newRow("nueva conforme") << true << false << true << false << QVariant(1);
    QTest::newRow("nueva condicional") << false << true << false << true << QVariant(0);
    QTest::newRow("ninguna: sin valor") << false << false << false << false << QVariant();
    QTest::newRow("corrección de conforme a condicional") << true << false << false << true << QVariant(0);
    QTest::newRow("corrección sin elegir: queda la guardada") << false << true << false << false << QVariant(0);
    QTest::newRow("corrección de condicional a conforme") << false << true << true << false << QVariant(1);
}

// Nullness is compared first because a null QVariant's toInt() is 0, which would make "no value"
// look like condicional.
void TestGrabarCP::calidad()
{
    QFETCH(bool, primeroConforme);
    QFETCH(bool, primeroCondicional);
    QFETCH(bool, luegoConforme);
    QFETCH(bool, luegoCondicional);
    QFETCH(QVariant, esperado);
    Fixture f;
    ValoresCP v = f.completo();
    v.rbtConforme = primeroConforme;
    v.rbtCondicional = primeroCondicional;
    QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, v));
    v.rbtConforme = luegoConforme;
    v.rbtCondicional = luegoCondicional;
    QVERIFY(GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, v));
    const QVariant c = f.fila(f.env.ctx.editor.nCPActual).value("CPCalidad");
    QCOMPARE(c.isNull(), esperado.isNull());
    if (!esperado.isNull())
        QCOMPARE(c.toInt(), esperado.toInt());
}

// A rate of only the separator is not a number; the message names which of the two fields failed
// and quotes the typed text.
void TestGrabarCP::tarifaIlegibleSeRechazaSinEscribir_data()
{
    QTest::addColumn<QString>("tarifa");
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("solo el separador en Tarifa")
        << QStringLiteral(",") << QStringLiteral("1420")
        << QStringLiteral(
               "El valor ingresado en Tarifa (\",\") no es un número válido. La Carta de Porte no se ha guardado.");
    QTest::newRow("solo el separador en Tarifa de Referencia")
        << QStringLiteral("10") << QStringLiteral(",")
        << QStringLiteral(
               "El valor ingresado en Tarifa de Referencia (\",\") no es un número válido. La Carta de Porte no "
               "se ha guardado.");
}

// The check happens before anything is written: the message is shown in a box titled Atención, no
// row is added, the blank stays free and nCPActual stays -1.
void TestGrabarCP::tarifaIlegibleSeRechazaSinEscribir()
{
    QFETCH(QString, tarifa);
    QFETCH(QString, referencia);
    QFETCH(QString, mensaje);
    Fixture f;
    ValoresCP v = f.completo();
    v.edtTarifa = tarifa;
    v.edtTarRef = referencia;
    // valoresInvalidosCP gives the same text without storing, so the editor can check the values
    // on its own.
    QCOMPARE(valoresInvalidosCP(v), mensaje);
    QVERIFY(!GrabarCP(f.env.db(), f.env.prompts, f.env.ctx.editor, v));
    QCOMPARE(f.env.prompts.lastText(), mensaje);
    QCOMPARE(f.env.prompts.shown.last().title, QStringLiteral("Atención"));
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado(f.blanco));
    QCOMPARE(f.env.ctx.editor.nCPActual, -1);
}

// The stored row is deleted and the blank reset behind the editor's back; the next store is an
// update of a missing row, shows one error box, and neither inserts nor marks the blank.
void TestGrabarCP::filaBorrada()
{
    Fixture f;
    Db &db = f.env.db();
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, f.completo()));
    db.exec(QStringLiteral("DELETE FROM CP"));
    // The flag is cleared so the test can tell the failed update did not mark the blank again.
    db.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoProcesada=0"));
    const qint64 id = f.env.ctx.editor.nCPActual;
    QVERIFY(!GrabarCP(db, f.env.prompts, f.env.ctx.editor, f.completo()));
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown[0].text,
             QStringLiteral("Se ha producido un error al intentar modificar la Carta de Porte"));
    QCOMPARE(f.env.prompts.shown[0].title, QStringLiteral("Atención"));
    QCOMPARE(f.env.prompts.shown[0].icon, Icon::Error);
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado(f.blanco));
    // nCPActual keeps the id of the deleted row; the failure does not clear it.
    QCOMPARE(f.env.ctx.editor.nCPActual, id);
}

void TestGrabarCP::filaYMarcaEnUnaTransaccion()
{
    Fixture f;
    Db &db = f.env.db();
    // The waybill row fails after its blank was claimed: neither stays.
    db.exec(QStringLiteral("CREATE TRIGGER falla AFTER INSERT ON CP BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    // GrabarCP lets the DbError out; the checks after it show the blank claim was undone together
    // with the failed row.
    QVERIFY_THROWS_EXCEPTION(DbError, GrabarCP(db, f.env.prompts, f.env.ctx.editor, f.completo()));
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado(f.blanco));
    // nCPActual stays -1, so the retry below inserts again.
    QCOMPARE(f.env.ctx.editor.nCPActual, -1);
    db.exec(QStringLiteral("DROP TRIGGER falla"));
    // Once the trigger is gone the same values store on the same blank, which the failed try left
    // free.
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, f.completo()));
    QCOMPARE(f.filasCP(), 1);
    QVERIFY(f.usado(f.blanco));
}

// Two clerks on one file (two connections, as two windows or two users of the shared folder),
// both with the editor open on the same blank: the second to store is told and stores nothing.
void TestGrabarCP::blancoUsadoMientrasTanto()
{
    Fixture f;
    Db &a = f.env.db();
    // Both blanks are tied to one archive file of the holder; the refusal message names the next
    // free blank in that file.
    a.exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPTitularID) VALUES ('cp.pdf', ?)"),
           {f.titular});
    a.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoArchivoCPID=?"), {a.lastInsertId()});
    // A second connection with its own prompts and editor state: the two sessions share only the
    // database file.
    Db b;
    b.open(f.env.td->rutaBase(), f.env.td->clave());
    ScriptedPrompts promptsB;
    EditorState editorB;

    // B stores first on blank 41; A's store of the same number is then refused with a warning
    // naming 000012345679, and it stores nothing.
    QVERIFY(GrabarCP(b, promptsB, editorB, f.completo()));
    QVERIFY(!GrabarCP(a, f.env.prompts, f.env.ctx.editor, f.completo()));
    QCOMPARE(
        f.env.prompts.texts(),
        QStringList{QStringLiteral("La Carta de Porte 000012345678 fue utilizada mientras tanto por otro usuario. La "
                                   "Carta de Porte no se ha guardado. La próxima disponible es la 000012345679.")});
    QCOMPARE(f.env.prompts.shown[0].title, QStringLiteral("Atención"));
    QCOMPARE(f.env.prompts.shown[0].icon, Icon::Warning);
    QCOMPARE(f.env.ctx.editor.nCPActual, -1);
    // Only B's row carries the number, so A did not write one of its own.
    QCOMPARE(a.scalar(QStringLiteral("SELECT count(*) FROM CP WHERE CPNumero='000012345678'")).toInt(), 1);
    QCOMPARE(f.filasCP(), 1);

    // The next blank goes the same way, and then none is left.
    ValoresCP v = f.completo();
    v.cmbCPNumero = QStringLiteral("000012345679");
    v.cpxArchivoID = f.blanco2;
    // B's id is reset so B inserts a new waybill; a stored id would instead move B's first row to
    // this blank, as actualizaLaMismaFila shows.
    editorB.nCPActual = -1;
    QVERIFY(GrabarCP(b, promptsB, editorB, v));
    f.env.prompts.clear();
    // With both blanks of the file used, A's message says none are left instead of naming one.
    QVERIFY(!GrabarCP(a, f.env.prompts, f.env.ctx.editor, v));
    QCOMPARE(
        f.env.prompts.texts(),
        QStringList{QStringLiteral("La Carta de Porte 000012345679 fue utilizada mientras tanto por otro usuario. La "
                                   "Carta de Porte no se ha guardado. No quedan Cartas de Porte disponibles en ese "
                                   "archivo.")});
    QCOMPARE(f.filasCP(), 2);
    // B, storing first each time, is never prompted.
    QVERIFY(promptsB.shown.isEmpty());
}

void TestGrabarCP::blancoAnuladoMientrasTanto_data()
{
    QTest::addColumn<int>("estado");
    QTest::newRow("anulada") << 0;
    QTest::newRow("extraviada") << 2;
}

// A blank voided or marked lost by another user while the editor had it open is not issued: the
// same refusal as a blank used meanwhile.
void TestGrabarCP::blancoAnuladoMientrasTanto()
{
    // B sets the blank's state to the row's value while A has it open; A gets the same refusal and
    // text as for a used blank, writes no row, and the blank is not marked.
    QFETCH(int, estado);
    Fixture f;
    Db &a = f.env.db();
    a.exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPTitularID) VALUES ('cp.pdf', ?)"),
           {f.titular});
    a.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoArchivoCPID=?"), {a.lastInsertId()});
    Db b;
    b.open(f.env.td->rutaBase(), f.env.td->clave());
    b.exec(QStringLiteral("UPDATE CPxArchivo SET CPxArchivoEstado=? WHERE CPxArchivoID=?"), {estado, f.blanco});

    QVERIFY(!GrabarCP(a, f.env.prompts, f.env.ctx.editor, f.completo()));
    QCOMPARE(
        f.env.prompts.texts(),
        QStringList{QStringLiteral("La Carta de Porte 000012345678 fue utilizada mientras tanto por otro usuario. La "
                                   "Carta de Porte no se ha guardado. La próxima disponible es la 000012345679.")});
    QCOMPARE(f.env.ctx.editor.nCPActual, -1);
    QCOMPARE(f.filasCP(), 0);
    QVERIFY(!f.usado(f.blanco));
}

// Loading a stored waybill back into the editor: a correction takes everything, a copy leaves
// the CTG, number, weights, driver and plates alone and starts as a weighed load.
void TestGrabarCP::cargaCorreccionYCopia_data()
{
    QTest::addColumn<bool>("corregir");
    QTest::newRow("correccion") << true;
    QTest::newRow("copia") << false;
}

void TestGrabarCP::cargaCorreccionYCopia()
{
    // true loads as a correction, false as a copy.
    QFETCH(bool, corregir);
    Fixture f;
    Db &db = f.env.db();
    f.env.ctx.editor.sCTGFechaEmision = QStringLiteral("2021-03-07 10:11:12");
    f.env.ctx.editor.dCupoFecha = QDate(2021, 3, 8);
    f.env.ctx.editor.sCupoNumero = QStringLiteral("CUPO-77");
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, f.completo()));
    const qint64 id = f.env.ctx.editor.nCPActual;

    // Fields shared by both modes are checked first, then those a copy leaves empty.
    const CargaCP c = cargaCP(db, id, corregir);
    QVERIFY(c.encontrada);
    QCOMPARE(c.corregir, corregir);
    QCOMPARE(c.fecha, QDate(2021, 3, 7));
    QCOMPARE(c.nombres[LIntermediario], QStringLiteral("Uno de Intermediarios"));
    QCOMPARE(c.nombres[LCorredorVendedor], QStringLiteral("Vende Bien"));
    QCOMPARE(c.nombres[LTransportista], QStringLiteral("Uno de Transportistas"));
    QCOMPARE(c.nombres[LGrano], QStringLiteral("Soja"));
    QCOMPARE(c.nombres[LTipo], QStringLiteral("Grano"));
    QCOMPARE(c.nombres[LPagador], QStringLiteral("Paga Todo"));
    QCOMPARE(c.cosecha, QStringLiteral("2020/2021"));
    QCOMPARE(c.contrato, QStringLiteral("Sin contrato"));
    QCOMPARE(c.observaciones, QStringLiteral("Entrada norte"));
    QCOMPARE(c.procedencia, std::optional<qint64>(f.campo));
    QCOMPARE(c.destino, std::optional<qint64>(f.puerto));
    QCOMPARE(c.establecimiento, QStringLiteral("123"));
    QCOMPARE(c.km, QStringLiteral("350"));
    // The rate comes back as formatoTarifa of the stored 1500.5, not as the typed "1500,50".
    QCOMPARE(c.tarifa, formatoTarifa(1500.5));
    // The unloading quota and the reference rate belong to one trip: a copy starts without them.
    QCOMPARE(c.tarifaReferencia, corregir ? formatoTarifa(1420) : QString());
    QCOMPARE(c.cupoFecha, corregir ? QDate(2021, 3, 8) : QDate());
    QCOMPARE(c.cupoNumero, corregir ? QStringLiteral("CUPO-77") : QString());

    // cargaChofer tells whether the driver is brought; for a copy the driver's name is empty as
    // well.
    QCOMPARE(c.cargaChofer, corregir);
    QCOMPARE(c.nombres[LChofer], corregir ? QStringLiteral("Uno de Choferes") : QString());
    QCOMPARE(c.ctg, corregir ? QStringLiteral("10234567") : QString());
    QCOMPARE(c.ctgFechaEmision, corregir ? QStringLiteral("2021-03-07 10:11:12") : QString());
    QCOMPARE(c.numero, corregir ? QStringLiteral("000012345678") : QString());
    // The stored flag was 0, so both modes give false here.
    QCOMPARE(c.pesadaDestino, false);
    QCOMPARE(c.pesoBruto, corregir ? QStringLiteral("30000") : QString());
    QCOMPARE(c.pesoNeto, corregir ? QStringLiteral("18000") : QString());
    QCOMPARE(c.camion, corregir ? QStringLiteral("AB123CD") : QString());
    QCOMPARE(c.acoplado, corregir ? QStringLiteral("ABC123") : QString());

    // An id with no stored row gives encontrada false.
    QVERIFY(!cargaCP(db, id + 1000, corregir).encontrada);
}

// A zero date loads as "Sin fecha"; an address stored as -1 (none chosen) loads without a key;
// a load weighed at destination brings its estimate, not weights.
void TestGrabarCP::cargaSinFechaNiDirecciones()
{
    Fixture f;
    Db &db = f.env.db();
    ValoresCP v = f.completo();
    v.chkSinFecha = true;
    v.procedenciaKey.reset();
    v.destinoKey.reset();
    v.chkPesada = true;
    v.edtKgsEstimados = QStringLiteral("28000");
    // Weights are cleared so the empty pesoBruto read back comes from the store, not from the
    // fixture.
    v.edtPesoBruto = v.edtPesoTara = v.edtPesoNeto = QString();
    QVERIFY(GrabarCP(db, f.env.prompts, f.env.ctx.editor, v));
    // Loaded as a correction, which brings weights when there are any, so an empty pesoBruto means
    // none were stored.
    const CargaCP c = cargaCP(db, f.env.ctx.editor.nCPActual, true);
    QVERIFY(c.encontrada);
    QVERIFY(!c.fecha.isValid());
    QVERIFY(!c.procedencia);
    QVERIFY(!c.destino);
    QVERIFY(c.pesadaDestino);
    QCOMPARE(c.kgsEstimados, QStringLiteral("28000"));
    QVERIFY(c.pesoBruto.isEmpty());
}

// What confirming a party list's text leads to, without the window.
void TestGrabarCP::eleccionDeParte_data()
{
    // Each row gives a list, the typed text and the expected outcome with its CUIT and truck
    // plate: empty text gives Vacia, the "[Agregar...]" entry gives Agregar, and a name with no
    // row gives Preguntar.
    QTest::addColumn<int>("lista");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("cuit");
    QTest::addColumn<QString>("camion");
    QTest::newRow("encontrada") << int(LIntermediario) << QStringLiteral("Uno de Intermediarios")
                                << int(EleccionParte::Encontrada) << QStringLiteral("20-12345678-6") << QString();
    QTest::newRow("chofer con patentes") << int(LChofer) << QStringLiteral("Con Camion")
                                         << int(EleccionParte::Encontrada) << QStringLiteral("20-12345678-6")
                                         << QStringLiteral("AA111BB");
    QTest::newRow("vacia") << int(LIntermediario) << QString() << int(EleccionParte::Vacia) << QString() << QString();
    QTest::newRow("agregar") << int(LCorredor) << QStringLiteral("[Agregar...]") << int(EleccionParte::Agregar)
                             << QString() << QString();
    QTest::newRow("desconocida") << int(LDestino) << QStringLiteral("Nadie") << int(EleccionParte::Preguntar)
                                 << QString() << QString();
}

// The driver row inserted below has its truck plate padded with spaces; the expected "AA111BB"
// shows elegirParte trims it.
void TestGrabarCP::eleccionDeParte()
{
    QFETCH(int, lista);
    QFETCH(QString, texto);
    QFETCH(int, tipo);
    QFETCH(QString, cuit);
    QFETCH(QString, camion);
    Fixture f;
    f.env.db().exec(QStringLiteral("INSERT INTO Choferes (ChoferNombre, ChoferCUIT, ChoferCamion, ChoferAcoplado) "
                                   "VALUES ('Con Camion', '20-12345678-6', ' AA111BB ', 'CC222DD')"));
    // elegirParte takes only the database, list and text, so the outcome is decided with no
    // prompt.
    const EleccionParte e = elegirParte(f.env.db(), Lista(lista), texto);
    QCOMPARE(int(e.tipo), tipo);
    QCOMPARE(e.cuit, cuit);
    QCOMPARE(e.camion, camion);
    if (!camion.isEmpty())
        QCOMPARE(e.acoplado, QStringLiteral("CC222DD"));
}

// Table and column names reach the SQL text only from the program's descriptions: each one is
// checked here once against a new database, not on every look-up.
void TestGrabarCP::identificadoresDescritos()
{
    // A plain environment rather than Fixture: only the schema is needed.
    TestEnv env;
    QVERIFY(env.open());
    Db &db = env.db();
    // A letter followed by letters, digits or underscores; any name outside this pattern is
    // reported.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    QStringList malos;
    // An empty column name means the description has no such column and is skipped; otherwise the
    // table and the column must match the pattern and exist, and failures are kept as
    // "table.column".
    const auto columna = [&](const QString &tabla, const QString &col) {
        if (!col.isEmpty() &&
            (!ident.match(tabla).hasMatch() || !ident.match(col).hasMatch() || !db.hasColumn(tabla, col)))
            malos << tabla + QLatin1Char('.') + col;
    };
    const QString cp = QStringLiteral("CP");
    for (const DefParte &p : defPartes()) {
        for (const char *c : {p.nombre, p.cuit, p.id})
            columna(QLatin1String(p.tabla), QLatin1String(c));
        columna(cp, QLatin1String(p.columnaCP));
    }
    for (const ListaCP &l : listasCP()) {
        for (const QString &c : {l.sNombre, l.sCUIT, l.sCampoID})
            columna(l.sTabla, c);
        columna(cp, l.columnaCP);
    }
    for (const TablaReferencia &t : tablasReferencia()) {
        for (const QString &c : {t.columnaNombre, t.columnaCUIT, t.columnaID, t.columnaLocalidad, t.columnaDomicilio,
                                 t.columnaEstablecimiento, t.columnaRENSPA, t.columnaCP})
            columna(t.tabla, c);
        // A description's own query runs once here; a DbError is recorded with the item's name and
        // the database's message.
        if (!t.consulta.isEmpty()) {
            try {
                db.query(t.consulta);
            } catch (const DbError &e) {
                malos << t.item + QStringLiteral(": ") + e.message();
            }
        }
    }
    // The store of a waybill looks up its holder and grains by these fixed names.
    for (const char *c : {"TitularNombre", "TitularID"})
        columna(QStringLiteral("Titulares"), QLatin1String(c));
    columna(QStringLiteral("Granos"), QStringLiteral("GranoAFIPID"));
    // Comparing with an empty list prints every bad name at once when it fails.
    QCOMPARE(malos, QStringList());
}

QTEST_GUILESS_MAIN(TestGrabarCP)
#include "test_grabarcp.moc"
