#pragma once
// The two column-filter dialogs of the issued-waybill list.
//
// TFFiltro ("Filtro"): the column's values with a check box each, a search line, "Todos",
// "Ninguno", "Filtrar" (Accepted) and "Sacar filtro" (result SacarFiltro). The values are kept as
// stored and shown with the column's format.
// TFFiltroFecha ("Filtro por fecha"): "Desde" and "Hasta", each moving the other so that Desde
// never comes after Hasta; "Filtrar" (Accepted) and "Sacar Filtro" (result SacarFiltro).
#include <QDate>
#include <QDialog>
#include <QVariantList>
#include <functional>

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tolvex
{

class TFFiltro : public QDialog
{
    Q_OBJECT
  public:
    enum { SacarFiltro = 2 };
    // texto: the display text of a value. Values already chosen (the column's filter) come ticked.
    TFFiltro(const QVariantList &valores, const QVariantList &elegidos,
             const std::function<QString(const QVariant &)> &texto, QWidget *parent = nullptr);

    QVariantList elegidos() const;

    void butTodosClick();
    void butNingunoClick();
    void buscar(const QString &texto);

  private:
    QVariantList valores_;
    QListWidget *dbgFiltro;
    QLineEdit *edtBuscar;
    QPushButton *butTodos, *butNinguno, *butFiltrar, *butSacarFiltro;
};

class TFFiltroFecha : public QDialog
{
    Q_OBJECT
  public:
    enum { SacarFiltro = 2 };
    TFFiltroFecha(const QDate &desde, const QDate &hasta, QWidget *parent = nullptr);
    QDate desde() const;
    QDate hasta() const;

  private:
    QDateEdit *dtpDesde, *dtpHasta;
    QPushButton *butFiltrar, *butSacarFiltro;
};

} // namespace tolvex
