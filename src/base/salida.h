#pragma once
// The one check every file the user names for writing goes through (backups, exports, printed
// documents, the windows' save dialogs): it never replaces a file the program keeps, nor a device,
// a pipe or a folder.
#include "base/folders.h"

#include <QString>

namespace tolvex
{

// Fixes the folders whose files no output may replace: the data folder's ADODB, TEMP, LOG, CPAUX
// and INI, the program folder's, and the files kept directly in either folder. Called once the
// program knows its folders.
void protegerCarpetas(const Folders &f);

// Throws Error, in the user's words, when ruta (followed through its links) is a file the program
// keeps, or exists and is not a regular file.
void verificarSalida(const QString &ruta);

// The same check as a text: empty when ruta may be written.
QString motivoSalidaRechazada(const QString &ruta);

// Throws Error when ruta, a file the user gave to be read, exists and is not a regular file (a
// pipe would block the reading forever, a device never ends).
void verificarEntrada(const QString &ruta);
QString motivoEntradaRechazada(const QString &ruta); // empty when ruta may be read

} // namespace tolvex
