#!/usr/bin/env bash
# Builds the Debian package framewright_<version>_<arch>.deb into the
# repository's root folder: installs what is missing, builds the release
# preset (the programs, their manual pages and completion scripts) and packs
# it with CPack, the dependencies computed from the executables. Install it
# with `sudo apt-get install ./framewright_<version>_<arch>.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release -DFW_BUILD_TESTS=OFF -DFW_BUILD_BENCH=OFF
cmake --build --preset release
out="$PWD/build/package"
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out"
for deb in "$out"/framewright_*.deb; do
  mv -f "$deb" .
  echo "package.sh: made $(basename "$deb")"
done
