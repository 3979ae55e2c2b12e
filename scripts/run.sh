#!/usr/bin/env bash
# Installs what is missing, builds and starts Tolvex on its database in the user's data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec ./build/bin/tolvex "$@"
