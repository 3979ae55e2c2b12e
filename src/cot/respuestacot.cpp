/*
 * Decodes the agency's answer bytes into text, sorts the answer into one RespuestaCOT kind,
 * extracts that kind's fields, and turns the result into the message shown to the user.
 * leerRespuestaCOT calls textoRespuestaCOT and parses the text with QDomDocument. It reads yes/no
 * and integer fields through siNoCOT and entero. mensajeRespuestaCOT and numeroRemitoCOT only read
 * a finished RespuestaCOT.
 */
#include "cot/respuestacot.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

namespace tolvex
{

namespace
{

QDomElement hijo(const QDomElement &e, const char *nombre) { return e.firstChildElement(QString::fromLatin1(nombre)); }

QString textoHijo(const QDomElement &e, const char *nombre) { return hijo(e, nombre).text(); }

// The text of the first node under the element (what "path/node()" selects).
QString primerNodo(const QDomElement &e)
{
    // An element as first child gives empty text here, unlike QDomElement::text, which would
    // gather all the nested text.
    const QDomNode n = e.firstChild();
    return n.isNull() ? QString() : n.nodeValue();
}

bool entero(const QString &s, qint32 &v)
{
    bool ok = false;
    // v is overwritten even when parsing fails. Surrounding spaces are allowed, but "12a", an
    // empty string or a value beyond 32 bits returns false.
    v = s.trimmed().toInt(&ok);
    return ok;
}

} // namespace

QString textoRespuestaCOT(const QByteArray &respuesta)
{
    // A byte-order mark decides first; the decoder drops the mark itself.
    if (const auto bom = QStringConverter::encodingForData(respuesta)) {
        QStringDecoder d(*bom);
        return d.decode(respuesta);
    }
    static const QRegularExpression declaracion(
        QStringLiteral("^\\s*<\\?xml\\s[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // The declaration is ASCII, so reading the first 256 bytes as Latin-1 is enough to find it.
    // Names are compared without case, hyphens or underscores, so "ISO-8859-1" and "latin_1" go
    // straight to the Latin-1 fallback. A name Qt cannot decode also falls back to Latin-1.
    const QRegularExpressionMatch m = declaracion.match(QString::fromLatin1(respuesta.left(256)));
    if (m.hasMatch()) {
        const QString nombre = m.captured(1).toLower().remove(QLatin1Char('_')).remove(QLatin1Char('-'));
        if (nombre != QLatin1String("iso88591") && nombre != QLatin1String("latin1")) {
            QStringDecoder d(m.captured(1).toLatin1().constData());
            if (d.isValid())
                return d.decode(respuesta);
        }
    }
    return QString::fromLatin1(respuesta);
}

std::optional<bool> siNoCOT(const QString &valor)
{
    // Case and surrounding spaces are ignored: " sí " becomes "SÍ" and counts as yes, while "S"
    // gives nullopt.
    const QString v = valor.trimmed().toUpper();
    if (v == QLatin1String("SI") || v == QStringLiteral("SÍ") || v == QLatin1String("TRUE") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("NO") || v == QLatin1String("FALSE") || v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

QString cotDeXMLComprobante(const QString &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return {};
    // A missing step in the path yields a null element, whose text is empty. A stored text without
    // that path therefore gives an empty string rather than an error.
    return textoHijo(hijo(hijo(doc.documentElement(), "validacionesRemitos"), "remito"), "cot").trimmed();
}

RespuestaCOT leerRespuestaCOT(const QByteArray &respuesta)
{
    RespuestaCOT r;
    // With no bytes the result keeps its default kind, Vacia.
    if (respuesta.isEmpty())
        return r;
    const QString texto = textoRespuestaCOT(respuesta);
    QDomDocument doc;
    // An HTML error page may happen to be well formed: only the agency's two documents count.
    const bool xml = bool(doc.setContent(texto));
    const QString nombreRaiz = doc.documentElement().tagName();
    if (!xml || (nombreRaiz != QLatin1String("TBError") && nombreRaiz != QLatin1String("TBCOMPROBANTE"))) {
        r.tipo = RespuestaCOT::Tipo::NoXML;
        // Only the first non-blank line is kept, so a long HTML page is shown briefly. An answer
        // made only of blank lines leaves primeraLinea empty.
        for (const QString &l : texto.split(QLatin1Char('\n'))) {
            if (!l.trimmed().isEmpty()) {
                r.primeraLinea = l.trimmed();
                break;
            }
        }
        return r;
    }
    const QDomElement raiz = doc.documentElement();
    if (raiz.tagName() == QLatin1String("TBError")) {
        r.tipo = RespuestaCOT::Tipo::TBError;
        r.codigoError = primerNodo(hijo(raiz, "codigoError"));
        r.mensajeError = primerNodo(hijo(raiz, "mensajeError"));
        return r;
    }
    const QDomElement remito = hijo(hijo(raiz, "validacionesRemitos"), "remito");
    // Only a plain yes grants; a value that says neither is not taken as one.
    const std::optional<bool> procesado = siNoCOT(textoHijo(remito, "procesado"));
    if (!procesado) {
        r.tipo = RespuestaCOT::Tipo::Invalida;
        r.detalle = QStringLiteral("procesado");
        return r;
    }
    if (!*procesado) {
        r.tipo = RespuestaCOT::Tipo::Rechazado;
        const QDomElement errores = hijo(remito, "errores");
        // A refusal with no error elements stays Rechazado with an empty list.
        for (QDomElement e = hijo(errores, "error"); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("error"))) {
            ErrorCOT err;
            if (!entero(textoHijo(e, "codigo"), err.codigo)) {
                // One unreadable code makes the whole answer Invalida. The errors read before it
                // stay in the list, but the kind changes.
                r.tipo = RespuestaCOT::Tipo::Invalida;
                r.detalle = QStringLiteral("codigo");
                return r;
            }
            err.descripcion = textoHijo(e, "descripcion");
            r.errores << err;
        }
        return r;
    }
    r.numeroUnico = textoHijo(remito, "numeroUnico");
    // numeroComprobante and codigoIntegridad are read directly under the root, while numeroUnico
    // and cot are read from the remito element.
    if (!entero(textoHijo(raiz, "numeroComprobante"), r.numeroComprobante)) {
        r.tipo = RespuestaCOT::Tipo::Invalida;
        r.detalle = QStringLiteral("numeroComprobante");
        return r;
    }
    r.codigoIntegridad = textoHijo(raiz, "codigoIntegridad");
    r.cot = textoHijo(remito, "cot").trimmed();
    QString elemento;
    QTextStream s(&elemento);
    // The root is serialised with two-space indentation and kept whole, so cotDeXMLComprobante can
    // later read the COT back from it.
    raiz.save(s, 2);
    r.xmlComprobante = elemento.trimmed();
    r.tipo = RespuestaCOT::Tipo::Otorgado;
    return r;
}

QString numeroRemitoCOT(const QString &numeroUnico)
{
    // The unique code "0740000100001234" gives "0001-00001234".
    return numeroUnico.mid(4, 4) + QLatin1Char('-') + numeroUnico.mid(8, 8);
}

QString mensajeRespuestaCOT(const RespuestaCOT &r)
{
    const QString motivos = QStringLiteral("El COT no ha sido procesado por los siguientes motivos:\r\n\r\n");
    switch (r.tipo) {
    case RespuestaCOT::Tipo::TBError:
        return motivos + r.codigoError + QStringLiteral(" - ") + r.mensajeError;
    case RespuestaCOT::Tipo::Rechazado: {
        QString t = motivos;
        for (const ErrorCOT &e : r.errores)
            t += QStringLiteral("%1").arg(e.codigo, 2, 10, QLatin1Char('0')) + QStringLiteral(" - ") + e.descripcion +
                 QStringLiteral("\r\n");
        return t;
    }
    case RespuestaCOT::Tipo::Otorgado:
        return QStringLiteral("La Carta de Porte ") + numeroRemitoCOT(r.numeroUnico) +
               QStringLiteral(" ha sido procesado sin inconvenientes.\r\n\r\nCOT otorgado.\r\n\r\nNúmero de "
                              "comprobante: ") +
               QString::number(r.numeroComprobante) + QStringLiteral("\r\nCódigo de integridad : ") +
               r.codigoIntegridad + QStringLiteral("\r\n") +
               (r.cot.isEmpty() ? QString() : QStringLiteral("COT: ") + r.cot + QStringLiteral("\r\n"));
    case RespuestaCOT::Tipo::Vacia:
        return QStringLiteral("Error de acceso a ARBA, verifique la clave de acceso y la conexión a internet.");
    case RespuestaCOT::Tipo::NoXML:
        return QStringLiteral("La respuesta de ARBA no es un documento válido. No se ha registrado el COT.\r\n\r\n"
                              "Respuesta recibida: ") +
               r.primeraLinea;
    case RespuestaCOT::Tipo::Invalida:
        return QStringLiteral("La respuesta de ARBA no es un documento válido (%1). No se ha registrado el COT.")
            .arg(r.detalle);
    }
    // This is reached only if tipo holds a value outside the enumeration.
    return {};
}

} // namespace tolvex
