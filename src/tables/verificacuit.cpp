/*
 * Normalises and checks CUIT text. digitosCUIT keeps only the digits '0' to '9', so other digit
 * characters are dropped. cuitGuardado turns text without digits into an empty string.
 * VerificaCUIT requires eleven digits and Td::esCUIT before answering true.
 */
#include "tables/verificacuit.h"

#include "base/prompts.h"
#include "store/td.h"

namespace tolvex
{

QString digitosCUIT(const QString &cuit)
{
    QString d;
    for (QChar c : cuit.trimmed())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    return d;
}

QString cuitGuardado(const QString &cuit) { return digitosCUIT(cuit).isEmpty() ? QString() : cuit; }

bool VerificaCUIT(Prompts &prompts, const QString &cuit)
{
    const QString d = digitosCUIT(cuit);
    if (d.size() != 11) {
        prompts.message(QStringLiteral("Error"), QStringLiteral("El CUIT es incorrecto, debe tener 11 dígitos"),
                        Icon::Error);
        return false;
    }
    if (!Td::esCUIT(d)) {
        prompts.message(QStringLiteral("Error"), QStringLiteral("El CUIT es incorrecto"), Icon::Error);
        return false;
    }
    return true;
}

} // namespace tolvex
