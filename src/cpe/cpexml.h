#pragma once
// Writing WSCPE requests and reading its answers from the element lists of cpetipos.h.
#include "afip/soap.h"
#include "cpe/cpetipos.h"

#include <QXmlStreamWriter>
#include <type_traits>

namespace tolvex::cpe
{

extern const QString kNamespaceCPE;

// Thrown for an answer whose values do not fit their types.
[[noreturn]] void respuestaInvalida(const QString &elemento);

// Date and time as the service takes them: Argentine local time without zone.
QString textoFechaHora(const QDateTime &d);
// Reads the service's date-times: without zone they are Argentine local time (UTC-3).
QDateTime leerFechaHora(const QString &t);
// The same instant in Argentine time, for showing and storing.
QDateTime horaArgentina(const QDateTime &d);

template <class T, class = void> struct esEstructura : std::false_type {
};
template <class T>
struct esEstructura<T, std::void_t<decltype(std::declval<T &>().campos(std::declval<int &>()))>> : std::true_type {
};

// Writes each element in list order; unset optionals are left out.
class Escritor
{
  public:
    explicit Escritor(QXmlStreamWriter &w) : w_(w) {}

    void operator()(const char *n, const QString &x) { w_.writeTextElement(QLatin1String(n), x); }
    void operator()(const char *n, bool x) { (*this)(n, x ? QStringLiteral("true") : QStringLiteral("false")); }
    void operator()(const char *n, double x) { (*this)(n, QString::number(x, 'f', 2)); }
    void operator()(const char *n, qint32 x) { (*this)(n, QString::number(x)); }
    void operator()(const char *n, qint64 x) { (*this)(n, QString::number(x)); }
    void operator()(const char *n, const QDateTime &x) { (*this)(n, textoFechaHora(x)); }
    void operator()(const char *n, const QDate &x) { (*this)(n, x.toString(QStringLiteral("yyyy-MM-dd"))); }
    void operator()(const char *n, const QByteArray &x) { (*this)(n, QString::fromLatin1(x.toBase64())); }
    template <class T> void operator()(const char *n, const std::optional<T> &x)
    {
        if (x)
            (*this)(n, *x);
    }
    template <class T> std::enable_if_t<esEstructura<T>::value> operator()(const char *n, const T &x)
    {
        w_.writeStartElement(QLatin1String(n));
        const_cast<T &>(x).campos(*this);
        w_.writeEndElement();
    }
    // An element repeated in place, once per item.
    template <class T> void operator()(const char *n, const QList<T> &x)
    {
        for (const T &e : x)
            (*this)(n, e);
    }
    template <class T> void operator()(const char *n, const QList<T> &x, const char *item)
    {
        w_.writeStartElement(QLatin1String(n));
        for (const T &e : x)
            (*this)(item, e);
        w_.writeEndElement();
    }

  private:
    QXmlStreamWriter &w_;
};

// Reads the elements of one answer element by local name; a missing element leaves its field as
// it is. A value that does not fit its type makes the answer invalid.
class Lector
{
  public:
    explicit Lector(const XmlNodo &n) : n_(n) {}

    void operator()(const char *n, QString &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            x = c->texto;
    }
    void operator()(const char *n, bool &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            leer(*c, x);
    }
    void operator()(const char *n, double &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            leer(*c, x);
    }
    void operator()(const char *n, qint32 &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            leer(*c, x);
    }
    void operator()(const char *n, qint64 &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            leer(*c, x);
    }
    void operator()(const char *n, QDateTime &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            leer(*c, x);
    }
    void operator()(const char *n, QByteArray &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            leer(*c, x);
    }
    template <class T> void operator()(const char *n, std::optional<T> &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n))) {
            T v{};
            leer(*c, v);
            x = std::move(v);
        }
    }
    template <class T> std::enable_if_t<esEstructura<T>::value> operator()(const char *n, T &x)
    {
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n)))
            leer(*c, x);
    }
    template <class T> void operator()(const char *n, QList<T> &x)
    {
        x.clear();
        for (const XmlNodo *c : n_.hijosLlamados(QString::fromLatin1(n))) {
            T v{};
            leer(*c, v);
            x.append(std::move(v));
        }
    }
    // Absent, empty, one or many items.
    template <class T> void operator()(const char *n, QList<T> &x, const char *item)
    {
        x.clear();
        if (const XmlNodo *c = n_.hijo(QString::fromLatin1(n))) {
            Lector l(*c);
            l(item, x);
        }
    }

  private:
    static void leer(const XmlNodo &c, QString &x) { x = c.texto; }
    static void leer(const XmlNodo &c, bool &x)
    {
        const QString t = c.texto.trimmed();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            x = true;
        else if (t == QLatin1String("false") || t == QLatin1String("0"))
            x = false;
        else
            respuestaInvalida(c.nombre);
    }
    template <class T> static std::enable_if_t<std::is_arithmetic_v<T>> leer(const XmlNodo &c, T &x)
    {
        bool ok = false;
        const QString t = c.texto.trimmed();
        if constexpr (std::is_same_v<T, double>)
            x = t.toDouble(&ok);
        else if constexpr (std::is_same_v<T, qint64>)
            x = t.toLongLong(&ok);
        else
            x = t.toInt(&ok);
        if (!ok)
            respuestaInvalida(c.nombre);
    }
    static void leer(const XmlNodo &c, QDateTime &x)
    {
        if (c.texto.trimmed().isEmpty())
            return;
        x = leerFechaHora(c.texto);
        if (!x.isValid())
            respuestaInvalida(c.nombre);
    }
    static void leer(const XmlNodo &c, QByteArray &x)
    {
        auto r = QByteArray::fromBase64Encoding(c.texto.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            respuestaInvalida(c.nombre);
        x = *r;
    }
    template <class T> static std::enable_if_t<esEstructura<T>::value> leer(const XmlNodo &c, T &x)
    {
        Lector l(c);
        x.campos(l);
    }
    const XmlNodo &n_;
};

// The request body alone: `<ser:OpReq>` in the service's namespace, its content unqualified.
template <class Sol>
void escribirOperacion(QXmlStreamWriter &w, const QString &elemento, const Auth *auth, const Sol *solicitud)
{
    w.writeStartElement(QStringLiteral("ser:") + elemento);
    w.writeAttribute(QStringLiteral("xmlns:ser"), kNamespaceCPE);
    Escritor e(w);
    if (auth)
        e("auth", *auth);
    if (solicitud)
        e("solicitud", *solicitud);
    w.writeEndElement();
}

template <class Sol> QByteArray xmlOperacion(const QString &elemento, const Auth *auth, const Sol *solicitud)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    escribirOperacion(w, elemento, auth, solicitud);
    return out;
}

// Reads the answer type from the operation's `respuesta`.
template <class Resp> Resp leerRespuesta(const XmlNodo &cuerpo)
{
    const XmlNodo *r = cuerpo.hijo(u"respuesta");
    if (!r)
        respuestaInvalida(QStringLiteral("respuesta"));
    Resp out{};
    Lector l(*r);
    out.campos(l);
    return out;
}

} // namespace tolvex::cpe
