#pragma once
// "Administrar Titulares": the holders with their addresses and the state of their key; edits a
// holder's additional data, opens the certificate window and deletes a holder with everything
// that belongs to it.
#include "tables/ui/tftabla.h"

#include <QDialog>
#include <functional>

namespace tolvex
{

struct AppContext;
class DbGrid;

class TFTablaTitulares : public QDialog
{
    Q_OBJECT
  public:
    explicit TFTablaTitulares(AppContext &ctx, QWidget *parent = nullptr);

    DbGrid *grilla() const { return dbgTitulares_; }
    // Runs the dialogs this window opens (replaceable by tests).
    EjecutarDialogo ejecutarDialogo = ejecutarModal;
    // Told after a deletion, so that the main window reads its holders and files again.
    std::function<void()> alEliminar;

    void refrescar();

  public slots:
    void Button2Click();
    void butEditarAdicionalesClick();
    void butCertificadosClick();

  private:
    bool hayTitular();
    AppContext &ctx_;
    DbGrid *dbgTitulares_;
};

} // namespace tolvex
