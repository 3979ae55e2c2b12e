#pragma once
// Program-wide values of one run, passed to every window: folders, version, the chosen holder,
// the access-ticket cache, the web-service tracing switch and the editors' state values.
#include "base/config.h"
#include "base/folders.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tolvex
{

class Prompts;
class Td;

// A cached access ticket of the tax agency's ticket service.
struct Ticket {
    QString token;
    QString sign;
    QString cuitRepresentado;
    QDateTime generationTime;
    QDateTime expirationTime;
    QString servicio = QStringLiteral("wsctg");
    bool isValid() const { return !token.isEmpty() && !sign.isEmpty(); }
};

// State shared by the waybill editors and the documents made from a waybill.
struct EditorState {
    qint64 nCPActual = -1; // CPID of the waybill being edited, -1 before it is stored
    QString sRENSPA;
    QString sCTGFechaEmision;
    QString sCTGFechaVigenciaDesde;
    QString sCTGFechaVigenciaHasta;
    QDate dCupoFecha;
    QString sCupoNumero;
    bool bProductorNo = false;
};

struct AppContext {
    Folders folders;
    Config config;
    QString version;
    qint64 nTitular = -1; // holder chosen in the main window, -1 for "Todos"
    Ticket ticket;
    bool trazaWS = false; // web-service tracing, for this run only
    EditorState editor;
    Prompts *prompts = nullptr;
    Td *td = nullptr;
};

} // namespace tolvex
