#!/usr/bin/env bash
# Builds the fuzz targets with clang (engine instrumented for coverage) into build-fuzz/ and, when
# given a number of seconds, runs one that long: fuzz_table_open (the default) on a corpus seeded
# with small valid tables, or fuzz_journal_recovery.
#   fuzz/build.sh 60
#   fuzz/build.sh 60 fuzz_journal_recovery
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKOVA_ENGINE_ONLY=ON -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_table_open fuzz_journal_recovery
seconds=${1:-0}
target=${2:-fuzz_table_open}
if ((seconds > 0)) && [[ "$target" == fuzz_journal_recovery ]]; then
  mkdir -p "$build/corpus-journal"
  "$build/fuzz/fuzz_journal_recovery" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$build/corpus-journal"
elif ((seconds > 0)); then
  corpus="$build/corpus"
  mkdir -p "$corpus"
  # Seeds: the tables the program ships, when they have been built, each framed with its memo file
  # (u32 little-endian table length, table, memo file) as the target reads its input.
  for f in "$root"/build/data/*.RO "$root"/build/data/*.ro "$root"/build/data/*.fnd; do
    [[ -f "$f" ]] || continue
    memo="${f%.*}.MB"
    python3 - "$f" "$memo" "$corpus/$(basename "$f").seed" <<'PY'
import os, struct, sys
table = open(sys.argv[1], "rb").read()
memo = open(sys.argv[2], "rb").read() if os.path.exists(sys.argv[2]) else b""
open(sys.argv[3], "wb").write(struct.pack("<I", len(table)) + table + memo)
PY
  done
  "$build/fuzz/fuzz_table_open" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 "$corpus"
fi
