#pragma once
// Writing CTG requests and reading CTG answers from the element lists of ctgtipos.h.
#include "afip/soap.h"
#include "ctg/ctgtipos.h"

#include <QXmlStreamWriter>
#include <type_traits>

namespace tolvex::ctg
{

extern const QString kNamespaceCTG;

// Thrown for an answer whose values do not fit their types.
[[noreturn]] void respuestaInvalida(const QString &elemento);

QString decimalATexto(double d);

template <class T, class = void> struct esEstructura : std::false_type {
};
template <class T>
struct esEstructura<T, std::void_t<decltype(std::declval<T &>().campos(std::declval<int &>()))>> : std::true_type {
};

// Writes each element in list order; unset optionals are left out, set ones always written.
class Escritor
{
  public:
    explicit Escritor(QXmlStreamWriter &w) : w_(w) {}

    void operator()(const char *n, const QString &x) { w_.writeTextElement(QLatin1String(n), x); }
    void operator()(const char *n, bool x) { texto(n, x ? QStringLiteral("true") : QStringLiteral("false")); }
    void operator()(const char *n, double x) { texto(n, decimalATexto(x)); }
    void operator()(const char *n, qint8 x) { texto(n, QString::number(int(x))); }
    void operator()(const char *n, qint32 x) { texto(n, QString::number(x)); }
    void operator()(const char *n, quint32 x) { texto(n, QString::number(x)); }
    void operator()(const char *n, qint64 x) { texto(n, QString::number(x)); }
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
    template <class T> void operator()(const char *n, const QList<T> &x, const char *item)
    {
        w_.writeStartElement(QLatin1String(n));
        for (const T &e : x)
            (*this)(item, e);
        w_.writeEndElement();
    }
    template <class T> void operator()(const char *n, const std::optional<QList<T>> &x, const char *item)
    {
        if (x)
            (*this)(n, *x, item);
    }

  private:
    void texto(const char *n, const QString &t) { w_.writeTextElement(QLatin1String(n), t); }
    QXmlStreamWriter &w_;
};

// Reads the elements of one answer element by local name; a missing element leaves its field as
// it is (unset for optionals). A value that does not fit its type makes the answer invalid.
class Lector
{
  public:
    explicit Lector(const XmlNodo &n) : n_(n) {}

    void operator()(const char *n, QString &x)
    {
        if (const XmlNodo *c = hijo(n))
            x = c->texto;
    }
    void operator()(const char *n, bool &x)
    {
        if (const XmlNodo *c = hijo(n)) {
            const QString t = c->texto.trimmed();
            if (t == QLatin1String("true") || t == QLatin1String("1"))
                x = true;
            else if (t == QLatin1String("false") || t == QLatin1String("0"))
                x = false;
            else
                respuestaInvalida(QLatin1String(n));
        }
    }
    void operator()(const char *n, double &x)
    {
        numero(n, x, [](const QString &t, bool *ok) { return t.toDouble(ok); });
    }
    void operator()(const char *n, qint8 &x)
    {
        numero(n, x, [](const QString &t, bool *ok) {
            const short v = t.toShort(ok);
            if (*ok && (v < -128 || v > 127))
                *ok = false;
            return qint8(v);
        });
    }
    void operator()(const char *n, qint32 &x)
    {
        numero(n, x, [](const QString &t, bool *ok) { return t.toInt(ok); });
    }
    void operator()(const char *n, quint32 &x)
    {
        numero(n, x, [](const QString &t, bool *ok) { return t.toUInt(ok); });
    }
    void operator()(const char *n, qint64 &x)
    {
        numero(n, x, [](const QString &t, bool *ok) { return t.toLongLong(ok); });
    }
    template <class T> void operator()(const char *n, std::optional<T> &x)
    {
        if (hijo(n)) {
            T v{};
            (*this)(n, v);
            x = std::move(v);
        }
    }
    template <class T> std::enable_if_t<esEstructura<T>::value> operator()(const char *n, T &x)
    {
        if (const XmlNodo *c = hijo(n)) {
            Lector l(*c);
            x.campos(l);
        }
    }
    template <class T> void operator()(const char *n, QList<T> &x, const char *item)
    {
        const XmlNodo *c = hijo(n);
        if (!c)
            return;
        x.clear();
        Lector l(*c);
        for (const XmlNodo &h : c->hijos) {
            if (h.nombre.compare(QLatin1String(item), Qt::CaseInsensitive) != 0)
                continue;
            XmlNodo envoltura;
            envoltura.hijos.append(h);
            Lector e(envoltura);
            T v{};
            e(h.nombre.toLatin1().constData(), v);
            x.append(std::move(v));
        }
    }
    template <class T> void operator()(const char *n, std::optional<QList<T>> &x, const char *item)
    {
        if (hijo(n)) {
            QList<T> v;
            (*this)(n, v, item);
            x = std::move(v);
        }
    }

  private:
    // By local name; a different letter case is accepted when no exact match exists.
    const XmlNodo *hijo(const char *n) const
    {
        const QString nombre = QLatin1String(n);
        if (const XmlNodo *c = n_.hijo(nombre))
            return c;
        for (const XmlNodo &h : n_.hijos)
            if (h.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
                return &h;
        return nullptr;
    }
    template <class T, class F> void numero(const char *n, T &x, F conv)
    {
        if (const XmlNodo *c = hijo(n)) {
            bool ok = false;
            const T v = conv(c->texto.trimmed(), &ok);
            if (!ok)
                respuestaInvalida(QLatin1String(n));
            x = v;
        }
    }
    const XmlNodo &n_;
};

// The operation element in the target namespace holding the unqualified `request` (none for a
// null request, as dummy has).
template <class Req> void escribirOperacion(QXmlStreamWriter &w, const QString &operacion, const Req *req)
{
    // Declared on the operation element itself, so the body reads the same wherever it is written.
    w.writeStartElement(QStringLiteral("ctg:") + operacion);
    w.writeAttribute(QStringLiteral("xmlns:ctg"), kNamespaceCTG);
    if (req) {
        Escritor e(w);
        e("request", *req);
    }
    w.writeEndElement();
}

// The request body alone, as text (for tests and the trace).
template <class Req> QByteArray xmlOperacion(const QString &operacion, const Req *req)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    escribirOperacion(w, operacion, req);
    return out;
}

// Reads the answer type out of the operation's response element, whose child `elemento`
// ("response", or "consultarProvinciasResponse") holds the values.
template <class Resp> Resp leerRespuesta(const XmlNodo &cuerpo, const QString &elemento)
{
    const XmlNodo *r = cuerpo.hijo(elemento);
    if (!r)
        respuestaInvalida(elemento);
    Resp out{};
    Lector l(*r);
    out.campos(l);
    return out;
}

} // namespace tolvex::ctg
