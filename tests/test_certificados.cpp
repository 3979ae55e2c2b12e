// The certificate steps done in process, each text checked against the openssl command-line tool.
#include "afip/certificados.h"
#include "afip/firmadigital.h"
#include "support/opensslcli.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// The digest the way the system has always read it: the 32 characters after "(stdin)= ".
QString md5Cli(const QStringList &args)
{
    const SalidaOpenssl mod = openssl(args);
    const SalidaOpenssl md = openssl({QStringLiteral("md5")}, mod.out);
    const QString t = QString::fromLatin1(md.out);
    const int i = t.indexOf(QLatin1String("(stdin)= "));
    return i < 0 ? QString() : t.mid(i + 9, 32);
}

QString md5Texto(const QByteArray &t)
{
    return QString::fromLatin1(QCryptographicHash::hash(t, QCryptographicHash::Md5).toHex());
}

} // namespace

class TestCertificados : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    QString d_;
    QByteArray llave_, llave2_, csr_, cert_, certOtra_;

  private slots:
    void initTestCase()
    {
        d_ = dir_.path();
        llave_ = certificados::generarLlave();
        llave2_ = certificados::generarLlave();
        QVERIFY(!llave_.isEmpty());
        csr_ = certificados::generarCSR(llave_, QStringLiteral("ACME SA"), QStringLiteral("ACME_SA001"),
                                        QStringLiteral("20123456786"));
        QVERIFY(!csr_.isEmpty());
        CAPrueba ca(d_);
        QVERIFY(ca.ok());
        cert_ = ca.firmar(csr_);
        certOtra_ = ca.firmar(certificados::generarCSR(llave2_, QStringLiteral("ACME SA"), QStringLiteral("ACME_SA002"),
                                                       QStringLiteral("20123456786")));
        QVERIFY(!cert_.isEmpty() && !certOtra_.isEmpty());
    }

    // The key is the traditional 2048-bit RSA block, and its digest is what the tool prints.
    void llaveYDigesto()
    {
        QVERIFY(llave_.startsWith("-----BEGIN RSA PRIVATE KEY-----\n"));
        QVERIFY(llave_.contains("END RSA PRIVATE KEY"));
        const QString k = escribir(d_, QStringLiteral("k.key"), llave_);
        const SalidaOpenssl check = openssl({QStringLiteral("rsa"), QStringLiteral("-in"), k, QStringLiteral("-check"),
                                             QStringLiteral("-noout"), QStringLiteral("-text")});
        QCOMPARE(check.rc, 0);
        QVERIFY(check.out.contains("Private-Key: (2048 bit"));
        const QString md5 = certificados::md5Modulo(llave_);
        QCOMPARE(md5.size(), 32);
        QCOMPARE(md5, md5Cli({QStringLiteral("rsa"), QStringLiteral("-noout"), QStringLiteral("-modulus"),
                              QStringLiteral("-in"), k}));
        QVERIFY(md5 != certificados::md5Modulo(llave2_));
        // A certificate's digest is read the same way.
        const QString c = escribir(d_, QStringLiteral("c.crt"), cert_);
        QCOMPARE(certificados::md5Modulo(cert_), md5Cli({QStringLiteral("x509"), QStringLiteral("-noout"),
                                                         QStringLiteral("-modulus"), QStringLiteral("-in"), c}));
        QCOMPARE(certificados::md5Modulo(cert_), md5);
        QVERIFY(certificados::md5Modulo(certOtra_) != md5);
        QVERIFY(certificados::md5Modulo("no es un certificado").isEmpty());
    }

    // The CSR verifies with its own key, shows the subject and is signed with SHA-256.
    void csr()
    {
        const QString r = escribir(d_, QStringLiteral("r.csr"), csr_);
        const SalidaOpenssl v = openssl({QStringLiteral("req"), QStringLiteral("-in"), r, QStringLiteral("-noout"),
                                         QStringLiteral("-verify"), QStringLiteral("-subject"),
                                         QStringLiteral("-nameopt"), QStringLiteral("compat")});
        QCOMPARE(v.rc, 0);
        QVERIFY(v.err.contains("verify OK"));
        QCOMPARE(QString::fromLatin1(v.out).trimmed(),
                 QStringLiteral("subject=/C=AR/O=ACME SA/CN=ACME_SA001/serialNumber=CUIT 20123456786"));
        QCOMPARE(certificados::subjectCSR(csr_),
                 QStringLiteral("/C=AR/O=ACME SA/CN=ACME_SA001/serialNumber=CUIT 20123456786"));
        const SalidaOpenssl t = openssl(
            {QStringLiteral("req"), QStringLiteral("-in"), r, QStringLiteral("-noout"), QStringLiteral("-text")});
        QVERIFY(t.out.contains("Signature Algorithm: sha256WithRSAEncryption"));
        QVERIFY(csr_.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
        QVERIFY(certificados::generarCSR("basura", QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"))
                    .isEmpty());
    }

    // The signature reads like the tool's PKCS#12 export read back, with the subject in slash form.
    void firmaComoLaHerramienta()
    {
        const QString firma = firmadigital::armar(llave_, cert_);
        QVERIFY(!firma.isEmpty());
        const QString k = escribir(d_, QStringLiteral("k.key"), llave_);
        const QString c = escribir(d_, QStringLiteral("c.crt"), cert_);
        const QString p12 = d_ + QStringLiteral("/a.p12");
        QCOMPARE(openssl({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), k,
                          QStringLiteral("-in"), c, QStringLiteral("-out"), p12, QStringLiteral("-passout"),
                          QStringLiteral("pass:x")})
                     .rc,
                 0);
        const SalidaOpenssl pem =
            openssl({QStringLiteral("pkcs12"), QStringLiteral("-in"), p12, QStringLiteral("-nodes"),
                     QStringLiteral("-clcerts"), QStringLiteral("-passin"), QStringLiteral("pass:x")});
        QCOMPARE(pem.rc, 0);
        // This tool prints the names in the comma form; the slash form of the same names:
        const QStringList nombres =
            QString::fromLatin1(openssl({QStringLiteral("x509"), QStringLiteral("-in"), c, QStringLiteral("-noout"),
                                         QStringLiteral("-subject"), QStringLiteral("-issuer"),
                                         QStringLiteral("-nameopt"), QStringLiteral("compat")})
                                    .out)
                .split(QLatin1Char('\n'));
        QStringList lineas = QString::fromLatin1(pem.out).split(QLatin1Char('\n'));
        for (QString &l : lineas) {
            if (l.startsWith(QLatin1String("subject=")))
                l = nombres.at(0);
            else if (l.startsWith(QLatin1String("issuer=")))
                l = nombres.at(1);
        }
        QCOMPARE(firma, lineas.join(QLatin1Char('\n')));
        QVERIFY(
            firma.contains(QLatin1String("\nsubject=/C=AR/O=ACME SA/CN=ACME_SA001/serialNumber=CUIT 20123456786\n")));
        QVERIFY(firma.contains(QLatin1String("END PRIVATE KEY")));

        // The tool reads key and certificate back from the text, and they belong together.
        const QString f = escribir(d_, QStringLiteral("firma.pem"), firma.toLatin1());
        QCOMPARE(md5Cli({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-modulus"),
                         QStringLiteral("-in"), f}),
                 md5Cli({QStringLiteral("rsa"), QStringLiteral("-noout"), QStringLiteral("-modulus"),
                         QStringLiteral("-in"), f}));

        // A certificate of another key makes no signature.
        QVERIFY(firmadigital::armar(llave_, certOtra_).isEmpty());
        QVERIFY(firmadigital::armar("", cert_).isEmpty());
    }

    // Key, certificate and CUIT come out of the stored text whichever form the subject line has.
    void leerFirma_data()
    {
        QTest::addColumn<bool>("comas");
        QTest::newRow("barras") << false;
        QTest::newRow("comas (herramientas nuevas)") << true;
    }
    void leerFirma()
    {
        QFETCH(bool, comas);
        QString firma = firmadigital::armar(llave_, cert_);
        if (comas) {
            const QString k = escribir(d_, QStringLiteral("k.key"), llave_);
            const QString c = escribir(d_, QStringLiteral("c.crt"), cert_);
            const QString p12 = d_ + QStringLiteral("/b.p12");
            openssl({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), k,
                     QStringLiteral("-in"), c, QStringLiteral("-out"), p12, QStringLiteral("-passout"),
                     QStringLiteral("pass:x")});
            firma = QString::fromLatin1(
                openssl({QStringLiteral("pkcs12"), QStringLiteral("-in"), p12, QStringLiteral("-nodes"),
                         QStringLiteral("-clcerts"), QStringLiteral("-passin"), QStringLiteral("pass:x")})
                    .out);
            QVERIFY(firma.contains(QLatin1String("subject=C = AR, O = ACME SA")));
            firma.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        }
        QCOMPARE(firmadigital::cuitFirma(firma), QStringLiteral("20123456786"));
        const QMap<QString, QString> campos = firmadigital::camposSubject(firmadigital::lineaSubject(firma));
        QCOMPARE(campos.value(QStringLiteral("O")), QStringLiteral("ACME SA"));
        QCOMPARE(campos.value(QStringLiteral("CN")), QStringLiteral("ACME_SA001"));
        firmadigital::Llave k = firmadigital::llave(firma);
        firmadigital::Certificado c = firmadigital::certificado(firma);
        QVERIFY(k && c);
        QVERIFY(firmadigital::corresponde(k.get(), c.get()));
        QCOMPARE(certificados::md5Modulo(firmadigital::llavePem(firma)), certificados::md5Modulo(llave_));
        QCOMPARE(firmadigital::certificadoPem(firma), cert_);
    }

    void subjects_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("o");
        QTest::addColumn<QString>("serial");
        QTest::newRow("barras") << "/C=AR/O=LA ESPIGA S.A./CN=LA_ESPIGA001/serialNumber=CUIT 30712345679"
                                << "LA ESPIGA S.A."
                                << "CUIT 30712345679";
        QTest::newRow("comas") << "C = AR, O = LA ESPIGA S.A., CN = LA_ESPIGA001, serialNumber = CUIT 30712345679"
                               << "LA ESPIGA S.A."
                               << "CUIT 30712345679";
        QTest::newRow("coma escapada") << "C = AR, O = PEREZ\\, JUAN, CN = X001, serialNumber = CUIT 20123456786"
                                       << "PEREZ, JUAN"
                                       << "CUIT 20123456786";
        QTest::newRow("sin serial") << "/C=AR/O=X"
                                    << "X"
                                    << "";
    }
    void subjects()
    {
        QFETCH(QString, linea);
        QFETCH(QString, o);
        QFETCH(QString, serial);
        const QMap<QString, QString> m = firmadigital::camposSubject(linea);
        QCOMPARE(m.value(QStringLiteral("O")), o);
        QCOMPARE(m.value(QStringLiteral("serialNumber")), serial);
        QCOMPARE(m.value(QStringLiteral("C")), QStringLiteral("AR"));
    }

    // The four public-key digests and the expiry, as the tool prints them.
    void diagnostico()
    {
        const QString c = escribir(d_, QStringLiteral("c.crt"), cert_);
        const QString r = escribir(d_, QStringLiteral("r.csr"), csr_);
        const QString k = escribir(d_, QStringLiteral("k.key"), llave_);
        const QString firma = firmadigital::armar(llave_, cert_);
        const QString f = escribir(d_, QStringLiteral("f.crt"), firma.toLatin1());
        const QString crt =
            md5Texto(openssl({QStringLiteral("x509"), QStringLiteral("-in"), c, QStringLiteral("-pubkey"),
                              QStringLiteral("-noout"), QStringLiteral("-outform"), QStringLiteral("pem")})
                         .out);
        QCOMPARE(certificados::md5ClavePublica(cert_, certificados::Artefacto::Certificado), crt);
        QCOMPARE(certificados::md5ClavePublica(csr_, certificados::Artefacto::CSR),
                 md5Texto(openssl({QStringLiteral("req"), QStringLiteral("-in"), r, QStringLiteral("-pubkey"),
                                   QStringLiteral("-noout"), QStringLiteral("-outform"), QStringLiteral("pem")})
                              .out));
        QCOMPARE(certificados::md5ClavePublica(firma.toLatin1(), certificados::Artefacto::Certificado),
                 md5Texto(openssl({QStringLiteral("x509"), QStringLiteral("-in"), f, QStringLiteral("-pubkey"),
                                   QStringLiteral("-noout"), QStringLiteral("-outform"), QStringLiteral("pem")})
                              .out));
        QCOMPARE(certificados::md5ClavePublica(llave_, certificados::Artefacto::Llave),
                 md5Texto(openssl({QStringLiteral("pkey"), QStringLiteral("-in"), k, QStringLiteral("-pubout"),
                                   QStringLiteral("-outform"), QStringLiteral("pem")})
                              .out));
        QCOMPARE(certificados::md5ClavePublica(llave_, certificados::Artefacto::Llave), crt);
        QVERIFY(certificados::md5ClavePublica(certOtra_, certificados::Artefacto::Certificado) != crt);
        QVERIFY(certificados::md5ClavePublica("", certificados::Artefacto::CSR).isEmpty());
        QCOMPARE(certificados::lineaVencimiento(firma.toLatin1()) + QLatin1Char('\n'),
                 QString::fromLatin1(openssl({QStringLiteral("x509"), QStringLiteral("-in"), f,
                                              QStringLiteral("-noout"), QStringLiteral("-enddate")})
                                         .out));
        const QDateTime v = firmadigital::vencimiento(firmadigital::certificado(firma).get());
        QVERIFY(v.isValid());
        QCOMPARE(v.date(), QDateTime::currentDateTimeUtc().addDays(730).date());
    }

    void nombreComun_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<bool>("regenerar");
        QTest::addColumn<QString>("cn");
        QTest::addColumn<QString>("numero");
        const QString largo = QStringLiteral("AGROPECUARIA LOS TRES HERMANOS DEL SUDOESTE BONAERENSE SOCIEDAD ANONIMA");
        QTest::newRow("primera") << "LA ESPIGA S.A."
                                 << "" << false << "LA_ESPIGA_S.A.001"
                                 << "001";
        QTest::newRow("primera, CN viejo ignorado") << "LA ESPIGA"
                                                    << "LA ESPIGA 2000" << false << "LA_ESPIGA001"
                                                    << "001";
        QTest::newRow("nombre largo: 61 + sufijo")
            << largo << "" << false
            << largo.left(61).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral("001") << "001";
        QTest::newRow("regenera 001") << "LA ESPIGA"
                                      << "LA_ESPIGA001" << true << "LA_ESPIGA002"
                                      << "002";
        QTest::newRow("regenera 009") << "LA ESPIGA"
                                      << "LA_ESPIGA009" << true << "LA_ESPIGA010"
                                      << "010";
        QTest::newRow("regenera 999") << "LA ESPIGA"
                                      << "LA_ESPIGA999" << true << "LA_ESPIGA1000"
                                      << "1000";
        QTest::newRow("regenera sin digitos") << "LA ESPIGA"
                                              << "LA ESPIGA" << true << "LA_ESPIGA001"
                                              << "001";
        QTest::newRow("regenera CN largo") << "X" << QString(70, QLatin1Char('A')) + QStringLiteral("005") << true
                                           << QString(61, QLatin1Char('A')) + QStringLiteral("006") << "006";
    }
    void nombreComun()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, guardado);
        QFETCH(bool, regenerar);
        QFETCH(QString, cn);
        QFETCH(QString, numero);
        const certificados::NombreComun r = certificados::calcularCN(nombre, guardado, regenerar);
        QCOMPARE(r.cn, cn);
        QCOMPARE(r.numero, numero);
    }

    void organizacion()
    {
        QCOMPARE(certificados::organizacion(QString(80, QLatin1Char('B'))).size(), 64);
        QCOMPARE(certificados::organizacion(QStringLiteral("ACME")), QStringLiteral("ACME"));
    }
};

QTEST_GUILESS_MAIN(TestCertificados)
#include "test_certificados.moc"
