/*
 * Turns a stored paper-form waybill row into an electronic waybill authorization request, and
 * checks such requests. pedidoDesdeCP reads the newest CP row for the holder and number and
 * resolves each party's id to a CUIT through the table and columns that defParte gives. It fills
 * the origin from Procedencias and the destination from LugaresDestino, and keeps the row's ids in
 * ReferenciasCPE. Values it cannot resolve stay at 0, -1, empty or unset rather than failing. The
 * faltantes functions turn such gaps into a readable list, which is empty when nothing is missing.
 */
#include "cpe/cpedesdecp.h"

#include "store/db.h"
#include "store/td.h"
#include "tables/partes.h"
#include "tables/verificacuit.h"

#include <QRegularExpression>

namespace tolvex::cpe
{

namespace
{

// A column absent from the CP query yields 0, the same as a party with no id or no valid CUIT.
qint64 parte(Db &db, const QVariantList &cp, const Rows &r, Parte p)
{
    const DefParte &d = defParte(p);
    const int col = r.column(QLatin1String(d.columnaCP));
    return col < 0 ? 0 : cuitParte(db, d.tabla, d.cuit, d.id, cp.value(col).toLongLong());
}

// Returns -1 when the column is absent or NULL; otherwise the stored id, which may itself be 0.
qint64 idDe(const QVariantList &cp, const Rows &r, const char *columna)
{
    const int c = r.column(QLatin1String(columna));
    const QVariant v = c < 0 ? QVariant() : cp.value(c);
    return v.isNull() ? -1 : v.toLongLong();
}

// Turns 0 or a negative CUIT into an absent optional, so unresolved optional parties are left out
// of the request.
std::optional<qint64> opcional(qint64 c) { return c > 0 ? std::optional<qint64>(c) : std::nullopt; }

// Expects an upper-cased plate with no spaces; pedidoDesdeCP prepares plates that way, so "ab 123
// cd" becomes AB123CD and matches.
bool dominioValido(const QString &d)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z0-9]{6,7}$"));
    return re.match(d).hasMatch();
}

} // namespace

// Returns 0 unless the text holds exactly 11 digits that Td::esCUIT accepts; callers treat 0 as
// missing.
qint64 cuitNumero(const QString &cuit)
{
    const QString d = digitosCUIT(cuit);
    return d.size() == 11 && Td::esCUIT(d) ? d.toLongLong() : 0;
}

// A harvest "aaaa/bbbb" becomes the last two digits of each year: "2023/2024" gives 23*100+24 =
// 2324. Non-consecutive years, or any other text, give 0, which faltantes reports as missing
// cosecha.
int cosechaCPE(const QString &campana)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})\\s*/\\s*(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(campana);
    if (!m.hasMatch() || m.captured(2).toInt() != m.captured(1).toInt() + 1)
        return 0;
    return m.captured(1).right(2).toInt() * 100 + m.captured(2).right(2).toInt();
}

qint64 cuitParte(Db &db, const char *tabla, const char *columnaCuit, const char *columnaId, qint64 id)
{
    // Ids of 0 or less return 0 without a query; a missing row gives an empty string, so it also
    // returns 0.
    if (id <= 0)
        return 0;
    // Table and column names come from the program's fixed list of parts, never from input.
    const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                     .arg(QLatin1String(columnaCuit), QLatin1String(tabla), QLatin1String(columnaId)),
                                 {id});
    return cuitNumero(v.toString());
}

void origenDesdeProcedencia(Db &db, qint64 procedenciaID, AutorizarAutomotorSolicitud &s)
{
    // The origin is cleared first, so a previous origin never survives.
    s.origen = {};
    const Rows r = db.query(QStringLiteral("SELECT Localidades.LocalidadAFIPID, Localidades.LocalidadProvinciaID, "
                                           "Procedencias.ProcedenciaPlanta, Procedencias.ProcedenciaRENSPA "
                                           "FROM Procedencias LEFT JOIN Localidades ON "
                                           "Procedencias.ProcedenciaLocalidadID=Localidades.LocalidadID "
                                           "WHERE Procedencias.ProcedenciaID=?"),
                            {procedenciaID});
    // No such procedencia, including the -1 from an empty CP column, leaves no origin at all;
    // faltantes then lists the procedencia as missing.
    if (r.isEmpty()) {
        s.esSolicitanteCampo = true;
        return;
    }
    // The LEFT JOIN keeps procedencias with no matching locality; their NULL codes read as 0, and
    // faltantes flags the locality.
    const int loc = r.rows[0][0].toInt(), prov = r.rows[0][1].toInt();
    const int planta = r.rows[0][2].toInt();
    // A plant number makes the origin an operator's plant; otherwise it is a producer's field.
    if (planta > 0) {
        s.origen.operador = OrigenOperador{prov, loc, planta};
        s.esSolicitanteCampo = false;
    } else {
        s.origen.productor = OrigenProductor{prov, loc, {}};
        s.esSolicitanteCampo = true;
    }
}

// Sets only the location and plant fields, leaving destino.cuit as the caller set it. No row gives
// zeros and a field destination.
void destinoDesdeLugar(Db &db, qint64 lugarDestinoID, AutorizarAutomotorSolicitud &s)
{
    const Rows r =
        db.query(QStringLiteral("SELECT Localidades.LocalidadAFIPID, Localidades.LocalidadProvinciaID, "
                                "LugaresDestino.LugarDestinoPlanta FROM LugaresDestino LEFT JOIN "
                                "Localidades ON LugaresDestino.LugarDestinoLocalidadID=Localidades.LocalidadID "
                                "WHERE LugaresDestino.LugarDestinoID=?"),
                 {lugarDestinoID});
    s.destino.codLocalidad = r.isEmpty() ? 0 : r.rows[0][0].toInt();
    s.destino.codProvincia = r.isEmpty() ? 0 : r.rows[0][1].toInt();
    const int planta = r.isEmpty() ? 0 : r.rows[0][2].toInt();
    s.destino.planta = planta > 0 ? std::optional<qint32>(planta) : std::nullopt;
    s.destino.esDestinoCampo = planta <= 0;
}

PedidoCPE pedidoDesdeCP(Db &db, qint64 titularID, const QString &numeroCP, int sucursal, qint64 nroOrden,
                        const QDateTime &partida, const QString &pagadorFlete)
{
    // The newest CPID wins when the holder has more than one CP with that number.
    const Rows r = db.query(QStringLiteral("SELECT * FROM CP WHERE CPTitularID=? AND CPNumero=? ORDER BY CPID DESC "
                                           "LIMIT 1"),
                            {titularID, numeroCP.trimmed()});
    // The Error propagates to the caller; comandoCpe shows its message.
    if (r.isEmpty())
        throw Error(QStringLiteral("No hay una carta de porte emitida con el número ") + numeroCP.trimmed() +
                    QStringLiteral(" para ese titular."));
    const QVariantList &cp = r.rows[0];
    const QString titularCUIT =
        db.scalar(QStringLiteral("SELECT TitularCUIT FROM Titulares WHERE TitularID=?"), {titularID}).toString();

    PedidoCPE p;
    ReferenciasCPE &f = p.refs;
    f.cpID = idDe(cp, r, "CPID");
    f.granoID = idDe(cp, r, "CPGranoID");
    // Columns read through r.column without a check yield an empty or zero value when absent,
    // since value() on index -1 returns a default QVariant.
    f.cosecha = cp.value(r.column(QStringLiteral("CPCosecha"))).toString();
    f.procedenciaID = idDe(cp, r, "CPProcedenciaID");
    f.lugarDestinoID = idDe(cp, r, "CPLugarDestinoID");
    f.intermediarioID = idDe(cp, r, "CPIntermediarioID");
    f.remitenteID = idDe(cp, r, "CPRemitenteID");
    f.mercadoID = idDe(cp, r, "CPMercadoID");
    f.corredorID = idDe(cp, r, "CPCorredorID");
    f.corredorVendedorID = idDe(cp, r, "CPCorredorVendedorID");
    f.representanteID = idDe(cp, r, "CPRepresentanteID");
    f.destinatarioID = idDe(cp, r, "CPDestinatarioID");
    f.destinoID = idDe(cp, r, "CPDestinoID");
    f.transportistaID = idDe(cp, r, "CPTransportistaID");
    f.choferID = idDe(cp, r, "CPChoferID");
    f.intermediarioFleteID = idDe(cp, r, "CPIntermediarioFleteID");

    AutorizarAutomotorSolicitud &s = p.solicitud;
    s.cabecera.cuitSolicitante = cuitNumero(titularCUIT);
    s.cabecera.sucursal = sucursal;
    s.cabecera.nroOrden = nroOrden;
    origenDesdeProcedencia(db, f.procedenciaID, s);
    // With no producer pickup, faltantes skips the retiroProductor check.
    s.correspondeRetiroProductor = false;

    // The paper form's parties in the electronic waybill's places.
    Intervinientes i;
    i.cuitRemitenteComercialVentaPrimaria = opcional(parte(db, cp, r, Parte::Intermediario));
    i.cuitRemitenteComercialVentaSecundaria = opcional(parte(db, cp, r, Parte::RemitenteComercial));
    i.cuitMercadoATermino = opcional(parte(db, cp, r, Parte::Mercado));
    i.cuitCorredorVentaPrimaria = opcional(parte(db, cp, r, Parte::Corredor));
    i.cuitCorredorVentaSecundaria = opcional(parte(db, cp, r, Parte::CorredorVendedor));
    i.cuitRepresentanteEntregador = opcional(parte(db, cp, r, Parte::Representante));
    // Intervinientes are sent only when i.vacio() is false.
    if (!i.vacio())
        s.intervinientes = i;

    // A granoID of -1 or 0 finds no row and gives 0, which is reported as missing Grano.
    s.datosCarga.codGrano =
        db.scalar(QStringLiteral("SELECT GranoAFIPID FROM Granos WHERE GranoID=?"), {f.granoID}).toInt();
    s.datosCarga.cosecha = cosechaCPE(f.cosecha);
    s.datosCarga.pesoBruto = cp.value(r.column(QStringLiteral("CPBruto"))).toInt();
    s.datosCarga.pesoTara = cp.value(r.column(QStringLiteral("CPTara"))).toInt();

    // The destination CUIT is set before destinoDesdeLugar, which leaves it untouched.
    s.destino.cuit = parte(db, cp, r, Parte::Destino);
    destinoDesdeLugar(db, f.lugarDestinoID, s);
    s.destinatario.cuit = parte(db, cp, r, Parte::Destinatario);

    TransporteAutomotorSolicitud &t = s.transporte;
    t.cuitTransportista = parte(db, cp, r, Parte::Transportista);
    // Plates go in the order truck, then trailer. Spaces are removed and letters upper-cased so
    // dominioValido can match, and blank plates are skipped.
    for (const char *c : {"CPCamionID", "CPAcopladoID"}) {
        const QString d = cp.value(r.column(QLatin1String(c))).toString().remove(QLatin1Char(' ')).toUpper();
        if (!d.isEmpty())
            t.dominio << d;
    }
    t.fechaHoraPartida = partida;
    t.kmRecorrer = cp.value(r.column(QStringLiteral("CPKm"))).toInt();
    t.cuitChofer = parte(db, cp, r, Parte::Chofer);
    const double tarifa = cp.value(r.column(QStringLiteral("CPTarifa"))).toDouble();
    // A zero or negative rate leaves tarifa unset.
    if (tarifa > 0)
        t.tarifa = tarifa;
    // Without --pagador-flete, the holder's CUIT is sent as the freight payer.
    t.cuitPagadorFlete = cuitNumero(pagadorFlete.isEmpty() ? titularCUIT : pagadorFlete);
    t.cuitIntermediarioFlete = opcional(parte(db, cp, r, Parte::IntermediarioFlete));
    t.mercaderiaFumigada = false;
    const QString obs = cp.value(r.column(QStringLiteral("CPObservaciones"))).toString().trimmed();
    if (!obs.isEmpty())
        s.observaciones = obs;
    return p;
}

// The plant given in the change replaces the one stored for the place and decides whether the
// destination is a field: planta 0 makes it one.
DestinoSolicitud destinoCambio(Db &db, const CambioDestinoCPE &c)
{
    AutorizarAutomotorSolicitud s;
    const DefParte &d = defParte(Parte::Destino);
    s.destino.cuit = cuitParte(db, d.tabla, d.cuit, d.id, c.destinoID);
    destinoDesdeLugar(db, c.lugarDestinoID, s);
    s.destino.planta = c.planta > 0 ? std::optional<qint32>(c.planta) : std::nullopt;
    s.destino.esDestinoCampo = c.planta <= 0;
    return s.destino;
}

// The plant is demanded only when plantaObligatoria is true; for the place, only the locality code
// is checked, not the province.
QStringList faltantesDestino(const DestinoSolicitud &d, bool plantaObligatoria)
{
    QStringList f;
    if (d.cuit <= 0)
        f << QStringLiteral("CUIT del destino");
    if (d.codLocalidad <= 0)
        f << QStringLiteral("Lugar de destino: provincia y localidad");
    if (plantaObligatoria && (!d.planta || *d.planta <= 0))
        f << QStringLiteral("Planta de destino");
    return f;
}

// Km must be 1 to 99999. A turno is optional, but when present it must have 1 to 30 characters.
QStringList faltantesTransporte(const TransporteCambio &t)
{
    QStringList f;
    if (!t.fechaHoraPartida.isValid())
        f << QStringLiteral("Fecha y hora de partida");
    if (t.kmRecorrer < 1 || t.kmRecorrer > 99999)
        f << QStringLiteral("Kilómetros a recorrer");
    if (t.codigoTurno && (t.codigoTurno->isEmpty() || t.codigoTurno->size() > 30))
        f << QStringLiteral("Turno (hasta 30 caracteres)");
    return f;
}

// Optional fields (cosecha, kmRecorrer, observaciones) are checked only when present; the
// destination plant is not required, and tara is not checked here.
QStringList faltantesEdicion(const EditarAutomotorSolicitud &s)
{
    QStringList f;
    if (s.cuitDestinatario <= 0)
        f << QStringLiteral("CUIT del destinatario");
    if (s.cuitChofer <= 0)
        f << QStringLiteral("CUIT del chofer");
    if (s.cuitTransportista <= 0)
        f << QStringLiteral("CUIT del transportista");
    f << faltantesDestino(s.destino, false);
    if (s.codGrano <= 0)
        f << QStringLiteral("Grano");
    if (s.cosecha && *s.cosecha <= 0)
        f << QStringLiteral("Cosecha");
    if (s.pesoBruto < 1 || s.pesoBruto > 88000)
        f << QStringLiteral("Peso bruto (1 a 88.000 kg)");
    if (s.dominio.isEmpty() || !dominioValido(s.dominio.first()))
        f << QStringLiteral("Patente del camión (6 o 7 letras y números)");
    if (s.dominio.size() > 1 && !dominioValido(s.dominio.at(1)))
        f << QStringLiteral("Patente del acoplado (6 o 7 letras y números)");
    if (s.kmRecorrer && (*s.kmRecorrer < 1 || *s.kmRecorrer > 99999))
        f << QStringLiteral("Kilómetros a recorrer");
    if (s.observaciones && s.observaciones->size() > 140)
        f << QStringLiteral("Observaciones (hasta 140 caracteres)");
    return f;
}

QStringList faltantes(const AutorizarAutomotorSolicitud &s)
{
    QStringList f;
    // Both weights must fall in 1..88000 kg, and tara must be below bruto: 30000 bruto with 12000
    // tara passes, while 30000 tara is flagged.
    const auto kilos = [](int k) { return k >= 1 && k <= 88000; };
    if (s.cabecera.cuitSolicitante <= 0)
        f << QStringLiteral("CUIT del titular");
    if (s.cabecera.sucursal < 0 || s.cabecera.sucursal > 99999)
        f << QStringLiteral("Sucursal (0 a 99999)");
    if (s.cabecera.nroOrden < 1 || s.cabecera.nroOrden > 99999999)
        f << QStringLiteral("Número de orden");
    // With neither an operator nor a producer origin, province -1 and locality 0 report the
    // procedencia missing; province 0 is accepted, locality 0 is not.
    const bool planta = s.origen.operador.has_value();
    const int provOrigen =
        planta ? s.origen.operador->codProvincia : (s.origen.productor ? s.origen.productor->codProvincia : -1);
    const int locOrigen =
        planta ? s.origen.operador->codLocalidad : (s.origen.productor ? s.origen.productor->codLocalidad : 0);
    if (provOrigen < 0 || locOrigen <= 0)
        f << QStringLiteral("Procedencia: provincia y localidad");
    if (planta && s.origen.operador->planta <= 0)
        f << QStringLiteral("Procedencia: número de planta");
    if (s.correspondeRetiroProductor && (!s.retiroProductor || s.retiroProductor->cuitRemitenteComercialProductor <= 0))
        f << QStringLiteral("CUIT del productor que retira");
    if (s.datosCarga.codGrano <= 0)
        f << QStringLiteral("Grano");
    if (s.datosCarga.cosecha <= 0)
        f << QStringLiteral("Cosecha");
    if (!kilos(s.datosCarga.pesoBruto))
        f << QStringLiteral("Peso bruto (1 a 88.000 kg)");
    if (!kilos(s.datosCarga.pesoTara) || s.datosCarga.pesoTara >= s.datosCarga.pesoBruto)
        f << QStringLiteral("Tara (1 a 88.000 kg, menor que el bruto)");
    if (s.destino.cuit <= 0)
        f << QStringLiteral("CUIT del destino");
    if (s.destino.codLocalidad <= 0)
        f << QStringLiteral("Lugar de destino: provincia y localidad");
    if (s.destinatario.cuit <= 0)
        f << QStringLiteral("CUIT del destinatario");
    const TransporteAutomotorSolicitud &t = s.transporte;
    if (t.cuitTransportista <= 0)
        f << QStringLiteral("CUIT del transportista");
    if (t.dominio.isEmpty() || !dominioValido(t.dominio.first()))
        f << QStringLiteral("Patente del camión (6 o 7 letras y números)");
    if (t.dominio.size() > 1 && !dominioValido(t.dominio.at(1)))
        f << QStringLiteral("Patente del acoplado (6 o 7 letras y números)");
    if (!t.fechaHoraPartida.isValid())
        f << QStringLiteral("Fecha y hora de partida");
    if (t.kmRecorrer < 1 || t.kmRecorrer > 99999)
        f << QStringLiteral("Kilómetros a recorrer");
    if (t.cuitChofer <= 0)
        f << QStringLiteral("CUIT del chofer");
    if (t.cuitPagadorFlete <= 0)
        f << QStringLiteral("CUIT del pagador del flete");
    if (t.codigoTurno && (t.codigoTurno->isEmpty() || t.codigoTurno->size() > 30))
        f << QStringLiteral("Turno (hasta 30 caracteres)");
    // Observaciones may hold up to 2000 characters here, against 140 in faltantesEdicion.
    if (s.observaciones && s.observaciones->size() > 2000)
        f << QStringLiteral("Observaciones (hasta 2000 caracteres)");
    return f;
}

} // namespace tolvex::cpe
