#pragma once
// The two documents that travel with a load, filled from what the waybill editor shows: the
// fumigant declaration (frDDJJ304, generic or with the Córdoba logos) and Santa Fe's
// unloading-quota form (repFACD). Layouts are data drawn by the waybill's renderer.
#include "waybill/rendercp.h"
#include "waybill/valorescp.h"

#include <QDate>
#include <QImage>

namespace tolvex
{

class Db;

// Layouts, positions in millimetres from the top-left corner of the A4 sheet (the printable
// area's margins are already added).
ReporteCP frDDJJ304(bool cordoba);
ReporteCP repFACD();

// Printable area's top-left corner of each layout, on the sheet.
constexpr double kMargenDDJJIzq = 15.875, kMargenDDJJSup = 10.58;
constexpr double kMargenFACD = 10.0;

// The origin province that offers the declaration with the Córdoba logos (exactly this text).
bool procedenciaCordoba(const ValoresCP &v);

// The declaration's variables and pictures. The holder's addresses come from the holders table
// and the addresses of the transport company and the recipient from theirs, found by the name and
// CUIT on screen; any row that is not there leaves its values empty. With "Incluir datos DDJJ
// fumigantes" ticked the holder's declaration signer, DNI and signature picture go under the
// statement.
DatosCP datosDDJJ(Db &db, const ValoresCP &v, qint64 titularId, bool cordoba);

// The quota form's variables; the date in the user's short date format.
DatosCP datosFACD(const ValoresCP &v, const QDate &fecha, const QString &numero);

// One-page PDF of a document (the waybill exporter's settings).
QByteArray pdfDocumentoCP(const ReporteCP &rep, const DatosCP &datos);

// The pictures the documents carry, drawn by the program.
QImage imagenDocumento(const QString &nombre); // header_cordoba, footer_cordoba, escudo_santafe

} // namespace tolvex
