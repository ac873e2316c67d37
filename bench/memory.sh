#!/usr/bin/env bash
# Peak memory of one sorvane-cli run over a single large file in which the
# find text occurs on every line, measured with /usr/bin/time -v.
#
# The text of a file is held as UTF-16 while it is searched, so the yardstick
# is the file's size on disk plus its size as UTF-16 (2 bytes per character).
# Target: the peak resident set stays at most 4 x the UTF-16 size plus the size
# on disk.
#
# Environment (defaults in brackets):
#   SORVANE_CLI   the program to measure [build/bin/sorvane-cli of this checkout]
#   BENCH_DIR     where the file is generated and cached [/tmp/sorvane-bench]
#   MEM_MB        size of the file in MB of 10^6 bytes [200]
#   REPLACE       the replacement of "commontok" [COMMONDONE, one character
#                 longer; "commondon" keeps the length]
#
# Then the cost of a runaway replacement (x* by $_ in a 26-byte file), which
# must fail its file at the growth limit within moments and little memory.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
SORVANE_CLI=${SORVANE_CLI:-$repo/build/bin/sorvane-cli}
BENCH_DIR=${BENCH_DIR:-/tmp/sorvane-bench}
MEM_MB=${MEM_MB:-200}
REPLACE=${REPLACE:-COMMONDONE}

say() { printf '%s\n' "$*" >&2; }

if [[ ! -x /usr/bin/time ]]; then
    say "Installing time ..."
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq time >/dev/null 2>&1 || {
        "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 || true
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq time >/dev/null
    }
fi
[[ -x $SORVANE_CLI ]] || { say "memory.sh: $SORVANE_CLI is not built (set SORVANE_CLI)"; exit 2; }

dir=$BENCH_DIR/memory-$MEM_MB
pristine=$dir/big.pristine
work=$dir/big.txt
if [[ ! -f $pristine ]]; then
    say "Generating a $MEM_MB MB file in $dir ..."
    mkdir -p "$dir"
    # Lines of 40-120 ASCII characters, each holding the find text once.
    python3 - "$pristine" "$MEM_MB" <<'EOF'
import random, sys
path, mb = sys.argv[1], float(sys.argv[2])
rng = random.Random(4242)
letters = "abcdefghijklmnoprstuvwy"
words = sorted({"".join(rng.choice(letters) for _ in range(rng.randint(2, 9))) for _ in range(5000)})
words = [w for w in words if "commontok" not in w and "commondone" not in w]
lines = []
for _ in range(20000):
    parts = rng.choices(words, k=rng.randint(5, 16))
    parts.insert(rng.randrange(len(parts) + 1), "commontok")
    lines.append(" ".join(parts))
block = ("\n".join(lines) + "\n").encode("ascii")
target = int(mb * 1_000_000)
with open(path, "wb") as f:
    written = 0
    while written + len(block) <= target:
        f.write(block)
        written += len(block)
    rest = block[: target - written]
    rest = rest[: rest.rfind(b"\n") + 1]
    f.write(rest)
EOF
fi

printf '%s' 'commontok' >"$dir/find.txt"
printf '%s' "$REPLACE" >"$dir/replace.txt"
printf '%s\n' "$work" >"$dir/list.txt"
cp "$pristine" "$work"
sync

size=$(stat -c %s "$work")
chars=$(python3 -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8", newline="").read()))' "$work")
occurrences=$(grep -o commontok "$work" | wc -l)

say "Running $SORVANE_CLI over $work ..."
set +e
/usr/bin/time -v -o "$dir/time.txt" "$SORVANE_CLI" --case-sensitive -- \
    "$dir/list.txt" "$dir/find.txt" "$dir/replace.txt" -execute >"$dir/out.txt" 2>"$dir/err.txt"
rc=$?
set -e
peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")
elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$dir/time.txt")
left=$(grep -c commontok "$work" || true)
done_count=$(grep -o "$REPLACE" "$work" | wc -l)

python3 - "$size" "$chars" "$peak_kb" "$rc" "$elapsed" "$occurrences" "$done_count" "$left" <<'EOF'
import sys
size, chars, peak_kb, rc = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
elapsed, occurrences, done, left = sys.argv[5], int(sys.argv[6]), int(sys.argv[7]), int(sys.argv[8])
mb = 1e6
peak = peak_kb * 1024
utf16 = 2 * chars
limit = 4 * utf16 + size
print(f"File:                 {size / mb:.1f} MB on disk, {chars} characters, {occurrences} matches")
print(f"As UTF-16:            {utf16 / mb:.1f} MB")
print(f"Exit status:          {rc}, wall clock {elapsed}")
print(f"Replaced:             {done} of {occurrences} ({left} lines still hold the find text)")
print(f"Peak resident set:    {peak / mb:.1f} MB")
print(f"peak / (UTF-16 + disk size) = {peak / (utf16 + size):.2f}")
print(f"peak / size on disk = {peak / size:.2f}")
print(f"Target: at most 4 x UTF-16 size + size on disk = {limit / mb:.1f} MB, "
      f"i.e. a ratio of at most {limit / (utf16 + size):.2f}: "
      + ("met" if peak <= limit else "NOT MET"))
if rc != 0 or done != occurrences or left != 0:
    print("!!! the run did not replace every match; the figure is not valid")
    sys.exit(1)
EOF

runaway=$dir/runaway.txt
printf 'abcdefghijklmnopqrstuvwxyz' >"$runaway"
printf '%s\n' "$runaway" >"$dir/runaway-list.txt"
set +e
/usr/bin/time -f '%e %M' -o "$dir/runaway-time.txt" "$SORVANE_CLI" --regex --quiet --find 'x*' --replace '$_' \
    "$dir/runaway-list.txt" -execute >/dev/null 2>&1
set -e
read -r seconds kb < <(tail -n 1 "$dir/runaway-time.txt")
echo "Runaway (x* by \$_, 26 bytes): failed its file after $seconds s with a peak of $((kb / 1024)) MB"
