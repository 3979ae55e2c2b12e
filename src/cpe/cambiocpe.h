#pragma once
// The changes to an issued CPE (detour, return to origin, new destination and recipient, edit)
// as values taken from the program's tables: what the CPE holds to start with, the request each
// change sends, the missing values listed by name, and the texts of the warning and the
// question. The change window and `tolvex cpe desvio|nuevo-destino|modificar` share them.
#include "cpe/cpegestion.h"
#include "cpe/cpetipos.h"
#include "tables/partes.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

namespace tolvex::cpe
{

enum class TipoCambioCPE { Desvio, RegresoOrigen, NuevoDestino, Editar };

struct ValoresCambioCPE {
    QMap<Parte, qint64> partes; // chosen ids of the party tables; absent or -1: none
    qint64 lugarDestinoID = -1;
    int planta = 0; // 0: a field
    qint64 granoID = -1;
    QString cosecha; // "2025/2026"
    int bruto = 0;
    QString camion, acoplado;
    QString cuitVentaSecundaria2;
    int km = 0;
    QString turno;
    QString observaciones;
    QDateTime partida; // Argentine time

    qint64 parte(Parte p) const { return partes.value(p, -1); }
};

// What the stored CPE holds, as the edit starts from it (a detour or new destination starts
// from its destination party only; the caller clears what its form does not show).
ValoresCambioCPE valoresGuardadosCPE(Db &db, qint64 cpeID);

// The place's plant number as the tables keep it (0 when none).
int plantaDeLugar(Db &db, qint64 lugarDestinoID);

TransporteCambio transporteCambio(const ValoresCambioCPE &v);
CambioDestinoCPE cambioDestinoCPE(const ValoresCambioCPE &v);
ReferenciasCPE referenciasCambio(const ValoresCambioCPE &v);
EditarAutomotorSolicitud edicionCPE(Db &db, const ValoresCambioCPE &v);

// The missing values of that change, one name per item; empty when it can be sent.
QStringList faltanCambio(Db &db, TipoCambioCPE tipo, const ValoresCambioCPE &v);
// "Faltan datos para el desvío:\r\n- ..." for those items.
QString avisoFaltanCambio(TipoCambioCPE tipo, const QStringList &faltan);
// "¿Confirma el desvío de la Carta de Porte Electrónica SSSSS-NNNNNNNN?"
QString preguntaCambio(TipoCambioCPE tipo, const QString &numero);

} // namespace tolvex::cpe
