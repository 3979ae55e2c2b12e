#pragma once
// The system window. For now it offers the reference tables: the selector cmbTablas and the
// button butTablas that opens the chosen table's window.
#include "tables/ui/tftabla.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

namespace tolvex {

struct AppContext;
struct TablaReferencia;

class TFSistema : public QDialog {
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

public slots:
    void butTablasClick();
    void butTitularesClick();

private:
    AppContext &ctx_;
    QComboBox *cmbTablas_;
    QPushButton *butTablas_;
    QPushButton *butTitulares_;
};

} // namespace tolvex
