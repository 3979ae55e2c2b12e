#pragma once
// On-line business-name lookup of a CUIT at the taxpayer-lookup service (HTTPS, JSON answer).
#include <QString>

namespace tolvex
{

class Config;
class Prompts;

// Host of the lookup service ("host" or "host:port"), setting Padron/Host.
QString hostPadron(const Config &config);

// Asks the service for the business name of a CUIT; the dashes of the CUIT text are dropped.
// Waits for the answer with the busy pointer shown. Returns the name, or an empty text when there
// is none; a failed request, an error reported by the service or an answer of unexpected shape is
// told to the user through the prompts and also gives an empty text.
QString BuscaRazonSocial(Prompts &prompts, const Config &config, const QString &cuit);

} // namespace tolvex
