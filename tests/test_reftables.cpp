// The reference-table windows opened from the system window's selector, driven through their
// buttons with the user's part in the dialogs played by scripted steps.
#include "support/entrada.h"
#include "support/testenv.h"
#include "system/ui/tfsistema.h"
#include "tables/tablareferencia.h"
#include "tables/ui/tfeditaradicionales.h"
#include "tables/ui/tftablachoferes.h"
#include "tables/ui/tftablacuit.h"
#include "tables/ui/tftablacuitadicionales.h"
#include "tables/ui/tftabladistancias.h"
#include "tables/ui/tftablagranos.h"
#include "tables/ui/tftablalugares.h"
#include "widgets/dbgrid.h"
#include "widgets/lookupcombo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Expected prompt texts, compared word for word with what the windows show through env.prompts, so
// a change of wording in a window must be made here too. Party tables refuse a duplicate with
// kYaExisteEnTabla, while tables with an address and the driver table use the shorter kYaExiste
// (see agregarDuplicados_data).
const QString kYaExisteEnTabla = QStringLiteral("El registro ingresado ya existe en la tabla");
const QString kYaExiste = QStringLiteral("El registro ingresado ya existe");
const QString kConfirmaEliminar =
    QStringLiteral("¿Confirma la eliminación del registro seleccionado? Esta operación no se puede deshacer");
const QString kSinRegistro = QStringLiteral("No hay ningún registro seleccionado");
const QString kDatosDistancia = QStringLiteral("Por favor complete los datos Dirección destino y Km a recorrer");

// Looks up a descendant of the given type and object name; findChild searches recursively. On a
// miss qFatal ends the whole test run rather than failing one test, so a renamed control stops
// every test that touches it.
template <typename T> T *hijo(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

// QAbstractButton::click emits clicked synchronously, so any dialog the slot opens runs through
// the window's ejecutarDialogo hook before this returns.
void click(QWidget *w, const char *name) { hijo<QPushButton>(w, QLatin1String(name))->click(); }

using Paso = std::function<void(QDialog &)>;

// Plays the dialogs a window opens, one step per dialog, and records their captions.
struct Guion {
    // Steps are taken from the front, one for each dialog opened, in the order the dialogs appear.
    QList<Paso> pasos;
    // Every dialog's title is recorded, including dialogs that find no step left, so a count
    // mismatch shows up when the list is compared.
    QStringList captions;
    // The returned callable captures this, so the Guion must stay alive for as long as the window
    // may call its hook.
    EjecutarDialogo runner()
    {
        return [this](QDialog &d) {
            captions << d.windowTitle();
            // Once the steps run out, the dialog is reported as rejected without being touched.
            if (pasos.isEmpty())
                return int(QDialog::Rejected);
            pasos.takeFirst()(d);
            // No event loop runs for the dialog. The reported result is whatever state the step's
            // clicks left it in, so it is Accepted only if those clicks made the dialog accept.
            return d.result();
        };
    }
};

// Builds a step for the party or driver dialog. hijo is fatal on a missing field, so every dialog
// driven through parte must carry edtCamion and edtAcoplado, even in tables without plates.
Paso parte(const QString &nombre, const QString &cuit, bool sinCUIT = false, const QString &camion = {},
           const QString &acoplado = {})
{
    return [=](QDialog &d) {
        hijo<QLineEdit>(&d, QStringLiteral("edtNombre"))->setText(nombre);
        // The box is clicked only when its state differs from sinCUIT, so a dialog that reopens
        // with it already ticked (as in modificar) is not flipped the wrong way. Clicking rather
        // than setChecked lets the dialog react to the box, such as enabling or disabling edtCUIT.
        if (sinCUIT != hijo<QCheckBox>(&d, QStringLiteral("chkSinCUIT"))->isChecked())
            hijo<QCheckBox>(&d, QStringLiteral("chkSinCUIT"))->click();
        // The CUIT is typed only when "Sin CUIT" is not wanted; otherwise the field is left as the
        // dialog set it.
        if (!sinCUIT)
            hijo<QLineEdit>(&d, QStringLiteral("edtCUIT"))->setText(cuit);
        hijo<QLineEdit>(&d, QStringLiteral("edtCamion"))->setText(camion);
        hijo<QLineEdit>(&d, QStringLiteral("edtAcoplado"))->setText(acoplado);
        click(&d, "butAceptar");
    };
}

// Builds a step for the place dialog. The province key is set before the locality key, which is
// the order a user picks them.
Paso lugar(const QString &direccion, const QVariant &provincia, const QVariant &localidad, const QString &est = {},
           const QString &renspa = {}, const QString &cp = {})
{
    return [=](QDialog &d) {
        hijo<QPlainTextEdit>(&d, QStringLiteral("edtDireccion"))->setPlainText(direccion);
        hijo<LookupCombo>(&d, QStringLiteral("cmbProvincia"))->setKey(provincia);
        hijo<LookupCombo>(&d, QStringLiteral("cmbLocalidad"))->setKey(localidad);
        hijo<QLineEdit>(&d, QStringLiteral("edtEstablecimiento"))->setText(est);
        hijo<QLineEdit>(&d, QStringLiteral("edtRENSPA"))->setText(renspa);
        hijo<QLineEdit>(&d, QStringLiteral("edtCP"))->setText(cp);
        // In the place dialog the accept button is named Button1, not butAceptar.
        click(&d, "Button1");
    };
}

// A null destino leaves the destination combo without a key; the distancias test uses this for one
// of its refused cases.
Paso distancia(const QVariant &destino, const QString &km, const QString &obs = {})
{
    return [=](QDialog &d) {
        hijo<LookupCombo>(&d, QStringLiteral("cmbDestino"))->setKey(destino);
        hijo<QLineEdit>(&d, QStringLiteral("edtKm"))->setText(km);
        hijo<QLineEdit>(&d, QStringLiteral("edtObservaciones"))->setText(obs);
        click(&d, "butAceptar");
    };
}

// Finds a selector entry by its caption. The reference stays valid because it points into the list
// tablasReferencia returns.
const TablaReferencia &entrada(const QString &item)
{
    for (const TablaReferencia &t : tablasReferencia())
        if (t.item == item)
            return t;
    // qFatal does not return, so no return statement is needed after it.
    qFatal("no entry %s", qPrintable(item));
}

// A locality of a province that carries an agency code.
qint64 unaLocalidad(Db &db, int provinciaAFIPID, int n = 0)
{
    // The number is matched against LocalidadProvinciaID, and n is the OFFSET. For example, n=1
    // gives the second locality with LocalidadAFIPID>0 of that province, ordered by ID;
    // lugaresModificar uses this to get two different localities.
    return db
        .scalar(QStringLiteral("SELECT LocalidadID FROM Localidades WHERE LocalidadProvinciaID=? AND "
                               "LocalidadAFIPID>0 ORDER BY LocalidadID LIMIT 1 OFFSET ?"),
                {provinciaAFIPID, n})
        .toLongLong();
}

// The table name is concatenated into the SQL because an identifier cannot be a bound parameter.
// Only the fixed table names of this file are passed.
int filas(Db &db, const QString &tabla) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toInt(); }

} // namespace

// Each private slot is one QtTest test; a slot ending in _data supplies the rows for the slot of
// the same name without the suffix.
class TestRefTables : public QObject
{
    Q_OBJECT

    // The selector's rows share one database: each writes only to its own table.
    std::unique_ptr<TestEnv> selectorEnv;

  private slots:
    // Every entry of the selector opens its window kind, with its caption and grid columns; the
    // name lists and parties take a new row through "Agregar" into their own table.
    void selector_data()
    {
        // indice is the position in cmbTablas, clase is the namespaced meta-object class name,
        // grilla is the grid's object name and columnas holds the visible captions in order. The
        // 16 rows match the combo count checked in selector.
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("grilla");
        QTest::addColumn<QStringList>("columnas");
        const QStringList cuit{"Nombre", "CUIT"};
        const QStringList adic{"Nombre", "CUIT", "Domicilio", "Localidad"};
        const QStringList nombre{"Nombre", "Código ARBA"};
        const QStringList lugares{"Dirección", "Localidad", "Provincia"};
        QTest::newRow("0") << 0 << "Intermediarios"
                           << "tolvex::TFTablaCUIT"
                           << "grdCUIT" << cuit;
        QTest::newRow("1") << 1 << "Remitentes comerciales"
                           << "tolvex::TFTablaCUIT"
                           << "grdCUIT" << cuit;
        QTest::newRow("2") << 2 << "Corredores"
                           << "tolvex::TFTablaCUIT"
                           << "grdCUIT" << cuit;
        QTest::newRow("3") << 3 << "Representantes/Entregadores"
                           << "tolvex::TFTablaCUIT"
                           << "grdCUIT" << cuit;
        QTest::newRow("4") << 4 << "Destinatarios"
                           << "tolvex::TFTablaCUITAdicionales"
                           << "grdCUITadicionales" << adic;
        QTest::newRow("5") << 5 << "Destinos"
                           << "tolvex::TFTablaCUIT"
                           << "grdCUIT" << cuit;
        QTest::newRow("6") << 6 << "Transportistas"
                           << "tolvex::TFTablaCUITAdicionales"
                           << "grdCUITadicionales" << adic;
        QTest::newRow("7") << 7 << "Choferes"
                           << "tolvex::TFTablaChoferes"
                           << "grdChoferes" << QStringList{"Nombre", "CUIT/CUIL", "Camión", "Acoplado"};
        // Granos/Especies shows an extra Ocultar column; granosOcultarMostrar checks this entry as
        // the official list that can only be hidden or shown.
        QTest::newRow("8") << 8 << "Granos/Especies"
                           << "tolvex::TFTablaGranos"
                           << "grdGranos" << QStringList{"Nombre", "Ocultar", "Código ARBA"};
        // Same window class as Granos/Especies, but without the Ocultar column.
        QTest::newRow("9") << 9 << "Tipos de grano"
                           << "tolvex::TFTablaGranos"
                           << "grdGranos" << nombre;
        // Origins add establishment and RENSPA columns before the plant number; destinations (next
        // row) show only the plant number.
        QTest::newRow("10") << 10 << "Procedencias de los granos"
                            << "tolvex::TFTablaLugares"
                            << "dbgLugares" << (lugares + QStringList{"Establecimiento", "RENSPA", "Planta N°"});
        QTest::newRow("11") << 11 << "Destinos de los granos"
                            << "tolvex::TFTablaLugares"
                            << "dbgLugares" << (lugares + QStringList{"Planta N°"});
        QTest::newRow("12") << 12 << "Pagador del Flete"
                            << "tolvex::TFTablaGranos"
                            << "grdGranos" << nombre;
        // The distances grid has the same object name, dbgLugares, as the place windows.
        QTest::newRow("13") << 13 << "Tabla de distancias"
                            << "tolvex::TFTablaDistancias"
                            << "dbgLugares" << QStringList{"Dirección destino", "Km a recorrer", "Observaciones"};
        QTest::newRow("14") << 14 << "Mercados a término"
                            << "tolvex::TFTablaCUIT"
                            << "grdCUIT" << cuit;
        QTest::newRow("15") << 15 << "Intermediarios de fletes"
                            << "tolvex::TFTablaCUIT"
                            << "grdCUIT" << cuit;
    }
    void selector()
    {
        QFETCH(int, indice);
        QFETCH(QString, item);
        QFETCH(QString, clase);
        QFETCH(QString, grilla);
        QFETCH(QStringList, columnas);
        // The environment is created on the first row and kept for the following rows, so all rows
        // share one database. Each row's count check therefore relies on its entry writing to a
        // table no other row writes to.
        if (!selectorEnv) {
            selectorEnv = std::make_unique<TestEnv>();
            QVERIFY(selectorEnv->open());
        }
        TestEnv &env = *selectorEnv;
        // Cleared for each row so the final check sees only the prompts of this row.
        env.prompts.clear();
        TFSistema sistema(env.ctx);
        QCOMPARE(sistema.windowTitle(), QStringLiteral("Sistema"));
        auto *cmb = hijo<QComboBox>(&sistema, QStringLiteral("cmbTablas"));
        // The combo must hold 16 entries and start at the first one before it is moved to the
        // row's entry.
        QCOMPARE(cmb->count(), 16);
        QCOMPARE(cmb->currentIndex(), 0);
        QCOMPARE(hijo<QPushButton>(&sistema, QStringLiteral("butTablas"))->text(), QStringLiteral("Administrar tabla"));
        QCOMPARE(cmb->itemText(indice), item);
        cmb->setCurrentIndex(indice);

        bool abierta = false;
        // The system window opens the table window through this hook, so every check on the opened
        // window runs inside the callback.
        sistema.ejecutarDialogo = [&](QDialog &d) {
            abierta = true;
            // static_cast assumes the selector only opens TFTabla windows; the class name
            // comparison just below then checks the exact kind.
            auto &w = static_cast<TFTabla &>(d);
            // QCOMPARE leaves its function with a plain return on failure, which cannot compile in
            // a callback that returns int. The immediately invoked void lambda gives those macros
            // a function to leave, and the callback still returns Rejected.
            [&] {
                QCOMPARE(QString::fromLatin1(w.metaObject()->className()), clase);
                QCOMPARE(w.windowTitle(), item);
                QCOMPARE(w.grilla()->objectName(), grilla);
                QCOMPARE(w.grilla()->visibleCaptions(), columnas);
                const TablaReferencia &ref = w.referencia();
                // Adding is tried only for party, party-with-address and driver windows, and for
                // Granos-kind windows that are not the official list. granosOcultarMostrar shows
                // that the official list has Agregar disabled.
                const bool seAgrega = ref.ventana == VentanaTabla::CUIT ||
                                      ref.ventana == VentanaTabla::CUITAdicionales ||
                                      ref.ventana == VentanaTabla::Choferes ||
                                      (ref.ventana == VentanaTabla::Granos && !ref.esGranosOficiales());
                if (!seAgrega)
                    return;
                const int antes = w.grilla()->rowCount();
                Guion g;
                // The same CUIT works for every row because each entry writes its own table, so it
                // is never a duplicate there.
                g.pasos << parte(QStringLiteral("Nuevo de ") + item, QStringLiteral("20-00000000-1"));
                w.ejecutarDialogo = g.runner();
                click(&w, "butAgregar");
                QCOMPARE(w.grilla()->rowCount(), antes + 1);
                // Driver rows keep their name in the ChoferNombre field; the other grids use a
                // field named Nombre.
                QCOMPARE(w.grilla()
                             ->currentValue(ref.ventana == VentanaTabla::Choferes ? QStringLiteral("ChoferNombre")
                                                                                  : QStringLiteral("Nombre"))
                             .toString(),
                         QStringLiteral("Nuevo de ") + item);
                // The table count must equal the grid's earlier row count plus one, so the grid
                // must have listed every stored row before the add.
                QCOMPARE(filas(env.db(), ref.tabla), antes + 1);
            }();
            // Rejected stands for the user closing the table window.
            return int(QDialog::Rejected);
        };
        click(&sistema, "butTablas");
        // Proves that Administrar tabla opened a window through the hook at all; without it, a
        // button that did nothing would pass the row.
        QVERIFY(abierta);
        QCOMPARE(env.prompts.texts(), QStringList());
    }

    // A CUIT already in the table is refused whatever the name; with "Sin CUIT" the name decides.
    void agregarDuplicados_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("caption");
        // Each row gives the refusal text and the add dialog's caption for one window kind; the
        // driver dialog's caption does not follow the "Agregar <item>" pattern.
        QTest::newRow("partes") << "Corredores" << kYaExisteEnTabla << "Agregar Corredores";
        QTest::newRow("con domicilio") << "Transportistas" << kYaExiste << "Agregar Transportistas";
        QTest::newRow("choferes") << "Choferes" << kYaExiste << "Agregar chofer";
    }
    void agregarDuplicados()
    {
        QFETCH(QString, item);
        QFETCH(QString, mensaje);
        QFETCH(QString, caption);
        TestEnv env;
        QVERIFY(env.open());
        const TablaReferencia &ref = entrada(item);
        // Builds the window kind that matches the entry; the test owns it.
        std::unique_ptr<TFTabla> w = TFSistema::crearVentanaTabla(env.ctx, ref);
        Guion g;
        // Five adds: a new CUIT; the same CUIT under another name (refused); a new name without
        // CUIT; the same name without CUIT (refused); a name with quotes. That gives two refusal
        // messages and three rows.
        g.pasos << parte(QStringLiteral("  Acopio Norte  "), QStringLiteral("20-00000000-1"))
                << parte(QStringLiteral("Otro nombre"), QStringLiteral("20-00000000-1"))
                << parte(QStringLiteral("Sin papeles"), {}, true) << parte(QStringLiteral("Sin papeles"), {}, true)
                << parte(QStringLiteral("La \"Estancia\" S.A."), QStringLiteral("30-71234567-1"));
        w->ejecutarDialogo = g.runner();
        // One click per step; each opens one dialog, so five captions are recorded.
        for (int i = 0; i < 5; ++i)
            click(w.get(), "butAgregar");
        QCOMPARE(g.captions, QStringList(5, caption));
        QCOMPARE(env.prompts.texts(), (QStringList{mensaje, mensaje}));
        // The column and table names come from the entry, so one query serves all three window
        // kinds. Ordering by the ID column returns rows in insert order.
        const Rows r = env.db().query(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                                          .arg(ref.columnaNombre, ref.columnaCUIT, ref.tabla, ref.columnaID));
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("Acopio Norte")); // trimmed on insert
        QCOMPARE(r.rows[1][1].toString(), QString());                      // "Sin CUIT" is stored as no text
        // The double quotes come back exactly as typed.
        QCOMPARE(r.rows[2][0].toString(), QStringLiteral("La \"Estancia\" S.A."));
        QCOMPARE(w->grilla()->rowCount(), 3);
    }

    // Modifying takes no duplicate check and keeps the name as typed; a party stored without CUIT
    // reopens with "Sin CUIT" ticked, a driver with the stored text.
    void modificar_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("sinCUITMarcado");
        // A party stored with a CUIT of only blanks and dashes reopens with "Sin CUIT" ticked; a
        // driver with the same text reopens with the box unticked.
        QTest::newRow("partes") << "Intermediarios"
                                << "Modificar Intermediarios" << true;
        QTest::newRow("choferes") << "Choferes"
                                  << "Modifica Choferes" << false;
    }
    void modificar()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(bool, sinCUITMarcado);
        TestEnv env;
        QVERIFY(env.open());
        const TablaReferencia &ref = entrada(item);
        // Both rows go in directly so the window opens on existing data.
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?,?)").arg(ref.tabla, ref.columnaNombre, ref.columnaCUIT);
        env.db().exec(insert, {QStringLiteral("Primero"), QStringLiteral("20-00000000-1")});
        // This CUIT text holds only blanks and dashes; it is what decides the box state checked
        // through sinCUITMarcado.
        env.db().exec(insert, {QStringLiteral("Segundo"), QStringLiteral("  -        - ")});
        const qint64 segundo = env.db().lastInsertId();
        std::unique_ptr<TFTabla> w = TFSistema::crearVentanaTabla(env.ctx, ref);
        // Selecting the second row makes Modificar edit it rather than the first.
        QVERIFY(w->grilla()->selectId(segundo));

        bool marcado = false;
        Guion g;
        // The step checks the loaded dialog and then types the first row's CUIT. This must be
        // accepted, because modifying runs no duplicate check.
        g.pasos << [&](QDialog &d) {
            marcado = hijo<QCheckBox>(&d, QStringLiteral("chkSinCUIT"))->isChecked();
            QCOMPARE(hijo<QLineEdit>(&d, QStringLiteral("edtNombre"))->text(), QStringLiteral("Segundo"));
            // edtCUIT is enabled exactly when "Sin CUIT" is not ticked.
            QCOMPARE(hijo<QLineEdit>(&d, QStringLiteral("edtCUIT"))->isEnabled(), !marcado);
            // sinCUIT is false here, so parte unticks the box if it was ticked before typing the
            // CUIT.
            parte(QStringLiteral(" Segundo bis "), QStringLiteral("20-00000000-1"))(d);
        };
        w->ejecutarDialogo = g.runner();
        click(w.get(), "butModificar");
        QCOMPARE(g.captions, QStringList{caption});
        QCOMPARE(marcado, sinCUITMarcado);
        QCOMPARE(env.prompts.texts(), QStringList());
        // Two rows now share the CUIT, confirming that the modify was not refused.
        QCOMPARE(
            env.db()
                .scalar(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2='20-00000000-1'").arg(ref.tabla, ref.columnaCUIT))
                .toInt(),
            2);
        // The name is stored with its leading and trailing blanks, unlike an add, which trims
        // them.
        QCOMPARE(
            env.db()
                .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(ref.columnaNombre, ref.tabla, ref.columnaID),
                        {segundo})
                .toString(),
            QStringLiteral(" Segundo bis "));
        // The selection stays on the edited row after the grid refreshes.
        QCOMPARE(w->grilla()->currentId().toLongLong(), segundo);
    }

    void choferesPatentes()
    {
        TestEnv env;
        QVERIFY(env.open());
        TFTablaChoferes w(env.ctx, entrada(QStringLiteral("Choferes")));
        Guion g;
        // The truck plate is set in lower case and the trailer plate in upper case.
        g.pasos << parte(QStringLiteral("Juan Pérez"), QStringLiteral("20-00000000-1"), false, QStringLiteral("abc123"),
                         QStringLiteral("AB123CD"));
        w.ejecutarDialogo = g.runner();
        click(&w, "butAgregar");
        const Rows r = env.db().query(QStringLiteral("SELECT ChoferCamion, ChoferAcoplado FROM Choferes"));
        QCOMPARE(r.size(), 1);
        // Typed plates are upper case in the box; the dialog tests them as shown.
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("ABC123"));
        QCOMPARE(r.rows[0][1].toString(), QStringLiteral("AB123CD"));
        // The grid shows the stored upper-case plate.
        QCOMPARE(w.grilla()->displayText(0, QStringLiteral("ChoferCamion")), QStringLiteral("ABC123"));
    }

    void eliminar()
    {
        TestEnv env;
        QVERIFY(env.open());
        const TablaReferencia &ref = entrada(QStringLiteral("Mercados a término"));
        TFTablaCUIT w(env.ctx, ref);
        // Empty list: told, nothing run.
        click(&w, "butModificar");
        click(&w, "butEliminar");
        QCOMPARE(env.prompts.texts(), (QStringList{kSinRegistro, kSinRegistro}));
        env.prompts.clear();

        // Rows inserted behind the window's back are only seen after reabrir.
        env.db().exec(QStringLiteral("INSERT INTO Mercados (MercadoNombre, MercadoCUIT) VALUES ('A', '20-00000000-1'), "
                                     "('B', '20-00000001-9')"));
        w.reabrir();
        // In the fresh table the two inserts get IDs 1 and 2 in order, so ID 2 is row B.
        QVERIFY(w.grilla()->selectId(2));
        // answer(false) replies No to the next confirmation, so nothing is deleted and both rows
        // remain.
        env.prompts.answer(false);
        click(&w, "butEliminar");
        QCOMPARE(filas(env.db(), QStringLiteral("Mercados")), 2);
        env.prompts.answer(true);
        click(&w, "butEliminar");
        // Both delete attempts ask the same question.
        QCOMPARE(env.prompts.texts(), (QStringList{kConfirmaEliminar, kConfirmaEliminar}));
        // The confirmation uses the warning icon.
        QCOMPARE(env.prompts.shown.first().icon, Icon::Warning);
        // Only A remains, so the row deleted after Yes was the selected one, ID 2.
        QCOMPARE(env.db().scalar(QStringLiteral("SELECT MercadoNombre FROM Mercados")).toString(), QStringLiteral("A"));
        QCOMPARE(w.grilla()->rowCount(), 1);
    }

    // The official grain list can only be hidden or shown; twice gives the first state back.
    void granosOcultarMostrar()
    {
        TestEnv env;
        QVERIFY(env.open());
        TFTablaGranos w(env.ctx, entrada(QStringLiteral("Granos/Especies")));
        // The official list allows none of add, modify or delete.
        for (const char *b : {"butAgregar", "butModificar", "butEliminar"})
            QVERIFY(!hijo<QPushButton>(&w, QLatin1String(b))->isEnabled());
        auto *ocultar = hijo<QPushButton>(&w, QStringLiteral("butOcultar"));
        QCOMPARE(ocultar->text(), QStringLiteral("Ocultar/Mostrar"));
        QVERIFY(!ocultar->isHidden());
        // The official list comes already filled in a freshly opened database.
        QVERIFY(w.grilla()->rowCount() > 50);
        // Selects a fixed row by its GranoAFIPID so the test does not depend on the grid's order.
        QVERIFY(
            w.grilla()->selectId(env.db().scalar(QStringLiteral("SELECT GranoID FROM Granos WHERE GranoAFIPID=23"))));
        const QVariant id = w.grilla()->currentId();
        // Reads the flag straight from the table, so the checks see what was stored rather than
        // what is shown.
        const auto oculto = [&] {
            return env.db().scalar(QStringLiteral("SELECT GranoOcultar FROM Granos WHERE GranoID=?"), {id}).toBool();
        };
        const bool inicial = oculto();
        ocultar->click();
        QCOMPARE(oculto(), !inicial);
        // Toggling keeps the same row selected.
        QCOMPARE(w.grilla()->currentId(), id);
        // The Ocultar column follows the stored flag, showing Sí when hidden and No when shown.
        QCOMPARE(w.grilla()->displayText(w.grilla()->currentSourceRow(), QStringLiteral("Ocultar")),
                 inicial ? QStringLiteral("No") : QStringLiteral("Sí"));
        ocultar->click();
        QCOMPARE(oculto(), inicial);

        // A Granos-kind entry that is not the official list hides butOcultar and keeps Agregar
        // enabled.
        TFTablaGranos tipos(env.ctx, entrada(QStringLiteral("Tipos de grano")));
        QVERIFY(hijo<QPushButton>(&tipos, QStringLiteral("butOcultar"))->isHidden());
        QVERIFY(hijo<QPushButton>(&tipos, QStringLiteral("butAgregar"))->isEnabled());
        QCOMPARE(env.prompts.texts(), QStringList());
    }

    // Origins differ by establishment and RENSPA too; destinations only by address and locality.
    void lugaresDuplicados()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        // Every place here uses province 12 and one of its localities.
        const qint64 loc = unaLocalidad(db, 12);
        TFTablaLugares origenes(env.ctx, entrada(QStringLiteral("Procedencias de los granos")));
        Guion g;
        // The second step's address differs only by a trailing blank but has another
        // establishment, so it is a new row. The third has the first row's address, RENSPA and
        // establishment " 1 " and is refused, because blanks around the establishment do not make
        // it differ.
        g.pasos << lugar(QStringLiteral("Campo La Loma"), 12, loc, QStringLiteral("1"),
                         QStringLiteral("01.001.0.00001/00"), QStringLiteral("2600"))
                << lugar(QStringLiteral("Campo La Loma "), 12, loc, QStringLiteral("2"))
                << lugar(QStringLiteral("Campo La Loma"), 12, loc, QStringLiteral(" 1 "),
                         QStringLiteral("01.001.0.00001/00"));
        origenes.ejecutarDialogo = g.runner();
        for (int i = 0; i < 3; ++i)
            click(&origenes, "butAgregar");
        // The add dialog has the same caption for all three adds.
        QCOMPARE(g.captions, QStringList(3, QStringLiteral("Datos del lugar")));
        // Only the third add was refused.
        QCOMPARE(env.prompts.texts(), QStringList{kYaExiste});
        QCOMPARE(filas(db, QStringLiteral("Procedencias")), 2);
        const Rows r =
            db.query(QStringLiteral("SELECT ProcedenciaDireccion, ProcedenciaLocalidadID, ProcedenciaCP FROM "
                                    "Procedencias ORDER BY ProcedenciaID"));
        QCOMPARE(r.rows[0][1].toLongLong(), loc);
        QCOMPARE(r.rows[0][2].toString(), QStringLiteral("2600"));
        // The second address was stored without its trailing blank.
        QCOMPARE(r.rows[1][0].toString(), QStringLiteral("Campo La Loma"));
        QCOMPARE(origenes.grilla()->rowCount(), 2);
        // The Provincia column is filled even though only the locality was stored.
        QVERIFY(!origenes.grilla()->displayText(0, QStringLiteral("Provincia")).isEmpty());
        env.prompts.clear();

        TFTablaLugares destinos(env.ctx, entrada(QStringLiteral("Destinos de los granos")));
        Guion gd;
        bool establecimientoOculto = false;
        // The destination dialog hides edtEstablecimiento; lugar still writes to it, and a hidden
        // field accepts text. The second add has the same address and locality but no CP and is
        // refused, so CP does not tell destinations apart.
        gd.pasos << [&](QDialog &d) {
            establecimientoOculto = hijo<QLineEdit>(&d, QStringLiteral("edtEstablecimiento"))->isHidden();
            lugar(QStringLiteral("Puerto Timbúes"), 12, loc, {}, {}, QStringLiteral("2204"))(d);
        } << lugar(QStringLiteral("Puerto Timbúes"), 12, loc);
        destinos.ejecutarDialogo = gd.runner();
        click(&destinos, "butAgregar");
        click(&destinos, "butAgregar");
        QVERIFY(establecimientoOculto);
        QCOMPARE(env.prompts.texts(), QStringList{kYaExiste});
        QCOMPARE(filas(db, QStringLiteral("LugaresDestino")), 1);
        // Checks the fixed width of the destination grid's first column.
        QCOMPARE(destinos.grilla()->columns().first().width, 466);
    }

    // Modifying a place opens it with its province and locality; the address is kept as typed.
    void lugaresModificar()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        // Two different localities of province 3, at offsets 0 and 1.
        const qint64 loc = unaLocalidad(db, 3);
        const qint64 otra = unaLocalidad(db, 3, 1);
        // The row stores only a locality, so the province the dialog shows has to be found from
        // that locality.
        db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID, "
                               "ProcedenciaEstablecimiento, ProcedenciaRENSPA, ProcedenciaCP) VALUES ('Lote 4', ?, "
                               "'7', 'R1', '5000')"),
                {loc});
        TFTablaLugares w(env.ctx, entrada(QStringLiteral("Procedencias de los granos")));
        Guion g;
        g.pasos << [&](QDialog &d) {
            QCOMPARE(hijo<LookupCombo>(&d, QStringLiteral("cmbProvincia"))->key().toInt(), 3);
            QCOMPARE(hijo<LookupCombo>(&d, QStringLiteral("cmbLocalidad"))->key().toLongLong(), loc);
            QCOMPARE(hijo<QLineEdit>(&d, QStringLiteral("edtEstablecimiento"))->text(), QStringLiteral("7"));
            QCOMPARE(hijo<QLineEdit>(&d, QStringLiteral("edtCP"))->text(), QStringLiteral("5000"));
            // The new address has a leading blank and the establishment has blanks around it; the
            // checks below show the address kept as typed and the establishment trimmed to 8.
            lugar(QStringLiteral(" Lote 4 norte"), 3, otra, QStringLiteral(" 8 "), QStringLiteral("R1"),
                  QStringLiteral("5001"))(d);
        };
        w.ejecutarDialogo = g.runner();
        click(&w, "butModificar");
        const Rows r =
            db.query(QStringLiteral("SELECT ProcedenciaDireccion, ProcedenciaLocalidadID, ProcedenciaEstablecimiento, "
                                    "ProcedenciaCP FROM Procedencias"));
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral(" Lote 4 norte"));
        // The locality changed to the second one of the province.
        QCOMPARE(r.rows[0][1].toLongLong(), otra);
        QCOMPARE(r.rows[0][2].toString(), QStringLiteral("8"));
        QCOMPARE(r.rows[0][3].toString(), QStringLiteral("5001"));
    }

    // The agency's plant number typed in the place dialog (digits only, 1 to 999999), stored and
    // shown; emptied, the place is a field again.
    void lugaresPlanta()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        const qint64 loc = unaLocalidad(db, 12);
        // This is the only destination row; Modificar is clicked without selectId, so the test
        // relies on the grid starting on it.
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID) VALUES "
                               "('Terminal Sur', ?)"),
                {loc});
        // Types through real key events instead of setText so the field's input rules apply. The
        // dialog is shown so the field can be visible and take focus; select-all and Backspace
        // clear what was there before the new text is typed.
        const auto teclear = [](const QString &texto) {
            return [=](QDialog &d) {
                d.show();
                auto *e = hijo<QLineEdit>(&d, QStringLiteral("edtPlanta"));
                QVERIFY(e->isVisible());
                e->setFocus();
                e->selectAll();
                QTest::keyClick(e, Qt::Key_Backspace);
                QTest::keyClicks(e, texto);
                QTest::mouseClick(hijo<QPushButton>(&d, QStringLiteral("Button1")), Qt::LeftButton);
            };
        };
        const auto planta = [&] {
            return db.scalar(QStringLiteral("SELECT LugarDestinoPlanta FROM LugaresDestino")).toString();
        };
        TFTablaLugares w(env.ctx, entrada(QStringLiteral("Destinos de los granos")));
        Guion g;
        QString mostrada;
        // "019x38" loses the leading zero and the letter and is stored as 1938. The second step
        // reads what the reopened dialog shows, then clears the field.
        g.pasos << teclear(QStringLiteral("019x38")) << [&](QDialog &d) {
            mostrada = hijo<QLineEdit>(&d, QStringLiteral("edtPlanta"))->text();
            teclear(QString())(d);
        };
        w.ejecutarDialogo = g.runner();
        click(&w, "butModificar");
        // A leading zero and the letter are refused as typed.
        QCOMPARE(planta(), QStringLiteral("1938"));
        QCOMPARE(w.grilla()->displayText(0, QStringLiteral("Planta")), QStringLiteral("1938"));
        // The second Modificar consumes the second step.
        click(&w, "butModificar");
        QCOMPARE(mostrada, QStringLiteral("1938"));
        // An emptied plant number is stored as NULL.
        QVERIFY(db.scalar(QStringLiteral("SELECT LugarDestinoPlanta FROM LugaresDestino")).isNull());

        // A new origin with its plant.
        TFTablaLugares origenes(env.ctx, entrada(QStringLiteral("Procedencias de los granos")));
        Guion go;
        go.pasos << [&](QDialog &d) {
            hijo<QPlainTextEdit>(&d, QStringLiteral("edtDireccion"))->setPlainText(QStringLiteral("Acopio Norte"));
            hijo<LookupCombo>(&d, QStringLiteral("cmbProvincia"))->setKey(12);
            hijo<LookupCombo>(&d, QStringLiteral("cmbLocalidad"))->setKey(loc);
            // Seven digits are typed; the 999999 limit keeps only the first six, so 123456 is
            // stored.
            teclear(QStringLiteral("1234567"))(d);
        };
        origenes.ejecutarDialogo = go.runner();
        click(&origenes, "butAgregar");
        QCOMPARE(db.scalar(QStringLiteral("SELECT ProcedenciaPlanta FROM Procedencias")).toInt(), 123456);
    }

    // The fiscal address needs a locality; the question comes before anything is stored.
    void editarAdicionales()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        // One Destinatarios row, which the grid starts on, so butEditarAdicionales edits it.
        db.exec(QStringLiteral(
            "INSERT INTO Destinatarios (DestinatarioNombre, DestinatarioCUIT) VALUES ('Molino', '20-00000000-1')"));
        const qint64 loc = unaLocalidad(db, 5);
        TFTablaCUITAdicionales w(env.ctx, entrada(QStringLiteral("Destinatarios")));
        QCOMPARE(hijo<QPushButton>(&w, QStringLiteral("butEditarAdicionales"))->text(),
                 QStringLiteral("Editar datos adicionales"));
        Guion g;
        // Accept is clicked three times in the same dialog: without a locality it warns and stays
        // open; after a No to the question it stays open with the typed text; after a Yes it is
        // accepted.
        g.pasos << [&](QDialog &d) {
            QCOMPARE(hijo<QLabel>(&d, QStringLiteral("lblRazonSocial"))->text(), QStringLiteral("Molino"));
            hijo<QLineEdit>(&d, QStringLiteral("edtDomicilioReal"))->setText(QStringLiteral("San Martín 123"));
            click(&d, "butAceptar"); // no locality: told, stays open
            QVERIFY(d.result() != QDialog::Accepted);
            hijo<LookupCombo>(&d, QStringLiteral("cmbProvincia"))->setKey(5);
            hijo<LookupCombo>(&d, QStringLiteral("cmbLocalidad"))->setKey(loc);
            // answer(false) sets the reply to the next question.
            env.prompts.answer(false);
            click(&d, "butAceptar"); // No: stays open with what was typed
            QVERIFY(d.result() != QDialog::Accepted);
            QCOMPARE(hijo<QLineEdit>(&d, QStringLiteral("edtDomicilioReal"))->text(), QStringLiteral("San Martín 123"));
            env.prompts.answer(true);
            click(&d, "butAceptar");
        };
        w.ejecutarDialogo = g.runner();
        click(&w, "butEditarAdicionales");
        QCOMPARE(g.captions, QStringList{QStringLiteral("Editar datos adicionales")});
        // The missing-locality warning comes before any question, and the confirmation is asked
        // once for each accept that had a locality.
        QCOMPARE(env.prompts.texts(), (QStringList{QStringLiteral("Por favor seleccione la Localidad"),
                                                   QStringLiteral("¿Confirma los datos ingresados?"),
                                                   QStringLiteral("¿Confirma los datos ingresados?")}));
        const Rows r = db.query(
            QStringLiteral("SELECT DestinatarioDomicilio, DestinatarioDomicilioLocalidadID FROM Destinatarios"));
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("San Martín 123"));
        QCOMPARE(r.rows[0][1].toLongLong(), loc);
        // The grid's Localidad column shows the newly stored locality.
        QVERIFY(!w.grilla()->displayText(0, QStringLiteral("Localidad")).isEmpty());

        // Reopened: the stored locality and its province are chosen.
        Guion g2;
        g2.pasos << [&](QDialog &d) {
            QCOMPARE(hijo<LookupCombo>(&d, QStringLiteral("cmbProvincia"))->key().toInt(), 5);
            QCOMPARE(hijo<LookupCombo>(&d, QStringLiteral("cmbLocalidad"))->key().toLongLong(), loc);
            // Clearing the locality and accepting must warn again; the dialog is then cancelled.
            hijo<LookupCombo>(&d, QStringLiteral("cmbLocalidad"))->setKey(QVariant());
            env.prompts.clear();
            click(&d, "butAceptar");
            QCOMPARE(env.prompts.texts(), QStringList{QStringLiteral("Por favor seleccione la Localidad")});
            click(&d, "butCancelar");
        };
        w.ejecutarDialogo = g2.runner();
        click(&w, "butEditarAdicionales");
        // Cancelling stores nothing, so the locality saved before is still there.
        QCOMPARE(db.scalar(QStringLiteral("SELECT DestinatarioDomicilioLocalidadID FROM Destinatarios")).toLongLong(),
                 loc);
    }

    // Picking a province in the open list, or stepping to it with the arrows and leaving, loads
    // that province's localities (not the ones of the province shown before).
    void editarAdicionalesProvinciaElegida()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        const qint64 loc = unaLocalidad(db, 5);
        // The dialog is built directly, not through a table window.
        TFEditarAdicionales d(env.ctx);
        // The dialog starts from an existing locality of province 5, so the province combo starts
        // on 5.
        d.setDatos(QStringLiteral("Molino"), QStringLiteral("Calle 1"), loc);
        d.show();
        // Key and focus events below only behave like a user's in an active window, so the test
        // waits until it is active.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto *prov = hijo<LookupCombo>(&d, QStringLiteral("cmbProvincia"));
        auto *locs = hijo<LookupCombo>(&d, QStringLiteral("cmbLocalidad"));
        // Reads the locality ID stored under Qt::UserRole in the given row of the locality combo's
        // model and looks up its province.
        auto provinciaDe = [&](int fila) {
            return db
                .scalar(QStringLiteral("SELECT LocalidadProvinciaID FROM Localidades WHERE LocalidadID=?"),
                        {locs->model()->index(fila, 0).data(Qt::UserRole)})
                .toInt();
        };
        // True only when every listed locality belongs to the province and the list holds exactly
        // that province's localities with LocalidadAFIPID>0.
        auto todasDe = [&](int provincia) {
            for (int i = 0; i < locs->count(); ++i)
                if (provinciaDe(i) != provincia)
                    return false;
            return locs->count() ==
                   db.scalar(QStringLiteral(
                                 "SELECT COUNT(*) FROM Localidades WHERE LocalidadProvinciaID=? AND LocalidadAFIPID>0"),
                             {provincia})
                       .toInt();
        };
        const QString nombre12 =
            db.scalar(QStringLiteral("SELECT ProvinciaNombre FROM Provincias WHERE ProvinciaAFIPID=12")).toString();
        QVERIFY(clicEnLista(prov, nombre12));
        // The province combo's key is the number matched against LocalidadProvinciaID, here 12.
        QCOMPARE(prov->key().toInt(), 12);
        QVERIFY(todasDe(12));
        // A locality of the new province is chosen and kept by the dialog.
        const QString unaDe12 = locs->itemText(0);
        QVERIFY(clicEnLista(locs, unaDe12));
        QCOMPARE(provinciaDe(locs->currentIndex()), 12);

        // The arrows on the closed list, then leaving it.
        prov->setFocus(Qt::TabFocusReason);
        // Down on the closed list steps to another province; the next check proves it moved.
        QTest::keyClick(prov, Qt::Key_Down);
        const int otra = prov->key().toInt();
        QVERIFY(otra != 12);
        // Moving focus to the address field is the "leaving" that must reload the localities for
        // the new province.
        salirHacia(hijo<QLineEdit>(&d, QStringLiteral("edtDomicilioReal")));
        QVERIFY(todasDe(otra));
    }

    void distancias()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        {
            TFTablaDistancias vacia(env.ctx, entrada(QStringLiteral("Tabla de distancias")));
            // With no origins, Agregar warns that an origin must be chosen; Eliminar on the empty
            // grid says nothing, so exactly one message is shown.
            click(&vacia, "butAgregar");
            click(&vacia, "butEliminar"); // nothing to delete: nothing said
            QCOMPARE(env.prompts.texts(), QStringList{QStringLiteral("Por favor seleccione la Procedencia")});
            env.prompts.clear();
        }
        // Origins get IDs 1 (B campo) and 2 (A campo), destinations 1 (Puerto) and 2 (Planta); the
        // one distance links origin 1 to destination 2 at 80 km.
        db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion) VALUES ('B campo'), ('A campo')"));
        db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre) VALUES ('Puerto'), ('Planta')"));
        db.exec(QStringLiteral(
            "INSERT INTO Distancias (DistanciaProcedenciaID, DistanciaLugarDestinoID, DistanciaKm) VALUES (1, 2, 80)"));

        TFTablaDistancias w(env.ctx, entrada(QStringLiteral("Tabla de distancias")));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tabla de distancias"));
        auto *proc = hijo<LookupCombo>(&w, QStringLiteral("cmbProcedencias"));
        // Origins are listed by address, so A campo (ID 2) comes first, and it has no distances
        // yet.
        QCOMPARE(proc->currentText(), QStringLiteral("A campo")); // the first by address
        QCOMPARE(w.grilla()->rowCount(), 0);

        Guion g;
        bool procedenciaMostrada = false;
        // Inside one dialog: km "0", km blank, and a missing destination are each refused with
        // kDatosDistancia; the last try, destination 1 with "00", is accepted and stored as 0 km.
        g.pasos << [&](QDialog &d) {
            procedenciaMostrada =
                hijo<QLabel>(&d, QStringLiteral("lblProcedencia"))->text() == QStringLiteral("A campo");
            QCOMPARE(hijo<QLineEdit>(&d, QStringLiteral("edtKm"))->text(), QStringLiteral("0"));
            distancia(1, QStringLiteral("0"))(d);
            QVERIFY(d.result() != QDialog::Accepted);
            distancia(1, QStringLiteral(" "))(d);
            QVERIFY(d.result() != QDialog::Accepted);
            distancia(QVariant(), QStringLiteral("12"))(d);
            QVERIFY(d.result() != QDialog::Accepted);
            distancia(1, QStringLiteral("00"), QStringLiteral("ripio"))(d);
        };
        w.ejecutarDialogo = g.runner();
        click(&w, "butAgregar");
        QVERIFY(procedenciaMostrada);
        QCOMPARE(g.captions, QStringList{QStringLiteral("Agregar distancia")});
        // Three refusals give three identical warnings.
        QCOMPARE(env.prompts.texts(), QStringList(3, kDatosDistancia));
        QCOMPARE(env.prompts.shown.first().icon, Icon::Warning);
        QCOMPARE(db.scalar(QStringLiteral("SELECT DistanciaKm FROM Distancias WHERE DistanciaProcedenciaID=2")).toInt(),
                 0);
        QCOMPARE(w.grilla()->rowCount(), 1);
        QCOMPARE(w.grilla()->displayText(0, QStringLiteral("CLugarDestinoNombre")), QStringLiteral("Puerto"));

        // Another origin shows only its own distances.
        proc->setKey(1);
        QCOMPARE(w.grilla()->rowCount(), 1);
        QCOMPARE(w.grilla()->displayText(0, QStringLiteral("CLugarDestinoNombre")), QStringLiteral("Planta"));
        QCOMPARE(w.grilla()->displayText(0, QStringLiteral("DistanciaKm")), QStringLiteral("80"));

        Guion gm;
        // The dialog opens on the selected distance (destination 2, 80 km); it is changed to
        // destination 1 at 95 km.
        gm.pasos << [&](QDialog &d) {
            QCOMPARE(hijo<LookupCombo>(&d, QStringLiteral("cmbDestino"))->key().toInt(), 2);
            QCOMPARE(hijo<QLineEdit>(&d, QStringLiteral("edtKm"))->text(), QStringLiteral("80"));
            distancia(1, QStringLiteral("95"), QStringLiteral("por ruta 34"))(d);
        };
        w.ejecutarDialogo = gm.runner();
        click(&w, "butModificar");
        QCOMPARE(gm.captions, QStringList{QStringLiteral("Modificar distancia")});
        QCOMPARE(w.grilla()->displayText(0, QStringLiteral("CLugarDestinoNombre")), QStringLiteral("Puerto"));
        QCOMPARE(w.grilla()->displayText(0, QStringLiteral("DistanciaKm")), QStringLiteral("95"));

        // The setting is stored at once.
        auto *chk = hijo<QCheckBox>(&w, QStringLiteral("chkDistancias"));
        QCOMPARE(chk->text(), QStringLiteral("Utilizar tabla de distancias"));
        const bool antes = chk->isChecked();
        chk->click();
        QCOMPARE(db.scalar(QStringLiteral("SELECT EstadoDistancias FROM Estado")).toBool(), !antes);

        env.prompts.clear();
        // Yes deletes the selected distance of origin 1. The row of origin 2 remains, so the table
        // keeps one row while this origin's grid is empty.
        env.prompts.answer(true);
        click(&w, "butEliminar");
        QCOMPARE(env.prompts.texts(), QStringList{kConfirmaEliminar});
        QCOMPARE(filas(db, QStringLiteral("Distancias")), 1);
        QCOMPARE(w.grilla()->rowCount(), 0);
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRefTables)
#include "test_reftables.moc"
