// Access tickets: the ticket request, its CMS signature (checked with the openssl tool), the agency's
// time, loginCms against a local HTTPS server playing WSAA, the memory cache and tra.ini.
#include "afip/sntp.h"
#include "afip/soap.h"
#include "afip/tra.h"
#include "afip/tracache.h"
#include "afip/wsaa.h"
#include "support/agenciaprueba.h"
#include "support/firmaprueba.h"
#include "support/testenv.h"
#include "support/tlstestserver.h"
#include "version.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

const QString kCuit = QStringLiteral("20123456786");
const QString kSource = QStringLiteral("serialNumber=CUIT 20123456786, CN=agrouno, O=Agro Uno SA, C=AR");
const QString kMsgCuit =
    QStringLiteral("La firma digital no corresponde al CUIT de la empresa. Debe generarla nuevamente "
                   "siguiendo las instrucciones del manual del usuario, sección 5.5");
const QString kMsgHora = QStringLiteral("No es posible obtener la hora del servidor de la AFIP.\r\n"
                                        "El sistema utilizará la hora local del equipo.");
const QString kMsgExpirado =
    QStringLiteral("Certificado expirado. Deberá renovarlo en AFIP segun las instrucciones de la "
                   "sección 6 del manual de usuario de Tolvex");
const QString kMsgAlias =
    QStringLiteral("Está faltando asociar el Alias con el web service de CTG en AFIP, consulte la "
                   "sección 6 del manual de usuario de Tolvex");

QString traIni(TestEnv &env) { return env.ctx.folders.temp + QStringLiteral("tra.ini"); }

// The base64 CMS sent as in0.
QByteArray in0(const QByteArray &body)
{
    XmlNodo env;
    if (!leerXml(body, env))
        return {};
    const XmlNodo *n = env.buscar(u"in0");
    return n ? n->texto.toLatin1() : QByteArray();
}

} // namespace

class TestWsaa : public QObject
{
    Q_OBJECT

    FirmaPrueba firma;
    TlsTestServer server;
    SntpPrueba sntp;
    QDateTime generacion, expiracion;

    // Points the agency's addresses at the local servers.
    void apuntar()
    {
        qputenv("TOLVEX_AFIP_WSAA", ("https://" + server.hostPort() + "/ws/services/LoginCms").toUtf8());
        qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
        qputenv("TOLVEX_AFIP_SNTP", sntp.hostPort().toUtf8());
        qputenv("TOLVEX_AFIP_SNTPTIMEOUT", "400");
    }
    void responderTicket(const QString &token = QStringLiteral("PD94bWwgdG9rZW4="),
                         const QString &sign = QStringLiteral("c2lnbmF0dXJl+/="))
    {
        server.answer(200, respuestaLoginCms(token, sign, generacion, expiracion), "text/xml; charset=utf-8");
    }
    // The content of the signed request, verified by the openssl tool against the holder's chain.
    QByteArray contenidoVerificado(const QByteArray &cmsBody)
    {
        QFile f(firma.dir() + QStringLiteral("/enviado.cms"));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("-----BEGIN CMS-----\n" + QByteArray(cmsBody).replace("\r\n", "\n") + "-----END CMS-----\n");
        f.close();
        QByteArray out;
        if (firma.openssl({"cms", "-verify", "-inform", "PEM", "-in", "enviado.cms", "-CAfile", "ca.crt", "-purpose",
                           "any", "-out", "contenido.xml"},
                          &out) != 0) {
            qWarning() << out;
            return {};
        }
        QFile c(firma.dir() + QStringLiteral("/contenido.xml"));
        return c.open(QIODevice::ReadOnly) ? c.readAll() : QByteArray();
    }

  private slots:
    void initTestCase()
    {
        QVERIFY2(firma.ok(), qPrintable(firma.error));
        QVERIFY(server.listen());
        generacion = QDateTime::currentDateTimeUtc().addSecs(-60);
        expiracion = generacion.addSecs(12 * 3600);
    }
    void init()
    {
        apuntar();
        server.requests.clear();
        sntp.hora = QDateTime();
        sntp.horaAjena = QDateTime();
        responderTicket();
    }

    void identidad_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("serial");
        QTest::newRow("comma form as openssl 3 prints") << firma.texto << kSource << "CUIT 20123456786";
        QTest::newRow("slash form") << firma.textoBarras() << kSource << "CUIT 20123456786";
        QTest::newRow("escaped comma in the name")
            << "subject=C = AR, O = Agro\\, Uno, CN = x, serialNumber = CUIT 20123456786\n"
            << "serialNumber=CUIT 20123456786, CN=x, O=Agro, Uno, C=AR"
            << "CUIT 20123456786";
        QTest::newRow("no subject line") << "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"
                                         << ""
                                         << "";
    }
    void identidad()
    {
        QFETCH(QString, texto);
        QFETCH(QString, source);
        QFETCH(QString, serial);
        const IdentidadFirma id = leerIdentidadFirma(texto);
        QCOMPARE(id.source, source);
        QCOMPARE(id.serial, serial);
    }

    // The request is written line by line in Argentine time, whatever the machine's zone.
    void lineasDelPedido_data()
    {
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<QString>("generacion");
        QTest::addColumn<QString>("expiracion");
        QTest::newRow("a few minutes after midnight")
            << QDateTime(QDate(2024, 5, 10), QTime(3, 2, 0), Qt::UTC) << "2024-05-09T23:57:00-03:00"
            << "2024-05-10T00:12:00-03:00";
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 12, 31), QTime(18, 30, 15), Qt::UTC)
                                   << "2024-12-31T15:25:15-03:00"
                                   << "2024-12-31T15:40:15-03:00";
        QTest::newRow("given with another offset")
            << QDateTime(QDate(2024, 1, 1), QTime(1, 0, 0), Qt::OffsetFromUTC, 3600) << "2023-12-31T20:55:00-03:00"
            << "2023-12-31T21:10:00-03:00";
    }
    void lineasDelPedido()
    {
        QFETCH(QDateTime, t);
        QFETCH(QString, generacion);
        QFETCH(QString, expiracion);
        const QStringList esperado = {
            R"(<?xml version="1.0" encoding="UTF-8"?>)",
            R"(<loginTicketRequest version="1.0">)",
            " <header>",
            "  <source>" + kSource + "</source>",
            "  <destination>CN=wsaa, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239</destination>",
            "  <uniqueId>4711</uniqueId>",
            "  <generationTime>" + generacion + "</generationTime>",
            "  <expirationTime>" + expiracion + "</expirationTime>",
            " </header>",
            " <service>wsctg</service>",
            "</loginTicketRequest>",
        };
        QCOMPARE(lineasTRA(kSource, 4711, t), esperado);
        QCOMPARE(textoTRA(esperado), (esperado.join("\r\n") + "\r\n").toUtf8());
        // Homologación names its own WSAA (a production destination there is xml.destination.invalid).
        QStringList homo = esperado;
        homo[4] = "  <destination>CN=wsaahomo, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239</destination>";
        QCOMPARE(lineasTRA(kSource, 4711, t, QStringLiteral("wsctg"), true), homo);
    }

    void armaduraCMS_data()
    {
        QTest::addColumn<QByteArray>("pem");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::newRow("armoured") << QByteArray("-----BEGIN CMS-----\nAAA\nBBB\n-----END CMS-----\n")
                                  << QByteArray("AAA\r\nBBB\r\n");
        QTest::newRow("no armour") << QByteArray("AAA\nBBB\n") << QByteArray("AAA\r\nBBB\r\n");
        QTest::newRow("end line kept without the begin line")
            << QByteArray("AAA\n-----END CMS-----\n") << QByteArray("AAA\r\n-----END CMS-----\r\n");
    }
    void armaduraCMS()
    {
        QFETCH(QByteArray, pem);
        QFETCH(QByteArray, cuerpo);
        QCOMPARE(cuerpoCMS(pem), cuerpo);
    }

    // The signature verifies with the holder's certificate and carries the request unchanged.
    void firmaVerificable()
    {
        const QByteArray tra = textoTRA(lineasTRA(kSource, 1, QDateTime::currentDateTimeUtc()));
        const QByteArray cms = firmarTRA(tra, firma.textoBarras());
        QVERIFY(!cms.contains("-----"));
        QVERIFY(cms.endsWith("\r\n"));
        QVERIFY(!cms.contains("PRIVATE"));
        QCOMPARE(contenidoVerificado(cms), tra);
    }

    void firmaSinClave()
    {
        QString sinClave = firma.texto;
        sinClave.remove(QRegularExpression(QStringLiteral("-----BEGIN PRIVATE KEY-----.*-----END PRIVATE KEY-----\\n?"),
                                           QRegularExpression::DotMatchesEverythingOption));
        QVERIFY(sinClave.contains(QLatin1String("CERTIFICATE")));
        TestEnv env;
        sntp.hora = QDateTime::currentDateTimeUtc();
        const Ticket t = ObtenerTicket(env.ctx, kCuit, sinClave);
        QVERIFY(!t.isValid());
        QCOMPARE(t.cuitRepresentado, QStringLiteral("1"));
        QCOMPARE(env.prompts.shown.size(), 1);
        QVERIFY(env.prompts.lastText().startsWith(QStringLiteral("Se ha producido un error: \r\n")));
        QVERIFY(server.requests.isEmpty());
    }

    // The certificate's own end date, in Argentine time; the tool's answer is the oracle.
    void vencimiento()
    {
        QByteArray out;
        QCOMPARE(firma.openssl({"x509", "-in", "titular.crt", "-noout", "-enddate", "-dateopt", "iso_8601"}, &out), 0);
        const QString iso = QString::fromLatin1(out).trimmed().section(QLatin1Char('='), 1).remove(QLatin1Char('Z'));
        QDateTime esperado = QDateTime::fromString(iso, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        esperado.setTimeSpec(Qt::UTC);
        QVERIFY(esperado.isValid());
        const QDateTime v = FechaVencimientoCertificado(firma.certFile);
        QCOMPARE(v, esperado);
        QCOMPARE(v.offsetFromUtc(), -3 * 3600);
        QCOMPARE(vencimientoCertificadoPem(firma.texto.toUtf8()), esperado);
        const QDateTime ilegible(QDate(1990, 1, 1), QTime(12, 0));
        QCOMPARE(FechaVencimientoCertificado(firma.dir() + QStringLiteral("/no-existe.crt")), ilegible);
        QCOMPARE(
            vencimientoCertificadoPem("subject=/C=AR\n-----BEGIN CERTIFICATE-----\nxx\n-----END CERTIFICATE-----\n"),
            ilegible);
    }

    // A new ticket: agency's time, signed request, token and sign read, cache and tra.ini.
    void ticketNuevo()
    {
        TestEnv env;
        // The agency's clock two hours ahead of ours (within a day: taken as it is).
        const QDateTime ahora = QDateTime::currentDateTimeUtc().addSecs(7200);
        sntp.hora = QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute()), Qt::UTC);
        auto argentina = [](const QDateTime &t) {
            return t.toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                   QStringLiteral("-03:00");
        };
        OrigenTicket origen;
        const Ticket t =
            AdquirirTicket(env.ctx, QStringLiteral("20-12345678-6"), firma.texto, QStringLiteral("wsctg"), &origen);
        QVERIFY(env.prompts.shown.isEmpty());
        QCOMPARE(origen, OrigenTicket::WSAA);
        QCOMPARE(t.token, QStringLiteral("PD94bWwgdG9rZW4="));
        QCOMPARE(t.sign, QStringLiteral("c2lnbmF0dXJl+/="));
        QCOMPARE(t.cuitRepresentado, kCuit);
        QCOMPARE(t.expirationTime, expiracion);
        QCOMPARE(env.ctx.ticket.token, t.token);

        QCOMPARE(server.requests.size(), 1);
        const TlsTestServer::Request &r = server.requests.first();
        QCOMPARE(r.path, QStringLiteral("/ws/services/LoginCms"));
        QCOMPARE(r.headers.value("soapaction"), QByteArray("\"\""));
        QVERIFY(r.headers.value("content-type").startsWith("text/xml"));
        XmlNodo sobre;
        QVERIFY(leerXml(r.body, sobre));
        QCOMPARE(sobre.hijo(u"Body")->hijos.first().nombre, QStringLiteral("loginCms"));
        QVERIFY(r.body.contains("xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\""));
        const QByteArray tra = contenidoVerificado(in0(r.body));
        const QStringList lineas = QString::fromUtf8(tra).split(QStringLiteral("\r\n"));
        QCOMPARE(lineas.value(3), "  <source>" + kSource + "</source>");
        QCOMPARE(lineas.value(6), QStringLiteral("  <generationTime>") + argentina(sntp.hora.addSecs(-300)) +
                                      QStringLiteral("</generationTime>"));
        QCOMPARE(lineas.value(7), QStringLiteral("  <expirationTime>") + argentina(sntp.hora.addSecs(600)) +
                                      QStringLiteral("</expirationTime>"));
        const int uniqueId = lineas.value(5).section('>', 1).section('<', 0, 0).toInt();
        QVERIFY(uniqueId >= 0 && uniqueId <= 99998);

        // tra.ini: the holder's section with the agency's expiration as Expira.
        TraEntry e;
        QVERIFY(leerTraIni(traIni(env), kCuit, e));
        QCOMPARE(e.token, t.token);
        QCOMPARE(e.sign, t.sign);
        QCOMPARE(e.cuit, kCuit);
        QVERIFY(qAbs(e.fecha.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(e.expira.toSecsSinceEpoch(), expiracion.toSecsSinceEpoch());
        // Tracing off: nothing but tra.ini is left in TEMP.
        QCOMPARE(QDir(env.ctx.folders.temp).entryList(QDir::Files), QStringList{QStringLiteral("tra.ini")});

        // The next acquisition uses the cache; a fresh run reads tra.ini.
        QCOMPARE(AdquirirTicket(env.ctx, kCuit, firma.texto, QStringLiteral("wsctg"), &origen).token, t.token);
        QCOMPARE(origen, OrigenTicket::Memoria);
        env.ctx.ticket = Ticket{};
        QCOMPARE(AdquirirTicket(env.ctx, kCuit, firma.texto, QStringLiteral("wsctg"), &origen).sign, t.sign);
        QCOMPARE(origen, OrigenTicket::ArchivoTra);
        QCOMPARE(server.requests.size(), 1);
    }

    // The ticket held in memory is handed out only for its holder and until it expires (the agency
    // refuses an expired one); otherwise a new one is asked for.
    void ticketEnMemoria_data()
    {
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<int>("expira"); // seconds from now; 0: not known
        QTest::addColumn<bool>("nuevo");
        QTest::newRow("another holder's") << "20999999990" << 0 << true;
        QTest::newRow("expired a minute ago") << kCuit << -60 << true;
        QTest::newRow("a minute left") << kCuit << 60 << false;
    }
    void ticketEnMemoria()
    {
        QFETCH(QString, cuit);
        QFETCH(int, expira);
        QFETCH(bool, nuevo);
        TestEnv env;
        env.ctx.ticket.token = QStringLiteral("guardado");
        env.ctx.ticket.sign = QStringLiteral("guardado");
        env.ctx.ticket.cuitRepresentado = cuit;
        if (expira)
            env.ctx.ticket.expirationTime = QDateTime::currentDateTime().addSecs(expira);
        OrigenTicket origen;
        const Ticket t = AdquirirTicket(env.ctx, kCuit, firma.texto, QStringLiteral("wsctg"), &origen);
        QCOMPARE(t.token, nuevo ? QStringLiteral("PD94bWwgdG9rZW4=") : QStringLiteral("guardado"));
        QCOMPARE(origen, nuevo ? OrigenTicket::WSAA : OrigenTicket::Memoria);
        QCOMPARE(server.requests.size(), nuevo ? 1 : 0);
        QCOMPARE(env.ctx.ticket.token, t.token);
    }

    void trazaGuardaArchivosSinSecretos()
    {
        TestEnv env;
        env.ctx.trazaWS = true;
        QVERIFY(AdquirirTicket(env.ctx, kCuit, firma.texto).isValid());
        const QString temp = env.ctx.folders.temp;
        QStringList esperado = {"LoginTicketRequest.xml", "LoginTicketRequest.xml.cms", "LoginTicketResponse.xml",
                                "tra.ini"};
        QCOMPARE(QDir(temp).entryList(QDir::Files, QDir::Name), esperado);
        for (const QString &n : esperado.mid(0, 3)) {
            QFile f(temp + n);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray c = f.readAll();
            QVERIFY2(!c.contains("PRIVATE KEY") && !c.contains("subject="), qPrintable(n));
            QVERIFY2(!c.contains("c2lnbmF0dXJl"), qPrintable(n));
        }
        QFile cms(temp + "LoginTicketRequest.xml.cms");
        QVERIFY(cms.open(QIODevice::ReadOnly));
        QVERIFY(cms.readAll().startsWith("-----BEGIN CMS-----\r\n"));
        QFile resp(temp + "LoginTicketResponse.xml");
        QVERIFY(resp.open(QIODevice::ReadOnly));
        const QByteArray r = resp.readAll();
        QVERIFY(r.contains("<token>PD94bWwgdG9rZW4=</token>"));
        QVERIFY(r.contains("<sign>********</sign>"));
    }

    void cuitQueNoCorresponde_data()
    {
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<bool>("sinSubject");
        QTest::newRow("another CUIT") << "20-99999999-0" << false;
        QTest::newRow("no subject line") << "20-12345678-6" << true;
        QTest::newRow("empty CUIT") << "" << false;
    }
    void cuitQueNoCorresponde()
    {
        QFETCH(QString, cuit);
        QFETCH(bool, sinSubject);
        QString texto = firma.texto;
        if (sinSubject)
            texto.remove(QRegularExpression(QStringLiteral("^subject=.*\\n"), QRegularExpression::MultilineOption));
        TestEnv env;
        const Ticket t = AdquirirTicket(env.ctx, cuit, texto);
        QVERIFY(!t.isValid());
        QCOMPARE(env.prompts.texts(), QStringList{kMsgCuit});
        QCOMPARE(env.prompts.shown.first().title, QStringLiteral("Atención"));
        QVERIFY(server.requests.isEmpty());
        QVERIFY(!QFile::exists(traIni(env)));
    }

    void horaLocalSiElServidorCalla_data()
    {
        QTest::addColumn<qint64>("desfase"); // seconds from the local clock; 0: the server stays silent
        QTest::newRow("calla") << qint64(0);
        QTest::newRow("tres dias adelante") << qint64(3 * 86400);
        QTest::newRow("un anio atras") << qint64(-365 * 86400);
    }
    void horaLocalSiElServidorCalla()
    {
        QFETCH(qint64, desfase);
        if (desfase != 0)
            sntp.hora = QDateTime::currentDateTimeUtc().addSecs(desfase);
        TestEnv env;
        const QDateTime antes = QDateTime::currentDateTimeUtc();
        QVERIFY(AdquirirTicket(env.ctx, kCuit, firma.texto).isValid());
        QCOMPARE(env.prompts.texts(), QStringList{kMsgHora});
        QVERIFY(sntp.pedidos > 0);
        const QStringList lineas =
            QString::fromUtf8(contenidoVerificado(in0(server.requests.first().body))).split("\r\n");
        const QString gen = lineas.value(6).section('>', 1).section('<', 0, 0);
        const QDateTime g = QDateTime::fromString(gen, Qt::ISODate);
        QVERIFY2(qAbs(g.secsTo(antes.addSecs(-300))) < 30, qPrintable(gen));
    }

    void sntpSinServidor()
    {
        // A port where nothing listens, and a name that does not resolve.
        QVERIFY(!horaSNTP(QStringLiteral("127.0.0.1:9"), 400).isValid());
        QVERIFY(!horaSNTP(QStringLiteral("no-existe.invalid"), 400).isValid());
    }

    // An answer a day or more away from the local clock is no answer; within a day it is the time.
    void sntpLejosDelReloj_data()
    {
        QTest::addColumn<qint64>("segundos");
        QTest::addColumn<bool>("valida");
        QTest::newRow("tres horas adelante") << qint64(3 * 3600) << true;
        QTest::newRow("23 horas atras") << qint64(-23 * 3600) << true;
        QTest::newRow("dos dias adelante") << qint64(2 * 86400) << false;
        QTest::newRow("un dia y una hora atras") << qint64(-25 * 3600) << false;
        QTest::newRow("anio 2030") << QDateTime::currentDateTimeUtc().secsTo(
                                          QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC))
                                   << false;
    }
    void sntpLejosDelReloj()
    {
        QFETCH(qint64, segundos);
        QFETCH(bool, valida);
        sntp.hora = QDateTime::currentDateTimeUtc().addSecs(segundos);
        const QDateTime h = horaSNTP(sntp.hostPort(), 600);
        QCOMPARE(h.isValid(), valida);
        if (valida)
            QVERIFY(qAbs(h.secsTo(sntp.hora)) <= 1);
    }

    // NTP seconds wrap in February 2036: a timestamp is read in the era nearest the local clock.
    void eraNtp_data()
    {
        QTest::addColumn<QDateTime>("hora");
        QTest::addColumn<QDateTime>("reloj");
        const QDateTime hoy(QDate(2026, 12, 13), QTime(16, 0), Qt::UTC);
        QTest::newRow("hoy") << hoy << hoy.addSecs(30);
        QTest::newRow("antes del cambio")
            << QDateTime(QDate(2036, 2, 7), QTime(6, 0), Qt::UTC) << QDateTime(QDate(2036, 2, 7), QTime(7, 0), Qt::UTC);
        QTest::newRow("despues del cambio")
            << QDateTime(QDate(2036, 2, 7), QTime(7, 0), Qt::UTC) << QDateTime(QDate(2036, 2, 7), QTime(6, 0), Qt::UTC);
        QTest::newRow("2040") << QDateTime(QDate(2040, 6, 1), QTime(12, 30, 15), Qt::UTC)
                              << QDateTime(QDate(2040, 6, 1), QTime(12, 30), Qt::UTC);
    }
    void eraNtp()
    {
        QFETCH(QDateTime, hora);
        QFETCH(QDateTime, reloj);
        // The wire carries only the low 32 bits of the seconds since 1900.
        const quint64 ts = (quint64(hora.toSecsSinceEpoch() + 2208988800LL) & 0xffffffffULL) << 32 | 0x80000000ULL;
        QCOMPARE(msDesdeNtp(ts, reloj.toMSecsSinceEpoch()), hora.toMSecsSinceEpoch() + 500);
    }

    // An answer carrying another request's originate time (a late answer to an earlier request, or
    // a foreign packet) is not the time: the answer to this request is waited for.
    void sntpRespuestaAjena()
    {
        sntp.hora = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);
        sntp.horaAjena = QDateTime(QDate(2001, 6, 7), QTime(8, 9, 10), Qt::UTC);
        const int antes = sntp.pedidos;
        const QDateTime h = horaSNTP(sntp.hostPort(), 2000);
        QCOMPARE(sntp.pedidos, antes + 1);
        QVERIFY2(qAbs(h.secsTo(sntp.hora)) <= 1, qPrintable(h.toString(Qt::ISODate)));
    }

    // The agency's refusals: two mapped to the system's messages, others reach the error report.
    void faults_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("servicio");
        QTest::newRow("expired certificate") << "cms.cert.expired"
                                             << "Certificado expirado" << kMsgExpirado << ""
                                             << "wsctg";
        QTest::newRow("computer not authorised") << "coe.notAuthorized"
                                                 << "Computador no autorizado a acceder al servicio" << kMsgAlias << ""
                                                 << "wsctg";
        QTest::newRow("computer not authorised for the CPE")
            << "coe.notAuthorized"
            << "Computador no autorizado a acceder al servicio"
            << QStringLiteral("Está faltando asociar el Alias con el web service de Carta de Porte Electrónica "
                              "(wscpe) en AFIP, consulte la sección 6 del manual de usuario de Tolvex")
            << ""
            << "wscpe";
        QTest::newRow("bad CMS") << "cms.bad"
                                 << "El CMS no es valido"
                                 << ""
                                 << "El CMS no es valido"
                                 << "wsctg";
    }
    void faults()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, mensaje);
        QFETCH(QString, error);
        QFETCH(QString, servicio);
        server.answer(500, faultSoap(code, text), "text/xml; charset=utf-8");
        TestEnv env;
        sntp.hora = QDateTime::currentDateTimeUtc();
        QString lanzado;
        try {
            const Ticket t = AdquirirTicket(env.ctx, kCuit, firma.texto, servicio);
            QVERIFY(!t.isValid());
            QCOMPARE(t.cuitRepresentado, QStringLiteral("1"));
        } catch (const Error &e) {
            lanzado = e.message();
        }
        QCOMPARE(lanzado, error);
        QCOMPARE(env.prompts.texts(), mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        QVERIFY(!env.ctx.ticket.isValid());
        QVERIFY(!QFile::exists(traIni(env)));
    }

    // WSAA keeps the ticket it gave this computer; the user learns until when, when known.
    void yaTieneTicket_data()
    {
        QTest::addColumn<int>("edadHoras"); // age of the holder's tra.ini entry; -1: none
        QTest::addColumn<QString>("mensaje");
        const QString inicio = QStringLiteral("La AFIP todavía tiene un ticket de acceso válido para este equipo y no "
                                              "entregará uno nuevo ");
        QTest::newRow("no entry") << -1
                                  << inicio + "hasta que venza (hasta 12 horas después de haberlo obtenido).\r\n"
                                              "Intente nuevamente más tarde.";
        QTest::newRow("entry six hours old") << 6 << inicio + "hasta el %1.\r\nIntente nuevamente después de esa hora.";
    }
    void yaTieneTicket()
    {
        QFETCH(int, edadHoras);
        QFETCH(QString, mensaje);
        server.answer(
            500, faultSoap("coe.alreadyAuthenticated", "El CEE ya posee un TA valido para el acceso al WSN solicitado"),
            "text/xml");
        TestEnv env;
        sntp.hora = QDateTime::currentDateTimeUtc();
        const QDateTime fecha = QDateTime::currentDateTime().addSecs(-edadHoras * 3600);
        if (edadHoras >= 0) {
            guardarTraIni(traIni(env), kCuit,
                          {"viejo", "viejo", kCuit,
                           QDateTime::fromString(fecha.toString("dd/MM/yyyy HH:mm:ss"), "dd/MM/yyyy HH:mm:ss")});
            mensaje = mensaje.arg(fecha.addSecs(12 * 3600).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        }
        const Ticket t = AdquirirTicket(env.ctx, kCuit, firma.texto);
        QVERIFY(!t.isValid());
        QCOMPARE(env.prompts.texts(), QStringList{mensaje});
        TraEntry e;
        QCOMPARE(leerTraIni(traIni(env), kCuit, e), edadHoras >= 0);
        if (edadHoras >= 0)
            QCOMPARE(e.token, QStringLiteral("viejo"));
    }

    void respuestaSinTicket()
    {
        server.answer(
            200,
            sobreRespuesta(
                "<loginCmsResponse><loginCmsReturn>&lt;loginTicketResponse/&gt;</loginCmsReturn></loginCmsResponse>"),
            "text/xml");
        TestEnv env;
        QVERIFY_THROWS_EXCEPTION(Error, AdquirirTicket(env.ctx, kCuit, firma.texto));
        QVERIFY(!QFile::exists(traIni(env)));
    }

    // A server whose certificate no trusted authority signed is refused.
    void servidorNoConfiable()
    {
        qunsetenv("TOLVEX_TLS_CAFILE");
        TestEnv env;
        QString error;
        try {
            AdquirirTicket(env.ctx, kCuit, firma.texto);
        } catch (const Error &e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(QStringLiteral("No se pudo establecer una conexión segura con 127.0.0.1: el servidor "
                                                 "no pudo ser verificado.")),
                 qPrintable(error));
        QVERIFY(server.requests.isEmpty());
        QVERIFY(!env.ctx.ticket.isValid());
        QVERIFY(!QFile::exists(traIni(env)));
    }

    // tolvex afip ticket / tolvex ctg dummy: the program run against the local servers.
    void lineaDeComandos()
    {
        const QString programa = QStringLiteral(TOLVEX_BIN_DIR "/tolvex");
        if (!QFile::exists(programa))
            QSKIP("the program is not built");
        TestEnv env;
        QVERIFY(env.open());
        addTitular(env.db(), QStringLiteral("Agro Uno SA"), QStringLiteral("20-12345678-6"));
        addTitular(env.db(), QStringLiteral("Sin Firma"), QStringLiteral("20-11111111-2"));
        env.db().exec(QStringLiteral("UPDATE Titulares SET TitularFirmaDigital=? WHERE TitularNombre='Agro Uno SA'"),
                      {firma.texto});
        sntp.hora = QDateTime::currentDateTimeUtc();
        const QByteArray ctgNs = "http://impl.service.wsctg.afip.gov.ar/CTGService_v4.0/";
        const QByteArray ticket = respuestaLoginCms("TOKEN-SECRETO", "SIGN-SECRETO", generacion, expiracion);
        server.setHandler([=](const TlsTestServer::Request &r) {
            if (r.headers.value("soapaction") == "\"" + ctgNs + "dummy\"")
                return TlsTestServer::Response{
                    200, "text/xml",
                    sobreRespuesta(
                        "<ns2:dummyResponse xmlns:ns2=\"" + ctgNs +
                        "\"><response><appserver>OK</appserver>"
                        "<authserver>OK</authserver><dbserver>Caido</dbserver></response></ns2:dummyResponse>")};
            return TlsTestServer::Response{200, "text/xml", ticket};
        });
        qputenv("TOLVEX_AFIP_WSCTG", ("https://" + server.hostPort() + "/wsctg/services/CTGService_v4.0").toUtf8());

        struct Salida {
            int status = -1;
            QString out, err;
        };
        const auto correr = [&](const QStringList &args) {
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("TOLVEX_DATA_DIR"), env.dataDir());
            e.remove(QStringLiteral("QT_QPA_PLATFORM"));
            p.setProcessEnvironment(e);
            QEventLoop loop;
            connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            p.start(programa, args);
            loop.exec(); // the local servers answer meanwhile
            return Salida{p.state() == QProcess::NotRunning ? p.exitCode() : -1,
                          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
        };

        Salida s = correr({"afip", "ticket", "--titular", "20-12345678-6"});
        QCOMPARE(s.status, 0);
        const QString vence = expiracion.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        QCOMPARE(s.out, "Ticket: nuevo, obtenido de WSAA\nServicio: wsctg\nVence: " + vence + "\n");
        QVERIFY(s.err.isEmpty());
        s = correr({"afip", "ticket", "--titular", "20123456786"});
        QCOMPARE(s.status, 0);
        QCOMPARE(s.out, "Ticket: guardado en tra.ini\nServicio: wsctg\nVence: " + vence + "\n");
        QVERIFY(!(s.out + s.err).contains(QLatin1String("SECRETO")));

        s = correr({"afip", "ticket", "--titular", "20-11111111-2"});
        QCOMPARE(s.status, 1);
        QCOMPARE(s.err, QStringLiteral("Error: No es posible obtener un CTG sin los certificados digitales "
                                       "correspondientes.\r\nConsulte el manual de usuario para conocer la forma de "
                                       "generarlos.\r\nProceso cancelado.\n"));
        s = correr({"afip", "ticket", "--titular", "27-00000000-6"});
        QCOMPARE(s.status, 1);
        QCOMPARE(s.err, QStringLiteral("Atención: No hay titulares registrados para ese CUIT.\n"));
        QCOMPARE(correr({"afip", "ticket"}).status, 2);
        QCOMPARE(correr({"ctg", "otra"}).status, 2);

        s = correr({"ctg", "dummy"});
        QCOMPARE(s.status, 0);
        QCOMPARE(s.out, QStringLiteral("AppServer: OK\nAuthServer: OK\nDbServer: Caido\n"));

        server.answer(500, faultSoap("cms.bad", "El CMS no es valido"), "text/xml");
        QFile::remove(traIni(env));
        s = correr({"afip", "ticket", "--titular", "20-12345678-6"});
        QCOMPARE(s.status, 1);
        QCOMPARE(s.err, QStringLiteral("Error: El CMS no es valido\n"));
    }

    // tra.ini: five hours from Fecha, or until Expira when the entry has it.
    void cargaDeTraIni_data()
    {
        QTest::addColumn<int>("edad");   // seconds since Fecha
        QTest::addColumn<int>("expira"); // seconds from now to Expira; 0: no Expira key
        QTest::addColumn<bool>("cargado");
        QTest::newRow("4 h 59 min") << (4 * 3600 + 59 * 60) << 0 << true;
        QTest::newRow("5 h 00 min") << 5 * 3600 << 0 << false;
        QTest::newRow("6 h, Expira ahead") << 6 * 3600 << 3600 << true;
        QTest::newRow("1 h, Expira passed") << 3600 << -60 << false;
    }
    void cargaDeTraIni()
    {
        QFETCH(int, edad);
        QFETCH(int, expira);
        QFETCH(bool, cargado);
        TestEnv env;
        const QDateTime ahora(QDate(2024, 5, 10), QTime(15, 0, 0));
        guardarTraIni(traIni(env), kCuit,
                      {"T", "S", kCuit, ahora.addSecs(-edad), expira ? ahora.addSecs(expira) : QDateTime()});
        QFile f(traIni(env));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.startsWith("[CUIT 20123456786]\r\nToken=T\r\nSign=S\r\nCUIT=20123456786\r\nFecha="));
        QCOMPARE(text.contains("\r\nExpira="), expira != 0);
        LeerTRA(env.ctx, kCuit, ahora);
        QCOMPARE(env.ctx.ticket.token, cargado ? QStringLiteral("T") : QString());
    }

    // Every agency call: https only (plain http to this machine alone), refused before sending.
    void direccionNoSegura_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("wsaa por http") << QStringLiteral("http://wsaahomo.afip.gov.ar/ws/services/LoginCms");
        QTest::newRow("otra maquina por http") << QStringLiteral("http://10.0.0.7/ws/services/LoginCms");
        QTest::newRow("sin esquema") << QStringLiteral("wsaa.afip.gov.ar/ws/services/LoginCms");
    }
    void direccionNoSegura()
    {
        QFETCH(QString, url);
        TestEnv env;
        QString mensaje;
        try {
            llamarSoap(env.ctx.config, QUrl(url), QByteArray(), sobreRespuesta("<x/>"));
        } catch (const SinRespuesta &) {
            QFAIL("an unsent request is not an unknown outcome");
        } catch (const Error &e) {
            mensaje = e.message();
        }
        QVERIFY2(mensaje.startsWith(QStringLiteral("La dirección ")) &&
                     mensaje.endsWith(QStringLiteral(" no es segura: los datos y las claves sólo se envían por https "
                                                     "(o por http a este mismo equipo). No se envió nada.")),
                 qPrintable(mensaje));
        QVERIFY(server.requests.isEmpty());
    }

    // An answer past 32 MB is dropped and reported; the lowered TLS level is for the agency's hosts.
    void respuestaDemasiadoGrande()
    {
        TestEnv env;
        server.answer(200, sobreRespuesta("<r>" + QByteArray(33 * 1024 * 1024, 'a') + "</r>"), "text/xml");
        QString mensaje;
        try {
            llamarSoap(env.ctx.config, QUrl(QStringLiteral("https://") + server.hostPort() + QStringLiteral("/x")),
                       QByteArray(), sobreRespuesta("<x/>"), 20000);
        } catch (const Error &e) {
            mensaje = e.message();
        }
        QCOMPARE(mensaje, QStringLiteral("La respuesta de 127.0.0.1 supera los 32 MB y fue descartada sin leerla."));
    }
    void dhDebilSoloAgencia_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("admite");
        QTest::newRow("wsaa") << QStringLiteral("wsaa.afip.gov.ar") << true;
        QTest::newRow("wscpe") << QStringLiteral("cpea-ws.afip.gob.ar") << true;
        QTest::newRow("mayusculas") << QStringLiteral("FWSHOMO.AFIP.GOV.AR") << true;
        QTest::newRow("otro dominio") << QStringLiteral("afip.gov.ar.example.com") << false;
        QTest::newRow("sufijo sin punto") << QStringLiteral("falsoafip.gov.ar") << false;
        QTest::newRow("este equipo") << QStringLiteral("127.0.0.1") << false;
    }
    void dhDebilSoloAgencia()
    {
        QFETCH(QString, host);
        QFETCH(bool, admite);
        QCOMPARE(admiteDhDebil(host), admite);
    }
};

QTEST_MAIN(TestWsaa)
#include "test_wsaa.moc"
