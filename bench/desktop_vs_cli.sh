#!/usr/bin/env bash
# The desktop program's run against sorvane-cli's on the same list: both
# started with LISTFILE FINDFILE REPLACEFILE -execute (the desktop under Qt's
# offscreen platform, so that no display is needed; it closes itself after a
# run started from its command line), alternating in every round, each on a
# fresh cached copy of the pristine corpus. The options are the programs'
# defaults (case-insensitive), the same for both.
#
# Two comparisons: the whole programs, and the runs alone. The desktop's run
# alone is what desktop_run_bench measures (its whole minus the time its
# window takes to load the list); sorvane-cli's is its time with -execute
# minus its time without (start-up and the list only).
#
# Environment (defaults in brackets):
#   SORVANE_CLI   the command-line program [build/bin/sorvane-cli of this checkout]
#   SORVANE       the desktop program [build/bin/sorvane of this checkout]
#   DESKTOP_BENCH the desktop's run alone [build/bench/desktop_run_bench of this checkout]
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
DESKTOP_BENCH=${DESKTOP_BENCH:-$repo/build/bench/desktop_run_bench}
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
for program in "$SORVANE_CLI" "$SORVANE" "$DESKTOP_BENCH"; do
    [[ -x $program ]] || { say "$program is not built"; exit 2; }
done

find_of() { [[ $1 == W1 ]] && echo zqxrare || echo commontok; }
replace_of() { [[ $1 == W1 ]] && echo RAREDONE || echo COMMONDONE; }

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }

# check WORKLOAD PROGRAM: the corpus as the run should leave it, noted in $checks.
check() {
    local status
    status=$(python3 "$here/bench_util.py" verify "$1" "$corpus" "$list" "$manifest" "$hashes") || true
    printf '%s\t%s\t%s\n' "$1" "$2" "$status" >>"$checks"
}

# time_run WORKLOAD PROGRAM: "whole run" seconds of one run of the program.
time_run() {
    local wl=$1 program=$2 t0 t1 t2 run
    restore
    if [[ $program == desktop ]]; then
        t0=$(date +%s.%N)
        QT_QPA_PLATFORM=offscreen "$SORVANE" "$list" "$args/$wl.find" "$args/$wl.replace" -execute >/dev/null 2>&1
        t1=$(date +%s.%N)
        check "$wl" desktop
        restore
        run=$(QT_QPA_PLATFORM=offscreen "$DESKTOP_BENCH" "$list" "$args/$wl.find" "$args/$wl.replace" 2>/dev/null |
            awk '$1 == "run" { print $2 }')
        check "$wl" desktop_run_bench
        echo "$(seconds "$t0" "$t1") $run"
    else
        t0=$(date +%s.%N)
        "$SORVANE_CLI" "$list" "$args/$wl.find" "$args/$wl.replace" >/dev/null 2>&1 || true
        t1=$(date +%s.%N)
        "$SORVANE_CLI" "$list" "$args/$wl.find" "$args/$wl.replace" -execute >/dev/null 2>&1
        t2=$(date +%s.%N)
        check "$wl" cli
        echo "$(seconds "$t1" "$t2") $(awk -v a="$(seconds "$t0" "$t1")" -v b="$(seconds "$t1" "$t2")" 'BEGIN { printf "%.4f", b - a }')"
    fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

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

printf '%-9s %9s %11s %8s %9s %11s %8s\n' workload "cli s" "desktop s" ratio "cli run" "desktop run" ratio
for wl in $WORKLOADS; do
    cli=() desktop=() ratios=() cliRun=() desktopRun=() runRatios=()
    for ((run = 1; run <= RUNS; run++)); do
        read -r c cr <<<"$(time_run "$wl" cli)"
        read -r d dr <<<"$(time_run "$wl" desktop)"
        cli+=("$c") desktop+=("$d") ratios+=("$(ratio "$d" "$c")")
        cliRun+=("$cr") desktopRun+=("$dr") runRatios+=("$(ratio "$dr" "$cr")")
        say "  $wl round $run: cli $c s (run $cr s), desktop $d s (run $dr s)"
    done
    printf '%-9s %9s %11s %8s %9s %11s %8s\n' "$wl" "$(median "${cli[@]}")" "$(median "${desktop[@]}")" \
        "$(median "${ratios[@]}")" "$(median "${cliRun[@]}")" "$(median "${desktopRun[@]}")" "$(median "${runRatios[@]}")"
done
echo
echo "Median of $RUNS rounds; each ratio (desktop / cli) is the median of the same-round ratios."
if grep -v $'\tok' "$checks" >&2; then
    say "some runs did not leave the corpus as expected (above)"
    exit 1
fi
