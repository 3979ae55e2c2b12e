#pragma once
// "Tratamiento de Certificados Digitales": the three certificate steps of one holder, the
// diagnostic mode and its check. The work is done by CertificadosDigitales; this window keeps
// the buttons in step with what the holder has stored.
#include "afip/certificadosdigitales.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvex
{

struct AppContext;

class TFCertificadosDigitales : public QDialog
{
    Q_OBJECT
  public:
    TFCertificadosDigitales(AppContext &ctx, qint64 titularId, QWidget *parent = nullptr);

    static constexpr int kAncho = 424;
    static constexpr int kAnchoDiagnostico = 1040;

    CertificadosDigitales &proceso() { return proc_; }

  public slots:
    void FormShow();
    void butPKClick();
    void butCRTClick();
    void butDSClick();
    void butCheckClick();
    void butDiagClick();
    void chkPKClick();
    void chkCRTClick();
    void chkDSClick();
    void chkDiagClick();

  protected:
    void showEvent(QShowEvent *e) override;

  private:
    void centrar();

    AppContext &ctx_;
    CertificadosDigitales proc_;
    QLabel *lblTit_;
    QPushButton *butPK_, *butCRT_, *butDS_, *butCheck_, *butDiag_, *butSalir_;
    QCheckBox *chkPK_, *chkCRT_, *chkDS_, *chkDiag_;
    QPlainTextEdit *memoDiag_;
    QWidget *panelDiag_;
};

} // namespace tolvex
