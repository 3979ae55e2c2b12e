#pragma once
// Column layouts of the data grids: the column list (field, title, width, visibility, band) in
// order, kept in CPAUX as <grid name>.def (built-in layout, written once) and <grid name>.ini
// (the user's layout), and carried between installations in .tolvexgrd zip archives.
//
// File format (UTF-8 text, one column per line, fields separated by tabs):
//   # Tolvex grid layout
//   <field>\t<title>\t<width>\t<1|0 visible>\t<band title or empty>
// Tabs and line breaks inside a title are written as blanks.
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvex
{

struct GridColumn {
    QString field;
    QString title; // caption shown in the title row; empty shows the field name
    int width = 64;
    bool visible = true;
    QString band; // group title shown above consecutive columns that share it

    QString caption() const { return title.isEmpty() ? field : title; }
    bool operator==(const GridColumn &o) const = default;
};

using GridLayout = QList<GridColumn>;

QString layoutToText(const GridLayout &layout);
// Throws tolvex::Error ("El archivo ... no contiene una configuración de grilla válida.") on text
// that is not a layout.
GridLayout layoutFromText(const QString &text, const QString &fileName = {});

// Writes/reads one layout file. Reading a missing or unreadable file throws tolvex::Error.
void saveLayoutFile(const QString &path, const GridLayout &layout);
GridLayout loadLayoutFile(const QString &path);

// The two files of a grid in the given CPAUX folder (ends with "/").
QString layoutDefPath(const QString &cpaux, const QString &gridName);
QString layoutIniPath(const QString &cpaux, const QString &gridName);

// Zips files of the CPAUX folder into the archive (created or overwritten). With all = true every
// *.def and *.ini file, otherwise only gridName.* . Entries carry the plain file names.
// Throws tolvex::Error on failure; a half-written archive is removed.
void exportLayouts(const QString &cpaux, const QString &gridName, bool all, const QString &zipPath);
// Extracts every *.def and then every *.ini entry of the archive into CPAUX (plain names only;
// entries with folders are ignored). Returns the names extracted. Throws tolvex::Error on an
// archive that cannot be read.
QStringList extractLayouts(const QString &zipPath, const QString &cpaux);

} // namespace tolvex
