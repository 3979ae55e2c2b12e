#pragma once
// The printed waybill page kept as data: every box, label, frame, rule, circle and picture of
// the two layouts repCP (standard) and repCP2 (holder name box of double height), with
// positions in millimetres from the top-left corner of an A4 sheet without margins.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

namespace tolvex
{

enum class HAlin { Izquierda, Centro, Derecha };
enum class VAlin { Arriba, Centro };

struct ElementoCP {
    enum Tipo {
        Texto,           // a text box; "[VARIABLE]" parts are replaced by report variables
        Marco,           // rectangle frame
        MarcoRedondeado, // rounded rectangle frame
        Linea,           // thin rule from mm.topLeft() to mm.bottomRight()
        Circulo,         // circle inscribed in mm
        TextoVertical,   // text turned 90 degrees, centred in mm (section titles)
        Imagen,          // picture named by nombre
        Logo,            // the official header picture, drawn by the program
    };
    enum ModoImagen { Estirar, Centrar };
    enum Familia { Sans, Serif }; // Arial and Times New Roman on the forms

    Tipo tipo = Texto;
    QString nombre; // object name: pictures, the holder box "Titular", the observations boxes
    QRectF mm;
    QString texto;
    double pt = 9;
    bool negrita = false;
    Familia familia = Sans;
    bool cursiva = false;
    bool subrayado = false;
    QColor color = Qt::black;
    HAlin h = HAlin::Izquierda;
    VAlin v = VAlin::Centro;
    bool ajuste = false; // wraps onto several lines
    QString continuaEn;  // name of the box that receives the text that does not fit
    double lineaPx = 1;  // line width of frames, rules and circles, in pixels of 96 dpi
    ModoImagen modo = Estirar;
    bool visible = true; // a hidden box prints nothing
};

struct ReporteCP {
    QString nombre = QStringLiteral("Carta de Porte");
    QString pagina = QStringLiteral("Emisor");
    QList<ElementoCP> elementos;

    ElementoCP *buscar(const QString &nombreObjeto);
    const ElementoCP *buscar(const QString &nombreObjeto) const;
    // The box that prints a variable alone ("[VARIABLE]"), or nullptr.
    const ElementoCP *cajaDe(const QString &variable) const;
};

// Navy blue of the filled-in values.
inline QColor colorValor() { return QColor(0x00, 0x00, 0x80); }

ReporteCP repCP();
ReporteCP repCP2();

} // namespace tolvex
