#!/bin/sh
# compare.sh: times trawlex beside GNU grep and ripgrep on a corpus built from files on
# this machine, after checking that all three count the same.
#
#   bench/compare.sh            (uses build/release/utils/trawlex/trawlex)
#   TRAWLEX=/path/to/trawlex CORPUS_MB=400 RUNS=5 WORK=/tmp/elsewhere bench/compare.sh
#
# The corpus: the text files of /usr/include and /usr/share/doc and the unpacked manual
# pages concatenated (lines of 500 bytes or more and NUL bytes dropped, so that trawlex's
# 500-byte pieces are whole lines), repeated up to CORPUS_MB MiB (400); a dereferenced
# copy of /usr/include for the recursive search; and 2000 lines of 40 'a' for the
# pathological patterns. ripgrep and hyperfine come from apt when missing.
# Output: per workload the median of each tool and the ratio trawlex/grep, with the bar
# (1.00, or 2.00 for the pathological ones), and trawlex's peak resident memory in KiB
# (bar 16384). Every command writes into a pipe, which hyperfine reads. The timed runs
# alternate: RUNS rounds of one run of each tool, medians over the rounds.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TRAWLEX=${TRAWLEX:-$ROOT/build/release/utils/trawlex/trawlex}
WORK=${WORK:-/tmp/trawlex-compare}
CORPUS_MB=${CORPUS_MB:-400}
RUNS=${RUNS:-5}
export LC_ALL=C

[ -x "$TRAWLEX" ] || { echo "compare.sh: no trawlex at $TRAWLEX (cmake --preset release && cmake --build --preset release --target trawlex)" >&2; exit 1; }

install_missing() {
    missing=""
    command -v rg >/dev/null 2>&1 || missing="$missing ripgrep"
    command -v hyperfine >/dev/null 2>&1 || missing="$missing hyperfine"
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y $missing >/dev/null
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
    if [ ! -d "$WORK/tree" ]; then
        cp -rL /usr/include "$WORK/tree" 2>/dev/null || true
    fi
    if [ ! -s "$WORK/aaa.txt" ]; then
        awk 'BEGIN { for (i = 0; i < 2000; i++) print "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" }' > "$WORK/aaa.txt"
    fi
}

# An identifier of the corpus to search for: the wanted one if present.
pick_identifier() {
    if grep -q -F "$1" "$WORK/big.txt"; then echo "$1"; else
        grep -o -E '[A-Z][a-z]+[A-Z][a-z]+[A-Z][a-z]+' "$WORK/big.txt" | head -1000 | tail -1
    fi
}

# The count of one tool's output: the sum of the counts that start its lines (trawlex -c
# writes "count name" per file, grep -c and rg -c one number), or, when PEER_LINES is set
# for grep and rg, the number of lines they print (one per match with -o), or, when
# ALL_LINES is set, the number of lines each of the three prints.
sum_counts() { awk '{ s += $1 } END { print s + 0 }'; }
count_lines() { wc -l | awk '{ print $1 }'; }
PEER_LINES=
ALL_LINES=
MEMORY_BAR_KIB=16384

FAILED=0
RESULTS="$WORK/results.txt"

# workload NAME BAR TRAWLEX_ARGS -- GREP_ARGS -- RG_ARGS -- FILE_OR_DIR
workload() {
    name=$1; bar=$2; shift 2
    t_args=""; g_args=""; r_args=""; part=t
    for a in "$@"; do
        if [ "$a" = "--" ]; then
            case $part in t) part=g ;; g) part=r ;; r) part=f ;; esac
            continue
        fi
        q=$(printf "'%s'" "$(printf %s "$a" | sed "s/'/'\\\\''/g")")
        case $part in
            t) t_args="$t_args $q" ;; g) g_args="$g_args $q" ;;
            r) r_args="$r_args $q" ;; f) target=$q ;;
        esac
    done
    t_cmd="$TRAWLEX$t_args $target"
    g_cmd="grep -a$g_args $target"
    r_cmd="rg -j1 -a --hidden --no-ignore$r_args $target"
    counter=sum_counts
    [ -n "$ALL_LINES" ] && counter=count_lines
    t_count=$(eval "$t_cmd" | $counter)
    [ -n "$PEER_LINES" ] && counter=count_lines
    g_count=$(eval "$g_cmd" | $counter)
    r_count=$(eval "$r_cmd" | $counter)
    if [ "$t_count" != "$g_count" ] || [ "$t_count" != "$r_count" ]; then
        echo "$name: counts differ: trawlex $t_count, grep $g_count, rg $r_count" >&2
        FAILED=1
        return
    fi
    # RUNS rounds of one run of each tool (one warm-up each before the first), so that a
    # change in the machine's load between runs falls on the three tools alike.
    round=1
    while [ "$round" -le "$RUNS" ]; do
        warm=0
        [ "$round" -eq 1 ] && warm=1
        hyperfine -N -i --output=pipe -w "$warm" -r 1 --export-json "$WORK/$name.$round.json" \
            "$t_cmd" "$g_cmd" "$r_cmd" >/dev/null 2>&1
        round=$((round + 1))
    done
    kib=$(eval "/usr/bin/time -f %M -o '$WORK/$name.kib' $t_cmd" >/dev/null; cat "$WORK/$name.kib")
    [ "$kib" -le "$MEMORY_BAR_KIB" ] || FAILED=1
    python3 - "$WORK/$name" "$name" "$bar" "$t_count" "$kib" "$MEMORY_BAR_KIB" "$RUNS" >> "$RESULTS" <<'EOF'
import json, statistics, sys
times = [[], [], []]
for round in range(1, int(sys.argv[7]) + 1):
    for k, result in enumerate(json.load(open(f"{sys.argv[1]}.{round}.json"))["results"]):
        times[k] += result["times"]
t, g, r = (statistics.median(x) for x in times)
ratio = t / g
kib, kib_bar = int(sys.argv[5]), int(sys.argv[6])
ok = "ok" if ratio <= float(sys.argv[3]) and kib <= kib_bar else "OVER"
print(f"{sys.argv[2]:<14} {t*1000:9.1f} {g*1000:9.1f} {r*1000:9.1f} {ratio:7.2f} {float(sys.argv[3]):5.2f} {kib:8d} {ok:>4}  ({sys.argv[4]} counted)")
EOF
}

install_missing
build_corpus
: > "$RESULTS"
BIG="$WORK/big.txt"
ID=$(pick_identifier TargetTransformInfo)
SIX="$ID|ScalarEvolution|DominatorTree|LoopInfo|MachineFunction|TargetLowering"

workload literal 1.00 -c -m -F "$ID" -- -c -F "$ID" -- -c -F "$ID" -- "$BIG"
workload literal-i 1.00 -c -m -F -i "$ID" -- -c -i -F "$ID" -- -c -i -F "$ID" -- "$BIG"
workload six-words 1.00 -c -m -F "$SIX" -- -c -E "$SIX" -- -c "$SIX" -- "$BIG"
workload max-suffix 1.00 -c -m -F '[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]' -- \
    -c -E '[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]' -- -c '(?-u)[A-Z][A-Z0-9_]+_MAX[^A-Za-z0-9_]' -- "$BIG"
workload snake-case 1.00 -c -m -F '[a-z]+_[a-z]+' -- -c -E '[a-z]+_[a-z]+' -- -c '(?-u)[a-z]+_[a-z]+' -- "$BIG"
workload not-the 1.00 -v -c -F the -- -v -c -F the -- -v -c -F the -- "$BIG"
# Output-heavy: every matching line printed with its number, without colour.
ALL_LINES=1
workload lines-const 1.00 -l -F -A const -- -n const -- -n const -- "$BIG"
ALL_LINES=""
# trawlex counts every match here (no -m), so grep and rg count matches too (-o).
PEER_LINES=1
workload tree-uint 1.00 -r -c -F -N '*.h' 'uint(8|16|32|64)_t' -- \
    -r -o -E --include='*.h' 'uint(8|16|32|64)_t' -- -o -g '*.h' 'uint(8|16|32|64)_t' -- "$WORK/tree"
PEER_LINES=""
workload nested-star 2.00 -c -m -F '(a*)*b' -- -c -E '(a*)*b' -- -c '(a*)*b' -- "$WORK/aaa.txt"
workload alt-plus 2.00 -c -m -F '(a|aa)+$' -- -c -E '(a|aa)+$' -- -c '(a|aa)+$' -- "$WORK/aaa.txt"

echo "workload       trawlex_ms   grep_ms     rg_ms   ratio   bar  max_KiB"
cat "$RESULTS"
exit $FAILED
