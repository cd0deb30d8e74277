#!/bin/bash
# Builds the libFuzzer targets with clang++ (AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for
# a while; fails when one finds a crash or a broken property.
# Usage: fuzz/run.sh [-t SECONDS | -r RUNS] [TARGET...]     (default: -t 15, every target)
# HALVIK_FUZZ_BUILD_DIR names the build directory (default build-fuzz at the top of the tree). What the
# fuzzer learns goes to <build>/corpus/<target>, crash inputs to <build>/artifacts/, each run's output to
# <build>/logs/; the seeds in fuzz/corpus/ are only read.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
limit=(-max_total_time=15)
while getopts "t:r:" option; do
    case "$option" in
        t) limit=(-max_total_time="$OPTARG") ;;
        r) limit=(-runs="$OPTARG") ;;
        *) echo "usage: $0 [-t SECONDS | -r RUNS] [TARGET...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(port language tunnel_key navigation status_page listener_table sock_diag)
fi

"$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is missing (scripts/setup.sh installs clang and libclang-rt-14-dev)" >&2
    exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build" >/dev/null

mkdir -p "$build/artifacts" "$build/logs"
passed=0
failed=0
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    log="$build/logs/$target.log"
    dict=()
    if [ -f "$root/fuzz/$target.dict" ]; then
        dict=(-dict="$root/fuzz/$target.dict")
    fi
    if "$build/fuzz_$target" "${limit[@]}" "${dict[@]}" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$build/corpus/$target" "$root/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
        corpus=$(grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" | tail -1 | cut -d' ' -f2)
        echo "fuzz: $target: $runs runs in ${seconds}s ($speed/s), corpus $corpus (inputs/bytes), no finding"
        passed=$((passed + 1))
    else
        echo "fuzz: $target FAILED; the input is in $build/artifacts/, the output in $log:" >&2
        grep -E -A3 'property broken|ERROR:|runtime error' "$log" | head -20 >&2 || tail -20 "$log" >&2
        failed=$((failed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
