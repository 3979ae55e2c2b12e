#pragma once
// The agency's PDF of a stored CPE, written to a file and opened with the system's viewer.
#include <QString>

namespace tolvex
{

struct AppContext;

// Writes "CPE SSSSS-NNNNNNNN.pdf" in the user's documents folder and opens it. A CPE whose PDF
// the program does not have is asked for to the agency first. The written path, empty when there
// is none (the user was told).
QString abrirPdfCPE(AppContext &ctx, qint64 titularID, qint64 cpeID);

} // namespace tolvex
