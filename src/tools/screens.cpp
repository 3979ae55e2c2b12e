// Writes PNG pictures of the main window and its dialogs on a demo data folder made here, so
// that their look can be checked without the agency's files. Run under Xvfb by
// scripts/screenshot.sh:  tolvex_screens <output folder>
#include "afip/titularesstore.h"
#include "afip/ui/tfcertificadosdigitales.h"
#include "afip/ui/tfeditaradicionalestitulares.h"
#include "afip/ui/tftablatitulares.h"
#include "base/appcontext.h"
#include "base/scriptedprompts.h"
#include "base/ui/aspecto.h"
#include "base/ui/qtprompts.h"
#include "shell/ui/tfmain.h"
#include "store/td.h"
#include "system/ui/tfnuevotitular.h"
#include "waybill/ui/tftipocp.h"
#include "widgets/dbgrid.h"
#include "widgets/tcustomdbgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace tolvex;

namespace
{

void esperar(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool guardar(QWidget *w, const QString &file)
{
    esperar(250);
    const bool ok = w->grab().save(file);
    std::fprintf(stderr, "%s %s\n", ok ? "escrito" : "FALLO", qPrintable(file));
    return ok;
}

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
        QString serial = cuits[i];
        serial.remove(QLatin1Char('-'));
        db.exec(QStringLiteral("INSERT INTO Titulares (TitularNombre, TitularCUIT, TitularSerial, TitularDobleAltura) "
                               "VALUES (?,?,?,?)"),
                {titulares[i], cuits[i], serial, i == 2 ? 1 : 0});
        ids << db.lastInsertId();
    }
    db.exec(QStringLiteral("INSERT INTO Granos (GranoNombre) VALUES ('Soja'), ('Maíz'), ('Trigo pan')"));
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
    qint64 numero = 10120000;
    for (const Lote &l : lotes) {
        db.exec(
            QStringLiteral("INSERT INTO ArchivosCP (ArchivoCPNombre, ArchivoCPFecha, ArchivoCPTitularID, "
                           "ArchivoCPModelo) VALUES (?,?,?,?)"),
            {QString::fromLatin1(l.nombre), QString::fromLatin1(l.fecha), ids[l.titular], QStringLiteral("201707")});
        const qint64 arch = db.lastInsertId();
        for (int b = 0; b < l.blancos; ++b) {
            const bool emitida = b < l.emitidas;
            const int estado = !emitida && b < l.emitidas + l.anuladas ? 0 : -1;
            db.exec(QStringLiteral("INSERT INTO CPxArchivo (CPxArchivoArchivoCPID, CPxArchivoProcesada, "
                                   "CPxArchivoEstado, CPxArchivoCP, "
                                   "CPxArchivoCEE, CPxArchivoVENC, CPxArchivoImgCP) VALUES (?,?,?,?,?,?,?)"),
                    {arch, emitida ? 1 : 0, estado, QStringLiteral("%1").arg(++numero, 12, 10, QLatin1Char('0')),
                     QStringLiteral("7%1").arg(numero, 13, 10, QLatin1Char('0')), QStringLiteral("2025-06-30"),
                     QByteArray("img")});
            if (emitida)
                db.exec(QStringLiteral("INSERT INTO CP (CPNumero, CPArchivoID, CPFechaCarga, CPTitularID, CPCosecha, "
                                       "CPGranoID, CPKgEstimado) "
                                       "VALUES (?,?,?,?,?,1,30000)"),
                        {QString::number(numero), db.lastInsertId(), QString::fromLatin1(l.fecha).left(10),
                         ids[l.titular], QStringLiteral("2023/2024")});
        }
    }
    tx.commit();
}

// Grabs the next message box (shown modally by the call) and closes it.
void mensaje(const QString &file, const std::function<void()> &mostrar)
{
    QTimer::singleShot(300, [file] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            guardar(w, file);
            if (auto *box = qobject_cast<QMessageBox *>(w))
                box->done(0);
            else
                w->close();
        }
    });
    mostrar();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    aplicarAspecto(app);
    const QString out = withSlash(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(out);

    QTemporaryDir dir;
    AppContext ctx;
    ScriptedPrompts guion;
    QtPrompts prompts;
    ctx.prompts = &guion;
    ctx.version = Td::VersionPrograma();
    const QString prog = Folders::carpetaPrograma(QCoreApplication::applicationDirPath());
    ctx.config = Config(prog);
    ctx.folders = Folders::under(prog, dir.path());
    ctx.folders.createMissing();
    Td td(ctx);
    ctx.td = &td;
    guion.answer(true);
    if (!td.ConectarBase()) {
        std::fprintf(stderr, "no se pudo crear la base de demostración\n");
        return 1;
    }
    datosDemo(td.db());

    int fallas = 0;
    {
        // The dialogs of a first start.
        TFNuevoTitular nuevo(prompts);
        nuevo.show();
        fallas += !guardar(&nuevo, out + QStringLiteral("nuevo_titular.png"));
        TFTipoCP tipo(prompts);
        tipo.show();
        fallas += !guardar(&tipo, out + QStringLiteral("tipo_cp.png"));
    }

    {
        // The holders table, the additional data and the certificate window of the first holder.
        TFTablaTitulares tabla(ctx);
        tabla.show();
        fallas += !guardar(&tabla, out + QStringLiteral("titulares.png"));
        TFEditarAdicionalesTitulares adic(ctx);
        adic.setDatos(QStringLiteral("Establecimiento La Tranquera S.A."), QStringLiteral("20-12345678-6"),
                      TitularesStore(td.db()).adicionales(1));
        adic.show();
        fallas += !guardar(&adic, out + QStringLiteral("titular_adicionales.png"));
        TFCertificadosDigitales cert(ctx, 1);
        cert.show();
        fallas += !guardar(&cert, out + QStringLiteral("certificados.png"));
        cert.findChild<QAbstractButton *>(QStringLiteral("chkDiag"))->click();
        cert.findChild<QAbstractButton *>(QStringLiteral("butCheck"))->click();
        fallas += !guardar(&cert, out + QStringLiteral("certificados_diagnostico.png"));
    }

    ctx.prompts = &prompts;
    TFMain w(ctx);
    prompts.setParent(&w);
    w.resize(1366, 740);
    w.showMaximized();
    if (!w.FormShow())
        return 1;
    fallas += !guardar(&w, out + QStringLiteral("main_todos.png"));

    w.findChild<QComboBox *>(QStringLiteral("cmbTitulares"))->setCurrentIndex(2);
    w.findChild<QComboBox *>(QStringLiteral("cmbVer"))->setCurrentIndex(1);
    fallas += !guardar(&w, out + QStringLiteral("main_titular.png"));
    w.grilla()->OrdenarGrilla(3);
    fallas += !guardar(&w, out + QStringLiteral("main_ordenado.png"));

    TCustomDBGrid *dlg = MostrarDisenoGrilla(w.grilla(), ctx);
    fallas += !guardar(dlg, out + QStringLiteral("personalizar_columnas.png"));
    dlg->close();

    w.findChild<QComboBox *>(QStringLiteral("cmbTitulares"))->setCurrentIndex(0);
    mensaje(out + QStringLiteral("mensaje_emitir.png"), [&] { w.butEmitirClick(); });
    mensaje(out + QStringLiteral("mensaje_adm.png"), [&] { w.butAdmClick(); });
    mensaje(out + QStringLiteral("pregunta_eliminar.png"), [&] {
        prompts.askYesNo(
            QStringLiteral("Atención"),
            QStringLiteral("¿Confirma la eliminación del registro? Se eliminarán todos los datos relacionados, esta "
                           "operación no se puede deshacer."),
            Icon::Warning);
    });
    return fallas ? 1 : 0;
}
