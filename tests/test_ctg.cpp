// The CTG service client: requests written element by element, answers read in the agency's
// recorded shapes from a local HTTPS server, and the failures that reach the caller as one error.
#include "afip/direccionesafip.h"
#include "ctg/ctgservicio.h"
#include "ctg/ctgxml.h"
#include "support/agenciaprueba.h"
#include "support/testenv.h"
#include "support/tlstestserver.h"

#include <QtTest>

using namespace tolvex;
using namespace tolvex::ctg;
using namespace tolvex::test;

namespace
{

// Namespace of the CTG operations, used two ways: as the xmlns of the expected operation element,
// and as the prefix of each SOAPAction key in respuestas, as in kNs + "dummy".
const QByteArray kNs = "http://impl.service.wsctg.afip.gov.ar/CTGService_v4.0/";
// Expected auth element inside every request. auth() passes the CUIT as "20-12345678-6" but this
// form carries it as digits only, so the writer is expected to drop the dashes.
const QByteArray kAuthXml =
    "<auth><token>T0K</token><sign>S1G</sign><cuitRepresentado>20123456786</cuitRepresentado></auth>";

// Token, sign and CUIT here must stay in step with kAuthXml. ctgOtorgado also searches the sent
// body for this sign.
authType auth() { return autenticacion(QStringLiteral("T0K"), QStringLiteral("S1G"), QStringLiteral("20-12345678-6")); }

// Builds the expected operation element with the auth element first and the operation's own
// children after it. For example, op("consultarEspecies", "") gives the ctg:consultarEspecies
// element holding a request element that contains only kAuthXml.
QByteArray op(const QByteArray &nombre, const QByteArray &request)
{
    return "<ctg:" + nombre + " xmlns:ctg=\"" + kNs + "\"><request>" + kAuthXml + request +
           "</request></ctg:" + nombre + ">";
}

// An answer of the CTG service: the operation's response element holding `response`.
QByteArray respuesta(const QByteArray &operacion, const QByteArray &contenido, const QByteArray &elemento = "response")
{
    // elemento renames the wrapper inside the operation's Response element. "otro" is used to
    // build an answer with no response element, and "consultarProvinciasResponse" is the wrapper
    // name expected for the provinces answer.
    return sobreRespuesta("<ns2:" + operacion + "Response xmlns:ns2=\"" + kNs + "\"><" + elemento + ">" + contenido +
                          "</" + elemento + "></ns2:" + operacion + "Response>");
}

// Fills only the fields that the "unset optionals absent" row writes unconditionally. kmARecorrer
// is set here but kept out of kMinima because optional elements such as cuitTransportista,
// cantHoras and patente come between pesoNeto and kmARecorrer.
datosSolicitarCTGInicialType solicitudMinima()
{
    datosSolicitarCTGInicialType d;
    d.cartaPorte = 123456789012;
    d.codigoEspecie = 23;
    d.cuitDestino = 30712345671;
    d.cuitDestinatario = 30500001234;
    d.codigoLocalidadOrigen = 4321;
    d.codigoLocalidadDestino = 8765;
    d.codigoCosecha = QStringLiteral("1920");
    d.pesoNeto = 30000;
    d.kmARecorrer = 250;
    return d;
}

// Serialized form of solicitudMinima() up to pesoNeto. Each row appends kmARecorrer itself, after
// whichever optionals it sets.
const QByteArray kMinima = "<cartaPorte>123456789012</cartaPorte><codigoEspecie>23</codigoEspecie>"
                           "<cuitDestino>30712345671</cuitDestino><cuitDestinatario>30500001234</cuitDestinatario>"
                           "<codigoLocalidadOrigen>4321</codigoLocalidadOrigen>"
                           "<codigoLocalidadDestino>8765</codigoLocalidadDestino><codigoCosecha>1920</codigoCosecha>"
                           "<pesoNeto>30000</pesoNeto>";

} // namespace

// The handler captures this, so the answers map and status it serves can be changed by each test
// after initTestCase installs it. init resets them before every test function.
class TestCtg : public QObject
{
    Q_OBJECT

    TlsTestServer server;
    // Keys are the SOAPAction without its surrounding quotes. A request whose action has no entry
    // gets an HTML body, so a wrong action shows up as a parse failure rather than a silent
    // success.
    QMap<QByteArray, QByteArray> respuestas; // SOAPAction -> answer body
    // Applies to every answer the handler sends. fallas sets it per row and init puts it back to
    // 200.
    int status = 200;

    // The client is built from the TestEnv's config. Tests that change environment variables
    // (sinServidor, direcciones) do so before constructing TestEnv.
    CTGServicePortType cliente(TestEnv &env) { return CTGServicePortType(env.ctx.config); }

  private slots:
    // Runs once, so a single server and its handler serve all test functions. A listen failure
    // aborts the whole suite.
    void initTestCase()
    {
        QVERIFY(server.listen());
        server.setHandler([this](const TlsTestServer::Request &r) {
            // The header is looked up by its lower-case name.
            QByteArray accion = r.headers.value("soapaction");
            // Strips one pair of quotes, so "\"<kNs>dummy\"" becomes <kNs>dummy. The size check
            // keeps a lone quote character, which both starts and ends with '"', from reaching mid
            // with a length of -1.
            if (accion.size() >= 2 && accion.startsWith('"') && accion.endsWith('"'))
                accion = accion.mid(1, accion.size() - 2);
            // Every answer uses the current status, which lets fallas send a fault or error body
            // with 500 or 404.
            return TlsTestServer::Response{status, "text/xml;charset=UTF-8",
                                           respuestas.value(accion, "<html>no such action</html>")};
        });
    }
    // Runs before each test function. It clears the previous test's recorded requests, answers and
    // status, so checks such as requests.size() == 1 count only the current test.
    void init()
    {
        // Points the service at the local server, with the same path that llamadaEnElCable checks
        // on the wire.
        qputenv("TOLVEX_AFIP_WSCTG", ("https://" + server.hostPort() + "/wsctg/services/CTGService_v4.0").toUtf8());
        // The client needs the local server's CA file to accept its certificate over HTTPS.
        qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
        server.requests.clear();
        respuestas.clear();
        status = 200;
    }

    // Requests: children in table order, optionals only when set, set-but-empty ones sent empty.
    void pedidos_data()
    {
        // escrito is what xmlOperacion produces; esperado is the hand-built form, compared byte
        // for byte in pedidos.
        QTest::addColumn<QByteArray>("escrito");
        QTest::addColumn<QByteArray>("esperado");

        // With a null request pointer, the operation element is written self-closed, with neither
        // a request element nor auth.
        QTest::newRow("dummy has no request")
            << xmlOperacion<authType>(QStringLiteral("dummy"), nullptr) << "<ctg:dummy xmlns:ctg=\"" + kNs + "\"/>";
        {
            solicitarCTGInicialRequestType r{auth(), solicitudMinima()};
            // Assigning a null QString still counts as set: the optional, not the string's
            // content, decides presence, so both elements appear empty.
            r.datosSolicitarCTGInicial.patenteOpcionalUno = QString();
            r.datosSolicitarCTGInicial.patenteOpcionalDos = QString();
            QTest::newRow("solicitarCTGInicial: unset optionals absent, empty ones sent")
                << xmlOperacion(QStringLiteral("solicitarCTGInicial"), &r)
                << op("solicitarCTGInicial",
                      "<datosSolicitarCTGInicial>" + kMinima +
                          "<kmARecorrer>250</kmARecorrer><patenteOpcionalUno></patenteOpcionalUno>"
                          "<patenteOpcionalDos></patenteOpcionalDos></datosSolicitarCTGInicial>");
        }
        {
            // Fields are assigned in an arbitrary order, but the expected XML shows the writer's
            // fixed sequence. For example, cuitCanjeador lands between codigoEspecie and
            // cuitDestino, and turno lands after cuitCorredor.
            solicitarCTGInicialRequestType r{auth(), solicitudMinima()};
            auto &d = r.datosSolicitarCTGInicial;
            d.cuitCanjeador = 20111111112;
            d.remitenteComercialComoCanjeador = QStringLiteral("N");
            d.cuitTransportista = 20222222223;
            d.cantHoras = 12;
            d.patente = QStringLiteral("AB123CD");
            d.cuitCorredor = 20333333334;
            d.remitenteComercialcomoProductor = QStringLiteral("S");
            d.turno = QStringLiteral("T-1");
            d.patenteOpcionalUno = QStringLiteral("AC111AA");
            // An empty literal is written the same way as a null QString: as an empty element.
            d.patenteOpcionalDos = QStringLiteral("");
            QTest::newRow("solicitarCTGInicial: every optional, in order")
                << xmlOperacion(QStringLiteral("solicitarCTGInicial"), &r)
                << op("solicitarCTGInicial",
                      "<datosSolicitarCTGInicial><cartaPorte>123456789012</cartaPorte><codigoEspecie>23</codigoEspecie>"
                      "<cuitCanjeador>20111111112</cuitCanjeador><remitenteComercialComoCanjeador>N"
                      "</remitenteComercialComoCanjeador><cuitDestino>30712345671</cuitDestino><cuitDestinatario>"
                      "30500001234</cuitDestinatario><codigoLocalidadOrigen>4321</codigoLocalidadOrigen>"
                      "<codigoLocalidadDestino>8765</codigoLocalidadDestino><codigoCosecha>1920</codigoCosecha>"
                      "<pesoNeto>30000</pesoNeto><cuitTransportista>20222222223</cuitTransportista><cantHoras>12"
                      "</cantHoras><patente>AB123CD</patente><kmARecorrer>250</kmARecorrer><cuitCorredor>20333333334"
                      "</cuitCorredor><remitenteComercialcomoProductor>S</remitenteComercialcomoProductor><turno>T-1"
                      "</turno><patenteOpcionalUno>AC111AA</patenteOpcionalUno><patenteOpcionalDos></"
                      "patenteOpcionalDos>"
                      "</datosSolicitarCTGInicial>");
        }
        {
            // Value-initialized data leaves every optional unset, so only the required date is
            // written.
            consultarCTGRequestType r{auth(), {}};
            r.consultarCTGDatos.fechaEmisionDesde = QStringLiteral("01/05/2024");
            QTest::newRow("consultarCTG: only the required date")
                << xmlOperacion(QStringLiteral("consultarCTG"), &r)
                << op("consultarCTG", "<consultarCTGDatos><fechaEmisionDesde>01/05/2024</fechaEmisionDesde>"
                                      "</consultarCTGDatos>");
            // Reuses r and writes it under a different operation name: the element name comes from
            // the argument, not the request type. Here ctg and patente precede the date and
            // cuitDestino follows it.
            r.consultarCTGDatos.ctg = 10100012345;
            r.consultarCTGDatos.patente = QString();
            r.consultarCTGDatos.cuitDestino = 30712345671;
            QTest::newRow("consultarCTG: some optionals around the date")
                << xmlOperacion(QStringLiteral("consultarCTGExcel"), &r)
                << op("consultarCTGExcel", "<consultarCTGDatos><ctg>10100012345</ctg><patente></patente>"
                                           "<fechaEmisionDesde>01/05/2024</fechaEmisionDesde><cuitDestino>30712345671"
                                           "</cuitDestino></consultarCTGDatos>");
        }
        {
            // Positional fields: consumoPropio is set to an empty string and therefore written
            // empty, while the trailing nullopt is left out entirely.
            confirmarArriboRequestType r{auth(), {1, 2, 20222222223, 20444444445, 29950, QString(), std::nullopt}};
            QTest::newRow("confirmarArribo: empty consumoPropio, no establecimiento")
                << xmlOperacion(QStringLiteral("confirmarArribo"), &r)
                << op("confirmarArribo",
                      "<datosConfirmarArribo><cartaPorte>1</cartaPorte><ctg>2</ctg><cuitTransportista>"
                      "20222222223</cuitTransportista><cuitChofer>20444444445</cuitChofer>"
                      "<cantKilosCartaPorte>29950</cantKilosCartaPorte><consumoPropio></consumoPropio>"
                      "</datosConfirmarArribo>");
        }
        {
            // 4000000000 is above the signed 32-bit maximum of 2147483647, so kmARecorrer must be
            // written as unsigned. The 991 after the data struct becomes a sibling element after
            // datosDesviarCTG, not a child of it.
            desviarCTGAOtroEstablecimientoRequestType r{auth(), {5, 6, 77, 4000000000u, std::nullopt}, 991};
            QTest::newRow("desviarCTGAOtroEstablecimiento: element after the data")
                << xmlOperacion(QStringLiteral("desviarCTGAOtroEstablecimiento"), &r)
                << op("desviarCTGAOtroEstablecimiento",
                      "<datosDesviarCTG><cartaPorte>5</cartaPorte><ctg>6</ctg><codigoLocalidadDestino>77"
                      "</codigoLocalidadDestino><kmARecorrer>4000000000</kmARecorrer></datosDesviarCTG>"
                      "<establecimiento>991</establecimiento>");
        }
        {
            // An 8-bit value must be written as the number 12, not as a character.
            consultarLocalidadesPorProvinciaRequestType r{auth(), qint8(12)};
            QTest::newRow("consultarLocalidadesPorProvincia: byte")
                << xmlOperacion(QStringLiteral("consultarLocalidadesPorProvincia"), &r)
                << op("consultarLocalidadesPorProvincia", "<codigoProvincia>12</codigoProvincia>");
        }
        {
            // &, < and > in text are escaped as entities in the output.
            consultarCTGActivosPorPatenteRequestType r{auth(), QStringLiteral("A&B<1>")};
            QTest::newRow("text escaped") << xmlOperacion(QStringLiteral("consultarCTGActivosPorPatente"), &r)
                                          << op("consultarCTGActivosPorPatente", "<patente>A&amp;B&lt;1&gt;</patente>");
        }
        {
            // A request with only auth yields a request element holding nothing but kAuthXml.
            consultarEspeciesRequestType r{auth()};
            QTest::newRow("auth alone") << xmlOperacion(QStringLiteral("consultarEspecies"), &r)
                                        << op("consultarEspecies", "");
        }
        {
            // The trailing nullopt field produces no element.
            modificarRemitenteComercialRequestType r{auth(), {1, 2, 20111111112, QStringLiteral("S"), std::nullopt}};
            QTest::newRow("modificarRemitenteComercial")
                << xmlOperacion(QStringLiteral("modificarRemitenteComercial"), &r)
                << op("modificarRemitenteComercial",
                      "<datosModificarRemitenteComercial><cartaPorte>1</cartaPorte><ctg>2</ctg>"
                      "<cuitRemitenteComercialOIntermediario>20111111112</cuitRemitenteComercialOIntermediario>"
                      "<remitenteComercialOIntermediarioComoCanjeador>S</remitenteComercialOIntermediarioComoCanjeador>"
                      "</datosModificarRemitenteComercial>");
        }
    }
    // Exact byte comparison, so any whitespace, attribute or order change in the writer fails
    // here.
    void pedidos()
    {
        QFETCH(QByteArray, escrito);
        QFETCH(QByteArray, esperado);
        QCOMPARE(escrito, esperado);
    }

    // The call on the wire: address, SOAPAction = namespace + operation, UTF-8, the envelope.
    void llamadaEnElCable()
    {
        // Registered under the quote-stripped SOAPAction, which llamadaEnElCable then checks
        // carries the quotes on the wire.
        respuestas[kNs + "dummy"] = respuesta("dummy", "<appserver>OK</appserver><authserver>OK</authserver>"
                                                       "<dbserver>OK</dbserver>");
        TestEnv env;
        CTGServicePortType c = cliente(env);
        const dummyReturnType d = c.dummy();
        QCOMPARE(d.appserver, QStringLiteral("OK"));
        QCOMPARE(d.authserver, QStringLiteral("OK"));
        QCOMPARE(d.dbserver, QStringLiteral("OK"));
        // Exactly one request: the call makes no extra round trip or retry.
        QCOMPARE(server.requests.size(), 1);
        const TlsTestServer::Request &r = server.requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/wsctg/services/CTGService_v4.0"));
        QCOMPARE(r.headers.value("soapaction"), "\"" + kNs + "dummy\"");
        // The client's content type must match exactly, including the space and lower-case
        // charset.
        QCOMPARE(r.headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
        QVERIFY(r.body.contains("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"));
        QVERIFY(r.body.contains("<soapenv:Body><ctg:dummy xmlns:ctg=\"" + kNs + "\"/></soapenv:Body>"));
        // The trace copy equals the sent body here only because dummy has no auth. ctgOtorgado
        // shows the copy differs when a sign is present.
        QCOMPARE(c.ultimoPedido, r.body);
        // ultimaRespuesta keeps the raw answer text.
        QVERIFY(c.ultimaRespuesta.contains("<appserver>OK</appserver>"));
    }

    void ctgOtorgado()
    {
        // An empty observacion and a self-closed arrayErrores must read as empty, not as errors.
        respuestas[kNs + "solicitarCTGInicial"] = respuesta(
            "solicitarCTGInicial",
            "<observacion></observacion><datosSolicitarCTGResponse><cartaPorte>123456789012</cartaPorte>"
            "<datosSolicitarCTG><ctg>10100012345</ctg><fechaEmision>10/05/2024</fechaEmision><fechaVigenciaDesde>"
            "10/05/2024</fechaVigenciaDesde><fechaVigenciaHasta>11/05/2024</fechaVigenciaHasta><tarifaReferencia>"
            "1234.56</tarifaReferencia></datosSolicitarCTG></datosSolicitarCTGResponse><arrayErrores/>");
        TestEnv env;
        CTGServicePortType c = cliente(env);
        const solicitarCTGReturnType r = c.solicitarCTGInicial({auth(), solicitudMinima()});
        // The request carries the sign; the trace copy does not.
        QVERIFY(server.requests.first().body.contains("<sign>S1G</sign>"));
        QVERIFY(c.ultimoPedido.contains("<sign>********</sign><cuitRepresentado>20123456786</cuitRepresentado>"));
        QVERIFY(!c.ultimoPedido.contains("S1G"));
        QVERIFY(r.arrayErrores.isEmpty());
        QCOMPARE(r.datosSolicitarCTGResponse.cartaPorte, 123456789012);
        QVERIFY(r.datosSolicitarCTGResponse.datosSolicitarCTG.has_value());
        const datosSolicitarCTGType &d = *r.datosSolicitarCTGResponse.datosSolicitarCTG;
        QCOMPARE(d.ctg, 10100012345);
        QCOMPARE(d.fechaVigenciaHasta, QStringLiteral("11/05/2024"));
        // value_or(0) makes a missing tarifaReferencia fail the comparison instead of throwing.
        QCOMPARE(d.tarifaReferencia.value_or(0), 1234.56);
        // An absent arrayControles reads as nullopt, not as an empty list.
        QVERIFY(!r.datosSolicitarCTGResponse.arrayControles.has_value());
    }

    // A refusal: no data element, the controls and errors listed, "<br>" kept as text.
    void ctgRechazado()
    {
        // The escaped <br> is decoded once into literal text, so it must come back as the
        // characters "<br>" and not as markup.
        respuestas[kNs + "solicitarCTGInicial"] = respuesta(
            "solicitarCTGInicial",
            "<observacion>Solicitud rechazada</observacion><datosSolicitarCTGResponse><cartaPorte>1</cartaPorte>"
            "<arrayControles><control><tipo>E</tipo><descripcion>Patente inválida&lt;br&gt;Revise</descripcion>"
            "</control><control><tipo>A</tipo><descripcion>Km excesivos</descripcion></control></arrayControles>"
            "</datosSolicitarCTGResponse><arrayErrores><error>La carta de porte ya tiene CTG&lt;BR&gt;Consulte"
            "</error><error>Segundo</error></arrayErrores>");
        TestEnv env;
        CTGServicePortType c = cliente(env);
        const solicitarCTGReturnType r = c.solicitarCTGInicial({auth(), solicitudMinima()});
        QCOMPARE(r.observacion, QStringLiteral("Solicitud rechazada"));
        QVERIFY(!r.datosSolicitarCTGResponse.datosSolicitarCTG.has_value());
        // Letter case inside the error text is kept exactly as received.
        QCOMPARE(r.arrayErrores, (QList<QString>{"La carta de porte ya tiene CTG<BR>Consulte", "Segundo"}));
        // value() throws if arrayControles is absent, so the test relies on its presence here.
        const QList<controlType> &ctl = r.datosSolicitarCTGResponse.arrayControles.value();
        QCOMPARE(ctl.size(), 2);
        QCOMPARE(ctl[0].tipo, QStringLiteral("E"));
        QCOMPARE(ctl[0].descripcion, QStringLiteral("Patente inválida<br>Revise"));
        QCOMPARE(ctl[1].descripcion, QStringLiteral("Km excesivos"));
        // conSaltos turns the "<BR>" in the stored text into CR LF: "…CTG<BR>Consulte" becomes
        // "…CTG\r\nConsulte".
        QCOMPARE(conSaltos(r.arrayErrores[0]), QStringLiteral("La carta de porte ya tiene CTG\r\nConsulte"));
    }

    void listasYOpcionales()
    {
        // The second entry lacks fechaSolicitud and cartaPorte, which checks how missing
        // non-optional fields read.
        respuestas[kNs + "consultarCTG"] = respuesta(
            "consultarCTG",
            "<consultarCTGDatos><fechaEmisionDesde>01/05/2024</fechaEmisionDesde></consultarCTGDatos>"
            "<arrayDatosConsultarCTG><datosConsultarCTG><fechaSolicitud>02/05/2024</fechaSolicitud><ctg>111</ctg>"
            "<cartaPorte>222</cartaPorte><estado>Otorgado</estado><imprimeConstancia>true</imprimeConstancia>"
            "</datosConsultarCTG><datosConsultarCTG><ctg>333</ctg><estado>Anulado</estado><imprimeConstancia>false"
            "</imprimeConstancia></datosConsultarCTG></arrayDatosConsultarCTG>");
        // turno is present but empty, while tarifaReferencia and cuitCorredor are absent
        // altogether.
        respuestas[kNs + "consultarDetalleCTG"] = respuesta(
            "consultarDetalleCTG", "<consultarDetalleCTGDatos><ctg>111</ctg><solicitante>AGRO UNO SA</solicitante>"
                                   "<cartaPorte>222</cartaPorte><cantidadHoras>12</cantidadHoras><kmARecorrer>250"
                                   "</kmARecorrer><turno></turno></consultarDetalleCTGDatos>");
        // Provinces come inside a wrapper named consultarProvinciasResponse, so the reader must
        // look for that name for this operation.
        respuestas[kNs + "consultarProvincias"] = respuesta(
            "consultarProvincias",
            "<arrayProvincias><provincia><codigo>1</codigo><descripcion>BUENOS AIRES</descripcion></provincia>"
            "<provincia><codigo>12</codigo><descripcion>SANTA FE</descripcion></provincia></arrayProvincias>",
            "consultarProvinciasResponse");
        // The answer spells the element CTG in upper case, yet it must land in datosResponse->ctg.
        respuestas[kNs + "rechazarCTG"] =
            respuesta("rechazarCTG",
                      "<datosResponse><cartaPorte>5</cartaPorte><CTG>6</CTG><fechaHora>10/05/2024 10:00</fechaHora>"
                      "<codigoOperacion>99</codigoOperacion></datosResponse><arrayErrores></arrayErrores>");
        // Each list has its own item element name. The self-closed middle list must read as empty.
        respuestas[kNs + "CTGsPendientesResolucion"] = respuesta(
            "CTGsPendientesResolucion",
            "<arrayCTGsRechazadosAResolver><CTGRechazadosAResolver><ctg>1</ctg><cartaPorte>2</cartaPorte>"
            "<observaciones>x</observaciones></CTGRechazadosAResolver></arrayCTGsRechazadosAResolver>"
            "<arrayCTGsOtorgadosAResolver/><arrayCTGsConfirmadosAResolver><CTGConfirmadosAResolver><ctg>7</ctg>"
            "</CTGConfirmadosAResolver><CTGConfirmadosAResolver><ctg>8</ctg></CTGConfirmadosAResolver>"
            "</arrayCTGsConfirmadosAResolver>");
        respuestas[kNs + "consultarEstablecimientos"] = respuesta(
            "consultarEstablecimientos",
            "<arrayEstablecimientos><establecimiento>10</establecimiento><establecimiento>20</establecimiento>"
            "</arrayEstablecimientos>");
        TestEnv env;
        CTGServicePortType c = cliente(env);

        // The server's answer is fixed, so the empty request data does not affect what comes back.
        const consultarCTGReturnType q = c.consultarCTG({auth(), {}});
        QCOMPARE(q.arrayDatosConsultarCTG.size(), 2);
        // cartaPorte is read as text in this result type, although it is numeric in others.
        QCOMPARE(q.arrayDatosConsultarCTG[0].cartaPorte, QStringLiteral("222"));
        QVERIFY(q.arrayDatosConsultarCTG[0].imprimeConstancia);
        // A missing non-optional text field reads as a null QString rather than failing.
        QCOMPARE(q.arrayDatosConsultarCTG[1].fechaSolicitud, QString());
        // The text "false" must read as false, not merely as present.
        QVERIFY(!q.arrayDatosConsultarCTG[1].imprimeConstancia);
        // No arrayErrores element at all still gives an empty list.
        QVERIFY(q.arrayErrores.isEmpty());
        // The echoed query data keeps optionals unset when their elements are absent.
        QVERIFY(!q.consultarCTGDatos.ctg.has_value());

        const consultarDetalleCTGReturnType d = c.consultarDetalleCTG({auth(), 111});
        QVERIFY(d.consultarDetalleCTGDatos.has_value());
        QCOMPARE(d.consultarDetalleCTGDatos->solicitante, QStringLiteral("AGRO UNO SA"));
        // Absent elements give nullopt, while the present but empty turno gives an optional
        // holding an empty string. The reader keeps these two cases apart.
        QVERIFY(!d.consultarDetalleCTGDatos->tarifaReferencia.has_value());
        QVERIFY(!d.consultarDetalleCTGDatos->cuitCorredor.has_value());
        QCOMPARE(d.consultarDetalleCTGDatos->turno, std::optional<QString>(QString()));
        // kmARecorrer is unsigned in this type, hence the 250u.
        QCOMPARE(d.consultarDetalleCTGDatos->kmARecorrer, 250u);

        const consultarProvinciasReturnType p = c.consultarProvincias({auth()});
        QCOMPARE(p.arrayProvincias.size(), 2);
        // codigo is an 8-bit field; 12 fits in its range.
        QCOMPARE(p.arrayProvincias[1].codigo, qint8(12));
        QCOMPARE(p.arrayProvincias[1].descripcion, QStringLiteral("SANTA FE"));

        const operacionCTGReturnType rz = c.rechazarCTG({auth(), {5, 6, QStringLiteral("calidad")}});
        QVERIFY(rz.datosResponse.has_value());
        // The value came from the upper-case CTG element.
        QCOMPARE(rz.datosResponse->ctg, 6);
        QCOMPARE(rz.datosResponse->codigoOperacion, 99);

        const CTGsPendientesResolucionReturnType pr = c.CTGsPendientesResolucion({auth()});
        QCOMPARE(pr.arrayCTGsRechazadosAResolver.size(), 1);
        QCOMPARE(pr.arrayCTGsRechazadosAResolver[0].observaciones, QStringLiteral("x"));
        QVERIFY(pr.arrayCTGsOtorgadosAResolver.isEmpty());
        // Repeated items of one list are all kept, in answer order; the second one holds ctg 8.
        QCOMPARE(pr.arrayCTGsConfirmadosAResolver.size(), 2);
        QCOMPARE(pr.arrayCTGsConfirmadosAResolver[1].ctg, 8);

        const consultarEstablecimientosReturnType e = c.consultarEstablecimientos({auth()});
        // arrayEstablecimientos is an optional list; value() throws if the element is missing.
        QCOMPARE(e.arrayEstablecimientos.value(), (QList<qint64>{10, 20}));
    }

    // The service's refusals fill arrayErrores and leave the data out.
    void erroresDelServicio()
    {
        // These answers carry only arrayErrores, so each result's data part must come back empty
        // or unset rather than raising an error.
        respuestas[kNs + "anularCTG"] =
            respuesta("anularCTG", "<arrayErrores><error>El CTG no existe</error></arrayErrores>");
        respuestas[kNs + "consultarConstanciaCTGPDF"] =
            respuesta("consultarConstanciaCTGPDF", "<arrayErrores><error>Sin constancia</error></arrayErrores>");
        respuestas[kNs + "consultarCTGRechazados"] =
            respuesta("consultarCTGRechazados",
                      "<arrayErrores><error>No autorizado&lt;br&gt;para consultar</error></arrayErrores>");
        TestEnv env;
        CTGServicePortType c = cliente(env);
        const operacionCTGReturnType a = c.anularCTG({auth(), {1, 2}});
        QVERIFY(!a.datosResponse.has_value());
        // value(0) gives an empty string when the list is empty, so a missing error fails the
        // comparison rather than crashing.
        QCOMPARE(a.arrayErrores.value(0), QStringLiteral("El CTG no existe"));
        const consultarConstanciaCTGPDFReturnType k = c.consultarConstanciaCTGPDF({auth(), 2});
        QVERIFY(!k.archivo.has_value());
        QCOMPARE(k.arrayErrores.size(), 1);
        const consultarCTGRechazadosReturnType r = c.consultarCTGRechazados({auth()});
        QVERIFY(r.arrayConsultarCTGRechazados.isEmpty());
        // As in ctgRechazado, the escaped <br> survives as literal text.
        QCOMPARE(r.arrayErrores.value(0), QStringLiteral("No autorizado<br>para consultar"));
    }

    // Faults, HTTP errors and broken answers: one error with the agency's text.
    void fallas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("error");
        // A fault inside an envelope reports its own text even with HTTP 500, in preference to the
        // HTTP status message.
        QTest::newRow("SOAP fault") << 500 << faultSoap("Server", "Token de acceso invalido")
                                    << "Token de acceso invalido";
        // Without an envelope, the error names the host and the HTTP status.
        QTest::newRow("HTTP error without envelope")
            << 404 << QByteArray("<html>Not found</html>") << "El servidor 127.0.0.1 respondió con el error HTTP 404.";
        // A 200 answer that is not XML still raises an error naming the host.
        QTest::newRow("not XML") << 200 << QByteArray("hola") << "La respuesta de 127.0.0.1 no es válida.";
        // With the wrapper named "otro", the error names the missing response element.
        QTest::newRow("no response element") << 200 << respuesta("anularCTG", "", "otro")
                                             << "La respuesta del servicio de CTG no es válida (elemento response).";
        // "x12" cannot be read as a number, so the error names the ctg element instead of the
        // value silently becoming 0.
        QTest::newRow("number that is not one")
            << 200 << respuesta("anularCTG", "<datosResponse><cartaPorte>1</cartaPorte><ctg>x12</ctg></datosResponse>")
            << "La respuesta del servicio de CTG no es válida (elemento ctg).";
    }
    void fallas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, error);
        // The local status shadows the member, hence this->.
        this->status = status;
        // Every row installs its body under anularCTG, the one operation fallas calls.
        respuestas[kNs + "anularCTG"] = cuerpo;
        TestEnv env;
        CTGServicePortType c = cliente(env);
        // Stays empty if nothing is thrown, so the comparison then fails and shows the empty
        // message.
        QString lanzado;
        try {
            c.anularCTG({auth(), {1, 2}});
        } catch (const Error &e) {
            lanzado = e.message();
        }
        QCOMPARE(lanzado, error);
    }

    void sinServidor()
    {
        // Set after init's value, and before TestEnv, so the client sees this address; the test
        // expects nothing to answer on this port.
        qputenv("TOLVEX_AFIP_WSCTG", "https://127.0.0.1:9/wsctg/services/CTGService_v4.0");
        TestEnv env;
        CTGServicePortType c = cliente(env);
        QString lanzado;
        try {
            c.dummy();
        } catch (const Error &e) {
            lanzado = e.message();
        }
        // Only the start of the message is fixed. QVERIFY2 prints the actual message when the
        // check fails.
        QVERIFY2(lanzado.startsWith(
                     QStringLiteral("No es posible conectarse con 127.0.0.1. Revise su conexión a Internet.")),
                 qPrintable(lanzado));
    }

    // Production addresses by default; AFIP/Homologacion=1 switches the defaults to the test ones.
    void direcciones_data()
    {
        // An empty homologacion means the variable is unset, not set to an empty value.
        QTest::addColumn<QByteArray>("homologacion");
        QTest::addColumn<QString>("wsaa");
        QTest::addColumn<QString>("wsctg");
        QTest::newRow("production") << QByteArray() << "https://wsaa.afip.gov.ar/ws/services/LoginCms"
                                    << "https://serviciosjava.afip.gob.ar/wsctg/services/CTGService_v4.0";
        QTest::newRow("test environment") << QByteArray("1") << "https://wsaahomo.afip.gov.ar/ws/services/LoginCms"
                                          << "https://fwshomo.afip.gov.ar/wsctg/services/CTGService_v4.0";
    }
    void direcciones()
    {
        QFETCH(QByteArray, homologacion);
        QFETCH(QString, wsaa);
        QFETCH(QString, wsctg);
        // init set the WSCTG override, so it and the other overrides are cleared here to reach the
        // built-in defaults.
        qunsetenv("TOLVEX_AFIP_WSCTG");
        qunsetenv("TOLVEX_AFIP_WSAA");
        qunsetenv("TOLVEX_AFIP_SNTP");
        if (homologacion.isEmpty())
            qunsetenv("TOLVEX_AFIP_HOMOLOGACION");
        else
            qputenv("TOLVEX_AFIP_HOMOLOGACION", homologacion);
        TestEnv env;
        QCOMPARE(direccionWSAA(env.ctx.config).toString(), wsaa);
        QCOMPARE(direccionWSCTG(env.ctx.config).toString(), wsctg);
        // Both rows expect the same SNTP host.
        QCOMPARE(servidorSNTP(env.ctx.config), QStringLiteral("time.afip.gov.ar"));
        // Cleared at the end so the switch does not carry into the next row or later tests, since
        // init does not reset it.
        qunsetenv("TOLVEX_AFIP_HOMOLOGACION");
    }
};

// Builds main to run the private slots of TestCtg, each _data slot feeding the slot of the same
// name. The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCtg)
#include "test_ctg.moc"
