#!/usr/bin/env bash
# Pictures of every window and dialog on demo data, made on Qt's offscreen platform (no display
# needed); the same pictures the build puts in the user manual. Refreshes README's three pictures
# in doc/ (main window, waybill editor, CPE list).
#   bash scripts/screenshot.sh [output folder]     (default: screenshots/)
# BUILD_DIR chooses the build folder (default: build). Exits 1, naming each one, when a control's
# text is cut or a control lies outside its window.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-screenshots}"
build="${BUILD_DIR:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target tolvex_screens localidades -j"$(nproc)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
# A fresh home every time; nothing of the user's data or settings is touched.
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
rc=0
QT_QPA_PLATFORM=offscreen "$build/bin/tolvex_screens" "$out" --verificar || rc=$?
for f in main editor cpes; do
    cp "$out/$f.png" "doc/$f.png"
done
ls -1 "$out"/*.png
exit $rc
