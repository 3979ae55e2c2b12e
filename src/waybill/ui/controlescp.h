#pragma once
// Small builders and rules shared by the waybill editor's pages.
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QComboBox;
class QWidget;

namespace tolvex
{

class TAngleLabel;

// The entry that opens a list's add dialog; never a value of the waybill.
extern const QString kAgregarCP;
// The text of a list as a value: "[Agregar...]" counts as no choice.
QString eleccion(const QString &texto);

QLineEdit *cajaSoloLectura(QWidget *parent, const QString &name, bool amarilla);
QLineEdit *cajaDigitos(QWidget *parent, const QString &name);
// Enables a box, greyed when disabled.
void habilitar(QLineEdit *e, bool on);
// The vertical title at the left of a page.
TAngleLabel *tituloLateral(const QString &t, QWidget *parent, const char *nombre = nullptr);
// The heading of a page of the earlier form: its number, then its title in bold.
QHBoxLayout *encabezado(const QString &numero, const QString &titulo, QWidget *parent);
// Selects the entry with exactly that text (none when missing) without running the list's rules.
void seleccionar(QComboBox *cmb, const QString &texto);

} // namespace tolvex
