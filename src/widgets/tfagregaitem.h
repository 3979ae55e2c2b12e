#pragma once
// Party dialog: a name, a CUIT with its check-digit test and the on-line business-name lookup,
// and for drivers the truck and trailer plates. It edits a DatosItem; the caller stores it.
#include "tables/datosdialogos.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tolvex
{

struct AppContext;

class TFAgregaItem : public QDialog
{
    Q_OBJECT
  public:
    explicit TFAgregaItem(AppContext &ctx, QWidget *parent = nullptr);

    void setDatos(const DatosItem &d);
    DatosItem datos() const;

    // The CUIT group (hidden for lists without CUIT) and the plate group (shown for drivers).
    void setCUITVisible(bool visible);
    void setPatentesVisible(bool visible);
    bool cuitVisible() const { return cuitVisible_; }
    bool patentesVisibles() const { return patentesVisibles_; }

    // The CUIT box's text: dashes included, unfilled places as spaces.
    QString textoCUIT() const;

    // Closing with OK is refused while the CUIT test fails; Cancel always closes.
    void done(int r) override;

  public slots:
    void butAceptarClick();
    void retrieveCUITClick();
    void chkSinCUITClick();

  protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

  private:
    AppContext &ctx_;
    QLineEdit *edtNombre_;
    QLabel *lblCUIT_;
    QLineEdit *edtCUIT_;
    QCheckBox *chkSinCUIT_;
    QLabel *lblSinCUIT_;
    QToolButton *retrieveCUIT_;
    QLabel *lblCamion_;
    QLineEdit *edtCamion_;
    QLabel *lblAcoplado_;
    QLineEdit *edtAcoplado_;
    QPushButton *butAceptar_;
    QPushButton *button1_;
    bool cuitVisible_ = true;
    bool patentesVisibles_ = false;
};

} // namespace tolvex
