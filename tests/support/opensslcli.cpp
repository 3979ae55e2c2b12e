/*
 * Helpers around the openssl command for certificate tests. openssl() runs one command, feeds it
 * standard input and keeps the exit code with standard output and standard error apart. escribir()
 * puts text on disk. CAPrueba makes a self-signed authority once in its folder, then signs each
 * request it is given, writing it to a new file name with a new serial.
 */
#include "support/opensslcli.h"

#include <QFile>
#include <QProcess>

namespace tolvex::test
{

SalidaOpenssl openssl(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    SalidaOpenssl s;
    // When openssl does not start, rc stays -1 and both outputs stay empty.
    if (!p.waitForStarted())
        return s;
    // The write channel is then closed, so a command reading standard input sees its end.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    s.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = p.readAllStandardOutput();
    s.err = p.readAllStandardError();
    return s;
}

// When the file cannot be opened nothing is written, but the path is still returned.
QString escribir(const QString &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    return path;
}

CAPrueba::CAPrueba(const QString &dir) : dir_(dir)
{
    // ok_ is true only when the req command exits 0; the authority lasts 3650 days.
    ok_ = openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   dir + QStringLiteral("/ca.key"), QStringLiteral("-out"), dir + QStringLiteral("/ca.crt"),
                   QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                   QStringLiteral("/C=AR/O=AFIP/CN=Computadores Test/serialNumber=CUIT 33693450239")})
              .rc == 0;
}

QByteArray CAPrueba::firmar(const QByteArray &csrPem, int dias)
{
    // ++n_ names the requests req1.csr, req2.csr and so on, and gives serials 1001, 1002 and so
    // on, so certificates from one CAPrueba never share a serial. With no -out the PEM comes from
    // standard output, and the result is empty on failure.
    const QString csr = escribir(dir_, QStringLiteral("req%1.csr").arg(++n_), csrPem);
    const SalidaOpenssl s =
        openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                 dir_ + QStringLiteral("/ca.crt"), QStringLiteral("-CAkey"), dir_ + QStringLiteral("/ca.key"),
                 QStringLiteral("-set_serial"), QString::number(1000 + n_), QStringLiteral("-days"),
                 QString::number(dias), QStringLiteral("-sha256")});
    return s.rc == 0 ? s.out : QByteArray();
}

} // namespace tolvex::test
