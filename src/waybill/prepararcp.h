#pragma once
// Filling the printed waybill from the editor's values, the blank and the holder.
#include "waybill/rendercp.h"
#include "waybill/valorescp.h"

namespace tolvex
{

class Db;

// The holder's two print attributes: double-height name box (repCP2) and small name font.
struct BanderasTitular {
    bool doble = false;
    bool largo = false;
};
BanderasTitular banderasTitular(Db &db, qint64 titularId);

// The layout a holder prints with.
ReporteCP reporteParaTitular(const BanderasTitular &b);

// A black-and-white barcode strip as a 1-bit picture, which the PDF keeps lossless (other
// pictures are compressed as JPEG) and small. Other pictures are returned as they are.
QImage tiraCodigoCP(const QImage &img);

// Sets every report variable and picture for the waybill. With bTitularLargo the holder name
// box of rep becomes 7 points (the change stays on that layout). HOJA_TITULO is left to the
// producer of the copies.
DatosCP PrepararCP(ReporteCP &rep, const ValoresCP &v, Db &db, qint64 nTitular, const QString &sRENSPA,
                   bool bTitularLargo);

// The same for the earlier form model on the pages of one of its reports (reportecpanterior.h):
// the pictures and boxes of the pages present are filled, the holder box of each gets 7 points
// with bTitularLargo, and the establishment box is hidden while the establishment is empty.
DatosCP PrepararCPAnterior(QList<ReporteCP> &hojas, const ValoresCP &v, Db &db, qint64 nTitular, bool bTitularLargo);

} // namespace tolvex
