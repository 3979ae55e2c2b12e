/*
 * Builds what the ARBA COT client tests run against: canned XML answers encoded as ISO-8859-1, a
 * parser for the multipart uploads the local HTTPS server receives, and a fixture that starts that
 * server, points the program at it through environment variables, and fills a fresh store with one
 * holder, places, parties, a grain and a waybill. responder installs the server's handler, which
 * uses partesForm to find the uploaded file's name and puts it into the answer. The constructor
 * calls listen() before it builds the URL from server.hostPort(). The destructor removes the three
 * variables so that later tests do not inherit them.
 */
#include "support/arbatest.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace tolvex::test
{

// QString::arg replaces the lowest-numbered placeholder still in the text, so the three calls fill
// %1 (numeroUnico), %2 (comprobante) and %3 (integridad), whatever order they appear in. toLatin1
// gives one byte per accented letter, matching the ISO-8859-1 prolog.
QByteArray respuestaOtorgada(const QString &numeroUnico, qint32 comprobante, const QString &integridad)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<TBCOMPROBANTE>\n"
                          "  <cuitEmpresa>30712345671</cuitEmpresa>\n"
                          "  <numeroComprobante>%2</numeroComprobante>\n"
                          "  <nombreArchivo>TB_30712345671_000000_20210315_123456.txt</nombreArchivo>\n"
                          "  <codigoIntegridad>%3</codigoIntegridad>\n"
                          "  <validacionesRemitos class=\"list\">\n    <remito>\n"
                          "      <numeroUnico>%1</numeroUnico>\n      <procesado>SI</procesado>\n"
                          "    </remito>\n  </validacionesRemitos>\n</TBCOMPROBANTE>\n")
        .arg(numeroUnico)
        .arg(comprobante)
        .arg(integridad)
        .toLatin1();
}

// A fixed text with no placeholders, so its numeroUnico, voucher number and integrity code never
// follow the waybill under test. Only the file name is replaced, by responder.
QByteArray respuestaRechazada()
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<TBCOMPROBANTE>\n"
               "  <cuitEmpresa>30712345671</cuitEmpresa>\n  <numeroComprobante>91248293</numeroComprobante>\n"
               "  <nombreArchivo>TB_30712345671_000000_20210315_123456.txt</nombreArchivo>\n"
               "  <codigoIntegridad>15cdd26deef17cb36465252fb5165087</codigoIntegridad>\n"
               "  <validacionesRemitos class=\"list\">\n    <remito>\n"
               "      <numeroUnico>91 R999900068148</numeroUnico>\n      <procesado>NO</procesado>\n"
               "      <errores class=\"list\">\n"
               "        <error>\n          <codigo>7</codigo>\n"
               "          <descripcion>El campo DESTINATARIO_CUIT es inválido.</descripcion>\n        </error>\n"
               "        <error>\n          <codigo>22</codigo>\n"
               "          <descripcion>El campo FECHA_SALIDA_TRANSPORTE es inválido o inexistente."
               "</descripcion>\n        </error>\n"
               "      </errores>\n    </remito>\n  </validacionesRemitos>\n</TBCOMPROBANTE>\n")
        .toLatin1();
}

// Uses the TBError root element instead of TBCOMPROBANTE, and it carries no file name for
// responder to replace.
QByteArray respuestaClaveInvalida()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<TBError>\n  <tipoError>DATO</tipoError>\n"
                          "  <codigoError>02</codigoError>\n"
                          "  <mensajeError>El usuario ingresado y / o la contraseña son inválidos.</mensajeError>\n"
                          "</TBError>\n")
        .toLatin1();
}

// A body that is not XML at all, shaped like a proxy's error page. responder still labels it
// text/xml.
QByteArray paginaHTML()
{
    return "<!DOCTYPE html>\n<html><head><title>502 Proxy Error</title></head>\n<body><h1>Proxy Error</h1><br>"
           "</body></html>\n";
}

// The lambda captures the body and status by value, so the handler stays valid after this call
// returns. For each request it replaces the recorded file name with the filename of each part
// named "file". Once one replacement is made the recorded name is gone, so only the first such
// part takes effect.
void ArbaFixture::responder(const QByteArray &cuerpo, int status)
{
    server.setHandler([cuerpo, status](const TlsTestServer::Request &r) {
        QByteArray b = cuerpo;
        for (const ParteForm &p : partesForm(r))
            if (p.nombre == QLatin1String("file") && !p.archivo.isEmpty())
                b.replace("TB_30712345671_000000_20210315_123456.txt", p.archivo.toUtf8());
        return TlsTestServer::Response{status, "text/xml", b};
    });
}

// Reads the boundary from the Content-Type header, looked up under the lowercase name, then walks
// the body from one "--boundary" delimiter to the next. For example, boundary="xyz" gives the
// separator "--xyz".
QList<ParteForm> partesForm(const TlsTestServer::Request &r)
{
    QList<ParteForm> partes;
    const QByteArray tipo = r.headers.value("content-type");
    const int b = tipo.indexOf("boundary=");
    if (!tipo.startsWith("multipart/form-data") || b < 0)
        return partes;
    // The offset 9 skips "boundary=". Anything after the boundary value stays in limite.
    QByteArray limite = tipo.mid(b + 9);
    // For a quoted boundary, the first and last bytes are dropped, so the closing quote must end
    // the header.
    if (limite.startsWith('"'))
        limite = limite.mid(1, limite.size() - 2);
    const QByteArray sep = "--" + limite;
    int pos = r.body.indexOf(sep);
    while (pos >= 0) {
        pos += sep.size();
        // A "--" right after the delimiter marks the closing one, which ends the list.
        if (r.body.mid(pos, 2) == "--")
            break;
        pos += 2; // CR LF
        // A part ends at the CRLF before the next delimiter, so that CRLF is not part of its body.
        // With no further delimiter the loop stops and returns the parts found so far.
        const int fin = r.body.indexOf("\r\n" + sep, pos);
        if (fin < 0)
            break;
        const QByteArray parte = r.body.mid(pos, fin - pos);
        const int h = parte.indexOf("\r\n\r\n");
        const QString cabeceras = QString::fromUtf8(parte.left(h));
        ParteForm p;
        // Each regular expression takes its first match in the part's header lines. Parts without
        // a filename attribute leave archivo empty.
        const auto mn = QRegularExpression(QStringLiteral("name=\"([^\"]*)\"")).match(cabeceras);
        p.nombre = mn.captured(1);
        const auto mf = QRegularExpression(QStringLiteral("filename=\"([^\"]*)\"")).match(cabeceras);
        p.archivo = mf.captured(1);
        p.cuerpo = parte.mid(h + 4);
        partes << p;
        // Moving to fin + 2 puts pos on the next delimiter, so the loop's pos += sep.size() lands
        // right after it.
        pos = fin + 2;
    }
    return partes;
}

namespace
{

// An 8×4 all-white greyscale picture as PNG bytes. otraCP stores it as both images of every blank.
QByteArray png()
{
    QImage img(8, 4, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

} // namespace

// If env.open() fails, the constructor returns with the server listening and the variables set,
// but every id still -1.
ArbaFixture::ArbaFixture()
{
    server.listen();
    qputenv("TOLVEX_ARBA_COT", QStringLiteral("https://%1/TransporteBienes/SeguridadCliente/presentarRemitos.do")
                                   .arg(server.hostPort())
                                   .toUtf8());
    qputenv("TOLVEX_TLS_CAFILE", server.caFile().toUtf8());
    qputenv("TOLVEX_ARBA_TIMEOUT", "20");
    if (!env.open())
        return;
    Db &db = env.db();
    titular = addTitular(db, QStringLiteral("Agro-Sur SA"), kCuitTitular);
    db.exec(QStringLiteral("UPDATE Titulares SET TitularCOTARBAClave=? WHERE TitularID=?"), {kClave, titular});
    env.ctx.nTitular = titular;
    // Both localities below are saved with the province value 901, the same number given to this
    // province's ProvinciaAFIPID.
    db.exec(QStringLiteral("INSERT INTO Provincias (ProvinciaNombre, ProvinciaAFIPID, ProvinciaARBAID) VALUES "
                           "('PROVINCIA PRUEBA', 901, 'B')"));
    db.exec(
        QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID) VALUES ('Pergamino', 901)"));
    // lastInsertId is read right after each insert, before the next one can replace it.
    const qint64 pergamino = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO Localidades (LocalidadNombre, LocalidadProvinciaID) VALUES ('Junín', 901)"));
    const qint64 junin = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID, ProcedenciaCP) "
                           "VALUES ('Campo La Loma', ?, '2700')"),
            {pergamino});
    procedencia = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID, LugarDestinoCP) "
                           "VALUES ('Ruta 7 km 260', ?, '6000')"),
            {junin});
    destino = db.lastInsertId();
    db.exec(
        QStringLiteral("INSERT INTO Destinatarios (DestinatarioNombre, DestinatarioCUIT) VALUES ('Molino Sur SA', ?)"),
        {kCuitDestinatario});
    destinatario = db.lastInsertId();
    db.exec(
        QStringLiteral("INSERT INTO Transportistas (TransportistaNombre, TransportistaCUIT) VALUES ('Fletes SRL', ?)"),
        {kCuitTransportista});
    transportista = db.lastInsertId();
    db.exec(QStringLiteral(
        "INSERT INTO Granos (GranoNombre, GranoAFIPID, GranoARBAID) VALUES ('Soja Prueba', 9901, '120190')"));
    grano = db.lastInsertId();
    db.exec(
        QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, ArchivoCPModelo) "
                       "VALUES ('lote.pdf', '2021-05-01', ?, '201707')"),
        {titular});
    archivo = db.lastInsertId();
    // cpid is the fixture's first waybill. blanco reads back the CPxArchivo row that otraCP
    // created for it.
    cpid = otraCP(QStringLiteral("000112345678"));
    blanco = db.scalar(QStringLiteral("SELECT CPArchivoID FROM CP WHERE CPID=?"), {cpid}).toLongLong();
}

ArbaFixture::~ArbaFixture()
{
    qunsetenv("TOLVEX_ARBA_COT");
    qunsetenv("TOLVEX_TLS_CAFILE");
    qunsetenv("TOLVEX_ARBA_TIMEOUT");
}

// Inserts a blank (CPxArchivo) under the fixture's file with two PNG images, then a CP row that
// points to that blank. Column names are joined into the SQL text, while the values are bound as
// parameters.
qint64 ArbaFixture::otraCP(const QString &numero, const QVariantMap &cols)
{
    Db &db = env.db();
    db.exec(
        QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoCP, CPxArchivoCEE, CPxArchivoVENC, "
                       "CPxArchivoImgCP, CPxArchivoImgCEE, CPxArchivoEstablecimiento, CPxArchivoProcesada) "
                       "VALUES (?, ?, '71234567890123', '31/12/2030', ?, ?, '0', 1)"),
        {archivo, numero, png(), png()});
    const qint64 b = db.lastInsertId();
    QVariantMap c{{QStringLiteral("CPNumero"), numero},
                  {QStringLiteral("CPArchivoID"), b},
                  {QStringLiteral("CPTitularID"), titular},
                  {QStringLiteral("CPFechaCarga"), QDate::currentDate().toString(Qt::ISODate)},
                  {QStringLiteral("CPProcedenciaID"), procedencia},
                  {QStringLiteral("CPLugarDestinoID"), destino},
                  {QStringLiteral("CPDestinatarioID"), destinatario},
                  {QStringLiteral("CPTransportistaID"), transportista},
                  {QStringLiteral("CPGranoID"), grano},
                  {QStringLiteral("CPNeto"), 30000},
                  {QStringLiteral("CPKgEstimado"), 28000},
                  {QStringLiteral("CPPesadaDestino"), 0},
                  {QStringLiteral("CPCamionID"), QStringLiteral("AB123CD")},
                  {QStringLiteral("CPAcopladoID"), QStringLiteral("AC456DE")},
                  {QStringLiteral("CPObservaciones"), QString()}};
    // Keys in cols replace the defaults. Keys that are not among the defaults are added as extra
    // columns.
    for (auto it = cols.begin(); it != cols.end(); ++it)
        c[it.key()] = it.value();
    QStringList names;
    QVariantList values;
    // Both lists are filled in one pass over the same map, so names[i] and values[i] always match.
    // The number of "?" marks equals names.size(); for example, 15 defaults plus one new key give
    // 16 columns and 16 placeholders.
    for (auto it = c.begin(); it != c.end(); ++it) {
        names << it.key();
        values << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO CP (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
            values);
    return db.lastInsertId();
}

// Reads every file below the log and temp folders, including subfolders, as Latin-1 and follows
// each one with a newline. Files that cannot be opened are skipped.
QString ArbaFixture::textoEscrito() const
{
    QString t;
    for (const QString &dir : {env.ctx.folders.log, env.ctx.folders.temp}) {
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                t += QString::fromLatin1(f.readAll()) + QLatin1Char('\n');
        }
    }
    return t;
}

} // namespace tolvex::test
