// The electronic waybill client and store: requests element by element, answers as the agency
// writes them, and every operation against a local server playing WSAA and WSCPE.
#include "afip/direccionesafip.h"
#include "afip/tracache.h"
#include "afip/wsaa.h"
#include "cpe/cpegestion.h"
#include "cpe/cpexml.h"
#include "store/db.h"
#include "support/firmaprueba.h"
#include "support/testenv.h"
#include "support/wscpeprueba.h"
#include "version.h"

#include <QFile>
#include <QSettings>
#include <QTest>

using namespace tolvex;
using namespace tolvex::cpe;
using namespace tolvex::test;

namespace
{

// The holder's CUIT without dashes, as init stores it with dashes; it is the key under which
// tickets are saved.
const QString kCuit = QStringLiteral("20123456786");

QDateTime partida()
{
    // A fixed departure at offset -3 hours; the date-time tests use it to show that times are
    // written and read as that local wall time.
    QDateTime d(QDate(2021, 11, 29), QTime(23, 14, 28));
    d.setOffsetFromUtc(-3 * 3600);
    return d;
}

// The recorded homologation request (field origin, two interveners, truck and trailer), with
// the freight payer the service now requires.
AutorizarAutomotorSolicitud solicitudCampo()
{
    // The cabecera members appear in the expected XML as tipoCP 74, cuitSolicitante, sucursal 221
    // and nroOrden 53; the producer origin's empty third member leaves no planta element, and two
    // dominios mean truck and trailer.
    AutorizarAutomotorSolicitud s;
    s.cabecera = {74, 20267565393, 221, 53};
    s.origen.productor = OrigenProductor{1, 14310, {}};
    s.correspondeRetiroProductor = false;
    s.esSolicitanteCampo = true;
    Intervinientes i;
    i.cuitRemitenteComercialVentaPrimaria = 27000000014;
    i.cuitRemitenteComercialVentaSecundaria2 = 20400000000;
    s.intervinientes = i;
    s.datosCarga = {23, 2021, 110, 10};
    s.destino = {20267565393, true, 12, 14310, 1938};
    s.destinatario.cuit = 20267565393;
    s.transporte.cuitTransportista = 20120372913;
    s.transporte.dominio = {QStringLiteral("AA001SC"), QStringLiteral("BB111CC")};
    s.transporte.fechaHoraPartida = partida();
    s.transporte.kmRecorrer = 500;
    s.transporte.cuitChofer = 20333333334;
    s.transporte.cuitPagadorFlete = 20267565393;
    s.transporte.mercaderiaFumigada = true;
    s.observaciones = QStringLiteral("Notas del transporte");
    return s;
}

// A plant origin, withdrawal by the producer, no interveners, truck alone, turn and rate.
AutorizarAutomotorSolicitud solicitudPlanta()
{
    // An operator origin carrying planta 1938, a destination without planta, a single dominio, and
    // the optional turn, rate and intermediary that solicitudCampo leaves unset; the rate 1250.5
    // must come out as 1250.50.
    AutorizarAutomotorSolicitud s;
    s.cabecera = {74, 20123456786, 1, 1};
    s.origen.operador = OrigenOperador{12, 14310, 1938};
    s.correspondeRetiroProductor = true;
    s.esSolicitanteCampo = false;
    s.retiroProductor = RetiroProductor{20222222223};
    s.datosCarga = {19, 2526, 30000, 12000};
    s.destino = {30500000003, false, 12, 20001, {}};
    s.destinatario.cuit = 30500000003;
    s.transporte.cuitTransportista = 20120372913;
    s.transporte.dominio = {QStringLiteral("AB123CD")};
    s.transporte.fechaHoraPartida = partida();
    s.transporte.kmRecorrer = 120;
    s.transporte.codigoTurno = QStringLiteral("T-15");
    s.transporte.cuitChofer = 20333333334;
    s.transporte.tarifa = 1250.5;
    s.transporte.cuitPagadorFlete = 20123456786;
    s.transporte.cuitIntermediarioFlete = 20444444445;
    s.transporte.mercaderiaFumigada = false;
    return s;
}

QString cuerpoSolicitud(const AutorizarAutomotorSolicitud &s)
{
    // No auth is passed, so only the request part is built.
    const QString xml = QString::fromUtf8(xmlOperacion(QStringLiteral("AutorizarCPEAutomotorReq"), nullptr, &s));
    const int a = xml.indexOf(QLatin1String("<solicitud>"));
    const int b = xml.indexOf(QLatin1String("</solicitud>"));
    // Cuts from the opening tag through the closing one; 12 is the length of "</solicitud>". Both
    // tags must be present.
    return xml.mid(a, b + 12 - a);
}

XmlNodo cuerpo(const QByteArray &respuesta)
{
    // The parse result is not checked; the envelope must hold a Body with at least one child,
    // whose first child is returned.
    XmlNodo env;
    leerXml(respuesta, env);
    return env.hijo(u"Body")->hijos.first();
}

} // namespace

class TestCPE : public QObject
{
    Q_OBJECT

    FirmaPrueba firma;
    WscpePrueba agencia;
    std::unique_ptr<TestEnv> env;
    qint64 titular = -1;

    // A fresh manager for the current environment and holder on each call; cached state lives in
    // the database and ticket file, not in the object.
    GestorCPE gestor() { return GestorCPE(env->ctx, titular); }
    int filas(const char *tabla)
    {
        return env->db().scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(tabla)).toInt();
    }
    QVariant valor(const QString &sql, const Params &p = {}) { return env->db().scalar(sql, p); }

  private slots:
    void initTestCase()
    {
        // The signature must load and the server must listen once, before any test; a failure here
        // stops the class.
        QVERIFY2(firma.ok(), qPrintable(firma.error));
        QVERIFY(agencia.listen());
    }
    void init()
    {
        // Runs before the environment is built, so each test starts against the local server even
        // after one redirected the address.
        agencia.apuntar();
        env = std::make_unique<TestEnv>();
        QVERIFY(env->open());
        titular = addTitular(env->db(), QStringLiteral("Agro Uno SA"), QStringLiteral("20-12345678-6"));
        // The holder gets the test signature, which the manager needs to ask for tickets.
        env->db().exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularID=?"),
                       {firma.texto, titular});
        agencia.cpes.clear();
        agencia.ultimo.clear();
        agencia.operaciones.clear();
        agencia.cuerpos.clear();
        agencia.tokens.clear();
        agencia.tickets = 0;
        agencia.callarTodo = false;
        agencia.fallaEscritura.clear();
        agencia.rechazarConsultas = false;
    }
    void cleanup() { env.reset(); }

    void pedidoAutorizar_data()
    {
        // caso 0 selects solicitudCampo and 1 selects solicitudPlanta; the expected strings fix
        // element order as well as content.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("origen campo, intervinientes, acoplado")
            << 0
            << "<solicitud><cabecera><tipoCP>74</tipoCP><cuitSolicitante>20267565393</cuitSolicitante><sucursal>221"
               "</sucursal><nroOrden>53</nroOrden></cabecera><origen><productor><codProvincia>1</codProvincia>"
               "<codLocalidad>14310</codLocalidad></productor></origen><correspondeRetiroProductor>false"
               "</correspondeRetiroProductor><esSolicitanteCampo>true</esSolicitanteCampo><intervinientes>"
               "<cuitRemitenteComercialVentaPrimaria>27000000014</cuitRemitenteComercialVentaPrimaria>"
               "<cuitRemitenteComercialVentaSecundaria2>20400000000</cuitRemitenteComercialVentaSecundaria2>"
               "</intervinientes><datosCarga><codGrano>23</codGrano><cosecha>2021</cosecha><pesoBruto>110"
               "</pesoBruto><pesoTara>10</pesoTara></datosCarga><destino><cuit>20267565393</cuit><esDestinoCampo>"
               "true</esDestinoCampo><codProvincia>12</codProvincia><codLocalidad>14310</codLocalidad><planta>1938"
               "</planta></destino><destinatario><cuit>20267565393</cuit></destinatario><transporte>"
               "<cuitTransportista>20120372913</cuitTransportista><dominio>AA001SC</dominio><dominio>BB111CC"
               "</dominio><fechaHoraPartida>2021-11-29T23:14:28</fechaHoraPartida><kmRecorrer>500</kmRecorrer>"
               "<cuitChofer>20333333334</cuitChofer><cuitPagadorFlete>20267565393</cuitPagadorFlete>"
               "<mercaderiaFumigada>true</mercaderiaFumigada></transporte><observaciones>Notas del transporte"
               "</observaciones></solicitud>";
        QTest::newRow("origen planta, retiro del productor, sin acoplado")
            << 1
            << "<solicitud><cabecera><tipoCP>74</tipoCP><cuitSolicitante>20123456786</cuitSolicitante><sucursal>1"
               "</sucursal><nroOrden>1</nroOrden></cabecera><origen><operador><codProvincia>12</codProvincia>"
               "<codLocalidad>14310</codLocalidad><planta>1938</planta></operador></origen>"
               "<correspondeRetiroProductor>true</correspondeRetiroProductor><esSolicitanteCampo>false"
               "</esSolicitanteCampo><retiroProductor><cuitRemitenteComercialProductor>20222222223"
               "</cuitRemitenteComercialProductor></retiroProductor><datosCarga><codGrano>19</codGrano><cosecha>2526"
               "</cosecha><pesoBruto>30000</pesoBruto><pesoTara>12000</pesoTara></datosCarga><destino><cuit>"
               "30500000003</cuit><esDestinoCampo>false</esDestinoCampo><codProvincia>12</codProvincia>"
               "<codLocalidad>20001</codLocalidad></destino><destinatario><cuit>30500000003</cuit></destinatario>"
               "<transporte><cuitTransportista>20120372913</cuitTransportista><dominio>AB123CD</dominio>"
               "<fechaHoraPartida>2021-11-29T23:14:28</fechaHoraPartida><kmRecorrer>120</kmRecorrer><codigoTurno>"
               "T-15</codigoTurno><cuitChofer>20333333334</cuitChofer><tarifa>1250.50</tarifa><cuitPagadorFlete>"
               "20123456786</cuitPagadorFlete><cuitIntermediarioFlete>20444444445</cuitIntermediarioFlete>"
               "<mercaderiaFumigada>false</mercaderiaFumigada></transporte></solicitud>";
    }
    void pedidoAutorizar()
    {
        QFETCH(int, caso);
        QFETCH(QString, esperado);
        QCOMPARE(cuerpoSolicitud(caso == 0 ? solicitudCampo() : solicitudPlanta()), esperado);
    }

    // The envelope: the Req element in the service's namespace, auth with cuitRepresentada,
    // SOAPAction of the operation; the departure written in Argentine time whatever its zone.
    void sobreYFechas()
    {
        // The CUIT with dashes becomes cuitRepresentada without them; tipoCPE 74 is written
        // although only sucursal was set.
        Auth a = autenticacion(QStringLiteral("tk"), QStringLiteral("sg"), QStringLiteral("20-12345678-6"));
        ConsultarUltNroOrdenSolicitud s;
        s.sucursal = 221;
        QCOMPARE(QString::fromUtf8(xmlOperacion(QStringLiteral("ConsultarUltNroOrdenReq"), &a, &s)),
                 QStringLiteral("<ser:ConsultarUltNroOrdenReq xmlns:ser=\"https://serviciosjava.afip.gob.ar/wscpe/\">"
                                "<auth><token>tk</token><sign>sg</sign><cuitRepresentada>20123456786</cuitRepresentada>"
                                "</auth><solicitud><sucursal>221</sucursal><tipoCPE>74</tipoCPE></solicitud>"
                                "</ser:ConsultarUltNroOrdenReq>"));
        // A UTC value is written as the local wall time 23:14:28, with no offset and no fraction.
        QCOMPARE(textoFechaHora(partida().toUTC()), QStringLiteral("2021-11-29T23:14:28"));
        // A time with no zone is read as local time at -3 hours: 11:14:28 on the next day is
        // partida plus 12 hours.
        QCOMPARE(leerFechaHora(QStringLiteral("2021-11-30T11:14:28")), partida().addSecs(12 * 3600));
        // The fractional part must be dropped: QDateTime equality counts milliseconds, so keeping
        // .109 would fail this comparison.
        QCOMPARE(leerFechaHora(QStringLiteral("2021-11-29T23:14:28.109246")), partida());
        // A Z suffix is honoured: 02:14:28 UTC is 23:14:28 at -3 hours on the previous day.
        QCOMPARE(leerFechaHora(QStringLiteral("2021-11-30T02:14:28Z")), partida());
        // A day/month/year form is rejected as invalid rather than guessed.
        QVERIFY(!leerFechaHora(QStringLiteral("29/11/2021")).isValid());
    }

    void direcciones()
    {
        // The override is removed so the production address is the default; the homologation
        // variable switches the host and is unset afterwards so later tests see the default.
        qunsetenv("TOLVEX_AFIP_WSCPE");
        Config c(QStringLiteral(TOLVEX_BIN_DIR));
        QCOMPARE(direccionWSCPE(c).toString(), QStringLiteral("https://cpea-ws.afip.gob.ar/wscpe/services/soap"));
        qputenv("TOLVEX_AFIP_HOMOLOGACION", "1");
        QCOMPARE(direccionWSCPE(c).toString(), QStringLiteral("https://cpea-ws-qaext.afip.gob.ar/wscpe/services/soap"));
        qunsetenv("TOLVEX_AFIP_HOMOLOGACION");
    }

    // The recorded answer; errors absent, empty, one or many.
    void respuestas()
    {
        const QByteArray grabada =
            respuestaCPE(QStringLiteral("AutorizarCPEAutomotor"),
                         "<cabecera><tipoCartaPorte>74</tipoCartaPorte><sucursal>221</sucursal><nroOrden>53</nroOrden>"
                         "<nroCTG>10100006840</nroCTG><fechaEmision>2021-11-28T23:14:28</fechaEmision><estado>AC"
                         "</estado><fechaInicioEstado>2021-11-28T23:14:30</fechaInicioEstado><fechaVencimiento>"
                         "2021-11-30T11:14:28</fechaVencimiento><observaciones>Notas del transporte</observaciones>"
                         "</cabecera><origen><cuit>20267565393</cuit><codProvincia>12</codProvincia><codLocalidad>"
                         "14310</codLocalidad></origen><correspondeRetiroProductor>false</correspondeRetiroProductor>"
                         "<retiroProductor/><datosCarga><codGrano>23</codGrano><pesoBruto>110</pesoBruto><pesoTara>10"
                         "</pesoTara><cosecha>2021</cosecha></datosCarga><transporte><dominio>AA001SC</dominio>"
                         "<dominio>BB111CC</dominio><kmRecorrer>500</kmRecorrer><tarifaReferencia>539.6"
                         "</tarifaReferencia><mercaderiaFumigada>true</mercaderiaFumigada></transporte><pdf>"
                         "JVBERi0xLjUK</pdf><errores/><metadata><servidor>vivaldi</servidor><fechaHora>"
                         "2021-11-28T23:14:28</fechaHora></metadata>");
        // The empty retiroProductor and errores elements must read as absent or empty, not as
        // failures.
        const DetalleAutomotorRespuesta r = leerRespuesta<DetalleAutomotorRespuesta>(cuerpo(grabada));
        QVERIFY(r.cabecera);
        QCOMPARE(r.cabecera->nroCTG, 10100006840LL);
        QCOMPARE(r.cabecera->estado, QStringLiteral("AC"));
        // fechaVencimiento has no zone, so 11:14:28 is read at -3 hours, giving partida plus 12
        // hours.
        QCOMPARE(r.cabecera->fechaVencimiento, partida().addSecs(12 * 3600));
        QCOMPARE(r.origen.codProvincia, 12);
        QCOMPARE(r.datosCarga.cosecha, 2021);
        QCOMPARE(r.transporte.dominio, (QStringList{QStringLiteral("AA001SC"), QStringLiteral("BB111CC")}));
        QCOMPARE(r.transporte.tarifaReferencia.value_or(0), 539.6);
        // The pdf element is base64 and is compared after decoding.
        QCOMPARE(r.pdf, QByteArray("%PDF-1.5\n"));
        QVERIFY(r.errores.isEmpty());

        const auto errores = [](const QByteArray &e) {
            return leerRespuesta<UltNroOrdenRespuesta>(cuerpo(respuestaCPE(QStringLiteral("X"), e))).errores;
        };
        // An answer without any errores element yields an empty list.
        QVERIFY(errores("<nroOrden>0</nroOrden>").isEmpty());
        const QList<ErrorCPE> uno = errores("<errores><error><codigo>2002</codigo><descripcion>No es posible guardar "
                                            "la solicitud si posee cartas de porte vencidas.</descripcion></error>"
                                            "</errores>");
        QCOMPARE(uno.size(), 1);
        // The message puts a heading, CRLF, then one "codigo: descripcion" line per error.
        QCOMPARE(RechazoCPE(uno).message(), QStringLiteral("La AFIP rechazó el pedido:\r\n2002: No es posible guardar "
                                                           "la solicitud si posee cartas de porte vencidas."));
        QCOMPARE(errores("<errores><error><codigo>1</codigo><descripcion>a</descripcion></error><error><codigo>2"
                         "</codigo><descripcion>b</descripcion></error></errores>")
                     .size(),
                 2);
        // A non-numeric nroOrden throws instead of reading as zero.
        QVERIFY_THROWS_EXCEPTION(Error, leerRespuesta<UltNroOrdenRespuesta>(
                                            cuerpo(respuestaCPE(QStringLiteral("X"), "<nroOrden>cinco</nroOrden>"))));
    }

    void numeros()
    {
        // The branch is padded to five digits and the order to eight.
        QCOMPARE(numeroCPE(221, 53), QStringLiteral("00221-00000053"));
        int s = 0;
        qint64 n = 0;
        QVERIFY(leerNumeroCPE(QStringLiteral("00001-00000001"), s, n));
        QCOMPARE(s, 1);
        QCOMPARE(n, 1);
        // Unpadded parts are accepted; an order of zero, a six-digit branch and a missing dash are
        // rejected.
        QVERIFY(leerNumeroCPE(QStringLiteral("221-53"), s, n));
        QVERIFY(!leerNumeroCPE(QStringLiteral("00001-00000000"), s, n));
        QVERIFY(!leerNumeroCPE(QStringLiteral("000001-1"), s, n));
        QVERIFY(!leerNumeroCPE(QStringLiteral("1 2"), s, n));
    }

    // Next number, authorisation stored with its PDF byte for byte, the wscpe ticket kept apart.
    void autorizarYGuardar()
    {
        // The holder's CTG ticket stays as it is.
        const QString ini = env->ctx.folders.temp + QStringLiteral("tra.ini");
        // A ticket for the CTG service is stored first under the plain key, to show that the wscpe
        // ticket goes under its own key and leaves this one as it was.
        guardarTraIni(ini, claveTra(kCuit),
                      TraEntry{QStringLiteral("ctgtok"), QStringLiteral("ctgsig"), kCuit, QDateTime::currentDateTime(),
                               QDateTime()});
        // The server's last order for branch 1 is 52, so the test authorises 53.
        agencia.ultimo[1] = 52;
        GestorCPE g = gestor();
        QCOMPARE(g.sucursal(), 1);
        QCOMPARE(g.ultimoNroOrden(1), 52LL);
        AutorizarAutomotorSolicitud s = solicitudPlanta();
        s.cabecera.nroOrden = 53;
        ReferenciasCPE refs;
        refs.cosecha = QStringLiteral("2025/2026");
        const qint64 id = g.autorizar(s, refs);
        // One ticket serves both calls, the order query and the authorisation: a single ticket
        // request, and the same token twice.
        QCOMPARE(agencia.tickets, 1);
        QCOMPARE(agencia.tokens, (QStringList{QStringLiteral("TOKEN1"), QStringLiteral("TOKEN1")}));

        const FilaCPE f = g.fila(id);
        QCOMPARE(f.numero(), QStringLiteral("00001-00000053"));
        QCOMPARE(f.ctg, QStringLiteral("10200006231"));
        QCOMPARE(f.estado, QStringLiteral("AC"));
        QCOMPARE(f.vencimiento, partida().addSecs(12 * 3600));
        QCOMPARE(g.pdf(id), agencia.pdf);
        // Column checks: origin plant 1938, a NULL destination plant, an empty trailer, the payer
        // and producer CUITs stored with dashes, and the requested harvest text.
        const Rows r = env->db().query(QStringLiteral("SELECT CPEProcedenciaPlanta, CPELugarDestinoPlanta, CPECamion, "
                                                      "CPEAcoplado, CPEPagadorFleteCUIT, CPEProductorCUIT, CPEPedido, "
                                                      "CPERespuesta, CPECosecha FROM CPE"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.rows[0][0].toInt(), 1938);
        QVERIFY(r.rows[0][1].isNull());
        QCOMPARE(r.rows[0][2].toString(), QStringLiteral("AB123CD"));
        QCOMPARE(r.rows[0][3].toString(), QString());
        QCOMPARE(r.rows[0][4].toString(), QStringLiteral("20-12345678-6"));
        QCOMPARE(r.rows[0][5].toString(), QStringLiteral("20-22222222-3"));
        const QString pedido = r.rows[0][6].toString();
        QVERIFY(pedido.contains(QLatin1String("<nroOrden>53</nroOrden>")));
        // The stored request keeps the order number but neither the token nor the sign.
        QVERIFY(!pedido.contains(QLatin1String("TOKEN1")) && !pedido.contains(QLatin1String("SIGN1")));
        QVERIFY(r.rows[0][7].toString().contains(QLatin1String("<nroCTG>10200006231</nroCTG>")));
        QCOMPARE(r.rows[0][8].toString(), QStringLiteral("2025/2026"));
        // The authorisation itself writes the first event, with state AC.
        QCOMPARE(valor(QStringLiteral("SELECT CPEEventoEstado FROM CPEEventos WHERE CPEEventoCPEID=?"), {id}),
                 QVariant(QStringLiteral("AC")));

        TraEntry ctg, cpe;
        QVERIFY(leerTraIni(ini, claveTra(kCuit), ctg));
        QCOMPARE(ctg.token, QStringLiteral("ctgtok"));
        // The wscpe ticket is stored in its own ini group, named by the CUIT followed by the
        // service name.
        QVERIFY(leerTraIni(ini, claveTra(kCuit, QStringLiteral("wscpe")), cpe));
        QCOMPARE(cpe.token, QStringLiteral("TOKEN1"));
        QSettings leido(ini, QSettings::IniFormat);
        QVERIFY(leido.childGroups().contains(QStringLiteral("CUIT 20123456786 wscpe")));
    }

    // The agency's refusal shown as it wrote it; a schema fault in plain words; nothing stored.
    void rechazos()
    {
        GestorCPE g = gestor();
        // The server answers every authorisation with this error code and text.
        agencia.errorCodigo = QStringLiteral("2002");
        agencia.errorDescripcion =
            QStringLiteral("No es posible guardar la solicitud si posee cartas de porte vencidas.");
        try {
            g.autorizar(solicitudPlanta(), {});
            QFAIL("sin rechazo");
        } catch (const RechazoCPE &e) {
            QCOMPARE(e.message(), QStringLiteral("La AFIP rechazó el pedido:\r\n2002: No es posible guardar la "
                                                 "solicitud si posee cartas de porte vencidas."));
        }
        // With no dominio the request breaks the service's schema; the manager must report it as a
        // format fault in plain words, not as a refusal by the agency.
        AutorizarAutomotorSolicitud sinDominio = solicitudPlanta();
        sinDominio.transporte.dominio.clear();
        try {
            g.autorizar(sinDominio, {});
            QFAIL("sin falla");
        } catch (const RechazoCPE &) {
            QFAIL("una falla de esquema no es un rechazo de la AFIP");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("La AFIP rechazó el pedido porque no respeta el formato "
                                                           "del servicio de Carta de Porte Electrónica")),
                     qPrintable(e.message()));
            QVERIFY(e.message().contains(QLatin1String("Error en la validacion del esquema XML")));
        }
        // Neither failure leaves a CPE row or an event.
        QCOMPARE(filas("CPE"), 0);
        QCOMPARE(filas("CPEEventos"), 0);
    }

    // An expired ticket is dropped, obtained again once and the call repeated.
    void ticketVencido()
    {
        GestorCPE g = gestor();
        agencia.ultimo[1] = 7;
        // The server rejects the first token as expired; the manager drops it, asks for a new
        // ticket once, and repeats the query, so two tickets were issued and TOKEN2 is what is
        // cached.
        agencia.vencerToken = true;
        QCOMPARE(g.ultimoNroOrden(1), 7LL);
        QCOMPARE(agencia.tickets, 2);
        QCOMPARE(agencia.tokens, (QStringList{QStringLiteral("TOKEN1"), QStringLiteral("TOKEN2")}));
        TraEntry e;
        QVERIFY(
            leerTraIni(env->ctx.folders.temp + QStringLiteral("tra.ini"), claveTra(kCuit, QStringLiteral("wscpe")), e));
        QCOMPARE(e.token, QStringLiteral("TOKEN2"));
    }

    // An authorisation whose answer never came is not sent again: the number is asked for first.
    void sinRespuesta()
    {
        GestorCPE g = gestor();
        // The authorisation gets no answer; instead of resending, the manager looks the number up
        // and stores the CPE the server holds, with its state, CTG and PDF.
        agencia.callarAutorizar = true;
        const qint64 id = g.autorizar(solicitudCampo(), {});
        QCOMPARE(agencia.operaciones,
                 (QStringList{QStringLiteral("AutorizarCPEAutomotorReq"), QStringLiteral("ConsultarCPEAutomotorReq")}));
        QCOMPARE(g.fila(id).estado, QStringLiteral("AC"));
        QCOMPARE(g.fila(id).ctg, QStringLiteral("10100006840"));
        QCOMPARE(g.pdf(id), agencia.pdf);

        // Neither answers: kept without state, then the agency says it never had it.
        agencia.operaciones.clear();
        // Both the authorisation and the lookup go unanswered: the error says the CPE stayed
        // pending, and a row with an empty state is kept.
        agencia.callarTodo = true;
        AutorizarAutomotorSolicitud s = solicitudCampo();
        s.cabecera.nroOrden = 54;
        try {
            g.autorizar(s, {});
            QFAIL("sin error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Quedó pendiente. No la emita de nuevo.")),
                     qPrintable(e.message()));
        }
        QCOMPARE(agencia.operaciones,
                 (QStringList{QStringLiteral("AutorizarCPEAutomotorReq"), QStringLiteral("ConsultarCPEAutomotorReq")}));
        const qint64 pendiente = g.buscar(221, 54);
        QVERIFY(pendiente > 0);
        QCOMPARE(g.fila(pendiente).estado, QString());
        QCOMPARE(g.pendientes().size(), 1);
        agencia.callarTodo = false;
        // Once the server answers, it has no such CPE: actualizar throws a refusal, the row
        // becomes NA and the send record "No otorgado", and nothing stays pending.
        QVERIFY_THROWS_EXCEPTION(RechazoCPE, g.actualizar(pendiente));
        QCOMPARE(g.fila(pendiente).estado, QStringLiteral("NA"));
        QCOMPARE(valor(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia WHERE EnvioNroOrden=54")).toString(),
                 QStringLiteral("No otorgado"));
        QVERIFY(g.pendientes().isEmpty());
    }

    // Every failure after the request may have left: one request, one pending record, the number
    // looked up at the agency, and what it holds stored; never a second authorisation.
    void resultadoIncierto_data()
    {
        // falla selects how the server or database fails after the request leaves; motivo is a
        // part of the error message, checked only for the rows that leave the CPE pending.
        QTest::addColumn<QString>("falla");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("504 sin falla SOAP") << "504"
                                            << "El servidor 127.0.0.1 respondió con el error HTTP 504.";
        QTest::newRow("200 cortada") << "cortada"
                                     << "llegó incompleta";
        QTest::newRow("conexión reiniciada") << "reset"
                                             << "127.0.0.1";
        QTest::newRow("respuesta de otra CPE")
            << "otra"
            << "La respuesta de la AFIP es para la Carta de Porte Electrónica 00221-00000058 (CTG 10100006845) y no "
               "para la 00221-00000053 pedida: no se guardó nada de ella.";
        QTest::newRow("tipo inválido") << "tipo"
                                       << "nroOrden";
        QTest::newRow("falla del libro tras el sí") << "libro"
                                                    << "La AFIP autorizó la Carta de Porte Electrónica 00221-00000053 "
                                                       "pero no se pudo guardar su respuesta:\r\ndisco lleno";
        QTest::newRow("la consulta también falla") << "consulta"
                                                   << "respondió con el error HTTP 504.";
    }
    void resultadoIncierto()
    {
        QFETCH(QString, falla);
        QFETCH(QString, motivo);
        GestorCPE g = gestor();
        // Only a store failure after the grant, or a lookup that fails too, leaves the CPE
        // pending; in the other rows the lookup settles it.
        const bool queda = falla == QLatin1String("libro") || falla == QLatin1String("consulta");
        if (falla == QLatin1String("libro"))
            env->db().exec(QStringLiteral("CREATE TEMP TRIGGER falla BEFORE UPDATE OF CPEEstado ON CPE BEGIN "
                                          "SELECT RAISE(ABORT, 'disco lleno'); END"));
        // For "libro" the server answers normally; the failure is in the database.
        agencia.fallaEscritura = falla == QLatin1String("libro") ? QString() : falla;
        if (falla == QLatin1String("consulta")) {
            agencia.fallaEscritura = QStringLiteral("504");
            agencia.rechazarConsultas = true;
        }
        qint64 id = -1;
        QString mensaje;
        try {
            id = g.autorizar(solicitudCampo(), {});
        } catch (const Error &e) {
            mensaje = e.message();
        }
        const QStringList unaYConsulta{QStringLiteral("AutorizarCPEAutomotorReq"),
                                       QStringLiteral("ConsultarCPEAutomotorReq")};
        // In every row: one authorisation and one lookup, never a second authorisation.
        QCOMPARE(agencia.operaciones, unaYConsulta);
        // One send record per attempt, referenced by the formatted branch and order.
        QCOMPARE(filas("EnviosAgencia"), 1);
        QCOMPARE(valor(QStringLiteral("SELECT EnvioReferencia FROM EnviosAgencia")).toString(),
                 QStringLiteral("00221-00000053"));
        if (!queda) {
            // The look-up found it: stored as the agency holds it, the record settled.
            QVERIFY2(mensaje.isEmpty(), qPrintable(mensaje));
            QCOMPARE(g.fila(id).estado, QStringLiteral("AC"));
            QCOMPARE(g.fila(id).ctg, QStringLiteral("10100006840"));
            QCOMPARE(valor(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(),
                     QStringLiteral("Hecho"));
            QCOMPARE(filas("CPE"), 1);
            return;
        }
        QVERIFY2(mensaje.contains(motivo), qPrintable(mensaje));
        QVERIFY2(mensaje.contains(QStringLiteral("No se sabe si la AFIP autorizó la Carta de Porte Electrónica "
                                                 "00221-00000053")),
                 qPrintable(mensaje));
        // The pending message names both ways to resolve it: the list's button and the command
        // line with the holder's CUIT and the number.
        QVERIFY2(mensaje.contains(QStringLiteral("Quedó pendiente. No la emita de nuevo.\r\nResuélvala desde la lista "
                                                 "de Cartas de Porte Electrónicas (botón \"Resolver pendientes\") o "
                                                 "con \"tolvex cpe resolver --titular 20123456786 "
                                                 "00221-00000053\".")),
                 qPrintable(mensaje));
        QCOMPARE(g.pendientes().size(), 1);
        QCOMPARE(g.pendientes()[0].estado, QStringLiteral("Pendiente"));

        // No second CPE for the branch while it is pending: refused before anything is sent.
        AutorizarAutomotorSolicitud otra = solicitudCampo();
        otra.cabecera.nroOrden = 54;
        try {
            g.autorizar(otra, {});
            QFAIL("sin error");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("No se puede emitir otra Carta de Porte Electrónica de la sucursal 221: la "
                                    "00221-00000053 quedó pendiente y no se sabe si la AFIP la autorizó.\r\n"
                                    "Resuélvala desde la lista de Cartas de Porte Electrónicas (botón \"Resolver "
                                    "pendientes\") o con \"tolvex cpe resolver --titular 20123456786 "
                                    "00221-00000053\"."));
        }
        QCOMPARE(agencia.operaciones, unaYConsulta);

        // Resolved by asking the agency once the obstacle is gone.
        env->db().exec(QStringLiteral("DROP TRIGGER IF EXISTS falla"));
        agencia.rechazarConsultas = false;
        QCOMPARE(g.resolver(221, 53),
                 QStringLiteral("La Carta de Porte Electrónica 00221-00000053 está en la AFIP: Activa, CTG "
                                "10100006840. Quedó guardada."));
        QCOMPARE(agencia.operaciones, unaYConsulta + QStringList{QStringLiteral("ConsultarCPEAutomotorReq")});
        QCOMPARE(agencia.operaciones.count(QStringLiteral("AutorizarCPEAutomotorReq")), 1);
        QCOMPARE(g.fila(g.buscar(221, 53)).estado, QStringLiteral("AC"));
        QCOMPARE(valor(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(), QStringLiteral("Hecho"));
        QVERIFY(g.pendientes().isEmpty());
        QCOMPARE(filas("CPE"), 1);
        // Resolving again throws, since nothing is pending for that number.
        QVERIFY_THROWS_EXCEPTION(Error, g.resolver(221, 53));
    }

    // Only the agency's own "not found" says it was not granted; nothing reaching it may be retried.
    void noOtorgadaYNoEnviada()
    {
        GestorCPE g = gestor();
        // "perdida" gives a 504 and a lookup that finds nothing: only that not-found answer lets
        // the manager call it not granted, store NA, and say it may be issued again.
        agencia.fallaEscritura = QStringLiteral("perdida");
        try {
            g.autorizar(solicitudCampo(), {});
            QFAIL("sin error");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("El servidor 127.0.0.1 respondió con el error HTTP 504.\r\nLa AFIP no "
                                                 "tiene la Carta de Porte Electrónica 00221-00000053: no fue "
                                                 "autorizada. Puede emitirla nuevamente."));
        }
        QCOMPARE(valor(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(),
                 QStringLiteral("No otorgado"));
        QCOMPARE(g.fila(g.buscar(221, 53)).estado, QStringLiteral("NA"));

        // A connection refused: nothing left this machine; the record says so and nothing is pending.
        qputenv("TOLVEX_AFIP_WSCPE", "https://127.0.0.1:1/wscpe/services/soap");
        GestorCPE h = gestor();
        agencia.operaciones.clear();
        AutorizarAutomotorSolicitud s = solicitudCampo();
        s.cabecera.nroOrden = 54;
        try {
            h.autorizar(s, {});
            QFAIL("sin error");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("No es posible conectarse con 127.0.0.1. Revise su "
                                                           "conexión a Internet.")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(QStringLiteral("El pedido no llegó a la AFIP: la Carta de Porte "
                                                         "Electrónica 00221-00000054 no fue autorizada y puede "
                                                         "emitirla nuevamente.")),
                     qPrintable(e.message()));
        }
        QVERIFY(agencia.operaciones.isEmpty());
        QCOMPARE(valor(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia WHERE EnvioNroOrden=54")).toString(),
                 QStringLiteral("No enviado"));
        QCOMPARE(h.buscar(221, 54), -1LL);
        QVERIFY(h.pendientes().isEmpty());
        // With the address pointing at the server again, the same order 54 is authorised, so a "No
        // enviado" record does not block it.
        agencia.apuntar();
        QVERIFY(gestor().autorizar(s, {}) > 0);
    }

    // A state change answered badly is looked up, never sent again; an answer for another CPE
    // stores nothing of it.
    void cambioIncierto_data()
    {
        QTest::addColumn<QString>("falla");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("504") << "504"
                             << "El servidor 127.0.0.1 respondió con el error HTTP 504.";
        QTest::newRow("cortada") << "cortada"
                                 << "llegó incompleta";
        QTest::newRow("reset") << "reset"
                               << "127.0.0.1";
        // The other CPE's number and CTG, and the ones asked for, are both quoted; nothing from
        // the foreign answer may be stored.
        QTest::newRow("otra CPE") << "otra"
                                  << "La respuesta de la AFIP es para la Carta de Porte Electrónica 00001-00000006 "
                                     "(CTG 10200006236) y no para la 00001-00000001 (CTG 10200006231) pedida: no se "
                                     "guardó nada de ella.";
    }
    void cambioIncierto()
    {
        QFETCH(QString, falla);
        QFETCH(QString, motivo);
        GestorCPE g = gestor();
        // solicitudPlanta is branch 1 order 1, so the cancellation concerns 00001-00000001.
        const qint64 id = g.autorizar(solicitudPlanta(), {});
        agencia.operaciones.clear();
        agencia.fallaEscritura = falla;
        try {
            // The cancellation's answer fails; the manager looks the CPE up instead of resending,
            // stores the state the agency reports (AN), and marks the send record "Consultado";
            // the error message ends with that state.
            g.anular(id);
            QFAIL("sin error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(motivo), qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(QStringLiteral("\r\nSegún la AFIP la Carta de Porte Electrónica "
                                                         "00001-00000001 está ahora Anulada.")),
                     qPrintable(e.message()));
        }
        QCOMPARE(agencia.operaciones,
                 (QStringList{QStringLiteral("AnularCPEReq"), QStringLiteral("ConsultarCPEAutomotorReq")}));
        QCOMPARE(g.fila(id).estado, QStringLiteral("AN"));
        QCOMPARE(g.fila(id).ctg, QStringLiteral("10200006231"));
        QCOMPARE(
            valor(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia WHERE EnvioOperacion='anularCPE'")).toString(),
            QStringLiteral("Consultado"));
        QVERIFY(g.pendientes().isEmpty());
    }

    // A pending change blocks every other write of that CPE until it is resolved.
    void cambioPendiente()
    {
        GestorCPE g = gestor();
        const qint64 id = g.autorizar(solicitudPlanta(), {});
        agencia.operaciones.clear();
        // The confirmation fails and so does the lookup, leaving the change pending.
        agencia.fallaEscritura = QStringLiteral("504");
        agencia.rechazarConsultas = true;
        try {
            g.confirmarArribo(id);
            QFAIL("sin error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Quedó pendiente: no la repita.")), qPrintable(e.message()));
        }
        QCOMPARE(g.pendientes().size(), 1);
        try {
            // Any other write on the same CPE is refused locally while the change is pending,
            // naming the pending operation; no cancellation is sent.
            g.anular(id);
            QFAIL("sin error");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("La Carta de Porte Electrónica 00001-00000001 tiene una "
                                                           "operación pendiente (confirmarArriboCPE)")),
                     qPrintable(e.message()));
        }
        QCOMPARE(agencia.operaciones.count(QStringLiteral("ConfirmarArriboCPEReq")), 1);
        QVERIFY(!agencia.operaciones.contains(QStringLiteral("AnularCPEReq")));
        agencia.rechazarConsultas = false;
        // With lookups answered, resolver finds the arrival confirmed and stores CF.
        QVERIFY(g.resolver(1, 1).contains(QStringLiteral("Activa con confirmación de arribo")));
        QCOMPARE(g.fila(id).estado, QStringLiteral("CF"));
        QVERIFY(g.pendientes().isEmpty());
    }

    void cambiosDeEstado_data()
    {
        QTest::addColumn<QStringList>("pasos");
        QTest::addColumn<QStringList>("estados");
        // Each row is a sequence of steps and the state expected after each; the contingency rows
        // go to CO and back to AC.
        QTest::newRow("anular") << QStringList{"anular"} << QStringList{"AN"};
        QTest::newRow("arribo") << QStringList{"arribo"} << QStringList{"CF"};
        QTest::newRow("descarga y confirmación") << QStringList{"descargado", "confirmar"} << QStringList{"DD", "CN"};
        QTest::newRow("contingencia") << QStringList{"contingencia", "cerrar"} << QStringList{"CO", "AC"};
    }
    void cambiosDeEstado()
    {
        QFETCH(QStringList, pasos);
        QFETCH(QStringList, estados);
        GestorCPE g = gestor();
        const qint64 id = g.autorizar(solicitudPlanta(), {});
        QString anterior = QStringLiteral("AC");
        for (int i = 0; i < pasos.size(); ++i) {
            const QString &p = pasos[i];
            if (p == QLatin1String("anular"))
                g.anular(id);
            else if (p == QLatin1String("arribo"))
                g.confirmarArribo(id);
            else if (p == QLatin1String("descargado"))
                g.descargadoDestino(id);
            else if (p == QLatin1String("confirmar"))
                g.confirmacionDefinitiva(id, 29950, 11990);
            else if (p == QLatin1String("contingencia"))
                g.informarContingencia(id, QStringLiteral("F"), QStringLiteral("Corte de ruta"));
            else
                g.cerrarContingencia(id, QStringLiteral("A"));
            QCOMPARE(g.fila(id).estado, estados[i]);
            // The newest event must record the move from the previous state to the new one; the
            // first previous state is AC from the authorisation.
            const Rows ev =
                env->db().query(QStringLiteral("SELECT CPEEventoEstadoAnterior, CPEEventoEstado FROM "
                                               "CPEEventos WHERE CPEEventoCPEID=? ORDER BY CPEEventoID DESC "
                                               "LIMIT 1"),
                                {id});
            QCOMPARE(ev.rows[0][0].toString(), anterior);
            QCOMPARE(ev.rows[0][1].toString(), estados[i]);
            anterior = estados[i];
        }
        // One event per step plus the authorisation's event.
        QCOMPARE(filas("CPEEventos"), pasos.size() + 1);
        if (pasos.contains(QStringLiteral("confirmar")))
            QCOMPARE(valor(QStringLiteral("SELECT CPEBrutoDescarga || '/' || CPETaraDescarga FROM CPE")),
                     QVariant(QStringLiteral("29950/11990")));
        // The recorded cancellation has no PDF: the authorisation's stays.
        QCOMPARE(g.pdf(id), agencia.pdf);

        // A change the state does not allow: the agency's words, state and events unchanged.
        try {
            // For rows ending in AC the arrival is allowed and nothing is checked; the other rows
            // must get the agency's refusal 2034, with state and event count unchanged.
            g.confirmarArribo(id);
            if (estados.last() != QLatin1String("AC"))
                QFAIL("sin rechazo");
        } catch (const RechazoCPE &e) {
            QCOMPARE(e.message(), QStringLiteral("La AFIP rechazó el pedido:\r\n2034: La transición desde el estado ") +
                                      estados.last() + QStringLiteral(" hacia el estado CF es inválida"));
            QCOMPARE(g.fila(id).estado, estados.last());
            QCOMPARE(filas("CPEEventos"), pasos.size() + 1);
        }
    }

    // A query for a CPE the program did not have keeps it; the state is refreshed later.
    void consultarYActualizar()
    {
        // The server holds a CPE the local store lacks, with an emission and state start of now.
        WscpePrueba::Cpe c;
        c.sucursal = 3;
        c.nroOrden = 9;
        c.ctg = 10100009999;
        c.estado = QStringLiteral("AC");
        c.emision = c.inicioEstado = QDateTime::currentDateTimeUtc();
        c.partida = partida();
        c.bruto = 100;
        c.tara = 10;
        c.dominios = {QStringLiteral("AA001SC")};
        agencia.cpes.insert({3, 9}, c);
        GestorCPE g = gestor();
        // The CTG query stores it, and the query by branch and order returns the same row instead
        // of a second one.
        const qint64 id = g.consultarCTG(10100009999);
        QCOMPARE(g.fila(id).numero(), QStringLiteral("00003-00000009"));
        QCOMPARE(g.consultar(3, 9), id);
        // Only the server's state changes; actualizar copies it into the stored row.
        agencia.cpes[{3, 9}].estado = QStringLiteral("CN");
        g.actualizar(id);
        QCOMPARE(g.fila(id).estado, QStringLiteral("CN"));
        QCOMPARE(filas("CPE"), 1);
        QCOMPARE(g.listar(QStringLiteral("CN")).size(), 1);
        QCOMPARE(g.listar(QStringLiteral("AC")).size(), 0);
        // A number the server does not hold is reported as the agency's refusal.
        QVERIFY_THROWS_EXCEPTION(RechazoCPE, g.consultar(3, 10));
    }

    // Catalogue and the three-day window of the destination query.
    void catalogos()
    {
        GestorCPE g = gestor();
        // conTicket runs the call with a ticket obtained or taken from cache; the server's
        // catalogue has two provinces.
        const ProvinciasRespuesta p = g.conTicket([](CpePortType &c) { return c.consultarProvincias(); });
        QCOMPARE(p.provincia.size(), 2);
        QCOMPARE(p.provincia[1].descripcion, QStringLiteral("SANTA FE"));
        ConsultarCPEPorDestinoSolicitud s;
        s.planta = 1938;
        s.fechaPartidaDesde = QDate(2026, 1, 1);
        s.fechaPartidaHasta = QDate(2026, 1, 5);
        agencia.operaciones.clear();
        agencia.cuerpos.clear();
        // The requested span of five days is rejected before sending: no operation reaches the
        // server.
        QVERIFY_THROWS_EXCEPTION(Error, g.cliente().consultarCPEPorDestino(s));
        QVERIFY(agencia.operaciones.isEmpty());
        // dummy answers without a ticket; its envelope is then inspected for an empty Body.
        QCOMPARE(g.cliente().dummy().appserver, QStringLiteral("Ok"));
        // dummy's request message has no parts: the Body goes empty.
        XmlNodo sobre;
        QVERIFY(leerXml(agencia.ultimo_pedido(QStringLiteral("dummy")), sobre));
        QVERIFY(sobre.hijo(u"Body") && sobre.hijo(u"Body")->hijos.isEmpty());
    }
};

QTEST_MAIN(TestCPE)
#include "test_cpe.moc"
