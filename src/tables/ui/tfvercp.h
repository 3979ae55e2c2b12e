#pragma once
// The viewer of one imported file ("Cartas de Porte del archivo"): its blanks, whether each was
// issued and its state, which the user changes with "Cambiar Estado". Escape anywhere empties the
// observations box (it does not close the window).
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tolvex
{

struct AppContext;
class DbGrid;

class TFVerCP : public QDialog
{
    Q_OBJECT
  public:
    TFVerCP(AppContext &ctx, qint64 archivoCPId, QWidget *parent = nullptr);

    DbGrid *grilla() const { return gridCP; }

    void FormShow();
    void gridCPDblClick();
    void Button1Click();

  protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

  private:
    AppContext &ctx_;
    qint64 archivoCPId_;
    bool mostrado_ = false;
    DbGrid *gridCP;
    QComboBox *cmbEstado;
    QLineEdit *edtOBS;
    QPushButton *Button1;
};

} // namespace tolvex
