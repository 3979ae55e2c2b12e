// Writes a PNG picture of every window and dialog a clerk meets, on a demo data folder made here,
// for the user manual (built with them), README and a look at the windows without the agency's
// files. With --verificar it also fails when a control's text is cut or a control lies outside
// its window, naming each one.
//   tolvex_screens <output folder> [--verificar]
// It runs on Qt's offscreen platform with a 1366x768 screen of its own; ventanas.txt in the
// output folder lists the pictures written, one "file<TAB>window title" a line.
#include "afip/titularesstore.h"
#include "afip/ui/tfcertificadosdigitales.h"
#include "afip/ui/tfeditaradicionalestitulares.h"
#include "afip/ui/tftablatitulares.h"
#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "base/ui/aspecto.h"
#include "base/ui/qtprompts.h"
#include "cot/ui/tfnuevocot.h"
#include "cpe/cpegestion.h"
#include "cpe/ui/tfcambiocpe.h"
#include "cpe/ui/tfcatalogocpe.h"
#include "cpe/ui/tfcpe.h"
#include "cpe/ui/tfcpes.h"
#include "ctg/ui/tfadminctg.h"
#include "shell/ui/tfmain.h"
#include "store/td.h"
#include "system/ui/tfnuevotitular.h"
#include "system/ui/tfsistema.h"
#include "tables/tablareferencia.h"
#include "tables/ui/tfcartasdeporte.h"
#include "tables/ui/tffiltro.h"
#include "tables/ui/tfreportes.h"
#include "tables/ui/tftabla.h"
#include "tables/ui/tfvercp.h"
#include "waybill/editorcp.h"
#include "waybill/ui/tfhorassalida.h"
#include "waybill/ui/tfnuevacp.h"
#include "waybill/ui/tfnuevacpnueva.h"
#include "waybill/ui/tfrepfacd.h"
#include "waybill/ui/tftipocp.h"
#include "waybill/ui/tfturnostop.h"
#include "widgets/dbgrid.h"
#include "widgets/tcustomdbgrid.h"
#include "widgets/tfagregadireccion.h"
#include "widgets/tfagregaitem.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace tolvex;

namespace
{

// Fills the freshly created demo base in one transaction: three holders, grains, one party of each
// kind and five files of blank forms, some issued as waybills. Later queries in main rely on these
// rows, such as holder 1 and the form models.
void datosDemo(Db &db)
{
    Transaction tx(db);
    const QStringList titulares = {QStringLiteral("Establecimiento La Tranquera S.A."),
                                   QStringLiteral("Agropecuaria Don Ñato S.R.L."),
                                   QStringLiteral("Cooperativa Agrícola Los Álamos Ltda.")};
    const QStringList cuits = {QStringLiteral("20-12345678-6"), QStringLiteral("30-70707070-3"),
                               QStringLiteral("33-50000000-9")};
    QList<qint64> ids;
    for (int i = 0; i < titulares.size(); ++i) {
        // The serial is the CUIT with its dashes removed.
        QString serial = cuits[i];
        serial.remove(QLatin1Char('-'));
        // Only the third holder gets TitularDobleAltura set.
        db.exec(QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT, TitularSerial, TitularDobleAltura) "
                               "VALUES (?,?,?,?)"),
                {titulares[i], cuits[i], serial, i == 2 ? 1 : 0});
        ids << db.lastInsertId();
    }
    db.exec(QStringLiteral("INSERT INTO Granos (GranoNombre) VALUES ('Soja'), ('Maíz'), ('Trigo pan')"));
    // The locality is looked up, not inserted, so it must already be in the base as created; every
    // place below uses it.
    const qint64 localidad =
        db.scalar(QStringLiteral("SELECT LocalidadID FROM Localidades WHERE LocalidadNombre='PERGAMINO' LIMIT 1"))
            .toLongLong();
    db.exec(QStringLiteral("INSERT INTO Procedencias (ProcedenciaDireccion, ProcedenciaLocalidadID) VALUES (?,?)"),
            {QStringLiteral("Campo La Loma, ruta 8 km 220"), localidad});
    const qint64 procedencia = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO LugaresDestino (LugarDestinoNombre, LugarDestinoLocalidadID) VALUES (?,?)"),
            {QStringLiteral("Terminal Puerto San Martín"), localidad});
    const qint64 lugar = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO Destinatarios (DestinatarioNombre, DestinatarioCUIT) VALUES (?,?)"),
            {QStringLiteral("Exportadora del Paraná S.A."), QStringLiteral("30-50000001-7")});
    const qint64 destinatario = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO Destinos (DestinoNombre, DestinoCUIT) VALUES (?,?)"),
            {QStringLiteral("Exportadora del Paraná S.A."), QStringLiteral("30-50000001-7")});
    const qint64 destino = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO Transportistas (TransportistaNombre, TransportistaCUIT) VALUES (?,?)"),
            {QStringLiteral("Transportes El Ombú S.R.L."), QStringLiteral("30-71111111-1")});
    const qint64 transportista = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO Choferes (ChoferNombre, ChoferCUIT, ChoferCamion, ChoferAcoplado) VALUES "
                           "(?,?,?,?)"),
            {QStringLiteral("Juan Pérez"), QStringLiteral("20-22222222-3"), QStringLiteral("AB123CD"),
             QStringLiteral("AC456EF")});
    const qint64 chofer = db.lastInsertId();
    // A file of blank forms: the holder (an index into ids), its name and load time, how many
    // blanks, how many of them are issued, and how many of the rest get estado 0.
    struct Lote {
        int titular;
        const char *nombre;
        const char *fecha;
        int blancos, emitidas, anuladas;
    };
    const Lote lotes[] = {
        {0, "CPE_20123456786_20240105.pdf", "2024-01-05 10:12:00", 25, 25, 0},
        {0, "CPE_20123456786_20240402.pdf", "2024-04-02 09:30:41", 50, 12, 2},
        {1, "CPE_30707070703_20240220.pdf", "2024-02-20 16:45:03", 20, 3, 1},
        {1, "CPE_30707070703_20231110.pdf", "2023-11-10 11:05:27", 10, 8, 2},
        {2, "CPE_33500000009_20240501.pdf", "2024-05-01 08:00:00", 30, 0, 0},
    };
    // Form numbers run on across all files: the first blank gets 10120001, stored as
    // "000010120001" with CEE "70000010120001".
    qint64 numero = 10120000;
    for (const Lote &l : lotes) {
        // The second holder's files use model "200901", all others "201707"; main picks the files
        // for its two editors by this column.
        db.exec(QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, "
                               "ArchivoCPModelo) VALUES (?,?,?,?)"),
                {QString::fromLatin1(l.nombre), QString::fromLatin1(l.fecha), ids[l.titular],
                 l.titular == 1 ? QStringLiteral("200901") : QStringLiteral("201707")});
        const qint64 arch = db.lastInsertId();
        for (int b = 0; b < l.blancos; ++b) {
            // For the 50-blank file: blanks 0 to 11 are issued, 12 and 13 get estado 0, 14 to 49
            // stay unprocessed with estado -1; issued ones also carry estado -1.
            const bool emitida = b < l.emitidas;
            const int estado = !emitida && b < l.emitidas + l.anuladas ? 0 : -1;
            db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoProcesada, "
                                   "CPxArchivoEstado, CPxArchivoCP, "
                                   "CPxArchivoCEE, CPxArchivoVENC, CPxArchivoImgCP) VALUES (?,?,?,?,?,?,?)"),
                    {arch, emitida ? 1 : 0, estado, QStringLiteral("%1").arg(++numero, 12, 10, QLatin1Char('0')),
                     QStringLiteral("7%1").arg(numero, 13, 10, QLatin1Char('0')), QStringLiteral("2025-06-30"),
                     QByteArray("img")});
            // db.lastInsertId() is read while the arguments are built, before this insert runs, so
            // CPArchivoID is the CPxArchivo row just inserted.
            if (emitida)
                db.exec(QStringLiteral("INSERT INTO CP (CPNumero, CPArchivoID, CPFechaCarga, CPTitularID, CPCosecha, "
                                       "CPGranoID, CPTipoID, CPKgEstimado, CPProcedenciaID, CPLugarDestinoID, "
                                       "CPDestinatarioID, CPDestinoID, CPTransportistaID, CPChoferID, CPBruto, "
                                       "CPTara, CPNeto, CPKm, CPCamionID, CPAcopladoID, CPCalidad) "
                                       "VALUES (?,?,?,?,?,1,1,30000,?,?,?,?,?,?,45000,15000,30000,230,?,?,1)"),
                        {QString::number(numero), db.lastInsertId(), QString::fromLatin1(l.fecha).left(10),
                         ids[l.titular], QStringLiteral("2023/2024"), procedencia, lugar, destinatario, destino,
                         transportista, chofer, QStringLiteral("AB123CD"), QStringLiteral("AC456EF")});
        }
    }
    tx.commit();
}

// Electronic waybills of the first holder in the states a clerk sees most.
void cpesDemo(Db &db)
{
    Transaction tx(db);
    // Takes the lowest id of each party table, so it must run after datosDemo; main calls it only
    // just before the electronic waybill list.
    const qint64 procedencia = db.scalar(QStringLiteral("SELECT MIN(ProcedenciaID) FROM Procedencias")).toLongLong();
    const qint64 lugar = db.scalar(QStringLiteral("SELECT MIN(LugarDestinoID) FROM LugaresDestino")).toLongLong();
    const qint64 destinatario = db.scalar(QStringLiteral("SELECT MIN(DestinatarioID) FROM Destinatarios")).toLongLong();
    const qint64 destino = db.scalar(QStringLiteral("SELECT MIN(DestinoID) FROM Destinos")).toLongLong();
    const qint64 transportista =
        db.scalar(QStringLiteral("SELECT MIN(TransportistaID) FROM Transportistas")).toLongLong();
    const qint64 chofer = db.scalar(QStringLiteral("SELECT MIN(ChoferID) FROM Choferes")).toLongLong();
    // Holder 1 is the first holder datosDemo inserted.
    const QList<qint64> ids{1};
    const qint64 soja =
        db.scalar(QStringLiteral("SELECT MIN(GranoID) FROM Granos WHERE GranoNombre='Soja'")).toLongLong();
    // One CPE per state, seven in all; main later selects a CPE by state and relies on each state
    // having exactly one.
    const char *estados[] = {"AC", "CF", "DD", "CN", "AN", "RE", "CO"};
    // orden runs 41 to 47; the CTG is "101000" plus orden*37 in five digits, so 41 gives
    // "10100001517".
    int orden = 40;
    for (const char *e : estados) {
        db.exec(QStringLiteral("INSERT INTO CPE (CPETitularID, CPETipo, CPESucursal, CPENroOrden, CPECTG, CPEEstado, "
                               "CPEFechaEmision, CPEFechaInicioEstado, CPEFechaVencimiento, CPEFechaPartida, "
                               "CPEGranoID, CPECosecha, CPEProcedenciaID, CPEDestinatarioID, CPEDestinoID, "
                               "CPELugarDestinoID, CPELugarDestinoPlanta, CPETransportistaID, CPEChoferID, CPEBruto, "
                               "CPETara, CPECamion, CPEAcoplado, CPEKm) "
                               "VALUES (?,74,1,?,?,?,?,?,?,?,?,'2023/2024',?,?,?,?,12345,?,?,45000,15000,'AB123CD',"
                               "'AC456EF',230)"),
                {ids[0], ++orden, QStringLiteral("101000%1").arg(orden * 37, 5, 10, QLatin1Char('0')),
                 QString::fromLatin1(e), QStringLiteral("2024-05-%1 08:15:00").arg(orden - 30),
                 QStringLiteral("2024-05-%1 09:00:00").arg(orden - 30),
                 QStringLiteral("2024-05-%1 20:15:00").arg(orden - 30),
                 QStringLiteral("2024-05-%1 08:00:00").arg(orden - 30), soja, procedencia, destinatario, destino, lugar,
                 transportista, chofer});
    }
    tx.commit();
}

// Strips mnemonic markers as a label shows them: "&Guardar && salir" becomes "Guardar & salir".
// "&&" is parked as \x01 so the single '&' removal leaves it alone.
QString sinMnemonico(QString t)
{
    t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// Names a control for a report: its object name, or the class name when the name is empty or one
// of Qt's "qt_" internal names, followed by the quoted text of a label, button or group box.
QString nombre(const QWidget *w)
{
    QString n = w->objectName();
    if (n.isEmpty() || n.startsWith(QLatin1String("qt_")))
        n = QString::fromLatin1(w->metaObject()->className());
    if (auto *l = qobject_cast<const QLabel *>(w))
        n += QStringLiteral(" \"") + l->text() + QLatin1Char('"');
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        n += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    else if (auto *g = qobject_cast<const QGroupBox *>(w))
        n += QStringLiteral(" \"") + g->title() + QLatin1Char('"');
    return n;
}

// Controls that belong to another control (a list's editor, a grid's cells, a number box's arrows)
// or sit in a scrolled area: those are laid out and clipped by their owner.
bool interno(const QWidget *w, const QWidget *ventana)
{
    // The walk starts at the parent and stops at the window, so neither the control itself nor
    // anything above the window counts.
    for (const QWidget *p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QTabBar *>(p))
            return true;
    return false;
}

// The width and height a text needs in a font, line by line.
QSize medida(const QFont &f, const QString &texto)
{
    // Lines are measured unwrapped; the height is line count times font height, so "A\nB" in a 16
    // px font needs 32 px.
    const QFontMetrics fm(f);
    int ancho = 0;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (const QString &l : lineas)
        ancho = std::max(ancho, fm.horizontalAdvance(l));
    return {ancho, int(lineas.size()) * fm.height()};
}

// What a clerk would see cut on a window: its title, a label's or a button's text, a group's title,
// a control outside the window or outside the control that holds it.
QStringList revisar(QWidget *ventana)
{
    QStringList p;
    // The window must be at least as wide as anchoTitulo reports for its title.
    if (ventana->width() < anchoTitulo(ventana))
        p << QStringLiteral("título \"%1\" cortado (%2 de %3 px)")
                 .arg(ventana->windowTitle())
                 .arg(ventana->width())
                 .arg(anchoTitulo(ventana));
    const QRect marco = ventana->rect();
    const QList<QWidget *> hijos = ventana->findChildren<QWidget *>();
    for (QWidget *c : hijos) {
        // Separate windows, hidden controls and controls held by a scroll area, list, number box
        // or tab bar are skipped.
        if (c->isWindow() || !c->isVisibleTo(ventana) || interno(c, ventana))
            continue;
        // The control's rectangle in window coordinates, checked against the window first and then
        // against its own parent; only the first problem found per control is reported.
        const QRect r(c->mapTo(ventana, QPoint(0, 0)), c->size());
        if (!marco.contains(r)) {
            p << nombre(c) + QStringLiteral(" fuera de la ventana");
            continue;
        }
        QWidget *padre = c->parentWidget();
        // geometry is in the parent's coordinates, so it compares directly with the parent's rect.
        if (padre != ventana && !padre->rect().contains(c->geometry())) {
            p << nombre(c) + QStringLiteral(" fuera de ") + nombre(padre);
            continue;
        }
        QSize falta;
        QRect lugar = c->contentsRect();
        // Exact QLabel only: a subclass matches none of the branches below and is skipped.
        if (c->metaObject() == &QLabel::staticMetaObject) {
            auto *l = static_cast<QLabel *>(c);
            // Word-wrapped labels can reflow, so they are not checked; empty ones have nothing to
            // cut.
            if (l->wordWrap() || l->text().isEmpty())
                continue;
            QString t = l->text();
            // Rich text is measured as its plain text; a plain label shows '&' as a mnemonic only
            // when it has a buddy, so markers are stripped only then.
            if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t)))
                t = QTextDocumentFragment::fromHtml(t).toPlainText();
            else if (l->buddy())
                t = sinMnemonico(t);
            // The label's margin is taken off every side of its room.
            lugar.adjust(l->margin(), l->margin(), -l->margin(), -l->margin());
            falta = medida(l->font(), t);
        } else if (auto *b = qobject_cast<QAbstractButton *>(c)) {
            if (b->text().isEmpty())
                continue;
            falta = medida(b->font(), sinMnemonico(b->text()));
            const QStyle *s = b->style();
            // Buttons add their decoration to the text width: indicator plus spacing for check and
            // radio boxes, 6 px plus icon and 4 px for push buttons; any other button kind is not
            // checked.
            if (qobject_cast<QCheckBox *>(b))
                falta.rwidth() += s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                                  s->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            else if (qobject_cast<QRadioButton *>(b))
                falta.rwidth() += s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                                  s->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            else if (qobject_cast<QPushButton *>(b))
                falta.rwidth() += 6 + (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
            else
                continue;
        } else if (auto *g = qobject_cast<QGroupBox *>(c)) {
            if (g->title().isEmpty())
                continue;
            falta = medida(g->font(), sinMnemonico(g->title()));
            // Group boxes are checked for title width only, with 16 px allowed for the frame and
            // 20 more for a check box, against the whole box.
            falta.rwidth() += 16 + (g->isCheckable() ? 20 : 0);
            falta.setHeight(0);
            lugar = g->rect();
        } else {
            continue;
        }
        // One pixel of slack: a text needing 121 px passes in 120 px, 122 px is reported.
        if (falta.width() > lugar.width() + 1 || falta.height() > lugar.height() + 1)
            p << nombre(c) + QStringLiteral(" cortado: necesita %1x%2, tiene %3x%4")
                                 .arg(falta.width())
                                 .arg(falta.height())
                                 .arg(lugar.width())
                                 .arg(lugar.height());
    }
    return p;
}

// Collects the pictures: carpeta is the output folder ending in '/', lista the "file<TAB>title"
// lines for ventanas.txt, problemas the revisar findings prefixed by file, fallas the count of
// pictures not saved or modal windows not found.
class Capturas
{
  public:
    QString carpeta;
    QStringList lista, problemas;
    int fallas = 0;

    // Shows the window (when it is not shown), lets it settle, checks and pictures it.
    void guardar(QWidget *w, const QString &archivo)
    {
        if (!w->isVisible())
            w->show();
        // Three passes of the event loop let show, layout and pending resizes take effect before
        // checking and grabbing.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        for (const QString &x : revisar(w))
            problemas << archivo + QStringLiteral(": ") + x;
        // The window is checked before it is grabbed; a failed save is counted and still listed.
        const bool ok = w->grab().save(carpeta + archivo);
        fallas += !ok;
        lista << archivo + QLatin1Char('\t') + w->windowTitle();
        if (!ok)
            std::fprintf(stderr, "FALLO %s\n", qPrintable(carpeta + archivo));
    }

    // Pictures the modal window that abrir opens (a message box, a form of a window), then closes it.
    void modal(const QString &archivo, const std::function<void()> &abrir)
    {
        // Queued before abrir, the timer fires inside the modal event loop abrir starts; it
        // pictures the active modal window and closes it, which lets abrir return. If abrir opens
        // nothing modal, the timer runs at the next event processing, finds no modal window and
        // counts a failure.
        QTimer::singleShot(0, [this, archivo] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w) {
                ++fallas;
                std::fprintf(stderr, "FALLO %s: no se abrió la ventana\n", qPrintable(archivo));
                return;
            }
            guardar(w, archivo);
            // Dialogs are rejected so they close without accepting anything.
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        abrir();
    }
};

// A 1366x768 screen for the offscreen platform, the size of the office PCs' usual screen.
void pantallaOffscreen(const QString &carpeta)
{
    // Acts only when no platform is chosen or offscreen is; any other platform is left alone, and
    // with none chosen this forces offscreen.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString f = carpeta + QStringLiteral("offscreen.json");
    QFile j(f);
    if (!j.open(QIODevice::WriteOnly))
        return;
    // One 1366x768 screen at 96 dpi and device pixel ratio 1, so pictures come out at the same
    // pixel size on every machine.
    j.write(R"({"screens":[{"name":"Pantalla","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,)"
            R"("logicalBaseDpi":96,"dpr":1}]})");
    j.close();
    // Must be set before QApplication is built, as main does.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + f).toLocal8Bit());
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The flag may appear anywhere; removing it leaves the output folder as the first remaining
    // argument, "screenshots" by default.
    const bool verificar = args.removeAll(QStringLiteral("--verificar")) > 0;
    const QString out = withSlash(QDir(args.value(0, QStringLiteral("screenshots"))).absolutePath());
    QDir().mkpath(out);
    // Demo base, data folders and the screen file live in this temporary folder, removed when it
    // goes out of scope.
    QTemporaryDir dir;
    pantallaOffscreen(withSlash(dir.path()));
    // A window that waits for an answer nobody gives must not hang the build.
    std::thread([] {
        // The watchdog ends the whole process with code 3 once 120 s have passed, whatever is
        // still running, skipping every destructor.
        std::this_thread::sleep_for(std::chrono::seconds(120));
        std::fprintf(stderr, "tolvex_screens: una ventana no se cerró en 120 s\n");
        std::_Exit(3);
    }).detach();

    // Built after pantallaOffscreen so it picks up the platform setting.
    QApplication app(argc, argv);
    aplicarAspecto(app);

    AppContext ctx;
    ScriptedPrompts guion;
    QtPrompts prompts;
    // ctx.prompts is the scripted guion for every window below; the Qt prompts object only goes to
    // constructors that take it, and becomes ctx.prompts just before the message picture.
    ctx.prompts = &guion;
    ctx.version = Td::VersionPrograma();
    const QString prog = Folders::carpetaPrograma(QCoreApplication::applicationDirPath());
    ctx.config = Config(prog);
    // Data folders sit under the temporary folder, so the run reads and writes only there.
    ctx.folders = Folders::under(prog, dir.path());
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    guion.answer(true);
    // ConectarBase creates the demo base, which datosDemo then fills.
    if (!td.ConectarBase()) {
        std::fprintf(stderr, "no se pudo crear la base de demostración\n");
        return 1;
    }
    datosDemo(td.db());
    Db &db = td.db();
    // Windows open on holder 1, the first one datosDemo inserted.
    ctx.nTitular = 1;

    Capturas c;
    c.carpeta = out;

    // The main window with everyone's files.
    TFMain w(ctx);
    prompts.setParent(&w);
    w.resize(1366, 740);
    w.show();
    if (!w.FormShow())
        return 1;
    c.guardar(&w, QStringLiteral("main.png"));
    ctx.nTitular = 1; // the windows below open on the first holder, not on "Todos"
    // MostrarDisenoGrilla opens the column layout window for the main grid; it is pictured and
    // closed.
    TCustomDBGrid *columnas = MostrarDisenoGrilla(w.grilla(), ctx);
    c.guardar(columnas, QStringLiteral("personalizar_columnas.png"));
    columnas->close();

    // First start and the system window with the holders, their data and certificates.
    {
        TFNuevoTitular nuevo(prompts);
        c.guardar(&nuevo, QStringLiteral("nuevo_titular.png"));
        TFSistema sistema(ctx);
        c.guardar(&sistema, QStringLiteral("sistema.png"));
        TFTablaTitulares tabla(ctx);
        c.guardar(&tabla, QStringLiteral("titulares.png"));
        TFEditarAdicionalesTitulares adic(ctx);
        adic.setDatos(QStringLiteral("Establecimiento La Tranquera S.A."), QStringLiteral("20-12345678-6"),
                      TitularesStore(db).adicionales(1));
        c.guardar(&adic, QStringLiteral("titular_adicionales.png"));
        TFCertificadosDigitales cert(ctx, 1);
        c.guardar(&cert, QStringLiteral("certificados.png"));
    }

    // The reference tables: a party list and the places with their address dialog.
    for (const TablaReferencia &ref : tablasReferencia()) {
        // Only three reference tables are pictured, chosen by table name; the rest are skipped,
        // and each window is destroyed at the end of its iteration.
        QString archivo;
        if (ref.tabla == QLatin1String("Destinatarios"))
            archivo = QStringLiteral("tabla_cuit.png");
        else if (ref.tabla == QLatin1String("Procedencias"))
            archivo = QStringLiteral("tabla_lugares.png");
        else if (ref.tabla == QLatin1String("Choferes"))
            archivo = QStringLiteral("tabla_choferes.png");
        if (archivo.isEmpty())
            continue;
        std::unique_ptr<TFTabla> t = TFSistema::crearVentanaTabla(ctx, ref, nullptr);
        c.guardar(t.get(), archivo);
    }
    {
        TFAgregaItem item(ctx);
        item.setWindowTitle(QStringLiteral("Agregar Destinatario"));
        c.guardar(&item, QStringLiteral("agregar_item.png"));
        TFAgregaDireccion direccion(ctx);
        direccion.setWindowTitle(QStringLiteral("Agregar Procedencia"));
        direccion.setEstablecimientoVisible(true);
        c.guardar(&direccion, QStringLiteral("agregar_lugar.png"));
    }

    // Issuing: the form model question, the editor of each model, its small dialogs.
    {
        TFTipoCP tipo(prompts);
        c.guardar(&tipo, QStringLiteral("tipo_cp.png"));
        // The newest model-201707 file of holder 1, the second of its two files in datosDemo; its
        // free blanks fill the editor.
        const qint64 archivo =
            db.scalar(QStringLiteral("SELECT ArchivoCPID FROM ArchivosCP WHERE ArchivoCPModelo='201707' "
                                     "AND ArchivoCPTitularID=1 ORDER BY ArchivoCPID DESC LIMIT 1"))
                .toLongLong();
        TFNuevaCPNueva editor(ctx);
        editor.setBlancos(blancosDisponibles(db, archivo));
        editor.setArchivo(QStringLiteral("CPE_20123456786_20240402.pdf"));
        editor.setCosecha(QStringLiteral("2023/2024"));
        editor.resize(1200, 720);
        c.guardar(&editor, QStringLiteral("editor.png"));
        // The first tab is already in editor.png; each further tab i is saved as editor_<i+1>.png,
        // so tab 1 gives editor_2.png.
        if (auto *pag = editor.findChild<QTabWidget *>())
            for (int i = 1; i < pag->count(); ++i) {
                pag->setCurrentIndex(i);
                c.guardar(&editor, QStringLiteral("editor_%1.png").arg(i + 1));
            }
        editor.close();
        // The lowest-numbered file of another model, which in datosDemo belongs to the second
        // holder.
        const qint64 anterior = db.scalar(QStringLiteral("SELECT ArchivoCPID FROM ArchivosCP WHERE "
                                                         "ArchivoCPModelo<>'201707' ORDER BY ArchivoCPID LIMIT 1"))
                                    .toLongLong();
        TFNuevaCP viejo(ctx);
        viejo.setBlancos(blancosDisponibles(db, anterior));
        viejo.setArchivo(QStringLiteral("CPE_30707070703_20231110.pdf"));
        viejo.setCosecha(QStringLiteral("2023/2024"));
        viejo.resize(1200, 720);
        c.guardar(&viejo, QStringLiteral("editor_anterior.png"));
        if (auto *pag = viejo.findChild<QTabWidget *>())
            for (int i = 1; i < pag->count(); ++i) {
                pag->setCurrentIndex(i);
                c.guardar(&viejo, QStringLiteral("editor_anterior_%1.png").arg(i + 1));
            }
        viejo.close();
        TFHorasSalida horas;
        c.guardar(&horas, QStringLiteral("horas_salida.png"));
        TFTurnoSTOP turno;
        c.guardar(&turno, QStringLiteral("turno.png"));
        TFrepFACD cupo;
        c.guardar(&cupo, QStringLiteral("cupo.png"));
    }

    // The lists: issued waybills, the picker, a file's blanks and the date filter.
    {
        TFCartasDePorte lista(ctx);
        // Maximized on the 1366x768 screen.
        lista.setWindowState(Qt::WindowMaximized);
        c.guardar(&lista, QStringLiteral("reportes.png"));
        TFReportes elegir(ctx);
        elegir.modoSeleccion(QStringLiteral("Seleccione la Carta de Porte"), QString(), true);
        c.guardar(&elegir, QStringLiteral("seleccion_cp.png"));
        TFVerCP ver(ctx, 2);
        c.guardar(&ver, QStringLiteral("ver_cp.png"));
        TFFiltroFecha fecha(QDate(2024, 1, 1), QDate(2024, 5, 31));
        c.guardar(&fecha, QStringLiteral("filtro_fecha.png"));
    }

    // The agencies: CTG administrator, COT, the electronic waybill windows.
    {
        TFAdminCTG adm(ctx);
        adm.resize(1200, 700);
        c.guardar(&adm, QStringLiteral("adminctg.png"));
        const qint64 cp =
            db.scalar(QStringLiteral("SELECT CPID FROM CP WHERE CPTitularID=1 ORDER BY CPID LIMIT 1")).toLongLong();
        TFNuevoCOT cot(ctx, cp);
        c.guardar(&cot, QStringLiteral("cot.png"));
        TFCPE cpe(ctx);
        c.guardar(&cpe, QStringLiteral("cpe.png"));
        // CPEs are inserted only now, after the single CPE window, so only the list below shows
        // them.
        cpesDemo(ctx.td->db());
        TFCPEs cpes(ctx);
        cpes.resize(1200, 600);
        c.guardar(&cpes, QStringLiteral("cpes.png"));
        // The forms of the list's operations, each on a CPE in the state it takes; closed unsent.
        auto *grilla = cpes.findChild<DbGrid *>(QStringLiteral("dbgCPE"));
        // Each pair is a CPE state and the list button whose form is pictured on a CPE in that
        // state; since each state has exactly one CPE, selectId gets that one.
        const std::pair<const char *, const char *> formularios[] = {
            {"DD", "butConfirmar"}, {"AC", "butContingencia"}, {"CO", "butCerrarContingencia"}, {"CF", "butRechazo"}};
        for (const auto &[estado, boton] : formularios) {
            grilla->selectId(
                db.scalar(QStringLiteral("SELECT CPEID FROM CPE WHERE CPEEstado=?"), {QLatin1String(estado)}));
            auto *b = cpes.findChild<QPushButton *>(QLatin1String(boton));
            // The picture name is the button name without "but", in lower case: "butConfirmar"
            // gives cpe_confirmar.png.
            c.modal(QStringLiteral("cpe_%1.png").arg(QString::fromLatin1(boton).mid(3).toLower()), [b] { b->click(); });
        }
        // The CPE in state AC, for the change form.
        const qint64 activa =
            db.scalar(QStringLiteral("SELECT CPEID FROM CPE WHERE CPEEstado='AC' LIMIT 1")).toLongLong();
        TFCambioCPE desvio(ctx, TFCambioCPE::Tipo::Desvio, activa);
        c.guardar(&desvio, QStringLiteral("cpe_desvio.png"));
        TFCatalogoCPE catalogo(ctx, 1);
        c.guardar(&catalogo, QStringLiteral("cpe_catalogo.png"));
    }

    // Messages as they look.
    ctx.prompts = &prompts;
    // With the Qt prompts now in ctx, askYesNo opens a window for modal to picture and close.
    c.modal(QStringLiteral("pregunta_eliminar.png"), [&] {
        prompts.askYesNo(
            QStringLiteral("Atención"),
            QStringLiteral("¿Confirma la eliminación del registro? Se eliminarán todos los datos relacionados, esta "
                           "operación no se puede deshacer."),
            Icon::Warning);
    });

    // One line per picture in the order taken, "file<TAB>title".
    QFile l(out + QStringLiteral("ventanas.txt"));
    if (!l.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return 1;
    l.write((c.lista.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    l.close();
    // Problems are always printed; they set the exit code only with --verificar.
    for (const QString &x : c.problemas)
        std::fprintf(stderr, "%s\n", qPrintable(x));
    std::fprintf(stderr, "%lld ventanas en %s\n", qint64(c.lista.size()), qPrintable(out));
    // A picture not saved or a modal window not found fails the run regardless of --verificar.
    if (c.fallas)
        return 1;
    return verificar && !c.problemas.isEmpty() ? 1 : 0;
}
