# The generated corpus shared by the benchmark scripts, sourced by them after
# they set here, BENCH_DIR, FILES, TOTAL_MB, SEED and say().
#   prepare_corpus   generates it once (cached until the generator or its parameters change)
#   restore          a fresh working copy from the pristine one, synced and read once
data=$BENCH_DIR/corpus-$FILES-$TOTAL_MB-$SEED
corpus=$data/corpus        # the folder the tools work on (the list names it)
pristine=$data/pristine    # untouched copy
list=$data/list.txt
manifest=$data/manifest.tsv
hashes=$data/hashes.tsv

prepare_corpus() {
    local stamp
    stamp="$(md5sum "$here/corpus_gen.py" | cut -d' ' -f1) $FILES $TOTAL_MB $SEED"
    if [[ -f $data/stamp && $(cat "$data/stamp") == "$stamp" && -d $pristine ]]; then
        say "Using the corpus cached in $data"
        return
    fi
    say "Generating the corpus in $data ..."
    rm -rf "$data"
    mkdir -p "$data"
    python3 "$here/corpus_gen.py" --out "$corpus" --list "$list" --manifest "$manifest" \
        --files "$FILES" --total-mb "$TOTAL_MB" --seed "$SEED" >&2
    python3 "$here/bench_util.py" hashes "$list" "$hashes"
    cp -a "$corpus" "$pristine"
    printf '%s' "$stamp" >"$data/stamp"
}

warm() { xargs -a "$list" -d '\n' cat >/dev/null; }

restore() {
    rm -rf "$corpus"
    cp -a "$pristine" "$corpus"
    sync
    warm
}

