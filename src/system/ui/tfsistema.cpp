/*
 * Builds the system window and runs its actions: holder registration and the holders table, one
 * reference table picked from a combo, backup, restore, the recovery key, temporary-file cleanup
 * and the about box. Table and holder windows run through the replaceable ejecutarDialogo, and
 * holder changes are reported through titularesCambiados. Backup and restore keep one order.
 * Respaldo is set up, the progress guard and busy cursor are raised, and the connection is closed.
 * The Respaldo step then runs, with any exception turned into text. The guards end, and only then
 * does the conectar callback reopen the database and the outcome get shown.
 */
#include "system/ui/tfsistema.h"
#include "base/ui/aspecto.h"

#include "afip/ui/tftablatitulares.h"
#include "base/appcontext.h"
#include "base/error.h"
#include "base/ui/errorreport.h"
#include "store/clavebase.h"
#include "store/td.h"
#include "system/respaldo.h"
#include "system/ui/tfnuevotitular.h"
#include "tables/tablareferencia.h"
#include "tables/ui/tftablachoferes.h"
#include "tables/ui/tftablacuit.h"
#include "tables/ui/tftablacuitadicionales.h"
#include "tables/ui/tftabladistancias.h"
#include "tables/ui/tftablagranos.h"
#include "tables/ui/tftablalugares.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex
{

TFSistema::TFSistema(AppContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FSistema"));
    setWindowTitle(QStringLiteral("Sistema"));
    QFont f = fuenteVentana(11);
    setFont(f);

    auto *titulo = new QLabel(QStringLiteral("Tablas "), this);
    QFont bold = f;
    bold.setBold(true);
    titulo->setFont(bold);
    cmbTablas_ = new QComboBox(this);
    cmbTablas_->setObjectName(QStringLiteral("cmbTablas"));
    // Items are added in tablasReferencia order, so a combo index is also an index into that list,
    // which butTablasClick relies on.
    for (const TablaReferencia &t : tablasReferencia())
        cmbTablas_->addItem(t.item);
    cmbTablas_->setMaxVisibleItems(16);
    cmbTablas_->setCurrentIndex(0);
    butTablas_ = new QPushButton(QStringLiteral("Administrar tabla"), this);
    butTablas_->setObjectName(QStringLiteral("butTablas"));
    connectAction(butTablas_, &QPushButton::clicked, this, ctx_.prompts, [this] { butTablasClick(); });

    butTitulares_ = new QPushButton(QStringLiteral("Administrar titulares"), this);
    butTitulares_->setObjectName(QStringLiteral("butTitulares"));
    connectAction(butTitulares_, &QPushButton::clicked, this, ctx_.prompts, [this] { butTitularesClick(); });

    auto *butRegistrar = new QPushButton(QStringLiteral("Registrar nuevo Titular"), this);
    butRegistrar->setObjectName(QStringLiteral("butRegistrar"));
    connectAction(butRegistrar, &QPushButton::clicked, this, ctx_.prompts, [this] { butRegistrarClick(); });
    auto *tituloTitulares = new QLabel(QStringLiteral("Titulares"), this);
    tituloTitulares->setFont(bold);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(tituloTitulares);
    lay->addWidget(butRegistrar);
    lay->addWidget(butTitulares_);
    lay->addWidget(titulo);
    lay->addWidget(cmbTablas_);
    lay->addWidget(butTablas_);

    auto *tituloSistema = new QLabel(QStringLiteral("Sistema"), this);
    tituloSistema->setFont(bold);
    // Builds a button owned by the dialog; the object name lets it be found with findChild.
    auto boton = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    butGuardar_ = boton("butGuardar", QStringLiteral("Guardar copia de seguridad"));
    butRecuperar_ = boton("butRecuperar", QStringLiteral("Recuperar copia de seguridad"));
    butClave_ = boton("butClave", QStringLiteral("Clave de recuperación"));
    butTemp_ = boton("butTemp", QStringLiteral("Borrar archivos temporales"));
    chkTraceWS_ = new QCheckBox(QStringLiteral("Depuración de WS"), this);
    chkTraceWS_->setObjectName(QStringLiteral("chkTraceWS"));
    // The box starts from the current run's setting, so reopening the window shows tracing still
    // on.
    chkTraceWS_->setChecked(ctx_.trazaWS);
    butAcerca_ = boton("butAcerca", QStringLiteral("Acerca de Tolvex"));
    butSalir_ = boton("butSalir", QStringLiteral("Salir"));
    AbMeter2_ = new QProgressBar(this);
    AbMeter2_->setObjectName(QStringLiteral("AbMeter2"));
    AbMeter2_->setRange(0, 100);
    // Hidden until a Medidor shows it during a backup or restore.
    AbMeter2_->setVisible(false);
    lay->addSpacing(8);
    lay->addWidget(tituloSistema);
    for (QWidget *w :
         {static_cast<QWidget *>(butGuardar_), static_cast<QWidget *>(butRecuperar_), static_cast<QWidget *>(butClave_),
          static_cast<QWidget *>(butTemp_), static_cast<QWidget *>(chkTraceWS_), static_cast<QWidget *>(butAcerca_)})
        lay->addWidget(w);
    lay->addSpacing(8);
    lay->addWidget(butSalir_);
    lay->addWidget(AbMeter2_);
    // With a fixed-size constraint the dialog follows the layout's size hint, so it grows when the
    // progress bar appears and shrinks when it hides again.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    cmbTablas_->setMinimumWidth(260);

    connectAction(butGuardar_, &QPushButton::clicked, this, ctx_.prompts, &TFSistema::butGuardarClick);
    connectAction(butRecuperar_, &QPushButton::clicked, this, ctx_.prompts, &TFSistema::butRecuperarClick);
    connectAction(butClave_, &QPushButton::clicked, this, ctx_.prompts, &TFSistema::butClaveClick);
    connectAction(butTemp_, &QPushButton::clicked, this, ctx_.prompts, &TFSistema::butTempClick);
    // Shift is read at click time; holding it gives the extended about text with the folder paths.
    connectAction(butAcerca_, &QPushButton::clicked, this, ctx_.prompts,
                  [this] { butAcercaClick(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    // The tracing switch lasts for the run and is never stored.
    connectAction(chkTraceWS_, &QCheckBox::toggled, this, ctx_.prompts, [this](bool on) { ctx_.trazaWS = on; });
    connect(butSalir_, &QPushButton::clicked, this, &QDialog::reject);
    // Default reconnection: false without a Td, otherwise whatever ConectarBase reports. The owner
    // may assign its own function after construction.
    conectar = [this] { return ctx_.td && ctx_.td->ConectarBase(); };
}

// Maps the entry's window kind to its table window, each given the context and the entry. A kind
// outside the listed cases gives a null pointer.
std::unique_ptr<TFTabla> TFSistema::crearVentanaTabla(AppContext &ctx, const TablaReferencia &ref, QWidget *parent)
{
    switch (ref.ventana) {
    case VentanaTabla::CUIT:
        return std::make_unique<TFTablaCUIT>(ctx, ref, parent);
    case VentanaTabla::CUITAdicionales:
        return std::make_unique<TFTablaCUITAdicionales>(ctx, ref, parent);
    case VentanaTabla::Choferes:
        return std::make_unique<TFTablaChoferes>(ctx, ref, parent);
    case VentanaTabla::Granos:
        return std::make_unique<TFTablaGranos>(ctx, ref, parent);
    case VentanaTabla::Lugares:
        return std::make_unique<TFTablaLugares>(ctx, ref, parent);
    case VentanaTabla::Distancias:
        return std::make_unique<TFTablaDistancias>(ctx, ref, parent);
    }
    return nullptr;
}

void TFSistema::butTablasClick()
{
    // currentIndex is -1 when the combo holds no item; the range check also covers a list shorter
    // than the combo.
    const int i = cmbTablas_->currentIndex();
    if (i < 0 || i >= tablasReferencia().size())
        return;
    std::unique_ptr<TFTabla> w = crearVentanaTabla(ctx_, tablasReferencia().at(i), this);
    // The window runs through ejecutarDialogo and is destroyed when w leaves scope after that call
    // returns.
    ejecutarDialogo(*w);
}

void TFSistema::butRegistrarClick()
{
    // The main window's holder list follows a stored holder.
    if (TFNuevoTitular::Registrar(this, ctx_) && titularesCambiados)
        titularesCambiados();
}

void TFSistema::butTitularesClick()
{
    TFTablaTitulares t(ctx_, this);
    // The holders table opens its own windows with the same runner as this one.
    t.ejecutarDialogo = ejecutarDialogo;
    // Copies the callback as it is now. A function assigned to titularesCambiados later is not
    // seen by this table, and a deletion there calls an empty function if none was set.
    t.alEliminar = titularesCambiados;
    ejecutarDialogo(t);
}

namespace
{

// Shows the progress bar for the lifetime of the guard and feeds it from the long steps.
class Medidor
{
  public:
    Medidor(QProgressBar *bar, Respaldo &r) : bar_(bar)
    {
        bar_->setValue(0);
        bar_->setVisible(true);
        // Paints the bar before the long step blocks the event loop.
        QApplication::processEvents();
        // Each progress value from Respaldo sets the bar (range 0 to 100) and repaints it. User
        // input stays queued, so no button can start another action mid-step.
        r.progreso = [this](int p) {
            bar_->setValue(p);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    // Hides the bar when the guard's scope ends, whether the step returned or threw.
    ~Medidor() { bar_->setVisible(false); }

  private:
    QProgressBar *bar_;
};

// Prefers the message of the program's own Error; any other exception gives its what() text read
// as UTF-8.
QString textoError(const std::exception &e)
{
    if (auto *err = dynamic_cast<const Error *>(&e))
        return err->message();
    return QString::fromUtf8(e.what());
}

} // namespace

void TFSistema::butGuardarClick()
{
    Prompts &p = *ctx_.prompts;
    // The log entry is written before any check, so a backup cancelled below is still logged.
    ctx_.td->GuardaLog(QStringLiteral("Creación de backup"));
    Respaldo r(ctx_);
    // A damaged database is named before it is saved as if it were sound.
    if (!r.confirmarEstado())
        return;
    // An empty path means the save dialog was cancelled; nothing has been closed yet.
    const QString destino = p.saveFile(Respaldo::dlgSave());
    if (destino.isEmpty())
        return;
    QString error;
    {
        // The inner block ends the progress guard and busy cursor before reconnecting and before
        // any message, so the bar is gone and the pointer normal while the user reads it.
        Medidor medidor(AbMeter2_, r);
        BusyCursor busy(p);
        // Respaldo::guardar runs with the connection closed. The catch only keeps the text, so the
        // reconnection below still happens after a failure.
        ctx_.td->Desconectar();
        try {
            r.guardar(destino);
        } catch (const std::exception &e) {
            error = textoError(e);
        }
    }
    // The connection comes back whatever happened.
    const bool conectada = conectar();
    // An error takes precedence over success. Success is announced only when the database also
    // reopened, so a failed reconnection with no error shows nothing here.
    if (!error.isEmpty())
        p.error(error);
    else if (conectada)
        p.info(textos_respaldo::finalizada);
}

void TFSistema::butRecuperarClick()
{
    Prompts &p = *ctx_.prompts;
    // Two confirmations bracket the file choice, a warning before it and a question after.
    // Refusing either one leaves the database connected and untouched.
    if (!p.askYesNo(QStringLiteral("Atención"), textos_respaldo::importante, Icon::Warning))
        return;
    const QStringList elegido = p.openFiles(Respaldo::dlgOpen(), false);
    if (elegido.isEmpty())
        return;
    if (!p.askYesNo(QStringLiteral("Atención"), textos_respaldo::confirma, Icon::Question))
        return;
    Respaldo r(ctx_);
    QString error;
    bool reemplazada = false;
    {
        Medidor medidor(AbMeter2_, r);
        BusyCursor busy(p);
        ctx_.td->Desconectar();
        try {
            // Only the first chosen file is used.
            reemplazada = r.recuperar(elegido.first());
            // An archive of another installation opens with the recovery key written down there.
            while (!reemplazada && r.faltaClave()) {
                const QString texto = p.askSecret(QStringLiteral("Clave de recuperación"),
                                                  QStringLiteral("La copia de seguridad no se abre con la clave de "
                                                                 "esta instalación. Ingrese la clave de recuperación "
                                                                 "de la copia:"));
                // An empty answer ends the retries with reemplazada still false.
                if (texto.isEmpty())
                    break;
                // The typed text becomes the archive key and the same file is tried again. The
                // loop repeats while recuperar fails and faltaClave still holds.
                r.claveArchivo = ClaveBase::desdeRecuperacion(texto);
                reemplazada = r.recuperar(elegido.first());
            }
        } catch (const std::exception &e) {
            // A throw leaves reemplazada as it was, so a failure before replacement falls to the
            // reconnect branch below, and the exception text is shown after that branch's
            // messages.
            error = textoError(e);
        }
    }
    if (reemplazada) {
        // The restored file opens (and is upgraded) before the main window reads it; when it does
        // not, the previous database comes back.
        if (ctx_.td->ConectarBase()) {
            // ConectarBase opens the restored file first. Only when that works is the restore
            // confirmed, after which conectar refills the main window.
            r.confirmarRecuperacion();
            conectar();
            p.info(textos_respaldo::recuperada);
        } else {
            // The restored file did not open. volverAnterior tries to bring the previous database
            // back, and the connection is reopened either way. When that also fails, the message
            // points to the kept copy in the database folder.
            const bool vuelta = r.volverAnterior();
            conectar();
            if (vuelta)
                p.warning(textos_respaldo::anteriorRestituida);
            else
                p.error(QStringLiteral("La base de datos recuperada no se puede abrir y la anterior no pudo volver. "
                                       "Está guardada en %1")
                            .arg(ctx_.folders.adodb + QStringLiteral("tolvex4.mdb.bak")));
        }
    } else {
        // Nothing was replaced, so the old database is reopened. A refusal text from Respaldo,
        // when there is one, is shown as a warning.
        conectar();
        if (!r.rechazo().isEmpty())
            p.warning(r.rechazo());
    }
    if (!error.isEmpty())
        p.error(error);
}

void TFSistema::butClaveClick()
{
    Prompts &p = *ctx_.prompts;
    // The question defaults to No because the key opens the database and its copies on any PC.
    if (!p.askYesNoDefaultNo(QStringLiteral("Atención"),
                             QStringLiteral("La clave de recuperación abre la base de datos y sus copias de seguridad "
                                            "en cualquier PC. ¿Desea verla?"),
                             Icon::Warning))
        return;
    // When the key comes from the configuration there is no separate recovery key to print, so the
    // message names the setting instead.
    if (ClaveBase(ctx_.config, ctx_.folders).deConfiguracion()) {
        p.info(QStringLiteral("La base de datos usa la clave de la configuración (Database/Password): esa es su clave "
                              "de recuperación."));
        return;
    }
    const QByteArray clave = ctx_.td ? ctx_.td->clave() : QByteArray();
    // No Td, an empty key or the old fixed key all mean the database has no key of its own yet, so
    // nothing is printed.
    if (clave.isEmpty() || clave == ClaveBase::claveAnterior()) {
        p.info(QStringLiteral("La base de datos todavía tiene la clave de fábrica. Recibe una clave propia con la "
                              "próxima copia de seguridad."));
        return;
    }
    // The key appears only in this message box, formatted by textoRecuperacion.
    p.message(QStringLiteral("Clave de recuperación"),
              QStringLiteral("Clave de recuperación de la base de datos:\r\n\r\n") +
                  ClaveBase::textoRecuperacion(clave) +
                  QStringLiteral("\r\n\r\nAnótela en papel y guárdela lejos de la PC: con ella una copia de "
                                 "seguridad se recupera en otra PC."),
              Icon::Information);
}

void TFSistema::butTempClick()
{
    const QString temp = ctx_.folders.temp;
    // Deletes everything matching * in the temp folder, then lists the folder again instead of
    // relying on the call's outcome.
    Td::BorrarArchivos(temp, QStringLiteral("*"), false);
    // The cached ticket goes with its file.
    ctx_.ticket.token.clear();
    ctx_.ticket.sign.clear();
    // The ticket was already cleared, so it is dropped even when files remain. Hidden and system
    // files count as leftovers, but subfolders do not, since only QDir::Files is listed. Any
    // leftover is named and the success message is skipped.
    const QStringList quedan = QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (!quedan.isEmpty()) {
        ctx_.prompts->error(QStringLiteral("No se pudieron borrar estos archivos temporales: ") +
                            quedan.join(QStringLiteral(", ")));
        return;
    }
    ctx_.prompts->message(QStringLiteral("Información"),
                          QStringLiteral("Los archivos temporales han sido borrados con éxito"), Icon::Information);
}

void TFSistema::butAcercaClick(bool shift)
{
    const QString crlf = QStringLiteral("\r\n");
    // The first line ends with a lone carriage return, while later lines use crlf.
    QString texto = QStringLiteral("Tolvex 4 - Administrador de Cartas de Porte\rVersión ") + ctx_.version;
    if (!shift) {
        texto += crlf + ctx_.config.makerWebAddress();
    } else {
        const Folders &f = ctx_.folders;
        // With Shift, a fixed suffix follows the version. Then come the data folder, its short
        // form from Td::GetShortName, and the temp, aux and database folders, one per line.
        texto += QStringLiteral(" - 20210315") + crlf + ctx_.config.makerWebAddress() + crlf + crlf +
                 QStringLiteral("Appdata: ") + f.datos + crlf + QStringLiteral("short Appdata: ") +
                 Td::GetShortName(f.datos) + crlf + QStringLiteral("pathTEMP: ") + f.temp + crlf +
                 QStringLiteral("pathAUX: ") + f.cpaux + crlf + QStringLiteral("pathDB: ") + f.adodb + crlf;
    }
    ctx_.prompts->message(QStringLiteral("Acerca de Tolvex"), texto, Icon::Information);
}

} // namespace tolvex
