#pragma once
// What the waybill editor shows for one waybill, control by control. The editor fills it from its
// widgets; storing (GrabarCP), printing (PrepararCP) and the command-line reprint work on it, so
// none of them needs the window.
#include "tables/partes.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace tolvex
{

// The official form a blank belongs to: the current one (blank files of model "201707") or the
// earlier one, which has nine parties, the freight boxes and no RENSPA.
enum class ModeloCP { Actual, Anterior };

// Whether the form has that party: the earlier one has no market, selling broker or freight
// intermediary.
inline bool parteDelModelo(ModeloCP m, Parte p)
{
    return m == ModeloCP::Actual ||
           (p != Parte::Mercado && p != Parte::CorredorVendedor && p != Parte::IntermediarioFlete);
}

struct ParteCP {
    QString nombre; // text of the list
    QString cuit;   // text of its CUIT box
};

struct ValoresCP {
    ModeloCP modelo = ModeloCP::Actual;

    // Header
    QString cmbCPNumero;      // empty: no number selected
    qint64 cpxArchivoID = -1; // the blank the number list stands on
    QDate dtpFecha;
    bool chkSinFecha = false;
    QString edtCTG;

    // Section 1
    QString edtTitular;
    QString edtCUIT_Titular;
    std::array<ParteCP, kPartes> partes;
    ParteCP &parte(Parte p) { return partes[static_cast<int>(p)]; }
    const ParteCP &parte(Parte p) const { return partes[static_cast<int>(p)]; }

    // Section 2
    QString cmbGrano;
    QString cmbTipo;
    QString edtCosecha;
    QString edtContrato;
    bool chkPesada = false;
    QString edtKgsEstimados;
    bool rbtConforme = false;
    bool rbtCondicional = false;
    QString edtPesoBruto;
    QString edtPesoTara;
    QString edtPesoNeto;
    QString edtObservaciones;
    std::optional<qint64> procedenciaKey; // key of cmbDireccionProcedenciaQ, none when not chosen
    QString cmbDireccionProcedenciaQ;     // its shown text
    QString memProcedencia;
    QString edtProcedenciaEstablecimiento;
    QString edtProcedenciaLocalidad;
    QString edtProcedenciaProvincia;

    // Section 3
    std::optional<qint64> destinoKey; // key of cmbDireccionDestinoQ
    QString cmbDireccionDestinoQ;
    QString memDestino;
    QString edtLocalidadDestino;
    QString edtProvinciaDestino;

    // Section 4
    QString cmbPagador;
    QString edtCamion;
    QString edtAcoplado;
    QString edtKm;
    QString edtTarRef;
    QString edtTarifa;
    QString edtFletePagado, edtFleteAPagar; // earlier model: "X" or empty

    // Options
    bool chkHojasSeparadas = false;
    bool chkFirma = false;
    bool chkDDJJ = false;
    bool chkOptimizar = true; // earlier model: print-optimised PDF
    bool chkLeyenda = false;  // earlier model: never ticked
};

} // namespace tolvex
