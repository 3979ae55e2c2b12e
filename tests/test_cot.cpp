// The COT request without windows: the request file byte for byte, every check before it is sent,
// ARBA's answers read from a local HTTPS server playing the agency, the stored result and the
// receipt.
#include "support/arbatest.h"
#include "support/pdftexto.h"

#include "base/config.h"
#include "base/error.h"
#include "base/limitesred.h"
#include "cot/cotstore.h"
#include "cot/enviocot.h"
#include "cot/frcot.h"
#include "cot/respuestacot.h"
#include "cot/solicitudcot.h"
#include "cot/tcot.h"
#include "store/actualizacot.h"
#include "store/db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <functional>

using namespace tolvex;
using namespace tolvex::test;

namespace
{

// Builds the waybill data for every test that does not read it from the database. It uses a fixed
// past load date and hyphenated CUITs, so the exact-file test can see that armarTCOT strips the
// hyphens: the CUITs and the issuer name reach the file without them. CPPeso 30000 is written in
// the product record as 3000000, that is, with two implied decimals.
DatosCOT datos(const QString &numero)
{
    DatosCOT d;
    d.encontrada = true;
    d.cpid = 1;
    d.CPNumero = numero;
    d.CPCarga = QDate(2021, 3, 15);
    d.Emisor = QStringLiteral("Agro-Sur SA");
    d.EmisorCUIT = kCuitTitular;
    d.OrigenDireccion = QStringLiteral("Campo La Loma");
    d.OrigenCP = QStringLiteral("2700");
    d.OrigenLocalidad = QStringLiteral("Pergamino");
    d.OrigenProvinciaARBAID = QStringLiteral("B");
    d.Destinatario = QStringLiteral("Molino Sur SA");
    d.DestinatarioCUIT = kCuitDestinatario;
    d.DestinoDireccion = QStringLiteral("Ruta 7 km 260");
    d.DestinoCP = QStringLiteral("6000");
    d.DestinoLocalidad = QStringLiteral("Junín");
    d.DestinoProvinciaARBAID = QStringLiteral("B");
    d.Grano = QStringLiteral("Soja Prueba");
    d.GranoARBAID = QStringLiteral("120190");
    d.CPPeso = 30000;
    d.Transportista = QStringLiteral("Fletes SRL");
    d.TransportistaCUIT = kCuitTransportista;
    d.CPCamion = QStringLiteral("AB123CD");
    d.CPAcoplado = QStringLiteral("AC456DE");
    return d;
}

// A request that passes every rule today.
TCOT valido()
{
    // The load date is moved to today because validarCOT accepts a departure only from yesterday
    // up to 30 days ahead (see fechas). The fixed past date from datos would fail that rule.
    DatosCOT d = datos(QStringLiteral("000112345678"));
    d.CPCarga = QDate::currentDate();
    return armarTCOT(d, OpcionesCOT{}, 1500.5);
}

// Turns validarCOT's report into one entry per message. Every message ends in CR LF, so the split
// leaves an empty last element, which is dropped: "a\r\nb\r\n" gives {a, b}, and an empty report
// gives an empty list.
QStringList lineas(const QString &errores)
{
    QStringList l = errores.split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The 16-character unique code passed to the recorded granted answers for waybill number
// 000112345678. The receipt shows it as 0001-12345678.
const QString kOtorgado12 = QStringLiteral("0740000112345678");
// Only answers built with conCOT carry this code.
const QString kCodigoCOT = QStringLiteral("2015000123456789");

// The granted answer with a value given to `procesado` and, since the 2019 design, the `cot`.
QByteArray conCOT(QByteArray cuerpo, const QByteArray &procesado = "SI")
{
    // QByteArray::replace works in place, so cuerpo is taken by value and the caller's array stays
    // as it was. If the body has no <procesado>SI</procesado> element, nothing is replaced and no
    // cot element is added. Rejected answers are therefore altered with their own replace calls.
    return cuerpo.replace("<procesado>SI</procesado>",
                          "<procesado>" + procesado + "</procesado>\n      <cot>" + kCodigoCOT.toLatin1() + "</cot>");
}

// A recorded answer as UTF-8 with a byte-order mark.
QByteArray utf8ConBOM(const QByteArray &latin1)
{
    // Decoding as Latin-1 first keeps each accented byte as one character, which UTF-8 then writes
    // as two bytes. The declaration is rewritten to match, and the BOM is prepended last so it
    // forms the first three bytes.
    QByteArray b = QString::fromLatin1(latin1).toUtf8();
    b.replace("ISO-8859-1", "UTF-8");
    return "\xEF\xBB\xBF" + b;
}

} // namespace

// Qt Test runs each private slot as one test. A slot named X_data supplies rows that X reads with
// QFETCH, and X runs once per row.
class TestCOT : public QObject
{
    Q_OBJECT
  private slots:
    void cuit_data();
    void cuit();
    void archivoByteAByte_data();
    void archivoByteAByte();
    void unByteYCapacidad();
    void separadorEnValores_data();
    void separadorEnValores();
    void reglaSola_data();
    void reglaSola();
    void todasLasReglas();
    void excepcionesQuePasan();
    void registroJuntoOSinNada();
    void fechas_data();
    void fechas();
    void opcionesDelArchivo();
    void respuestas_data();
    void respuestas();
    void codificacionYSiNo_data();
    void codificacionYSiNo();
    void otorgadoConCodigoCOT();
    void otorgado();
    void noOtorgado_data();
    void noOtorgado();
    void certificadoNoConfiable();
    void sinRespuesta();
    void pendiente_data();
    void pendiente();
    void chequeosPrevios_data();
    void chequeosPrevios();
    void comprobante();
    void url();
    void direccionNoSegura_data();
    void direccionNoSegura();
    void respuestaDemasiadoGrande();
};

void TestCOT::cuit_data()
{
    QTest::addColumn<QString>("cuit");
    QTest::addColumn<bool>("ok");
    QTest::newRow("valido") << QStringLiteral("30712345671") << true;
    // The rows named after the tenth and eleventh digits pin borderline check-digit cases that
    // must pass.
    QTest::newRow("digito 10 es 9") << QStringLiteral("20000000019") << true;
    QTest::newRow("digito 11 es 0") << QStringLiteral("23000000000") << true;
    QTest::newRow("verificador malo") << QStringLiteral("30712345672") << false;
    // kCuitTitular is written with hyphens and CUIT_OK accepts only the bare digits, so stored
    // CUITs must go through LimpiaCUIT before this check.
    QTest::newRow("con guiones") << kCuitTitular << false;
    QTest::newRow("corto") << QStringLiteral("3071234567") << false;
    QTest::newRow("letra") << QStringLiteral("3071234567A") << false;
    QTest::newRow("vacio") << QString() << false;
    QTest::newRow("cero") << QStringLiteral("0") << false;
}

void TestCOT::cuit()
{
    QFETCH(QString, cuit);
    QFETCH(bool, ok);
    QCOMPARE(CUIT_OK(cuit), ok);
    // Runs for every row: LimpiaCUIT drops the hyphens, giving the form that the request file
    // header and the user form field carry.
    QCOMPARE(LimpiaCUIT(QStringLiteral("30-71234567-1")), QStringLiteral("30712345671"));
}

void TestCOT::archivoByteAByte_data()
{
    QTest::addColumn<QString>("numero");
    // Both numbers must produce the same file. The 13-character number has one more leading zero
    // yet yields the same unique code in field 2 as the 12-character one.
    QTest::newRow("12 caracteres") << QStringLiteral("000112345678");
    QTest::newRow("13 caracteres") << QStringLiteral("0000112345678");
}

void TestCOT::archivoByteAByte()
{
    QFETCH(QString, numero);
    OpcionesCOT o;
    // The fixed-date data keeps the emission and departure fields of the expected bytes stable.
    // The expected file is Latin-1 with CR LF ends: record 01 carries the company CUIT, 02 the
    // waybill, 03 the product and 04 the waybill count. The amount 1500.5 appears as 150050, with
    // two implied decimals, and the accented letter of the destination locality is one byte.
    const TCOT c = armarTCOT(datos(numero), o, 1500.5);
    const QByteArray esperado =
        "01|30712345671\r\n"
        "02|20210315|0740000112345678|20210315||E|0| | |30500000003|Molino Sur SA|1|Ruta 7 km 260| |S/N| | | |6000|"
        "Jun\xEDn|B| |NO|30712345671|AgroSur SA|1|Campo La Loma| |S/N| | | |2700|Pergamino|B|20123456786||||"
        "|AB123CD|AC456DE|0|150050\r\n"
        "03|120190|1|3000000|120190|Soja Prueba|Kilogramos|3000000\r\n"
        "04|1\r\n";
    const QByteArray texto = textoCOT(c);
    QCOMPARE(texto, esperado);
    const QList<QByteArray> l = texto.split('\n');
    // Record 02 has 43 separators, so it splits into 44 fields. The index checks in later tests
    // rely on this layout: 10 recipient name, 22 delivery at origin, 24 issuer name, 25 issuer
    // holder, 42 unfinished product, 43 amount.
    QCOMPARE(l.value(1).count('|'), 43);
    // The date argument supplies the date part of the name; the CUIT part is the company CUIT
    // without hyphens.
    QCOMPARE(nombreArchivoCOT(c, QDate(2021, 3, 15)), QStringLiteral("TB_30712345671_000000_20210315_123456.txt"));
    // The same data with today's load date and a zero amount passes every rule, so the exact bytes
    // above belong to a request validarCOT accepts.
    QCOMPARE(validarCOT(armarTCOT(
                            [&] {
                                DatosCOT d = datos(numero);
                                d.CPCarga = QDate::currentDate();
                                return d;
                            }(),
                            o, 0),
                        QDate::currentDate()),
             QString());
}

void TestCOT::unByteYCapacidad()
{
    DatosCOT d = datos(QStringLiteral("000112345678"));
    // 60 characters with hyphens: the first 50 after removing them.
    d.Emisor = QStringLiteral("Ñandú-Agro ") + QString(49, QLatin1Char('x'));
    d.Destinatario = QStringLiteral("Молоко € SA 🌾");
    OpcionesCOT o;
    o.consumidorFinal = false;
    o.entregaOrigen = true;
    o.productoNoTerminado = true;
    o.emisorTenedor = false;
    const TCOT c = armarTCOT(d, o, 0);
    const QByteArray t = textoCOT(c);
    const QList<QByteArray> f = t.split('\n').value(1).split('|');
    // Field 24 is the issuer name. Removing the hyphen leaves 59 characters, and the first 50 are
    // the 10 of "ÑandúAgro " plus 40 x; Ñ and ú are single Latin-1 bytes.
    QCOMPARE(f.value(24), QByteArray("\xD1"
                                     "and\xFA"
                                     "Agro ") +
                              QByteArray(40, 'x'));
    // Characters with no Latin-1 byte become one '?' each: six Cyrillic letters, the euro sign,
    // and the emoji, which yields a single '?' although it takes two UTF-16 units.
    QCOMPARE(f.value(10), QByteArray("?????? ? SA ?"));
    // Each option flips one field from its default in the exact file: delivery at origin writes SI
    // instead of NO, a non-holder issuer writes 0 instead of 1, and an unfinished product writes 1
    // instead of 0.
    QCOMPARE(f.value(22), QByteArray("SI"));
    QCOMPARE(f.value(25), QByteArray("0"));
    QCOMPARE(f.value(42), QByteArray("1"));
    QCOMPARE(f.value(43), QByteArray("000\r")); // 0,00, then the line end
    // Consumer final: DNI, CUIT 0, a blank name, never a holder.
    o.consumidorFinal = true;
    o.destinatarioTenedor = true;
    const QList<QByteArray> cf = textoCOT(armarTCOT(d, o, 0)).split('\n').value(1).split('|');
    // Fields 6 to 11 are consumer final, document type, document, recipient CUIT, recipient name
    // and recipient holder. With consumer final set, the name from the data is replaced by a
    // blank, and the holder is written 0 even though destinatarioTenedor was set.
    QCOMPARE(cf.mid(6, 6), (QList<QByteArray>{"1", "DNI", " ", "0", " ", "0"}));
}

void TestCOT::separadorEnValores_data()
{
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QByteArray>("enArchivo");
    // The replacement keeps each value's length and trims nothing: a bar becomes one space, CR LF
    // two spaces and a lone LF one space. The spaces around the bar therefore stay, giving three
    // in a row.
    QTest::newRow("barra") << QStringLiteral("Molino | Sur SA") << QByteArray("Molino   Sur SA");
    QTest::newRow("CR LF") << QStringLiteral("Molino\r\nSur SA") << QByteArray("Molino  Sur SA");
    QTest::newRow("LF y barras") << QStringLiteral("|Molino\nSur|") << QByteArray(" Molino Sur ");
}

void TestCOT::separadorEnValores()
{
    // A value with the separator or a line end would shift every later field of the record, and
    // the stored file would give the wrong options back: each such character goes as a space.
    QFETCH(QString, destinatario);
    QFETCH(QByteArray, enArchivo);
    DatosCOT d = datos(QStringLiteral("000112345678"));
    d.Destinatario = destinatario;
    // The address carries both a bar and a trailing CR LF, so a second field shows the same
    // replacement, trailing spaces included.
    d.DestinoDireccion = QStringLiteral("Ruta 7 | km 260\r\n");
    OpcionesCOT o;
    o.entregaOrigen = true;
    o.emisorTenedor = false;
    o.productoNoTerminado = true;
    o.importe = QStringLiteral("1500,50");
    const QByteArray t = textoCOT(armarTCOT(d, o, 1500.5));
    const QList<QByteArray> lineas = t.split('\n');
    QCOMPARE(lineas.size(), 5); // 01, 02, 03, 04 and the empty rest after the last CR LF
    const QList<QByteArray> f = lineas.value(1).split('|');
    // Exactly 44 fields shows that no value pushed an extra separator into the record.
    QCOMPARE(f.size(), 44);
    QCOMPARE(f.value(10), enArchivo);
    QCOMPARE(f.value(12), QByteArray("Ruta 7   km 260  "));
    // Reading the options back from the file text is how a stored request recovers them. A shifted
    // field would flip these flags, and the amount comes back in comma-decimal form.
    const auto leidas = opcionesDesdeArchivoCOT(QString::fromLatin1(t));
    QVERIFY(leidas);
    QVERIFY(leidas->entregaOrigen && !leidas->emisorTenedor && leidas->productoNoTerminado);
    QCOMPARE(leidas->importe, QStringLiteral("1500,50"));
}

void TestCOT::reglaSola_data()
{
    // Each row carries a function that breaks exactly one rule of an otherwise passing request,
    // together with the exact message validarCOT must give for it.
    QTest::addColumn<std::function<void(TCOT &)>>("romper");
    QTest::addColumn<QString>("error");
    // r and p wrap a change to the first waybill or the first product, which validarCOT reports
    // with index [1].
    auto r = [](auto f) { return std::function<void(TCOT &)>([f](TCOT &c) { f(c.remito[0]); }); };
    auto p = [](auto f) { return std::function<void(TCOT &)>([f](TCOT &c) { f(c.productos[0]); }); };
    // The origin CUIT changes with the company CUIT because the default generator is the issuer,
    // and those two must match. Changing only the header would add the mismatch message as well
    // (see todasLasReglas).
    QTest::newRow("cuit empresa") << std::function<void(TCOT &)>([](TCOT &c) {
        c.header.CUIT_EMPRESA = QStringLiteral("30712345672");
        c.remito[0].ORIGEN_CUIT = QStringLiteral("30712345672");
    }) << "Parametro: CUIT_EMPRESA - CUIT invalido";
    QTest::newRow("sin remitos") << std::function<void(TCOT &)>([](TCOT &c) { c.remito.clear(); })
                                 << "Datos: debe haber datos de al menos un remito";
    QTest::newRow("emision") << r([](TCOT_remito &x) { x.FECHA_EMISION = QStringLiteral("20211345"); })
                             << "Parametro: FECHA_EMISION[1] - Formato invalido (AAAAMMDD)";
    QTest::newRow("salida formato") << r([](TCOT_remito &x) { x.FECHA_SALIDA_TRANSPORTE = QStringLiteral("2021031"); })
                                    << "Parametro: FECHA_SALIDA_TRANSPORTE[1] - Formato invalido (AAAAMMDD)";
    // Emission moves to tomorrow while departure stays today. Departure then falls before emission
    // and is reported as an invalid date, not as a format error.
    QTest::newRow("salida antes de emision") << r([](TCOT_remito &x) {
        x.FECHA_EMISION = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd"));
    }) << "Parametro: FECHA_SALIDA_TRANSPORTE[1] - Fecha invalida";
    QTest::newRow("hora") << r([](TCOT_remito &x) { x.HORA_SALIDA_TRANSPORTE = QStringLiteral("2460"); })
                          << "Parametro: HORA_SALIDA_TRANSPORTE[1] - Formato invalido (HHMM)";
    // The file carries an upper-case E, so a lower-case e fails.
    QTest::newRow("sujeto") << r([](TCOT_remito &x) { x.SUJETO_GENERADOR = QStringLiteral("e"); })
                            << "Parametro: SUEJETO_GENERADOR[1] - Valor invalido";
    QTest::newRow("consumidor final") << r([](TCOT_remito &x) { x.DESTINATARIO_CONSUMIDOR_FINAL = 2; })
                                      << "Parametro: DESTINATARIO_CONSUMIDOR_FINAL[1] - Valor invalido";
    // A document number is supplied so that only the lower-case type fails.
    QTest::newRow("tipo documento") << r([](TCOT_remito &x) {
        x.DESTINATARIO_DOCUMENTO = QStringLiteral("12345678");
        x.DESTINATARIO_TIPO_DOCUMENTO = QStringLiteral("dni");
    }) << "Parametro: DESTINATARIO_TIPO_DOCUMENTO[1] - Valor invalido";
    QTest::newRow("cuit destinatario") << r([](TCOT_remito &x) { x.DESTINATARIO_CUIT = QStringLiteral("0"); })
                                       << "Parametro: DESTINATARIO_CUIT[1] - CUIT invalido";
    // With the recipient as generator, the recipient CUIT must equal the company CUIT. The data's
    // recipient differs, so switching the generator alone raises the mismatch.
    QTest::newRow("destinatario generador")
        << r([](TCOT_remito &x) { x.SUJETO_GENERADOR = QStringLiteral("D"); })
        << "No coiciden Parametro DESTINATARIO_CUIT[1] y CUIT_EMPRESA (Destinatario generador)";
    // Blank text counts as missing: two spaces fail just like an empty value.
    QTest::newRow("razon social destinatario")
        << r([](TCOT_remito &x) { x.DESTINATARIO_RAZON_SOCIAL = QStringLiteral("  "); })
        << "Parametro DESTINATARIO_RAZON_SOCIAL[1] - Valor invalido";
    // The other consumer-final fields are given passing values so that only the holder flag fails,
    // since a consumer-final recipient may not be the holder.
    QTest::newRow("tenedor consumidor final") << r([](TCOT_remito &x) {
        x.DESTINATARIO_CONSUMIDOR_FINAL = 1;
        x.DESTINATARIO_TIPO_DOCUMENTO = QStringLiteral("DNI");
        x.DESTINATARIO_CUIT = QStringLiteral("0");
        x.DESTINATARIO_TENEDOR = 1;
    }) << "Parametro DESTINATARIO_TENEDOR[1] - Valor invalido";
    QTest::newRow("calle destino") << r([](TCOT_remito &x) { x.DESTINO_DOMICILIO_CALLE = QString(); })
                                   << "Parametro DESTINO_DOMICILIO_CALLE[1] - Valor invalido";
    QTest::newRow("cp destino") << r([](TCOT_remito &x) { x.DESTINO_DOMICILIO_CODIGOPOSTAL = QStringLiteral(" "); })
                                << "Parametro DESTINO_DOMICILIO_CODIGOPOSTAL[1] - Valor invalido";
    QTest::newRow("localidad destino") << r([](TCOT_remito &x) { x.DESTINO_DOMICILIO_LOCALIDAD = QString(); })
                                       << "Parametro DESTINO_DOMICILIO_LOCALIDAD[1] - Valor invalido";
    QTest::newRow("provincia destino") << r([](TCOT_remito &x) { x.DESTINO_DOMICILIO_PROVINCIA = QString(); })
                                       << "Parametro DESTINO_DOMICILIO_PROVINCIA[1] - Valor invalido";
    // The valid file writes this flag as SI or NO; the mixed-case Si fails.
    QTest::newRow("entrega") << r([](TCOT_remito &x) { x.ENTREGA_DOMICILIO_ORIGEN = QStringLiteral("Si"); })
                             << "Parametro ENTREGA_DOMICILIO_ORIGEN[1] - Valor invalido";
    // The recipient's CUIT is used as the origin, so it no longer matches the company CUIT while
    // the issuer is the generator.
    QTest::newRow("emisor generador") << r([](TCOT_remito &x) { x.ORIGEN_CUIT = QStringLiteral("30500000003"); })
                                      << "No coiciden Parametro ORIGEN_CUIT[1] y CUIT_EMPRESA (Emisor generador)";
    QTest::newRow("razon social origen") << r([](TCOT_remito &x) { x.ORIGEN_RAZON_SOCIAL = QString(); })
                                         << "Parametro ORIGEN_RAZON_SOCIAL[1] - Valor invalido";
    QTest::newRow("emisor tenedor") << r([](TCOT_remito &x) { x.EMISOR_TENEDOR = -1; })
                                    << "Parametro: EMISOR_TENEDOR[1] - Valor invalido";
    QTest::newRow("calle origen") << r([](TCOT_remito &x) { x.ORIGEN_DOMICILIO_CALLE = QString(); })
                                  << "Parametro ORIGEN_DOMICILIO_CALLE[1] - Valor invalido";
    QTest::newRow("localidad origen") << r([](TCOT_remito &x) { x.ORIGEN_DOMICILIO_LOCALIDAD = QString(); })
                                      << "Parametro ORIGEN_DOMICILIO_LOCALIDAD[1] - Valor invalido";
    QTest::newRow("provincia origen") << r([](TCOT_remito &x) { x.ORIGEN_DOMICILIO_PROVINCIA = QString(); })
                                      << "Parametro ORIGEN_DOMICILIO_PROVINCIA[1] - Valor invalido";
    // This CUIT has the right shape, but its last digit differs by one from the carrier's valid
    // CUIT, so only the check digit fails.
    QTest::newRow("cuit transportista") << r([](TCOT_remito &x) {
        x.TRANSPORTISTA_CUIT = QStringLiteral("20123456787");
    }) << "Parametro: TRANSPORTISTA_CUIT[1] - CUIT invalido";
    QTest::newRow("patente") << r([](TCOT_remito &x) { x.PATENTE_VEHICULO = QString(); })
                             << "Parametro PATENTE_VEHICULO[1] - Valor invalido";
    QTest::newRow("importe") << r([](TCOT_remito &x) { x.IMPORTE = QString(); })
                             << "Parametro IMPORTE[1] - Valor invalido";
    QTest::newRow("sin productos") << std::function<void(TCOT &)>([](TCOT &c) { c.productos.clear(); })
                                   << "Datos: debe haber datos de al menos un producto";
    QTest::newRow("codigo producto") << p([](TCOT_productos &x) { x.CODIGO_UNICO_PRODUCTO = QString(); })
                                     << "Parametro CODIGO_UNICO_PRODUCTO[1] - Valor invalido";
    // The valid request uses unit 1, written as Kilogramos in the product record; 8 is rejected.
    QTest::newRow("unidad") << p([](TCOT_productos &x) { x.ARBA_CODIGO_UNIDAD_MEDIDA = QStringLiteral("8"); })
                            << "Parametro ARBA_CODIGO_UNIDAD_MEDIDA[1] - Valor invalido";
    QTest::newRow("cantidad") << p([](TCOT_productos &x) { x.CANTIDAD = QString(); })
                              << "Parametro CANTIDAD[1] - Valor invalido";
    QTest::newRow("propio codigo") << p([](TCOT_productos &x) { x.PROPIO_CODIGO_PRODUCTO = QString(); })
                                   << "Parametro PROPIO_CODIGO_PRODUCTO[1] - Valor invalido";
    QTest::newRow("descripcion") << p([](TCOT_productos &x) { x.PROPIO_DESCRIPCION_PRODUCTO = QString(); })
                                 << "Parametro PROPIO_DESCRIPCION_PRODUCTO[1] - Valor invalido";
    QTest::newRow("unidad descripcion") << p([](TCOT_productos &x) { x.PROPIO_DESCRIPCION_UNIDAD_MEDIDA = QString(); })
                                        << "Parametro PROPIO_DESCRIPCION_UNIDAD_MEDIDA[1] - Valor invalido";
    QTest::newRow("cantidad ajustada") << p([](TCOT_productos &x) { x.CANTIDAD_AJUSTADA = QString(); })
                                       << "Parametro CANTIDAD_AJUSTADA[1] - Valor invalido";
    QTest::newRow("total remitos") << std::function<void(TCOT &)>([](TCOT &c) { c.footer.CANTIDAD_TOTAL_REMITOS = 0; })
                                   << "CANTIDAD_TOTAL_REMITOS - Valor invalido";
}

void TestCOT::reglaSola()
{
    QFETCH(std::function<void(TCOT &)>, romper);
    QFETCH(QString, error);
    TCOT c = valido();
    // The untouched request is checked first, so the single message after romper comes from that
    // row's change alone.
    QCOMPARE(validarCOT(c, QDate::currentDate()), QString());
    romper(c);
    // A report with one failure is that message followed by CR LF.
    QCOMPARE(validarCOT(c, QDate::currentDate()), error + QStringLiteral("\r\n"));
}

void TestCOT::todasLasReglas()
{
    // Every record is checked even after a failure; the box lists every line.
    TCOT c = valido();
    // Duplicating the waybill and the product gives second records, so the messages show which
    // index failed.
    c.remito.append(c.remito[0]);
    // A one-digit company CUIT fails its own rule. Because neither waybill's origin CUIT matches
    // it any longer, it also adds one mismatch per waybill.
    c.header.CUIT_EMPRESA = QStringLiteral("1");
    c.remito[1].PATENTE_VEHICULO = QString();
    c.remito[1].TRANSPORTISTA_CUIT = QStringLiteral("2");
    c.productos.append(c.productos[0]);
    c.productos[1].CANTIDAD = QString();
    c.footer.CANTIDAD_TOTAL_REMITOS = 0;
    // The expected order is the header first, then each waybill's messages in record order, then
    // the products, then the footer. Checking does not stop after the first failure.
    QCOMPARE(lineas(validarCOT(c, QDate::currentDate())),
             (QStringList{QStringLiteral("Parametro: CUIT_EMPRESA - CUIT invalido"),
                          QStringLiteral("No coiciden Parametro ORIGEN_CUIT[1] y CUIT_EMPRESA (Emisor generador)"),
                          QStringLiteral("No coiciden Parametro ORIGEN_CUIT[2] y CUIT_EMPRESA (Emisor generador)"),
                          QStringLiteral("Parametro: TRANSPORTISTA_CUIT[2] - CUIT invalido"),
                          QStringLiteral("Parametro PATENTE_VEHICULO[2] - Valor invalido"),
                          QStringLiteral("Parametro CANTIDAD[2] - Valor invalido"),
                          QStringLiteral("CANTIDAD_TOTAL_REMITOS - Valor invalido")}));

    // Through the request: the error box, nothing sent.
    ArbaFixture f;
    // Through the database: both CUITs get a wrong check digit, the cleared vehicle link leaves
    // the plate empty, and the load date is set two days back, outside the one-day allowance.
    f.env.db().exec(QStringLiteral("UPDATE Titulares SET TitularCUIT='30-71234567-2'"));
    f.env.db().exec(QStringLiteral("UPDATE Transportistas SET TransportistaCUIT='20-12345678-7'"));
    f.env.db().exec(QStringLiteral("UPDATE CP SET CPCamionID=NULL, CPFechaCarga=?"),
                    {QDate::currentDate().addDays(-2).toString(Qt::ISODate)});
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), OpcionesCOT{});
    QCOMPARE(r.estado, ResultadoCOT::Estado::NoEnviado);
    QCOMPARE(f.env.prompts.shown.last().title, QStringLiteral("Atención"));
    QCOMPARE(f.env.prompts.shown.last().icon, Icon::Error);
    // The company and origin CUITs both come from the titular row, so they still match and no
    // mismatch line appears. The four broken values follow a heading and a blank line.
    QCOMPARE(f.env.prompts.lastText(),
             QStringLiteral("NO se ha podido solicitar COT por los siguientes errores:\r\n\r\n"
                            "Parametro: CUIT_EMPRESA - CUIT invalido\r\n"
                            "Parametro: FECHA_SALIDA_TRANSPORTE[1] - Fecha invalida\r\n"
                            "Parametro: TRANSPORTISTA_CUIT[1] - CUIT invalido\r\n"
                            "Parametro PATENTE_VEHICULO[1] - Valor invalido\r\n"));
    // No request reached the server and no file was left in the temp folder.
    QVERIFY(f.server.requests.isEmpty());
    QVERIFY(QDir(f.env.ctx.folders.temp).entryList(QDir::Files).isEmpty());
}

void TestCOT::excepcionesQuePasan()
{
    const QDate hoy = QDate::currentDate();
    // The holder carrying its own goods may leave the truck plate empty.
    TCOT c = valido();
    // Setting the carrier CUIT to the company CUIT makes the holder its own carrier, the case in
    // which an empty plate passes.
    c.remito[0].TRANSPORTISTA_CUIT = c.header.CUIT_EMPRESA.texto();
    c.remito[0].PATENTE_VEHICULO = QString();
    QCOMPARE(validarCOT(c, hoy), QString());
    // A consumer-final recipient goes with CUIT "0", type DNI and no holder flag.
    DatosCOT d = datos(QStringLiteral("000112345678"));
    d.CPCarga = hoy;
    OpcionesCOT o;
    o.consumidorFinal = true;
    // The amount 100 stays below the 5000 threshold that chequeosPrevios exercises for
    // consumer-final recipients.
    QCOMPARE(validarCOT(armarTCOT(d, o, 100), hoy), QString());
    // An unfinished product returned to its own sender needs no amount.
    c = valido();
    c.remito[0].IMPORTE = QString();
    c.remito[0].PRODUCTO_NO_TERM_DEV = 1;
    // Both conditions go together here: the returned-product flag, and a recipient whose CUIT is
    // the origin's.
    c.remito[0].DESTINATARIO_CUIT = c.remito[0].ORIGEN_CUIT.texto();
    QCOMPARE(validarCOT(c, hoy), QString());
}

void TestCOT::registroJuntoOSinNada()
{
    // The COT row is not kept when its waybill cannot be linked to it.
    ArbaFixture f;
    RegistroCOT r;
    r.cpid = 987654;
    r.nombreArchivo = QStringLiteral("TB_x.txt");
    // The waybill id does not exist, so linking throws DbError. The count check then shows that no
    // RegistroCOT row is left behind, meaning the row and the link are written as one unit.
    QVERIFY_THROWS_EXCEPTION(DbError, guardarCOTOtorgado(f.env.db(), r));
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);
    r.cpid = f.cpid;
    // With an existing waybill, the call returns the new row id, and that waybill's CPCOTID points
    // to it.
    const qint64 id = guardarCOTOtorgado(f.env.db(), r);
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT CPCOTID FROM CP WHERE CPID=?"), {f.cpid}).toLongLong(), id);
}

void TestCOT::fechas_data()
{
    QTest::addColumn<int>("dias");
    QTest::addColumn<bool>("pasa");
    // The departure window runs from yesterday through today plus 30 days. Both ends and the day
    // past each end are checked.
    QTest::newRow("anteayer") << -2 << false;
    QTest::newRow("ayer") << -1 << true;
    QTest::newRow("hoy") << 0 << true;
    QTest::newRow("hoy + 30") << 30 << true;
    QTest::newRow("hoy + 31") << 31 << false;
}

void TestCOT::fechas()
{
    QFETCH(int, dias);
    QFETCH(bool, pasa);
    TCOT c = valido();
    // Emission and departure move together, so departure never precedes emission and only the
    // window rule can fail; emission gets no date message of its own.
    const QString f = QDate::currentDate().addDays(dias).toString(QStringLiteral("yyyyMMdd"));
    c.remito[0].FECHA_EMISION = f;
    c.remito[0].FECHA_SALIDA_TRANSPORTE = f;
    QCOMPARE(validarCOT(c, QDate::currentDate()),
             pasa ? QString() : QStringLiteral("Parametro: FECHA_SALIDA_TRANSPORTE[1] - Fecha invalida\r\n"));
}

void TestCOT::opcionesDelArchivo()
{
    OpcionesCOT o;
    o.consumidorFinal = true;
    o.destinatarioTenedor = false;
    o.entregaOrigen = true;
    o.emisorTenedor = false;
    o.productoNoTerminado = true;
    const auto leidas = opcionesDesdeArchivoCOT(
        QString::fromLatin1(textoCOT(armarTCOT(datos(QStringLiteral("000112345678")), o, 123456789.5))));
    QVERIFY(leidas);
    QVERIFY(leidas->consumidorFinal && !leidas->destinatarioTenedor && leidas->entregaOrigen);
    QVERIFY(!leidas->emisorTenedor && leidas->productoNoTerminado);
    QCOMPARE(leidas->importe, QStringLiteral("123456789,50"));
    // Default options must also survive the round trip through their 0/1, SI/NO and zero-amount
    // fields.
    const auto defecto = opcionesDesdeArchivoCOT(
        QString::fromLatin1(textoCOT(armarTCOT(datos(QStringLiteral("000112345678")), OpcionesCOT{}, 0))));
    QVERIFY(!defecto->consumidorFinal && defecto->destinatarioTenedor && !defecto->entregaOrigen);
    QVERIFY(defecto->emisorTenedor && !defecto->productoNoTerminado);
    QCOMPARE(defecto->importe, QStringLiteral("0,00"));
    // A text with only the header record has no 02 record to read options from, so nothing is
    // returned.
    QVERIFY(!opcionesDesdeArchivoCOT(QStringLiteral("01|30712345671\r\n")));
}

void TestCOT::respuestas_data()
{
    QTest::addColumn<QByteArray>("cuerpo");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("mensaje");
    // Each row pairs an answer with the type it must be read as and the exact message the user
    // sees. The granted message shows the waybill as 0001-12345678 and the integrity code as
    // received.
    QTest::newRow("otorgado") << respuestaOtorgada(kOtorgado12) << int(RespuestaCOT::Tipo::Otorgado)
                              << QStringLiteral(
                                     "La Carta de Porte 0001-12345678 ha sido procesado sin inconvenientes.\r\n\r\n"
                                     "COT otorgado.\r\n\r\nNúmero de comprobante: 91248293\r\n"
                                     "Código de integridad : 15cdd26deef17cb36465252fb5165087\r\n");
    QTest::newRow("rechazado") << respuestaRechazada() << int(RespuestaCOT::Tipo::Rechazado)
                               << QStringLiteral(
                                      "El COT no ha sido procesado por los siguientes motivos:\r\n\r\n"
                                      "07 - El campo DESTINATARIO_CUIT es inválido.\r\n"
                                      "22 - El campo FECHA_SALIDA_TRANSPORTE es inválido o inexistente.\r\n");
    // A wrong password arrives as an agency error rather than a rejection, and its message has no
    // trailing CR LF.
    QTest::newRow("clave") << respuestaClaveInvalida() << int(RespuestaCOT::Tipo::TBError)
                           << QStringLiteral("El COT no ha sido procesado por los siguientes motivos:\r\n\r\n"
                                             "02 - El usuario ingresado y / o la contraseña son inválidos.");
    // An empty body is read as Vacia, and its message points the user to the password or the
    // connection.
    QTest::newRow("vacia") << QByteArray() << int(RespuestaCOT::Tipo::Vacia)
                           << QStringLiteral(
                                  "Error de acceso a ARBA, verifique la clave de acceso y la conexión a internet.");
    QTest::newRow("html") << paginaHTML() << int(RespuestaCOT::Tipo::NoXML)
                          << QStringLiteral(
                                 "La respuesta de ARBA no es un documento válido. No se ha registrado el COT."
                                 "\r\n\r\nRespuesta recibida: <!DOCTYPE html>");
    // Markup that parses but is not the agency's answer is also NoXML. The echoed text starts
    // after the leading line break.
    QTest::newRow("html bien formado")
        << QByteArray("\n<html><body>Error 500</body></html>") << int(RespuestaCOT::Tipo::NoXML)
        << QStringLiteral("La respuesta de ARBA no es un documento válido. No se ha "
                          "registrado el COT.\r\n\r\nRespuesta recibida: <html><body>Error 500</body></html>");
    // One unreadable receipt field makes the whole answer Invalida, and the message names that
    // element.
    QTest::newRow("comprobante no numerico")
        << respuestaOtorgada(kOtorgado12).replace("91248293", "9x") << int(RespuestaCOT::Tipo::Invalida)
        << QStringLiteral("La respuesta de ARBA no es un documento válido "
                          "(numeroComprobante). No se ha registrado el COT.");
}

void TestCOT::respuestas()
{
    QFETCH(QByteArray, cuerpo);
    QFETCH(int, tipo);
    QFETCH(QString, mensaje);
    const RespuestaCOT r = leerRespuestaCOT(cuerpo);
    QCOMPARE(int(r.tipo), tipo);
    QCOMPARE(mensajeRespuestaCOT(r), mensaje);
    // For a granted answer, the stored XML starts at the comprobante element, without the
    // document's declaration.
    if (r.tipo == RespuestaCOT::Tipo::Otorgado) {
        QCOMPARE(r.numeroUnico, kOtorgado12);
        QVERIFY(r.xmlComprobante.startsWith(QStringLiteral("<TBCOMPROBANTE>")));
        QVERIFY(r.xmlComprobante.contains(QStringLiteral("<procesado>SI</procesado>")));
    }
}

void TestCOT::codificacionYSiNo_data()
{
    QTest::addColumn<QByteArray>("cuerpo");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("cot");
    QTest::addColumn<QString>("contiene");
    const QString otorgado = QStringLiteral("Código de integridad : 15cdd26deef17cb36465252fb5165087\r\nCOT: ") +
                             kCodigoCOT + QStringLiteral("\r\n");
    const QString tilde = QStringLiteral("07 - El campo DESTINATARIO_CUIT es inválido.\r\n");
    // otorgado is the tail of a granted message that has a COT line. tilde is a rejection line
    // whose accented letter matches only when the bytes were decoded in the right encoding.
    const int si = int(RespuestaCOT::Tipo::Otorgado), no = int(RespuestaCOT::Tipo::Rechazado);
    QTest::newRow("utf8 con BOM, cot") << utf8ConBOM(conCOT(respuestaOtorgada(kOtorgado12))) << si << kCodigoCOT
                                       << otorgado;
    QTest::newRow("utf8 con BOM, rechazado") << utf8ConBOM(respuestaRechazada()) << no << QString() << tilde;
    QTest::newRow("utf8 declarado sin BOM")
        << QString::fromLatin1(respuestaRechazada()).toUtf8().replace("ISO-8859-1", "UTF-8") << no << QString()
        << tilde;
    // The UTF-16 body is the FF FE byte-order mark followed by the raw 16-bit units of the text,
    // with its declaration changed to UTF-16.
    QTest::newRow("utf16 con BOM") << [] {
        const QString t =
            QString::fromLatin1(respuestaRechazada()).replace(QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-16"));
        QByteArray b("\xFF\xFE");
        b.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        return b;
    }() << no << QString() << tilde;
    QTest::newRow("latin1 declarado") << respuestaRechazada() << no << QString() << tilde;
    // With the declaration removed the reader has no declared encoding, and the Latin-1 bytes must
    // still decode to the accented letter.
    QTest::newRow("latin1 sin declaracion")
        << respuestaRechazada().replace("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "") << no << QString()
        << tilde;
    // procesado is read loosely: true, 1 and a lower-case si with spaces all count as yes, while
    // false and 0 count as no.
    QTest::newRow("procesado true") << conCOT(respuestaOtorgada(kOtorgado12), "true") << si << kCodigoCOT << otorgado;
    QTest::newRow("procesado 1") << conCOT(respuestaOtorgada(kOtorgado12), "1") << si << kCodigoCOT << otorgado;
    QTest::newRow("procesado si") << conCOT(respuestaOtorgada(kOtorgado12), " si ") << si << kCodigoCOT << otorgado;
    QTest::newRow("procesado false") << respuestaRechazada().replace(">NO</procesado>", ">false</procesado>") << no
                                     << QString() << tilde;
    QTest::newRow("procesado 0") << respuestaRechazada().replace(">NO</procesado>", ">0</procesado>") << no << QString()
                                 << tilde;
    // A value that is neither yes nor no makes the answer Invalida instead of being guessed.
    QTest::newRow("procesado ilegible") << conCOT(respuestaOtorgada(kOtorgado12), "quizas")
                                        << int(RespuestaCOT::Tipo::Invalida) << QString()
                                        << QStringLiteral("La respuesta de ARBA no es un documento válido "
                                                          "(procesado). No se ha registrado el COT.");
    // A granted answer without a cot element leaves the code empty, and the message ends at the
    // integrity code with no COT line.
    QTest::newRow("sin cot, respuesta anterior a 2019")
        << respuestaOtorgada(kOtorgado12) << si << QString()
        << QStringLiteral("Código de integridad : 15cdd26deef17cb36465252fb5165087\r\n");
    // Unreadable values in cuitEmpresa, fechaProceso and anulado do not change the granted reading
    // or the code.
    QTest::newRow("campos no usados ilegibles")
        << conCOT(respuestaOtorgada(kOtorgado12))
               .replace("<cuitEmpresa>30712345671</cuitEmpresa>", "<cuitEmpresa>x-y</cuitEmpresa><fechaProceso>"
                                                                  "ayer</fechaProceso><anulado>tal vez</anulado>")
        << si << kCodigoCOT << otorgado;
}

void TestCOT::codificacionYSiNo()
{
    QFETCH(QByteArray, cuerpo);
    QFETCH(int, tipo);
    QFETCH(QString, cot);
    QFETCH(QString, contiene);
    const RespuestaCOT r = leerRespuestaCOT(cuerpo);
    QCOMPARE(int(r.tipo), tipo);
    QCOMPARE(r.cot, cot);
    const QString m = mensajeRespuestaCOT(r);
    // Invalida messages are compared whole. The others need only contain the expected line, since
    // their first lines differ from row to row.
    QVERIFY2(r.tipo == RespuestaCOT::Tipo::Invalida ? m == contiene : m.contains(contiene), qPrintable(m));
}

void TestCOT::otorgadoConCodigoCOT()
{
    // A recorded answer (UTF-8 with a byte-order mark) with the COT code: stored with the
    // waybill, shown, on the receipt, and read back for a reprint.
    ArbaFixture f;
    f.responder(utf8ConBOM(conCOT(respuestaOtorgada(kOtorgado12))));
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), OpcionesCOT{});
    QCOMPARE(r.estado, ResultadoCOT::Estado::Otorgado);
    // The message shown to the user ends with the COT line.
    QVERIFY(f.env.prompts.lastText().endsWith(QStringLiteral("COT: ") + kCodigoCOT + QStringLiteral("\r\n")));
    QCOMPARE(r.comprobante.COT, kCodigoCOT);
    Db &db = f.env.db();
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT RegistroCOTCodigo FROM RegistroCOT WHERE RegistroCOTID=?"), {r.registroId})
            .toString(),
        kCodigoCOT);
    const auto reg = leerRegistroCOT(db, r.registroId);
    QVERIFY(reg);
    QCOMPARE(reg->cot, kCodigoCOT);
    // textoCOTDeCP gives the text printed on the waybill for its COT, which is the code when one
    // is stored.
    QCOMPARE(textoCOTDeCP(db, f.cpid), std::optional<QString>(kCodigoCOT));

    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Remito.pdf"));
    // The reprint uses only what the row keeps: receipt number, integrity code and code.
    exportarFrCOT(valoresFrCOTReimpresion(QStringLiteral("000112345678"), reg->comprobante, reg->hash, reg->cot), ruta);
    const PdfLeido pdf = leerPdfArchivo(ruta);
    QVERIFY(pdf.ok);
    const QString t = pdf.textos.value(0).simplified();
    QVERIFY2(t.contains(QStringLiteral("Carta de Porte: 0001-12345678 COT: ") + kCodigoCOT), qPrintable(t));

    // A row stored before the code had its column still gives it, from the stored answer; the
    // upgrade step adds the column once and leaves it.
    db.exec(QStringLiteral("UPDATE RegistroCOT SET RegistroCOTCodigo=NULL"));
    // Even with the column cleared the code is still read back, from the stored XML answer.
    QCOMPARE(leerRegistroCOT(db, r.registroId)->cot, kCodigoCOT);
    // The upgrade runs twice without failing, and the column is still there afterwards.
    ActualizaBaseCOT(db);
    ActualizaBaseCOT(db);
    QVERIFY(db.hasColumn(QStringLiteral("RegistroCOT"), QStringLiteral("RegistroCOTCodigo")));
    // Without a code, the waybill prints the receipt number as before.
    db.exec(QStringLiteral("UPDATE RegistroCOT SET RegistroCOTXMLRespuesta=''"));
    // Clearing the stored answer as well leaves no source for the code, so the receipt number is
    // printed instead.
    QCOMPARE(textoCOTDeCP(db, f.cpid), std::optional<QString>(QStringLiteral("91248293")));
}

void TestCOT::otorgado()
{
    ArbaFixture f;
    // The titular name ends in ñ so the request file can show it as the single Latin-1 byte F1.
    f.env.db().exec(QStringLiteral("UPDATE Titulares SET TitularNombre='Agro Sur SA ñ'"));
    f.responder(respuestaOtorgada(kOtorgado12, 91248293, QStringLiteral("15cdd26deef17cb36465252fb5165087")));
    f.env.prompts.answer(true);
    QStringList traza;
    SolicitudCOT s(f.env.ctx, &traza);
    OpcionesCOT o;
    o.importe = QStringLiteral("1500,5");
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), o);
    QCOMPARE(r.estado, ResultadoCOT::Estado::Otorgado);
    // Exactly two prompts appear: the warning confirmation, answered by the queued Yes, and the
    // granted message.
    QCOMPARE(f.env.prompts.shown.size(), 2);
    QCOMPARE(f.env.prompts.shown[0].text, QStringLiteral("¿Confirma la operación?"));
    QCOMPARE(f.env.prompts.shown[0].icon, Icon::Warning);
    QCOMPARE(f.env.prompts.shown[1].title, QStringLiteral("Atención"));
    QCOMPARE(f.env.prompts.shown[1].icon, Icon::Information);
    QVERIFY(f.env.prompts.lastText().startsWith(QStringLiteral("La Carta de Porte 0001-12345678 ha sido procesado")));
    // A busyDepth of 0 shows that every busy indicator begun during the request was ended.
    QCOMPARE(f.env.prompts.busyDepth, 0);

    // The agency received exactly the four parts.
    QCOMPARE(f.server.requests.size(), 1);
    const auto &req = f.server.requests[0];
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.path, QStringLiteral("/TransporteBienes/SeguridadCliente/presentarRemitos.do"));
    // The four parts must arrive in this order: the file name as a plain field, the file under
    // that name, the company CUIT without hyphens as user, and the password in UTF-8.
    const QList<ParteForm> partes = partesForm(req);
    QCOMPARE(partes.size(), 4);
    const QString nombre = QStringLiteral("TB_30712345671_000000_%1_123456.txt")
                               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QCOMPARE(partes[0].nombre, QStringLiteral("filename"));
    QCOMPARE(partes[0].cuerpo, nombre.toLatin1());
    QCOMPARE(partes[1].nombre, QStringLiteral("file"));
    QCOMPARE(partes[1].archivo, nombre);
    QVERIFY(partes[1].cuerpo.startsWith("01|30712345671\r\n02|"));
    QVERIFY(partes[1].cuerpo.contains("|Agro Sur SA \xF1|1|Campo La Loma|"));
    QVERIFY(partes[1].cuerpo.endsWith("04|1\r\n"));
    QCOMPARE(partes[2].nombre, QStringLiteral("user"));
    QCOMPARE(partes[2].cuerpo, QByteArray("30712345671"));
    QCOMPARE(partes[3].nombre, QStringLiteral("password"));
    QCOMPARE(partes[3].cuerpo, kClave.toUtf8());

    // The row and the waybill's link, written together; the file kept in TEMP as sent.
    Db &db = f.env.db();
    // The waybill's CPCOTID equals the row id in the result, so the stored row and the link agree.
    const qint64 id = db.scalar(QStringLiteral("SELECT CPCOTID FROM CP WHERE CPID=?"), {f.cpid}).toLongLong();
    QCOMPARE(id, r.registroId);
    const auto reg = leerRegistroCOT(db, id);
    QVERIFY(reg);
    QCOMPARE(reg->cpid, f.cpid);
    QCOMPARE(reg->nombreArchivo, nombre);
    // The stored file text, taken back to Latin-1, is byte for byte what was uploaded, as is the
    // copy in the temp folder.
    QCOMPARE(reg->archivo.toLatin1(), partes[1].cuerpo);
    QCOMPARE(reg->comprobante, qint64(91248293));
    QCOMPARE(reg->hash, QStringLiteral("15cdd26deef17cb36465252fb5165087"));
    QVERIFY(reg->xmlRespuesta.startsWith(QStringLiteral("<TBCOMPROBANTE>")));
    QFile enviado(f.env.ctx.folders.temp + nombre);
    QVERIFY(enviado.open(QIODevice::ReadOnly));
    QCOMPARE(enviado.readAll(), partes[1].cuerpo);
    QCOMPARE(comprobanteCOTDeCP(db, f.cpid), std::optional<qint64>(91248293));

    QCOMPARE(r.comprobante.CODIGOUNICO, kOtorgado12);
    QCOMPARE(r.comprobante.NUMEROCOMPROBANTE, QStringLiteral("91248293"));
    // The receipt shows the integrity code in upper case, while the row keeps it as received.
    QCOMPARE(r.comprobante.CODIGOINTEGRIDAD, QStringLiteral("15CDD26DEEF17CB36465252FB5165087"));
    QCOMPARE(r.comprobante.NUMEROREMITO, QStringLiteral("0001-12345678"));

    // The trace shows the request with the password masked; it is nowhere else.
    QCOMPARE(traza.value(0), QStringLiteral("tmpCMD"));
    QVERIFY(traza.value(1).endsWith(QStringLiteral(" user=30712345671 password=****")));
    QCOMPARE(traza.value(2), QStringLiteral("resultado"));
    QVERIFY(traza.value(3).contains(QStringLiteral("<numeroUnico>0740000112345678</numeroUnico>")));
    // The real password appears neither in the trace nor in anything the fixture saw written.
    QVERIFY(!traza.join(QLatin1Char('\n')).contains(kClave));
    QVERIFY(!f.textoEscrito().contains(kClave));
}

void TestCOT::noOtorgado_data()
{
    QTest::addColumn<QByteArray>("cuerpo");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<int>("logs");
    // Columns: answer body, HTTP status, expected result state, start of the shown message, and
    // the number of log entries. A rejection or a wrong password is a definite answer, so the
    // state is NoOtorgado and two entries are written.
    QTest::newRow("rechazado") << respuestaRechazada() << 200 << int(ResultadoCOT::Estado::NoOtorgado)
                               << QStringLiteral("El COT no ha sido procesado por los siguientes motivos:\r\n\r\n07 - ")
                               << 2;
    QTest::newRow("clave invalida")
        << respuestaClaveInvalida() << 200 << int(ResultadoCOT::Estado::NoOtorgado)
        << QStringLiteral("El COT no ha sido procesado por los siguientes motivos:\r\n\r\n02 - El usuario") << 2;
    // The upload may have reached ARBA: pending, never sent again unasked.
    QTest::newRow("vacia") << QByteArray() << 200 << int(ResultadoCOT::Estado::Pendiente)
                           << QStringLiteral("ARBA no respondió al pedido de COT.\r\nNo se sabe si ARBA otorgó el COT "
                                             "del archivo TB_30712345671_")
                           << 1;
    // A 502 with an error page is also pending, because the upload may have been received.
    QTest::newRow("pagina de error") << paginaHTML() << 502 << int(ResultadoCOT::Estado::Pendiente)
                                     << QStringLiteral("La respuesta de ARBA no es un documento válido.") << 1;
}

void TestCOT::noOtorgado()
{
    QFETCH(QByteArray, cuerpo);
    QFETCH(int, status);
    QFETCH(int, estado);
    QFETCH(QString, inicio);
    QFETCH(int, logs);
    ArbaFixture f;
    f.responder(cuerpo, status);
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), OpcionesCOT{});
    QCOMPARE(int(r.estado), estado);
    QVERIFY2(f.env.prompts.lastText().startsWith(inicio), qPrintable(f.env.prompts.lastText()));
    QCOMPARE(f.server.requests.size(), 1);
    // Nothing stored.
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);
    // CPCOTID stays unset; a NULL reads back as 0, hence the <= 0 check.
    QVERIFY(f.env.db().scalar(QStringLiteral("SELECT CPCOTID FROM CP WHERE CPID=?"), {f.cpid}).toLongLong() <= 0);
    const QString log = f.textoEscrito();
    // Each log entry starts a line with Versión :, so counting that text counts entries.
    QCOMPARE(log.count(QStringLiteral("\nVersión :")), logs);
    if (estado == int(ResultadoCOT::Estado::NoOtorgado))
        QVERIFY(log.contains(QStringLiteral("\r\n01|30712345671\r\n02|")));
    if (cuerpo.isEmpty())
        QVERIFY(log.contains(QStringLiteral("Error de acceso a ARBA - (USUARIO / CLAVE / CONEXION)")));
    QVERIFY(!log.contains(kClave));
}

void TestCOT::certificadoNoConfiable()
{
    // A server whose certificate is not trusted gets nothing: no password leaves the program.
    ArbaFixture f;
    // With TOLVEX_TLS_CAFILE cleared, the local server's certificate is not trusted, and the
    // server records no request.
    qunsetenv("TOLVEX_TLS_CAFILE");
    f.responder(respuestaOtorgada(kOtorgado12));
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), OpcionesCOT{});
    // Because nothing reached the agency, the state is NoEnviado rather than pending, the send
    // record says No enviado, and the user is told to try again.
    QCOMPARE(r.estado, ResultadoCOT::Estado::NoEnviado);
    QCOMPARE(f.env.prompts.lastText(),
             QStringLiteral("Error de acceso a ARBA, verifique la clave de acceso y la conexión a internet.\r\nEl "
                            "pedido no llegó a ARBA: puede intentarlo nuevamente."));
    QVERIFY(f.server.requests.isEmpty());
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(),
             QStringLiteral("No enviado"));
    QVERIFY(f.textoEscrito().contains(QStringLiteral("Error de acceso a ARBA - (USUARIO / CLAVE / CONEXION)\r\n")));
}

void TestCOT::sinRespuesta()
{
    // A server that takes the connection and never answers: the upload ends at ARBA/TimeOut.
    ArbaFixture f;
    // A bare TCP server accepts the connection but never answers, so only the timeout can end the
    // upload.
    QTcpServer mudo;
    QVERIFY(mudo.listen(QHostAddress::LocalHost));
    qputenv("TOLVEX_ARBA_COT", QStringLiteral("https://127.0.0.1:%1/x").arg(mudo.serverPort()).toUtf8());
    // The one-second timeout keeps the test short, and the 10-second bound shows the upload did
    // not wait for the 60-second default.
    qputenv("TOLVEX_ARBA_TIMEOUT", "1");
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    QElapsedTimer t;
    t.start();
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), OpcionesCOT{});
    QVERIFY(t.elapsed() < 10000);
    // A connection was made and the file may have arrived, so the result is pending, not
    // NoEnviado.
    QCOMPARE(r.estado, ResultadoCOT::Estado::Pendiente);
    QVERIFY2(f.env.prompts.lastText().startsWith(QStringLiteral("ARBA no respondió al pedido de COT.\r\nNo se sabe si "
                                                                "ARBA otorgó el COT del archivo ")),
             qPrintable(f.env.prompts.lastText()));
}

void TestCOT::pendiente_data()
{
    // Each row ends the first upload without a usable answer: status -1 for the reset row, a body
    // cut after 60 bytes, a proxy 502 page, or a complete granted answer whose file name does not
    // match the one sent.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("cortarEn");
    QTest::newRow("conexión reiniciada") << -1 << -1;
    QTest::newRow("respuesta cortada") << 200 << 60;
    QTest::newRow("502 del proxy") << 502 << -1;
    QTest::newRow("respuesta de otro archivo") << 200 << -1;
}

void TestCOT::pendiente()
{
    // One upload, the record pending; the next request of that waybill only after the user says
    // ARBA has no COT for it.
    QFETCH(int, status);
    QFETCH(int, cortarEn);
    ArbaFixture f;
    const QByteArray otorgada = respuestaOtorgada(kOtorgado12);
    // The handler answers each request the same way until responder replaces it for the third
    // click.
    f.server.setHandler([&](const TlsTestServer::Request &) {
        return TlsTestServer::Response{status, "text/xml", status == 502 ? paginaHTML() : otorgada, cortarEn};
    });
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    const DatosCOT d = leerDatosCOT(f.env.db(), f.cpid);
    QCOMPARE(s.butCotClick(d, OpcionesCOT{}).estado, ResultadoCOT::Estado::Pendiente);
    QCOMPARE(f.server.requests.size(), 1);
    // The granted answer names a file with a fixed date, while the sent file carries today's date,
    // so the whole answer is set aside.
    if (status == 200 && cortarEn < 0)
        QVERIFY2(f.env.prompts.lastText().startsWith(
                     QStringLiteral("La respuesta de ARBA es para el archivo TB_30712345671_000000_20210315_123456.txt "
                                    "y no para el enviado: no se guardó nada de ella.")),
                 qPrintable(f.env.prompts.lastText()));
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(),
             QStringLiteral("Pendiente"));
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);

    // Second click: two answers are queued, and with the second one No the earlier upload stays
    // pending and nothing new is sent.
    f.env.prompts.answer(true);
    f.env.prompts.answer(false);
    const ResultadoCOT r = s.butCotClick(d, OpcionesCOT{});
    QCOMPARE(r.estado, ResultadoCOT::Estado::Pendiente);
    QVERIFY2(r.mensaje.endsWith(QStringLiteral("quedó pendiente: no se sabe si ARBA lo otorgó.\r\nConsulte en el sitio "
                                               "de ARBA si ese archivo tiene COT antes de pedirlo otra vez.")),
             qPrintable(r.mensaje));
    QCOMPARE(f.server.requests.size(), 1);

    // Third click: the server now grants and both questions are answered Yes, so a second upload
    // is made and granted.
    f.responder(otorgada);
    f.env.prompts.answer(true);
    f.env.prompts.answer(true);
    QCOMPARE(s.butCotClick(d, OpcionesCOT{}).estado, ResultadoCOT::Estado::Otorgado);
    QCOMPARE(f.server.requests.size(), 2);
    // Only two send records exist. The pending one was marked No otorgado once the user answered,
    // and the new upload ended as Hecho.
    QCOMPARE(f.env.db()
                 .scalar(QStringLiteral("SELECT group_concat(EnvioEstado, ',') FROM (SELECT EnvioEstado FROM "
                                        "EnviosAgencia ORDER BY EnvioID)"))
                 .toString(),
             QStringLiteral("No otorgado,Hecho"));
}

void TestCOT::chequeosPrevios_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("consumidorFinal");
    QTest::addColumn<QString>("importe");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<bool>("pregunta");
    // Each row breaks one precondition checked before anything is sent. mensaje is the last prompt
    // shown, and pregunta says whether a question came before it.
    const QString no = QStringLiteral(" No es posible tramitar el COT.");
    QTest::newRow("cp destino") << QStringLiteral("UPDATE LugaresDestino SET LugarDestinoCP=' '") << false << "0,00"
                                << QStringLiteral("La localidad de destino no tiene cargado el código postal.") + no
                                << false;
    QTest::newRow("cp origen") << QStringLiteral("UPDATE Procedencias SET ProcedenciaCP=NULL") << false << "0,00"
                               << QStringLiteral("La localidad de origen no tiene cargado el código postal.") + no
                               << false;
    QTest::newRow("grano sin codigo")
        << QStringLiteral("UPDATE Granos SET GranoARBAID=NULL") << false << "0,00"
        << QStringLiteral("El producto (grano/especie) seleccionado no tiene asignado código ARBA.") + no << false;
    // A thousands dot makes the amount invalid.
    QTest::newRow("importe no numerico") << QString() << false << "1.500,50"
                                         << QStringLiteral("El importe ingresado (1.500,50) no es un número válido.") +
                                                no
                                         << false;
    QTest::newRow("cuit con letra")
        << QStringLiteral("UPDATE Transportistas SET TransportistaCUIT='20-1234567A-6'") << false << "0,00"
        << QStringLiteral("El CUIT del transportista (20-1234567A-6) contiene caracteres que no son números.") + no
        << false;
    const QString m5000 =
        QStringLiteral("Para importe mayor a $5000 y destinatario consumidor final debe informar CUIT "
                       "y razón social del mismo.") +
        no;
    // From 5000 up, a consumer-final recipient needs both CUIT and name: 5000 itself fails without
    // the CUIT, and 7500,10 fails without the name.
    QTest::newRow("5000 sin cuit") << QStringLiteral("UPDATE Destinatarios SET DestinatarioCUIT=''") << true << "5000"
                                   << m5000 << false;
    QTest::newRow("5000 sin nombre") << QStringLiteral("UPDATE Destinatarios SET DestinatarioNombre=NULL") << true
                                     << "7500,10" << m5000 << false;
    // Just below 5000 the missing CUIT is allowed, so the request reaches the confirmation
    // question, which is answered No.
    QTest::newRow("4999,99 pasa a la pregunta") << QStringLiteral("UPDATE Destinatarios SET DestinatarioCUIT=''")
                                                << true << "4999,99" << QStringLiteral("Pedido cancelado.") << true;
    QTest::newRow("cancelado") << QString() << false << "0,00" << QStringLiteral("Pedido cancelado.") << true;
    // An 11-character waybill number fails on length; two prompts are shown, the last being this
    // error.
    QTest::newRow("largo") << QStringLiteral("UPDATE CP SET CPNumero='12345678901'") << false << "0,00"
                           << QStringLiteral("El largo del número de carta de porte es incorrecto (11).") + no << true;
}

void TestCOT::chequeosPrevios()
{
    QFETCH(QString, sql);
    QFETCH(bool, consumidorFinal);
    QFETCH(QString, importe);
    QFETCH(QString, mensaje);
    QFETCH(bool, pregunta);
    ArbaFixture f;
    f.responder(respuestaOtorgada(kOtorgado12));
    // An empty sql leaves the fixture's data unchanged.
    if (!sql.isEmpty())
        f.env.db().exec(sql);
    // "largo" answers Yes; "cancelado" and the 4999,99 case answer No.
    if (mensaje.startsWith(QStringLiteral("El largo")))
        f.env.prompts.answer(true);
    OpcionesCOT o;
    o.consumidorFinal = consumidorFinal;
    o.importe = importe;
    SolicitudCOT s(f.env.ctx);
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), o);
    QCOMPARE(r.estado, ResultadoCOT::Estado::NoEnviado);
    QCOMPARE(f.env.prompts.lastText(), mensaje);
    // The prompt count separates rows that stop at once from rows that first showed a question.
    QCOMPARE(f.env.prompts.shown.size(), pregunta ? 2 : 1);
    QVERIFY(f.server.requests.isEmpty());
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);
}

void TestCOT::comprobante()
{
    // Granted and reprinted: a 12-character number shows PPPP-NNNNNNNN both times; a
    // 13-character one shows 0PPPP-NNNNNNNN when reprinted.
    const ValoresFrCOT otorgado = valoresFrCOTOtorgado(kOtorgado12, 91248293, QStringLiteral("15cdd26d"));
    // The granted receipt takes the waybill number from the 16-character code returned in the
    // answer.
    QCOMPARE(otorgado.NUMEROREMITO, QStringLiteral("0001-12345678"));
    const ValoresFrCOT r12 = valoresFrCOTReimpresion(QStringLiteral("000112345678"), 91248293, QStringLiteral("ab"));
    QCOMPARE(r12.CODIGOUNICO, kOtorgado12);
    QCOMPARE(r12.NUMEROREMITO, QStringLiteral("0001-12345678"));
    // The integrity code is upper-cased for the receipt.
    QCOMPARE(r12.CODIGOINTEGRIDAD, QStringLiteral("AB"));
    // The reprint of a 13-character number keeps its extra leading zero, giving five digits before
    // the dash, while the unique code matches the 12-character case.
    const ValoresFrCOT r13 = valoresFrCOTReimpresion(QStringLiteral("0000112345678"), 1, QString());
    QCOMPARE(r13.CODIGOUNICO, kOtorgado12);
    QCOMPARE(r13.NUMEROREMITO, QStringLiteral("00001-12345678"));

    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Remito.pdf"));
    exportarFrCOT(otorgado, ruta);
    const PdfLeido pdf = leerPdfArchivo(ruta);
    QVERIFY(pdf.ok);
    // A single page is expected. Whitespace is collapsed before comparing, so line breaks in the
    // layout do not matter.
    QCOMPARE(pdf.paginas(), 1);
    const QString t = pdf.textos[0].simplified();
    for (const QString &s :
         {QStringLiteral("CÓDIGO DE OPERACIONES DE TRASLADO - REMITO ELECTRÓNICO"),
          QStringLiteral("Código único: 0740000112345678"), QStringLiteral("Número comprobante: 91248293"),
          QStringLiteral("Código de integridad: 15CDD26D"), QStringLiteral("Carta de Porte: 0001-12345678")})
        QVERIFY2(t.contains(s), qPrintable(t));
    // The labels end at 61 mm from the page's printable corner (10 mm margin); values start at 74.
    for (const PalabraPdf &w : pdf.palabras[0]) {
        // The unique code's left edge must lie within 1.5 mm of 74 mm, where the values column
        // starts.
        if (w.texto == QStringLiteral("0740000112345678"))
            QVERIFY2(qAbs(w.mm.left() - 74) < 1.5, qPrintable(QString::number(w.mm.left())));
    }
    // Writing into a folder that does not exist raises Error.
    QVERIFY_THROWS_EXCEPTION(Error, exportarFrCOT(otorgado, dir.filePath(QStringLiteral("no/existe/Remito.pdf"))));
}

void TestCOT::url()
{
    qunsetenv("TOLVEX_ARBA_COT");
    Config c;
    // With no override, the production host is used.
    QCOMPARE(urlCOT(c),
             QStringLiteral("https://cot.arba.gov.ar/TransporteBienes/SeguridadCliente/presentarRemitos.do"));
    // The homologation switch selects the test host and keeps the same path.
    qputenv("TOLVEX_ARBA_HOMOLOGACION", "1");
    QCOMPARE(urlCOT(c),
             QStringLiteral("https://cot.test.arba.gov.ar/TransporteBienes/SeguridadCliente/presentarRemitos.do"));
    // An explicit address wins even while the homologation switch is set.
    qputenv("TOLVEX_ARBA_COT", "https://127.0.0.1:1/x");
    QCOMPARE(urlCOT(c), QStringLiteral("https://127.0.0.1:1/x"));
    qunsetenv("TOLVEX_ARBA_COT");
    qunsetenv("TOLVEX_ARBA_HOMOLOGACION");
    // Both variables are cleared so later tests see the defaults; with no timeout setting the wait
    // is 60 seconds.
    QCOMPARE(segundosCOT(c), 60);
}

void TestCOT::direccionNoSegura_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("segura");
    QTest::newRow("http de ARBA")
        << QStringLiteral("http://cot.test.arba.gov.ar/TransporteBienes/SeguridadCliente/presentarRemitos.do") << false;
    QTest::newRow("http a otra maquina") << QStringLiteral("http://192.168.0.10:8080/x") << false;
    QTest::newRow("ftp") << QStringLiteral("ftp://cot.arba.gov.ar/x") << false;
    QTest::newRow("http a este equipo") << QStringLiteral("http://127.0.0.1:1/x") << true;
    QTest::newRow("http a localhost") << QStringLiteral("http://localhost:1/x") << true;
    QTest::newRow("https") << QStringLiteral("https://cot.arba.gov.ar/x") << true;
}

void TestCOT::direccionNoSegura()
{
    // The password never travels in clear: a plain-http address elsewhere gets nothing at all.
    QFETCH(QString, url);
    QFETCH(bool, segura);
    QCOMPARE(direccionSegura(QUrl(url)), segura);
    // Safe rows end here; only unsafe addresses are pushed through a full request.
    if (segura)
        return;
    ArbaFixture f;
    // The server stands ready to grant, so any request that got through would appear in its list.
    f.responder(respuestaOtorgada(kOtorgado12));
    qputenv("TOLVEX_ARBA_COT", url.toUtf8());
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), OpcionesCOT{});
    QCOMPARE(r.estado, ResultadoCOT::Estado::NoEnviado);
    // The message quotes the rejected address and states that nothing was sent.
    QCOMPARE(f.env.prompts.lastText(),
             QStringLiteral("La dirección %1 no es segura: los datos y las claves sólo se envían por https (o por "
                            "http a este mismo equipo). No se envió nada.")
                 .arg(url));
    QVERIFY(f.server.requests.isEmpty());
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);
    QVERIFY(!f.textoEscrito().contains(kClave));
}

void TestCOT::respuestaDemasiadoGrande()
{
    // An answer past 32 MB is dropped unread and said as it is (not as a wrong password). The file
    // reached ARBA and something came back: whether it granted a COT is unknown, so it stays pending.
    ArbaFixture f;
    QByteArray enorme = respuestaOtorgada(kOtorgado12);
    // 33 MiB of spaces inside the root element push the body past the 32 MB limit while leaving
    // the markup intact.
    enorme.replace("</TBCOMPROBANTE>", QByteArray(33 * 1024 * 1024, ' ') + "</TBCOMPROBANTE>");
    f.responder(enorme);
    f.env.prompts.answer(true);
    SolicitudCOT s(f.env.ctx);
    const ResultadoCOT r = s.butCotClick(leerDatosCOT(f.env.db(), f.cpid), OpcionesCOT{});
    // An answer did come back, so the upload stays pending, the send record says so, and nothing
    // is stored.
    QCOMPARE(r.estado, ResultadoCOT::Estado::Pendiente);
    QVERIFY2(f.env.prompts.lastText().startsWith(
                 QStringLiteral("La respuesta de ARBA supera los 32 MB y fue descartada sin leerla.\r\nNo se sabe si "
                                "ARBA otorgó el COT")),
             qPrintable(f.env.prompts.lastText()));
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT EnvioEstado FROM EnviosAgencia")).toString(),
             QStringLiteral("Pendiente"));
    QCOMPARE(f.env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM RegistroCOT")).toInt(), 0);
}

// QTEST_MAIN provides main and runs every slot of TestCOT. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCOT)
#include "test_cot.moc"
