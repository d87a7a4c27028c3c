#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, then the engine and
# ledger tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
"$root/tools/build.sh"
(cd "$root/build" && ctest --output-on-failure -j 2)
KOVA_BUILD_DIR="$root/build-asan" "$root/tools/build.sh" -DKOVA_ENGINE_ONLY=ON -DKOVA_SANITIZE=ON -DKOVA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j 2)
