#pragma once
// What the COT request reads from and writes to the database.
#include <QDate>
#include <QString>
#include <optional>

namespace tolvex
{

class Db;

// The waybill as the COT window shows and sends it.
struct DatosCOT {
    bool encontrada = false;
    qint64 cpid = -1;
    QString CPNumero;
    qint64 CPCOTID = 0;
    qint64 CPArchivoID = -1;
    QDate CPCarga;
    qint64 titularId = -1;
    QString Emisor, EmisorCUIT;
    QString OrigenDireccion, OrigenCP, OrigenLocalidad, OrigenProvincia, OrigenProvinciaARBAID;
    QString Destinatario, DestinatarioCUIT;
    QString DestinoDireccion, DestinoCP, DestinoLocalidad, DestinoProvincia, DestinoProvinciaARBAID;
    QString Grano, GranoARBAID;
    double CPPeso = 0; // estimated kilograms when weighed at destination, else net kilograms
    QString Transportista, TransportistaCUIT;
    QString CPCamion, CPAcoplado;
};

DatosCOT leerDatosCOT(Db &db, qint64 cpid);

// The holder's ARBA password (TitularCOTARBAClave); empty when none is stored.
QString claveCOTARBA(Db &db, qint64 titularId);

struct RegistroCOT {
    qint64 id = -1;
    qint64 cpid = -1;
    QString nombreArchivo;
    QString archivo;
    qint64 comprobante = 0;
    QString hash;
    QString xmlRespuesta;
    QString cot; // the code the truck carries; empty when ARBA sent none
};

// Appends the granted COT and links the waybill to it, both or neither. Returns the new id.
// envioID: the record of the upload (EnviosAgencia), settled as done in the same transaction.
qint64 guardarCOTOtorgado(Db &db, const RegistroCOT &r, qint64 envioID = -1);

std::optional<RegistroCOT> leerRegistroCOT(Db &db, qint64 id);

// The receipt number of the waybill's COT, when it has one.
std::optional<qint64> comprobanteCOTDeCP(Db &db, qint64 cpid);

// What the waybill prints as its COT: ARBA's COT code, or the receipt number when the answer
// carried no code (answers before 2019's file design). nullopt without a COT.
std::optional<QString> textoCOTDeCP(Db &db, qint64 cpid);

} // namespace tolvex
