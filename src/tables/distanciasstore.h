#pragma once
// Statements of the distance table window: the kilometres from an origin to a destination place,
// and the setting that lets the editor take them from this table.
#include "store/db.h"

namespace tolvex
{

struct DatosDistancia {
    QVariant destinoID; // LugarDestinoID, invalid when none is chosen
    QString km;         // digits as typed
    QString observaciones;
};

class DistanciasStore
{
  public:
    explicit DistanciasStore(Db &db) : db_(db) {}

    Rows procedencias();   // every origin, by address
    Rows lugaresDestino(); // every destination place, by name
    // (The distances of one origin are Td::distancias.)

    qint64 agregar(const QVariant &procedenciaID, const DatosDistancia &d);
    void modificar(const QVariant &distanciaID, const DatosDistancia &d);
    void eliminar(const QVariant &distanciaID);

    bool usarTablaDistancias();
    void setUsarTablaDistancias(bool usar);

  private:
    Db &db_;
};

} // namespace tolvex
