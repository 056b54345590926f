#!/usr/bin/env bash
# Installs everything the build needs on a fresh Debian 12 machine (run as root).
# Fast when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core
    x11-xserver-utils x11-utils   # xrandr, xprop: bench/desktop-display.sh
    gdb
)
# The machine's own Node.js may not come from Debian; take Debian's only when none is there.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

font=build-deps/node_modules/@expo-google-fonts/martian-mono/600SemiBold/MartianMono_600SemiBold.ttf
if [ ! -f "$font" ]; then
    mkdir -p build-deps
    npm install --prefix build-deps --no-save --no-audit --no-fund @expo-google-fonts/martian-mono@0.4.2
fi
