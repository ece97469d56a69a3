#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs every test.
# Extra arguments go to ctest (for example: -L engine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The options are set explicitly: the program's own start (scripts/run.sh)
# configures the same build folder without tests.
cmake --preset release -DFW_BUILD_TESTS=ON -DFW_BUILD_BENCH=ON
cmake --build --preset release
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
ctest --preset release --timeout 600 -j2 --no-tests=error "$@"
