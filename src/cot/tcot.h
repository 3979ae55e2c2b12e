#pragma once
// ARBA's transport-document request (COT): the record kept in memory, the checks made before it
// is sent, and the text file it becomes.
//
// Text fields hold single-byte text (Latin-1) cut to the field's capacity when assigned, so the
// file written from them never carries a multi-byte character or a field longer than ARBA's.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

namespace tolvex
{

// A fixed-capacity single-byte text field.
class CampoCOT
{
  public:
    explicit CampoCOT(int capacidad = 0) : cap_(capacidad) {}
    // Characters outside Latin-1 become "?"; "|", CR and LF become a space; the result is cut to
    // the capacity.
    CampoCOT &operator=(const QString &valor);
    const QByteArray &bytes() const { return b_; }
    QString texto() const { return QString::fromLatin1(b_); }
    // The text without leading and trailing control characters and blanks.
    QString recortado() const;
    int capacidad() const { return cap_; }

  private:
    int cap_;
    QByteArray b_;
};

struct TCOT_header {
    CampoCOT CUIT_EMPRESA{11};
};

struct TCOT_footer {
    qint32 CANTIDAD_TOTAL_REMITOS = 0;
};

struct TCODIGO_UNICO {
    CampoCOT CODIGO_AFIP{3};
    CampoCOT PREFIJO{5};
    CampoCOT NUMERO{8};
};

struct TCOT_remito {
    CampoCOT FECHA_EMISION{8};
    TCODIGO_UNICO CODIGO_UNICO;
    CampoCOT FECHA_SALIDA_TRANSPORTE{8};
    CampoCOT HORA_SALIDA_TRANSPORTE{4};
    CampoCOT SUJETO_GENERADOR{1};
    qint32 DESTINATARIO_CONSUMIDOR_FINAL = 0;
    CampoCOT DESTINATARIO_TIPO_DOCUMENTO{3};
    CampoCOT DESTINATARIO_DOCUMENTO{11};
    CampoCOT DESTINATARIO_CUIT{11};
    CampoCOT DESTINATARIO_RAZON_SOCIAL{50};
    qint32 DESTINATARIO_TENEDOR = 0;
    CampoCOT DESTINO_DOMICILIO_CALLE{40};
    CampoCOT DESTINO_DOMICILIO_NUMERO{5};
    CampoCOT DESTINO_DOMICILIO_COMPLE{5};
    CampoCOT DESTINO_DOMICILIO_PISO{3};
    CampoCOT DESTINO_DOMICILIO_DTO{4};
    CampoCOT DESTINO_DOMICILIO_BARRIO{30};
    CampoCOT DESTINO_DOMICILIO_CODIGOPOSTAL{8};
    CampoCOT DESTINO_DOMICILIO_LOCALIDAD{50};
    CampoCOT DESTINO_DOMICILIO_PROVINCIA{1};
    CampoCOT PROPIO_DESTINO_DOMICILIO_CODIGO{20};
    CampoCOT ENTREGA_DOMICILIO_ORIGEN{2};
    CampoCOT ORIGEN_CUIT{11};
    CampoCOT ORIGEN_RAZON_SOCIAL{50};
    qint32 EMISOR_TENEDOR = 0;
    CampoCOT ORIGEN_DOMICILIO_CALLE{40};
    CampoCOT ORIGEN_DOMICILIO_NUMERO{5};
    CampoCOT ORIGEN_DOMICILIO_COMPLE{5};
    CampoCOT ORIGEN_DOMICILIO_PISO{3};
    CampoCOT ORIGEN_DOMICILIO_DTO{4};
    CampoCOT ORIGEN_DOMICILIO_BARRIO{30};
    CampoCOT ORIGEN_DOMICILIO_CODIGOPOSTAL{8};
    CampoCOT ORIGEN_DOMICILIO_LOCALIDAD{50};
    CampoCOT ORIGEN_DOMICILIO_PROVINCIA{1};
    CampoCOT TRANSPORTISTA_CUIT{11};
    CampoCOT TIPO_RECORRIDO{1};
    CampoCOT RECORRIDO_LOCALIDAD{50};
    CampoCOT RECORRIDO_CALLE{40};
    CampoCOT RECORRIDO_RUTA{40};
    CampoCOT PATENTE_VEHICULO{7};
    CampoCOT PATENTE_ACOPLADO{7};
    qint32 PRODUCTO_NO_TERM_DEV = 0;
    CampoCOT IMPORTE{14};
};

struct TCOT_productos {
    CampoCOT CODIGO_UNICO_PRODUCTO{6};
    CampoCOT ARBA_CODIGO_UNIDAD_MEDIDA{1};
    CampoCOT CANTIDAD{15};
    CampoCOT PROPIO_CODIGO_PRODUCTO{25};
    CampoCOT PROPIO_DESCRIPCION_PRODUCTO{40};
    CampoCOT PROPIO_DESCRIPCION_UNIDAD_MEDIDA{20};
    CampoCOT CANTIDAD_AJUSTADA{15};
};

struct TCOT {
    TCOT_header header;
    QVector<TCOT_remito> remito;
    QVector<TCOT_productos> productos;
    TCOT_footer footer;
};

// Removes every "-".
QString LimpiaCUIT(const QString &cuit);
// Eleven digits whose last is the check digit of the first ten. A text with anything but
// digits does not pass.
bool CUIT_OK(const QString &cuit);

// Every rule the request must meet before it is sent, one line (ending in CR LF) per failure,
// every record checked; empty when the request may be sent. hoy is the current date.
QString validarCOT(const TCOT &cot, const QDate &hoy);

// The file text: records 01, 02 per waybill, 03 per product and 04, fields joined by "|", every
// line ended by CR LF.
QByteArray textoCOT(const TCOT &cot);

// "TB_" + CUIT + "_000000_" + date + "_" + the first six digits of the first waybill's number +
// ".txt". Empty when there is no waybill record or its number does not start with digits.
QString nombreArchivoCOT(const TCOT &cot, const QDate &hoy);

// An amount as the file carries it: two decimals, without separators ("1500,5" -> "150050").
QString importeCOT(double importe);

} // namespace tolvex
