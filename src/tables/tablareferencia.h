#pragma once
// The reference tables offered by the system window's table selector, in the selector's order,
// with the window kind that edits each one and its fixed table and column names. Identifiers in
// the table windows' statements come only from this list.
#include <QString>
#include <QVector>

namespace tolvex
{

enum class VentanaTabla { CUIT, CUITAdicionales, Choferes, Granos, Lugares, Distancias };

struct TablaReferencia {
    QString item; // selector text, also the window's caption
    VentanaTabla ventana;
    QString tabla;
    QString columnaNombre;
    QString columnaCUIT; // empty for lists without CUIT
    QString columnaID;
    QString consulta;                              // the grid's rows
    QString columnaLocalidad;                      // places; parties with address: the address's locality
    QString columnaDomicilio;                      // parties with address
    QString columnaEstablecimiento, columnaRENSPA; // origins
    QString columnaCP;                             // places
    QString columnaPlanta;                         // places: the agency's plant number

    bool esGranosOficiales() const { return tabla == QLatin1String("Granos"); }
    bool esProcedencias() const { return tabla == QLatin1String("Procedencias"); }
};

// The sixteen entries, in selector order.
const QVector<TablaReferencia> &tablasReferencia();

} // namespace tolvex
