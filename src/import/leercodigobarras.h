#pragma once
#include <QImage>
#include <QStringList>

namespace tolvex
{

// Decodes the barcodes of a picture with the ZBar library: the picture becomes 8-bit grey
// (0.30 R + 0.59 G + 0.11 B, halves rounded to even), the scanner reads EAN-8, UPC-E, ISBN-10,
// UPC-A, EAN-13, ISBN-13, Interleaved 2 of 5, Code 39 and Code 128, each with its optional check
// digit, at scan density 1. Returns the decoded texts in the library's order; empty when none.
QStringList LeerCodigoBarras(const QImage &imagen);

// The same for pictures whose bars stand upright (the waybill strips), cheaper: a band of rows
// in the middle is scanned across first, then every row, and only when neither gives a code the
// whole picture as LeerCodigoBarras scans it. A code found early is one the full scan finds too.
QStringList LeerCodigoBarrasPorFilas(const QImage &imagen);

// The grey bytes the scanner gets, width x height, rows one after the other.
QByteArray grisesParaCodigo(const QImage &imagen);

} // namespace tolvex
