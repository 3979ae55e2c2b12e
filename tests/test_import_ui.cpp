// butImportar of the main window: the open dialog, the progress in stStatus, the new file in the
// list, and the holder list taking the focus when no holder is chosen.
#include "shell/ui/tfmain.h"
#include "support/blankpdf.h"
#include "support/testenv.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace tolvex;
using namespace tolvex::test;

namespace
{
const QString kTitular = QStringLiteral("Acopio del Sur S.A.");
}

class TestImportUi : public QObject
{
    Q_OBJECT

  private slots:
    // The answers are queued before the click: the file list for the open dialog, then true for
    // the confirmation. The test checks four things. The dialog starts in My Documents. Exactly
    // the confirmation and the completion message are shown. The status texts arrive in order,
    // ending with an empty one. One row named cp.pdf appears in the grid.
    void importarDesdeLaVentana()
    {
        TestEnv env;
        QVERIFY(env.open());
        addTitular(env.db(), kTitular, QStringLiteral("20-12345678-6"));
        // Done before TFMain is built and connected, so the window starts with this holder chosen.
        env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular = ?"), {kTitular});
        TFMain w(env.ctx);
        QVERIFY(w.Conectar());
        auto *but = w.findChild<QPushButton *>(QStringLiteral("butImportar"));
        QVERIFY(but && but->isEnabled());

        BlankPdf p;
        // Two waybills in the PDF. The two barcode lines expected below, for CP 1 and CP 5, are
        // one per waybill.
        p.waybills = 2;
        const QString ruta = env.dataDir() + QStringLiteral("cp.pdf");
        QVERIFY(p.write(ruta));
        QStringList estados;
        // Every status message is appended in the order it was sent. The trailing empty string,
        // which clears the bar, is part of the comparison.
        connect(w.statusBar(), &QStatusBar::messageChanged, this, [&](const QString &s) { estados << s; });
        env.prompts.answer(QStringList{ruta});
        env.prompts.answer(true);
        but->click();

        QCOMPARE(env.prompts.shown.first().kind, QStringLiteral("open"));
        QCOMPARE(env.prompts.shown.first().dialog.directory, TFMain::GetMyDocuments());
        QCOMPARE(env.prompts.texts(),
                 QStringList({QStringLiteral("¿Confirma la importación de la carta de porte %1?").arg(ruta),
                              QStringLiteral("Importación del archivo %1 finalizada.").arg(ruta)}));
        const QString imp = QStringLiteral("Importando ") + ruta;
        QCOMPARE(estados, QStringList({imp + QStringLiteral(" - Extrayendo datos..."),
                                       imp + QStringLiteral(" - Extrayendo códigos de barra CP 1..."),
                                       imp + QStringLiteral(" - Extrayendo códigos de barra CP 5..."), QString()}));
        // Exactly one row is visible after the import. Its second column holds the bare file name,
        // not the path that was chosen.
        QCOMPARE(w.grilla()->visibleTexts().size(), 1);
        QCOMPARE(w.grilla()->visibleTexts().first().value(1), QStringLiteral("cp.pdf"));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("butEliminar"))->isEnabled());
    }

    void sinTitularEnfocaLaLista()
    {
        TestEnv env;
        QVERIFY(env.open());
        addTitular(env.db(), kTitular, QStringLiteral("20-12345678-6"));
        env.db().exec(QStringLiteral("UPDATE Estado SET EstadoTitular = ?"), {QStringLiteral("Todos")});
        TFMain w(env.ctx);
        QVERIFY(w.Conectar());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QPushButton *>(QStringLiteral("butImportar"))->click();
        QCOMPARE(env.prompts.texts(),
                 QStringList{QStringLiteral("Por favor, seleccione el titular de la carta de porte a importar")});
        auto *cmb = w.findChild<QComboBox *>(QStringLiteral("cmbTitulares"));
        QTRY_VERIFY(cmb->view()->isVisible());
        cmb->hidePopup();
        QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ArchivosCP")).toInt(), 0);
    }
};

QTEST_MAIN(TestImportUi)
#include "test_import_ui.moc"
