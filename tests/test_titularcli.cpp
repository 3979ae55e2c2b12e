// tolvex titular … and tolvex certificado …: the program run as a user would, its messages on
// standard error, its exit status, and what it stored; nothing secret is ever printed.
#include "afip/certificados.h"
#include "afip/firmadigital.h"
#include "support/opensslcli.h"
#include "support/testenv.h"
#include "version.h"

#include <QProcess>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

struct Corrida {
    int rc = -1;
    QString out, err;
};

} // namespace

class TestTitularCli : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env_;
    QTemporaryDir tmp_;
    QString programa_ = QStringLiteral(TOLVEX_BIN_DIR "/tolvex");

    Corrida run(const QStringList &args)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TOLVEX_DATA_DIR"), env_->dataDir());
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(programa_, args);
        Corrida c;
        if (!p.waitForFinished(120000))
            return c;
        c.rc = p.exitCode();
        c.out = QString::fromUtf8(p.readAllStandardOutput());
        c.err = QString::fromUtf8(p.readAllStandardError());
        // Whatever a verb prints, no key, certificate or signature text is among it.
        if (c.out.contains(QLatin1String("-----")) || c.err.contains(QLatin1String("-----")))
            c.rc = 99;
        return c;
    }
    QVariant valor(const char *col, const QString &cuit)
    {
        return env_->db().scalar(QStringLiteral("SELECT %1 FROM Titulares WHERE TitularCUIT=?").arg(QLatin1String(col)),
                                 {cuit});
    }

  private slots:
    void init()
    {
        if (!QFile::exists(programa_))
            QSKIP("the program is not built");
        env_ = std::make_unique<TestEnv>();
        QVERIFY(env_->open());
    }
    void cleanup() { env_.reset(); }

    void argumentos_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("titular sin operación") << QStringList{"titular"};
        QTest::newRow("titular operación desconocida") << QStringList{"titular", "borrar"};
        QTest::newRow("agregar opción desconocida") << QStringList{"titular", "agregar", "--x"};
        QTest::newRow("agregar sin valor") << QStringList{"titular", "agregar", "--nombre"};
        QTest::newRow("certificado sin titular") << QStringList{"certificado", "estado"};
        QTest::newRow("csr sin salida") << QStringList{"certificado", "csr", "--titular", "20123456786"};
        QTest::newRow("cargar sin archivo") << QStringList{"certificado", "cargar", "--titular", "20123456786"};
        QTest::newRow("importar sin llave")
            << QStringList{"certificado", "importar", "--titular", "20123456786", "--certificado", "a.crt"};
        QTest::newRow("firma con archivo") << QStringList{"certificado", "firma", "--titular", "20123456786", "x"};
    }
    void argumentos()
    {
        QFETCH(QStringList, args);
        const Corrida c = run(args);
        QCOMPARE(c.rc, 2);
        QVERIFY(c.err.contains(QLatin1String("Uso: tolvex")));
    }

    // A new holder: the dialog's checks, a known CUIT renames, the list shows what is loaded.
    void titulares()
    {
        Corrida c = run({"titular", "agregar", "--nombre", "LA ESPIGA", "--cuit", "20-12345678-7"});
        QCOMPARE(c.rc, 1);
        QCOMPARE(c.err.trimmed(), QStringLiteral("Error: El CUIT es incorrecto"));
        c = run({"titular", "agregar", "--nombre", "  ", "--cuit", "20-12345678-6"});
        QCOMPARE(c.rc, 1);
        QCOMPARE(c.err.trimmed(), QStringLiteral("Atención: Por favor, ingrese Razón Social y CUIT para continuar"));
        QCOMPARE(env_->db().scalar(QStringLiteral("SELECT count(*) FROM Titulares")).toInt(), 0);

        QCOMPARE(run({"titular", "agregar", "--nombre", "LA \"ESPIGA\"", "--cuit", "20123456786"}).rc, 0);
        QCOMPARE(valor("TitularNombre", "20-12345678-6").toString(), QStringLiteral("LA \"ESPIGA\""));
        QCOMPARE(valor("TitularDobleAltura", "20-12345678-6").toInt(), 0);
        QCOMPARE(
            run({"titular", "agregar", "--nombre", "LA ESPIGA SA", "--cuit", "20-12345678-6", "--doble-altura"}).rc, 0);
        QCOMPARE(env_->db().scalar(QStringLiteral("SELECT count(*) FROM Titulares")).toInt(), 1);
        QCOMPARE(valor("TitularNombre", "20-12345678-6").toString(), QStringLiteral("LA ESPIGA SA"));
        QCOMPARE(valor("TitularDobleAltura", "20-12345678-6").toInt(), 1);
        env_->db().exec(QStringLiteral("UPDATE Titulares SET TitularLlavePrivada='k'"));
        QCOMPARE(run({"titular", "agregar", "--nombre", "BETA", "--cuit", "20-30111222-0"}).rc, 0);

        c = run({"titular", "listar"});
        QCOMPARE(c.rc, 0);
        QCOMPARE(c.out, QStringLiteral("CUIT\tNombre\tLlave privada\tCertificado AFIP\tFirma digital\n"
                                       "20-30111222-0\tBETA\tNO\tNO\tNO\n"
                                       "20-12345678-6\tLA ESPIGA SA\tSI\tNO\tNO\n"));
    }

    // The three steps from the command line, with the window's refusals.
    void certificados()
    {
        const QString d = tmp_.path();
        CAPrueba ca(d);
        QVERIFY(ca.ok());
        addTitular(env_->db(), QStringLiteral("LA ESPIGA SA"), QStringLiteral("20-12345678-6"));

        Corrida c = run({"certificado", "estado", "--titular", "20-30111222-0"});
        QCOMPARE(c.rc, 1);
        QCOMPARE(c.err.trimmed(), QStringLiteral("Atención: No hay titulares registrados para ese CUIT."));
        c = run({"certificado", "cargar", "--titular", "20123456786", d + "/x.crt"});
        QCOMPARE(c.rc, 1);
        QVERIFY(c.err.contains(QStringLiteral("El titular no tiene llave privada")));

        const QString csr = d + QStringLiteral("/espiga.csr");
        c = run({"certificado", "csr", "--titular", "20123456786", "--salida", csr});
        QCOMPARE(c.rc, 0);
        QVERIFY(c.err.contains(QStringLiteral("Llave y CSR generados exitosamente.")));
        QCOMPARE(
            QString::fromLatin1(openssl({"req", "-in", csr, "-noout", "-subject", "-nameopt", "compat"}).out).trimmed(),
            QStringLiteral("subject=/C=AR/O=LA ESPIGA SA/CN=LA_ESPIGA_SA001/serialNumber=CUIT 20123456786"));
        c = run({"certificado", "csr", "--titular", "20123456786", "--salida", csr});
        QCOMPARE(c.rc, 1);
        QVERIFY(c.err.contains(QStringLiteral("use --regenerar")));
        c = run({"certificado", "firma", "--titular", "20123456786"});
        QCOMPARE(c.rc, 1);

        QFile f(csr);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString crt = escribir(d, QStringLiteral("espiga.crt"), ca.firmar(f.readAll()));
        const QString otro =
            escribir(d, QStringLiteral("otro.crt"),
                     ca.firmar(certificados::generarCSR(certificados::generarLlave(), "X", "X001", "20123456786")));
        c = run({"certificado", "cargar", "--titular", "20123456786", otro});
        QCOMPARE(c.rc, 1);
        QCOMPARE(c.err.trimmed(),
                 QStringLiteral("Atención: El certificado no corresponde con la firma (PK) existente."));
        QVERIFY(valor("TitularCertificadoAFIP", "20-12345678-6").toString().isEmpty());
        QCOMPARE(run({"certificado", "cargar", "--titular", "20123456786", crt}).rc, 0);
        c = run({"certificado", "firma", "--titular", "20123456786"});
        QCOMPARE(c.rc, 0);
        QVERIFY(c.err.contains(QStringLiteral("Firma digital generada exitosamente.")));
        QCOMPARE(firmadigital::cuitFirma(valor("TitularFirmaDigital", "20-12345678-6").toString()),
                 QStringLiteral("20123456786"));
        c = run({"certificado", "firma", "--titular", "20123456786"});
        QCOMPARE(c.rc, 1);
        QCOMPARE(run({"certificado", "firma", "--titular", "20123456786", "--regenerar"}).rc, 0);

        c = run({"certificado", "estado", "--titular", "20-12345678-6"});
        QCOMPARE(c.rc, 0);
        const QString pub = QString::fromLatin1(
            QCryptographicHash::hash(openssl({"x509", "-in", crt, "-pubkey", "-noout"}).out, QCryptographicHash::Md5)
                .toHex());
        for (const QString &l : {QStringLiteral("CN     : LA_ESPIGA_SA001"), "CRTAFIP: " + pub, "CSR    : " + pub,
                                 "CRT    : " + pub, "PK     : " + pub})
            QVERIFY2(c.out.split(QLatin1Char('\n')).contains(l), qPrintable(c.out));
        QVERIFY(c.out.contains(QStringLiteral("Vencimiento firma digital: notAfter=")));
    }

    // A key and certificate from elsewhere: checked like step 2, stored with the signature at once.
    void importar()
    {
        const QString d = tmp_.path();
        CAPrueba ca(d);
        addTitular(env_->db(), QStringLiteral("BETA"), QStringLiteral("20-30111222-0"));
        // The holder's key as newer tools write it (PKCS#8) and its certificate.
        QVERIFY(
            openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", d + "/beta.key"}).rc ==
            0);
        const SalidaOpenssl req = openssl(
            {"req", "-new", "-key", d + "/beta.key", "-subj", "/C=AR/O=BETA/CN=beta/serialNumber=CUIT 20301112220"});
        const QString crt = escribir(d, QStringLiteral("beta.crt"), ca.firmar(req.out));
        const QString otro =
            escribir(d, QStringLiteral("otro.crt"),
                     ca.firmar(certificados::generarCSR(certificados::generarLlave(), "X", "X001", "20301112220")));

        Corrida c = run(
            {"certificado", "importar", "--titular", "20301112220", "--llave", d + "/beta.key", "--certificado", otro});
        QCOMPARE(c.rc, 1);
        QCOMPARE(c.err.trimmed(),
                 QStringLiteral("Atención: El certificado no corresponde con la firma (PK) existente."));
        c = run({"certificado", "importar", "--titular", "20301112220", "--llave", crt, "--certificado", crt});
        QCOMPARE(c.rc, 1);
        QVERIFY(valor("TitularLlavePrivada", "20-30111222-0").toString().isEmpty());

        c = run(
            {"certificado", "importar", "--titular", "20301112220", "--llave", d + "/beta.key", "--certificado", crt});
        QCOMPARE(c.rc, 0);
        const QString llave = valor("TitularLlavePrivada", "20-30111222-0").toString();
        QVERIFY(llave.startsWith(QLatin1String("-----BEGIN RSA PRIVATE KEY-----")));
        QFile crtFile(crt);
        QVERIFY(crtFile.open(QIODevice::ReadOnly));
        QCOMPARE(valor("TitularMD5", "20-30111222-0").toString(), certificados::md5Modulo(crtFile.readAll()));
        QCOMPARE(valor("TitularCN", "20-30111222-0").toString(), QStringLiteral("beta"));
        const QString firma = valor("TitularFirmaDigital", "20-30111222-0").toString();
        firmadigital::Llave k = firmadigital::llave(firma);
        firmadigital::Certificado cert = firmadigital::certificado(firma);
        QVERIFY(firmadigital::corresponde(k.get(), cert.get()));
        QCOMPARE(firmadigital::cuitFirma(firma), QStringLiteral("20301112220"));
    }
};

QTEST_GUILESS_MAIN(TestTitularCli)
#include "test_titularcli.moc"
