// The holders table opened from the system window: the grid, the additional-data dialog and the
// deletion of a holder with everything that belongs to it, driven through the controls.
#include "afip/ui/tfeditaradicionalestitulares.h"
#include "afip/ui/tftablatitulares.h"
#include "support/testenv.h"
#include "system/ui/tfsistema.h"
#include "widgets/dbgrid.h"
#include "widgets/lookupcombo.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

template <typename T> T *hijo(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

void click(QWidget *w, const char *name) { QTest::mouseClick(hijo<QAbstractButton>(w, name), Qt::LeftButton); }

// Clicks the grid row showing that holder's name.
void elegirFila(DbGrid *g, const QString &nombre)
{
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, 0).data().toString() == nombre) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, 0)).center());
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row ") + nombre));
}

void clickTitulo(DbGrid *g, int col)
{
    QHeaderView *h = g->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 5, h->height() - 4));
}

// Opens the drop-down and clicks the entry with that text.
void elegir(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    c->showPopup();
    QAbstractItemView *v = c->view();
    QTRY_VERIFY(v->isVisible());
    // Move to the entry in the open list and press Return, as with the keyboard.
    v->setCurrentIndex(v->model()->index(i, 0));
    QTest::keyClick(v, Qt::Key_Return);
    QCOMPARE(c->currentIndex(), i);
    QVERIFY(!v->isVisible());
}

void escribir(QLineEdit *e, const QString &texto)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
}

QStringList columnaGrilla(DbGrid *g, int col)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, col).data().toString();
    return out;
}

QByteArray jpeg(const QColor &c)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return out;
}

using Paso = std::function<void(QDialog &)>;

// Plays the dialogs a window opens, one step per dialog, and records their captions.
struct Guion {
    QList<Paso> pasos;
    QStringList captions;
    EjecutarDialogo runner()
    {
        return [this](QDialog &d) {
            captions << d.windowTitle();
            if (pasos.isEmpty())
                return int(QDialog::Rejected);
            d.show();
            pasos.takeFirst()(d);
            return d.result();
        };
    }
};

} // namespace

class TestTitulares : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env_;
    QTemporaryDir tmp_;

    Db &db() { return env_->db(); }
    QVariant valor(const char *col, qint64 id)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM Titulares WHERE TitularID=?").arg(QLatin1String(col)), {id});
    }
    qint64 cuenta(const QString &sql, const Params &p = {}) { return db().scalar(sql, p).toLongLong(); }
    qint64 localidad(const QString &provincia, int n)
    {
        return db()
            .scalar(QStringLiteral("SELECT LocalidadID FROM Localidades l JOIN Provincias p ON "
                                   "p.ProvinciaAFIPID=l.LocalidadProvinciaID WHERE p.ProvinciaNombre=? AND "
                                   "l.LocalidadAFIPID>0 ORDER BY l.LocalidadNombre LIMIT 1 OFFSET ?"),
                    {provincia, n})
            .toLongLong();
    }
    QString nombreLocalidad(qint64 id)
    {
        return db()
            .scalar(QStringLiteral("SELECT LocalidadNombre FROM Localidades WHERE LocalidadID=?"), {id})
            .toString();
    }
    QString provinciaDe(int n)
    {
        return db()
            .scalar(QStringLiteral("SELECT ProvinciaNombre FROM Provincias ORDER BY ProvinciaNombre LIMIT 1 "
                                   "OFFSET ?"),
                    {n})
            .toString();
    }

  private slots:
    void init()
    {
        env_ = std::make_unique<TestEnv>();
        QVERIFY(env_->open());
    }
    void cleanup() { env_.reset(); }

    // The system window's button opens the table: bands, fixed texts, key colours, title sorting.
    void grilla()
    {
        const qint64 a = addTitular(db(), QStringLiteral("AGRO ALFA"), QStringLiteral("20-12345678-6"));
        const qint64 b = addTitular(db(), QStringLiteral("BETA \"LA VIEJA\" SA"), QStringLiteral("20-30111222-0"));
        const qint64 loc = localidad(provinciaDe(0), 0);
        db().exec(QStringLiteral("UPDATE Titulares SET TitularLlavePrivada='k', TitularDomicilioReal='Ruta 5', "
                                 "TitularDomicilioRealLocalidadID=? WHERE TitularID=?"),
                  {loc, a});
        TFSistema s(env_->ctx);
        Guion g;
        g.pasos << [&](QDialog &d) {
            auto *grid = hijo<DbGrid>(&d, "dbgTitulares");
            QStringList bandas, titulos;
            for (const GridColumn &c : grid->columns()) {
                bandas << c.band;
                titulos << c.caption();
            }
            QCOMPARE(bandas,
                     QStringList({"Titular", "Titular", "Datos adicionales", "Datos adicionales", "Datos adicionales",
                                  "Datos adicionales", "Datos adicionales", "Certificados digitales"}));
            QCOMPARE(titulos, QStringList({"Nombre", "CUIT", "Domicilio Real", "Localidad", "Domicilio Legal",
                                           "Localidad", "Teléfono", "Llave privada"}));
            QCOMPARE(columnaGrilla(grid, 0), QStringList({"AGRO ALFA", "BETA \"LA VIEJA\" SA"}));
            QCOMPARE(columnaGrilla(grid, 3), QStringList({nombreLocalidad(loc), QString()}));
            QCOMPARE(columnaGrilla(grid, 7), QStringList({"[Llave Privada cargada]", "[Falta Llave Privada]"}));
            elegirFila(grid, QStringLiteral("AGRO ALFA"));
            QCOMPARE(grid->model()->index(1, 7).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
            QCOMPARE(grid->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>().isValid(), false);
            elegirFila(grid, QStringLiteral("BETA \"LA VIEJA\" SA"));
            QCOMPARE(grid->model()->index(0, 7).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
            clickTitulo(grid, 0);
            QCOMPARE(columnaGrilla(grid, 0), QStringList({"BETA \"LA VIEJA\" SA", "AGRO ALFA"}));
            clickTitulo(grid, 0);
            QCOMPARE(columnaGrilla(grid, 0), QStringList({"AGRO ALFA", "BETA \"LA VIEJA\" SA"}));
            d.accept();
        };
        s.ejecutarDialogo = g.runner();
        QCOMPARE(hijo<QPushButton>(&s, "butTitulares")->text(), QStringLiteral("Administrar titulares"));
        click(&s, "butTitulares");
        QCOMPARE(g.captions, QStringList{QStringLiteral("Administrar Titulares")});
        QVERIFY(g.pasos.isEmpty());
        Q_UNUSED(b);
    }

    // The additional data: loaded, edited through the controls, confirmed, stored with bound values.
    void datosAdicionales()
    {
        const qint64 id = addTitular(db(), QStringLiteral("AGRO ALFA"), QStringLiteral("20-12345678-6"));
        const QString provR = provinciaDe(1), provL = provinciaDe(2);
        const QString provN = provinciaDe(3);
        const qint64 locR = localidad(provR, 0), locNueva = localidad(provN, 1);
        // A legal-address locality without an agency code: its list shows nothing, the key stays.
        db().exec(
            QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID, LocalidadAFIPID) "
                           "SELECT 'PARAJE SIN CODIGO', ProvinciaAFIPID, 0 FROM Provincias WHERE ProvinciaNombre=?"),
            {provL});
        const qint64 locSin = db().lastInsertId();
        const QByteArray firmaVieja = jpeg(Qt::blue);
        db().exec(
            QStringLiteral("UPDATE Titulares SET TitularDomicilioReal='Ruta 5', TitularDomicilioRealLocalidadID=?, "
                           "TitularDomicilioLegalLocalidadID=?, TitularTelefono='0341', TitularDDJJAclaracion="
                           "'Juan Perez', TitularDDJJDNI='20111222', TitularCOTARBAClave='secreta', "
                           "TitularImagenFirma=?, TitularDDJJImagenFirma=? WHERE TitularID=?"),
            {locR, locSin, firmaVieja, QByteArray("no es un jpeg"), id});
        const QString nueva = tmp_.path() + QStringLiteral("/firma.jpg");
        {
            QFile f(nueva);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(jpeg(Qt::green));
        }

        TFTablaTitulares w(env_->ctx);
        w.show();
        ScriptedPrompts &p = env_->prompts;
        Guion g;
        g.pasos << [&](QDialog &d) {
            QCOMPARE(hijo<QLabel>(&d, "lblRazonSocial")->text(), QStringLiteral("AGRO ALFA"));
            QCOMPARE(hijo<QLabel>(&d, "lblCUIT")->text(), QStringLiteral("20-12345678-6"));
            QCOMPARE(hijo<QLineEdit>(&d, "edtDomicilioReal")->text(), QStringLiteral("Ruta 5"));
            QCOMPARE(d.focusWidget(), hijo<QLineEdit>(&d, "edtDomicilioReal"));
            QCOMPARE(hijo<LookupCombo>(&d, "cmbProvinciaR")->currentText(), provR);
            QCOMPARE(hijo<LookupCombo>(&d, "cmbLocalidadR")->key().toLongLong(), locR);
            QCOMPARE(hijo<LookupCombo>(&d, "cmbProvinciaL")->currentText(), provL);
            QVERIFY(!hijo<LookupCombo>(&d, "cmbLocalidadL")->key().isValid());
            QVERIFY(!hijo<QLabel>(&d, "imgFirma")->pixmap().isNull());
            QVERIFY(hijo<QLabel>(&d, "imgDDJJFirma")->pixmap().isNull()); // unreadable: left empty
            // The COT password is hidden unless "mostrar" is ticked.
            QLineEdit *clave = hijo<QLineEdit>(&d, "edtCOTARBAClave");
            QCOMPARE(clave->text(), QStringLiteral("secreta"));
            QCOMPARE(clave->echoMode(), QLineEdit::Password);
            click(&d, "chkMostrar");
            QCOMPARE(clave->echoMode(), QLineEdit::Normal);
            click(&d, "chkMostrar");
            QCOMPARE(clave->echoMode(), QLineEdit::Password);

            escribir(hijo<QLineEdit>(&d, "edtDomicilioReal"), QStringLiteral("Calle \"Mitre\" 12"));
            // Choosing a province restricts the localities to its own with an agency code.
            elegir(hijo<LookupCombo>(&d, "cmbProvinciaR"), provN);
            LookupCombo *locs = hijo<LookupCombo>(&d, "cmbLocalidadR");
            QCOMPARE(qint64(locs->count()),
                     cuenta(QStringLiteral("SELECT count(*) FROM Localidades l JOIN Provincias p ON "
                                           "p.ProvinciaAFIPID=l.LocalidadProvinciaID WHERE p.ProvinciaNombre=? AND "
                                           "l.LocalidadAFIPID>0"),
                            {provN}));
            elegir(locs, nombreLocalidad(locNueva));
            escribir(hijo<QLineEdit>(&d, "edtTelefono"), QString(35, QLatin1Char('9')));
            escribir(hijo<QLineEdit>(&d, "edtDDJJAclaracion"), QString());
            escribir(hijo<QLineEdit>(&d, "edtDDJJDNI"), QString());
            escribir(clave, QStringLiteral("cla\"ve"));
            p.answer(QStringList{nueva});
            click(&d, "butSeleccionar");
            click(&d, "butDDJJEliminar");
            p.answer(false); // "¿Confirma...?" No: the dialog comes back with what was typed
            click(&d, "butAceptar");
        };
        g.pasos << [&](QDialog &d) {
            QCOMPARE(hijo<QLineEdit>(&d, "edtDomicilioReal")->text(), QStringLiteral("Calle \"Mitre\" 12"));
            p.answer(true);
            click(&d, "butAceptar");
        };
        w.ejecutarDialogo = g.runner();
        elegirFila(w.grilla(), QStringLiteral("AGRO ALFA"));
        click(&w, "butEditarAdicionales");
        QCOMPARE(g.captions, QStringList({"Editar datos adicionales", "Editar datos adicionales"}));
        QCOMPARE(p.texts(), QStringList({"¿Confirma los datos ingresados?", "¿Confirma los datos ingresados?"}));
        QCOMPARE(p.shown.first().kind, QStringLiteral("open"));
        QCOMPARE(p.shown.first().dialog.title, QStringLiteral("Seleccione la imagen de la firma"));

        QCOMPARE(valor("TitularDomicilioReal", id).toString(), QStringLiteral("Calle \"Mitre\" 12"));
        QCOMPARE(valor("TitularDomicilioRealLocalidadID", id).toLongLong(), locNueva);
        QCOMPARE(valor("TitularDomicilioLegalLocalidadID", id).toLongLong(), locSin);
        QCOMPARE(valor("TitularTelefono", id).toString(), QString(29, QLatin1Char('9')));
        QVERIFY(valor("TitularDDJJAclaracion", id).isNull());
        QVERIFY(valor("TitularDDJJDNI", id).isNull());
        QCOMPARE(valor("TitularCOTARBAClave", id).toString(), QStringLiteral("cla\"ve"));
        QCOMPARE(valor("TitularImagenFirma", id).toByteArray(), jpeg(Qt::green));
        QVERIFY(valor("TitularDDJJImagenFirma", id).isNull());
        QCOMPARE(w.grilla()->model()->index(0, 2).data().toString(), QStringLiteral("Calle \"Mitre\" 12"));

        // Cancel stores nothing.
        g.pasos << [&](QDialog &d) {
            escribir(hijo<QLineEdit>(&d, "edtTelefono"), QStringLiteral("1"));
            click(&d, "butCancelar");
        };
        click(&w, "butEditarAdicionales");
        QCOMPARE(valor("TitularTelefono", id).toString(), QString(29, QLatin1Char('9')));
    }

    // "Tratamiento de certificados" opens the certificate window on the chosen holder; the key
    // column shows what it stored once it closes.
    void certificados()
    {
        addTitular(db(), QStringLiteral("AGRO ALFA"), QStringLiteral("20-12345678-6"));
        addTitular(db(), QStringLiteral("BETA SA"), QStringLiteral("20-30111222-0"));
        TFTablaTitulares w(env_->ctx);
        w.show();
        Guion g;
        g.pasos << [&](QDialog &d) {
            QCOMPARE(hijo<QLabel>(&d, "lblTit")->text(), QStringLiteral("20-30111222-0 BETA SA"));
            env_->prompts.answer(true);
            env_->prompts.answer(QString());
            click(&d, "butPK");
            click(&d, "butSalir");
        };
        w.ejecutarDialogo = g.runner();
        elegirFila(w.grilla(), QStringLiteral("BETA SA"));
        click(&w, "butCertificados");
        QCOMPARE(g.captions, QStringList{QStringLiteral("Tratamiento de Certificados Digitales")});
        QCOMPARE(columnaGrilla(w.grilla(), 7), QStringList({"[Falta Llave Privada]", "[Llave Privada cargada]"}));
    }

    // Deleting a holder takes its waybills, files, blanks and their pictures, and nothing else.
    void eliminar()
    {
        const qint64 a = addTitular(db(), QStringLiteral("AGRO ALFA"), QStringLiteral("20-12345678-6"));
        const qint64 b = addTitular(db(), QStringLiteral("BETA SA"), QStringLiteral("20-30111222-0"));
        const QString cpaux = env_->ctx.folders.programa + QStringLiteral("CPAUX/");
        QDir().mkpath(cpaux);
        QStringList imagenes;
        for (qint64 t : {a, b}) {
            db().exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPTitularID) VALUES ('f', ?)"),
                      {t});
            const qint64 arch = db().lastInsertId();
            for (int i = 0; i < 2; ++i) {
                const QString base = QStringLiteral("t%1_%2_").arg(t).arg(i);
                db().exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoNombre1, "
                                         "CPxArchivoNombre2, CPxArchivoNombre3, CPxArchivoNombre4) VALUES (?,?,?,?,?)"),
                          {arch, base + "1.png", base + "2.png", base + "3.png", QStringLiteral("../fuera.png")});
                for (int k = 1; k <= 3; ++k) {
                    QFile f(cpaux + base + QString::number(k) + ".png");
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    imagenes << f.fileName();
                }
            }
            db().exec(QStringLiteral("INSERT INTO CP (CPNumero, CPTitularID) VALUES ('1', ?)"), {t});
        }
        QFile fuera(env_->ctx.folders.programa + QStringLiteral("fuera.png"));
        const bool fueraExistia = fuera.exists();

        TFTablaTitulares w(env_->ctx);
        w.show();
        int avisos = 0;
        w.alEliminar = [&] { ++avisos; };
        ScriptedPrompts &p = env_->prompts;
        const QString pregunta =
            QStringLiteral("¿Confirma la eliminación del titular seleccionado? Esta operación no se puede deshacer");

        // Refused: nothing changes.
        elegirFila(w.grilla(), QStringLiteral("AGRO ALFA"));
        p.answer(false);
        click(&w, "Button2");
        QCOMPARE(p.lastText(), pregunta);
        QCOMPARE(p.shown.last().icon, Icon::Warning);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM Titulares")), 2);

        // A failing database: everything stays, files too, and the user is told.
        db().exec(QStringLiteral("CREATE TEMP TRIGGER falla BEFORE DELETE ON Titulares BEGIN SELECT RAISE(ABORT, "
                                 "'disco lleno'); END"));
        p.clear();
        p.answer(true);
        click(&w, "Button2");
        QVERIFY(p.lastText().startsWith(
            QStringLiteral("No se pudo eliminar el titular; no se ha modificado ningún dato.")));
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM CPxArchivo")), 4);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM CP")), 2);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM ArchivosCP")), 2);
        for (const QString &f : imagenes)
            QVERIFY2(QFile::exists(f), qPrintable(f));
        QCOMPARE(avisos, 0);
        db().exec(QStringLiteral("DROP TRIGGER falla"));

        p.clear();
        p.answer(true);
        click(&w, "Button2");
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM Titulares WHERE TitularID=?"), {a}), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM CP WHERE CPTitularID=?"), {a}), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM ArchivosCP WHERE ArchivoCPTitularID=?"), {a}), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM CPxArchivo")), 2);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM CP")), 1);
        for (const QString &f : imagenes)
            QCOMPARE(QFile::exists(f), f.contains(QStringLiteral("/t%1_").arg(b)));
        QCOMPARE(fuera.exists(), fueraExistia);
        QCOMPARE(avisos, 1);
        QCOMPARE(columnaGrilla(w.grilla(), 0), QStringList{QStringLiteral("BETA SA")});

        // A holder without files: its waybills and its row.
        elegirFila(w.grilla(), QStringLiteral("BETA SA"));
        db().exec(QStringLiteral("DELETE FROM CPxArchivo"));
        db().exec(QStringLiteral("DELETE FROM ArchivosCP"));
        p.answer(true);
        click(&w, "Button2");
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM Titulares")), 0);
        QCOMPARE(cuenta(QStringLiteral("SELECT count(*) FROM CP")), 0);
    }
};

QTEST_MAIN(TestTitulares)
#include "test_titulares.moc"
