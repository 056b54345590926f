#!/usr/bin/env bash
# Writes scripts/bundle-code-order.txt, the list of the bundle's code sections
# that a host runs while it loads the bundle, creates the component and its
# edit controller, prepares and plays a chord, with the effects off and on
# (quorvane_host_memory at one rate under callgrind, which follows its forks). The bundle's link places these sections side by side, so
# the pages a host keeps resident hold the code it runs and little else.
# Rerun after changes that add or rename much of that code; a stale list only
# costs resident pages. Needs valgrind and python3 (Debian packages).
# Usage: scripts/order-bundle-code.sh [Release build folder, default build-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}

cmake --build "$build" --target quorvane_host_memory Quorvane_VST3
bundle=$(find "$build" -name Quorvane.so -path "*VST3*" -not -path "*/.vst3/*" | head -n 1)
work="$build/code-order"
mkdir -p "$work"

rm -f "$work"/callgrind.*.out
valgrind --tool=callgrind --demangle=no \
    --callgrind-out-file="$work/callgrind.%p.out" \
    "$build/bench/quorvane_host_memory" "$bundle" 48000 > "$work/run.txt" 2>&1
nm --defined-only "$bundle" > "$work/symbols.txt"

python3 - "$work/symbols.txt" "$build/Quorvane_VST3.map" "$bundle" $(ls -tr "$work"/callgrind.*.out) \
    > "$work/order.txt" <<'PYTHON'
import bisect, os, re, sys
symbolFile, mapFile, bundle = sys.argv[1:4]
profiles = sys.argv[4:]

# Functions that ran inside the bundle, as callgrind names them.
ran, seen = [], set()
for profile in profiles:
    objects, functions, current = {}, {}, None
    for line in open(profile, errors="replace"):
        m = re.match(r"(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, key, name = m.groups()
        table = objects if kind in ("ob", "cob") else functions
        if name:
            table[key] = name
        if kind == "ob":
            current = objects.get(key)
        elif kind == "fn" and current and os.path.realpath(current) == os.path.realpath(bundle):
            function = functions[key].split("'")[0]
            if function not in seen:
                seen.add(function)
                ran.append(function)

# Their addresses (a name may stand for several local functions or aliases).
addresses = {}
for line in open(symbolFile):
    parts = line.split()
    if len(parts) == 3 and parts[1] in "tTwW":
        addresses.setdefault(parts[2], []).append(int(parts[0], 16))

# The link's input code sections: start, size, name.
sections = []
pending = None
for line in open(mapFile, errors="replace"):
    m = re.match(r"^ (\.text\S*)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s)?", line)
    if m:
        pending = m.group(1) if m.group(2) is None else None
        if m.group(2) is not None and int(m.group(3), 16) > 0:
            sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1)))
        continue
    m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s", line)
    if pending and m and int(m.group(2), 16) > 0:
        sections.append((int(m.group(1), 16), int(m.group(2), 16), pending))
    pending = None
sections.sort()
starts = [s[0] for s in sections]

# Sorted, so that a rerun over the same code writes the same list: every
# section listed runs, so their order among themselves does not matter.
written = set()
for function in ran:
    for address in addresses.get(function, []):
        i = bisect.bisect_right(starts, address) - 1
        if i < 0:
            continue
        start, size, name = sections[i]
        # A plain ".text" holds a whole file's code: ordering it moves nothing.
        if address < start + size and name != ".text":
            written.add(name)
print("\n".join(sorted(written)))
PYTHON
mv "$work/order.txt" scripts/bundle-code-order.txt
echo "$(wc -l < scripts/bundle-code-order.txt) sections in scripts/bundle-code-order.txt; rebuild to use them"
