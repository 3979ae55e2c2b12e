// The CTG administrator through its controls, against a local server playing the agency's CTG
// service: each list with its rows and status texts, details asked for several at a time and kept
// in list order, stopping, the one-CTG detail, cancellation, change of destination, the PDF
// certificate written byte for byte, the double-click copy and the transport-failure message.
#include "support/agenciaprueba.h"
#include "support/entrada.h"
#include "support/firmaprueba.h"
#include "support/testenv.h"
#include "support/tlstestserver.h"

#include "ctg/adminctg.h"
#include "ctg/ui/tfadminctg.h"
#include "tables/mainstore.h"
#include "widgets/dbgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Namespace of the CTG service. It appears in every answer's envelope. In quotes and followed by
// the operation name, it also forms the SOAPAction header that pedidos and the handler use to tell
// operations apart.
const QByteArray kNs = "http://impl.service.wsctg.afip.gov.ar/CTGService_v4.0/";

// Wraps content the way the CTG service answers: the SOAP body holds an element named after the
// operation plus "Response", and inside it a response element with the content. For op "anularCTG"
// and content "<x/>" the body is <ns2:anularCTGResponse
// ...><response><x/></response></ns2:anularCTGResponse>.
QByteArray respuesta(const QByteArray &op, const QByteArray &contenido)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns2:" +
           op + "Response xmlns:ns2=\"" + kNs + "\"><response>" + contenido + "</response></ns2:" + op +
           "Response></soap:Body></soap:Envelope>";
}

// Returns the text of the first element with this exact tag whose content has no nested tags. When
// nothing matches it returns the marker "(ausente)", so a test can check that a field was left out
// of a request. Tags with attributes or a namespace prefix do not match.
QString elemento(const QByteArray &xml, const QString &nombre)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nombre));
    const auto m = re.match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(ausente)");
}

// A detail answer for one CTG; the rate only when given.
QByteArray detalle(const QString &ctg, const QString &tarifa = {}, const QByteArray &estado = "Otorgado")
{
    // The carta porte is "5" followed by the CTG and the turno is "T-" followed by the CTG. For
    // CTG 10100077 they are 510100077 and T-10100077, which lets tests see that each row got the
    // detail of its own CTG.
    QByteArray d = "<consultarDetalleCTGDatos><ctg>" + ctg.toUtf8() +
                   "</ctg><solicitante>Agro Sur SA</solicitante><cartaPorte>5" + ctg.toUtf8() +
                   "</cartaPorte><estado>" + estado +
                   "</estado><fechaEmision>01/03/2021</fechaEmision>"
                   "<fechaVigenciaDesde>01/03/2021</fechaVigenciaDesde><fechaVigenciaHasta>03/03/2021"
                   "</fechaVigenciaHasta><especie>SOJA</especie><cuitDestino>30712345671</cuitDestino>"
                   "<cuitDestinatario>30500001234</cuitDestinatario><establecimiento>77</establecimiento>"
                   "<localidadOrigen>PERGAMINO</localidadOrigen><localidadDestino>ROSARIO</localidadDestino>"
                   "<cosecha>2021</cosecha><cuitTransportista>30444444445</cuitTransportista>"
                   "<cantidadHoras>12</cantidadHoras><patenteVehiculo>AB123CD</patenteVehiculo>"
                   "<pesoNetoCarga>30000</pesoNetoCarga><kmARecorrer>250</kmARecorrer>";
    // With an empty rate the tarifaReferencia element is left out, which exercises how a list
    // treats a detail without a rate.
    if (!tarifa.isEmpty())
        d += "<tarifaReferencia>" + tarifa.toUtf8() + "</tarifaReferencia>";
    d += "<turno>T-" + ctg.toUtf8() + "</turno></consultarDetalleCTGDatos>";
    return respuesta("consultarDetalleCTG", d);
}

// Finds a child control by object name and type. If none is found, qFatal aborts the whole run
// rather than just the current test, so a renamed control fails loudly instead of as a null
// dereference later.
template <typename T> T *w(QWidget *p, const char *name)
{
    T *x = p->findChild<T *>(QLatin1String(name));
    if (!x)
        qFatal("missing control %s", name);
    return x;
}

// Clicks the button with this object name, through the same fatal lookup.
void clic(QWidget *p, const char *name) { QTest::mouseClick(w<QPushButton>(p, name), Qt::LeftButton); }

// Text of the status label; tests poll it to know when an operation has finished.
QString estado(QWidget *p) { return w<QLabel>(p, "lblEstado")->text(); }

// Reads one field of the window's result rows, by row index and field name, converted to text.
QString valor(const TFAdminCTG &d, int fila, const char *campo)
{
    return d.vDataAFIP().value(fila, QLatin1String(campo)).toString();
}

} // namespace

// Drives the CTG window through its controls against a local TLS server that plays both the ticket
// service and the CTG service. initTestCase points the program at that server once. init resets
// the handler's state before each test, and abrir builds a fresh environment and window per test.
class TestCtgAdmin : public QObject
{
    Q_OBJECT

    TlsTestServer server;
    // Certificate used as the holder's digital signature, unless a test passes another one to
    // abrir.
    std::unique_ptr<FirmaPrueba> firma;
    // Only operations the handler does not build itself use these canned answers. An operation
    // with no entry here gets an HTML body that is not SOAP.
    QMap<QString, QByteArray> respuestas; // operation -> answer
    // When true, detail requests get a zero-status reply, which leaves them held. The test then
    // releases them one at a time with answerHeld and counts them with heldCount.
    bool retenerDetalles = false;
    // HTTP status sent with the canned answers; fallaDeTransporte sets it to 503.
    int status = 200;
    // Local time source the program is pointed at; init sets its time to the current UTC time
    // before each test.
    SntpPrueba sntp;
    // The agency's tickets: empty accepts any token; otherwise only this one, and a request with
    // another is refused (in arrayErrores, or as a SOAP fault).
    QByteArray tokenAceptado;
    // Chooses how a refused token is answered: a 500 reply with a SOAP fault when true, otherwise
    // a 200 reply whose response holds arrayErrores.
    bool rechazoComoFalla = false;
    // Counts LoginCms calls. The standard handler also uses it to number the tokens it issues, so
    // the first one is NUEVO-1.
    int ticketsEmitidos = 0;
    // Status written into every detail answer the handler builds; estadoTrasAnular switches it to
    // Anulado.
    QByteArray estadoDetalle = "Otorgado";
    // Recreated by each abrir call, so every window gets a new database and a new record of
    // prompts.
    std::unique_ptr<TestEnv> env;

    // Creates the environment and a holder with a signature, saves filters naming that holder, and
    // adds one destination and one recipient for the combos. It then installs a ticket valid for
    // an hour and shows the window. It returns null only when the database fails to open, which
    // callers check with QVERIFY.
    std::unique_ptr<TFAdminCTG> abrir(const QString &firmaTitular = {})
    {
        env = std::make_unique<TestEnv>();
        if (!env->open())
            return {};
        Db &db = env->db();
        const qint64 t = addTitular(db, QStringLiteral("Agro Sur SA"), QStringLiteral("30-70000000-7"));
        db.exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularID=?"),
                {firmaTitular.isEmpty() ? firma->texto : firmaTitular, t});
        MainStore(db).guardarFiltros(QStringLiteral("Agro Sur SA"), QString());
        db.exec(QStringLiteral("INSERT INTO Destinos (DestinoNombre, DestinoCUIT) VALUES ('Puerto SA', "
                               "'30-71234567-1')"));
        db.exec(QStringLiteral("INSERT INTO Destinatarios (DestinatarioNombre, DestinatarioCUIT) VALUES ('Exporta "
                               "SA', '30-50000123-4')"));
        // T0K3N is the token a test must put in tokenAceptado for the program's requests to pass;
        // while tokenAceptado is empty any token passes.
        env->ctx.ticket.token = QStringLiteral("T0K3N");
        env->ctx.ticket.sign = QStringLiteral("S1GN");
        env->ctx.ticket.cuitRepresentado = QStringLiteral("30700000007");
        env->ctx.ticket.expirationTime = QDateTime::currentDateTime().addSecs(3600);
        auto d = std::make_unique<TFAdminCTG>(env->ctx);
        d->show();
        QTest::qWaitForWindowExposed(d.get()); // a window that closes at once is not exposed
        return d;
    }

    // Recorded requests whose SOAPAction header equals the quoted namespace plus op, kept in
    // arrival order. Tests use it to count calls of one operation and to read their bodies.
    QList<TlsTestServer::Request> pedidos(const QString &op) const
    {
        QList<TlsTestServer::Request> l;
        for (const auto &r : server.requests)
            if (r.headers.value("soapaction") == "\"" + kNs + op.toUtf8() + "\"")
                l << r;
        return l;
    }

    // The local agency: WSAA's loginCms and the CTG service.
    void agencia()
    {
        // Each LoginCms call issues a fresh token NUEVO-n and makes it the only one accepted. The
        // ticket is valid from a minute ago until twelve hours ahead.
        server.setHandler([this](const TlsTestServer::Request &r) {
            if (r.path.endsWith(QLatin1String("/LoginCms"))) {
                tokenAceptado = "NUEVO-" + QByteArray::number(++ticketsEmitidos);
                const QDateTime ahora = QDateTime::currentDateTime();
                return TlsTestServer::Response{200, "text/xml",
                                               respuestaLoginCms(QString::fromLatin1(tokenAceptado),
                                                                 QStringLiteral("S1GN-NUEVO"), ahora.addSecs(-60),
                                                                 ahora.addSecs(12 * 3600))};
            }
            // The header is the quoted namespace followed by the operation. Dropping the first and
            // last characters removes the quotes, and dropping the namespace's length leaves just
            // the operation, e.g. "consultarCTG".
            QByteArray accion = r.headers.value("soapaction");
            accion = accion.mid(1, accion.size() - 2).mid(kNs.size());
            const QString op = QString::fromLatin1(accion);
            // The token check runs before any operation is looked at. So once tokenAceptado is
            // set, detail requests carrying another token are refused too.
            if (!tokenAceptado.isEmpty() && elemento(r.body, QStringLiteral("token")).toLatin1() != tokenAceptado) {
                if (rechazoComoFalla)
                    return TlsTestServer::Response{
                        500, "text/xml",
                        faultSoap(QStringLiteral("soap:Server"), QStringLiteral("Token o Sign invalidos"))};
                return TlsTestServer::Response{
                    200, "text/xml",
                    respuesta(accion, "<arrayErrores><error>Token o Sign invalidos</error></arrayErrores>")};
            }
            if (op == QLatin1String("consultarDetalleCTG")) {
                // A zero status leaves the request held: heldCount counts it, and answerHeld later
                // sends its reply.
                if (retenerDetalles)
                    return TlsTestServer::Response{0, {}, {}};
                // The answer is built from the ctg element of the request, so every detail matches
                // the CTG asked for. It always carries rate 9.5 and the current estadoDetalle.
                return TlsTestServer::Response{
                    200, "text/xml",
                    detalle(elemento(r.body, QStringLiteral("ctg")), QStringLiteral("9.5"), estadoDetalle)};
            }
            // Any other operation gets its canned answer with the current status, or the non-SOAP
            // HTML page when no answer was set.
            return TlsTestServer::Response{status, "text/xml", respuestas.value(op, "<html>sin respuesta</html>")};
        });
    }

  private slots:
    // Runs once before all tests. It creates the signature, starts the TLS server and installs the
    // handler. It then uses environment variables to point the CTG service, the ticket service,
    // the CA file and the time source at local endpoints, and sets the time source's timeout.
    void initTestCase()
    {
        firma = std::make_unique<FirmaPrueba>();
        QVERIFY2(firma->ok(), qPrintable(firma->error));
        QVERIFY(server.listen());
        agencia();
        qputenv("TOLVEX_AFIP_WSCTG", ("https://" + server.hostPort() + "/wsctg/services/CTGService_v4.0").toUtf8());
        qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
        qputenv("TOLVEX_AFIP_WSAA", ("https://" + server.hostPort() + "/ws/services/LoginCms").toUtf8());
        qputenv("TOLVEX_AFIP_SNTP", sntp.hostPort().toUtf8());
        qputenv("TOLVEX_AFIP_SNTPTIMEOUT", "400");
    }
    // Resets every piece of state the handler reads and reinstalls the standard handler, because
    // ticketRechazadoTrasReiniciar replaces it. It also clears the simultaneous-queries variable
    // so detener's limit of two does not carry into later tests.
    void init()
    {
        server.requests.clear();
        server.forgetHeld();
        respuestas.clear();
        retenerDetalles = false;
        status = 200;
        tokenAceptado.clear();
        rechazoComoFalla = false;
        ticketsEmitidos = 0;
        estadoDetalle = "Otorgado";
        sntp.hora = QDateTime::currentDateTimeUtc();
        agencia();
        qunsetenv("TOLVEX_AFIP_CONSULTASSIMULTANEAS");
    }

    // A freshly opened window shows the holder's name and CUIT, a start date one week back and 22
    // grid columns from CTG to Observaciones, with no prompt shown.
    void apertura()
    {
        auto d = abrir();
        QVERIFY(d);
        QCOMPARE(w<QLabel>(d.get(), "lblRazonSocial")->text(), QStringLiteral("Agro Sur SA"));
        QCOMPARE(w<QLabel>(d.get(), "lblCUIT")->text(), QStringLiteral("30-70000000-7"));
        QCOMPARE(estado(d.get()), QStringLiteral("Listo para operar. "));
        QCOMPARE(w<QDateEdit>(d.get(), "dtpDesde")->date(), QDate::currentDate().addDays(-7));
        auto *grid = w<DbGrid>(d.get(), "dbgDataAFIP");
        QCOMPARE(grid->visibleCaptions().size(), 22);
        QCOMPARE(grid->visibleCaptions().first(), QStringLiteral("CTG"));
        QCOMPARE(grid->visibleCaptions().last(), QStringLiteral("Observaciones"));
        QVERIFY(env->prompts.shown.isEmpty());
    }

    // With an expired signature certificate the window closes by itself after exactly two
    // messages: the expiry date, then that it cannot go on.
    void firmaVencida()
    {
        FirmaPrueba vencida(QStringLiteral("20123456786"), QStringLiteral("Agro Uno SA"), QStringLiteral("agrouno"),
                            -1);
        QVERIFY2(vencida.ok(), qPrintable(vencida.error));
        auto d = abrir(vencida.texto);
        QVERIFY(d);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(env->prompts.texts().size(), 2);
        QVERIFY(env->prompts.texts()[0].startsWith(QStringLiteral("La firma digital expiró el ")));
        QCOMPARE(env->prompts.texts()[1], QStringLiteral("No es posible proseguir."));
    }

    // "Consultar CTG" without detail: the listed rows and the count.
    void consultarSinDetalle()
    {
        // Two list rows. The second is Anulado, and the first carta porte has a dash so the
        // double-click copy can be checked for dropping it.
        respuestas[QStringLiteral("consultarCTG")] = respuesta(
            "consultarCTG", "<arrayDatosConsultarCTG>"
                            "<datosConsultarCTG><fechaSolicitud>01/03/2021</fechaSolicitud><ctg>10100001</ctg>"
                            "<cartaPorte>1234-5678</cartaPorte><estado>Otorgado</estado></datosConsultarCTG>"
                            "<datosConsultarCTG><fechaSolicitud>02/03/2021</fechaSolicitud><ctg>10100002</ctg>"
                            "<cartaPorte>22222222</cartaPorte><estado>Anulado</estado></datosConsultarCTG>"
                            "</arrayDatosConsultarCTG>");
        auto d = abrir();
        QVERIFY(d);
        clic(d.get(), "butConsultaCTG");
        // The query runs asynchronously, so QTRY_COMPARE polls the status until the count appears;
        // after that the busy indicator must be back at zero.
        QTRY_COMPARE(estado(d.get()), QStringLiteral("Listo para operar. 2 registros encontrados."));
        QCOMPARE(env->prompts.busyDepth, 0);
        // Without chkDetalle no detail is asked for. The single list request leaves out the ctg
        // element, and its fechaEmisionDesde carries the default start of one week back, in
        // dd/MM/yyyy.
        QCOMPARE(pedidos(QStringLiteral("consultarDetalleCTG")).size(), 0);
        const auto p = pedidos(QStringLiteral("consultarCTG"));
        QCOMPARE(p.size(), 1);
        QCOMPARE(elemento(p.first().body, QStringLiteral("fechaEmisionDesde")),
                 QDate::currentDate().addDays(-7).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(elemento(p.first().body, QStringLiteral("ctg")), QStringLiteral("(ausente)"));
        QCOMPARE(valor(*d, 0, "cartaPorte"), QStringLiteral("1234-5678"));
        QCOMPARE(valor(*d, 1, "estado"), QStringLiteral("Anulado"));
        // The list's fechaSolicitud lands in the fechaEmision field of the row.
        QCOMPARE(valor(*d, 1, "fechaEmision"), QStringLiteral("02/03/2021"));

        // A double click copies the row into the operation fields, the number without dashes.
        auto *grid = w<DbGrid>(d.get(), "dbgDataAFIP");
        // Selecting and then clicking gives the view a current row under the pointer, so the
        // double click acts on row 0.
        grid->selectSourceRow(0);
        const QModelIndex ix = grid->currentIndex();
        const QRect r = grid->visualRect(ix);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        // The CTG fills all four operation fields, while both carta porte fields get 1234-5678 as
        // 12345678.
        for (const char *n : {"edtCTGAnular", "edtCTG", "edtCTGCambiar", "edtCTGConstancia"})
            QCOMPARE(w<QLineEdit>(d.get(), n)->text(), QStringLiteral("10100001"));
        QCOMPARE(w<QLineEdit>(d.get(), "edtCP")->text(), QStringLiteral("12345678"));
        QCOMPARE(w<QLineEdit>(d.get(), "edtCPCambiar")->text(), QStringLiteral("12345678"));
    }

    // With detail: requests in flight at the same time, answers in any order, rows in list order.
    void consultarConDetalle()
    {
        // Six rows with CTGs 1 to 6 and cartas porte CP1 to CP6, so a row's CTG minus one is its
        // index.
        QByteArray lista;
        for (int i = 1; i <= 6; ++i)
            lista += "<datosConsultarCTG><fechaSolicitud>01/03/2021</fechaSolicitud><ctg>" + QByteArray::number(i) +
                     "</ctg><cartaPorte>CP" + QByteArray::number(i) +
                     "</cartaPorte><estado>Otorgado</estado>"
                     "</datosConsultarCTG>";
        respuestas[QStringLiteral("consultarCTG")] =
            respuesta("consultarCTG", "<arrayDatosConsultarCTG>" + lista + "</arrayDatosConsultarCTG>");
        // Details are held so the test decides when each one is answered and in what order.
        retenerDetalles = true;
        auto d = abrir();
        QVERIFY(d);
        // Ticking chkDetalle makes the list ask consultarDetalleCTG for each of its rows.
        QTest::mouseClick(w<QCheckBox>(d.get(), "chkDetalle"), Qt::LeftButton);
        clic(d.get(), "butConsultaCTG");
        // With the simultaneous-queries variable unset, four requests go out. After waiting 200 ms
        // the count is still four, which shows no fifth was sent while four were pending. The
        // status names the fourth row's carta porte, 4 of 6.
        QTRY_COMPARE(server.heldCount(), 4);
        QTest::qWait(200);
        QCOMPARE(server.heldCount(), 4); // never more than AFIP/ConsultasSimultaneas
        QCOMPARE(estado(d.get()), QStringLiteral("Consultando CP CP4 (4 de 6)..."));
        QVERIFY(d->ocupado());
        QCOMPARE(env->prompts.busyDepth, 1);
        // The four answered last to first; the fifth and sixth follow.
        QStringList pedidosCTG;
        // Requests may go out in any order, so each held request's CTG is read from its body
        // rather than assumed from its position.
        for (int i = 0; i < 4; ++i)
            pedidosCTG << elemento(pedidos(QStringLiteral("consultarDetalleCTG"))[i].body, QStringLiteral("ctg"));
        // Answering from the last request to the first checks that answers are matched to rows by
        // CTG, not by arrival. The answer to the second request has no rate. heldCount keeps
        // counting answered requests, so reaching six means the fifth and sixth were sent.
        for (int i = 3; i >= 0; --i)
            server.answerHeld(i, {200, "text/xml", detalle(pedidosCTG[i], i == 1 ? QString() : QStringLiteral("9.5"))});
        QTRY_COMPARE(server.heldCount(), 6);
        for (int i = 4; i < 6; ++i)
            server.answerHeld(
                i, {200, "text/xml",
                    detalle(elemento(pedidos(QStringLiteral("consultarDetalleCTG"))[i].body, QStringLiteral("ctg")),
                            QStringLiteral("9.5"))});
        QTRY_COMPARE(estado(d.get()), QStringLiteral("Listo para operar. 6 registros encontrados."));
        QCOMPARE(env->prompts.busyDepth, 0);
        // Every row carries the fields of its own detail. The turno T-n shows which answer landed
        // in which row, and the detail's kmARecorrer appears as kmRecorrido.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(valor(*d, i, "ctg"), QString::number(i + 1));
            QCOMPARE(valor(*d, i, "cartaPorte"), QStringLiteral("CP%1").arg(i + 1));
            QCOMPARE(valor(*d, i, "turno"), QStringLiteral("T-%1").arg(i + 1));
            QCOMPARE(valor(*d, i, "especie"), QStringLiteral("SOJA"));
            QCOMPARE(valor(*d, i, "kmRecorrido"), QStringLiteral("250"));
        }
        // The row without a rate is the one whose CTG went out in the second request; since row
        // index is CTG minus one, CTG 3 means row 2.
        const QString sinTarifa = pedidosCTG[1];
        const int filaSinTarifa = sinTarifa.toInt() - 1;
        // A detail without rate reads 0 in this list (shown blank).
        QCOMPARE(d->vDataAFIP().value(filaSinTarifa, QStringLiteral("tarifaReferencia")).toDouble(), 0.0);
        // The value is a real 0, not null, even though the grid shows it blank.
        QVERIFY(!d->vDataAFIP().value(filaSinTarifa, QStringLiteral("tarifaReferencia")).isNull());
        QCOMPARE(w<DbGrid>(d.get(), "dbgDataAFIP")->displayText(filaSinTarifa, QStringLiteral("tarifaReferencia")),
                 QString());
        // Any other row got 9.5: row 1 is checked when the rateless row is 0, otherwise row 0.
        QCOMPARE(d->vDataAFIP().value(filaSinTarifa == 0 ? 1 : 0, QStringLiteral("tarifaReferencia")).toDouble(), 9.5);
    }

    // Escape stops a detailed list: what arrived stays, late answers are dropped.
    void detener()
    {
        // Five rejected CTGs, 1 to 5, each with a rejection date and a reason, which the list
        // combines into observaciones.
        QByteArray lista;
        for (int i = 1; i <= 5; ++i)
            lista += "<detalleConsultaCTGRechazado><ctg>" + QByteArray::number(i) + "</ctg><cartaPorte>R" +
                     QByteArray::number(i) +
                     "</cartaPorte><fechaRechazo>05/03/2021</fechaRechazo><destino>30712345671"
                     "</destino><destinatario>30500001234</destinatario><observaciones>Calidad</observaciones>"
                     "</detalleConsultaCTGRechazado>";
        respuestas[QStringLiteral("consultarCTGRechazados")] = respuesta(
            "consultarCTGRechazados", "<arrayConsultarCTGRechazados>" + lista + "</arrayConsultarCTGRechazados>");
        // Limits simultaneous detail queries to two for this test.
        qputenv("TOLVEX_AFIP_CONSULTASSIMULTANEAS", "2");
        retenerDetalles = true;
        auto d = abrir();
        QVERIFY(d);
        QTest::mouseClick(w<QCheckBox>(d.get(), "chkRechazado"), Qt::LeftButton);
        clic(d.get(), "butRechazados");
        // Two are held. Answering the first lets a third go out, so at the moment of the stop one
        // answer has arrived and two are pending.
        QTRY_COMPARE(server.heldCount(), 2);
        const QString primero = elemento(pedidos(QStringLiteral("consultarDetalleCTG"))[0].body, QStringLiteral("ctg"));
        server.answerHeld(0, {200, "text/xml", detalle(primero)});
        QTRY_COMPARE(server.heldCount(), 3);
        // Escape ends the query at once. The status already shows the five list rows, the window
        // stays open and the busy indicator is released.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QCOMPARE(estado(d.get()), QStringLiteral("Listo para operar. 5 registros encontrados."));
        QVERIFY(d->isVisible());
        QCOMPARE(env->prompts.busyDepth, 0);
        // The two pending requests are answered only after the stop. Their results must stay out
        // of the table, and 300 ms later no fourth request has been sent.
        for (int i = 1; i < 3; ++i)
            server.answerHeld(i, {200, "text/xml", detalle(QString::number(i + 1))});
        QTest::qWait(300);
        QCOMPARE(server.heldCount(), 3); // nothing more asked for
        QCOMPARE(d->vDataAFIP().size(), 5);
        // Only the answer that arrived before the stop is in the table.
        const int llegada = primero.toInt() - 1;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(valor(*d, i, "especie"), i == llegada ? QStringLiteral("SOJA") : QString());
        QCOMPARE(valor(*d, 0, "turno"), QString()); // not a field of this list
        // observaciones is built as "Fecha de rechazo: <date> // Motivo: <reason>" from the two
        // fields of the rejected row.
        QCOMPARE(valor(*d, 0, "observaciones"), QStringLiteral("Fecha de rechazo: 05/03/2021 // Motivo: Calidad"));
        // The rejected row's destino fills cuitDestino.
        QCOMPARE(valor(*d, 2, "cuitDestino"), QStringLiteral("30712345671"));
        QVERIFY(env->prompts.shown.isEmpty());
    }

    void porPatente()
    {
        // pesoNeto arrives as " 30.500 Kgs." and the end date as fechaVencimiento. The list turns
        // them into pesoNetoCarga 30500 and fechaVigenciaHasta.
        respuestas[QStringLiteral("consultarCTGActivosPorPatente")] = respuesta(
            "consultarCTGActivosPorPatente",
            "<arrayConsultarCTGActivosPorPatenteResponse><detalleConsultaCTGActivo><ctg>10100009</ctg><cartaPorte>"
            "9999</cartaPorte><patente>AB123CD</patente><pesoNeto> 30.500 Kgs.</pesoNeto><fechaEmision>01/03/2021"
            "</fechaEmision><fechaVencimiento>02/03/2021</fechaVencimiento><usuarioSolicitante>x</usuarioSolicitante>"
            "<usuarioReal>y</usuarioReal></detalleConsultaCTGActivo></arrayConsultarCTGActivosPorPatenteResponse>");
        auto d = abrir();
        QVERIFY(d);
        // With an empty plate the button only shows a prompt and sends nothing.
        clic(d.get(), "butCTGPorPatente");
        QCOMPARE(env->prompts.texts(), QStringList{QStringLiteral("Por favor ingrese la Patente a consultar.")});
        QVERIFY(server.requests.isEmpty());
        // Typing lower case gives upper case in the field, and the request carries the upper-case
        // plate.
        QTest::keyClicks(w<QLineEdit>(d.get(), "edtPatente"), QStringLiteral("ab123cd"));
        QCOMPARE(w<QLineEdit>(d.get(), "edtPatente")->text(), QStringLiteral("AB123CD"));
        clic(d.get(), "butCTGPorPatente");
        QTRY_COMPARE(estado(d.get()), QStringLiteral("Listo para operar. 1 registros encontrados."));
        QCOMPARE(elemento(server.requests.first().body, QStringLiteral("patente")), QStringLiteral("AB123CD"));
        QCOMPARE(d->vDataAFIP().value(0, QStringLiteral("pesoNetoCarga")).toLongLong(), 30500);
        // The thousands point of every grid, whatever the desktop's language.
        QCOMPARE(w<DbGrid>(d.get(), "dbgDataAFIP")->displayText(0, QStringLiteral("pesoNetoCarga")),
                 QStringLiteral("30.500"));
        QCOMPARE(valor(*d, 0, "fechaVigenciaHasta"), QStringLiteral("02/03/2021"));
    }

    // The one-CTG detail: with an empty field it prompts. Once the field is filled, one row holds
    // the detail, and the status has no count for this query.
    void detalleDeUnCTG()
    {
        auto d = abrir();
        QVERIFY(d);
        clic(d.get(), "butDetalleCTG");
        QCOMPARE(env->prompts.texts(), QStringList{QStringLiteral("Por favor ingrese el CTG a consultar.")});
        QTest::keyClicks(w<QLineEdit>(d.get(), "edtCTG"), QStringLiteral("10100077"));
        clic(d.get(), "butDetalleCTG");
        QTRY_COMPARE(estado(d.get()), QStringLiteral("Listo para operar. "));
        QCOMPARE(d->vDataAFIP().size(), 1);
        QCOMPARE(valor(*d, 0, "ctg"), QStringLiteral("10100077"));
        QCOMPARE(valor(*d, 0, "cartaPorte"), QStringLiteral("510100077"));
        QCOMPARE(valor(*d, 0, "estado"), QStringLiteral("Otorgado"));
        QCOMPARE(valor(*d, 0, "establecimiento"), QStringLiteral("77"));
        // The detail answer carries T-10100077, yet the turno of this row stays empty.
        QCOMPARE(valor(*d, 0, "turno"), QString());
    }

    // The anulación asks for both fields first. Answering No to the confirmation sends nothing,
    // while Yes shows the result fields. With several errors only the first is shown, and an
    // answer with neither result nor error gets a plain explanation.
    void anular()
    {
        respuestas[QStringLiteral("anularCTG")] = respuesta(
            "anularCTG", "<datosResponse><cartaPorte>12345678</cartaPorte><ctg>10100001</ctg><fechaHora>05/03/2021 "
                         "10:00</fechaHora><codigoOperacion>555</codigoOperacion></datosResponse>");
        auto d = abrir();
        QVERIFY(d);
        clic(d.get(), "butAnular");
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("Por favor ingrese el CTG y número de Carta de Porte para procesar la anulación."));
        QTest::keyClicks(w<QLineEdit>(d.get(), "edtCTGAnular"), QStringLiteral("10100001"));
        QTest::keyClicks(w<QLineEdit>(d.get(), "edtCP"), QStringLiteral("12-345678"));
        QCOMPARE(w<QLineEdit>(d.get(), "edtCP")->text(), QStringLiteral("12345678")); // digits only
        // Clearing the record makes texts() hold only what the next click shows.
        env->prompts.clear();
        clic(d.get(), "butAnular"); // answered No
        QCOMPARE(env->prompts.texts(), QStringList{QStringLiteral("¿Confirma la anulación del CTG 10100001?")});
        QVERIFY(server.requests.isEmpty());
        env->prompts.answer(true);
        clic(d.get(), "butAnular");
        // Three prompts: the earlier refused confirmation, this confirmation, and the information
        // box with the result fields joined by CRLF.
        QTRY_COMPARE(env->prompts.shown.size(), 3);
        QCOMPARE(env->prompts.shown.last().title, QStringLiteral("Información"));
        QCOMPARE(env->prompts.lastText(), QStringLiteral("Resultado de la anulación de CTG:\r\nCP: 12345678\r\nCTG: "
                                                         "10100001\r\nFecha: 05/03/2021 10:00\r\nCod.Op.: 555"));
        QCOMPARE(elemento(server.requests.first().body, QStringLiteral("cartaPorte")), QStringLiteral("12345678"));
        QCOMPARE(estado(d.get()), QStringLiteral("Listo para operar. "));

        // Of the two errors only the first is shown, with an error icon. Five prompts means two
        // more: the confirmation and the error.
        respuestas[QStringLiteral("anularCTG")] = respuesta(
            "anularCTG", "<arrayErrores><error>El CTG ya fue anulado</error><error>otro</error></arrayErrores>");
        env->prompts.answer(true);
        clic(d.get(), "butAnular");
        QTRY_COMPARE(env->prompts.shown.size(), 5);
        QCOMPARE(env->prompts.lastText(), QStringLiteral("El CTG ya fue anulado"));
        QCOMPARE(env->prompts.shown.last().icon, Icon::Error);

        // Neither result nor error: said in plain words, never an empty box.
        respuestas[QStringLiteral("anularCTG")] = respuesta("anularCTG", "");
        env->prompts.answer(true);
        clic(d.get(), "butAnular");
        QTRY_COMPARE(env->prompts.shown.size(), 7);
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("AFIP no informó el resultado de la anulación ni un error: su respuesta llegó "
                                "vacía.\r\nConsulte el CTG para saber si la operación se realizó antes de volver a "
                                "intentarla."));
        QCOMPARE(env->prompts.shown.last().icon, Icon::Error);
    }

    // Change of destination and recipient for a rejected CTG. With fields missing it prompts;
    // otherwise it confirms, sends the chosen codes and CUITs and shows the result. An error list
    // with only an empty error gets the plain "empty answer" message.
    void cambiarDestino()
    {
        respuestas[QStringLiteral("cambiarDestinoDestinatarioCTGRechazado")] =
            respuesta("cambiarDestinoDestinatarioCTGRechazado",
                      "<datosResponse><cartaPorte>12345678</cartaPorte><ctg>10100001</ctg><fechaHora>05/03/2021"
                      "</fechaHora><codigoOperacion>7</codigoOperacion></datosResponse>");
        auto d = abrir();
        QVERIFY(d);
        clic(d.get(), "butCambiar");
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("Por favor complete todos los datos para realizar el cambio de "
                                "Destino y Destinatario a CTG rechazado"));
        QTest::keyClicks(w<QLineEdit>(d.get(), "edtCTGCambiar"), QStringLiteral("10100001"));
        QTest::keyClicks(w<QLineEdit>(d.get(), "edtCPCambiar"), QStringLiteral("12345678"));
        // Clearing the km field checks that the request sends 0 for it and that the field then
        // reads 0.
        w<QLineEdit>(d.get(), "edtKMCambiar")->clear();
        // Takes the first locality by name that has an agency code, together with its province.
        // The test then needs no fixed reference data, and that code must reach
        // codigoLocalidadDestino.
        const Rows loc = env->db().query(QStringLiteral(
            "SELECT l.LocalidadNombre, l.LocalidadAFIPID, p.ProvinciaNombre FROM Localidades l JOIN Provincias p ON "
            "p.ProvinciaAFIPID=l.LocalidadProvinciaID WHERE l.LocalidadAFIPID>0 ORDER BY l.LocalidadNombre LIMIT 1"));
        QVERIFY(clicEnLista(w<QComboBox>(d.get(), "cmbProvincia"), loc.rows[0][2].toString()));
        QVERIFY(clicEnLista(w<QComboBox>(d.get(), "cmbLocalidad"), loc.rows[0][0].toString()));
        // Combo entries read "CUIT - name"; the request carries the CUIT with its dashes removed.
        QVERIFY(clicEnLista(w<QComboBox>(d.get(), "cmbCUITDestino"), QStringLiteral("30-71234567-1 - Puerto SA")));
        QVERIFY(
            clicEnLista(w<QComboBox>(d.get(), "cmbCUITDestinatario"), QStringLiteral("30-50000123-4 - Exporta SA")));
        env->prompts.clear();
        env->prompts.answer(true);
        clic(d.get(), "butCambiar");
        QTRY_COMPARE(env->prompts.shown.size(), 2);
        QCOMPARE(env->prompts.texts().first(), QStringLiteral("¿Confirma el cambio de Destino y Destinatario a CTG "
                                                              "rechazado con los datos ingresados?"));
        QCOMPARE(env->prompts.lastText(), QStringLiteral("Resultado del cambio de Destino y Destintatario a CTG "
                                                         "rechazado:\r\nCP: 12345678\r\nCTG: 10100001\r\nFecha: "
                                                         "05/03/2021\r\nCod.Op.: 7"));
        const QByteArray b = server.requests.first().body;
        QCOMPARE(elemento(b, QStringLiteral("codigoLocalidadDestino")), loc.rows[0][1].toString());
        QCOMPARE(elemento(b, QStringLiteral("cuitDestino")), QStringLiteral("30712345671"));
        QCOMPARE(elemento(b, QStringLiteral("cuitDestinatario")), QStringLiteral("30500001234"));
        QCOMPARE(elemento(b, QStringLiteral("kmARecorrer")), QStringLiteral("0"));
        // No turno element is sent in this request.
        QCOMPARE(elemento(b, QStringLiteral("turno")), QStringLiteral("(ausente)"));
        QCOMPARE(w<QLineEdit>(d.get(), "edtKMCambiar")->text(), QStringLiteral("0"));

        // An arrayErrores whose only error is empty counts as no answer at all, shown in a box
        // titled Error.
        respuestas[QStringLiteral("cambiarDestinoDestinatarioCTGRechazado")] =
            respuesta("cambiarDestinoDestinatarioCTGRechazado", "<arrayErrores><error/></arrayErrores>");
        env->prompts.answer(true);
        clic(d.get(), "butCambiar");
        QTRY_COMPARE(env->prompts.shown.size(), 4);
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("AFIP no informó el resultado del cambio de Destino y Destinatario ni un error: su "
                                "respuesta llegó vacía.\r\nConsulte el CTG para saber si la operación se realizó "
                                "antes de volver a intentarla."));
        QCOMPARE(env->prompts.shown.last().title, QStringLiteral("Error"));
    }

    void constancia()
    {
        // A PDF header followed by every byte value from 0 to 255, so any text conversion or
        // truncation on the way to the file would change the bytes compared below.
        QByteArray pdf("%PDF-1.4\n");
        for (int i = 0; i < 256; ++i)
            pdf += char(i);
        respuestas[QStringLiteral("consultarConstanciaCTGPDF")] =
            respuesta("consultarConstanciaCTGPDF", "<archivo>" + pdf.toBase64() + "</archivo>");
        auto d = abrir();
        QVERIFY(d);
        // With no CTG the button warns and sends nothing.
        clic(d.get(), "butConstancia");
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("Debe seleccionar una carta de porte con CTG otorgado o ingresar un CTG manualmente."));
        QCOMPARE(env->prompts.shown.last().icon, Icon::Warning);
        QTest::keyClicks(w<QLineEdit>(d.get(), "edtCTGConstancia"), QStringLiteral("10100001"));
        const QString archivo = env->dataDir() + QStringLiteral("/constancia.pdf");
        env->prompts.clear();
        // The queued text is the path the save dialog returns.
        env->prompts.answer(archivo);
        clic(d.get(), "butConstancia");
        QTRY_VERIFY(QFile::exists(archivo));
        // The dialog is recorded with its title, a suggested name made from the CTG and a filter
        // in "description|pattern" form.
        QCOMPARE(env->prompts.shown.first().dialog.title, QStringLiteral("Guardar constancia CTG"));
        QCOMPARE(env->prompts.shown.first().dialog.fileName, QStringLiteral("Constancia CTG 10100001.pdf"));
        QCOMPARE(env->prompts.shown.first().dialog.filter, QStringLiteral("Archivos PDF (*.pdf)|*.pdf"));
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
        f.close();
        // Fetching a certificate leaves the list empty, so the status reports 0 records.
        QCOMPARE(estado(d.get()), QStringLiteral("Listo para operar. 0 registros encontrados."));

        // The file exists: asked, and No leaves it as it was.
        respuestas[QStringLiteral("consultarConstanciaCTGPDF")] =
            respuesta("consultarConstanciaCTGPDF", "<archivo>" + QByteArray("otro").toBase64() + "</archivo>");
        env->prompts.clear();
        env->prompts.answer(archivo);
        env->prompts.answer(false);
        clic(d.get(), "butConstancia");
        QTRY_COMPARE(env->prompts.shown.size(), 2);
        QCOMPARE(env->prompts.lastText(),
                 QStringLiteral("El archivo \"") + archivo + QStringLiteral("\" ya existe, desea reemplazarlo?"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
        f.close();

        // An error answer shows a fixed message rather than the agency's text. Only one prompt
        // appears, so the save dialog is not shown when the answer is an error.
        respuestas[QStringLiteral("consultarConstanciaCTGPDF")] =
            respuesta("consultarConstanciaCTGPDF", "<arrayErrores><error>No existe</error></arrayErrores>");
        env->prompts.clear();
        clic(d.get(), "butConstancia");
        QTRY_COMPARE(env->prompts.shown.size(), 1);
        QCOMPARE(env->prompts.lastText(), QStringLiteral("No hay constancia para el CTG seleccionado."));
    }

    // The agency restarted between two calls and no longer knows the cached ticket: the ticket of
    // that holder and service is dropped, one new ticket is asked for and the call goes through.
    // A ticket refused again is reported once, with no further ticket asked for.
    void ticketRechazadoTrasReiniciar_data()
    {
        // Runs the test twice, once with the refusal inside arrayErrores and once as a SOAP fault.
        QTest::addColumn<bool>("comoFalla");
        QTest::newRow("en arrayErrores") << false;
        QTest::newRow("como falla SOAP") << true;
    }
    void ticketRechazadoTrasReiniciar()
    {
        QFETCH(bool, comoFalla);
        // A signature of the holder's own CUIT, for the ticket service.
        FirmaPrueba propia(QStringLiteral("30700000007"), QStringLiteral("Agro Sur SA"), QStringLiteral("agrosur"));
        QVERIFY2(propia.ok(), qPrintable(propia.error));
        respuestas[QStringLiteral("consultarCTG")] =
            respuesta("consultarCTG", "<arrayDatosConsultarCTG><datosConsultarCTG><fechaSolicitud>01/03/2021"
                                      "</fechaSolicitud><ctg>10100001</ctg><cartaPorte>12345678</cartaPorte><estado>"
                                      "Otorgado</estado></datosConsultarCTG></arrayDatosConsultarCTG>");
        // The signature's CUIT equals the ticket's represented CUIT set in abrir.
        auto d = abrir(propia.texto);
        QVERIFY(d);
        // From now on only T0K3N passes, so the first detailed query goes through with the ticket
        // abrir installed.
        tokenAceptado = "T0K3N"; // the ticket the program holds
        rechazoComoFalla = comoFalla;
        QTest::mouseClick(w<QCheckBox>(d.get(), "chkDetalle"), Qt::LeftButton);
        clic(d.get(), "butConsultaCTG");
        QTRY_COMPARE(estado(d.get()), QStringLiteral("Listo para operar. 1 registros encontrados."));

        // Restarted: the agency forgot its tickets.
        QVERIFY(server.reiniciar());
        // No token the program holds matches OLVIDADO. A LoginCms call replaces it with the new
        // token, so only a newly issued ticket passes.
        tokenAceptado = "OLVIDADO";
        // Emptying the grid means the rows checked next can only come from this query.
        d->findChild<DbGrid *>(QStringLiteral("dbgDataAFIP"))->requery(Rows());
        clic(d.get(), "butConsultaCTG");
        QTRY_COMPARE(estado(d.get()), QStringLiteral("Listo para operar. 1 registros encontrados."));
        QTRY_VERIFY(!d->ocupado());
        QCOMPARE(valor(*d, 0, "ctg"), QStringLiteral("10100001"));
        QCOMPARE(valor(*d, 0, "especie"), QStringLiteral("SOJA")); // the detail went through too
        QCOMPARE(ticketsEmitidos, 1);
        // Three list requests: the first query, the refused try and the retry with NUEVO-1. With
        // one ticket issued and no prompt shown, the new token is both in the context and written
        // to tra.ini in the temp folder.
        QCOMPARE(pedidos(QStringLiteral("consultarCTG")).size(), 3);
        QCOMPARE(elemento(pedidos(QStringLiteral("consultarCTG")).last().body, QStringLiteral("token")),
                 QStringLiteral("NUEVO-1"));
        QCOMPARE(env->prompts.texts(), QStringList());
        QCOMPARE(env->ctx.ticket.token, QStringLiteral("NUEVO-1"));
        QFile ini(env->ctx.folders.temp + QStringLiteral("tra.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("NUEVO-1"));
        ini.close();

        // The next call uses the new ticket: nothing more is asked of WSAA.
        clic(d.get(), "butConsultaCTG");
        // Four list requests in total, while the ticket count stays at one.
        QTRY_COMPARE(pedidos(QStringLiteral("consultarCTG")).size(), 4);
        QTRY_VERIFY(!d->ocupado());
        QCOMPARE(ticketsEmitidos, 1);

        // The agency refuses every ticket: one new ticket, then the refusal is reported.
        server.requests.clear();
        QVERIFY(server.reiniciar());
        // This handler issues the token OTRO but refuses every request, so the retry with the new
        // ticket fails too.
        server.setHandler([this](const TlsTestServer::Request &r) {
            if (r.path.endsWith(QLatin1String("/LoginCms"))) {
                ++ticketsEmitidos;
                const QDateTime ahora = QDateTime::currentDateTime();
                return TlsTestServer::Response{200, "text/xml",
                                               respuestaLoginCms(QStringLiteral("OTRO"), QStringLiteral("S"),
                                                                 ahora.addSecs(-60), ahora.addSecs(12 * 3600))};
            }
            QByteArray accion = r.headers.value("soapaction");
            accion = accion.mid(1, accion.size() - 2).mid(kNs.size());
            return TlsTestServer::Response{
                200, "text/xml",
                respuesta(accion, "<arrayErrores><error>Token o Sign invalidos</error></arrayErrores>")};
        });
        clic(d.get(), "butConsultaCTG");
        // One message with the agency's error text. Two tickets issued in total and two list
        // requests since the clear: the refused call and its single retry.
        QTRY_COMPARE(env->prompts.shown.size(), 1);
        QTRY_VERIFY(!d->ocupado());
        QCOMPARE(env->prompts.lastText(), QStringLiteral("Token o Sign invalidos"));
        QCOMPARE(ticketsEmitidos, 2);
        QCOMPARE(pedidos(QStringLiteral("consultarCTG")).size(), 2);
    }

    // After "Anular" the grid shows the state the agency holds for that CTG.
    void estadoTrasAnular()
    {
        // One Otorgado row, and an anulación whose answer carries no state.
        respuestas[QStringLiteral("consultarCTG")] =
            respuesta("consultarCTG", "<arrayDatosConsultarCTG><datosConsultarCTG><fechaSolicitud>01/03/2021"
                                      "</fechaSolicitud><ctg>10100001</ctg><cartaPorte>12345678</cartaPorte><estado>"
                                      "Otorgado</estado></datosConsultarCTG></arrayDatosConsultarCTG>");
        respuestas[QStringLiteral("anularCTG")] = respuesta(
            "anularCTG", "<datosResponse><cartaPorte>12345678</cartaPorte><ctg>10100001</ctg><fechaHora>05/03/2021 "
                         "10:00</fechaHora><codigoOperacion>555</codigoOperacion></datosResponse>");
        auto d = abrir();
        QVERIFY(d);
        clic(d.get(), "butConsultaCTG");
        QTRY_COMPARE(estado(d.get()), QStringLiteral("Listo para operar. 1 registros encontrados."));
        QCOMPARE(valor(*d, 0, "estado"), QStringLiteral("Otorgado"));
        auto *grid = w<DbGrid>(d.get(), "dbgDataAFIP");
        grid->selectSourceRow(0);
        const QRect r = grid->visualRect(grid->currentIndex());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w<QLineEdit>(d.get(), "edtCTGAnular")->text(), QStringLiteral("10100001"));
        // Only detail answers carry this state. The row can therefore turn Anulado only through a
        // detail query made after the anulación, and the grid shows the new text.
        estadoDetalle = "Anulado";
        env->prompts.answer(true);
        clic(d.get(), "butAnular");
        QTRY_COMPARE(valor(*d, 0, "estado"), QStringLiteral("Anulado"));
        QTRY_VERIFY(!d->ocupado());
        QCOMPARE(grid->displayText(0, QStringLiteral("estado")), QStringLiteral("Anulado"));
    }

    // "Consultar CTG" when the service does not answer as a SOAP service.
    void fallaDeTransporte()
    {
        // Every canned answer now comes with status 503. "Consultar CTG" shows a fixed message,
        // keeps the count at 0 and releases the busy indicator.
        status = 503;
        auto d = abrir();
        QVERIFY(d);
        clic(d.get(), "butConsultaCTG");
        QTRY_COMPARE(env->prompts.shown.size(), 1);
        QCOMPARE(env->prompts.lastText(), QStringLiteral("Hay problemas con los servicios web de AFIP, intente más "
                                                         "tarde.\r\n\r\nNO se trata de un problema de Tolvex."));
        QCOMPARE(estado(d.get()), QStringLiteral("Listo para operar. 0 registros encontrados."));
        QCOMPARE(env->prompts.busyDepth, 0);
        // Elsewhere the failure reaches the error report.
        env->prompts.clear();
        // The rejected list reports the failure instead with an error icon, and the text includes
        // the 503 status.
        clic(d.get(), "butRechazados");
        QTRY_COMPARE(env->prompts.shown.size(), 1);
        QCOMPARE(env->prompts.shown.first().icon, Icon::Error);
        QVERIFY(env->prompts.lastText().contains(QStringLiteral("503")));
    }

    // Free helpers: 22 fields and 22 titles, dotted numbers parsed as integers, a rate written
    // with two decimals and a zero weight written as blank.
    void textos()
    {
        QCOMPARE(camposDataAFIP().size(), 22);
        QCOMPARE(titulosDataAFIP().size(), 22);
        QCOMPARE(numeroSinPuntos(QStringLiteral("10.100.001")), 10100001);
        QCOMPARE(textoPlanoDataAFIP(QStringLiteral("tarifaReferencia"), 1234.5), QStringLiteral("1234.50"));
        QCOMPARE(textoPlanoDataAFIP(QStringLiteral("pesoNetoCarga"), 0), QString());
    }
};

QTEST_MAIN(TestCtgAdmin)
#include "test_ctg_admin.moc"
