/*
 * Gets access tickets from the agency's authentication service. AdquirirTicket is the entry point.
 * It reuses ctx.ticket, then the tra.ini cache loaded by LeerTRA, and only then calls
 * ObtenerTicket. ObtenerTicket checks the signature against the CUIT, takes the time from SNTP,
 * builds and signs the TRA, sends it with loginCms and parses the answer with leerTicketRespuesta.
 * Failures the user can act on are shown through the prompts and return ticketFallido, while other
 * errors propagate. ticketRechazado recognises rejection texts. DescartarTicket clears a matching
 * ticket from memory and marks its tra.ini entry as expired.
 */
#include "afip/wsaa.h"

#include "afip/direccionesafip.h"
#include "afip/sntp.h"
#include "afip/soap.h"
#include "afip/tra.h"
#include "afip/tracache.h"
#include "base/prompts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace tolvex
{

const QString kNamespaceWSAA = QStringLiteral("http://wsaa.view.sua.dvadac.desein.afip.gov");

namespace
{

const QString kAtencion = QStringLiteral("Atención");
const QString kFormato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
constexpr int kTimeoutLogin = 120000;
// Tickets of the agency last twelve hours from their generation.
constexpr int kDuracionTicket = 12 * 3600;

// These are removed at the start of each request, so trace files from an earlier login never sit
// beside the new ones.
const char *const kArchivosTrabajo[] = {"signature.crt", "LoginTicketRequest.xml", "LoginTicketRequest.xml.cms",
                                        "LoginTicketResponse.xml"};

void grabar(const QString &path, const QByteArray &data)
{
    // QSaveFile writes aside and replaces the file only on commit. Any failure throws an Error
    // naming the native path, and the old file is not left half written.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) < 0 || !f.commit())
        throw Error(QStringLiteral("No se pudo grabar el archivo ") + QDir::toNativeSeparators(path));
}

// The trace copy of the answer keeps everything but the ticket's signature.
QByteArray respuestaEnmascarada(const QString &xml)
{
    QString out = xml;
    // The two groups keep the tags. For example, "<sign>abc</sign>" becomes
    // "<sign>********</sign>".
    static const QRegularExpression sign(QStringLiteral("(<sign>)[^<]*(</sign>)"));
    out.replace(sign, QStringLiteral("\\1********\\2"));
    return out.toUtf8();
}

bool yaTieneTicket(const SoapFault &f)
{
    // Either the fault code or the message text, in any case, counts as "already has a ticket".
    return f.code() == QLatin1String("coe.alreadyAuthenticated") ||
           f.message().contains(QLatin1String("ya posee un TA valido"), Qt::CaseInsensitive);
}

// Until when the agency keeps the ticket this computer got last, when that is known and still ahead.
QDateTime vencimientoConocido(const AppContext &ctx, const QString &serial, const QString &servicio)
{
    TraEntry e;
    if (!leerTraIni(ctx.folders.temp + QStringLiteral("tra.ini"), claveTra(serial, servicio), e))
        return {};
    // A stored expiry wins. Otherwise the generation time plus twelve hours is used, so a ticket
    // generated at 08:00 with no expiry gives 20:00. A time already past yields an invalid value,
    // and the message then uses its generic wording.
    QDateTime hasta =
        e.expira.isValid() ? e.expira : (e.fecha.isValid() ? e.fecha.addSecs(kDuracionTicket) : QDateTime());
    return hasta.isValid() && QDateTime::currentDateTime() < hasta ? hasta : QDateTime();
}

QString mensajeYaTieneTicket(const QDateTime &hasta)
{
    const QString inicio = QStringLiteral("La AFIP todavía tiene un ticket de acceso válido para este equipo y no "
                                          "entregará uno nuevo ");
    if (hasta.isValid())
        return inicio + QStringLiteral("hasta el ") + hasta.toLocalTime().toString(kFormato) +
               QStringLiteral(".\r\nIntente nuevamente después de esa hora.");
    return inicio + QStringLiteral("hasta que venza (hasta 12 horas después de haberlo obtenido).\r\n"
                                   "Intente nuevamente más tarde.");
}

} // namespace

// Every failure that ObtenerTicket reports to the user returns this. AdquirirTicket passes on any
// ticket whose isValid is false without caching it.
Ticket ticketFallido()
{
    Ticket t;
    t.cuitRepresentado = QStringLiteral("1");
    return t;
}

QString loginCms(const Config &config, const QByteArray &cms, QByteArray *crudo)
{
    // The signed CMS goes as Latin-1 text inside in0.
    const QByteArray sobre = sobreSoap([&](QXmlStreamWriter &w) {
        w.writeStartElement(QStringLiteral("loginCms"));
        w.writeAttribute(QStringLiteral("xmlns"), kNamespaceWSAA);
        w.writeTextElement(QStringLiteral("in0"), QString::fromLatin1(cms));
        w.writeEndElement();
    });
    const SoapRespuesta r = llamarSoap(config, direccionWSAA(config), QByteArray(), sobre, kTimeoutLogin);
    if (crudo)
        *crudo = r.crudo;
    // The return element is accepted either as the body itself or nested inside it. Its absence
    // throws an Error that names the service host.
    const XmlNodo *ret =
        r.cuerpo.nombre == QLatin1String("loginCmsReturn") ? &r.cuerpo : r.cuerpo.buscar(u"loginCmsReturn");
    if (!ret)
        throw Error(QStringLiteral("La respuesta de ") + direccionWSAA(config).host() +
                    QStringLiteral(" no es válida."));
    return ret->texto;
}

Ticket leerTicketRespuesta(const QString &xml)
{
    XmlNodo raiz;
    const XmlNodo *token = nullptr, *sign = nullptr;
    if (leerXml(xml.toUtf8(), raiz)) {
        // The token may be the root element itself, while sign is searched below it. A missing or
        // blank value in either throws.
        token = raiz.nombre == QLatin1String("token") ? &raiz : raiz.buscar(u"token");
        sign = raiz.buscar(u"sign");
    }
    if (!token || !sign || token->texto.trimmed().isEmpty() || sign->texto.trimmed().isEmpty())
        throw Error(QStringLiteral("El servicio de autenticación de la AFIP no entregó un ticket de acceso válido."));
    Ticket t;
    t.token = token->texto.trimmed();
    t.sign = sign->texto.trimmed();
    // Times are tried as ISO with milliseconds, then without. An absent or unparsable element
    // leaves an invalid QDateTime.
    const auto hora = [&](QStringView n) {
        const XmlNodo *x = raiz.buscar(n);
        if (!x)
            return QDateTime();
        QDateTime d = QDateTime::fromString(x->texto.trimmed(), Qt::ISODateWithMs);
        return d.isValid() ? d : QDateTime::fromString(x->texto.trimmed(), Qt::ISODate);
    };
    t.generationTime = hora(u"generationTime");
    t.expirationTime = hora(u"expirationTime");
    return t;
}

namespace
{

// The service as the user knows it, for the messages that name it.
QString nombreServicio(const QString &servicio)
{
    if (servicio == QLatin1String("wsctg"))
        return QStringLiteral("CTG");
    if (servicio == QLatin1String("wscpe"))
        return QStringLiteral("Carta de Porte Electrónica (wscpe)");
    return servicio;
}

} // namespace

Ticket ObtenerTicket(AppContext &ctx, const QString &titularCUIT, const QString &firma, const QString &servicio)
{
    Prompts &prompts = *ctx.prompts;
    const IdentidadFirma id = leerIdentidadFirma(firma);
    // Dashes are dropped, so "20-12345678-9" becomes "20123456789". The signing identity's serial
    // must contain that text.
    const QString cuit = QString(titularCUIT).remove(QLatin1Char('-')).trimmed();
    if (cuit.isEmpty() || id.serial.isEmpty() || !id.serial.contains(cuit)) {
        prompts.message(
            kAtencion,
            QStringLiteral("La firma digital no corresponde al CUIT de la empresa. Debe generarla nuevamente "
                           "siguiendo las instrucciones del manual del usuario, sección 5.5"),
            Icon::Error);
        return ticketFallido();
    }

    // A zero, negative or non-numeric setting (toInt gives 0) falls back to 3000.
    const int espera = ctx.config.value(QStringLiteral("AFIP/SNTPTimeout"), QStringLiteral("3000")).toInt();
    QDateTime t = horaSNTP(servidorSNTP(ctx.config), espera > 0 ? espera : 3000);
    if (!t.isValid()) {
        prompts.message(kAtencion,
                        QStringLiteral("No es posible obtener la hora del servidor de la AFIP.\r\n"
                                       "El sistema utilizará la hora local del equipo."),
                        Icon::Warning);
        t = QDateTime::currentDateTimeUtc();
    }

    const QString temp = ctx.folders.temp;
    for (const char *f : kArchivosTrabajo)
        QFile::remove(temp + QLatin1String(f));

    // A random number from 0 to 99998 is passed to lineasTRA together with the time and the
    // service.
    const QByteArray tra = textoTRA(
        lineasTRA(id.source, int(QRandomGenerator::global()->bounded(99999)), t, servicio, homologacion(ctx.config)));
    if (ctx.trazaWS)
        grabar(temp + QStringLiteral("LoginTicketRequest.xml"), tra);

    QByteArray cms;
    try {
        cms = firmarTRA(tra, firma);
    } catch (const Error &e) {
        prompts.message(kAtencion, e.message(), Icon::Error);
        return ticketFallido();
    }
    if (ctx.trazaWS)
        grabar(temp + QStringLiteral("LoginTicketRequest.xml.cms"),
               "-----BEGIN CMS-----\r\n" + cms + "-----END CMS-----\r\n");

    QString respuesta;
    try {
        respuesta = loginCms(ctx.config, cms);
    } catch (const SoapFault &f) {
        if (f.message().contains(QLatin1String("Certificado expirado"))) {
            prompts.message(
                kAtencion,
                QStringLiteral("Certificado expirado. Deberá renovarlo en AFIP segun las instrucciones de la "
                               "sección 6 del manual de usuario de Tolvex"),
                Icon::Error);
            return ticketFallido();
        }
        if (f.message().contains(QLatin1String("Computador no autorizado"))) {
            prompts.message(
                kAtencion,
                QStringLiteral("Está faltando asociar el Alias con el web service de %1 en AFIP, consulte la "
                               "sección 6 del manual de usuario de Tolvex")
                    .arg(nombreServicio(servicio)),
                Icon::Error);
            return ticketFallido();
        }
        if (yaTieneTicket(f)) {
            // The cleaned CUIT is used as the serial, the same key that AdquirirTicket stores
            // under.
            prompts.message(kAtencion, mensajeYaTieneTicket(vencimientoConocido(ctx, cuit, servicio)), Icon::Warning);
            return ticketFallido();
        }
        throw;
    }
    if (ctx.trazaWS)
        grabar(temp + QStringLiteral("LoginTicketResponse.xml"), respuestaEnmascarada(respuesta));

    // leerTicketRespuesta throws when the token or sign is missing, so the ticket and the cache
    // are not touched.
    Ticket ticket = leerTicketRespuesta(respuesta);
    ticket.cuitRepresentado = cuit;
    ticket.servicio = servicio;
    return ticket;
}

Ticket AdquirirTicket(AppContext &ctx, const QString &titularCUIT, const QString &firma, const QString &servicio,
                      OrigenTicket *origen)
{
    const QString serial = QString(titularCUIT).remove(QLatin1Char('-')).trimmed();
    const QDateTime ahora = QDateTime::currentDateTime();
    // A ticket serves only for the same service and the same cleaned CUIT, with an expiry that is
    // either unknown or still ahead of ahora.
    const auto vigente = [&](const Ticket &t) {
        return t.isValid() && t.servicio == servicio && t.cuitRepresentado == serial &&
               (!t.expirationTime.isValid() || ahora < t.expirationTime);
    };
    if (origen)
        *origen = OrigenTicket::Ninguno;
    if (vigente(ctx.ticket)) {
        if (origen)
            *origen = OrigenTicket::Memoria;
        return ctx.ticket;
    }
    // LeerTRA is expected to leave the cached ticket in ctx.ticket, which is why vigente is
    // checked again right after it.
    LeerTRA(ctx, serial, ahora, servicio);
    if (vigente(ctx.ticket)) {
        if (origen)
            *origen = OrigenTicket::ArchivoTra;
        return ctx.ticket;
    }
    // Cleared before going to the network, so a failed login leaves no stale ticket in memory.
    ctx.ticket = Ticket{};

    Ticket t = ObtenerTicket(ctx, titularCUIT, firma, servicio);
    if (!t.isValid())
        return t;
    // The entry stores ahora as its date and an invalid expiry when the answer had none.
    // vencimientoConocido then falls back to date plus twelve hours.
    TraEntry e{t.token, t.sign, t.cuitRepresentado, ahora,
               t.expirationTime.isValid() ? t.expirationTime.toLocalTime() : QDateTime()};
    guardarTraIni(ctx.folders.temp + QStringLiteral("tra.ini"), claveTra(serial, servicio), e);
    // This applies only in memory, after the entry is saved. A ticket obtained at 09:00 with no
    // expiry is reused until 14:00.
    if (!t.expirationTime.isValid())
        t.expirationTime = ahora.addSecs(5 * 3600);
    ctx.ticket = t;
    if (origen)
        *origen = OrigenTicket::WSAA;
    return t;
}

bool ticketRechazado(const QString &texto)
{
    // Accents and case vary between the agency's services ("inválido", "invalidos", "Vencido").
    static const QRegularExpression marcas(QStringLiteral("\\p{M}"));
    static const QRegularExpression rechazo(QStringLiteral("\\b(token|sign|ticket)\\b.*\\b(invalid|vencid|expirad)"));
    // Decomposing and removing the combining marks strips the accents, so "Token inválido" becomes
    // "token invalido". That matches, because the regex needs token, sign or ticket before a word
    // starting invalid, vencid or expirad.
    const QString t = texto.normalized(QString::NormalizationForm_D).remove(marcas).toLower();
    return rechazo.match(t).hasMatch();
}

void DescartarTicket(AppContext &ctx, const QString &titularCUIT, const QString &servicio)
{
    const QString serial = QString(titularCUIT).remove(QLatin1Char('-')).trimmed();
    // The ticket in memory is cleared only when it belongs to this CUIT and service.
    if (ctx.ticket.cuitRepresentado == serial && ctx.ticket.servicio == servicio)
        ctx.ticket = Ticket{};
    const QString ini = ctx.folders.temp + QStringLiteral("tra.ini");
    const QString clave = claveTra(serial, servicio);
    TraEntry e;
    if (leerTraIni(ini, clave, e)) {
        // The entry stays readable (its date) but no longer serves.
        e.expira = QDateTime::currentDateTime().addSecs(-1);
        guardarTraIni(ini, clave, e);
    }
}

} // namespace tolvex
