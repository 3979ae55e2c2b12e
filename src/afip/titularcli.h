#pragma once
// Command-line verbs for holders and their certificates:
//   tolvex titular agregar --nombre TEXTO --cuit CUIT [--doble-altura]
//   tolvex titular listar
//   tolvex certificado csr --titular CUIT [--regenerar] --salida ARCHIVO.csr
//   tolvex certificado cargar --titular CUIT ARCHIVO.crt
//   tolvex certificado firma --titular CUIT [--regenerar]
//   tolvex certificado estado --titular CUIT
//   tolvex certificado importar --titular CUIT --llave ARCHIVO.key --certificado ARCHIVO.crt
// Exit 0 on success, 1 when refused (the window's message on standard error), 2 on wrong
// arguments. Keys, certificates and signatures are never printed.
#include <QStringList>

namespace tolvex
{

struct AppContext;

int comandoTitular(AppContext &ctx, const QStringList &args);
int comandoCertificado(AppContext &ctx, const QStringList &args);

} // namespace tolvex
