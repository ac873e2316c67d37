#!/usr/bin/env python3
"""Deterministic text corpus for the replace benchmarks.

Writes FILES text files (LF line endings, ASCII words and code-like lines) of
about TOTAL_MB megabytes in all into nested folders under OUT, with sizes
spread log-normally from a few hundred bytes to several megabytes. Into the
files it plants:

  zqxrare     in exactly 1% of the files (at least one file)
  commontok   in every file, about once per 4 KB
  user@host   e-mail-like pairs of word characters in about 30% of the files
  casetok     in about 10% of the files, written in mixed cases
              (casetok, CaseTok, CASETOK, ...); every such file has at least
              one occurrence that is not all lower case

None of these tokens, nor the replacement texts the benchmark uses, nor '@',
nor the text " at " occurs anywhere else, so a checker can count exactly.

Outputs, beside the corpus:
  LIST      one absolute path per line, every file of the corpus
  MANIFEST  tab-separated: path (relative to OUT), size, and the number of
            occurrences of each planted token in that file

The same --seed and size parameters always give the same bytes.
"""
import argparse
import os
import random
import re
import sys

TOKENS = ("zqxrare", "commontok", "casetok")
# Texts the benchmark writes as replacements; they must not occur beforehand.
RESERVED = ("raredone", "commondone", "casedone", " at ", "@") + TOKENS
CASE_VARIANTS = ("CaseTok", "CASETOK", "caseTok", "Casetok", "cAsEtOk")
EXTENSIONS = (".txt", ".log", ".c", ".h", ".cpp", ".py", ".js", ".md", ".ini", ".csv")

ONSETS = ("b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t",
          "v", "w", "st", "tr", "pl", "br", "ch", "sh", "gr", "cl", "", "")
VOWELS = ("a", "e", "i", "o", "u", "ai", "ea", "ou", "y")
CODAS = ("", "", "", "n", "r", "s", "t", "l", "m", "nd", "st", "rk", "x")
COMMON_WORDS = ("the", "of", "and", "to", "in", "is", "for", "on", "with", "by",
                "this", "that", "from", "or", "be", "are", "it", "as", "not", "value",
                "file", "data", "line", "result", "error", "count", "index", "name")


def make_words(rng, count):
    words = set()
    while len(words) < count:
        n = rng.choice((1, 2, 2, 2, 3, 3, 4))
        words.add("".join(rng.choice(ONSETS) + rng.choice(VOWELS) + rng.choice(CODAS) for _ in range(n)))
    return sorted(words)


def prose_line(rng, words):
    n = rng.randint(3, 16)
    parts = [rng.choice(COMMON_WORDS) if rng.random() < 0.3 else rng.choice(words) for _ in range(n)]
    if rng.random() < 0.3:
        parts[0] = parts[0].capitalize()
    line = " ".join(parts)
    return line + rng.choice((".", ".", ",", "", ";", ":", "!", "?"))


def code_line(rng, words):
    a, b, c = rng.choice(words), rng.choice(words), rng.choice(words)
    indent = " " * (4 * rng.randint(0, 3))
    k = rng.randint(0, 9999)
    forms = (
        f"{indent}int {a}_{b} = {c}({a}, {k});",
        f"{indent}if ({a} > {k}) {{ return {b}; }}",
        f"{indent}for (size_t i = 0; i < {a}.size(); ++i) {b}[i] += {c};",
        f"{indent}# {a} {b} {c}",
        f"{indent}// {a}: {b} {c} {k}",
        f"{indent}def {a}_{b}(self, {c}=None):",
        f"{indent}{a}.{b} = \"{c}\"",
        f"{indent}{a}[{k}] = {{'{b}': {k % 97}, '{c}': None}}",
        f"{indent}return {a} * {k} + {b} / {c};",
        f"{a}={b},{c},{k}",
        f"[{k:05d}] INFO {a}: {b} {c} done",
        "}",
        "",
    )
    return rng.choice(forms)


def make_pool(rng, words, count):
    pool = []
    while len(pool) < count:
        line = prose_line(rng, words) if rng.random() < 0.55 else code_line(rng, words)
        low = line.lower()
        if any(r in low for r in RESERVED):
            continue
        pool.append(line)
    return pool


def word_char_names(rng, words, count):
    """Names made of word characters only, for the two sides of user@host."""
    names = []
    for _ in range(count):
        name = rng.choice(words)
        r = rng.random()
        if r < 0.3:
            name += str(rng.randint(1, 999))
        elif r < 0.5:
            name += "_" + rng.choice(words)
        names.append(name)
    return [n for n in names if not any(t in n.lower() for t in RESERVED)]


def file_sizes(rng, files, total_bytes):
    """Log-normal sizes, capped, scaled so that they add up to about total_bytes."""
    lo = 400
    hi = max(lo * 4, min(8 * 1024 * 1024, total_bytes // 8))
    raw = [rng.lognormvariate(0.0, 1.6) for _ in range(files)]
    scale = total_bytes / sum(raw)
    for _ in range(30):
        sizes = [min(hi, max(lo, int(x * scale))) for x in raw]
        total = sum(sizes)
        if abs(total - total_bytes) <= total_bytes * 0.002:
            break
        free = [x for x, s in zip(raw, sizes) if lo < s < hi]
        if not free:
            break
        fixed = total - sum(int(x * scale) for x, s in zip(raw, sizes) if lo < s < hi)
        scale = max(1e-9, (total_bytes - fixed) / sum(free))
    return sizes


def relative_path(rng, index):
    depth = rng.choice((1, 2, 2, 3, 3, 3))
    parts = [f"a{rng.randint(0, 11):02d}"]
    if depth >= 2:
        parts.append(f"b{rng.randint(0, 7):02d}")
    if depth >= 3:
        parts.append(f"c{rng.randint(0, 4):02d}")
    parts.append(f"f{index:06d}{rng.choice(EXTENSIONS)}")
    return "/".join(parts)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True, help="folder to create the corpus in (must not exist or be empty)")
    ap.add_argument("--list", required=True, help="list file to write (absolute paths)")
    ap.add_argument("--manifest", required=True, help="manifest file to write")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--total-mb", type=float, default=300.0, help="total size in MB (10^6 bytes)")
    ap.add_argument("--seed", type=int, default=20240611)
    args = ap.parse_args()
    if args.files < 1:
        ap.error("--files must be at least 1")

    rng = random.Random(args.seed)
    out = os.path.abspath(args.out)
    if os.path.isdir(out) and os.listdir(out):
        sys.exit(f"corpus_gen: {out} is not empty")
    os.makedirs(out, exist_ok=True)

    words = [w for w in make_words(rng, 6000) if w != "at" and not any(r in w for r in RESERVED)]
    pool = make_pool(rng, words, 40000)
    mean_line = sum(len(l) + 1 for l in pool) / len(pool)
    names = word_char_names(rng, words, 5000)

    total_bytes = int(args.total_mb * 1_000_000)
    sizes = file_sizes(rng, args.files, total_bytes)
    order = list(range(args.files))
    rng.shuffle(order)
    rare_count = max(1, round(args.files * 0.01))
    rare_files = set(order[:rare_count])
    email_files = {i for i in range(args.files) if rng.random() < 0.30}
    case_files = {i for i in range(args.files) if rng.random() < 0.10}
    if not case_files:
        case_files = {order[-1]}
    if not email_files:
        email_files = {order[len(order) // 2]}

    email_re = re.compile(r"\w+@\w+")
    written = 0
    with open(args.list, "w", encoding="ascii", newline="\n") as listf, \
            open(args.manifest, "w", encoding="ascii", newline="\n") as man:
        man.write("path\tsize\tzqxrare\tcommontok\temail\tcasetok\n")
        for index in range(args.files):
            rel = relative_path(rng, index)
            target = sizes[index]
            n = max(3, int(target / mean_line))
            lines = rng.choices(pool, k=n)
            # Planted lines replace pool lines, so plant no more than fit.
            common_n = 1 + target // 4096
            email_n = (1 + target // 8192) if index in email_files else 0
            rare_n = rng.randint(1, 3) if index in rare_files else 0
            case_n = (1 + rng.randint(0, 2) + target // 65536) if index in case_files else 0
            if common_n + email_n + rare_n + case_n > n:
                lines += rng.choices(pool, k=common_n + email_n + rare_n + case_n)
            slots = rng.sample(range(len(lines)), common_n + email_n + rare_n + case_n)
            k = 0
            for _ in range(common_n):
                plant_at(rng, lines, slots[k], words, "commontok")
                k += 1
            for _ in range(email_n):
                plant_at(rng, lines, slots[k], words, f"{rng.choice(names)}@{rng.choice(names)}")
                k += 1
            for _ in range(rare_n):
                plant_at(rng, lines, slots[k], words, "zqxrare")
                k += 1
            for j in range(case_n):
                # The first one is never all lower case.
                variant = rng.choice(CASE_VARIANTS) if j == 0 or rng.random() < 0.5 else "casetok"
                plant_at(rng, lines, slots[k], words, variant)
                k += 1
            text = "\n".join(lines) + "\n"
            data = text.encode("ascii")
            low = text.lower()
            counts = (text.count("zqxrare"), text.count("commontok"),
                      len(email_re.findall(text)), low.count("casetok"))
            if counts != (rare_n, common_n, email_n, case_n):
                sys.exit(f"corpus_gen: internal error, counts {counts} in {rel}")
            path = os.path.join(out, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            written += len(data)
            listf.write(path + "\n")
            man.write(f"{rel}\t{len(data)}\t" + "\t".join(str(c) for c in counts) + "\n")

    print(f"corpus_gen: {args.files} files, {written / 1e6:.1f} MB, {rare_count} with zqxrare, "
          f"{len(email_files)} with e-mails, {len(case_files)} with casetok, in {out}")


def plant_at(rng, lines, i, words, token):
    templates = (
        "{w} {t} {w2}",
        "    key = \"{t}\";  // {w}",
        "{w}({t}, {w2});",
        "[{t}] {w} {w2}",
        "{w2}, {t}. {w}",
    )
    lines[i] = rng.choice(templates).format(w=rng.choice(words), w2=rng.choice(words), t=token)


if __name__ == "__main__":
    main()
