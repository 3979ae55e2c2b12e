/*
 * Checks plate text against the two accepted whole-string forms and supplies the message shown
 * when it fails.
 */
#include "tables/datosdialogos.h"

#include <QRegularExpression>

namespace tolvex
{

bool formatoPatenteValido(const QString &patente)
{
    static const QRegularExpression re(QStringLiteral("\\A(?:[A-Z]{3}[0-9]{3}|[A-Z]{2}[0-9]{3}[A-Z]{2})\\z"));
    return re.match(patente).hasMatch();
}

QString mensajeFormatoPatentes()
{
    return QStringLiteral("El formato de las patentes debe ser \"ABC123\" o \"AB123CD\"");
}

} // namespace tolvex
