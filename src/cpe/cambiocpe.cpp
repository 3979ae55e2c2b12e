/*
 * Turns the values of a change to an issued CPE into the requests that are sent for it.
 * valoresGuardadosCPE fills a ValoresCambioCPE from the stored CPE row. The builders then derive
 * the transport, destination, reference and edit requests from that value, and the ones that take
 * a Db look up CUITs, plant numbers and grain codes. faltanCambio checks the same requests that
 * would be sent, so the missing-values list and the request always agree. The last two functions
 * build the Spanish warning and question texts, indexed by the change type.
 */
#include "cpe/cambiocpe.h"

#include "cpe/cpedesdecp.h"
#include "store/db.h"

namespace tolvex::cpe
{

namespace
{

// A NULL or invalid column becomes -1, the "none" mark used by partes.
qint64 id(const QVariant &v) { return v.isNull() || !v.isValid() ? -1 : v.toLongLong(); }

} // namespace

ValoresCambioCPE valoresGuardadosCPE(Db &db, qint64 cpeID)
{
    const Rows r = db.query(
        QStringLiteral("SELECT CPEDestinoID, CPELugarDestinoID, CPELugarDestinoPlanta, CPEDestinatarioID, CPEKm, "
                       "CPEIntermediarioID, CPERemitenteID, CPECorredorID, CPECorredorVendedorID, "
                       "CPETransportistaID, CPEChoferID, CPEGranoID, CPECosecha, CPEBruto, CPECamion, CPEAcoplado, "
                       "CPEObservaciones, CPERemitenteSecundario2CUIT FROM CPE WHERE CPEID=?"),
        {cpeID});
    ValoresCambioCPE v;
    // With no row, every id stays -1 and every number and text stays empty or zero.
    if (r.isEmpty())
        return v;
    const auto c = [&](const char *n) { return r.value(0, QLatin1String(n)); };
    // Every party is inserted, so a NULL column is stored explicitly as -1 rather than being
    // absent.
    const std::pair<Parte, const char *> partes[] = {
        {Parte::Intermediario, "CPEIntermediarioID"}, {Parte::RemitenteComercial, "CPERemitenteID"},
        {Parte::Corredor, "CPECorredorID"},           {Parte::CorredorVendedor, "CPECorredorVendedorID"},
        {Parte::Destinatario, "CPEDestinatarioID"},   {Parte::Destino, "CPEDestinoID"},
        {Parte::Transportista, "CPETransportistaID"}, {Parte::Chofer, "CPEChoferID"}};
    for (const auto &[p, columna] : partes)
        v.partes.insert(p, id(c(columna)));
    v.lugarDestinoID = id(c("CPELugarDestinoID"));
    // toInt on NULL gives 0, so a missing plant reads as none.
    v.planta = c("CPELugarDestinoPlanta").toInt();
    v.granoID = id(c("CPEGranoID"));
    v.cosecha = c("CPECosecha").toString();
    v.bruto = c("CPEBruto").toInt();
    v.camion = c("CPECamion").toString();
    v.acoplado = c("CPEAcoplado").toString();
    v.observaciones = c("CPEObservaciones").toString();
    v.cuitVentaSecundaria2 = c("CPERemitenteSecundario2CUIT").toString();
    v.km = c("CPEKm").toInt();
    return v;
}

int plantaDeLugar(Db &db, qint64 lugarDestinoID)
{
    // A negative id means no place, and no query is made.
    if (lugarDestinoID < 0)
        return 0;
    const int planta = db.scalar(QStringLiteral("SELECT LugarDestinoPlanta FROM LugaresDestino WHERE LugarDestinoID=?"),
                                 {lugarDestinoID})
                           .toInt();
    // Any value that is not above zero, including one that does not convert, becomes 0.
    return planta > 0 ? planta : 0;
}

TransporteCambio transporteCambio(const ValoresCambioCPE &v)
{
    TransporteCambio t;
    if (v.partida.isValid()) {
        QDateTime partida = v.partida;
        // The copy keeps the typed clock time and tags it UTC−3, so 10:00 stays 10:00 at -03:00,
        // which is 13:00 UTC.
        partida.setOffsetFromUtc(-3 * 3600);
        t.fechaHoraPartida = partida;
    }
    t.kmRecorrer = v.km;
    // A blank shift leaves codigoTurno unset, and a non-blank one is sent trimmed.
    if (!v.turno.trimmed().isEmpty())
        t.codigoTurno = v.turno.trimmed();
    return t;
}

CambioDestinoCPE cambioDestinoCPE(const ValoresCambioCPE &v)
{
    CambioDestinoCPE c;
    c.destinoID = v.parte(Parte::Destino);
    c.lugarDestinoID = v.lugarDestinoID;
    c.destinatarioID = v.parte(Parte::Destinatario);
    c.planta = v.planta;
    c.transporte = transporteCambio(v);
    return c;
}

ReferenciasCPE referenciasCambio(const ValoresCambioCPE &v)
{
    ReferenciasCPE r;
    r.intermediarioID = v.parte(Parte::Intermediario);
    r.remitenteID = v.parte(Parte::RemitenteComercial);
    r.corredorID = v.parte(Parte::Corredor);
    r.corredorVendedorID = v.parte(Parte::CorredorVendedor);
    r.destinatarioID = v.parte(Parte::Destinatario);
    r.destinoID = v.parte(Parte::Destino);
    r.transportistaID = v.parte(Parte::Transportista);
    r.choferID = v.parte(Parte::Chofer);
    r.lugarDestinoID = v.lugarDestinoID;
    r.granoID = v.granoID;
    r.cosecha = v.cosecha.trimmed();
    return r;
}

EditarAutomotorSolicitud edicionCPE(Db &db, const ValoresCambioCPE &v)
{
    EditarAutomotorSolicitud s;
    // Looks up the CUIT of the chosen row through the party's table and column definitions.
    const auto cuitDe = [&](Parte p) {
        const DefParte &d = defParte(p);
        return cuitParte(db, d.tabla, d.cuit, d.id, v.parte(p));
    };
    // Values not above zero become nullopt, so unchosen optional parties are left out of the
    // request.
    const auto opcional = [](qint64 n) { return n > 0 ? std::optional<qint64>(n) : std::nullopt; };
    s.cuitRemitenteComercialVentaPrimaria = opcional(cuitDe(Parte::Intermediario));
    s.cuitRemitenteComercialVentaSecundaria = opcional(cuitDe(Parte::RemitenteComercial));
    s.cuitRemitenteComercialVentaSecundaria2 = opcional(cuitNumero(v.cuitVentaSecundaria2));
    s.cuitCorredorVentaPrimaria = opcional(cuitDe(Parte::Corredor));
    s.cuitCorredorVentaSecundaria = opcional(cuitDe(Parte::CorredorVendedor));
    // Recipient, driver and carrier are set as plain numbers, not optionals.
    s.cuitDestinatario = cuitDe(Parte::Destinatario);
    s.cuitChofer = cuitDe(Parte::Chofer);
    s.cuitTransportista = cuitDe(Parte::Transportista);
    s.destino = destinoCambio(db, cambioDestinoCPE(v));
    // A blank harvest leaves s.cosecha unset.
    if (!v.cosecha.trimmed().isEmpty())
        s.cosecha = cosechaCPE(v.cosecha);
    s.pesoBruto = v.bruto;
    // Maps the program's grain id to the code kept in its GranoAFIPID column.
    s.codGrano = db.scalar(QStringLiteral("SELECT GranoAFIPID FROM Granos WHERE GranoID=?"), {v.granoID}).toInt();
    for (const QString &e : {v.camion, v.acoplado}) {
        // Plates lose their spaces and are upper-cased, e.g. "ab 123 cd" becomes "AB123CD". A
        // blank trailer adds no entry.
        const QString d = QString(e).remove(QLatin1Char(' ')).toUpper();
        if (!d.isEmpty())
            s.dominio << d;
    }
    // A distance of 0 km is left out.
    if (v.km > 0)
        s.kmRecorrer = v.km;
    const QString obs = v.observaciones.trimmed();
    if (!obs.isEmpty())
        s.observaciones = obs;
    return s;
}

QStringList faltanCambio(Db &db, TipoCambioCPE tipo, const ValoresCambioCPE &v)
{
    QStringList f;
    switch (tipo) {
    case TipoCambioCPE::Desvio:
        // Detour and new destination differ only in the flag passed to faltantesDestino: true for
        // a detour.
        f << faltantesDestino(destinoCambio(db, cambioDestinoCPE(v)), true) << faltantesTransporte(transporteCambio(v));
        break;
    case TipoCambioCPE::NuevoDestino:
        f << faltantesDestino(destinoCambio(db, cambioDestinoCPE(v)), false)
          << faltantesTransporte(transporteCambio(v));
        break;
    case TipoCambioCPE::RegresoOrigen:
        f << faltantesTransporte(transporteCambio(v));
        break;
    case TipoCambioCPE::Editar:
        f << faltantesEdicion(edicionCPE(db, v));
        // edicionCPE drops a CUIT that reads as 0, so typed text that does not parse is reported
        // here instead of being lost silently.
        if (!v.cuitVentaSecundaria2.trimmed().isEmpty() && cuitNumero(v.cuitVentaSecundaria2) == 0)
            f << QStringLiteral("CUIT del remitente comercial venta secundaria 2");
        break;
    }
    return f;
}

QString avisoFaltanCambio(TipoCambioCPE tipo, const QStringList &faltan)
{
    // Indexed by the enum order Desvio, RegresoOrigen, NuevoDestino, Editar, so this array must
    // keep that order. For example, NuevoDestino gives "el nuevo destino".
    static const char *const para[] = {"el desvío", "el regreso a origen", "el nuevo destino",
                                       "modificar la Carta de Porte Electrónica"};
    // Two items A and B give "Faltan datos para el desvío:\r\n- A\r\n- B".
    return QStringLiteral("Faltan datos para %1:\r\n- ").arg(QString::fromUtf8(para[int(tipo)])) +
           faltan.join(QStringLiteral("\r\n- "));
}

QString preguntaCambio(TipoCambioCPE tipo, const QString &numero)
{
    // Uses the same enum order as above, so Editar gives "la modificación".
    static const char *const que[] = {"el desvío", "el regreso a origen", "el nuevo destino", "la modificación"};
    return QStringLiteral("¿Confirma %1 de la Carta de Porte Electrónica %2?")
        .arg(QString::fromUtf8(que[int(tipo)]), numero);
}

} // namespace tolvex::cpe
