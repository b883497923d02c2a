#!/bin/sh
# fuzz/run.sh SECONDS [TARGET...]: fuzz each target (default: all of them) for SECONDS
# seconds, one after the other, starting from its committed seed corpus. Expects the
# fuzz preset to be built (cmake --workflow --preset fuzz). New inputs go to
# build/fuzz/corpus-run/TARGET, crashes to build/fuzz/artifacts/; the committed corpus
# is only read. FUZZ_SEED, when set, fixes libFuzzer's seed (CI sets it, so that a
# run is repeatable). Exit status 1 at the first target that finds a crash or a timeout.
set -eu
cd "$(dirname "$0")/.."
seconds=$1
shift
[ $# -gt 0 ] || set -- fuzz_compile fuzz_match fuzz_subs fuzz_glob fuzz_options fuzz_diff \
    fuzz_multi_literal fuzz_pathwalk fuzz_reader
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
mkdir -p build/fuzz/artifacts
for target in "$@"; do
    [ -x "build/fuzz/fuzz/$target" ] || { echo "fuzz/run.sh: $target not built" >&2; exit 1; }
    mkdir -p "build/fuzz/corpus-run/$target"
    echo "== $target: ${seconds}s"
    "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
        ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
        "build/fuzz/corpus-run/$target" "fuzz/corpus/$target" 2>"build/fuzz/$target.log" ||
        { tail -n 40 "build/fuzz/$target.log" >&2; exit 1; }
    grep -E '^stat::number_of_executed_units|^Done' "build/fuzz/$target.log" || true
done
