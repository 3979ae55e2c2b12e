#pragma once
// Logic and store functions of the waybill editor (TFNuevaCPNueva): look-ups by name, the
// address and distance tables, quick-adds, the values the editor derives by itself, and the
// reading of an issued waybill for a correction or a copy. No widgets here.
#include "store/db.h"
#include "tables/campana.h"
#include "waybill/valorescp.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace tolvex
{

// The fourteen pick lists bound to a reference table, in the order of the form. The first eleven
// follow Parte.
enum Lista {
    LIntermediario,
    LRemitenteComercial,
    LCorredor,
    LMercado,
    LCorredorVendedor,
    LRepresentante,
    LDestinatario,
    LDestino,
    LIntermediarioFlete,
    LTransportista,
    LChofer,
    LPagador,
    LTipo,
    LGrano,
    kListas
};

// The ten parties a copy loads, from "Intermediario" to "Transportista".
constexpr int kPartesCopia = 10;

// How one pick list is bound to its table. sCUIT is empty for lists without CUIT; edtCUIT is
// the objectName of the list's read-only CUIT box (empty when it has none).
struct ListaCP {
    QString control;   // objectName of the list, e.g. "cmbIntermediario"
    QString sTabla;    // reference table
    QString sTipo;     // word used in dialogs and messages (empty for grains)
    QString sCUIT;     // CUIT column of sTabla
    QString sNombre;   // name column of sTabla
    QString sCampoID;  // id column of sTabla
    QString columnaCP; // id column of table CP it is stored in
    QString edtCUIT;   // objectName of the CUIT box
    QString caption;   // label shown before the list
};

// The bindings, indexed by Lista; the eleven party lists are read from the party description
// (tables/partes.h).
const QVector<ListaCP> &listasCP();
// The caption shown before a list on a form model.
QString captionLista(Lista l, ModeloCP m);
// Whether the form model has that list (the earlier one lacks three parties).
bool listaDelModelo(Lista l, ModeloCP m);

// ---- Look-ups -------------------------------------------------------------------------------

// sCampoID of the first row of sTabla whose sCampo equals sBuscar, -1 when there is none or the
// text is empty. The value is bound; table and column names come only from the program's fixed
// descriptions (a test checks them against the schema); the one compound field is
// "GranoAFIPID>0 AND GranoNombre" (grains the editor offers).
qint64 BuscarID(Db &db, const QString &sBuscar, const QString &sTabla, const QString &sCampo, const QString &sCampoID);
// GranoAFIPID of the grain of that name, -1 when none.
qint64 BuscarGranoAFIPID(Db &db, const QString &grano);

// The row of sTabla whose sNombre equals the name (for a party list's CUIT and a driver's plates);
// nullopt when there is none.
std::optional<QVariantMap> filaPorNombre(Db &db, const ListaCP &lista, const QString &nombre);

// The fixed query each pick list is filled from, in the order the list shows.
QString consultaLista(Lista l);

// ---- Holder and blanks ----------------------------------------------------------------------

struct TitularEditor {
    bool encontrado = false;
    QString nombre, cuit;
    bool tieneFirma = false; // TitularImagenFirma not null
    bool tieneDDJJ = false;  // any of the three fumigant-declaration columns not null
};
TitularEditor leerTitularEditor(Db &db, qint64 titularId);

// Blanks still available in a file, in import order (what the number list offers).
Rows blancosDisponibles(Db &db, qint64 archivoCPId);
// One blank by its id (a correction works on the blank the waybill used).
Rows blancoPorId(Db &db, qint64 cpxArchivoId);

// ---- Addresses ------------------------------------------------------------------------------

// The two lookup lists: (id, name) rows ending with the "[Agregar...]" row of key -1.
Rows consultaProcedencias(Db &db);
Rows consultaLugaresDestino(Db &db);

struct DireccionCP {
    QString direccion, localidad, provincia, establecimiento, renspa;
};
// The address of a key; empty texts when no row has it (the -1 key of "[Agregar...]").
DireccionCP leerProcedencia(Db &db, qint64 procedenciaId);
DireccionCP leerLugarDestino(Db &db, qint64 lugarDestinoId);

// Inserts an origin / destination place and returns its id. Texts are stored trimmed and as
// typed, the postal code included; a locality key that is not set stores NULL.
qint64 AgregarProcedencia(Db &db, const QString &direccion, std::optional<qint64> localidadId,
                          const QString &establecimiento, const QString &renspa, const QString &cp);
qint64 AgregarDestino(Db &db, const QString &direccion, std::optional<qint64> localidadId, const QString &cp);

// Inserts a row into a party table (quick-add) and returns its id. A list without CUIT stores the
// name only; drivers also store their plates. Texts are trimmed.
qint64 agregarItem(Db &db, const ListaCP &lista, const QString &nombre, const QString &cuit, const QString &camion = {},
                   const QString &acoplado = {});

// ---- Distances ------------------------------------------------------------------------------

// Km recorded between the two places, 0 when not recorded or a key is missing.
int BuscarDistancia(Db &db, std::optional<qint64> procedenciaId, std::optional<qint64> lugarDestinoId);
void agregarDistancia(Db &db, qint64 procedenciaId, qint64 lugarDestinoId, int km);
bool distanciasActivas(Db &db); // Estado.EstadoDistancias

// ---- Derived values -------------------------------------------------------------------------

// Net weight text: gross - tare, an empty box counting as 0 (it may come out negative).
QString pesoNeto(const QString &bruto, const QString &tara);

// Whether a character typed into a rate box is kept: digits, backspace, and the decimal
// separator while the text holds none yet.
bool aceptaTeclaTarifa(const QString &texto, QChar c, QChar separador);

// The CTG box: accepted when empty, or when it has exactly 8 characters once dots are removed.
bool ctgValido(const QString &ctg);

// The rate text formatted "0.00" with the system separator, empty when not > 0.
QString formatoTarifa(const QVariant &valor);

// The message of the CTG prerequisites; empty when nothing is missing.
QString faltantesCTG(const ValoresCP &v);

// ---- Issued waybill (correction, copy) ------------------------------------------------------

// An issued waybill: its own CP row and the names the reports query gives for it.
struct CPGuardada {
    bool encontrada = false;
    QVariantMap cp;      // SELECT * FROM CP WHERE CPID=?
    QVariantMap reporte; // the reports row of the same waybill (names of parties, grain, ...)
};
CPGuardada leerCPGuardada(Db &db, qint64 cpid);

// The names of the reports row for each list (index by Lista), as the picker titles them.
QString columnaReporte(Lista l);

} // namespace tolvex
