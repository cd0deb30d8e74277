#!/bin/bash
# Builds the shell with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite:
# unit tests, integration tests with real processes, window tests under Xvfb, and a short run of each fuzz
# target (built with clang++ beside the rest).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build-test}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVIK_SANITIZE=ON -DHALVIK_FUZZ=ON >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
