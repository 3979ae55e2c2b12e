/*
 * Two column-filter dialogs. TFFiltro lists the caller's values, in the caller's order, as
 * checkable rows. Values equal to one already chosen start ticked. The search line only hides
 * rows, and elegidos() maps ticked rows back to valores_ by position. Each dialog ends with
 * Accepted (Filtrar), SacarFiltro (done(2)) or Rejected (window closed). TFFiltroFecha keeps two
 * date editors ordered so that Desde is never after Hasta.
 */
#include "tables/ui/tffiltro.h"

#include "base/ui/errorreport.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

// No button is auto-default, so none turns into the default button when it takes focus, and Enter
// in the search line presses nothing.
QPushButton *boton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// A null matches only another null. Otherwise QVariant equality decides, so a value is ticked only
// when the same stored value was chosen.
bool mismoValor(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

} // namespace

TFFiltro::TFFiltro(const QVariantList &valores, const QVariantList &elegidos,
                   const std::function<QString(const QVariant &)> &texto, QWidget *parent)
    : QDialog(parent, Qt::Tool), valores_(valores)
{
    setObjectName(QStringLiteral("TFFiltro"));
    setWindowTitle(QStringLiteral("Filtro"));
    setSizeGripEnabled(true);
    resize(300, 420);
    auto *v = new QVBoxLayout(this);
    edtBuscar = new QLineEdit(this);
    edtBuscar->setObjectName(QStringLiteral("edtBuscar"));
    edtBuscar->setClearButtonEnabled(true);
    v->addWidget(edtBuscar);
    dbgFiltro = new QListWidget(this);
    dbgFiltro->setObjectName(QStringLiteral("dbgFiltro"));
    dbgFiltro->setUniformItemSizes(true);
    // Row i stands for valores_[i]; elegidos() relies on rows never being reordered or removed.
    for (const QVariant &val : valores_) {
        auto *it = new QListWidgetItem(texto(val), dbgFiltro);
        // The row toggles on a click anywhere on it (see below), not through the view.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Each value is checked against every chosen one; a value chosen twice is simply ticked.
        bool marcado = false;
        for (const QVariant &e : elegidos)
            marcado = marcado || mismoValor(val, e);
        it->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    }
    v->addWidget(dbgFiltro, 1);
    auto *h = new QHBoxLayout;
    butTodos = boton(this, "butTodos", QStringLiteral("Todos"));
    butNinguno = boton(this, "butNinguno", QStringLiteral("Ninguno"));
    h->addWidget(butTodos);
    h->addWidget(butNinguno);
    v->addLayout(h);
    auto *h2 = new QHBoxLayout;
    butFiltrar = boton(this, "butFiltrar", QStringLiteral("Filtrar"));
    butSacarFiltro = boton(this, "butSacarFiltro", QStringLiteral("Sacar filtro"));
    h2->addWidget(butFiltrar);
    h2->addWidget(butSacarFiltro);
    v->addLayout(h2);

    connectAction(edtBuscar, &QLineEdit::textChanged, this, nullptr, &TFFiltro::buscar);
    connectAction(butTodos, &QPushButton::clicked, this, nullptr, &TFFiltro::butTodosClick);
    connectAction(butNinguno, &QPushButton::clicked, this, nullptr, &TFFiltro::butNingunoClick);
    connect(butFiltrar, &QPushButton::clicked, this, &QDialog::accept);
    // done(SacarFiltro) ends exec() with 2, which the caller can tell apart from Accepted (1) and
    // Rejected (0).
    connectAction(butSacarFiltro, &QPushButton::clicked, this, nullptr, [this] { done(SacarFiltro); });
    // A click anywhere on a row ticks or unticks it.
    connectAction(dbgFiltro, &QListWidget::itemClicked, this, nullptr, [](QListWidgetItem *it) {
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    edtBuscar->setFocus();
}

QVariantList TFFiltro::elegidos() const
{
    QVariantList out;
    // Hidden rows count too: a value ticked before a search hid it is still returned.
    for (int i = 0; i < dbgFiltro->count(); ++i)
        if (dbgFiltro->item(i)->checkState() == Qt::Checked)
            out << valores_.value(i);
    return out;
}

// "Todos" ticks the rows the search line leaves shown.
void TFFiltro::butTodosClick()
{
    for (int i = 0; i < dbgFiltro->count(); ++i)
        if (!dbgFiltro->item(i)->isHidden())
            dbgFiltro->item(i)->setCheckState(Qt::Checked);
}

void TFFiltro::butNingunoClick()
{
    for (int i = 0; i < dbgFiltro->count(); ++i)
        dbgFiltro->item(i)->setCheckState(Qt::Unchecked);
}

void TFFiltro::buscar(const QString &texto)
{
    // Surrounding spaces are ignored, and an empty text shows every row. For example, " soja "
    // keeps "SOJA" and "Soja pampa" shown and hides "Maíz".
    const QString t = texto.trimmed();
    for (int i = 0; i < dbgFiltro->count(); ++i) {
        QListWidgetItem *it = dbgFiltro->item(i);
        it->setHidden(!t.isEmpty() && !it->text().contains(t, Qt::CaseInsensitive));
    }
}

TFFiltroFecha::TFFiltroFecha(const QDate &desde, const QDate &hasta, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFFiltroFecha"));
    setWindowTitle(QStringLiteral("Filtro por fecha"));
    auto *g = new QGridLayout(this);
    // Each editor shows day/month/year and opens a calendar.
    auto fecha = [this](const char *name, const QDate &d) {
        auto *e = new QDateEdit(d, this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
        return e;
    };
    dtpDesde = fecha("dtpDesde", desde);
    dtpHasta = fecha("dtpHasta", hasta);
    g->addWidget(new QLabel(QStringLiteral("Desde"), this), 0, 0);
    g->addWidget(dtpDesde, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Hasta"), this), 1, 0);
    g->addWidget(dtpHasta, 1, 1);
    butFiltrar = boton(this, "butFiltrar", QStringLiteral("Filtrar"));
    butSacarFiltro = boton(this, "butSacarFiltro", QStringLiteral("Sacar Filtro"));
    // Filtering only shows rows: Enter in a date filters.
    butFiltrar->setDefault(true);
    auto *h = new QHBoxLayout;
    h->addWidget(butFiltrar);
    h->addWidget(butSacarFiltro);
    g->addLayout(h, 2, 0, 1, 2);
    // Moving Desde past Hasta pulls Hasta along. For example, Desde 10/05 with Hasta 01/05 turns
    // Hasta into 10/05. The second handler then sees the dates equal and stops, so the two never
    // loop.
    connectAction(dtpDesde, &QDateEdit::dateChanged, this, nullptr, [this](const QDate &d) {
        if (d > dtpHasta->date())
            dtpHasta->setDate(d);
    });
    connectAction(dtpHasta, &QDateEdit::dateChanged, this, nullptr, [this](const QDate &d) {
        if (d < dtpDesde->date())
            dtpDesde->setDate(d);
    });
    connect(butFiltrar, &QPushButton::clicked, this, &QDialog::accept);
    connectAction(butSacarFiltro, &QPushButton::clicked, this, nullptr, [this] { done(SacarFiltro); });
}

// Both read the editors directly, so they give the chosen dates after exec() returns for as long
// as the dialog object lives.
QDate TFFiltroFecha::desde() const { return dtpDesde->date(); }
QDate TFFiltroFecha::hasta() const { return dtpHasta->date(); }

} // namespace tolvex
