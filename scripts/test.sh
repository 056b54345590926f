#!/usr/bin/env bash
# Builds and runs every test, the one command CI runs: the unit tests and the
# end-to-end host test; then the same suite built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer (leaks are checked as each
# test program ends); then each fuzzer for a bounded time on its seed corpus.
# A test still running after ten minutes has hung: its stacks are printed and
# it runs once more, and fails if it hangs again. The tests run on
# a virtual display (Xvfb) of 1600 × 1000 pixels, so GUI tests can open windows;
# those labelled "screenshots" write PNGs to <build folder>/screenshots/.
# Set CMAKE_BUILD_PARALLEL_LEVEL to limit the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# The display must not reset when its last client leaves: a test that connects
# during the reset has its connection closed under it and dies of SIGPIPE.
on_test_display() {
    xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24 -noreset" "$@"
}

# Runs the tests of a build folder. A test that hangs prints every thread's
# stack before its time is up and runs once more; the stacks are shown at the
# end whether or not the second try passes.
run_tests() {
    local reports="$1/hang-reports" status=0
    rm -rf "$reports" && mkdir -p "$reports"
    QUORVANE_HANG_REPORT_DIR="$reports" on_test_display \
        ctest --test-dir "$1" --output-on-failure --timeout 600 --repeat after-timeout:2 -j "$(nproc)" || status=$?
    for report in "$reports"/*.txt; do
        [ -e "$report" ] && { echo "=== A test hung; its stacks ($report):"; cat "$report"; }
    done
    return "$status"
}

# Line tables are all the debug information a test run needs: the hang stacks
# and the sanitizers' reports still name each function, file and line, and the
# builds take about half the time they take with full debug information.
line_tables=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

cmake -S . -B build-tests -G Ninja "${line_tables[@]}"
cmake --build build-tests --target quorvane_tests quorvane_host_tests
run_tests build-tests

cmake -S . -B build-sanitize -G Ninja "${line_tables[@]}" -DQUORVANE_SANITIZE=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-sanitize --target quorvane_tests quorvane_host_tests quorvane_fuzzers
export UBSAN_OPTIONS=print_stacktrace=1
run_tests build-sanitize

scripts/fuzz.sh build-sanitize "${QUORVANE_FUZZ_SECONDS:-60}"
