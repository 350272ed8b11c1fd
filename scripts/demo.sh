#!/usr/bin/env bash
# Builds the door and plays the sample questionnaire in local mode on this
# terminal. Ctrl-C ends it as the sysop would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DZARVO_TESTS=OFF >/dev/null
cmake --build build --target zarvo >/dev/null
rm -rf build/demo && mkdir -p build/demo
cp examples/SFDOORS.DAT examples/ZARVO.QUE build/demo/
cd build/demo
exec ../zarvo "$@"
