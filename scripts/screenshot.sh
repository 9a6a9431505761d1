#!/usr/bin/env bash
# Makes docs/screenshot.png, the picture of the running program in the README: a test draws
# the main window with a local server's root menu, a document and the Window menu open, on
# the offscreen platform, and keeps the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --target screenshot_test
QT_QPA_PLATFORM=offscreen ./build/tests/screenshot_test > /dev/null
mkdir -p docs
cp build/artifacts/screenshot.png docs/screenshot.png
echo "docs/screenshot.png"
