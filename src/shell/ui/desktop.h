#pragma once

namespace tolvex
{

// Starts the desktop program and runs its event loop; returns the exit status.
int runDesktop(int argc, char **argv);

} // namespace tolvex
