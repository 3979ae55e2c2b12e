/*
 * Builds a holder's signing identity by running the openssl command in a temporary folder: a
 * self-signed authority, a holder key and request, the authority's signature on that request, and
 * a PKCS#12 bundle that is then printed back unencrypted as text. The constructor runs the steps
 * in order, because each one reads files the previous one wrote. On the first failing step it
 * keeps the tool's output in error and leaves texto empty, so ok() reports false. textoBarras
 * rewrites only the subject line of that printed text.
 */
#include "support/firmaprueba.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace tolvex::test
{

// Runs in dir_, so the bare file names in the arguments resolve inside the signature's folder.
// Merged channels put standard error into out too, which is what error shows on failure. The
// result is -1 when the process does not start or does not exit normally.
int FirmaPrueba::openssl(const QStringList &args, QByteArray *out, const QByteArray &input) const
{
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted())
        return -1;
    // The write channel is closed even when there is no input, so a command that reads standard
    // input sees its end instead of waiting.
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

FirmaPrueba::FirmaPrueba(const QString &cuit, const QString &organizacion, const QString &cn, int dias)
    : cuit_(cuit), org_(organizacion), cn_(cn)
{
    const QString d = dir_.path() + QLatin1Char('/');
    caFile = d + QStringLiteral("ca.crt");
    certFile = d + QStringLiteral("titular.crt");
    // With the defaults this reads /C=AR/O=Agro Uno SA/CN=agrouno/serialNumber=CUIT 20123456786.
    const QString subj = QStringLiteral("/C=AR/O=%1/CN=%2/serialNumber=CUIT %3").arg(organizacion, cn, cuit);
    // The order matters: ca.key, ca.crt and titular.csr must exist before the signing step, and
    // titular.crt before the export. The authority always lasts 30 days; only the holder's
    // certificate uses dias. The password x exists only to read the bundle back.
    const QList<QStringList> pasos = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "30", "-subj",
         "/CN=Tolvex Test Firma CA"},
        {"genrsa", "-out", "titular.key", "2048"},
        {"req", "-new", "-key", "titular.key", "-subj", subj, "-out", "titular.csr"},
        {"x509", "-req", "-in", "titular.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-set_serial", "7", "-days",
         QString::number(dias), "-out", "titular.crt"},
        {"pkcs12", "-export", "-inkey", "titular.key", "-in", "titular.crt", "-name", cn, "-passout", "pass:x", "-out",
         "alias.p12"},
    };
    for (const QStringList &a : pasos) {
        QByteArray out;
        if (openssl(a, &out) != 0) {
            error = QString::fromLocal8Bit(out);
            return;
        }
    }
    QByteArray out;
    // -nodes prints the key unencrypted and -clcerts prints only the holder's certificate, not the
    // authority's; this text is what texto keeps.
    if (openssl({"pkcs12", "-in", "alias.p12", "-nodes", "-clcerts", "-passin", "pass:x"}, &out) != 0) {
        error = QString::fromLocal8Bit(out);
        return;
    }
    QFile::remove(d + QStringLiteral("alias.p12"));
    texto = QString::fromUtf8(out);
}

QString FirmaPrueba::textoBarras() const
{
    QString t = texto;
    // MultilineOption makes ^ and $ match at each line, so every line that starts with subject= is
    // replaced whole.
    static const QRegularExpression linea(QStringLiteral("^subject=.*$"), QRegularExpression::MultilineOption);
    t.replace(linea, QStringLiteral("subject=/C=AR/O=%1/CN=%2/serialNumber=CUIT %3").arg(org_, cn_, cuit_));
    return t;
}

} // namespace tolvex::test
