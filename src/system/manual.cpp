/*
 * Opens the PDF manual, at a section's page when it can. The section number is looked up in the
 * page index file beside the manual. Then the first viewer that the Lanzador finds is started at
 * that page. If the section has no page, no viewer is found, or the viewer fails to start, the
 * whole manual goes to the system's opener instead. abrirManual gets the section from a help-menu
 * label, and abrirManualEn takes it directly. seccionDeVentana maps a window name to its section
 * through a fixed table.
 */
#include "system/manual.h"

#include "base/appcontext.h"
#include "base/prompts.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
    // A missing or unreadable index gives 0, which callers treat as "no page" and open the whole
    // manual instead.
    QFile f(carpetaPrograma + QStringLiteral("ManualUsuario4.paginas"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines with no '=' and lines with an empty section name. The first matching
        // line wins. For the line "5.5=42" and section "5.5" the result is 42, and a page that is
        // not a number gives 0 through toInt.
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
    // Only the first viewer found is used. If it then fails to start, the caller falls back to the
    // whole manual and does not try the next viewer.
    for (const auto &[programa, args] : visores) {
        const QString ruta = l.buscar(programa);
        if (!ruta.isEmpty())
            return QStringList{ruta} + args;
    }
    return {};
}

QStringList entradasAyuda()
{
    return {QStringLiteral("Sección 5.5 - Copia de seguridad"),
            QStringLiteral("Sección 6.0 - CTG: tramitación de certificados digitales"),
            QStringLiteral("Sección 9 - Carta de Porte Electrónica"), QStringLiteral("Sección 10 - Línea de comandos")};
}

QList<std::pair<QString, QString>> seccionesDeVentanas()
{
    // Pairs of window object name and manual section. Several windows share one section.
    const char *const tabla[][2] = {
        {"TFMain", "3.1"},
        {"TFVerCP", "3.3"},
        {"TCustomDBGrid", "3.4"},
        {"TFTipoCP", "2.3"},
        {"TFNuevaCPNueva", "4.1"},
        {"TFVistaPreviaCP", "4.1"},
        {"TFReportes", "4.2"},
        {"TFrepFACD", "4.3"},
        {"TFCartasDePorte", "4.4"},
        {"TFFiltro", "4.4"},
        {"TFFiltroFecha", "4.4"},
        {"TFNuevaCP", "4.5"},
        {"TFAgregaItem", "4.6"},
        {"TFAgregaDireccion", "4.6"},
        {"TFSistema", "5"},
        {"TFNuevoTitular", "5.1"},
        {"TFTablaTitulares", "5.2"},
        {"TFEditarAdicionalesTitulares", "5.2"},
        {"TFTablaCUIT", "5.3"},
        {"TFTablaCUITAdicionales", "5.3"},
        {"TFTablaChoferes", "5.3"},
        {"TFTablaGranos", "5.3"},
        {"TFTablaLugares", "5.3"},
        {"TFTablaDistancias", "5.3"},
        {"TFAgregaDistancia", "5.3"},
        {"TFCertificadosDigitales", "6"},
        {"TFHorasSalida", "7.1"},
        {"TFTurnoSTOP", "7.1"},
        {"TFMuestraDatosCTG", "7.1"},
        {"TFAdminCTG", "7.3"},
        {"TFNuevoCOT", "8.1"},
        {"TFVistaPreviaCOT", "8.2"},
        {"TFCPE", "9.2"},
        {"TFCPEs", "9.3"},
        {"TFDescargaCPE", "9.5"},
        {"TFContingenciaCPE", "9.6"},
        {"TFCierreContingenciaCPE", "9.6"},
        {"TFCambioCPE", "9.7"},
        {"TFRechazoCPE", "9.7"},
        {"TFCatalogoCPE", "9.8"},
    };
    QList<std::pair<QString, QString>> r;
    for (const auto &x : tabla)
        r.append({QLatin1String(x[0]), QLatin1String(x[1])});
    return r;
}

QString seccionDeVentana(const QString &ventana)
{
    // A linear search over a list that is rebuilt on each call. An unknown name gives an empty
    // section, for which paginaManual always returns 0.
    for (const auto &[nombre, seccion] : seccionesDeVentanas())
        if (nombre == ventana)
            return seccion;
    return {};
}

void abrirManualEn(AppContext &ctx, const QString &seccion, const Lanzador &l)
{
    const QString pdf = rutaManual(ctx.folders.programa);
    const int pagina = paginaManual(ctx.folders.programa, seccion);
    const QStringList visor = pagina > 0 ? visorEnPagina(pdf, pagina, l) : QStringList();
    if (!visor.isEmpty() && l.iniciar(visor.first(), visor.mid(1)))
        return;
    ctx.prompts->openWithSystem(pdf);
}

void abrirManual(AppContext &ctx, const QString &item, const Lanzador &l)
{
    const QString pdf = rutaManual(ctx.folders.programa);
    // "Sección 6.0 - ..." names chapter 6.
    static const QRegularExpression re(QStringLiteral("^Sección (\\d+)(?:\\.(\\d+))? - "));
    const QRegularExpressionMatch m = re.match(item);
    QString seccion;
    // Worked examples: "Sección 6.0 - ..." captures 6 and 0 and gives "6"; "Sección 5.5 - ..."
    // gives "5.5"; "Sección 10 - ..." has no second capture and gives "10". A label such as
    // "Manual del usuario" does not match, so seccion stays empty and the whole manual opens.
    if (m.hasMatch())
        seccion = m.captured(2).isEmpty() || m.captured(2) == QLatin1String("0")
                      ? m.captured(1)
                      : m.captured(1) + QLatin1Char('.') + m.captured(2);
    if (!seccion.isEmpty()) {
        const int pagina = paginaManual(ctx.folders.programa, seccion);
        const QStringList visor = pagina > 0 ? visorEnPagina(pdf, pagina, l) : QStringList();
        if (!visor.isEmpty() && l.iniciar(visor.first(), visor.mid(1)))
            return;
    }
    ctx.prompts->openWithSystem(pdf);
}

} // namespace tolvex
