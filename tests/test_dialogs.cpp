// The editor's dialogs: party (CUIT, plates, lookup), place, the two CTG prompts and the rotated
// caption.
#include "base/ui/aspecto.h"
#include "support/entrada.h"
#include "support/testenv.h"
#include "support/tlstestserver.h"
#include "tables/verificacuit.h"
#include "waybill/ui/tanglelabel.h"
#include "waybill/ui/tfhorassalida.h"
#include "waybill/ui/tfturnostop.h"
#include "widgets/lookupcombo.h"
#include "widgets/tfagregadireccion.h"
#include "widgets/tfagregaitem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// The three exact warning texts expected from the editor's dialogs; the tests compare whole
// strings, so any change in wording or accents must be made here too.
const QString kPatentes = QStringLiteral("El formato de las patentes debe ser \"ABC123\" o \"AB123CD\"");
const QString kCUIT11 = QStringLiteral("El CUIT es incorrecto, debe tener 11 dígitos");
const QString kCUITMal = QStringLiteral("El CUIT es incorrecto");

// Looks up a child widget by object name and type, and aborts the whole run with the missing name
// instead of letting a null pointer crash a later step.
template <typename T> T *hijo(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Clicks the dialog's OK button the way a user would, so the dialog's own checks run before it
// decides whether to close.
void aceptar(TFAgregaItem &dlg) { hijo<QPushButton>(&dlg, "butAceptar")->click(); }

} // namespace

// Each slot builds its own environment and dialog, so no state carries from one test into the next
// except process settings and environment variables.
class TestDialogs : public QObject
{
    Q_OBJECT

  private slots:
    // The CUIT test alone: separators of any kind are dropped before counting digits.
    void verificaCUIT_data()
    {
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<QString>("mensaje"); // empty: accepted
        // Worked with the usual CUIT weights 5,4,3,2,7,6,5,4,3,2: 2·5 = 10, 10 mod 11 = 10, and 11
        // − 10 gives check digit 1.
        QTest::newRow("2,0,ocho ceros,1") << "20-00000000-1"
                                          << "";
        QTest::newRow("mismo número, dígito 2") << "20-00000000-2" << kCUITMal;
        // Here the sum is 10 + 1·2 = 12 and 12 mod 11 = 1, so 11 − 1 = 10, which this check turns
        // into 9.
        QTest::newRow("resto 1 pide 9") << "20-00000001-9"
                                        << "";
        QTest::newRow("resto 1 con 0") << "20-00000001-0" << kCUITMal;
        // The 2 in the sixth digit has weight 6, so the sum is 10 + 12 = 22 and 22 mod 11 = 0,
        // which asks for 0.
        QTest::newRow("resto 0 pide 0") << "20-00020000-0"
                                        << "";
        QTest::newRow("resto 0 con 1") << "20-00020000-1" << kCUITMal;
        QTest::newRow("sin guiones") << "20000000001"
                                     << "";
        // Spaces, dots and slashes count like dashes: all are removed and the eleven digits left
        // still pass.
        QTest::newRow("otros separadores") << " 20.00000000/1 "
                                           << "";
        // The input mask's empty text holds no digits at all, so it fails the length test and
        // never reaches the check digit.
        QTest::newRow("vacío de la máscara") << "  -        - " << kCUIT11;
        QTest::newRow("diez dígitos") << "20-0000000 -1" << kCUIT11;
        QTest::newRow("doce dígitos") << "20-000000001-1" << kCUIT11;
    }
    // ScriptedPrompts records every message instead of showing it. This lets the test assert that
    // a bad CUIT gives exactly one error box and a good one gives none.
    void verificaCUIT()
    {
        QFETCH(QString, cuit);
        QFETCH(QString, mensaje);
        ScriptedPrompts p;
        // The return value must agree with the message: true only when nothing was shown.
        QCOMPARE(VerificaCUIT(p, cuit), mensaje.isEmpty());
        QCOMPARE(p.texts(), mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        if (!mensaje.isEmpty()) {
            QCOMPARE(p.shown.first().title, QStringLiteral("Error"));
            QCOMPARE(p.shown.first().icon, Icon::Error);
        }
    }

    // OK closes only with a good CUIT, or with "Sin CUIT", or when the CUIT group is hidden.
    void cierreConCUIT_data()
    {
        QTest::addColumn<bool>("conCUIT");
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<bool>("sinCUIT");
        QTest::addColumn<bool>("cierra");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("leido");
        // The last column is what datos() reports afterwards. A good CUIT comes back with its
        // dashes kept.
        QTest::newRow("CUIT válido") << true << "20-00000000-1" << false << true << ""
                                     << "20-00000000-1";
        QTest::newRow("dígito errado") << true << "20-00000000-2" << false << false << kCUITMal << "";
        QTest::newRow("vacío") << true << "" << false << false << kCUIT11 << "";
        // Ticking "Sin CUIT" lets an empty field pass, and datos() then holds the mask's empty
        // text rather than an empty string.
        QTest::newRow("Sin CUIT") << true << "" << true << true << ""
                                  << "  -        - ";
        // With the CUIT group hidden, the empty field is not checked at all.
        QTest::newRow("lista sin CUIT") << false << "" << false << true << ""
                                        << "  -        - ";
    }
    // One table drives both outcomes. A closed dialog must report Accepted and carry the data,
    // while a refused one stays open, keeps result Rejected and puts the focus back in the CUIT
    // field.
    void cierreConCUIT()
    {
        QFETCH(bool, conCUIT);
        QFETCH(QString, cuit);
        QFETCH(bool, sinCUIT);
        QFETCH(bool, cierra);
        QFETCH(QString, mensaje);
        QFETCH(QString, leido);
        TestEnv env;
        TFAgregaItem dlg(env.ctx);
        // Visibility is set before show(), so the layout the user sees decides whether the CUIT is
        // checked.
        dlg.setCUITVisible(conCUIT);
        dlg.show();
        // The name is not tested: an empty one passes.
        hijo<QLineEdit>(&dlg, "edtCUIT")->setText(cuit);
        if (sinCUIT)
            hijo<QCheckBox>(&dlg, "chkSinCUIT")->click();
        aceptar(dlg);
        QCOMPARE(dlg.isVisible(), !cierra);
        QCOMPARE(dlg.result(), cierra ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(env.prompts.texts(), mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        if (cierra) {
            QCOMPARE(dlg.datos().cuit, leido);
            QCOMPARE(dlg.datos().sinCUIT, sinCUIT);
        } else {
            // After a refusal the caret is sent back to the CUIT so the user can correct it at
            // once.
            QCOMPARE(dlg.focusWidget(), hijo<QLineEdit>(&dlg, "edtCUIT"));
        }
    }

    // Ticking "Sin CUIT" clears the number and disables the field. Unticking enables it again but
    // does not bring back the old number.
    void sinCUITVaciaYDeshabilita()
    {
        TestEnv env;
        TFAgregaItem dlg(env.ctx);
        auto *cuit = hijo<QLineEdit>(&dlg, "edtCUIT");
        auto *chk = hijo<QCheckBox>(&dlg, "chkSinCUIT");
        // A fresh dialog shows the mask's blank text, not an empty string.
        QCOMPARE(dlg.textoCUIT(), QStringLiteral("  -        - "));
        cuit->setText(QStringLiteral("20-00000000-1"));
        chk->click();
        QVERIFY(!cuit->isEnabled());
        QCOMPARE(dlg.textoCUIT(), QStringLiteral("  -        - "));
        chk->click();
        QVERIFY(cuit->isEnabled());
        QCOMPARE(dlg.textoCUIT(), QStringLiteral("  -        - "));
    }

    void patentes_data()
    {
        QTest::addColumn<QString>("camion");
        QTest::addColumn<QString>("acoplado");
        QTest::addColumn<bool>("cierra");
        QTest::newRow("ABC123, acoplado vacío") << "ABC123"
                                                << "" << true;
        QTest::newRow("AB123CD y ABC123") << "AB123CD"
                                          << "ABC123" << true;
        // A field of blanks counts as empty, and an empty plate is allowed.
        QTest::newRow("ambas vacías (blancos)") << "  "
                                                << "" << true;
        QTest::newRow("dos letras, cuatro números") << "AB1234"
                                                    << "" << false;
        QTest::newRow("tres letras, dos números") << "ABC12"
                                                  << "" << false;
        // Spaces inside or after a plate are not trimmed, so the text no longer matches either
        // pattern.
        QTest::newRow("con un espacio") << "ABC 123"
                                        << "" << false;
        QTest::newRow("espacio al final") << "ABC123 "
                                          << "" << false;
        // The trailer's plate is checked with the same rule, even when the truck's plate is good.
        QTest::newRow("acoplado errado") << "ABC123"
                                         << "A1" << false;
    }
    // A valid CUIT is typed first so that the only possible complaint is about the plates.
    void patentes()
    {
        QFETCH(QString, camion);
        QFETCH(QString, acoplado);
        QFETCH(bool, cierra);
        TestEnv env;
        TFAgregaItem dlg(env.ctx);
        // The plate fields are only checked when shown.
        dlg.setPatentesVisible(true);
        dlg.show();
        hijo<QLineEdit>(&dlg, "edtCUIT")->setText(QStringLiteral("20-00000000-1"));
        hijo<QLineEdit>(&dlg, "edtCamion")->setText(camion);
        hijo<QLineEdit>(&dlg, "edtAcoplado")->setText(acoplado);
        aceptar(dlg);
        QCOMPARE(dlg.isVisible(), !cierra);
        QCOMPARE(env.prompts.texts(), cierra ? QStringList() : QStringList{kPatentes});
    }

    void patentesEnMayusculasYSieteCaracteres()
    {
        TestEnv env;
        TFAgregaItem dlg(env.ctx);
        dlg.setPatentesVisible(true);
        dlg.show();
        auto *camion = hijo<QLineEdit>(&dlg, "edtCamion");
        camion->setFocus();
        // Typing goes through the key handler, so lowercase is raised and input stops at seven
        // characters; the "X9" past the limit is dropped.
        QTest::keyClicks(camion, QStringLiteral("ab123cdX9"));
        QCOMPARE(camion->text(), QStringLiteral("AB123CD"));
        QVERIFY(camion->toolTip().startsWith(QStringLiteral("Camión y Acoplado  son datos opcionales.\r\n")));
    }

    // The plate check comes first; the CUIT message only once the plate is right.
    void patenteAntesQueCUIT()
    {
        TestEnv env;
        TFAgregaItem dlg(env.ctx);
        dlg.setPatentesVisible(true);
        dlg.show();
        hijo<QLineEdit>(&dlg, "edtCUIT")->setText(QStringLiteral("20-00000000-2"));
        hijo<QLineEdit>(&dlg, "edtCamion")->setText(QStringLiteral("AB1234"));
        aceptar(dlg);
        // Only the plate message appears, although the CUIT is also wrong.
        QCOMPARE(env.prompts.texts(), QStringList{kPatentes});
        hijo<QLineEdit>(&dlg, "edtCamion")->setText(QStringLiteral("ABC123"));
        aceptar(dlg);
        // The prompt log keeps growing across attempts, so the second message is appended to the
        // first.
        QCOMPARE(env.prompts.texts(), (QStringList{kPatentes, kCUITMal}));
        QVERIFY(dlg.isVisible());
        hijo<QLineEdit>(&dlg, "edtCUIT")->setText(QStringLiteral("20-00000000-1"));
        aceptar(dlg);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.datos().camion, QStringLiteral("ABC123"));
    }

    void busquedaRazonSocial_data()
    {
        QTest::addColumn<QByteArray>("respuesta");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("mensaje");
        // Each row gives the service's JSON body, the name the field should hold afterwards, the
        // number of beeps and any error text.
        QTest::newRow("encontrado") << QByteArray(
                                           R"({"errorGetData":false,"Contribuyente":{"nombre":"LA PAMPEANA SRL"}})")
                                    << "LA PAMPEANA SRL" << 1 << "";
        // An empty name in a successful answer leaves the typed name as it was.
        QTest::newRow("sin nombre") << QByteArray(R"({"errorGetData":false,"Contribuyente":{"nombre":""}})")
                                    << "escrito a mano" << 2 << "";
        QTest::newRow("error del servicio") << QByteArray(R"({"errorGetData":{"mensaje":"CUIT inexistente"}})")
                                            << "escrito a mano" << 2 << "Error en los datos:\r\nCUIT inexistente";
    }
    void busquedaRazonSocial()
    {
        QFETCH(QByteArray, respuesta);
        QFETCH(QString, nombre);
        QFETCH(int, beeps);
        QFETCH(QString, mensaje);
        // A local HTTPS server stands in for the registry service and answers every request with
        // the row's body.
        TlsTestServer server;
        QVERIFY(server.listen());
        server.answer(200, respuesta);
        // These variables send the lookup to the local server and make it trust that server's
        // certificate. They must be set before the dialog is built.
        qputenv("TOLVEX_PADRON_HOST", server.hostPort().toUtf8());
        qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
        TestEnv env;
        TFAgregaItem dlg(env.ctx);
        hijo<QLineEdit>(&dlg, "edtNombre")->setText(QStringLiteral("escrito a mano"));
        hijo<QLineEdit>(&dlg, "edtCUIT")->setText(QStringLiteral("30-71234567-1"));
        auto *buscar = hijo<QToolButton>(&dlg, "retrieveCUIT");
        QCOMPARE(buscar->toolTip(), QStringLiteral("Buscar razón social por CUIT"));
        buscar->click();
        QCOMPARE(server.requests.size(), 1);
        // The request carries the CUIT as bare digits, with the dashes removed.
        QCOMPARE(server.requests.first().query.queryItemValue(QStringLiteral("cuit")), QStringLiteral("30712345671"));
        QCOMPARE(hijo<QLineEdit>(&dlg, "edtNombre")->text(), nombre);
        // Success beeps once and failure twice, so the count tells the two paths apart even when
        // no message is shown.
        QCOMPARE(env.prompts.beeps, beeps);
        // Only messages containing "Error" are compared, so other prompts the lookup may show do
        // not affect this check.
        QCOMPARE(env.prompts.texts().filter(QStringLiteral("Error")),
                 mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        qunsetenv("TOLVEX_PADRON_HOST");
        qunsetenv("TOLVEX_TLS_CAFILE");
    }

    // Choosing a province keeps only its localities with an agency code, and drops a locality of
    // another province.
    void direccionLocalidadesDeLaProvincia()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        // A locality of province 12 without an agency code, used to show that such a locality is
        // filtered out.
        db.exec(QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID, LocalidadAFIPID) "
                               "VALUES ('SIN CODIGO', 12, 0)"));
        const qint64 sinCodigo = db.lastInsertId();
        // A coded locality from province 3, selected first to show that changing the province
        // clears it.
        const qint64 deOtra = db.scalar(QStringLiteral("SELECT LocalidadID FROM Localidades WHERE "
                                                       "LocalidadProvinciaID=3 AND LocalidadAFIPID>0 LIMIT 1"))
                                  .toLongLong();
        const int conCodigo = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Localidades WHERE LocalidadProvinciaID=12 "
                                                       "AND LocalidadAFIPID>0"))
                                  .toInt();
        QVERIFY(conCodigo > 0);

        TFAgregaDireccion dlg(env.ctx);
        dlg.show();
        QVERIFY(hijo<QLineEdit>(&dlg, "edtCP")->isVisible());
        auto *prov = hijo<LookupCombo>(&dlg, "cmbProvincia");
        auto *loc = hijo<LookupCombo>(&dlg, "cmbLocalidad");
        QVERIFY(loc->hasKey(sinCodigo)); // before a province is chosen: every locality
        // This is chosen while no province is set, then left behind when province 12 is picked
        // below.
        loc->setKey(deOtra);
        prov->setKey(12);
        dlg.cmbProvinciaCloseUp();
        dlg.cmbProvinciaCloseUp(); // leaving the list reloads it again, with the same result
        QCOMPARE(loc->count(), conCodigo);
        QVERIFY(!loc->hasKey(sinCodigo));
        QVERIFY(!loc->key().isValid());
        QVERIFY(!dlg.datos().localidadID.isValid());

        // The first locality left after filtering, so datos() has a key to report.
        loc->setCurrentIndex(0);
        auto *est = hijo<QLineEdit>(&dlg, "edtEstablecimiento");
        est->setFocus();
        // 35 characters are typed, but the field keeps only 29; RENSPA likewise keeps 20 of 25.
        QTest::keyClicks(est, QString(35, QLatin1Char('7')));
        auto *renspa = hijo<QLineEdit>(&dlg, "edtRENSPA");
        renspa->setFocus();
        QTest::keyClicks(renspa, QString(25, QLatin1Char('R')));
        auto *dir = hijo<QPlainTextEdit>(&dlg, "edtDireccion");
        dir->setFocus();
        QTest::keyClicks(dir, QStringLiteral("Ruta 8"));
        // The Return key leaves no character of its own: the result below has one space between
        // "8" and "km", which comes from the typed text.
        QTest::keyClick(dir, Qt::Key_Return);
        QTest::keyClicks(dir, QStringLiteral(" km 200"));
        const DatosDireccion d = dlg.datos();
        QCOMPARE(d.direccion, QStringLiteral("Ruta 8 km 200"));
        // The province's agency id is reported from the province combo's key.
        QCOMPARE(d.provinciaAFIPID.toInt(), 12);
        QCOMPARE(d.localidadID, loc->key());
        QCOMPARE(d.localidad, loc->currentText());
        QCOMPARE(d.establecimiento.size(), 29);
        QCOMPARE(d.renspa.size(), 20);

        // Hiding the establishment hides RENSPA with it.
        dlg.setEstablecimientoVisible(false);
        QVERIFY(!est->isVisible());
        QVERIFY(!renspa->isVisible());

        // A stored locality without agency code is not offered but stays while the province does.
        DatosDireccion guardado;
        guardado.provinciaAFIPID = 12;
        guardado.localidadID = sinCodigo;
        TFAgregaDireccion otro(env.ctx);
        otro.setDatos(guardado);
        // Until the province changes, setDatos keeps the stored locality even though the list does
        // not offer it.
        QCOMPARE(otro.datos().localidadID.toLongLong(), sinCodigo);
        otro.cmbProvinciaCloseUp();
        QCOMPARE(otro.datos().localidadID.toLongLong(), sinCodigo);
        // A different province drops it.
        hijo<LookupCombo>(&otro, "cmbProvincia")->setKey(3);
        otro.cmbProvinciaCloseUp();
        QVERIFY(!otro.datos().localidadID.isValid());
    }

    // The province picked in the open list is the one whose localities are offered, at once.
    // Tab walks the place dialog's fields in the order they stand on screen, the postal code right
    // after the locality beside it.
    void direccionOrdenDeTab()
    {
        TestEnv env;
        QVERIFY(env.open());
        TFAgregaDireccion dlg(env.ctx);
        dlg.setEstablecimientoVisible(true);
        dlg.setPlantaVisible(true);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QApplication::setActiveWindow(&dlg);
        auto *dir = hijo<QPlainTextEdit>(&dlg, "edtDireccion");
        dir->setFocus();
        QStringList orden;
        // Eight Tab presses starting from the address box cover every field and both buttons.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            // Focus may land on an unnamed inner widget, such as a combo's editor, so the loop
            // climbs to the nearest named parent.
            while (f && f->objectName().isEmpty())
                f = f->parentWidget();
            orden << (f ? f->objectName() : QString());
        }
        QCOMPARE(orden, (QStringList{"cmbProvincia", "cmbLocalidad", "edtCP", "edtEstablecimiento", "edtRENSPA",
                                     "edtPlanta", "Button1", "Button2"}));
    }

    void direccionProvinciaConElMouse()
    {
        TestEnv env;
        QVERIFY(env.open());
        Db &db = env.db();
        TFAgregaDireccion dlg(env.ctx);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *prov = hijo<LookupCombo>(&dlg, "cmbProvincia");
        auto *loc = hijo<LookupCombo>(&dlg, "cmbLocalidad");
        // Two provinces in turn, so the second choice must replace the first list and not add to
        // it.
        for (int p : {12, 3}) {
            const QString nombre =
                db.scalar(QStringLiteral("SELECT ProvinciaNombre FROM Provincias WHERE ProvinciaAFIPID=?"), {p})
                    .toString();
            QVERIFY(clicEnLista(prov, nombre));
            QCOMPARE(prov->key().toInt(), p);
            QCOMPARE(loc->count(),
                     db.scalar(QStringLiteral("SELECT COUNT(*) FROM Localidades WHERE LocalidadProvinciaID=? "
                                              "AND LocalidadAFIPID>0"),
                               {p})
                         .toInt());
            // Picking a listed locality must give one whose province matches the province just
            // chosen.
            QVERIFY(clicEnLista(loc, loc->itemText(1)));
            QCOMPARE(db.scalar(QStringLiteral("SELECT LocalidadProvinciaID FROM Localidades WHERE LocalidadID=?"),
                               {dlg.datos().localidadID})
                         .toInt(),
                     p);
        }
    }

    void horasYTurno()
    {
        TFHorasSalida horas;
        QCOMPARE(horas.windowTitle(), QStringLiteral("Horas a la salida"));
        auto *cmb = hijo<QComboBox>(&horas, "cmbHorasSalida");
        // Items run from 0 to 24, and 24 is preselected.
        QCOMPARE(cmb->count(), 25);
        QCOMPARE(cmb->itemText(0), QStringLiteral("0"));
        QCOMPARE(cmb->itemText(24), QStringLiteral("24"));
        // The combo is editable, so horas() returns its text rather than an index.
        QCOMPARE(cmb->currentIndex(), 24);
        QCOMPARE(horas.horas(), QStringLiteral("24"));
        QVERIFY(cmb->isEditable());
        hijo<QPushButton>(&horas, "butOK")->click();
        QCOMPARE(horas.result(), int(QDialog::Accepted));

        TFTurnoSTOP turno;
        QCOMPARE(turno.windowTitle(), QStringLiteral("Turno STOP"));
        hijo<QLineEdit>(&turno, "edtTurnoSTOP")->setText(QStringLiteral("T-0042"));
        hijo<QPushButton>(&turno, "butOK")->click();
        QCOMPARE(turno.result(), int(QDialog::Accepted));
        QCOMPARE(turno.turno(), QStringLiteral("T-0042"));
    }

    // Start points worked by hand for a caption of 100 x 20 (25 x 25 for the halves) in a 200 x 300
    // control.
    void anguloPuntoInicio_data()
    {
        QTest::addColumn<int>("angulo");
        QTest::addColumn<int>("alineacion");
        QTest::addColumn<int>("disposicion");
        QTest::addColumn<int>("tw");
        QTest::addColumn<int>("th");
        QTest::addColumn<QPoint>("punto");
        using A = TAngleLabel;
        // For a 200 × 300 control and 90°, the start point is (W/2 − th/2, H/2 + tw/2) = (100 −
        // 10, 150 + 50).
        QTest::newRow("90 centrado") << 90 << int(A::taCenter) << int(A::tlCenter) << 100 << 20 << QPoint(90, 200);
        // Halves of 12.5 go to 12 here, while 13.5 goes to 14 in the next row, so halves round to
        // the even neighbour.
        QTest::newRow("90 centrado, mitades a par")
            << 90 << int(A::taCenter) << int(A::tlCenter) << 25 << 25 << QPoint(100 - 12, 12 + 150);
        QTest::newRow("270 centrado, mitades a par")
            << 270 << int(A::taCenter) << int(A::tlCenter) << 27 << 27 << QPoint(100 + 14, -14 + 150);
        // The rising edge needs 100·sin 45° ≈ 70.7 of height, so the text starts at y = 71 from
        // the top left.
        QTest::newRow("45 izq/arriba") << 45 << int(A::taLeftJustify) << int(A::tlTop) << 100 << 20 << QPoint(0, 71);
        // x = 100·cos 45° ≈ 71, and y = 70.7 + 20·cos 45° ≈ 84.8, which rounds to 85.
        QTest::newRow("135 izq/arriba") << 135 << int(A::taLeftJustify) << int(A::tlTop) << 100 << 20 << QPoint(71, 85);
        QTest::newRow("225 izq/arriba") << 225 << int(A::taLeftJustify) << int(A::tlTop) << 100 << 20 << QPoint(85, 14);
        QTest::newRow("315 izq/arriba") << 315 << int(A::taLeftJustify) << int(A::tlTop) << 100 << 20 << QPoint(14, 0);
        // Aligned to the far corner: x = 200 − (70.7 + 14.1) ≈ 115, and y = 300 − 14 = 286.
        QTest::newRow("45 der/abajo") << 45 << int(A::taRightJustify) << int(A::tlBottom) << 100 << 20
                                      << QPoint(115, 286);
        QTest::newRow("135 der/abajo") << 135 << int(A::taRightJustify) << int(A::tlBottom) << 100 << 20
                                       << QPoint(186, 300);
        QTest::newRow("225 der/abajo") << 225 << int(A::taRightJustify) << int(A::tlBottom) << 100 << 20
                                       << QPoint(200, 229);
        QTest::newRow("315 der/abajo") << 315 << int(A::taRightJustify) << int(A::tlBottom) << 100 << 20
                                       << QPoint(129, 215);
        // A 1000-wide caption would start past the right edge, so x is held at W = 200.
        QTest::newRow("135 izq, tope en W")
            << 135 << int(A::taLeftJustify) << int(A::tlTop) << 1000 << 20 << QPoint(200, 300);
        // Here 200 − (212 + 14) is negative, so x is held at 0.
        QTest::newRow("45 der, tope en 0")
            << 45 << int(A::taRightJustify) << int(A::tlBottom) << 300 << 20 << QPoint(0, 286);
    }
    void anguloPuntoInicio()
    {
        QFETCH(int, angulo);
        QFETCH(int, alineacion);
        QFETCH(int, disposicion);
        QFETCH(int, tw);
        QFETCH(int, th);
        QFETCH(QPoint, punto);
        // The static overload takes the control's size, 200 × 300, as its last two arguments, so
        // it can be tested without a widget.
        QCOMPARE(TAngleLabel::puntoInicio(angulo, TAngleLabel::TAlignment(alineacion),
                                          TAngleLabel::TTextLayout(disposicion), tw, th, 200, 300),
                 punto);
    }

    void anguloFueraDeRango()
    {
        TAngleLabel l;
        QCOMPARE(l.labelStyle(), TAngleLabel::slRaised);
        QCOMPARE(l.font().family(), QStringLiteral("Arial"));
        l.setAngle(90);
        // An angle out of range does not keep the previous 90; it resets to 0, and the same
        // happens for −1.
        l.setAngle(360);
        QCOMPARE(l.angle(), 0);
        l.setAngle(359);
        QCOMPARE(l.angle(), 359);
        l.setAngle(-1);
        QCOMPARE(l.angle(), 0);
    }

    // The side title of the editor: drawn upwards, centred in a narrow panel.
    void tituloLateral()
    {
        TAngleLabel l(QStringLiteral("1 - INTERVINIENTES"));
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        f.setPixelSize(15);
        l.setFont(f);
        l.setAngle(90);
        l.setTextAlignment(TAngleLabel::taCenter);
        l.setTextLayout(TAngleLabel::tlCenter);
        l.setLabelStyle(TAngleLabel::slNormal);
        l.resize(30, 400);
        QPalette pal = l.palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        l.setPalette(pal);

        const QFontMetrics fm(l.font());
        const int tw = fm.horizontalAdvance(l.text()), th = fm.height();
        const QPoint p = l.puntoInicio();
        // The check allows one pixel of rounding on each axis; in a 30 × 400 control the centre is
        // (15, 200).
        QVERIFY(qAbs(p.x() - (15 - th / 2)) <= 1);
        QVERIFY(qAbs(p.y() - (200 + tw / 2)) <= 1);

        // The ink runs upwards from the start point, within the caption's rotated box.
        const QImage img = l.grab().toImage();
        QRect ink;
        // Every pixel darker than mid grey counts as ink, and the loop builds the box that holds
        // them all.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        // Text drawn at 90° should stand much taller than it is wide.
        QVERIFY(ink.height() > 4 * ink.width());
        QVERIFY(ink.left() >= p.x() - 1 && ink.right() <= p.x() + th + 1);
        QVERIFY(ink.bottom() <= p.y() + 1 && ink.top() >= p.y() - tw - 1);
    }

    // A window reopens at the size and place it was left; one that fits no longer is widened for
    // its title. The program's look is installed here as the desktop installs it.
    void ventanasRecuerdanSuTamano()
    {
        // Test mode keeps the settings written below apart from the user's own, and the group is
        // cleared so no earlier geometry is reused.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("Surcanda"), QStringLiteral("Tolvex")).remove(QStringLiteral("Ventanas"));
        aplicarAspecto(*qApp);
        recordarVentanas(*qApp);
        {
            TFHorasSalida d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QVERIFY2(d.width() >= anchoTitulo(&d), qPrintable(QString::number(d.width())));
            QDialog x;
            x.setObjectName(QStringLiteral("TFPrueba"));
            x.setWindowTitle(QStringLiteral("Prueba"));
            x.show();
            x.setGeometry(40, 50, 500, 300);
            x.hide();
        }
        QDialog y;
        y.setObjectName(QStringLiteral("TFPrueba"));
        y.setWindowTitle(QStringLiteral("Prueba"));
        y.show();
        QVERIFY(QTest::qWaitForWindowExposed(&y));
        // y shares x's object name and title, and reopens at the 500 × 300 left by x.
        QCOMPARE(y.size(), QSize(500, 300));
    }

    // Qt's own dialogs speak Spanish (Debian's qt6-translations-l10n).
    void dialogosDeQtEnCastellano()
    {
        QVERIFY(cargarTraduccionesQt(*qApp));
        // A source string that comes back unchanged means no Spanish catalogue was loaded.
        for (const char *t : {"Look in:", "File &name:", "Files of type:"}) {
            const QString es = QCoreApplication::translate("QFileDialog", t);
            QVERIFY2(!es.isEmpty() && es != QLatin1String(t), t);
        }
    }
};

// QTEST_MAIN creates the QApplication that every widget in these tests needs.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
