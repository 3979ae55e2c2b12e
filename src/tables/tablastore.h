#pragma once
// Statements of the reference-table windows, one implementation for every table of the selector:
// the table and column names come from its TablaReferencia, every value is a bound parameter.
#include "store/db.h"
#include "tables/datosdialogos.h"
#include "tables/tablareferencia.h"

namespace tolvex
{

class TablaStore
{
  public:
    TablaStore(Db &db, const TablaReferencia &ref) : db_(db), ref_(ref) {}
    const TablaReferencia &referencia() const { return ref_; }

    Rows listar();

    // Parties, drivers and name-only lists.
    bool existeNombre(const QString &nombre);
    bool existeCUIT(const QString &cuit);
    // The name and plates are stored trimmed; the CUIT text as given (dashes included).
    qint64 agregar(const DatosItem &d);
    // The name as typed; plates trimmed.
    void modificar(const QVariant &id, const DatosItem &d);
    void eliminar(const QVariant &id);

    // Official grains: hides a shown grain and shows a hidden one.
    void ocultarMostrar(const QVariant &id);

    // Parties with address.
    void guardarAdicionales(const QVariant &id, const QString &domicilio, const QVariant &localidadID);

    // Places. The duplicate check compares the trimmed address and the locality, and for origins
    // also the trimmed establishment and RENSPA.
    bool existeLugar(const DatosDireccion &d);
    qint64 agregarLugar(const DatosDireccion &d);
    // The address as typed, the other texts trimmed.
    void modificarLugar(const QVariant &id, const DatosDireccion &d);

  private:
    QString sql(const char *pattern) const;
    Db &db_;
    const TablaReferencia &ref_;
};

} // namespace tolvex
