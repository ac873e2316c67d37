#!/usr/bin/env bash
# The desktop program's run against sorvane-cli's on the same list: both
# started with LISTFILE FINDFILE REPLACEFILE -execute (the desktop under Qt's
# offscreen platform, so that no display is needed; it closes itself after a
# run started from its command line), alternating in every round, each on a
# fresh cached copy of the pristine corpus. The options are the programs'
# defaults (case-insensitive), the same for both.
#
# Environment (defaults in brackets):
#   SORVANE_CLI   the command-line program [build/bin/sorvane-cli of this checkout]
#   SORVANE       the desktop program [build/bin/sorvane of this checkout]
#   BENCH_DIR     where the corpus is generated and cached [/tmp/sorvane-bench]
#   FILES         number of files in the corpus [20000]
#   TOTAL_MB      total size of the corpus in MB of 10^6 bytes [300]
#   SEED          seed of the generator [20240611]
#   RUNS          rounds; the median is shown [3]
#   WORKLOADS     W1 (a rare token, 1% of the files change) and/or W2 (every file changes) [W1 W2]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
SORVANE_CLI=${SORVANE_CLI:-$repo/build/bin/sorvane-cli}
SORVANE=${SORVANE:-$repo/build/bin/sorvane}
BENCH_DIR=${BENCH_DIR:-/tmp/sorvane-bench}
FILES=${FILES:-20000}
TOTAL_MB=${TOTAL_MB:-300}
SEED=${SEED:-20240611}
RUNS=${RUNS:-3}
WORKLOADS=${WORKLOADS:-W1 W2}

say() { printf '%s\n' "$*" >&2; }

# shellcheck source=corpus.sh
source "$here/corpus.sh"

command -v python3 >/dev/null 2>&1 || { say "desktop_vs_cli.sh needs python3"; exit 2; }
for program in "$SORVANE_CLI" "$SORVANE"; do
    [[ -x $program ]] || { say "$program is not built"; exit 2; }
done

find_of() { [[ $1 == W1 ]] && echo zqxrare || echo commontok; }
replace_of() { [[ $1 == W1 ]] && echo RAREDONE || echo COMMONDONE; }

# time_run WORKLOAD PROGRAM: seconds of one run, its check appended to $checks.
time_run() {
    local wl=$1 program=$2 t0 t1 status
    restore
    t0=$(date +%s.%N)
    if [[ $program == desktop ]]; then
        QT_QPA_PLATFORM=offscreen "$SORVANE" "$list" "$args/$wl.find" "$args/$wl.replace" -execute >/dev/null 2>&1
    else
        "$SORVANE_CLI" "$list" "$args/$wl.find" "$args/$wl.replace" -execute >/dev/null 2>&1
    fi
    t1=$(date +%s.%N)
    status=$(python3 "$here/bench_util.py" verify "$wl" "$corpus" "$list" "$manifest" "$hashes") || true
    printf '%s\t%s\t%s\n' "$wl" "$program" "$status" >>"$checks"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

prepare_corpus
args=$data/args
mkdir -p "$args"
for wl in W1 W2; do
    printf '%s' "$(find_of $wl)" >"$args/$wl.find"
    printf '%s' "$(replace_of $wl)" >"$args/$wl.replace"
done
checks=$(mktemp)
trap 'rm -f "$checks"' EXIT

printf '%-9s %10s %10s %14s\n' workload "cli s" "desktop s" "desktop/cli"
for wl in $WORKLOADS; do
    cli=() desktop=() ratios=()
    for ((run = 1; run <= RUNS; run++)); do
        c=$(time_run "$wl" cli)
        d=$(time_run "$wl" desktop)
        cli+=("$c") desktop+=("$d")
        ratios+=("$(awk -v a="$d" -v b="$c" 'BEGIN { printf "%.3f", a / b }')")
        say "  $wl round $run: cli $c s, desktop $d s"
    done
    printf '%-9s %10s %10s %14s\n' "$wl" "$(median "${cli[@]}")" "$(median "${desktop[@]}")" "$(median "${ratios[@]}")"
done
echo
echo "Median of $RUNS rounds; desktop/cli is the median of the same-round ratios."
if grep -v $'\tok' "$checks" >&2; then
    say "some runs did not leave the corpus as expected (above)"
    exit 1
fi
