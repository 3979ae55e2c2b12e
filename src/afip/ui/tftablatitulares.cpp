/*
 * Lists the holders read through TitularesStore in a DbGrid and offers three actions on the
 * selected row: edit its additional data, open its certificate window, or delete it. Each action
 * first checks through hayTitular that a row is selected, then works with the row's TitularID
 * taken from the grid's key field. After an edit or the certificate window the grid is requeried.
 * After a deletion the rows are reloaded and alEliminar is told. Dialogs run through
 * ejecutarDialogo, so tests can replace how they are shown.
 */
#include "afip/ui/tftablatitulares.h"

#include "afip/titularesstore.h"
#include "afip/ui/tfcertificadosdigitales.h"
#include "afip/ui/tfeditaradicionalestitulares.h"
#include "base/appcontext.h"
#include "base/prompts.h"
#include "base/ui/aspecto.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "widgets/dbgrid.h"
#include "widgets/sinbotonpordefecto.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

TFTablaTitulares::TFTablaTitulares(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TFTablaTitulares"));
    setWindowTitle(QStringLiteral("Administrar Titulares"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(fuenteVentana(11));

    dbgTitulares_ = new DbGrid(this);
    dbgTitulares_->setObjectName(QStringLiteral("dbgTitulares"));
    dbgTitulares_->setPrompts(ctx.prompts);
    const QString t = QStringLiteral("Titular"), a = QStringLiteral("Datos adicionales"),
                  c = QStringLiteral("Certificados digitales");
    // Each column's last value is one of the three labels t, a or c, so the columns fall into the
    // holder, additional-data and certificate groups.
    dbgTitulares_->setColumns({
        {QStringLiteral("Nombre"), QString(), 220, true, t},
        {QStringLiteral("CUIT"), QString(), 90, true, t},
        {QStringLiteral("TitularDomicilioReal"), QStringLiteral("Domicilio Real"), 140, true, a},
        {QStringLiteral("LocalidadDR"), QStringLiteral("Localidad"), 110, true, a},
        {QStringLiteral("TitularDomicilioLegal"), QStringLiteral("Domicilio Legal"), 140, true, a},
        {QStringLiteral("LocalidadDL"), QStringLiteral("Localidad"), 110, true, a},
        {QStringLiteral("TitularTelefono"), QStringLiteral("Teléfono"), 100, true, a},
        {QStringLiteral("TitularLlavePrivada"), QStringLiteral("Llave privada"), 140, true, c},
    });
    QStringList calculadas;
    // Field is captured by value because the loop variable goes out of scope, so each formatter
    // keeps its own field name. These fields show the text from Td::textoTitular, not the raw
    // stored value.
    for (const char *f : {"TitularLlavePrivada", "TitularCertificadoAFIP", "TitularFirmaDigital"}) {
        const QString field = QLatin1String(f);
        dbgTitulares_->setFormatter(field, [field](const QVariant &v) { return Td::textoTitular(field, v); });
    }
    // currentId() returns this key, and every action uses it to find the holder in the store.
    dbgTitulares_->setKeyField(QStringLiteral("TitularID"));
    // Only the private-key column is coloured: red when the value is null or empty, dark green
    // otherwise. Every other field gets an invalid QColor.
    dbgTitulares_->setCellColor([](const Rows &rows, int src, const QString &field) {
        if (field != QLatin1String("TitularLlavePrivada"))
            return QColor();
        const QVariant v = rows.value(src, field);
        return v.isNull() || v.toString().isEmpty() ? QColor(Qt::red) : QColor(Qt::darkGreen);
    });

    auto *button2 = new QPushButton(QStringLiteral("Eliminar"), this);
    button2->setObjectName(QStringLiteral("Button2"));
    auto *butEditar = new QPushButton(QStringLiteral("Editar datos adicionales"), this);
    butEditar->setObjectName(QStringLiteral("butEditarAdicionales"));
    auto *butCert = new QPushButton(QStringLiteral("Tratamiento de certificados"), this);
    butCert->setObjectName(QStringLiteral("butCertificados"));
    auto *butSalir = new QPushButton(QStringLiteral("Salir"), this);
    butSalir->setObjectName(QStringLiteral("butSalir"));

    auto *botones = new QHBoxLayout;
    botones->addWidget(butEditar);
    botones->addWidget(butCert);
    botones->addWidget(button2);
    botones->addStretch(1);
    botones->addWidget(butSalir);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(dbgTitulares_, 1);
    lay->addLayout(botones);
    resize(1120, 420);

    connectAction(button2, &QPushButton::clicked, this, ctx_.prompts, [this] { Button2Click(); });
    connectAction(butEditar, &QPushButton::clicked, this, ctx_.prompts, [this] { butEditarAdicionalesClick(); });
    connectAction(butCert, &QPushButton::clicked, this, ctx_.prompts, [this] { butCertificadosClick(); });
    // Salir simply accepts the dialog. Deleting and editing have their own buttons and
    // confirmations.
    connect(butSalir, &QPushButton::clicked, this, &QDialog::accept);
    dbgTitulares_->setRows(TitularesStore(ctx_.td->db()).titulares());
    sinBotonPorDefecto(this); // Enter never deletes a holder
}

// A fresh store is built on each call, so the grid shows what is in the database now.
void TFTablaTitulares::refrescar() { dbgTitulares_->requery(TitularesStore(ctx_.td->db()).titulares()); }

bool TFTablaTitulares::hayTitular()
{
    // A negative source row means nothing is selected. The user is told, and the caller stops.
    if (dbgTitulares_->currentSourceRow() >= 0)
        return true;
    ctx_.prompts->info(QStringLiteral("No hay ningún registro seleccionado"));
    return false;
}

// Deletes only after a warning confirmation. The store gets the holder id and the program's CPAUX
// folder, so it can remove the holder's related data too.
void TFTablaTitulares::Button2Click()
{
    if (!hayTitular())
        return;
    if (!ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                QStringLiteral("¿Confirma la eliminación del titular seleccionado? Esta operación no "
                                               "se puede deshacer"),
                                Icon::Warning))
        return;
    const qint64 id = dbgTitulares_->currentId().toLongLong();
    try {
        TitularesStore(ctx_.td->db()).eliminarTitular(id, ctx_.folders.programa + QStringLiteral("CPAUX/"));
    } catch (const DbError &e) {
        ctx_.prompts->error(QStringLiteral("No se pudo eliminar el titular; no se ha modificado ningún dato.\n") +
                            e.message());
        return;
    }
    dbgTitulares_->setRows(TitularesStore(ctx_.td->db()).titulares());
    if (alEliminar)
        alEliminar();
}

// The store is created before the dialog and reused to save, so the values loaded and saved go
// through the same store.
void TFTablaTitulares::butEditarAdicionalesClick()
{
    if (!hayTitular())
        return;
    const qint64 id = dbgTitulares_->currentId().toLongLong();
    TitularesStore store(ctx_.td->db());
    TFEditarAdicionalesTitulares dlg(ctx_, this);
    dlg.setDatos(dbgTitulares_->currentValue(QStringLiteral("Nombre")).toString(),
                 dbgTitulares_->currentValue(QStringLiteral("CUIT")).toString(), store.adicionales(id));
    // The same dialog object is reopened when the user answers No, so what was typed is kept.
    // Cancelling the dialog leaves without saving anything.
    while (true) {
        if (ejecutarDialogo(dlg) != QDialog::Accepted)
            return;
        if (ctx_.prompts->askYesNo(QStringLiteral("Atención"), QStringLiteral("¿Confirma los datos ingresados?")))
            break;
    }
    store.guardarAdicionales(id, dlg.datos());
    refrescar();
}

void TFTablaTitulares::butCertificadosClick()
{
    if (!hayTitular())
        return;
    // The grid is requeried whatever the window returns, so the key column's colour follows any
    // change made there.
    TFCertificadosDigitales w(ctx_, dbgTitulares_->currentId().toLongLong(), this);
    ejecutarDialogo(w);
    refrescar();
}

} // namespace tolvex
