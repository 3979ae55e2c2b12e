#include "afip/certificadosdigitales.h"

#include "afip/certificados.h"
#include "afip/firmadigital.h"
#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/salida.h"
#include "store/td.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace tolvex
{

namespace
{

QString documentos() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

bool escribirTexto(const QString &ruta, const QByteArray &texto)
{
    if (!motivoSalidaRechazada(ruta).isEmpty())
        return false;
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(texto);
    return f.commit();
}

QString resultado(bool ok) { return ok ? QStringLiteral("correcto") : QStringLiteral("error"); }

QString cnDeCertificado(const QByteArray &cert)
{
    firmadigital::Certificado c = firmadigital::leerCertificado(cert);
    if (!c)
        return {};
    return firmadigital::camposSubject(firmadigital::nombreBarras(c.get(), false)).value(QStringLiteral("CN"));
}

} // namespace

CertificadosDigitales::CertificadosDigitales(AppContext &ctx, qint64 titularId) : ctx_(ctx), store_(ctx.td->db())
{
    t_.id = titularId;
    recargar();
}

void CertificadosDigitales::recargar()
{
    const qint64 id = t_.id;
    t_ = store_.certificados(id).value_or(CertificadosTitular{});
}

QString CertificadosDigitales::preguntaGenerar()
{
    return QStringLiteral("¿Confirma la generación de la llave privada y el CSR?");
}

QString CertificadosDigitales::preguntaRegenerar()
{
    return QStringLiteral("¿Confirma la regeneración de la llave privada y el CSR?\nEsto implica reiniciar el proceso "
                          "en AFIP");
}

void CertificadosDigitales::agregar(const QString &linea)
{
    diag_ += linea + QLatin1Char('\n');
    if (alAgregar)
        alAgregar(linea);
}

void CertificadosDigitales::guardarLog(const QString &titulo)
{
    ctx_.td->GuardaLog(titulo + QLatin1Char('\n') + diag_);
}

bool CertificadosDigitales::generarLlaveYCSR(bool regenerar)
{
    Prompts &p = *ctx_.prompts;
    if (!existe())
        return false;
    if (!p.askYesNo(QStringLiteral("Atención"), regenerar ? preguntaRegenerar() : preguntaGenerar()))
        return false;
    enum { SinLlave, SinCSR, Hecho } fin = SinLlave;
    QString serie;
    {
        BusyCursor busy(p);
        const certificados::NombreComun cn = certificados::calcularCN(t_.nombre, t_.cn, regenerar);
        serie = cn.numero;
        agregar(QStringLiteral("Biblioteca: ") + QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
        const QByteArray llave = certificados::generarLlave();
        agregar(QStringLiteral("Generar llave privada RSA de 2048 bits: ") + resultado(!llave.isEmpty()));
        const QString md5 = certificados::md5Modulo(llave);
        agregar(QStringLiteral("Módulo de la llave privada, MD5: ") + resultado(!md5.isEmpty()));
        agregar(QStringLiteral("MD5 PK = ") + md5);
        if (llave.contains("END RSA PRIVATE KEY") && !md5.isEmpty()) {
            fin = SinCSR;
            store_.guardarLlave(t_.id, QString::fromLatin1(llave), md5);
            const QString o = certificados::organizacion(t_.nombre);
            agregar(QStringLiteral("SERIAL = ") + t_.serial);
            agregar(QStringLiteral("O = ") + o + QStringLiteral(" (") + QString::number(o.size()) + QLatin1Char(')'));
            agregar(QStringLiteral("CN = ") + cn.cn + QStringLiteral(" (") + QString::number(cn.cn.size()) +
                    QStringLiteral(")\n"));
            const QString subject = QStringLiteral("/C=AR/O=") + o + QStringLiteral("/CN=") + cn.cn +
                                    QStringLiteral("/serialNumber=CUIT ") + t_.serial;
            const QByteArray csr = certificados::generarCSR(llave, o, cn.cn, t_.serial);
            agregar(QStringLiteral("Generar pedido de certificado (CSR, SHA-256) ") + subject + QStringLiteral(": ") +
                    resultado(!csr.isEmpty()));
            if (csr.contains("END CERTIFICATE REQUEST")) {
                store_.guardarCSR(t_.id, QString::fromLatin1(csr), cn.cn);
                fin = Hecho;
            }
            recargar();
        }
    }
    if (fin == SinLlave) {
        p.warning(QStringLiteral("Error al generar la clave privada."));
        return false;
    }
    const bool ok = fin == Hecho;
    if (ok) {
        p.info(QStringLiteral("Llave y CSR generados exitosamente."));
        FileDialog d;
        d.title = QStringLiteral("Guardar archivo CSR");
        d.filter = QStringLiteral("Certificate Signing Request|*.csr");
        d.defaultExt = QStringLiteral("csr");
        d.directory = documentos();
        d.fileName = t_.serial + QLatin1Char('_') + serie + QStringLiteral(".csr");
        const QString ruta = p.saveFile(d);
        if (!ruta.isEmpty()) {
            if (escribirTexto(ruta, t_.csr.toLatin1()))
                p.info(QStringLiteral("Se ha guardado el archivo CSR en la ubicación seleccionada, consulte las "
                                      "instrucciones para continuar el proceso en AFIP"));
            else
                p.warning(QStringLiteral("No se pudo guardar el archivo CSR en la ubicación seleccionada."));
        }
    } else {
        p.warning(QStringLiteral("Error al generar el certificado CSR."));
    }
    guardarLog(QStringLiteral("Generacion de CSR"));
    return ok;
}

bool CertificadosDigitales::cargarCertificado()
{
    FileDialog d;
    d.title = QStringLiteral("Seleccione el certificado digital");
    d.filter = QStringLiteral("Certificados digitales (*.crt)|*.crt");
    d.defaultExt = QStringLiteral("crt");
    d.directory = documentos();
    const QStringList elegidos = ctx_.prompts->openFiles(d, false);
    if (elegidos.isEmpty())
        return false;
    return cargarCertificadoDe(elegidos.first());
}

bool CertificadosDigitales::cargarCertificadoDe(const QString &ruta)
{
    Prompts &p = *ctx_.prompts;
    QFile f(ruta);
    QByteArray texto;
    if (f.open(QIODevice::ReadOnly))
        texto = f.read(1 << 20);
    agregar(QStringLiteral("Biblioteca: ") + QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
    const QString md5 = certificados::md5Modulo(texto);
    agregar(QStringLiteral("Módulo del certificado ") + ruta + QStringLiteral(", MD5: ") + resultado(!md5.isEmpty()));
    agregar(QStringLiteral("MD5 CRT = ") + md5 + QLatin1Char('\n'));
    // A certificate that cannot be read, or a holder without a key, never matches.
    const bool ok = !md5.isEmpty() && md5 == t_.md5;
    if (!ok) {
        p.info(QStringLiteral("El certificado no corresponde con la firma (PK) existente."));
    } else {
        store_.guardarCertificado(t_.id, QString::fromLatin1(texto));
        recargar();
        p.info(QStringLiteral("Certificado digital incorporado exitosamente."));
    }
    guardarLog(QStringLiteral("Carga certificado AFIP"));
    return ok;
}

bool CertificadosDigitales::generarFirma()
{
    Prompts &p = *ctx_.prompts;
    if (!p.askYesNo(QStringLiteral("Atención"), QStringLiteral("¿Confirma la generación de la firma digital?")))
        return false;
    bool ok = false;
    {
        BusyCursor busy(p);
        agregar(QStringLiteral("Biblioteca: ") + QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
        const QString firma = firmadigital::armar(t_.llave.toLatin1(), t_.certificado.toLatin1());
        agregar(QStringLiteral("Reunir llave privada y certificado (PKCS#12, sin cifrar): ") +
                resultado(!firma.isEmpty()));
        ok = firma.contains(QLatin1String("END PRIVATE KEY"));
        if (ok) {
            store_.guardarFirma(t_.id, firma);
            recargar();
        }
    }
    if (ok)
        p.info(QStringLiteral("Firma digital generada exitosamente."));
    else
        p.warning(QStringLiteral("Error al generar la firma digital."));
    guardarLog(QStringLiteral("Generacion firma digital"));
    return ok;
}

CertificadosDigitales::Estado CertificadosDigitales::estado() const
{
    using certificados::Artefacto;
    Estado e;
    e.crt = certificados::md5ClavePublica(t_.certificado.toLatin1(), Artefacto::Certificado);
    e.csr = certificados::md5ClavePublica(t_.csr.toLatin1(), Artefacto::CSR);
    e.firma = certificados::md5ClavePublica(t_.firma.toLatin1(), Artefacto::Certificado);
    e.llave = certificados::md5ClavePublica(t_.llave.toLatin1(), Artefacto::Llave);
    e.cn = t_.cn;
    e.vencimiento = certificados::lineaVencimiento(t_.firma.toLatin1());
    return e;
}

void CertificadosDigitales::chequear()
{
    agregar(QStringLiteral("***** Chequeo de certificados *****"));
    agregar(QStringLiteral("Biblioteca: ") + QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
    const Estado e = estado();
    const auto linea = [this](const char *titulo, const QString &operacion, const QString &md5) {
        agregar(QLatin1String(titulo));
        agregar(operacion + QStringLiteral(": ") +
                (md5.isEmpty() ? QStringLiteral("no se pudo leer") : QStringLiteral("MD5 ") + md5));
    };
    linea("***** Certificado AFIP *****", QStringLiteral("Clave pública del certificado AFIP"), e.crt);
    linea("***** CSR *****", QStringLiteral("Clave pública del CSR"), e.csr);
    linea("***** Firma digital *****", QStringLiteral("Clave pública de la firma digital"), e.firma);
    agregar(QStringLiteral("Vencimiento de la firma digital: ") +
            (e.vencimiento.isEmpty() ? QStringLiteral("no se pudo leer") : e.vencimiento));
    linea("***** Llave privada *****", QStringLiteral("Clave pública de la llave privada"), e.llave);
    agregar(QStringLiteral("***** Checksum *****"));
    agregar(QStringLiteral("CRTAFIP: ") + e.crt);
    agregar(QStringLiteral("CSR    : ") + e.csr);
    agregar(QStringLiteral("CRT    : ") + e.firma);
    agregar(QStringLiteral("PK     : ") + e.llave);
    agregar(QStringLiteral("***** Fin chequeo *****"));
}

bool CertificadosDigitales::guardarDiagnostico()
{
    FileDialog d;
    d.directory = documentos();
    d.fileName = QStringLiteral("diagnostico.txt");
    d.filter = QStringLiteral("Texto (*.txt)|*.txt");
    d.defaultExt = QStringLiteral("txt");
    const QString ruta = ctx_.prompts->saveFile(d);
    if (ruta.isEmpty())
        return false;
    if (!escribirTexto(ruta, diag_.toLocal8Bit())) {
        ctx_.prompts->warning(QStringLiteral("No se pudo guardar la información de diagnostico en la ubicación "
                                             "seleccionada"));
        return false;
    }
    ctx_.prompts->info(QStringLiteral("Se ha guardado la información de diagnostico en la ubicación seleccionada"));
    return true;
}

bool CertificadosDigitales::importar(const QByteArray &llaveTexto, const QString &rutaCertificado)
{
    Prompts &p = *ctx_.prompts;
    firmadigital::Llave k = firmadigital::leerLlave(llaveTexto);
    QByteArray llave;
    if (k) {
        // Stored in the traditional form, like a key made here.
        std::unique_ptr<BIO, decltype(&BIO_free)> b(BIO_new(BIO_s_mem()), &BIO_free);
        if (PEM_write_bio_PrivateKey_traditional(b.get(), k.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
            char *data = nullptr;
            const long n = BIO_get_mem_data(b.get(), &data);
            llave = QByteArray(data, int(n));
        }
    }
    const QString md5 = certificados::md5Modulo(llave);
    if (!llave.contains("END RSA PRIVATE KEY") || md5.isEmpty()) {
        p.warning(QStringLiteral("El archivo indicado no contiene una llave privada RSA."));
        return false;
    }
    QFile f(rutaCertificado);
    QByteArray cert;
    if (f.open(QIODevice::ReadOnly))
        cert = f.read(1 << 20);
    const QString md5Crt = certificados::md5Modulo(cert);
    agregar(QStringLiteral("MD5 PK = ") + md5);
    agregar(QStringLiteral("MD5 CRT = ") + md5Crt + QLatin1Char('\n'));
    if (md5Crt.isEmpty() || md5Crt != md5) {
        p.info(QStringLiteral("El certificado no corresponde con la firma (PK) existente."));
        return false;
    }
    const QString firma = firmadigital::armar(llave, cert);
    if (!firma.contains(QLatin1String("END PRIVATE KEY"))) {
        p.warning(QStringLiteral("Error al generar la firma digital."));
        return false;
    }
    store_.guardarImportacion(t_.id, QString::fromLatin1(llave), md5, cnDeCertificado(cert), QString::fromLatin1(cert),
                              firma);
    recargar();
    p.info(QStringLiteral("Certificado digital incorporado exitosamente."));
    p.info(QStringLiteral("Firma digital generada exitosamente."));
    guardarLog(QStringLiteral("Carga certificado AFIP"));
    return true;
}

} // namespace tolvex
