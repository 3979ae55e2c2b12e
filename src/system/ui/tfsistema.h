#pragma once
// The system window: a new holder (butRegistrar), the holders table (butTitulares), the reference tables (cmbTablas,
// butTablas), backup and restore of the database, the temporary folder, the web-service tracing
// switch and the about box. Backup and restore logic lives in Respaldo; this window closes and
// reopens the connection around it.
#include "tables/ui/tftabla.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;

namespace tolvex
{

struct AppContext;
struct TablaReferencia;

class TFSistema : public QDialog
{
    Q_OBJECT
  public:
    explicit TFSistema(AppContext &ctx, QWidget *parent = nullptr);

    // Runs the windows this one opens (replaceable by tests).
    EjecutarDialogo ejecutarDialogo = ejecutarModal;

    // The window kind of a selector entry, with the entry's caption; not shown.
    static std::unique_ptr<TFTabla> crearVentanaTabla(AppContext &ctx, const TablaReferencia &ref,
                                                      QWidget *parent = nullptr);

    // Told when the holders table changed the holders (the main window reads them again).
    std::function<void()> titularesCambiados;
    // Reopens the database and refills the main window (TFMain::Conectar when there is one).
    std::function<bool()> conectar;

  public slots:
    void butTablasClick();
    void butRegistrarClick();
    void butTitularesClick();
    void butGuardarClick();
    void butRecuperarClick();
    void butTempClick();
    void butClaveClick();
    void butAcercaClick(bool shift = false);

  private:
    AppContext &ctx_;
    QComboBox *cmbTablas_;
    QPushButton *butTablas_;
    QPushButton *butTitulares_;
    QPushButton *butGuardar_, *butRecuperar_, *butClave_, *butTemp_, *butAcerca_, *butSalir_;
    QCheckBox *chkTraceWS_;
    QProgressBar *AbMeter2_;
};

} // namespace tolvex
