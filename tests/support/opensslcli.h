#pragma once
// The openssl command-line tool as the oracle of the certificate tests, and a test CA that signs
// requests the way the agency would.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolvex::test
{

struct SalidaOpenssl {
    int rc = -1;
    QByteArray out, err;
};

// Runs openssl with the arguments, feeding input on standard input.
SalidaOpenssl openssl(const QStringList &args, const QByteArray &input = {});

// Writes text to dir/name and returns the path.
QString escribir(const QString &dir, const QString &name, const QByteArray &text);

// A CA (key and self-signed certificate) made once in dir; signs a CSR into a certificate PEM.
class CAPrueba
{
  public:
    explicit CAPrueba(const QString &dir);
    QByteArray firmar(const QByteArray &csrPem, int dias = 730);
    bool ok() const { return ok_; }

  private:
    QString dir_;
    bool ok_ = false;
    int n_ = 0;
};

} // namespace tolvex::test
