#!/usr/bin/env bash
# System calls per file of a sorvane-cli run, counted by strace: the W1 (1% of
# the files change) and W2 (every file changes) runs of peers.sh on a smaller
# generated corpus, each on a fresh copy of the pristine corpus. Counts are
# divided by the number of files in the list; the calls made once per run
# (start-up, the list, the final flush) are a small share of them.
# Several programs may be given, to compare builds side by side.
#
# Environment (defaults in brackets):
#   SORVANE_CLIS  the programs to count, separated by spaces [build/bin/sorvane-cli of this checkout]
#   BENCH_DIR     where the corpus is generated and cached [/tmp/sorvane-bench]
#   FILES         number of files in the corpus [2000]
#   TOTAL_MB      total size of the corpus in MB of 10^6 bytes [30]
#   SEED          seed of the generator [20240611]
#   WORKLOADS     W1 and/or W2 [W1 W2]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
SORVANE_CLIS=${SORVANE_CLIS:-$repo/build/bin/sorvane-cli}
BENCH_DIR=${BENCH_DIR:-/tmp/sorvane-bench}
FILES=${FILES:-2000}
TOTAL_MB=${TOTAL_MB:-30}
SEED=${SEED:-20240611}
WORKLOADS=${WORKLOADS:-W1 W2}

say() { printf '%s\n' "$*" >&2; }

# shellcheck source=corpus.sh
source "$here/corpus.sh"

command -v strace >/dev/null 2>&1 || { say "syscalls.sh needs strace"; exit 2; }
command -v python3 >/dev/null 2>&1 || { say "syscalls.sh needs python3"; exit 2; }

prepare_corpus
args=$data/args
mkdir -p "$args"
printf '%s' zqxrare >"$args/W1.find"; printf '%s' RAREDONE >"$args/W1.replace"
printf '%s' commontok >"$args/W2.find"; printf '%s' COMMONDONE >"$args/W2.replace"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for wl in $WORKLOADS; do
    for program in $SORVANE_CLIS; do
        [[ -x $program ]] || { say "$program is not built"; exit 2; }
        restore
        strace -f -c -o "$work/counts" "$program" --case-sensitive -- "$list" "$args/$wl.find" "$args/$wl.replace" \
            -execute >/dev/null 2>&1
        status=$(python3 "$here/bench_util.py" verify "$wl" "$corpus" "$list" "$manifest" "$hashes") || true
        python3 - "$work/counts" "$FILES" "$wl" "$program" "$status" <<'PY'
import sys
path, files, wl, program, status = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
calls = {}
for line in open(path):
    parts = line.split()
    if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] not in ("total",):
        try:
            calls[parts[-1]] = int(parts[3])
        except ValueError:
            pass
total = sum(calls.values())
print(f"{wl} {program}: {total / files:.1f} calls per file ({status})")
for name, count in sorted(calls.items(), key=lambda kv: -kv[1]):
    if count / files >= 0.05:
        print(f"    {name:<12} {count / files:6.2f}")
PY
    done
done
