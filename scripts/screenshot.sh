#!/usr/bin/env bash
# Pictures of the main window and its dialogs on demo data, made under a virtual X server.
#   bash scripts/screenshot.sh [output folder]     (default: screenshots/)
# BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-screenshots}"
build="${BUILD_DIR:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target tolvex_screens -j"$(nproc)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
# A fresh data folder every time; nothing of the user's data is touched.
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" "$build/bin/tolvex_screens" "$out"
ls -1 "$out"/*.png
