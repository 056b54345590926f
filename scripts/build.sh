#!/usr/bin/env bash
# Builds the VST3 plug-in and installs it into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target Quorvane_VST3
echo "Installed: $HOME/.vst3/Quorvane.vst3"
