/*
 * Builds the main window: a hand-placed button row, holder and view filters, and a grid of
 * imported files. Handlers check that a holder is chosen and that a usable blank exists, then call
 * the matching callback in ventanas. After a window that may change counts, ActualizarArchivos
 * re-queries the grid and re-enables buttons. ctx_.nTitular is shared state: ActualizarArchivos
 * sets it from the holder list and the handlers read it. Nothing queries the database until
 * FormShow's Conectar succeeds, because conectado_ stays false until then.
 */
#include "shell/ui/tfmain.h"

#include "afip/tracache.h"
#include "base/ui/errorreport.h"
#include "store/td.h"
#include "system/actualizaciones.h"
#include "system/manual.h"
#include "system/ui/tfnuevotitular.h"
#include "tables/mainstore.h"
#include "tables/verificacuit.h"
#include "widgets/dbgrid.h"
#include "widgets/fillcombo.h"
#include "widgets/tcustomdbgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tolvex
{

namespace
{

// The first entry of both filter lists; as holder it means no holder, and ActualizarArchivos turns
// it into nTitular -1.
const QString kTodos = QStringLiteral("Todos");

// The object name lets other code find the widget with findChild, as the import does for
// cmbTitulares.
QPushButton *boton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// actualizarBotones reads ventanas, so it runs after conectarVentanas; it also needs the grid that
// construir creates.
TFMain::TFMain(AppContext &ctx, QWidget *parent) : QMainWindow(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("FMain"));
    construir();
    conectarVentanas(*this);
    actualizarBotones();
}

TFMain::~TFMain() = default;

void TFMain::construir()
{
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Top row: placed by hand (x = 8, 20 px apart; help and update buttons on the right edge).
    panelBotones = new QWidget(central);
    panelBotones->setObjectName(QStringLiteral("panBotones"));
    // With buttons 33 px high, ubicarBotones centres them at y = (45 - 33) / 2 = 6.
    panelBotones->setFixedHeight(45);
    // Resize and Show of the panel reach eventFilter, which places the buttons again.
    panelBotones->installEventFilter(this);
    butImportar = boton(panelBotones, "butImportar", QStringLiteral("Importar Cartas de Porte"));
    butEmitir = boton(panelBotones, "butEmitir", QStringLiteral("Emitir Carta de Porte"));
    butCorregir = boton(panelBotones, "butCorregir", QStringLiteral("Corregir Carta de Porte"));
    butReportes = boton(panelBotones, "butReportes", QStringLiteral("Reportes"));
    butAdm = boton(panelBotones, "butAdm", QStringLiteral("Administrador de CTG"));
    butCOT = boton(panelBotones, "butCOT", QStringLiteral("Solicitar COT"));
    butSistema = boton(panelBotones, "butSistema", QStringLiteral("Sistema"));
    butCPE = boton(panelBotones, "butCPE", QStringLiteral("Emitir CPE"));
    butCPEs = boton(panelBotones, "butCPEs", QStringLiteral("Cartas de Porte Electrónicas"));
    butHelp = boton(panelBotones, "butHelp", QStringLiteral("Abrir manual del usuario"));
    butHelp->setToolTip(QStringLiteral("Abrir manual del usuario"));
    butUpdate = boton(panelBotones, "butUpdate", QStringLiteral("! !"));
    butUpdate->setToolTip(QStringLiteral("Actualizaciones disponibles"));
    butUpdate->setStyleSheet(QStringLiteral("QPushButton { color: red; font-weight: bold; }"));
    // Shown only when the update check announces a different version.
    butUpdate->setVisible(false);

    popHelp = new QMenu(this);
    popHelp->setObjectName(QStringLiteral("popHelp"));
    // Each entry passes its own visible text to ventanas.ayuda, so that text is what the help
    // callback must recognise; with no callback the entry does nothing.
    auto addItem = [this](QMenu *m, const char *name, const QString &text) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        connectAction(a, &QAction::triggered, this, ctx_.prompts, [this, text] {
            if (ventanas.ayuda)
                ventanas.ayuda(text);
        });
    };
    addItem(popHelp, "Manualdelusuario1", QStringLiteral("Manual del usuario"));
    popHelp->addSeparator();
    addItem(popHelp, "N55Copiadeseguridad1", QStringLiteral("Sección 5.5 - Copia de seguridad"));
    addItem(popHelp, "popmnuHelp", QStringLiteral("Sección 6.0 - CTG: tramitación de certificados digitales"));
    // The later chapters, as the manual names them.
    for (const QString &e : entradasAyuda().mid(2))
        addItem(popHelp, "mnuSeccion", e);
    popUpdate = new QMenu(this);
    popUpdate->setObjectName(QStringLiteral("popUpdate"));
    mnuDescarga = popUpdate->addAction(QStringLiteral("Descargar actualización Tolvex"));
    mnuDescarga->setObjectName(QStringLiteral("mnuDescarga"));
    connectAction(mnuDescarga, &QAction::triggered, this, ctx_.prompts, &TFMain::mnuDescargaClick);
    popUpdate->addSeparator();
    mnuNovedades = popUpdate->addAction(QStringLiteral("Novedades de las ultimas versiones"));
    mnuNovedades->setObjectName(QStringLiteral("mnuNovedades"));
    connectAction(mnuNovedades, &QAction::triggered, this, ctx_.prompts, &TFMain::mnuNovedadesClick);
    // Started only by the update check; each tick swaps the update button between red and black.
    tmrBlink = new QTimer(this);
    tmrBlink->setObjectName(QStringLiteral("tmrBlink"));
    tmrBlink->setInterval(1000);
    connectAction(tmrBlink, &QTimer::timeout, this, ctx_.prompts, &TFMain::tmrBlinkTimer);
    v->addWidget(panelBotones);

    auto *titulo = new QLabel(QStringLiteral(" Archivos de Cartas de Porte"), central);
    titulo->setObjectName(QStringLiteral("lblArchivos"));
    titulo->setAutoFillBackground(true);
    titulo->setStyleSheet(
        QStringLiteral("QLabel { background: #3a6ea5; color: white; font-weight: bold; padding: 3px; }"));
    v->addWidget(titulo);

    auto *filtros = new QWidget(central);
    auto *h = new QHBoxLayout(filtros);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(6);
    auto *lblTitular = new QLabel(QStringLiteral("Titular"), filtros);
    cmbTitulares = new QComboBox(filtros);
    cmbTitulares->setObjectName(QStringLiteral("cmbTitulares"));
    cmbTitulares->setMinimumWidth(260);
    cmbTitulares->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblTitular->setBuddy(cmbTitulares);
    auto *lblVer = new QLabel(QStringLiteral("Ver archivos"), filtros);
    cmbVer = new QComboBox(filtros);
    cmbVer->setObjectName(QStringLiteral("cmbVer"));
    // The current text is passed as is to Td::archivosCP, and Conectar restores the saved choice
    // by matching this text.
    cmbVer->addItems({kTodos, QStringLiteral("Con CP disponibles"), QStringLiteral("Sin CP disponibles")});
    lblVer->setBuddy(cmbVer);
    butEliminar = boton(filtros, "butEliminar", QStringLiteral("Eliminar archivo"));
    butVer = boton(filtros, "butVer", QStringLiteral("Ver CP del archivo"));
    h->addWidget(lblTitular);
    h->addWidget(cmbTitulares);
    h->addSpacing(16);
    h->addWidget(lblVer);
    h->addWidget(cmbVer);
    h->addSpacing(16);
    h->addWidget(butEliminar);
    h->addWidget(butVer);
    h->addStretch(1);
    v->addWidget(filtros);

    dbgArchivos = new DbGrid(central);
    dbgArchivos->setObjectName(QStringLiteral("dbgArchivos"));
    dbgArchivos->setPrompts(ctx_.prompts);
    const QString band = QStringLiteral("Anuladas, Vencidas y Extraviadas");
    dbgArchivos->setColumns({
        {QStringLiteral("TitularNombre"), QStringLiteral("Titular"), 219, true, {}},
        {QStringLiteral("ArchivoCPNombre"), QStringLiteral("Archivo"), 200, true, {}},
        {QStringLiteral("ArchivoCPFecha"), QStringLiteral("Fecha de importación"), 120, true, {}},
        {QStringLiteral("CantidadCP"), QStringLiteral("Cantidad de CP"), 84, true, {}},
        {QStringLiteral("CBDesde"), QStringLiteral("Desde"), 100, true, {}},
        {QStringLiteral("CBHasta"), QStringLiteral("Hasta"), 100, true, {}},
        {QStringLiteral("Vencimiento"), QStringLiteral("Vencimiento"), 70, true, {}},
        {QStringLiteral("Emitidas"), QStringLiteral("Emitidas"), 84, true, {}},
        {QStringLiteral("DisponiblesAnuladas"), QStringLiteral("No emitidas"), 90, true, band},
        {QStringLiteral("EmitidasAnuladas"), QStringLiteral("Emitidas"), 90, true, band},
        {QStringLiteral("Disponibles"), QStringLiteral("Disponibles"), 84, true, {}},
    });
    dbgArchivos->setCalculatedFields(Td::columnasCalculadasArchivos());
    dbgArchivos->setKeyField(QStringLiteral("ArchivoCPID"));
    // Rows with Disponibles above zero are blue, e.g. 3 gives blue and 0 the default colour; with
    // no such column every row keeps the default.
    dbgArchivos->setRowColor([](const Rows &rows, int r) {
        const int c = rows.column(QStringLiteral("Disponibles"));
        return c >= 0 && rows.rows[r].value(c).toLongLong() > 0 ? QColor(Qt::blue) : QColor();
    });
    v->addWidget(dbgArchivos, 1);
    setCentralWidget(central);

    stStatus = new QStatusBar(this);
    stStatus->setObjectName(QStringLiteral("stStatus"));
    setStatusBar(stStatus);

    Prompts *const &p = ctx_.prompts;
    connectAction(butImportar, &QPushButton::clicked, this, p, &TFMain::butImportarClick);
    connectAction(butEmitir, &QPushButton::clicked, this, p, &TFMain::butEmitirClick);
    connectAction(butCorregir, &QPushButton::clicked, this, p, &TFMain::butCorregirClick);
    connectAction(butReportes, &QPushButton::clicked, this, p, &TFMain::butReportesClick);
    connectAction(butAdm, &QPushButton::clicked, this, p, &TFMain::butAdmClick);
    connectAction(butCOT, &QPushButton::clicked, this, p, &TFMain::butCOTClick);
    connectAction(butCPE, &QPushButton::clicked, this, p, [this] {
        if (ventanas.cpe)
            ventanas.cpe();
    });
    connectAction(butCPEs, &QPushButton::clicked, this, p, [this] {
        if (ventanas.cpes)
            ventanas.cpes();
    });
    // Ctrl held at the click opens the program and temp folders instead of the Sistema window.
    connectAction(butSistema, &QPushButton::clicked, this, p,
                  [this] { butSistemaClick(QApplication::keyboardModifiers() & Qt::ControlModifier); });
    connectAction(butEliminar, &QPushButton::clicked, this, p, &TFMain::butEliminarClick);
    connectAction(butVer, &QPushButton::clicked, this, p, &TFMain::CreaVerCP);
    connectAction(dbgArchivos, &QAbstractItemView::doubleClicked, this, p, &TFMain::CreaVerCP);
    connectAction(dbgArchivos, &DbGrid::layoutRequested, this, p, [this] { MostrarDisenoGrilla(dbgArchivos, ctx_); });
    connectAction(butHelp, &QPushButton::clicked, this, p, [this] { popHelp->popup(QCursor::pos()); });
    connectAction(butUpdate, &QPushButton::clicked, this, p, [this] { popUpdate->popup(QCursor::pos()); });
    // A change of either filter re-queries the grid and saves the filters; Conectar and
    // ActualizaTitulares block these signals while they refill, so each refill queries only once.
    connectAction(cmbTitulares, &QComboBox::currentIndexChanged, this, p, &TFMain::ActualizarArchivos);
    connectAction(cmbVer, &QComboBox::currentIndexChanged, this, p, &TFMain::ActualizarArchivos);
}

// A window button is enabled only when its callback is set; Corregir needs both the editor and the
// picker, while Eliminar and Ver need at least one row in the grid.
void TFMain::actualizarBotones()
{
    const bool filas = dbgArchivos->rowCount() > 0;
    butImportar->setEnabled(bool(ventanas.importar));
    butEmitir->setEnabled(bool(ventanas.editor));
    butCorregir->setEnabled(ventanas.editor && ventanas.seleccionarCP);
    butReportes->setEnabled(bool(ventanas.reportes));
    butAdm->setEnabled(bool(ventanas.adminCTG));
    butCOT->setEnabled(bool(ventanas.cot));
    butSistema->setEnabled(bool(ventanas.sistema));
    butHelp->setEnabled(bool(ventanas.ayuda));
    butEliminar->setEnabled(filas);
    butVer->setEnabled(filas && ventanas.verCP);
    butCPE->setEnabled(bool(ventanas.cpe));
    butCPEs->setEnabled(bool(ventanas.cpes));
}

// Left buttons run from x = 8, each at least 90 px wide with a 20 px gap. A sizeHint of 120 gives
// width 136, so the next one starts at 8 + 136 + 20 = 164. A sizeHint of 60 gives 90.
void TFMain::ubicarBotones()
{
    int x = 8;
    const int h = 33, y = (panelBotones->height() - h) / 2;
    for (QPushButton *b :
         {butImportar, butEmitir, butCorregir, butReportes, butAdm, butCOT, butCPE, butCPEs, butSistema}) {
        const int w = std::max(b->sizeHint().width() + 16, 90);
        b->setGeometry(x, y, w, h);
        x += w + 20;
    }
    // The right-anchored buttons never cover the row: the window is at least that wide.
    const int needed = x + butHelp->sizeHint().width() + 16 + 8 + std::max(butUpdate->sizeHint().width(), 40) + 8;
    if (panelBotones->minimumWidth() != needed)
        panelBotones->setMinimumWidth(needed);
    // The update button sits 8 px from the right edge and help 8 px left of it; the hidden update
    // button still keeps at least 40 px of room.
    const int right = panelBotones->width() - 8;
    const int wu = std::max(butUpdate->sizeHint().width(), 40);
    butUpdate->setGeometry(right - wu, y, wu, h);
    const int wh = butHelp->sizeHint().width() + 16;
    butHelp->setGeometry(right - wu - 8 - wh, y, wh, h);
}

// Only Resize and Show of the button panel are handled here; every event still goes on to
// QMainWindow.
bool TFMain::eventFilter(QObject *o, QEvent *e)
{
    if (o == panelBotones && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        ubicarBotones();
    return QMainWindow::eventFilter(o, e);
}

// Buttons are placed and the saved grid layout loaded before Conectar fills the grid. LeerTRA then
// runs even with no holder chosen, with an empty serial.
bool TFMain::FormShow()
{
    ubicarBotones();
    butCOT->setVisible(true);
    CargarDisenoGrilla(dbgArchivos, ctx_);
    setWindowTitle(QStringLiteral("Tolvex ADO - Administrador de Cartas de Porte v.") + ctx_.version +
                   QStringLiteral(" - ") + ctx_.config.makerWebAddress());
    if (!Conectar())
        return false;
    LeerTRA();
    return true;
}

bool TFMain::Conectar()
{
    QDir().mkpath(ctx_.folders.temp);
    conectado_ = false;
    if (!ctx_.td->ConectarBase()) {
        close();
        return false;
    }
    conectado_ = true;
    MainStore st(ctx_.td->db());
    if (!st.hayTitulares())
        TFNuevoTitular::Registrar(this, ctx_);
    ActualizaTitulares();
    {
        const QSignalBlocker block(cmbVer);
        const int i = cmbVer->findText(st.estadoVer(), Qt::MatchFixedString);
        cmbVer->setCurrentIndex(i >= 0 ? i : 0);
    }
    ActualizarArchivos();
    return true;
}

void TFMain::ActualizaTitulares()
{
    MainStore st(ctx_.td->db());
    const QSignalBlocker block(cmbTitulares);
    cmbTitulares->clear();
    cmbTitulares->addItem(kTodos);
    cmbTitulares->addItems(st.nombresTitulares());
    const int i = cmbTitulares->findText(st.estadoTitular(), Qt::MatchFixedString);
    // The saved holder, else the first holder (with no holder only "Todos" is there).
    cmbTitulares->setCurrentIndex(i >= 0 ? i : std::min(1, cmbTitulares->count() - 1));
    // The drop-down shows up to 20 entries before scrolling.
    cmbTitulares->setMaxVisibleItems(std::min(20, cmbTitulares->count()));
}

void TFMain::ActualizarArchivos()
{
    if (!conectado_)
        return;
    Td &td = *ctx_.td;
    const QString titular = cmbTitulares->currentText(), ver = cmbVer->currentText();
    dbgArchivos->requery(td.archivosCP(titular, ver));
    actualizarBotones();
    MainStore st(td.db());
    st.guardarFiltros(titular, ver);
    ctx_.nTitular = titular == kTodos || titular.isEmpty() ? -1 : st.titularIdPorNombre(titular);
    if (ctx_.nTitular != -1)
        LeerTRA();
}

void TFMain::LeerTRA()
{
    // No holder means an empty serial.
    const QString serial = ctx_.nTitular == -1 ? QString() : MainStore(ctx_.td->db()).titularSerial(ctx_.nTitular);
    tolvex::LeerTRA(ctx_, serial);
}

void TFMain::CargaCombo(QComboBox *cmb, Db &db, const QString &sNombre, const QString &sql, const Params &params)
{
    fillCombo(cmb, db, sNombre, sql, params);
}

// Falls back to the home folder when the platform reports no documents location.
QString TFMain::GetMyDocuments()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

bool TFMain::TitularDoble(Db &db, qint64 titularId) { return MainStore(db).titularDoble(titularId); }
bool TFMain::Titularlargo(Db &db, qint64 titularId) { return MainStore(db).titularLargo(titularId); }
bool TFMain::VerificaCUIT(Prompts &prompts, const QString &cuit) { return tolvex::VerificaCUIT(prompts, cuit); }

FileDialog TFMain::openCP()
{
    FileDialog d;
    d.title = QStringLiteral("Seleccione el archivo de Cartas de Porte");
    d.filter = QStringLiteral("Archivos de Cartas de Porte (*.pdf)|*.pdf");
    d.defaultExt = QStringLiteral("pdf");
    // The import's file dialog starts in the documents folder.
    d.directory = GetMyDocuments();
    return d;
}

void TFMain::setStatus(const QString &text) { stStatus->showMessage(text); }

// True means the caller must stop: no holder is chosen, the message has been shown, and focus is
// on the holder list. The list opens only while the window is visible.
bool TFMain::sinTitular(const QString &mensaje)
{
    if (ctx_.nTitular != -1)
        return false;
    ctx_.prompts->info(mensaje);
    cmbTitulares->setFocus();
    if (isVisible())
        cmbTitulares->showPopup();
    return true;
}

void TFMain::butImportarClick()
{
    if (ventanas.importar)
        ventanas.importar();
}

// A cpidCorreccion of 0 or more means correction and sets the correcting caption and label; -1
// issues and leaves them empty. The campaign is proposed from today's date. The grid is re-queried
// even when no editor is connected.
void TFMain::abrirEditorEnBlanco(qint64 cpxArchivoId, qint64 archivoCPId, const QString &modelo, const QString &nombre,
                                 qint64 cpidCorreccion)
{
    EditorRequest req;
    req.cpxArchivoId = cpxArchivoId;
    req.archivoCPId = archivoCPId;
    req.modelo = modelo;
    req.archivoNombre = nombre;
    req.cosecha = MainStore::cosechaPropuesta(QDate::currentDate());
    req.cpidCorreccion = cpidCorreccion;
    if (cpidCorreccion >= 0) {
        req.caption = QStringLiteral("Corregir Carta de Porte");
        req.tituloLabel = QStringLiteral("Corrección de Carta de Porte");
    }
    if (ventanas.editor)
        ventanas.editor(req);
    // The editor may have used a blank: the counts change.
    ActualizarArchivos();
}

static const QString kVersionAnterior = QStringLiteral("La carta de porte seleccionada corresponde a una versión "
                                                       "anterior de Tolvex, no se puede emitir con este programa. "
                                                       "Para usarla deberá volver a importar el PDF correspondiente.");

void TFMain::butEmitirClick()
{
    if (sinTitular(QStringLiteral("Por favor, seleccione el titular de la carta de porte a emitir")))
        return;
    const int src = dbgArchivos->currentSourceRow();
    const qint64 cantidad = dbgArchivos->currentValue(QStringLiteral("CantidadCP")).toLongLong();
    const qint64 emitidas = dbgArchivos->currentValue(QStringLiteral("Emitidas")).toLongLong();
    // No current row, or a file whose count equals its issued count (e.g. 25 and 25), has nothing
    // left to issue.
    if (src < 0 || cantidad == emitidas) {
        ctx_.prompts->info(QStringLiteral("El archivo seleccionado no dispone más Cartas de Porte para emitir."));
        return;
    }
    const qint64 archivoId = dbgArchivos->currentId().toLongLong();
    // The file's first available blank is used. A blank without a stored image comes from an older
    // import and cannot be edited.
    const auto blanco = MainStore(ctx_.td->db()).primerBlancoDisponible(archivoId);
    if (!blanco || !blanco->tieneImagen) {
        ctx_.prompts->warning(kVersionAnterior);
        return;
    }
    abrirEditorEnBlanco(blanco->id, archivoId, dbgArchivos->currentValue(QStringLiteral("ArchivoCPModelo")).toString(),
                        dbgArchivos->currentValue(QStringLiteral("ArchivoCPNombre")).toString(), -1);
}

// The picker is preset with the current holder. The blank is found from the chosen waybill's
// CPArchivoID, and its own file, model and name are passed, not the grid row's. The waybill's id
// marks the editor as a correction.
void TFMain::butCorregirClick()
{
    if (sinTitular(QStringLiteral("Por favor, seleccione el titular de la carta de porte a corregir")))
        return;
    if (!ventanas.seleccionarCP)
        return;
    const auto elegida = ventanas.seleccionarCP(
        {QStringLiteral("Seleccione la carta de porte a corregir"), cmbTitulares->currentText()});
    if (!elegida)
        return;
    const auto blanco = MainStore(ctx_.td->db()).blanco(elegida->cpArchivoId);
    if (!blanco || !blanco->tieneImagen) {
        ctx_.prompts->warning(kVersionAnterior);
        return;
    }
    abrirEditorEnBlanco(blanco->id, blanco->archivoCPId, blanco->modelo, blanco->archivoNombre, elegida->cpId);
}

// Unlike sinTitular, this only focuses the holder list without opening it.
void TFMain::butReportesClick()
{
    if (ctx_.nTitular == -1) {
        ctx_.prompts->info(QStringLiteral("Por favor, seleccione un titular registrado para acceder a los Reportes."));
        cmbTitulares->setFocus();
        return;
    }
    if (ventanas.reportes)
        ventanas.reportes();
}

void TFMain::butAdmClick()
{
    MainStore st(ctx_.td->db());
    // The holder is taken from the saved filter state, which ActualizarArchivos writes from the
    // list's current text.
    if (st.firmaDigitalPorNombre(st.estadoTitular()).isEmpty()) {
        ctx_.prompts->error(
            QStringLiteral("No es posible utilizar el Administrador de CTG sin los certificados digitales "
                           "correspondientes.\r\nConsulte el manual de usuario para conocer la forma de "
                           "generarlos.\r\nProceso cancelado."));
        return;
    }
    if (ventanas.adminCTG)
        ventanas.adminCTG();
}

// The same choice and blank check as Corregir. It returns silently when either the COT window or
// the picker is not connected, and passes only the waybill's id.
void TFMain::butCOTClick()
{
    if (sinTitular(QStringLiteral("Por favor, seleccione el titular de la carta de porte a solicitar COT")))
        return;
    if (!ventanas.cot || !ventanas.seleccionarCP)
        return;
    const auto elegida = ventanas.seleccionarCP(
        {QStringLiteral("Seleccione la carta de porte a solicitar COT"), cmbTitulares->currentText()});
    if (!elegida)
        return;
    const auto blanco = MainStore(ctx_.td->db()).blanco(elegida->cpArchivoId);
    if (!blanco || !blanco->tieneImagen) {
        ctx_.prompts->warning(QStringLiteral("La carta de porte seleccionada corresponde a una versión anterior de "
                                             "Tolvex. Para usarla deberá volver a importar el PDF correspondiente."));
        return;
    }
    ventanas.cot(elegida->cpId);
}

void TFMain::butSistemaClick(bool ctrl)
{
    if (ctrl) {
        ctx_.prompts->openWithSystem(ctx_.folders.programa);
        ctx_.prompts->openWithSystem(ctx_.folders.temp);
        return;
    }
    if (ventanas.sistema)
        ventanas.sistema();
}

void TFMain::butEliminarClick()
{
    // With no rows or no current row there is nothing to delete, and no message is shown.
    if (dbgArchivos->rowCount() == 0 || dbgArchivos->currentSourceRow() < 0)
        return;
    if (!ctx_.prompts->askYesNo(QStringLiteral("Atención"),
                                QStringLiteral("¿Confirma la eliminación del registro? Se eliminarán todos los datos "
                                               "relacionados, esta operación no se puede deshacer."),
                                Icon::Warning))
        return;
    // The busy cursor lasts until the end of the method, through the deletion and the re-query.
    BusyCursor busy(*ctx_.prompts);
    MainStore(ctx_.td->db())
        .eliminarArchivo(dbgArchivos->currentId().toLongLong(), ctx_.folders.programa + QStringLiteral("CPAUX/"));
    ActualizarArchivos();
}

// Shows a message when there is no current file. After the file's window returns, the grid is
// re-queried because counts may have changed.
void TFMain::CreaVerCP()
{
    if (dbgArchivos->rowCount() == 0 || dbgArchivos->currentSourceRow() < 0) {
        ctx_.prompts->info(
            QStringLiteral("No hay archivo de cartas de porte para el Titular y opción Ver archivos seleccionados."));
        return;
    }
    if (!ventanas.verCP)
        return;
    ventanas.verCP(dbgArchivos->currentId().toLongLong());
    ActualizarArchivos();
}

void TFMain::ComprobarActualizaciones()
{
    // The checker is parented to the window and deletes itself on finalizado, so each call starts
    // a separate check.
    auto *c = new ComprobadorActualizaciones(ctx_.config.updateUrl(), ctx_.version, this);
    c->setObjectName(QStringLiteral("comprobadorActualizaciones"));
    connectAction(
        c, &ComprobadorActualizaciones::versionDistinta, this, ctx_.prompts, [this](const QString &anunciada) {
            mnuDescarga->setText(QStringLiteral("Descargar actualización Tolvex (") + anunciada + QLatin1Char(')'));
            butUpdate->setVisible(true);
            // The update button now shows, so the right edge is laid out again.
            ubicarBotones();
            tmrBlink->start();
        });
    connectAction(c, &ComprobadorActualizaciones::novedades, this, ctx_.prompts,
                  [this](const QString &texto, bool disponibles) {
                      novedades_ = texto;
                      // The Novedades entry is enabled only when the check reports notes
                      // available.
                      mnuNovedades->setEnabled(disponibles);
                  });
    connect(c, &ComprobadorActualizaciones::finalizado, c, &QObject::deleteLater);
    c->iniciar();
}

void TFMain::tmrBlinkTimer()
{
    // parpadeoRojo_ starts true to match the red style set in construir, so the first tick turns
    // the button black.
    parpadeoRojo_ = !parpadeoRojo_;
    butUpdate->setStyleSheet(parpadeoRojo_ ? QStringLiteral("QPushButton { color: red; font-weight: bold; }")
                                           : QStringLiteral("QPushButton { color: black; font-weight: bold; }"));
}

void TFMain::mnuDescargaClick() { ctx_.prompts->openWithSystem(ctx_.config.downloadPage()); }

void TFMain::mnuNovedadesClick()
{
    // Shows the notes text kept from the update check; it is empty until that answer arrives.
    ctx_.prompts->message(QStringLiteral("Tolvex 4 Administrador de Cartas de Porte"), novedades_, Icon::None);
}

} // namespace tolvex
