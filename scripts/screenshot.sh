#!/usr/bin/env bash
# Makes docs/screenshot.png, the picture of the running program in the README: the main
# window test draws the window on the offscreen platform and keeps the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --target main_window_test
QT_QPA_PLATFORM=offscreen ./build/tests/main_window_test \
    --gtest_filter='MainWindowTest.StartsUntitledWithAToolBarAboveTheWorkArea' > /dev/null
mkdir -p docs
cp build/artifacts/main-window.png docs/screenshot.png
echo "docs/screenshot.png"
