# Shell functions shared by the benchmarks in bench/. Sourced, not run; $root is the source tree.

# bench_build BUILD: installs what the build needs (scripts/setup.sh) and builds the program and the
# bench reference in BUILD as users get it: RelWithDebInfo, no sanitizers, no tests.
bench_build() {
    "$root/scripts/setup.sh"
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVIK_SANITIZE=OFF \
        -DHALVIK_TESTS=OFF >/dev/null
    cmake --build "$1" >/dev/null
}

# summary FORMAT UNIT VALUE...: "median M UNIT, min-max A-B UNIT" of the numbers given, each printed
# with the printf FORMAT (%.3f for example); "none" without numbers.
summary() {
    f=$1 unit=$2
    shift 2
    printf '%s\n' "$@" | grep . | sort -g | awk -v f="$f" -v u="$unit" '{ d[NR] = $1 } END {
        if (!NR) { print "none"; exit }
        m = NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2
        printf "median " f " %s, min-max " f "-" f " %s\n", m, u, d[1], d[NR], u }'
}

# median VALUE...: the median alone (empty without numbers).
median() {
    printf '%s\n' "$@" | grep . | sort -g | awk '{ d[NR] = $1 } END {
        if (NR) print NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2 }'
}
