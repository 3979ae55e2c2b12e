#pragma once
// Values edited by the party and place dialogs. The dialogs never store anything: the caller
// reads these values after an OK and decides what to write.
#include <QString>
#include <QVariant>

namespace tolvex
{

// What the masked CUIT box reads when none of its digit places is filled.
inline const QString kCUITVacio = QStringLiteral("  -        - ");

struct DatosItem {
    QString nombre;
    QString cuit = kCUITVacio; // with its dashes; unfilled places read as spaces
    bool sinCUIT = false;
    QString camion;
    QString acoplado;
};

struct DatosDireccion {
    QString direccion;
    QVariant provinciaAFIPID; // invalid when no province is chosen
    QString provincia;        // shown name of the chosen province
    QVariant localidadID;     // invalid when no locality is chosen
    QString localidad;        // shown name of the chosen locality
    QString establecimiento;
    QString renspa;
    QString cp;
    QString planta; // the agency's plant number (CPE); empty for a field or an unknown plant
};

// A truck or trailer plate as typed: three letters and three digits, or two letters, three digits
// and two letters. Spaces count, so "AB 123" is refused.
bool formatoPatenteValido(const QString &patente);

// The message shown for a plate that matches neither form.
QString mensajeFormatoPatentes();

} // namespace tolvex
