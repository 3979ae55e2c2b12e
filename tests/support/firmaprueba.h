#pragma once
// A holder's digital signature made with the openssl command-line tool, as the certificates step
// stores it: a test authority signs the holder's certificate (subject C=AR, O, CN,
// serialNumber=CUIT + 11 digits) and `openssl pkcs12 -nodes -clcerts` prints key and certificate.
#include <QString>
#include <QTemporaryDir>

namespace tolvex::test
{

class FirmaPrueba
{
  public:
    // dias: the certificate's validity from now.
    explicit FirmaPrueba(const QString &cuit11 = QStringLiteral("20123456786"),
                         const QString &organizacion = QStringLiteral("Agro Uno SA"),
                         const QString &cn = QStringLiteral("agrouno"), int dias = 365);
    bool ok() const { return !texto.isEmpty(); }

    QString texto;    // what pkcs12 -nodes -clcerts printed (comma-form subject line)
    QString certFile; // the holder's certificate (PEM)
    QString caFile;   // the authority's certificate (PEM)
    QString error;    // the tool's output when something failed

    // The same text with the subject line in the slash form.
    QString textoBarras() const;
    QString dir() const { return dir_.path(); }

    // Runs openssl with the arguments in the signature's folder; the exit status, output in out.
    int openssl(const QStringList &args, QByteArray *out = nullptr, const QByteArray &input = {}) const;

  private:
    QTemporaryDir dir_;
    QString cuit_, org_, cn_;
};

} // namespace tolvex::test
