#include "system/manual.h"

#include "base/appcontext.h"
#include "base/prompts.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace tolvex
{

Lanzador Lanzador::sistema()
{
    return {[](const QString &p) { return QStandardPaths::findExecutable(p); },
            [](const QString &p, const QStringList &a) { return QProcess::startDetached(p, a); }};
}

QString rutaManual(const QString &carpetaPrograma) { return carpetaPrograma + QStringLiteral("ManualUsuario4.pdf"); }

int paginaManual(const QString &carpetaPrograma, const QString &seccion)
{
    QFile f(carpetaPrograma + QStringLiteral("ManualUsuario4.paginas"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq) == seccion)
            return line.mid(eq + 1).toInt();
    }
    return 0;
}

QStringList visorEnPagina(const QString &pdf, int pagina, const Lanzador &l)
{
    const QString n = QString::number(pagina);
    // Viewers in the order tried, each with its way of naming the page.
    const QList<std::pair<QString, QStringList>> visores = {
        {QStringLiteral("evince"), {QStringLiteral("--page-index=") + n, pdf}},
        {QStringLiteral("okular"), {QStringLiteral("--page"), n, pdf}},
        {QStringLiteral("atril"), {QStringLiteral("--page-index=") + n, pdf}},
        {QStringLiteral("qpdfview"), {pdf + QLatin1Char('#') + n}},
        {QStringLiteral("zathura"), {QStringLiteral("--page=") + n, pdf}},
        {QStringLiteral("mupdf"), {pdf, n}},
        {QStringLiteral("xpdf"), {pdf, n}},
    };
    for (const auto &[programa, args] : visores) {
        const QString ruta = l.buscar(programa);
        if (!ruta.isEmpty())
            return QStringList{ruta} + args;
    }
    return {};
}

void abrirManual(AppContext &ctx, const QString &item, const Lanzador &l)
{
    const QString pdf = rutaManual(ctx.folders.programa);
    QString seccion;
    if (item == QStringLiteral("Sección 5.5 - Copia de seguridad"))
        seccion = QStringLiteral("5.5");
    else if (item == QStringLiteral("Sección 6.0 - CTG: tramitación de certificados digitales"))
        seccion = QStringLiteral("6");
    if (!seccion.isEmpty()) {
        const int pagina = paginaManual(ctx.folders.programa, seccion);
        const QStringList visor = pagina > 0 ? visorEnPagina(pdf, pagina, l) : QStringList();
        if (!visor.isEmpty() && l.iniciar(visor.first(), visor.mid(1)))
            return;
    }
    ctx.prompts->openWithSystem(pdf);
}

} // namespace tolvex
