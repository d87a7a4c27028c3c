#!/usr/bin/env bash
# Builds the fuzz target with clang (engine instrumented for coverage) into build-fuzz/ and, when
# given a number of seconds, runs it that long on a corpus seeded with small valid tables.
#   fuzz/build.sh 60
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKOVA_ENGINE_ONLY=ON -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_table_open
seconds=${1:-0}
if ((seconds > 0)); then
  corpus="$build/corpus"
  mkdir -p "$corpus"
  # Seeds: the templates the program ships, when they have been built.
  for f in "$root"/build/data/*.RO "$root"/build/data/*.ro; do
    [[ -f "$f" ]] && cp -n "$f" "$corpus/" || true
  done
  "$build/fuzz/fuzz_table_open" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$corpus"
fi
