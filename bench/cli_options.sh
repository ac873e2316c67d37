#!/usr/bin/env bash
# What each of sorvane-cli's scripting options costs: the W1 and W2 runs of
# peers.sh, timed plain and with each option, on the same generated corpus.
# Every timed run starts from a fresh, cached copy of the pristine corpus.
#
# Environment (defaults in brackets):
#   SORVANE_CLI   the program to time [build/bin/sorvane-cli of this checkout]
#   BENCH_DIR     where the corpus is generated and cached [/tmp/sorvane-bench]
#   FILES         number of files in the corpus [5000]
#   TOTAL_MB      total size of the corpus in MB of 10^6 bytes [100]
#   SEED          seed of the generator [20240611]
#   RUNS          timed runs per variant; the median is shown [3]
#   WORKLOADS     W1 (a rare token, 1% of the files change) and/or W2 (every file changes) [W1 W2]
#   VARIANTS      which variants to time (plain always) [all of them]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
SORVANE_CLI=${SORVANE_CLI:-$repo/build/bin/sorvane-cli}
BENCH_DIR=${BENCH_DIR:-/tmp/sorvane-bench}
FILES=${FILES:-5000}
TOTAL_MB=${TOTAL_MB:-100}
SEED=${SEED:-20240611}
RUNS=${RUNS:-3}
WORKLOADS=${WORKLOADS:-W1 W2}

say() { printf '%s\n' "$*" >&2; }

# shellcheck source=corpus.sh
source "$here/corpus.sh"

command -v python3 >/dev/null 2>&1 || { say "cli_options.sh needs python3"; exit 2; }
command -v script >/dev/null 2>&1 || { say "cli_options.sh needs script (bsdutils) for the terminal runs"; exit 2; }
[[ -x $SORVANE_CLI ]] || { say "$SORVANE_CLI is not built"; exit 2; }

find_of() { [[ $1 == W1 ]] && echo zqxrare || echo commontok; }
replace_of() { [[ $1 == W1 ]] && echo RAREDONE || echo COMMONDONE; }

# invoke WORKLOAD VARIANT OUT: the command a user would type, output to OUT.
invoke() {
    local wl=$1 variant=$2 out=$3 find replace
    find=$(find_of "$wl") replace=$(replace_of "$wl")
    local base=("$SORVANE_CLI" --case-sensitive --find "$find" --replace "$replace")
    case $variant in
    plain) "${base[@]}" -- "$list" -execute >"$out" 2>&1 ;;
    dry-run) "${base[@]}" --dry-run -- "$list" -execute >"$out" 2>"$out.err" ;;
    dry-run-keep) "${base[@]}" --dry-run --keep-line-endings -- "$list" -execute >"$out" 2>"$out.err" ;;
    keep-line-endings) "${base[@]}" --keep-line-endings -- "$list" -execute >"$out" 2>&1 ;;
    json) "${base[@]}" --json -- "$list" -execute >"$out" 2>&1 ;;
    quiet) "${base[@]}" --quiet -- "$list" -execute >"$out" 2>&1 ;;
    stdin-list) "${base[@]}" - -execute <"$list" >"$out" 2>&1 ;;
    # On a terminal (standard error) with and without the progress line.
    terminal) script -qec "$(printf '%q ' "${base[@]}" -- "$list" -execute) >$(printf '%q' "$out")" /dev/null >/dev/null ;;
    terminal-quiet) script -qec "$(printf '%q ' "${base[@]}" --quiet -- "$list" -execute) >$(printf '%q' "$out")" /dev/null >/dev/null ;;
    esac
}

variants=(plain dry-run dry-run-keep keep-line-endings json quiet stdin-list terminal terminal-quiet)
if [[ -n ${VARIANTS:-} ]]; then
    read -r -a chosen <<<"$VARIANTS"
    variants=(plain)
    for variant in "${chosen[@]}"; do
        [[ $variant == plain ]] || variants+=("$variant")
    done
fi

main() {
    prepare_corpus
    local results=$BENCH_DIR/options-$(date +%Y%m%d-%H%M%S)
    mkdir -p "$results"
    local times=$results/times.tsv
    : >"$times"
    local wl variant run t0 t1
    for wl in $WORKLOADS; do
        for ((run = 1; run <= RUNS; run++)); do
            for variant in "${variants[@]}"; do
                restore
                t0=$(date +%s.%N)
                invoke "$wl" "$variant" "$results/$wl-$variant-$run.out" || say "  !!! $wl $variant exited with $?"
                t1=$(date +%s.%N)
                printf '%s\t%s\t%s\n' "$wl" "$variant" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')" \
                    >>"$times"
                say "  $wl $variant run $run: $(tail -n1 "$times" | cut -f3) s"
            done
        done
    done
    restore
    # Median per workload and variant, and its ratio to the plain run.
    python3 - "$times" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    wl, variant, secs = line.rstrip("\n").split("\t")
    rows.setdefault((wl, variant), []).append(float(secs))
print(f"{'workload':<9}{'variant':<20}{'median s':>10}{'/ plain':>10}")
for (wl, variant), secs in rows.items():
    median = statistics.median(secs)
    plain = statistics.median(rows[(wl, "plain")])
    print(f"{wl:<9}{variant:<20}{median:>10.3f}{median / plain:>10.2f}")
PY
    say "Times in $results/times.tsv"
}

main "$@"
