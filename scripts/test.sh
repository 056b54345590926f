#!/usr/bin/env bash
# Builds and runs every test, the one command CI runs: the unit tests and the
# end-to-end host test; then the same suite built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer (leaks are checked as each
# test program ends); then each fuzzer for a bounded time on its seed corpus.
# A test still running after five minutes has hung and fails.
# Set CMAKE_BUILD_PARALLEL_LEVEL to limit the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tests --target quorvane_tests quorvane_host_tests
ctest --test-dir build-tests --output-on-failure --timeout 300 -j "$(nproc)"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-sanitize --target quorvane_tests quorvane_host_tests quorvane_fuzzers
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure --timeout 300 -j "$(nproc)"

scripts/fuzz.sh build-sanitize "${QUORVANE_FUZZ_SECONDS:-60}"
