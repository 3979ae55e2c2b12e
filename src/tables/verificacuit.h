#pragma once
#include <QString>

namespace tolvex
{

class Prompts;

// The CUIT test with messages: separators ignored, eleven digits required, check digit as in
// Td::esCUIT. Reports a bad CUIT in an error box and answers false.
bool VerificaCUIT(Prompts &prompts, const QString &cuit);

// The eleven digits of a CUIT typed with any separators.
QString digitosCUIT(const QString &cuit);

// "No CUIT" has one form, the empty text: a text without any digit (such as the masked box's
// empty form "  -        - ") gives empty; anything else is kept as it is.
QString cuitGuardado(const QString &cuit);

} // namespace tolvex
