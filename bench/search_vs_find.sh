#!/bin/sh
# Compares one file search (filter "x", sizes off and on, icons off) with
# find(1) doing the same over the same tree.
#
#   bench/search_vs_find.sh [BENCH_PROGRAM] [TREE]
#
# BENCH_PROGRAM defaults to build-search/bench/search_bench, TREE to
# /tmp/sorvane-search-tree (made by the bench program when missing: 100,000
# files in 1,000 folders, one name in ten holding an "x"). Every time is the
# best of five warm runs of a whole process, so the ratio compares the walks
# and not the disk cache.
set -eu

bench=${1:-build-search/bench/search_bench}
tree=${2:-/tmp/sorvane-search-tree}

"$bench" --make-tree "$tree"

best_ms() {
    best=""
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

found=$(find "$tree" -name '*x*' | wc -l)
rows=$("$bench" --search "$tree" x | cut -d' ' -f2)
find_plain=$(best_ms find "$tree" -name '*x*')
find_sizes=$(best_ms find "$tree" -name '*x*' -printf '%s\n')
search_plain=$(best_ms "$bench" --search "$tree" x)
search_sizes=$(best_ms "$bench" --search "$tree" x --sizes)

printf '%-40s %8s %8s %10s\n' "over $tree" found ms "search/find"
printf '%-40s %8s %8s\n' "find -name '*x*'" "$found" "$find_plain"
printf '%-40s %8s %8s %10s\n' "search, filter x" "$rows" "$search_plain" "$(ratio "$search_plain" "$find_plain")"
printf '%-40s %8s %8s\n' "find -name '*x*' -printf '%s'" "$found" "$find_sizes"
printf '%-40s %8s %8s %10s\n' "search, filter x, sizes" "$rows" "$search_sizes" "$(ratio "$search_sizes" "$find_sizes")"
