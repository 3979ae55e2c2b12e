#pragma once
// The user manual ManualUsuario4.pdf, shipped beside the program with ManualUsuario4.paginas
// (one "section=page" line per numbered section, written when the manual is built). The help
// menu opens it whole, or at a section's page with a PDF viewer that takes a page number.
#include <QString>
#include <QStringList>
#include <functional>

namespace tolvex
{

struct AppContext;

// How outside programs are found and started (replaceable by tests).
struct Lanzador {
    std::function<QString(const QString &programa)> buscar;                        // full path, empty when absent
    std::function<bool(const QString &programa, const QStringList &args)> iniciar; // detached
    static Lanzador sistema();
};

QString rutaManual(const QString &carpetaPrograma);
// The page where a numbered section ("5.5", "6") begins; 0 when unknown.
int paginaManual(const QString &carpetaPrograma, const QString &seccion);
// The first installed viewer that can open the file at a page, as program and arguments; empty
// when none is installed.
QStringList visorEnPagina(const QString &pdf, int pagina, const Lanzador &l);

// The help menu's entries: "Manual del usuario" opens the whole manual with the system's viewer;
// "Sección N - Título" (as "Sección 5.5 - Copia de seguridad", "Sección 6.0 - CTG: tramitación de
// certificados digitales") opens it at section N (the whole manual when no viewer takes a page).
// Shows nothing of its own.
void abrirManual(AppContext &ctx, const QString &item, const Lanzador &l = Lanzador::sistema());
// Opens the manual at a numbered section ("4.1", "10"), the whole manual when that fails.
void abrirManualEn(AppContext &ctx, const QString &seccion, const Lanzador &l = Lanzador::sistema());

// The help menu's section entries, in order ("Sección 5.5 - Copia de seguridad", ...).
QStringList entradasAyuda();
// The manual's section that explains a window, by the window's object name ("TFCPEs" -> "10.2");
// empty when the manual has none. F1 in a window opens it.
QString seccionDeVentana(const QString &ventana);
// Every window with its section, for the manual's check.
QList<std::pair<QString, QString>> seccionesDeVentanas();

} // namespace tolvex
