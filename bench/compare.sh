#!/bin/sh
# compare.sh: times trawlex beside GNU grep and ripgrep on a wide table of searches over
# corpora built from files on this machine, after checking that the tools count the same.
#
#   bench/compare.sh            (uses build/release/utils/trawlex/trawlex)
#   TRAWLEX=/path/to/trawlex CORPUS_MB=400 RUNS=5 WORK=/tmp/elsewhere bench/compare.sh
#   ROWS='^(alt|long)-' bench/compare.sh      (only the rows whose names match, grep -E)
#   RUNS=0 bench/compare.sh                   (check the counts only)
#
# The corpora, built once into WORK (see bench/README.md): big.txt (CORPUS_MB MiB of the
# machine's texts, lines under 500 bytes), mid.txt and small.txt (its first quarter and
# first twentieth), long.txt (lines of 20,000 bytes with marker words), tree/ (a copy of
# /usr/include), many/ (100,000 small files), tiny.txt (one line) and aaa.txt (2000 lines
# of 40 'a', for the pathological patterns). ripgrep and hyperfine come from apt when
# missing.
#
# trawlex runs at one thread (TRAWLEX_THREADS=1) on every row; on the big-text and tree
# rows it also runs at all threads (TRAWLEX_THREADS unset), beside rg at its default
# threads. First the count of every selected row is checked (trawlex in both modes, grep
# and rg must agree, or the script stops with status 1 before timing anything). Then
# each row is timed in RUNS alternating rounds of one run of each command (one warm-up
# before the first), every command writing into a pipe that hyperfine reads. The result
# is a markdown table of the medians over the rounds, the ratios against the bars
# (one thread: trawlex/grep ≤ the row's bar, peak resident size ≤ 16384 KiB; all
# threads: trawlex/rg ≤ 1.00 on the trees, trawlex/rg -j1 ≤ 0.50 on the big-text
# literal and -c -m rows, peak ≤ 65536 KiB) and trawlex/rg -j1 on every row (see
# bench/README.md). Status 1 when a count differs or memory is over a bar.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TRAWLEX=${TRAWLEX:-$ROOT/build/release/utils/trawlex/trawlex}
WORK=${WORK:-/tmp/trawlex-compare}
CORPUS_MB=${CORPUS_MB:-400}
RUNS=${RUNS:-5}
ROWS=${ROWS:-.}
export LC_ALL=C

[ -x "$TRAWLEX" ] || { echo "compare.sh: no trawlex at $TRAWLEX (cmake --preset release && cmake --build --preset release --target trawlex)" >&2; exit 1; }

install_missing() {
    missing=""
    command -v rg >/dev/null 2>&1 || missing="$missing ripgrep"
    command -v hyperfine >/dev/null 2>&1 || missing="$missing hyperfine"
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y -o DPkg::Lock::Timeout=600 $missing >/dev/null
}

# The machine's texts once: the text files of /usr/include and /usr/share/doc and the
# unpacked manual pages, with lines of 500 bytes or more and NUL bytes dropped.
corpus_texts() {
    {
        find /usr/include /usr/share/doc -type f \
            ! -name '*.gz' ! -name '*.bz2' ! -name '*.xz' ! -name '*.png' ! -name '*.jpg' \
            ! -name '*.gif' ! -name '*.pdf' -print0 | xargs -0 cat 2>/dev/null || true
        if [ -d /usr/share/man ]; then
            find /usr/share/man -type f -name '*.gz' -print0 | xargs -0 zcat 2>/dev/null || true
        fi
    } | tr -d '\000' | awk 'length($0) < 500'
}

# The first $2 MiB of big.txt into $1, ending at a line end.
head_of_big() {
    [ -s "$1" ] || head -c "$(($2 * 1024 * 1024))" "$WORK/big.txt" | sed '$d' > "$1"
}

# long.txt: the text of small.txt joined with blanks into lines of 19,999 bytes and a
# newline (40 of trawlex's 500-byte pieces each). Line i begins with "Qx7start " when
# i % 10 is 0, ends in " Qx7end" when i % 10 is 5 and in " Qx7fin" otherwise, and holds
# "Qx7mid" at offset 10,100 (inside a piece) when i % 10 is 3; the four words occur
# nowhere else, so a piece starts or ends with one only where the line does.
build_long() {
    python3 - "$WORK/small.txt" "$WORK/long.txt" <<'EOF'
import sys
text = open(sys.argv[1], "rb").read().replace(b"\n", b" ")
text = text.replace(b"Qx7", b"Qx6")
width, out, i = 19999, open(sys.argv[2], "wb"), 0
for piece in range(0, (len(text) // width) * width * 5, width):
    at = piece % (len(text) - width)
    line = bytearray(text[at:at + width])
    if i % 10 == 0:
        line[0:9] = b"Qx7start "
    line[-7:] = b" Qx7end" if i % 10 == 5 else b" Qx7fin"
    if i % 10 == 3:
        line[10100:10106] = b"Qx7mid"
    out.write(bytes(line) + b"\n")
    i += 1
EOF
}

# many/: 100,000 small files in 10 × 100 directories (d0/e00 .. d9/e99), 100 files each,
# named f<n>.c, .h or .txt in turn, each holding 1 to 8 lines of small.txt in turn.
build_many() {
    python3 - "$WORK/small.txt" "$WORK/many" <<'EOF'
import os, sys
lines = open(sys.argv[1], "rb").read().split(b"\n")[:200000]
at = 0
for n in range(100000):
    folder = os.path.join(sys.argv[2], "d%d" % (n // 10000), "e%02d" % (n // 100 % 100))
    if n % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    count = 1 + n % 8
    with open(os.path.join(folder, "f%d.%s" % (n, ("c", "h", "txt")[n % 3])), "wb") as f:
        f.write(b"\n".join(lines[at:at + count]) + b"\n")
    at = (at + count) % (len(lines) - 8)
EOF
}

build_corpus() {
    mkdir -p "$WORK"
    if [ ! -s "$WORK/big.txt" ]; then
        corpus_texts > "$WORK/once.txt"
        [ -s "$WORK/once.txt" ] || { echo "compare.sh: no text files found for the corpus" >&2; exit 1; }
        # Repeated until CORPUS_MB MiB: cat ends (broken pipe) once head has enough.
        while cat "$WORK/once.txt"; do :; done 2>/dev/null |
            head -c "$((CORPUS_MB * 1024 * 1024))" > "$WORK/big.txt"
        rm -f "$WORK/once.txt"
    fi
    head_of_big "$WORK/mid.txt" $((CORPUS_MB / 4))
    head_of_big "$WORK/small.txt" $((CORPUS_MB / 20))
    [ -s "$WORK/long.txt" ] || build_long
    [ -d "$WORK/many" ] || build_many
    [ -d "$WORK/tree" ] || cp -rL /usr/include "$WORK/tree" 2>/dev/null || true
    [ -s "$WORK/tiny.txt" ] || echo "static const int answer = 42;" > "$WORK/tiny.txt"
    if [ ! -s "$WORK/aaa.txt" ]; then
        awk 'BEGIN { for (i = 0; i < 2000; i++) print "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" }' > "$WORK/aaa.txt"
    fi
    # Words for the alternations: the words of 5 letters or more of small.txt by falling
    # frequency, from the 300th on (the commonest would match nearly every line).
    if [ ! -s "$WORK/words.txt" ]; then
        grep -o -E '[A-Za-z]{5,}' "$WORK/small.txt" | sort | uniq -c | sort -k1,1nr -k2,2 |
            awk 'NR > 300 { print $2 }' | head -200 > "$WORK/words.txt"
    fi
}

# An identifier of the corpus to search for: the wanted one if present.
pick_identifier() {
    if grep -q -F "$1" "$WORK/big.txt"; then echo "$1"; else
        grep -o -E '[A-Z][a-z]+[A-Z][a-z]+[A-Z][a-z]+' "$WORK/big.txt" | head -1000 | tail -1
    fi
}

# The first $1 words joined by '|'.
words() { head -n "$1" "$WORK/words.txt" | paste -s -d '|' -; }

# How a tool's output is counted: the sum of the numbers that start its lines (count
# lines: trawlex -c writes "count name" per file, grep -c -h and rg -c one number); the
# number of lines it prints; or the lines that are not sub-expression lines (trawlex -S
# follows each line with lines "<tab>\<n>=...").
count_sum() { awk '{ s += $1 } END { print s + 0 }'; }
count_lines() { wc -l | awk '{ print $1 }'; }
count_records() { grep -c -v -E "^	\\\\[0-9]=" || true; }

MEMORY_BAR_KIB=16384
MEMORY_BAR_ALL_KIB=65536
FAILED=0
RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/compare.XXXXXX")
trap 'rm -rf "$RUN_DIR"' EXIT
RESULTS="$RUN_DIR/results.txt"
# trawlex at one thread everywhere; the all-threads command unsets this for itself.
export TRAWLEX_THREADS=1

# The peak resident size in KiB of the command $1.
peak_kib() {
    eval "/usr/bin/time -f %M -o '$RUN_DIR/kib' $1" >/dev/null
    cat "$RUN_DIR/kib"
}

# row NAME BAR COUNTERS FLAGS TARGET TRAWLEX_ARGS -- GREP_ARGS -- RG_ARGS
#   BAR       the bar of trawlex at one thread against grep
#   COUNTERS  how trawlex's, grep's and rg's outputs are counted: three of sum, lines,
#             records, joined by '/'
#   FLAGS     '-', or a comma-separated list of:
#             all   time trawlex at all threads and rg at its default threads too
#             rg    all, with the bar trawlex at all threads / rg ≤ 1.00 (the trees)
#             half  all, with the bar trawlex at all threads / rg -j1 ≤ 0.50 (big text)
#             nc    trawlex/rg -j1 is not comparable (see bench/README.md)
# In MODE=check the counts of every tool and of both trawlex modes are compared; in
# MODE=time the row is timed.
row() {
    name=$1; bar=$2; counters=$3; flags=$4; target=$5; shift 5
    printf %s "$name" | grep -q -E "$ROWS" || return 0
    t_args=""; g_args=""; r_args=""; part=t
    for a in "$@"; do
        if [ "$a" = "--" ]; then
            case $part in t) part=g ;; g) part=r ;; esac
            continue
        fi
        q=$(printf "'%s'" "$(printf %s "$a" | sed "s/'/'\\\\''/g")")
        case $part in
            t) t_args="$t_args $q" ;; g) g_args="$g_args $q" ;; r) r_args="$r_args $q" ;;
        esac
    done
    t_cmd="$TRAWLEX$t_args $target"
    ta_cmd="env -u TRAWLEX_THREADS $TRAWLEX$t_args $target"
    g_cmd="grep -a$g_args $target"
    r_cmd="rg -j1 -a --hidden --no-ignore$r_args $target"
    ra_cmd="rg -a --hidden --no-ignore$r_args $target"
    parallel=0
    case ",$flags," in *,all,*|*,rg,*|*,half,*) parallel=1 ;; esac
    if [ "$MODE" = check ]; then
        t_count=$(eval "$t_cmd" | "count_${counters%%/*}")
        ta_count=$(eval "$ta_cmd" | "count_${counters%%/*}")
        g_count=$(eval "$g_cmd" | "count_$(echo "$counters" | cut -d/ -f2)")
        r_count=$(eval "$r_cmd" | "count_${counters##*/}")
        if [ "$t_count" != "$ta_count" ] || [ "$t_count" != "$g_count" ] ||
            [ "$t_count" != "$r_count" ]; then
            echo "$name: counts differ: trawlex $t_count (all threads $ta_count), grep $g_count, rg $r_count" >&2
            FAILED=1
        fi
        echo "$t_count" > "$RUN_DIR/$name.count"
        return 0
    fi
    # The commands of a round: trawlex, grep, rg -j1, and on the parallel rows trawlex at
    # all threads and rg at its default threads.
    set -- "$t_cmd" "$g_cmd" "$r_cmd"
    [ "$parallel" -eq 0 ] || set -- "$@" "$ta_cmd" "$ra_cmd"
    # RUNS rounds of one run of each, so that a change in the machine's load between runs
    # falls on all tools alike.
    round=1
    while [ "$round" -le "$RUNS" ]; do
        warm=0
        [ "$round" -eq 1 ] && warm=1
        hyperfine -N -i --output=pipe -w "$warm" -r 1 \
            --export-json "$RUN_DIR/$name.$round.json" "$@" >/dev/null 2>&1
        round=$((round + 1))
    done
    kib=$(peak_kib "$t_cmd")
    [ "$kib" -le "$MEMORY_BAR_KIB" ] || FAILED=1
    kib_all=-
    if [ "$parallel" -eq 1 ]; then
        kib_all=$(peak_kib "$ta_cmd")
        [ "$kib_all" -le "$MEMORY_BAR_ALL_KIB" ] || FAILED=1
    fi
    python3 - "$RUN_DIR/$name" "$name" "$bar" "$(cat "$RUN_DIR/$name.count")" "$kib" \
        "$MEMORY_BAR_KIB" "$kib_all" "$MEMORY_BAR_ALL_KIB" "$RUNS" "$flags" >> "$RESULTS" <<'EOF'
import json, statistics, sys
prefix, name, bar, count, kib, kib_bar, kib_all, kib_all_bar, runs, flags = sys.argv[1:]
flags = flags.split(",")
times = None
for round in range(1, int(runs) + 1):
    results = json.load(open(f"{prefix}.{round}.json"))["results"]
    times = times or [[] for _ in results]
    for k, result in enumerate(results):
        times[k] += result["times"]
medians = [statistics.median(x) for x in times]
t, g, r1 = medians[:3]
ms = lambda x: f"{x * 1000:.1f}"
one = "ok" if t / g <= float(bar) and int(kib) <= int(kib_bar) else "OVER"
nc = "*" if "nc" in flags else ""
cells = [name, ms(t), "-", ms(g), ms(r1), "-", f"{t / g:.2f}", f"{float(bar):.2f}",
         f"{t / r1:.2f}{nc}", "-", "-", "-", kib, "-", one, "-", count]
if len(medians) > 3:
    ta, ra = medians[3:]
    cells[2], cells[5], cells[9], cells[10], cells[13] = \
        ms(ta), ms(ra), f"{ta / r1:.2f}", f"{ta / ra:.2f}", kib_all
    ok = int(kib_all) <= int(kib_all_bar)
    if "rg" in flags:
        cells[11] = "≤ 1.00 × rg"
        ok = ok and ta / ra <= 1.00
    elif "half" in flags:
        cells[11] = "≤ 0.50 × rg -j1"
        ok = ok and ta / r1 <= 0.50
    cells[15] = "ok" if ok else "OVER"
print("| " + " | ".join(cells) + " |")
EOF
}

# The table. BIG: the whole corpus; MID, SMALL: its first quarter and twentieth.
table() {
    # Literals, line output, -v on the whole corpus.
    row literal 1.00 sum/sum/sum half "$BIG" -c -m -F "$ID" -- -c -F "$ID" -- -c -F "$ID"
    row literal-i 1.00 sum/sum/sum half "$BIG" -c -m -F -i "$ID" -- -c -i -F "$ID" -- -c -i -F "$ID"
    row count-the 1.00 sum/sum/sum half "$BIG" -c -m -F the -- -c the -- -c the
    row lines-const 1.00 lines/lines/lines all "$BIG" -l -F -A const -- -n const -- -n const
    row lines-e 1.00 lines/lines/lines all "$MID" -l -F -A e -- -n e -- -n e
    row not-the 1.00 sum/sum/sum all "$BIG" -v -c -F the -- -v -c -F the -- -v -c -F the
    row not-digit 1.00 sum/sum/sum - "$BIG" -v -c -F '[0-9]' -- -v -c -E '[0-9]' -- -v -c '[0-9]'
    # Every match counted (trawlex -c without -m; grep prints each match with -o).
    row every-e 1.00 sum/lines/sum - "$MID" -c -F e -- -o e -- --count-matches e
    row every-digits 1.00 sum/lines/sum - "$MID" -c -F '[0-9]+' -- -o -E '[0-9]+' -- --count-matches '[0-9]+'
    row every-word 1.00 sum/lines/sum - "$SMALL" -c -F '\w+' -- -o -E '\w+' -- --count-matches '(?-u)\w+'
    # Classes: with a required literal, and without.
    row max-suffix 1.00 sum/sum/sum - "$BIG" -c -m -F '[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]' -- \
        -c -E '[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]' -- -c '(?-u)[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]'
    row snake-case 1.00 sum/sum/sum - "$BIG" -c -m -F '[a-z]+_[a-z]+' -- -c -E '[a-z]+_[a-z]+' -- -c '(?-u)[a-z]+_[a-z]+'
    row camel-case 1.00 sum/sum/sum half "$BIG" -c -m -F '[A-Z][a-z]+[A-Z][a-z]+' -- \
        -c -E '[A-Z][a-z]+[A-Z][a-z]+' -- -c '(?-u)[A-Z][a-z]+[A-Z][a-z]+'
    row five-digits 1.00 sum/sum/sum - "$BIG" -c -m -F '[0-9][0-9][0-9][0-9][0-9]' -- \
        -c -E '[0-9][0-9][0-9][0-9][0-9]' -- -c '[0-9][0-9][0-9][0-9][0-9]'
    # Word anchors (rg has \b where trawlex and grep have \< and \>).
    row word-ing 1.00 sum/sum/sum - "$BIG" -c -m -F '\<[a-z]+ing\>' -- -c -E '\<[a-z]+ing\>' -- -c '(?-u)\b[a-z]+ing\b'
    row word-class 1.00 sum/sum/sum - "$BIG" -c -m -F '\<[A-Z]\w+[0-9]\>' -- \
        -c -E '\<[A-Z]\w+[0-9]\>' -- -c '(?-u)\b[A-Z]\w+[0-9]\b'
    # Patterns of other shapes than the rows above: a literal with a class test after it,
    # a required dot between classes, a word-anchored literal, -i on classes, -v on a
    # class pattern, an anchored alternation.
    row dot-star 1.00 sum/sum/sum - "$MID" -c -m -F 'struct.*;' -- -c -E 'struct.*;' -- -c 'struct.*;'
    row dotted-numbers 1.00 sum/sum/sum - "$MID" -c -m -F '[0-9]+\.[0-9]+\.[0-9]+' -- \
        -c -E '[0-9]+\.[0-9]+\.[0-9]+' -- -c '[0-9]+\.[0-9]+\.[0-9]+'
    row word-the 1.00 sum/sum/sum - "$MID" -c -m -F '\<the\>' -- -c -E '\<the\>' -- -c '(?-u)\bthe\b'
    row class-i 1.00 sum/sum/sum - "$MID" -c -m -F -i '[a-z]+_[0-9]+' -- -c -i -E '[a-z]+_[0-9]+' -- \
        -c -i '(?-u)[a-z]+_[0-9]+'
    row not-blank 1.00 sum/sum/sum - "$MID" -v -c -F '^[[:space:]]*$' -- -v -c -E '^[[:space:]]*$' -- \
        -v -c '^[[:space:]]*$'
    row start-alt 1.00 sum/sum/sum - "$MID" -c -m -F '^(struct|union|enum|typedef) ' -- \
        -c -E '^(struct|union|enum|typedef) ' -- -c '^(struct|union|enum|typedef) '
    # Start and end anchors on short lines.
    row start-define 1.00 sum/sum/sum - "$BIG" -c -m -F '^#define' -- -c -E '^#define' -- -c '^#define'
    row end-semicolon 1.00 sum/sum/sum - "$BIG" -c -m -F ';$' -- -c -E ';$' -- -c ';$'
    row whole-line 1.00 sum/sum/sum - "$BIG" -c -m -F '^[a-z]+$' -- -c -E '^[a-z]+$' -- -c '^[a-z]+$'
    # Lines of 20,000 bytes (trawlex: 40 pieces each; the markers make the counts agree).
    row long-start 1.00 sum/sum/sum - "$LONG" -c -m -F '^Qx7start' -- -c -E '^Qx7start' -- -c '^Qx7start'
    row long-end 1.00 sum/sum/sum - "$LONG" -c -m -F 'Qx7end$' -- -c -E 'Qx7end$' -- -c 'Qx7end$'
    row long-end-most 1.00 sum/sum/sum - "$LONG" -c -m -F 'Qx7fin$' -- -c -E 'Qx7fin$' -- -c 'Qx7fin$'
    row long-mid 1.00 sum/sum/sum - "$LONG" -c -m -F 'Qx7mid' -- -c -F 'Qx7mid' -- -c -F 'Qx7mid'
    row long-every-e 1.00 sum/lines/sum - "$LONG" -c -F e -- -o e -- --count-matches e
    # Alternations of 2 to 82 words (82 is what the automaton holds), with and without -i.
    for n in 2 6 16 20 40 80 82; do
        alt=$(words $n)
        row "alt-$n" 1.00 sum/sum/sum - "$MID" -c -m -F "$alt" -- -c -E "$alt" -- -c "$alt"
        row "alt-$n-i" 1.00 sum/sum/sum - "$MID" -c -m -F -i "$alt" -- -c -i -E "$alt" -- -c -i "$alt"
    done
    # Back-references (rg with PCRE2, another engine).
    row backref-word 1.00 sum/sum/sum nc "$SMALL" -c -m -F '(\w+) \1' -- -c -E '(\w+) \1' -- -P -c '(\w+) \1'
    row backref-triple 1.00 sum/sum/sum nc "$SMALL" -c -m -F '([a-z])\1\1' -- -c -E '([a-z])\1\1' -- -P -c '([a-z])\1\1'
    row backref-pair 1.00 sum/sum/sum nc "$SMALL" -c -m -F '(\w+) (\w+) \2' -- -c -E '(\w+) (\w+) \2' -- \
        -P -c '(\w+) (\w+) \2'
    # Records: trawlex prints each matching line and its sub-expressions; grep and rg have
    # no records and print the matching lines, the nearest output they have (trawlex
    # writes more). records-base is trawlex's count of the same lines.
    row records 1.00 records/lines/lines nc "$SMALL" -S -F -A '([a-z]+)_([a-z]+)' -- \
        -E '([a-z]+)_([a-z]+)' -- '(?-u)([a-z]+)_([a-z]+)'
    row records-base 1.00 sum/sum/sum - "$SMALL" -c -m -F '([a-z]+)_([a-z]+)' -- \
        -c -E '([a-z]+)_([a-z]+)' -- -c '(?-u)([a-z]+)_([a-z]+)'
    # Colour: every match highlighted.
    row colour-const 1.00 lines/lines/lines - "$MID" -a -F const -- --color=always const -- --color=always const
    row colour-e 1.00 lines/lines/lines - "$SMALL" -a -F -l e -- --color=always -n e -- --color=always -n e
    # Trees: the copy of /usr/include, and 100,000 small files; globs and excludes.
    row tree-uint 1.00 sum/lines/sum rg "$TREE" -r -c -F -N '*.h' 'uint(8|16|32|64)_t' -- \
        -r -o -E --include='*.h' 'uint(8|16|32|64)_t' -- --count-matches --no-filename -g '*.h' 'uint(8|16|32|64)_t'
    row tree-struct 1.00 sum/sum/sum rg "$TREE" -r -c -m -F struct -- -r -h -c struct -- -c --no-filename struct
    row tree-glob 1.00 sum/sum/sum rg "$TREE" -r -c -m -F -N '*_*.h' struct -- \
        -r -h -c --include='*_*.h' struct -- -c --no-filename -g '*_*.h' struct
    row tree-exclude 1.00 sum/sum/sum rg "$TREE" -r -c -m -F -X '*.h' -Y linux struct -- \
        -r -h -c --exclude='*.h' --exclude-dir=linux struct -- -c --no-filename -g '!*.h' -g '!linux/' struct
    row many-files 1.00 sum/sum/sum rg "$MANY" -r -c -m -F the -- -r -h -c the -- -c --no-filename the
    row many-glob 1.00 sum/sum/sum rg "$MANY" -r -c -m -F -N '*.c' the -- -r -h -c --include='*.c' the -- \
        -c --no-filename -g '*.c' the
    row many-exclude 1.00 sum/sum/sum rg "$MANY" -r -c -m -F -X '*.txt' -Y 'e1?' the -- \
        -r -h -c --exclude='*.txt' --exclude-dir='e1?' the -- -c --no-filename -g '!*.txt' -g '!e1?/' the
    # A one-line file: start-up, and the compile of the largest alternation.
    row tiny 1.00 sum/sum/sum - "$WORK/tiny.txt" -c -m -F const -- -c const -- -c const
    alt=$(words 82)
    row tiny-alt-82-i 1.00 sum/sum/sum - "$WORK/tiny.txt" -c -m -F -i "$alt" -- -c -i -E "$alt" -- -c -i "$alt"
    # Patterns that are exponential for a backtracking engine.
    row nested-star 2.00 sum/sum/sum - "$WORK/aaa.txt" -c -m -F '(a*)*b' -- -c -E '(a*)*b' -- -c '(a*)*b'
    row alt-plus 2.00 sum/sum/sum - "$WORK/aaa.txt" -c -m -F '(a|aa)+$' -- -c -E '(a|aa)+$' -- -c '(a|aa)+$'
}

install_missing
build_corpus
BIG="$WORK/big.txt"
MID="$WORK/mid.txt"
SMALL="$WORK/small.txt"
LONG="$WORK/long.txt"
TREE="$WORK/tree"
MANY="$WORK/many"
ID=$(pick_identifier TargetTransformInfo)

MODE=check
table
[ "$FAILED" -eq 0 ] || exit 1
[ "$RUNS" -gt 0 ] || exit 0
MODE=time
: > "$RESULTS"
table
echo "| row | trawlex 1 | trawlex all | grep | rg -j1 | rg | 1/grep | bar | 1/rg -j1 |" \
    "all/rg -j1 | all/rg | all bar | KiB 1 | KiB all | 1 thread | all threads | count |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---|---|---:|"
cat "$RESULTS"
echo "(times in ms, medians of $RUNS rounds; * = trawlex/rg -j1 not comparable)"
exit $FAILED
