#pragma once
// Runner of outside programs: a program and its argument list (never a shell line), a working
// folder, and everything the program writes to standard output and standard error, in the order
// it arrived.
#include <QString>
#include <QStringList>

namespace tolvex
{

class Config;

struct ResultadoComando {
    QString salida;             // standard output and standard error, interleaved as they arrived
    bool iniciado = false;      // false: the program could not be started (salida is empty)
    bool tiempoAgotado = false; // the program ran past the time limit and was ended
    int codigoSalida = -1;
};

// Seconds a program may run before it is ended: setting "Herramientas/TiempoLimite"
// (TOLVEX_HERRAMIENTAS_TIEMPOLIMITE), 600 by default; 0 or less means no limit.
int tiempoLimiteComandos(const Config &config);
constexpr int kTiempoLimitePorDefecto = 600;

// Runs the program and waits for it. A program that cannot start gives an empty text. One that
// passes the time limit is killed; its output so far is returned, followed by a line that says
// it was ended (so the error log records it).
ResultadoComando EjecutarComandoDetalle(const QString &programa, const QStringList &argumentos, const QString &carpeta,
                                        int limiteSegundos = kTiempoLimitePorDefecto);
QString EjecutarComando(const QString &programa, const QStringList &argumentos, const QString &carpeta,
                        int limiteSegundos = kTiempoLimitePorDefecto);

// The path itself when the file or folder exists, empty when not. Arguments travel whole in an
// argument list, so no short form is needed.
QString RutaCorta(const QString &ruta);

} // namespace tolvex
