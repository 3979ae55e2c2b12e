#pragma once
// The builder the printed forms are written with: boxes, labels, frames, rules, circles and
// pictures in millimetres, appended to a page design. Shared by the layouts of both form models.
#include "waybill/reportecp.h"

namespace tolvex
{

// Small builder so the page reads like the form's own description.
struct Armado {
    ReporteCP &r;
    double dx = 0, dy = 0; // where this page is drawn, relative to the design
    QString prefijo;       // prefix of the page's object names (emi, tra, des, ins)

    ElementoCP &add(ElementoCP e)
    {
        e.mm.translate(dx, dy);
        if (!e.nombre.isEmpty())
            e.nombre = prefijo + e.nombre;
        if (!e.continuaEn.isEmpty())
            e.continuaEn = prefijo + e.continuaEn;
        r.elementos.append(std::move(e));
        return r.elementos.last();
    }
    ElementoCP &valor(double x, double y, double w, double h, const char *var, double pt = 9,
                      HAlin ha = HAlin::Izquierda, VAlin va = VAlin::Centro, bool wrap = false)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Texto;
        e.nombre = QString::fromLatin1(var);
        e.mm = QRectF(x, y, w, h);
        e.texto = QStringLiteral("[%1]").arg(QLatin1String(var));
        e.pt = pt;
        e.negrita = true;
        e.color = colorValor();
        e.h = ha;
        e.v = va;
        e.ajuste = wrap;
        return add(e);
    }
    ElementoCP &etiqueta(double x, double y, double w, double h, const QString &texto, double pt = 9, bool bold = false,
                         HAlin ha = HAlin::Izquierda, VAlin va = VAlin::Centro)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Texto;
        e.mm = QRectF(x, y, w, h);
        e.texto = texto;
        e.pt = pt;
        e.negrita = bold;
        e.h = ha;
        e.v = va;
        return add(e);
    }
    void marco(double x, double y, double w, double h, double px = 1, bool redondeado = false)
    {
        ElementoCP e;
        e.tipo = redondeado ? ElementoCP::MarcoRedondeado : ElementoCP::Marco;
        e.mm = QRectF(x, y, w, h);
        e.lineaPx = px;
        add(e);
    }
    void redondeado(double x, double y, double w, double h, double px = 1) { marco(x, y, w, h, px, true); }
    void linea(double x1, double y1, double x2, double y2)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Linea;
        e.mm = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        add(e);
    }
    void circulo(double x, double y, double d = 4.2)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Circulo;
        e.mm = QRectF(x, y, d, d);
        add(e);
    }
    void vertical(double x, double y, double w, double h, const QString &texto)
    {
        ElementoCP e;
        e.tipo = ElementoCP::TextoVertical;
        e.mm = QRectF(x, y, w, h);
        e.texto = texto;
        e.pt = 9;
        e.negrita = true;
        add(e);
    }
    void imagen(const char *nombre, double x, double y, double w, double h, ElementoCP::ModoImagen modo)
    {
        ElementoCP e;
        e.tipo = ElementoCP::Imagen;
        e.nombre = QString::fromLatin1(nombre);
        e.mm = QRectF(x, y, w, h);
        e.modo = modo;
        add(e);
    }
};

// Sections 5 and 6 of the waybill (filled in by hand at destination and when the unloading place
// changes), identical on both form models but for the plant number's label.
void seccionesDescargaCP(Armado &a, const QString &planta);

} // namespace tolvex
