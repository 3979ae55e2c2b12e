#pragma once
// The eleven party tables of a waybill, described once: the editor, the storing and printing of
// a waybill and the electronic waybill read their tables and columns from here.
#include <array>

namespace tolvex
{

// The eleven party lists of section 1, in the order of the editor's page.
enum class Parte {
    Intermediario,
    RemitenteComercial,
    Corredor,
    Mercado,
    CorredorVendedor,
    Representante,
    Destinatario,
    Destino,
    IntermediarioFlete,
    Transportista,
    Chofer,
};
constexpr int kPartes = 11;

// How one party list is bound: its controls, reference table and printed variables.
struct DefParte {
    Parte parte;
    const char *lista;     // cmbIntermediario
    const char *cuitBox;   // edtCUIT_Intermediario
    const char *tabla;     // Intermediarios
    const char *nombre;    // IntermediarioNombre
    const char *cuit;      // IntermediarioCUIT
    const char *id;        // IntermediarioID
    const char *columnaCP; // CPIntermediarioID
    const char *variable;  // INTERMEDIARIO (the CUIT variable is CUIT_ + this)
    const char *tipo;      // word used for it in dialogs
};
const std::array<DefParte, kPartes> &defPartes();
const DefParte &defParte(Parte p);

} // namespace tolvex
