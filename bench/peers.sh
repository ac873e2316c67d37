#!/usr/bin/env bash
# Times sorvane-cli against the usual command-line tools that replace text in
# files (sed -i, perl -pi, sd, rpl) on a generated corpus, next to what just
# reading the files (cat, rg -c) and copying them (cp -a) costs.
#
# Every timed run starts from a fresh copy of the pristine corpus (the restore
# is not timed) whose files have then been read once, so every tool finds the
# corpus in the page cache the same way. After every run a check compares the
# corpus with the manifest of the generator: every file that holds the find
# text must have changed, with the right number of replacements and no match
# left, and every other file must be byte for byte as before. A failed check
# is shown in the table.
#
# Environment (defaults in brackets):
#   SORVANE_CLI   the program to time [build/bin/sorvane-cli of this checkout]
#   BENCH_DIR     where the corpus is generated and cached [/tmp/sorvane-bench]
#   FILES         number of files in the corpus [20000]
#   TOTAL_MB      total size of the corpus in MB of 10^6 bytes [300]
#   SEED          seed of the generator [20240611]
#   RUNS          timed runs per tool and workload; the median is shown [3]
#   SORVANE_EXTRA switches added to every sorvane-cli run (--preserve-case) []
#   SORVANE_CASELESS set to 1 to leave --case-sensitive out of W1-W3 [0]
#   WORKLOADS     which workloads to run [W1 W2 W3 W4]
#   TOOLS         which tools to time [sorvane sed perl sd rpl]; sorvane-no-undo
#                 is sorvane-cli keeping no way back (no journal of its runs)
#   REFERENCES    set to 0 to skip the cat, rg -c and cp -a references, and
#                 rg -c timed in every round of every workload [1]
#   FLUSH         set to 1 to end every timed command with sync, so that the
#                 time includes writing the changes to disk [0]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
SORVANE_CLI=${SORVANE_CLI:-$repo/build/bin/sorvane-cli}
BENCH_DIR=${BENCH_DIR:-/tmp/sorvane-bench}
FILES=${FILES:-20000}
TOTAL_MB=${TOTAL_MB:-300}
SEED=${SEED:-20240611}
RUNS=${RUNS:-3}
WORKLOADS=${WORKLOADS:-W1 W2 W3 W4}
TOOLS=${TOOLS:-sorvane sed perl sd rpl}
REFERENCES=${REFERENCES:-1}
FLUSH=${FLUSH:-0}
SORVANE_EXTRA=${SORVANE_EXTRA:-}
SORVANE_CASELESS=${SORVANE_CASELESS:-0}
# sorvane-cli keeps the journals of its runs (the way back of --undo) with the
# benchmark, under its default limits, not among the user's own.
export XDG_STATE_HOME=$BENCH_DIR/state

say() { printf '%s\n' "$*" >&2; }

# --- peers -----------------------------------------------------------------
ensure_tools() {
    local missing=() cmd pkg
    for pair in sed:sed perl:perl sd:sd rpl:rpl rg:ripgrep xargs:findutils python3:python3; do
        cmd=${pair%%:*} pkg=${pair#*:}
        command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
    done
    if ((${#missing[@]})); then
        say "Installing ${missing[*]} ..."
        local sudo=()
        [[ $(id -u) -eq 0 ]] || sudo=(sudo)
        if ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1; then
            "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 || true
            DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1 ||
                say "warning: could not install ${missing[*]}; the tools that are missing are skipped"
        fi
    fi
    command -v python3 >/dev/null 2>&1 || { say "peers.sh needs python3"; exit 2; }
}

# --- corpus ----------------------------------------------------------------
# shellcheck source=corpus.sh
source "$here/corpus.sh"

# --- the commands timed ----------------------------------------------------
args=$data/args
write_arguments() {
    mkdir -p "$args"
    printf '%s' 'zqxrare' >"$args/W1.find";         printf '%s' 'RAREDONE' >"$args/W1.replace"
    printf '%s' 'commontok' >"$args/W2.find";       printf '%s' 'COMMONDONE' >"$args/W2.replace"
    printf '%s' '(\w+)@(\w+)' >"$args/W3.find";     printf '%s' '$2 at $1' >"$args/W3.replace"
    printf '%s' 'CaseTok' >"$args/W4.find";         printf '%s' 'CaseDone' >"$args/W4.replace"
}

# The command a user would type for the workload with the tool.
invoke() {
    local wl=$1 tool=$2
    case $tool in
    sorvane | sorvane-no-undo)
        local flags=(--case-sensitive)
        [[ $tool == sorvane-no-undo ]] && flags+=(--no-undo)
        [[ $SORVANE_CASELESS == 1 ]] && flags=()
        [[ $wl == W3 ]] && flags+=(--regex)
        [[ $wl == W4 ]] && flags=()
        flags+=($SORVANE_EXTRA)
        "$SORVANE_CLI" "${flags[@]}" -- "$list" "$args/$wl.find" "$args/$wl.replace" -execute ;;
    sed)
        case $wl in
        W1) xargs -a "$list" -d '\n' sed -i 's/zqxrare/RAREDONE/g' ;;
        W2) xargs -a "$list" -d '\n' sed -i 's/commontok/COMMONDONE/g' ;;
        W3) xargs -a "$list" -d '\n' sed -i -E 's/([[:alnum:]_]+)@([[:alnum:]_]+)/\2 at \1/g' ;;
        W4) xargs -a "$list" -d '\n' sed -i 's/CaseTok/CaseDone/gI' ;;
        esac ;;
    perl)
        case $wl in
        W1) xargs -a "$list" -d '\n' perl -pi -e 's/zqxrare/RAREDONE/g' ;;
        W2) xargs -a "$list" -d '\n' perl -pi -e 's/commontok/COMMONDONE/g' ;;
        W3) xargs -a "$list" -d '\n' perl -pi -e 's/(\w+)@(\w+)/$2 at $1/g' ;;
        W4) xargs -a "$list" -d '\n' perl -pi -e 's/CaseTok/CaseDone/gi' ;;
        esac ;;
    sd)
        case $wl in
        W1) xargs -a "$list" -d '\n' sd -s 'zqxrare' 'RAREDONE' ;;
        W2) xargs -a "$list" -d '\n' sd -s 'commontok' 'COMMONDONE' ;;
        W3) xargs -a "$list" -d '\n' sd '(\w+)@(\w+)' '$2 at $1' ;;
        W4) xargs -a "$list" -d '\n' sd -s -f i 'CaseTok' 'CaseDone' ;;
        esac ;;
    rpl)
        # rpl takes a (Python) regular expression unless -F is given.
        case $wl in
        W1) xargs -a "$list" -d '\n' rpl -q -F 'zqxrare' 'RAREDONE' ;;
        W2) xargs -a "$list" -d '\n' rpl -q -F 'commontok' 'COMMONDONE' ;;
        W3) xargs -a "$list" -d '\n' rpl -q '(\w+)@(\w+)' '\2 at \1' ;;
        W4) xargs -a "$list" -d '\n' rpl -q -F -i 'CaseTok' 'CaseDone' ;;
        esac ;;
    "rg -c")
        # rg exits 1 for a batch of files without a match, which xargs reports as 123.
        xargs -a "$list" -d '\n' rg -c -F 'zqxrare' >/dev/null || [[ $? -eq 123 ]] ;;
    cat)
        xargs -a "$list" -d '\n' cat >/dev/null ;;
    "cp -a")
        cp -a "$corpus" "$data/copy" ;;
    esac
}

available() {
    case $1 in
    sorvane | sorvane-no-undo) [[ -x $SORVANE_CLI ]] ;;
    "rg -c") command -v rg >/dev/null 2>&1 ;;
    "cp -a" | cat) true ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
    esac
}

now() { date +%s.%N; }

# time_one WORKLOAD TOOL RUN: one timed run, appended to the times file.
time_one() {
    local wl=$1 tool=$2 run=$3 t0 t1 rc secs status
    local log="$results/logs/$wl-${tool// /_}-$run"
    if ! available "$tool"; then
        printf '%s\t%s\t%s\tn/a\t%s\n' "$wl" "$tool" "$run" "n/a (not installed/built)" >>"$times"
        return
    fi
    t0=$(now)
    set +e
    invoke "$wl" "$tool" >"$log.out" 2>"$log.err"
    rc=$?
    ((FLUSH)) && sync
    set -e
    t1=$(now)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
    if ((rc != 0)); then
        status="exit $rc"
    elif [[ $wl == R || $tool == "rg -c" ]]; then
        if [[ $tool == "cp -a" ]]; then
            local n
            n=$(find "$data/copy" -type f | wc -l)
            [[ $n -eq $FILES ]] && status="ok (copy of $n files)" || status="copied $n of $FILES files"
        else
            status="ok (read only)"
        fi
    else
        status=$(python3 "$here/bench_util.py" verify "$wl" "$corpus" "$list" "$manifest" "$hashes" 2>>"$log.err") || true
    fi
    printf '%s\t%s\t%s\t%s\t%s\n' "$wl" "$tool" "$run" "$secs" "$status" >>"$times"
    say "  $wl $tool run $run: $secs s, $status"
    [[ $status == ok* ]] || say "  !!! $wl $tool run $run: $status (see $log.err)"
}

main() {
    ensure_tools
    prepare_corpus
    write_arguments
    results=$BENCH_DIR/results-$(date +%Y%m%d-%H%M%S)
    mkdir -p "$results/logs"
    times=$results/times.tsv
    : >"$times"
    [[ -x $SORVANE_CLI ]] || say "warning: $SORVANE_CLI is not built; its rows are marked n/a"

    local wl tool run
    for wl in $WORKLOADS; do
        say "Workload $wl"
        for ((run = 1; run <= RUNS; run++)); do
            for tool in $TOOLS; do
                if available "$tool"; then restore; fi
                time_one "$wl" "$tool" "$run"
            done
            # The reading floor again in the same round, so that a ratio to it
            # compares runs the machine made in the same state.
            if ((REFERENCES)) && available "rg -c"; then
                warm
                time_one "$wl" "rg -c" "$run"
            fi
        done
    done
    if ((REFERENCES)); then
        say "References"
        restore
        for ((run = 1; run <= RUNS; run++)); do
            for tool in "rg -c" cat "cp -a"; do
                rm -rf "$data/copy"
                warm
                time_one R "$tool" "$run"
            done
        done
        rm -rf "$data/copy"
    fi
    restore

    local bytes
    bytes=$(awk -F'\t' 'NR > 1 { s += $2 } END { print s }' "$manifest")
    {
        echo
        python3 "$here/bench_util.py" table "$times" "$bytes" "$FILES"
        cat <<EOF

Median of $RUNS runs; MB/s = corpus MB / median seconds.
fastest peer/tool = median of the fastest peer that passed its check / median
of this tool (above 1: faster than every peer). tool/rg -c, tool/cat and
tool/cp -a = median of this tool / median of that reference (how many times
the cost of just searching, just reading or just copying every file); same
round = median, over the rounds, of this tool's run / the rg -c run timed
right after it in the same round (rows "rg -c" of each workload), which the
machine's drift over a long benchmark does not skew.
Before every timed run the corpus is restored from a pristine copy, synced and
read once (none of it timed), so every tool starts with the corpus in the page
cache; caches are not dropped. $( ((FLUSH)) && echo "Every timed command ends with sync." || echo "The timed commands are not followed by sync.")
Peers run over the same list of files through xargs -d '\\n'. W1-W3 run
sorvane-cli with --case-sensitive (as the peers are); W4 runs every tool
case-insensitively (sed I, perl i, sd -f i, rpl -i, sorvane-cli's default).
What is compared is the replacement the user asked for; the tools' semantics
differ: sorvane-cli rewrites only files whose text changed, writes every line
break of a changed file as CR LF, writes each changed file to a temporary file
that it renames over the original, and appends to its activity log (log.txt
beside the program); sed -i and perl -pi rewrite every file, even one with no
match.
Tools: $(sed --version | head -1); perl $(perl -e 'print $^V'); $(sd --version 2>/dev/null || echo 'sd missing');
$(rpl --version 2>/dev/null | head -1 || echo 'rpl missing'); $(rg --version 2>/dev/null | head -1 || echo 'rg missing'); $(nproc) CPUs.
Raw times: $times
EOF
    } | tee "$results/table.txt"
}

main "$@"
