#!/usr/bin/env bash
# Builds and runs every test: the unit tests and the end-to-end host test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tests --target quorvane_tests quorvane_host_tests
ctest --test-dir build-tests --output-on-failure -j "$(nproc)"
