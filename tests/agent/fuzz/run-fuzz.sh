#!/bin/bash
# Builds the character reader's fuzz target with clang and runs it for a bounded time.
# run-fuzz.sh <build folder> <seconds>; exits 77 (the test is skipped) where clang or libFuzzer is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=$2

compiler=$(command -v clang++ || command -v clang++-14 || true)
if [[ -z $compiler ]]; then
  echo "clang++ is not installed: the fuzz run is skipped"
  exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    "$compiler" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "clang's libFuzzer runtime is not installed: the fuzz run is skipped"
  exit 77
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$compiler" "${launcher[@]}" >/dev/null
cmake --build "$build"

corpus=$build/corpus
mkdir -p "$corpus"
"$build/character_fuzz_seeds" "$corpus"
# Leaks are not the reader's (Qt keeps some global data); sizes stay small so the run goes deep.
ASAN_OPTIONS=detect_leaks=0 "$build/character_fuzz" -max_total_time="$seconds" -max_len=16384 \
  -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 "$corpus"
