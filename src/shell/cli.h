#pragma once
#include <QStringList>

namespace tolvex
{

// The program's command-line entry points that need no window. Returns the exit status, or -1
// when the arguments ask for the desktop program.
int runCommandLine(const QStringList &args);

} // namespace tolvex
