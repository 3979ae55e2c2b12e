// The update check against a local HTTP server (version and release notes, the blinking button
// and its menu, silence when the server is down, a main window that never waits for the answers)
// and the help menu's manual entries.
#include "shell/ui/tfmain.h"
#include "support/testenv.h"
#include "system/manual.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// A plain HTTP server on 127.0.0.1 answering fixed files. While held, requests wait unanswered.
class ServidorHttp : public QObject
{
  public:
    // One canned answer: the HTTP status and body sent back for a single request path.
    struct Archivo {
        int status = 200;
        QByteArray body;
    };
    // Keyed by the full request path with its leading slash, for example "/tolvex/version.txt"; a
    // path not in the map is answered with status 404 and body "no".
    QMap<QString, Archivo> archivos;
    // Every request path in arrival order, recorded even while answers are held, so a test can
    // count how far the client has got.
    QStringList pedidos;
    // While true, parsed requests queue in pendientes_ instead of being answered; soltar() answers
    // the queue and sets this back to false, so requests after it are answered on arrival.
    bool retener = false;

    // Listens on the loopback address with no port given, so Qt picks a free port; base() reads
    // that port back.
    ServidorHttp()
    {
        server_.listen(QHostAddress::LocalHost);
        // One newConnection signal may stand for several sockets, so the loop drains
        // nextPendingConnection() until it returns null.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // The request may arrive over several readyRead calls, so bytes pile up per
                    // socket until the blank line that ends the headers; any body is ignored.
                    buffer_[s] += s->readAll();
                    if (!buffer_[s].contains("\r\n\r\n"))
                        return;
                    // The request line, e.g. "GET /tolvex/version.txt HTTP/1.1", is split on
                    // spaces; value(1) is the path, or an empty string if the line has fewer
                    // parts.
                    const QList<QByteArray> first = buffer_[s].left(buffer_[s].indexOf("\r\n")).split(' ');
                    pedidos << QString::fromLatin1(first.value(1));
                    // The QPointer becomes null if the socket is deleted before its answer is
                    // sent; soltar() skips such entries.
                    pendientes_ << qMakePair(QPointer<QTcpSocket>(s), QString::fromLatin1(first.value(1)));
                    if (!retener)
                        soltar();
                });
            }
        });
    }
    // The trailing "/tolvex/" matches the prefix of the paths the tests register in archivos.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/tolvex/").arg(server_.serverPort()); }
    // Answers every queued request and empties the queue; with nothing queued it only ends
    // holding.
    void soltar()
    {
        retener = false;
        for (auto &[s, path] : pendientes_) {
            if (!s)
                continue;
            const Archivo a = archivos.value(path, Archivo{404, "no"});
            // Content-Length is the body size (0 for an empty body), and the connection is closed
            // after the write, so the client sees the whole answer end there.
            s->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                     QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
            s->disconnectFromHost();
        }
        pendientes_.clear();
    }

  private:
    QTcpServer server_;
    QMap<QTcpSocket *, QByteArray> buffer_;
    QList<QPair<QPointer<QTcpSocket>, QString>> pendientes_;
};

// Looks the action up by object name among the window's descendants; a missing action stops the
// whole test run through qFatal instead of returning null.
QAction *accion(TFMain &w, const char *name)
{
    auto *a = w.findChild<QAction *>(QLatin1String(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

// Opens the button's menu with a click and clicks the entry.
void elegir(TFMain &w, const char *boton, const char *entrada)
{
    auto *b = w.findChild<QPushButton *>(QLatin1String(boton));
    // The click pops up the button's menu; the menu is then found as the first QMenu among the
    // action's associated objects.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    QAction *a = accion(w, entrada);
    QMenu *menu = nullptr;
    for (QObject *o : a->associatedObjects())
        if ((menu = qobject_cast<QMenu *>(o)))
            break;
    QVERIFY(menu);
    // The popup appears through the event loop, so the test waits for it before clicking the
    // entry's rectangle.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    // Waiting for the menu to close leaves no popup open when the next elegir() or check runs.
    QTRY_VERIFY(!menu->isVisible());
}

// Wraps the main window for the tests: all window callbacks are emptied, and help requests are
// recorded in ayuda instead of being acted on.
struct Principal {
    explicit Principal(TestEnv &env) : w(env.ctx)
    {
        // Resetting the whole set drops every callback; only ayuda is put back.
        w.ventanas = {};
        w.ventanas.ayuda = [this](const QString &item) { ayuda << item; };
        w.actualizarBotones();
        w.show();
    }
    TFMain w;
    QStringList ayuda;
    // Looked up by object name on each call.
    QPushButton *butUpdate() { return w.findChild<QPushButton *>(QStringLiteral("butUpdate")); }
};

} // namespace

class TestActualizaciones : public QObject
{
    Q_OBJECT
  private slots:
    void comprobar_data();
    void comprobar();
    void servidorCaido();
    void ventanaNoEspera();
    void manual();
};

void TestActualizaciones::comprobar_data()
{
    QTest::addColumn<QByteArray>("version"); // "{v}" stands for the program's version
    QTest::addColumn<int>("statusNovedades");
    QTest::addColumn<QByteArray>("novedades");
    QTest::addColumn<bool>("boton");
    QTest::addColumn<bool>("conNovedades");
    // The trailing CR LF must be ignored: the same version hides the button, while the notes entry
    // is still enabled because the notes file answered with text.
    QTest::newRow("misma versión con CR LF") << QByteArray("{v}\r\n") << 200 << QByteArray("Notas") << false << true;
    QTest::newRow("versión nueva") << QByteArray("4.1.0.7\r\n") << 200 << QByteArray("Versión 4.1: más rápida\r\n")
                                   << true << true;
    // Empty notes or a 404 for the notes file still show the button, but leave the notes entry
    // disabled.
    QTest::newRow("novedades vacías") << QByteArray("4.1.0.7") << 200 << QByteArray() << true << false;
    QTest::newRow("novedades faltan") << QByteArray("4.1.0.7") << 404 << QByteArray("no") << true << false;
}

void TestActualizaciones::comprobar()
{
    QFETCH(QByteArray, version);
    QFETCH(int, statusNovedades);
    QFETCH(QByteArray, novedades);
    QFETCH(bool, boton);
    QFETCH(bool, conNovedades);
    TestEnv env;
    QVERIFY(env.open());
    ServidorHttp srv;
    // Puts the running program's version into the "{v}" row, so that row compares equal whatever
    // version is built.
    version.replace("{v}", env.ctx.version.toUtf8());
    srv.archivos[QStringLiteral("/tolvex/version.txt")] = {200, version};
    srv.archivos[QStringLiteral("/tolvex/novedades.txt")] = {statusNovedades, novedades};
    // The check reads the server address and the download link from the environment; both are set
    // before the window is built and the check starts.
    qputenv("TOLVEX_ACTUALIZACIONES_URL", srv.base().toUtf8());
    qputenv("TOLVEX_ACTUALIZACIONES_DESCARGA", "https://descargas.example/tolvex");
    Principal p(env);
    p.w.ComprobarActualizaciones();
    // Both files are requested even when the version is the same.
    QTRY_COMPARE(srv.pedidos.size(), 2);
    // The checker is a child object with this name; once it is gone the check has finished, so the
    // state read after this line is final.
    QTRY_VERIFY(!p.w.findChild<QObject *>(QStringLiteral("comprobadorActualizaciones")));
    QCOMPARE(p.butUpdate()->isVisible(), boton);
    QCOMPARE(accion(p.w, "mnuNovedades")->isEnabled(), conNovedades);
    // Without an update there is no button, menu text or blinking to check.
    if (!boton)
        return;
    QCOMPARE(p.butUpdate()->text(), QStringLiteral("! !"));
    QCOMPARE(p.butUpdate()->toolTip(), QStringLiteral("Actualizaciones disponibles"));
    // The menu text carries the version from version.txt, without the CR LF that the "versión
    // nueva" row sends.
    QCOMPARE(accion(p.w, "mnuDescarga")->text(), QStringLiteral("Descargar actualización Tolvex (4.1.0.7)"));
    // The button blinks red and black every second.
    auto *tmr = p.w.findChild<QTimer *>(QStringLiteral("tmrBlink"));
    QVERIFY(tmr->isActive());
    QCOMPARE(tmr->interval(), 1000);
    // The style sheet starts red; the wait of up to 3 s for black covers more than one tick of the
    // 1000 ms timer.
    const QString antes = p.butUpdate()->styleSheet();
    QVERIFY(antes.contains(QStringLiteral("red")));
    QTRY_VERIFY_WITH_TIMEOUT(p.butUpdate()->styleSheet().contains(QStringLiteral("black")), 3000);

    elegir(p.w, "butUpdate", "mnuDescarga");
    // Choosing Descargar hands the configured link to prompts, which records it in opened.
    QCOMPARE(env.prompts.opened, QStringList{QStringLiteral("https://descargas.example/tolvex")});
    if (conNovedades) {
        elegir(p.w, "butUpdate", "mnuNovedades");
        // The notes are shown as sent, CR LF included, with no icon.
        QCOMPARE(env.prompts.lastText(), QString::fromUtf8(novedades));
        QCOMPARE(env.prompts.shown.last().icon, Icon::None);
    }
}

// Nobody listens: the button stays hidden and nothing is said.
void TestActualizaciones::servidorCaido()
{
    TestEnv env;
    QVERIFY(env.open());
    // The port was free while s listened and is closed when s leaves the scope, so the connection
    // is refused.
    quint16 port = 0;
    {
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost));
        port = s.serverPort();
    }
    qputenv("TOLVEX_ACTUALIZACIONES_URL", QStringLiteral("http://127.0.0.1:%1/").arg(port).toUtf8());
    Principal p(env);
    p.w.ComprobarActualizaciones();
    QTRY_VERIFY(!p.w.findChild<QObject *>(QStringLiteral("comprobadorActualizaciones")));
    QVERIFY(!p.butUpdate()->isVisible());
    // The blink timer exists even when the check never started it.
    QVERIFY(!p.w.findChild<QTimer *>(QStringLiteral("tmrBlink"))->isActive());
    // A failed check shows no message at all.
    QCOMPARE(env.prompts.shown.size(), 0);
}

// The server holds its answer: the window is up and usable before it arrives.
void TestActualizaciones::ventanaNoEspera()
{
    TestEnv env;
    QVERIFY(env.open());
    addTitular(env.db(), QStringLiteral("Agro Uno"), QStringLiteral("20-12345678-6"));
    ServidorHttp srv;
    // Held from the start: the version request will wait unanswered.
    srv.retener = true;
    srv.archivos[QStringLiteral("/tolvex/version.txt")] = {200, "9.9.9.9"};
    srv.archivos[QStringLiteral("/tolvex/novedades.txt")] = {200, "Notas"};
    qputenv("TOLVEX_ACTUALIZACIONES_URL", srv.base().toUtf8());
    Principal p(env);
    QVERIFY(p.w.FormShow());
    p.w.ComprobarActualizaciones();
    // The window is exposed while the version request still waits; only one request has arrived,
    // because the notes are asked for only after the version answer.
    QVERIFY(QTest::qWaitForWindowExposed(&p.w));
    QTRY_COMPARE(srv.pedidos.size(), 1);
    QVERIFY(!p.butUpdate()->isVisible());
    // The window answers the user while the request waits.
    elegir(p.w, "butHelp", "Manualdelusuario1");
    QCOMPARE(p.ayuda, QStringList{QStringLiteral("Manual del usuario")});
    srv.soltar();
    QTRY_VERIFY(p.butUpdate()->isVisible());
    srv.soltar();
    QTRY_VERIFY(!p.w.findChild<QObject *>(QStringLiteral("comprobadorActualizaciones")));
    QVERIFY(accion(p.w, "mnuNovedades")->isEnabled());
}

void TestActualizaciones::manual()
{
    TestEnv env;
    QVERIFY(env.open());
    // The manual built with the program, with its section pages.
    const QString prog = env.ctx.folders.programa;
    // The manual must exist where rutaManual points; paginaManual gives the page of a section, and
    // the test expects 5.5 after page 1 and 6 after 5.5.
    QVERIFY(QFile::exists(rutaManual(prog)));
    const int p55 = paginaManual(prog, QStringLiteral("5.5")), p6 = paginaManual(prog, QStringLiteral("6"));
    QVERIFY(p55 > 1);
    QVERIFY(p6 > p55);

    Principal p(env);
    // Each entry passes its section title to the ayuda callback, in the order chosen.
    elegir(p.w, "butHelp", "N55Copiadeseguridad1");
    elegir(p.w, "butHelp", "popmnuHelp");
    QCOMPARE(p.ayuda, (QStringList{QStringLiteral("Sección 5.5 - Copia de seguridad"),
                                   QStringLiteral("Sección 6.0 - CTG: tramitación de certificados digitales")}));

    // With a viewer that takes a page, each section opens at its page; without one, the whole
    // manual opens with the system's viewer.
    QStringList lanzados;
    // buscar returns a path only for the viewer named in instalado, which stands for whatever is
    // installed; iniciar records the program and its arguments joined by spaces and reports
    // success.
    Lanzador l;
    QString instalado = QStringLiteral("okular");
    l.buscar = [&](const QString &prog) { return prog == instalado ? QStringLiteral("/usr/bin/") + prog : QString(); };
    l.iniciar = [&](const QString &prog, const QStringList &args) {
        lanzados << prog + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return true;
    };
    const QString pdf = rutaManual(prog);
    abrirManual(env.ctx, QStringLiteral("Sección 5.5 - Copia de seguridad"), l);
    instalado = QStringLiteral("evince");
    abrirManual(env.ctx, QStringLiteral("Sección 6.0 - CTG: tramitación de certificados digitales"), l);
    // Okular is called with "--page N" and Evince with "--page-index=N", each followed by the
    // manual's path.
    QCOMPARE(lanzados, (QStringList{QStringLiteral("/usr/bin/okular --page %1 ").arg(p55) + pdf,
                                    QStringLiteral("/usr/bin/evince --page-index=%1 ").arg(p6) + pdf}));
    // While a viewer was found, nothing goes through the system's viewer.
    QCOMPARE(env.prompts.opened, QStringList());
    // The whole manual has no page and goes through prompts even with Evince present; once no
    // viewer is found, a section does too, so only the first two launches are recorded.
    abrirManual(env.ctx, QStringLiteral("Manual del usuario"), l);
    instalado.clear();
    abrirManual(env.ctx, QStringLiteral("Sección 5.5 - Copia de seguridad"), l);
    QCOMPARE(env.prompts.opened, (QStringList{pdf, pdf}));
    QCOMPARE(lanzados.size(), 2);
}

QTEST_MAIN(TestActualizaciones)
#include "test_actualizaciones.moc"
