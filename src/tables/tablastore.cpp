/*
 * Every statement starts from a fixed pattern in which sql() swaps %-markers for the entry's table
 * and column names; user values go only through bound parameters. The window kind and the entry's
 * fields pick the statement shape: drivers add truck and trailer columns, lists without CUIT write
 * the name only, and origins add establishment and RENSPA to the place columns. Locality keys and
 * plant numbers pass through two helpers that turn "none" into NULL.
 */
#include "tables/tablastore.h"

#include "tables/verificacuit.h"

namespace tolvex
{

namespace
{

// A locality key as stored: no locality is NULL.
QVariant localidad(const QVariant &v) { return (v.isValid() && !v.isNull()) ? QVariant(v.toLongLong()) : QVariant(); }

// A plant number as stored: none (empty, not a number or out of the agency's range) is NULL.
QVariant planta(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    // " 42 " gives 42; "0", "1000000" and "12a" all give NULL.
    return (ok && n >= 1 && n <= 999999) ? QVariant(n) : QVariant();
}

} // namespace

// Fills %T (table), %N (name), %C (CUIT), %I (id), %L (locality), %D (address), %E
// (establishment), %R (RENSPA), %P (postal code) and %Q (plant number) with the entry's fixed
// names.
QString TablaStore::sql(const char *pattern) const
{
    QString s = QString::fromLatin1(pattern);
    // A column the entry leaves empty turns its marker into nothing, so a pattern may use only
    // markers the entry fills; %C, for example, only for lists with a CUIT.
    s.replace(QLatin1String("%T"), ref_.tabla);
    s.replace(QLatin1String("%N"), ref_.columnaNombre);
    s.replace(QLatin1String("%C"), ref_.columnaCUIT);
    s.replace(QLatin1String("%I"), ref_.columnaID);
    s.replace(QLatin1String("%L"), ref_.columnaLocalidad);
    s.replace(QLatin1String("%D"), ref_.columnaDomicilio);
    s.replace(QLatin1String("%E"), ref_.columnaEstablecimiento);
    s.replace(QLatin1String("%R"), ref_.columnaRENSPA);
    s.replace(QLatin1String("%P"), ref_.columnaCP);
    s.replace(QLatin1String("%Q"), ref_.columnaPlanta);
    return s;
}

Rows TablaStore::listar() { return db_.query(ref_.consulta); }

bool TablaStore::existeNombre(const QString &nombre)
{
    // No matching row gives an invalid value, and the selected constant 1 is never NULL, so
    // isValid() means a match exists.
    return db_.scalar(sql("SELECT 1 FROM %T WHERE %N=? LIMIT 1"), {nombre}).isValid();
}

bool TablaStore::existeCUIT(const QString &cuit)
{
    // The CUIT is compared exactly as passed, with no trimming or dash removal here.
    return db_.scalar(sql("SELECT 1 FROM %T WHERE %C=? LIMIT 1"), {cuit}).isValid();
}

qint64 TablaStore::agregar(const DatosItem &d)
{
    // Drivers are picked by window kind before the CUIT test, because their entry has a CUIT
    // column as well.
    if (ref_.ventana == VentanaTabla::Choferes)
        db_.exec(sql("INSERT INTO %T (%N, %C, ChoferCamion, ChoferAcoplado) VALUES (?,?,?,?)"),
                 {d.nombre.trimmed(), cuitGuardado(d.cuit), d.camion.trimmed(), d.acoplado.trimmed()});
    else if (ref_.columnaCUIT.isEmpty())
        db_.exec(sql("INSERT INTO %T (%N) VALUES (?)"), {d.nombre.trimmed()});
    else
        db_.exec(sql("INSERT INTO %T (%N, %C) VALUES (?,?)"), {d.nombre.trimmed(), cuitGuardado(d.cuit)});
    // Returns the key of the row just inserted, whichever of the three statements ran.
    return db_.lastInsertId();
}

void TablaStore::modificar(const QVariant &id, const DatosItem &d)
{
    // Same three shapes as agregar, with the id bound last for the WHERE.
    if (ref_.ventana == VentanaTabla::Choferes)
        db_.exec(sql("UPDATE %T SET %N=?, %C=?, ChoferCamion=?, ChoferAcoplado=? WHERE %I=?"),
                 {d.nombre, cuitGuardado(d.cuit), d.camion.trimmed(), d.acoplado.trimmed(), id});
    else if (ref_.columnaCUIT.isEmpty())
        db_.exec(sql("UPDATE %T SET %N=? WHERE %I=?"), {d.nombre, id});
    else
        db_.exec(sql("UPDATE %T SET %N=?, %C=? WHERE %I=?"), {d.nombre, cuitGuardado(d.cuit), id});
}

void TablaStore::eliminar(const QVariant &id) { db_.exec(sql("DELETE FROM %T WHERE %I=?"), {id}); }

void TablaStore::ocultarMostrar(const QVariant &id)
{
    // Always acts on the Granos table, whatever the entry. A NULL GranoOcultar fails the CASE
    // test, so it becomes 1.
    db_.exec(QStringLiteral("UPDATE Granos SET GranoOcultar=CASE WHEN GranoOcultar THEN 0 ELSE 1 END WHERE GranoID=?"),
             {id});
}

void TablaStore::guardarAdicionales(const QVariant &id, const QString &domicilio, const QVariant &localidadID)
{
    // The address is stored as passed, and an empty locality choice is written as NULL.
    db_.exec(sql("UPDATE %T SET %D=?, %L=? WHERE %I=?"), {domicilio, localidad(localidadID), id});
}

bool TablaStore::existeLugar(const DatosDireccion &d)
{
    // The locality goes through the same helper as inserts, so a missing one is NULL on both
    // sides. For origins, IFNULL also makes a stored NULL establishment or RENSPA equal to an
    // empty trimmed entry.
    const QVariant loc = localidad(d.localidadID);
    // "IS ?" so that two places without locality also count as equal.
    if (ref_.esProcedencias())
        return db_
            .scalar(sql("SELECT 1 FROM %T WHERE %N=? AND %L IS ? AND IFNULL(%E,'')=? AND IFNULL(%R,'')=? LIMIT 1"),
                    {d.direccion.trimmed(), loc, d.establecimiento.trimmed(), d.renspa.trimmed()})
            .isValid();
    // Destinations are compared by address and locality only.
    return db_.scalar(sql("SELECT 1 FROM %T WHERE %N=? AND %L IS ? LIMIT 1"), {d.direccion.trimmed(), loc}).isValid();
}

qint64 TablaStore::agregarLugar(const DatosDireccion &d)
{
    // Origins also write establishment and RENSPA. In both shapes the postal code is trimmed text,
    // and a plant that is not a number from 1 to 999999 is written as NULL.
    if (ref_.esProcedencias())
        db_.exec(sql("INSERT INTO %T (%N, %L, %E, %R, %P, %Q) VALUES (?,?,?,?,?,?)"),
                 {d.direccion.trimmed(), localidad(d.localidadID), d.establecimiento.trimmed(), d.renspa.trimmed(),
                  d.cp.trimmed(), planta(d.planta)});
    else
        db_.exec(sql("INSERT INTO %T (%N, %L, %P, %Q) VALUES (?,?,?,?)"),
                 {d.direccion.trimmed(), localidad(d.localidadID), d.cp.trimmed(), planta(d.planta)});
    return db_.lastInsertId();
}

void TablaStore::modificarLugar(const QVariant &id, const DatosDireccion &d)
{
    // Same columns and order as agregarLugar, with the id bound last for the WHERE.
    if (ref_.esProcedencias())
        db_.exec(sql("UPDATE %T SET %N=?, %L=?, %E=?, %R=?, %P=?, %Q=? WHERE %I=?"),
                 {d.direccion, localidad(d.localidadID), d.establecimiento.trimmed(), d.renspa.trimmed(),
                  d.cp.trimmed(), planta(d.planta), id});
    else
        db_.exec(sql("UPDATE %T SET %N=?, %L=?, %P=?, %Q=? WHERE %I=?"),
                 {d.direccion, localidad(d.localidadID), d.cp.trimmed(), planta(d.planta), id});
}

} // namespace tolvex
