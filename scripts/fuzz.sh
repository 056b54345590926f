#!/usr/bin/env bash
# Runs every fuzzer of a clang sanitizer build for a bounded time each, starting
# from its seed corpus in fuzz/corpus/<name> (only read). New inputs, logs and
# anything that crashed stay under the build folder.
# Usage: scripts/fuzz.sh [build folder] [seconds per fuzzer]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
seconds=${2:-60}

for name in state_restore preset_file; do
    work="$build/fuzz-work/$name"
    mkdir -p "$work/corpus"
    echo "Fuzzing $name for $seconds s"
    if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -dict=fuzz/xml.dict \
            -artifact_prefix="$work/" "$work/corpus" "fuzz/corpus/$name" > "$work/log.txt" 2>&1; then
        tail -n 80 "$work/log.txt"
        echo "fuzz_$name found a fault; the input is in $work/" >&2
        exit 1
    fi
    grep -E "^stat::number_of_executed_units|^Done" "$work/log.txt" || true
done
