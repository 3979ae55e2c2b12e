#pragma once
// The three certificate steps of one holder and the diagnostic check, as the certificate window
// and the command line run them: questions, messages and file dialogs go through the prompts, the
// diagnostic text grows as each operation is done, and each step ends with its log file.
// The diagnostic text never holds a private key.
#include "afip/titularesstore.h"

#include <QString>
#include <functional>

namespace tolvex
{

struct AppContext;

class CertificadosDigitales
{
  public:
    CertificadosDigitales(AppContext &ctx, qint64 titularId);

    // The holder as stored now (re-read after every step).
    const CertificadosTitular &titular() const { return t_; }
    bool existe() const { return t_.id >= 0; }
    void recargar();

    // The diagnostic log (memoDiag) and a hook told of every line added.
    const QString &diagnostico() const { return diag_; }
    std::function<void(const QString &)> alAgregar;

    // Step 1: key, digest, CN and CSR; then offers to save the CSR. regenerar picks the question
    // and the CN rule. True when the key and CSR were stored.
    bool generarLlaveYCSR(bool regenerar);
    // Step 2: offers the open dialog and loads the chosen certificate when it is the key's.
    bool cargarCertificado();
    // Step 3: after the question, builds and stores the signature from key and certificate.
    bool generarFirma();
    // The diagnostic check: public-key digests of the four stored texts and the expiry.
    void chequear();
    // Offers the save dialog for the diagnostic log.
    bool guardarDiagnostico();

    // A key and certificate obtained elsewhere: the step-2 check, then both stored with the
    // signature, all or nothing.
    bool importar(const QByteArray &llave, const QString &rutaCertificado);

    // The public-key digests of the four stored texts, the CN and the signature's expiry.
    struct Estado {
        QString crt, csr, firma, llave, cn, vencimiento;
    };
    Estado estado() const;

    // Step-1 questions.
    static QString preguntaGenerar();
    static QString preguntaRegenerar();

  private:
    void agregar(const QString &linea);
    void guardarLog(const QString &titulo);
    bool cargarCertificadoDe(const QString &ruta);

    AppContext &ctx_;
    TitularesStore store_;
    CertificadosTitular t_;
    QString diag_;
};

} // namespace tolvex
