// The certificate window driven through its buttons, the way a clerk sets up a holder: key and
// CSR, the agency's certificate, the signature, and the diagnostic mode. Every text is checked
// against the openssl command-line tool.
#include "afip/certificados.h"
#include "afip/firmadigital.h"
#include "afip/ui/tfcertificadosdigitales.h"
#include "support/opensslcli.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

const QString kCuit = QStringLiteral("20-12345678-6");
const QString kNombre = QStringLiteral("LA ESPIGA DEL SUR S.A.");

template <typename T> T *hijo(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

void click(QWidget *w, const char *name)
{
    QAbstractButton *b = hijo<QAbstractButton>(w, name);
    QVERIFY2(b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

QString leer(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Every file under the folder, with its text.
QMap<QString, QString> archivos(const QString &dir)
{
    QMap<QString, QString> out;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString p = it.next();
        out.insert(p, leer(p));
    }
    return out;
}

QString md5Cli(const QStringList &args)
{
    const SalidaOpenssl mod = openssl(args);
    const QString t = QString::fromLatin1(openssl({QStringLiteral("md5")}, mod.out).out);
    const int i = t.indexOf(QLatin1String("(stdin)= "));
    return i < 0 ? QString() : t.mid(i + 9, 32);
}

} // namespace

class TestCertificadosUi : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env_;
    qint64 id_ = -1;
    QTemporaryDir tmp_;

    QString columna(const char *c)
    {
        return env_->db()
            .scalar(QStringLiteral("SELECT %1 FROM Titulares WHERE TitularID=?").arg(QLatin1String(c)), {id_})
            .toString();
    }

  private slots:
    void init()
    {
        env_ = std::make_unique<TestEnv>();
        QVERIFY(env_->open());
        id_ = addTitular(env_->db(), kNombre, kCuit);
    }
    void cleanup() { env_.reset(); }

    // What the buttons offer follows what the holder has stored.
    void estadoBotones_data()
    {
        QTest::addColumn<int>("guardado"); // 0 nothing, 1 key, 2 key+certificate, 3 all three
        QTest::addColumn<QString>("habilitados");
        QTest::newRow("sin llave") << 0 << "butPK";
        QTest::newRow("llave, sin certificado") << 1 << "chkPK butCRT";
        QTest::newRow("llave y certificado, sin firma") << 2 << "chkPK chkCRT butDS";
        QTest::newRow("llave, certificado y firma") << 3 << "chkPK chkCRT chkDS";
    }
    void estadoBotones()
    {
        QFETCH(int, guardado);
        QFETCH(QString, habilitados);
        const char *cols[] = {"TitularLlavePrivada", "TitularCertificadoAFIP", "TitularFirmaDigital"};
        for (int i = 0; i < guardado; ++i)
            env_->db().exec(QStringLiteral("UPDATE Titulares SET %1='x' WHERE TitularID=?").arg(QLatin1String(cols[i])),
                            {id_});
        TFCertificadosDigitales w(env_->ctx, id_);
        w.show();
        QCOMPARE(hijo<QLabel>(&w, "lblTit")->text(), kCuit + QLatin1Char(' ') + kNombre);
        QStringList on;
        for (const char *n : {"butPK", "chkPK", "butCRT", "chkCRT", "butDS", "chkDS"}) {
            QAbstractButton *b = hijo<QAbstractButton>(&w, n);
            if (b->isEnabled())
                on << QLatin1String(n);
            QVERIFY(!b->isChecked());
        }
        QCOMPARE(on.join(QLatin1Char(' ')), habilitados);
        QVERIFY(!hijo<QPushButton>(&w, "butCheck")->isEnabled());
        QCOMPARE(w.width(), 424);
        // Ticking a "again" box offers its step; unticking withdraws it.
        if (guardado > 0) {
            click(&w, "chkPK");
            QVERIFY(hijo<QPushButton>(&w, "butPK")->isEnabled());
            click(&w, "chkPK");
            QVERIFY(!hijo<QPushButton>(&w, "butPK")->isEnabled());
        }
    }

    // The three steps from nothing to a signature, then a regeneration.
    void pasos()
    {
        ScriptedPrompts &p = env_->prompts;
        const QString docs = tmp_.path();
        CAPrueba ca(docs);
        QVERIFY(ca.ok());
        TFCertificadosDigitales w(env_->ctx, id_);
        w.show();

        // Step 1, refused: nothing stored.
        p.answer(false);
        click(&w, "butPK");
        QCOMPARE(p.shown.at(0).text, QStringLiteral("¿Confirma la generación de la llave privada y el CSR?"));
        QVERIFY(columna("TitularLlavePrivada").isEmpty());
        p.clear();

        // Step 1: key, digest, CN and CSR, and the CSR saved where the user chose.
        const QString csrPath = docs + QStringLiteral("/pedido.csr");
        p.answer(true);
        p.answer(csrPath);
        click(&w, "butPK");
        QCOMPARE(p.texts(),
                 QStringList({QStringLiteral("¿Confirma la generación de la llave privada y el CSR?"),
                              QStringLiteral("Llave y CSR generados exitosamente."),
                              QStringLiteral("Se ha guardado el archivo CSR en la ubicación seleccionada, "
                                             "consulte las instrucciones para continuar el proceso en AFIP")}));
        const Shown save = p.shown.at(2);
        QCOMPARE(save.kind, QStringLiteral("save"));
        QCOMPARE(save.dialog.title, QStringLiteral("Guardar archivo CSR"));
        QCOMPARE(save.dialog.filter, QStringLiteral("Certificate Signing Request|*.csr"));
        QCOMPARE(save.dialog.defaultExt, QStringLiteral("csr"));
        QCOMPARE(save.dialog.fileName, QStringLiteral("20123456786_001.csr"));
        QCOMPARE(p.busyDepth, 0);
        const QString llave = columna("TitularLlavePrivada");
        QVERIFY(llave.startsWith(QLatin1String("-----BEGIN RSA PRIVATE KEY-----")));
        const QString k = escribir(docs, QStringLiteral("k.key"), llave.toLatin1());
        QCOMPARE(columna("TitularMD5"), md5Cli({QStringLiteral("rsa"), QStringLiteral("-noout"),
                                                QStringLiteral("-modulus"), QStringLiteral("-in"), k}));
        QCOMPARE(columna("TitularCN"), QStringLiteral("LA_ESPIGA_DEL_SUR_S.A.001"));
        QCOMPARE(leer(csrPath), columna("TitularCSR"));
        const SalidaOpenssl v = openssl(
            {QStringLiteral("req"), QStringLiteral("-in"), csrPath, QStringLiteral("-noout"), QStringLiteral("-verify"),
             QStringLiteral("-subject"), QStringLiteral("-nameopt"), QStringLiteral("compat")});
        QVERIFY(v.err.contains("verify OK"));
        QCOMPARE(QString::fromLatin1(v.out).trimmed(),
                 QStringLiteral("subject=/C=AR/O=LA ESPIGA DEL SUR S.A./CN=LA_ESPIGA_DEL_SUR_S.A.001/"
                                "serialNumber=CUIT 20123456786"));
        QVERIFY(!hijo<QPushButton>(&w, "butPK")->isEnabled());
        QVERIFY(hijo<QCheckBox>(&w, "chkPK")->isEnabled());
        QVERIFY(hijo<QPushButton>(&w, "butCRT")->isEnabled());
        p.clear();

        // Step 2 with a certificate of another key: refused, nothing stored.
        const QByteArray otra = certificados::generarLlave();
        const QString crtOtra =
            escribir(docs, QStringLiteral("otra.crt"),
                     ca.firmar(certificados::generarCSR(otra, QStringLiteral("X"), QStringLiteral("X001"),
                                                        QStringLiteral("20123456786"))));
        p.answer(QStringList{crtOtra});
        click(&w, "butCRT");
        QCOMPARE(p.shown.at(0).dialog.title, QStringLiteral("Seleccione el certificado digital"));
        QCOMPARE(p.shown.at(0).dialog.filter, QStringLiteral("Certificados digitales (*.crt)|*.crt"));
        QCOMPARE(p.lastText(), QStringLiteral("El certificado no corresponde con la firma (PK) existente."));
        QCOMPARE(p.shown.last().icon, Icon::Information);
        QVERIFY(columna("TitularCertificadoAFIP").isEmpty());
        QVERIFY(hijo<QPushButton>(&w, "butCRT")->isEnabled());
        p.clear();

        // Step 2 with the agency's certificate of this key.
        const QByteArray cert = ca.firmar(columna("TitularCSR").toLatin1());
        const QString crt = escribir(docs, QStringLiteral("afip.crt"), cert);
        p.answer(QStringList{crt});
        click(&w, "butCRT");
        QCOMPARE(p.lastText(), QStringLiteral("Certificado digital incorporado exitosamente."));
        QCOMPARE(columna("TitularCertificadoAFIP"), QString::fromLatin1(cert));
        QVERIFY(!hijo<QPushButton>(&w, "butCRT")->isEnabled());
        QVERIFY(hijo<QPushButton>(&w, "butDS")->isEnabled());
        p.clear();

        // Step 3: the signature, which the tool reads back as one key and its certificate.
        p.answer(true);
        click(&w, "butDS");
        QCOMPARE(p.texts(), QStringList({QStringLiteral("¿Confirma la generación de la firma digital?"),
                                         QStringLiteral("Firma digital generada exitosamente.")}));
        const QString firma = columna("TitularFirmaDigital");
        QVERIFY(firma.contains(QLatin1String("\nsubject=/C=AR/O=LA ESPIGA DEL SUR S.A./CN=LA_ESPIGA_DEL_SUR_S.A.001/"
                                             "serialNumber=CUIT 20123456786\n")));
        QVERIFY(firma.contains(QLatin1String("-----BEGIN PRIVATE KEY-----")));
        const QString f = escribir(docs, QStringLiteral("firma.pem"), firma.toLatin1());
        QCOMPARE(md5Cli({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-modulus"),
                         QStringLiteral("-in"), f}),
                 md5Cli({QStringLiteral("rsa"), QStringLiteral("-noout"), QStringLiteral("-modulus"),
                         QStringLiteral("-in"), f}));
        QCOMPARE(firmadigital::cuitFirma(firma), QStringLiteral("20123456786"));
        QVERIFY(!hijo<QPushButton>(&w, "butDS")->isEnabled());
        QVERIFY(hijo<QCheckBox>(&w, "chkDS")->isEnabled());

        // Each step left its log; no key went to a file of the data folder, nor to the logs.
        const QMap<QString, QString> files = archivos(env_->dataDir());
        QStringList logs;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QVERIFY2(!it.value().contains(QLatin1String("PRIVATE KEY")), qPrintable(it.key()));
            if (it.key().startsWith(env_->ctx.folders.log))
                logs << it.value();
        }
        const QString todo = logs.join(QLatin1Char('\n'));
        for (const char *t : {"Generacion de CSR", "Carga certificado AFIP", "Generacion firma digital"})
            QVERIFY2(todo.contains(QLatin1String(t)), t);
        QVERIFY(todo.contains(QStringLiteral("MD5 PK = ") + columna("TitularMD5")));
        QVERIFY(QDir(env_->ctx.folders.temp).entryList(QDir::Files).isEmpty());
        p.clear();

        // Regeneration: its own question, the next CN; certificate and signature stay.
        click(&w, "chkPK");
        p.answer(true);
        p.answer(QString()); // the CSR is not saved
        click(&w, "butPK");
        QCOMPARE(p.shown.at(0).text, QStringLiteral("¿Confirma la regeneración de la llave privada y el CSR?\nEsto "
                                                    "implica reiniciar el proceso en AFIP"));
        QCOMPARE(p.shown.at(2).dialog.fileName, QStringLiteral("20123456786_002.csr"));
        QCOMPARE(columna("TitularCN"), QStringLiteral("LA_ESPIGA_DEL_SUR_S.A.002"));
        QVERIFY(columna("TitularLlavePrivada") != llave);
        QCOMPARE(columna("TitularFirmaDigital"), firma);
        QVERIFY(!hijo<QPushButton>(&w, "butPK")->isEnabled());
        QVERIFY(!hijo<QCheckBox>(&w, "chkPK")->isChecked());
        p.clear();

        // The old certificate no longer loads.
        click(&w, "chkCRT");
        p.answer(QStringList{crt});
        click(&w, "butCRT");
        QCOMPARE(p.lastText(), QStringLiteral("El certificado no corresponde con la firma (PK) existente."));
    }

    // Diagnostic mode: the wide window, the check's digests and the saved log.
    void diagnostico()
    {
        ScriptedPrompts &p = env_->prompts;
        const QString docs = tmp_.path();
        CAPrueba ca(docs);
        const QByteArray llave = certificados::generarLlave();
        const QByteArray csr =
            certificados::generarCSR(llave, kNombre, QStringLiteral("X001"), QStringLiteral("20123456786"));
        const QByteArray cert = ca.firmar(csr);
        const QString firma = firmadigital::armar(llave, cert);
        env_->db().exec(QStringLiteral("UPDATE Titulares SET TitularLlavePrivada=?, TitularCSR=?, "
                                       "TitularCertificadoAFIP=?, TitularFirmaDigital=? WHERE TitularID=?"),
                        {QString::fromLatin1(llave), QString::fromLatin1(csr), QString::fromLatin1(cert), firma, id_});
        TFCertificadosDigitales w(env_->ctx, id_);
        w.show();
        click(&w, "chkDiag");
        QCOMPARE(w.width(), 1040);
        QVERIFY(w.x() >= 0);
        QVERIFY(hijo<QPlainTextEdit>(&w, "memoDiag")->isVisible());
        QVERIFY(hijo<QPlainTextEdit>(&w, "memoDiag")->font().fixedPitch() ||
                QFontInfo(hijo<QPlainTextEdit>(&w, "memoDiag")->font()).fixedPitch());
        click(&w, "butCheck");
        const QString pub = QString::fromLatin1(
            QCryptographicHash::hash(openssl({QStringLiteral("pkey"), QStringLiteral("-pubout")}, llave).out,
                                     QCryptographicHash::Md5)
                .toHex());
        const QString memo = hijo<QPlainTextEdit>(&w, "memoDiag")->toPlainText();
        for (const QString &l :
             {QStringLiteral("***** Chequeo de certificados *****"), QStringLiteral("***** Certificado AFIP *****"),
              QStringLiteral("***** CSR *****"), QStringLiteral("***** Firma digital *****"),
              QStringLiteral("***** Llave privada *****"), QStringLiteral("***** Checksum *****"),
              QStringLiteral("CRTAFIP: ") + pub, QStringLiteral("CSR    : ") + pub, QStringLiteral("CRT    : ") + pub,
              QStringLiteral("PK     : ") + pub, QStringLiteral("***** Fin chequeo *****")})
            QVERIFY2(memo.split(QLatin1Char('\n')).contains(l), qPrintable(l));
        const QString fin =
            QString::fromLatin1(
                openssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-enddate")}, cert).out)
                .trimmed();
        QVERIFY2(memo.contains(fin), qPrintable(fin));
        QVERIFY(!memo.contains(QLatin1String("PRIVATE KEY")));

        const QString ruta = docs + QStringLiteral("/diagnostico.txt");
        p.answer(ruta);
        click(&w, "butDiag");
        QCOMPARE(p.shown.at(0).dialog.fileName, QStringLiteral("diagnostico.txt"));
        QCOMPARE(p.lastText(),
                 QStringLiteral("Se ha guardado la información de diagnostico en la ubicación seleccionada"));
        QVERIFY(leer(ruta).contains(QLatin1String("CRTAFIP: ") + pub));

        click(&w, "chkDiag");
        QCOMPARE(w.width(), 424);
        QVERIFY(!hijo<QPushButton>(&w, "butCheck")->isEnabled());
    }
};

QTEST_MAIN(TestCertificadosUi)
#include "test_certificados_ui.moc"
