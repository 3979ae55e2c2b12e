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
// "Sección 5.5 - Copia de seguridad" and "Sección 6.0 - CTG: tramitación de certificados digitales"
// open it at their section (the whole manual when no viewer takes a page). Shows nothing of its own.
void abrirManual(AppContext &ctx, const QString &item, const Lanzador &l = Lanzador::sistema());

} // namespace tolvex
