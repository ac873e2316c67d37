#!/usr/bin/env python3
"""Helpers of bench/peers.sh: checksums of the pristine corpus, the check that
a tool really did the replacement asked for, and the result table.

  bench_util.py hashes  LIST OUT
  bench_util.py verify  WORKLOAD ROOT LIST MANIFEST HASHES
  bench_util.py table   TIMES CORPUS_BYTES FILES
"""
import hashlib
import statistics
import sys

# What each workload must leave behind. 'column' names the manifest column
# with the number of matches per file; 'gone' is what must no longer occur in
# a changed file; 'mark' is what the replacement writes, counted per file
# (case-insensitively where 'fold' is set, since a case-insensitive replace
# may keep the case of what it found).
WORKLOADS = {
    "W1": dict(column="zqxrare", gone=b"zqxrare", mark=b"RAREDONE", fold=False),
    "W2": dict(column="commontok", gone=b"commontok", mark=b"COMMONDONE", fold=False),
    "W3": dict(column="email", gone=b"@", mark=b" at ", fold=False),
    "W4": dict(column="casetok", gone=b"casetok", mark=b"casedone", fold=True),
}

WORKLOAD_TITLES = {
    "W1": "W1 literal in 1% of files",
    "W2": "W2 literal in every file",
    "W3": "W3 regex (\\w+)@(\\w+) -> $2 at $1",
    "W4": "W4 case-insensitive literal",
    "R": "References (physical limits)",
}

PEERS = ("sed", "perl", "sd", "rpl")


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def digest(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        h.update(f.read())
    return h.hexdigest()


def cmd_hashes(list_path, out_path):
    with open(out_path, "w", encoding="utf-8") as out:
        for p in read_list(list_path):
            out.write(f"{digest(p)}\t{p}\n")


def cmd_verify(workload, root, list_path, manifest_path, hashes_path):
    w = WORKLOADS[workload]
    root = root.rstrip("/") + "/"
    expected = {}
    with open(manifest_path, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        col = header.index(w["column"])
        for line in f:
            fields = line.rstrip("\n").split("\t")
            expected[root + fields[0]] = int(fields[col])
    pristine = {}
    with open(hashes_path, encoding="utf-8") as f:
        for line in f:
            h, p = line.rstrip("\n").split("\t", 1)
            pristine[p] = h
    unchanged_expected = wrong_count = left_over = changed_unexpected = missing = 0
    changed = 0
    examples = []
    for p in read_list(list_path):
        try:
            with open(p, "rb") as f:
                data = f.read()
        except OSError:
            missing += 1
            examples.append(f"missing {p}")
            continue
        same = hashlib.md5(data).hexdigest() == pristine.get(p)
        n = expected.get(p, 0)
        if n == 0:
            if not same:
                changed_unexpected += 1
                examples.append(f"changed but should not be: {p}")
            continue
        if same:
            unchanged_expected += 1
            examples.append(f"not changed: {p}")
            continue
        changed += 1
        text = data.lower() if w["fold"] else data
        if text.count(w["gone"]) != 0:
            left_over += 1
            examples.append(f"matches left: {p}")
        elif text.count(w["mark"]) != n:
            wrong_count += 1
            examples.append(f"{text.count(w['mark'])} replacements instead of {n}: {p}")
    want = sum(1 for n in expected.values() if n > 0)
    problems = []
    if missing:
        problems.append(f"{missing} missing")
    if unchanged_expected:
        problems.append(f"{unchanged_expected}/{want} not changed")
    if left_over:
        problems.append(f"{left_over} with matches left")
    if wrong_count:
        problems.append(f"{wrong_count} wrong count")
    if changed_unexpected:
        problems.append(f"{changed_unexpected} changed wrongly")
    if problems:
        print("FAIL " + ", ".join(problems))
        for e in examples[:5]:
            print("  " + e, file=sys.stderr)
        return 1
    print(f"ok {changed}/{want}")
    return 0


def fmt_ratio(x):
    if x is None:
        return "-"
    return f"{x:.2f}" if x < 100 else f"{x:.0f}"


def cmd_table(times_path, corpus_bytes, files):
    corpus_mb = int(corpus_bytes) / 1e6
    runs = {}
    order = []
    with open(times_path, encoding="utf-8") as f:
        for line in f:
            wl, tool, _run, secs, status = line.rstrip("\n").split("\t", 4)
            key = (wl, tool)
            if key not in runs:
                runs[key] = []
                order.append(key)
            runs[key].append((float(secs) if secs != "n/a" else None, status))

    def summary(key):
        entries = runs.get(key)
        if not entries:
            return None, "-"
        if all(s is None for s, _ in entries):
            return None, entries[0][1]
        secs = statistics.median(s for s, _ in entries if s is not None)
        bad = [st for _, st in entries if not st.startswith("ok")]
        if bad:
            return secs, "!! " + bad[0]
        return secs, entries[-1][1]

    def same_round(wl, tool):
        # The median of the ratios of each round's run to rg -c timed in
        # that round, when it was.
        mine, floor = runs.get((wl, tool)), runs.get((wl, "rg -c"))
        if not mine or not floor or tool == "rg -c":
            return None
        ratios = [a / b for (a, _), (b, _) in zip(mine, floor) if a is not None and b]
        return statistics.median(ratios) if ratios else None

    refs = {name: summary(("R", name))[0] for name in ("rg -c", "cat", "cp -a")}
    header = ("workload", "tool", "median s", "MB/s", "fastest peer/tool",
              "tool/rg -c", "same round", "tool/cat", "tool/cp -a", "check")
    rows = []
    failures = []
    for wl in ("W1", "W2", "W3", "W4", "R"):
        tools = [t for (w, t) in order if w == wl]
        if not tools:
            continue
        peer_times = []
        for t in tools:
            secs, status = summary((wl, t))
            if t in PEERS and secs is not None and status.startswith("ok"):
                peer_times.append(secs)
        fastest = min(peer_times) if peer_times else None
        rows.append(None)
        for i, t in enumerate(tools):
            secs, status = summary((wl, t))
            title = WORKLOAD_TITLES[wl] if i == 0 else ""
            if secs is None:
                rows.append((title, t, "n/a", "-", "-", "-", "-", "-", "-", status))
                continue
            mbs = corpus_mb / secs if secs > 0 else float("inf")
            vs_peer = fastest / secs if (fastest and wl != "R") else None
            ratios = [secs / refs[r] if refs[r] and not (wl == "R" and t == r) else None
                      for r in ("rg -c", "cat", "cp -a")]
            rows.append((title, t, f"{secs:.3f}", f"{mbs:.0f}", fmt_ratio(vs_peer), fmt_ratio(ratios[0]),
                         fmt_ratio(same_round(wl, t)), *(fmt_ratio(r) for r in ratios[1:]), status))
            if status.startswith("!!"):
                failures.append(f"{wl} {t}: {status[3:]}")
    widths = [max(len(str(r[i])) for r in rows + [header] if r) for i in range(len(header))]
    rule = "  ".join("-" * w for w in widths)

    def line(r):
        cells = []
        for i, c in enumerate(r):
            cells.append(str(c).ljust(widths[i]) if i in (0, 1, 9) else str(c).rjust(widths[i]))
        return "  ".join(cells).rstrip()

    print(f"Corpus: {files} files, {corpus_mb:.1f} MB (1 MB = 10^6 bytes)")
    print(line(header))
    for r in rows:
        print(rule if r is None else line(r))
    print(rule)
    if failures:
        print()
        print("!!! CHECK FAILED -- these figures are not comparable:")
        for f in failures:
            print("!!!   " + f)
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "hashes" and len(argv) == 4:
        return cmd_hashes(argv[2], argv[3]) or 0
    if len(argv) >= 2 and argv[1] == "verify" and len(argv) == 7:
        return cmd_verify(*argv[2:])
    if len(argv) >= 2 and argv[1] == "table" and len(argv) == 5:
        return cmd_table(*argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
