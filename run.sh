#!/usr/bin/env bash
# Installs what is missing, builds, and starts KOVA in the working folder ~/KOVA.  On first use the
# folder is seeded with the fund table templates, the documentation table and a sample fund
# table; a file that is already there is never overwritten.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${KOVA_BUILD_DIR:-$root/build}
"$root/tools/deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
"$root/tools/build.sh"

work="$HOME/KOVA"
mkdir -p "$work"
for file in "$build"/data/*; do
  [[ -f "$file" && "$file" != *-journal ]] || continue
  target="$work/$(basename "$file")"
  [[ -e "$target" ]] || cp -p "$file" "$target"
done

cd "$work"
exec "$build/bin/kova" "$@"
