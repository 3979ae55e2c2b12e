/*
 * Builds the login ticket request (TRA) for a holder, signs it with the certificate and key held
 * in the holder's signature text, and reads certificate expiry dates. Data flows from
 * leerIdentidadFirma (the source and serial) to lineasTRA and textoTRA (the XML bytes), then to
 * firmarTRA, which signs them as CMS and hands the PEM to cuerpoCMS to strip the armour lines.
 * Failures inside libcrypto go through fallaFirma, which drains the library's error queue into the
 * thrown Error. The queue is cleared before each stage, so a message carries only the reasons of
 * the step that failed.
 */
#include "afip/tra.h"

#include "afip/firmadigital.h"
#include "base/error.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace tolvex
{

namespace
{

// A fixed offset in seconds (-10800), so every time is written as UTC-3 with no daylight-saving
// rule applied.
constexpr int kArgentina = -3 * 3600;

// Deleters let unique_ptr free the OpenSSL objects on every exit, including the throws from
// fallaFirma.
struct LiberarBio {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct LiberarCms {
    void operator()(CMS_ContentInfo *c) const { CMS_ContentInfo_free(c); }
};
using Bio = std::unique_ptr<BIO, LiberarBio>;

// BIO_new_mem_buf reads the caller's buffer in place, so the QByteArray must outlive the returned
// Bio.
Bio bioDe(const QByteArray &data) { return Bio(BIO_new_mem_buf(data.constData(), int(data.size()))); }

// The reasons libcrypto queued, one per line; the queue is emptied.
QString motivosOpenssl()
{
    // ERR_get_error pops one code per call and returns 0 when the queue is empty. Each text is cut
    // to the 256-byte buffer.
    QStringList out;
    unsigned long e;
    char buf[256];
    while ((e = ERR_get_error()) != 0) {
        ERR_error_string_n(e, buf, sizeof buf);
        out << QString::fromLatin1(buf);
    }
    return out.join(QStringLiteral("\r\n"));
}

// The library's reasons are appended only when the queue held any, so the message never ends in an
// empty line.
[[noreturn]] void fallaFirma(const QString &motivo)
{
    const QString detalle = motivosOpenssl();
    throw Error(QStringLiteral("Se ha producido un error: \r\n") + motivo +
                (detalle.isEmpty() ? QString() : QStringLiteral("\r\n") + detalle));
}

// "C = AR" -> "C=AR"
QString componente(const QString &c)
{
    // Splits at the first '=' only, so a value that itself contains '=' stays whole. For example,
    // "serialNumber = CUIT 1" becomes "serialNumber=CUIT 1". A part without '=' is returned
    // trimmed.
    const int eq = c.indexOf(QLatin1Char('='));
    if (eq < 0)
        return c.trimmed();
    return c.left(eq).trimmed() + QLatin1Char('=') + c.mid(eq + 1).trimmed();
}

// Splits the comma form at ", " not preceded by a backslash (escaped commas stay in the value).
QStringList partesComa(const QString &s)
{
    // A backslash keeps the next character and is itself dropped, while a bare comma ends a part.
    // The blank after the comma stays and is trimmed later by componente. Example: "O = A\, B, CN
    // = Y" gives "O = A, B" and " CN = Y". A backslash as the very last character is kept as is.
    QStringList out;
    QString cur;
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('\\') && i + 1 < s.size()) {
            cur += s.at(i + 1);
            ++i;
        } else if (s.at(i) == QLatin1Char(',')) {
            out << cur;
            cur.clear();
        } else {
            cur += s.at(i);
        }
    }
    out << cur;
    return out;
}

} // namespace

IdentidadFirma leerIdentidadFirma(const QString &firma)
{
    // The components keep their order here (the request's source lists them reversed), which the
    // keyed reader of the certificates step does not.
    IdentidadFirma id;
    const QString resto = firmadigital::lineaSubject(firma);
    if (resto.isEmpty())
        return id;
    // A leading '/' marks the slash form, and mid(1) drops it so the first part is not empty. Any
    // other text is read as the comma form.
    const QStringList partes =
        resto.startsWith(QLatin1Char('/')) ? resto.mid(1).split(QLatin1Char('/')) : partesComa(resto);
    QStringList comps;
    for (const QString &p : partes) {
        const QString c = componente(p);
        // Empty parts, such as one left by a trailing slash, are skipped.
        if (c.isEmpty())
            continue;
        // Prepending reverses the order. "/C=AR/O=X/CN=Y" gives the source "CN=Y, O=X, C=AR".
        comps.prepend(c);
        // The 13 skipped characters are the length of "serialNumber=". When several such
        // components appear, the last one wins.
        if (c.startsWith(QLatin1String("serialNumber="), Qt::CaseInsensitive))
            id.serial = c.mid(13);
    }
    id.source = comps.join(QStringLiteral(", "));
    return id;
}

// The same instant, shown at the fixed UTC-3 offset whatever the machine's zone.
QDateTime horaArgentina(const QDateTime &t) { return t.toOffsetFromUtc(kArgentina); }

QStringList lineasTRA(const QString &source, int uniqueId, const QDateTime &t, const QString &servicio,
                      bool homologacion)
{
    // Writes the wall time at UTC-3 with a literal "-03:00" suffix that matches kArgentina. For t
    // = 12:00:00 UTC, the generation time is 08:55:00-03:00 and the expiration time
    // 09:10:00-03:00.
    const auto hora = [&](qint64 secs) {
        return horaArgentina(t.addSecs(secs)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
               QStringLiteral("-03:00");
    };
    // The source and the service are HTML-escaped, so characters such as '&' or '<' in a subject
    // cannot break the XML.
    return {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<loginTicketRequest version=\"1.0\">"),
        QStringLiteral(" <header>"),
        QStringLiteral("  <source>") + source.toHtmlEscaped() + QStringLiteral("</source>"),
        QStringLiteral("  <destination>CN=%1, O=AFIP, C=AR, SERIALNUMBER=CUIT 33693450239</destination>")
            .arg(homologacion ? QStringLiteral("wsaahomo") : QStringLiteral("wsaa")),
        QStringLiteral("  <uniqueId>") + QString::number(uniqueId) + QStringLiteral("</uniqueId>"),
        QStringLiteral("  <generationTime>") + hora(-5 * 60) + QStringLiteral("</generationTime>"),
        QStringLiteral("  <expirationTime>") + hora(10 * 60) + QStringLiteral("</expirationTime>"),
        QStringLiteral(" </header>"),
        QStringLiteral(" <service>") + servicio.toHtmlEscaped() + QStringLiteral("</service>"),
        QStringLiteral("</loginTicketRequest>"),
    };
}

QByteArray textoTRA(const QStringList &lineas)
{
    // Every line ends with CR LF, the last one included.
    return (lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray cuerpoCMS(const QByteArray &pem)
{
    // Splitting at LF and chopping CR accepts both LF and CR LF input.
    QList<QByteArray> lines = pem.split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line end
    // The armour is removed only when BEGIN is the first line, and END only when it is also the
    // last. Otherwise the text is kept whole. Empty input gives empty output.
    if (!lines.isEmpty() && lines.first().contains("-----BEGIN CMS-----")) {
        lines.removeFirst();
        if (!lines.isEmpty() && lines.last().contains("-----END CMS-----"))
            lines.removeLast();
    }
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

QByteArray firmarTRA(const QByteArray &tra, const QString &firma)
{
    // Stale reasons from earlier calls are discarded so they cannot show up in this call's
    // message.
    ERR_clear_error();
    const firmadigital::Certificado cert = firmadigital::certificado(firma);
    if (!cert)
        fallaFirma(QStringLiteral("la firma digital no contiene un certificado legible."));
    const firmadigital::Llave key = firmadigital::llave(firma);
    if (!key)
        fallaFirma(QStringLiteral("la firma digital no contiene una clave privada legible."));
    if (!firmadigital::corresponde(key.get(), cert.get()))
        fallaFirma(QStringLiteral("la clave privada no corresponde al certificado de la firma digital."));
    // Cleared again after the checks passed, so a signing failure reports only the reasons of
    // CMS_sign or of the PEM write.
    ERR_clear_error();

    Bio in = bioDe(tra);
    // Flags 0 means no CMS_DETACHED, so the TRA content stays inside the SignedData.
    std::unique_ptr<CMS_ContentInfo, LiberarCms> cms(CMS_sign(cert.get(), key.get(), nullptr, in.get(), 0));
    if (!cms)
        fallaFirma(QStringLiteral("no se pudo firmar el pedido de ticket."));
    Bio out(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_CMS_stream(out.get(), cms.get(), nullptr, 0) != 1)
        fallaFirma(QStringLiteral("no se pudo escribir el pedido firmado."));
    char *data = nullptr;
    // The pointer refers to memory owned by `out`. The QByteArray made from it copies the bytes
    // before `out` is freed on return.
    const long n = BIO_get_mem_data(out.get(), &data);
    return cuerpoCMS(QByteArray(data, int(n)));
}

// A sentinel meaning "no readable date". It has no time zone given, so it is local time.
QDateTime fechaIlegible() { return QDateTime(QDate(1990, 1, 1), QTime(12, 0)); }

QDateTime vencimientoCertificadoPem(const QByteArray &pem)
{
    // Drops whatever reasons the read queued. This function reports failure only through the
    // sentinel date.
    const firmadigital::Certificado cert = firmadigital::leerCertificado(firmadigital::bloquePem(pem, "CERTIFICATE"));
    ERR_clear_error();
    const QDateTime utc = firmadigital::vencimiento(cert.get());
    return utc.isValid() ? horaArgentina(utc) : fechaIlegible();
}

QDateTime FechaVencimientoCertificado(const QString &archivo)
{
    QFile f(archivo);
    // A file that cannot be opened gets the same sentinel as an unreadable certificate.
    if (!f.open(QIODevice::ReadOnly))
        return fechaIlegible();
    return vencimientoCertificadoPem(f.readAll());
}

} // namespace tolvex
