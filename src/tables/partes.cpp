/*
 * The eleven party descriptions live in one function-local static array. defParte picks an entry
 * by the enum's numeric value, so the rows must stay in exactly the order of the Parte
 * enumerators, and their count must equal kPartes.
 */
#include "tables/partes.h"

namespace tolvex
{

const std::array<DefParte, kPartes> &defPartes()
{
    // Corredor and CorredorVendedor share the Corredores table and its name, CUIT and id columns.
    // They differ only in controls, waybill column, variable and label, so a change to that
    // table's column names goes in both rows.
    static const std::array<DefParte, kPartes> t = {{
        {Parte::Intermediario, "cmbIntermediario", "edtCUIT_Intermediario", "Intermediarios", "IntermediarioNombre",
         "IntermediarioCUIT", "IntermediarioID", "CPIntermediarioID", "INTERMEDIARIO", "Intermediario"},
        {Parte::RemitenteComercial, "cmbRemitenteComercial", "edtCUIT_RemitenteComercial", "RemitentesComerciales",
         "RemitenteNombre", "RemitenteCUIT", "RemitenteID", "CPRemitenteID", "REMITENTE_COMERCIAL",
         "Remitente Comercial"},
        {Parte::Corredor, "cmbCorredor", "edtCUIT_Corredor", "Corredores", "CorredorNombre", "CorredorCUIT",
         "CorredorID", "CPCorredorID", "CORREDOR", "Corredor comprador"},
        {Parte::Mercado, "cmbMercado", "edtCUIT_Mercado", "Mercados", "MercadoNombre", "MercadoCUIT", "MercadoID",
         "CPMercadoID", "MERCADO", "Mercado a Término"},
        {Parte::CorredorVendedor, "cmbCorredorVendedor", "edtCUIT_CorredorVendedor", "Corredores", "CorredorNombre",
         "CorredorCUIT", "CorredorID", "CPCorredorVendedorID", "CORREDOR_VENDEDOR", "Corredor Vendedor"},
        {Parte::Representante, "cmbRepresentante", "edtCUIT_Representante", "Representantes", "RepresentanteNombre",
         "RepresentanteCUIT", "RepresentanteID", "CPRepresentanteID", "REPRESENTANTE_ENTREGADOR",
         "Representante/Entregador"},
        {Parte::Destinatario, "cmbDestinatario", "edtCUIT_Destinatario", "Destinatarios", "DestinatarioNombre",
         "DestinatarioCUIT", "DestinatarioID", "CPDestinatarioID", "DESTINATARIO", "Destinatario"},
        {Parte::Destino, "cmbDestino", "edtCUIT_Destino", "Destinos", "DestinoNombre", "DestinoCUIT", "DestinoID",
         "CPDestinoID", "DESTINO", "Destino"},
        {Parte::IntermediarioFlete, "cmbIntermediarioFlete", "edtCUIT_IntermediarioFlete", "IntermediariosFletes",
         "IntermediarioFleteNombre", "IntermediarioFleteCUIT", "IntermediarioFleteID", "CPIntermediarioFleteID",
         "INTERMEDIARIO_FLETE", "Intermediario del flete"},
        {Parte::Transportista, "cmbTransportista", "edtCUIT_Transportista", "Transportistas", "TransportistaNombre",
         "TransportistaCUIT", "TransportistaID", "CPTransportistaID", "TRANSPORTISTA", "Transportista"},
        {Parte::Chofer, "cmbChofer", "edtCUIT_Chofer", "Choferes", "ChoferNombre", "ChoferCUIT", "ChoferID",
         "CPChoferID", "CHOFER", "Chofer"},
    }};
    // The same static array is handed by reference to every caller; none gets a copy of its own.
    return t;
}

// The cast works as an index because the enumerators start at 0 with no explicit values:
// Parte::Destino is 7 and reads the eighth row.
const DefParte &defParte(Parte p) { return defPartes()[static_cast<int>(p)]; }

} // namespace tolvex
