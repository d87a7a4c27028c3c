#!/usr/bin/env bash
# Installs what is missing, builds, and starts KOVA in the working folder ~/KOVA.  On first use the
# folder is seeded with the fund table templates, the documentation table and a sample fund
# table; a file that is already there is never overwritten.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${KOVA_BUILD_DIR:-$root/build}
"$root/tools/deps.sh"
# The Calculator command starts the desktop's calculator; a small one is installed when the system
# has none (the tests do not need it).
has_calculator() {
  local c
  for c in speedcrunch gnome-calculator kcalc galculator mate-calc qalculate-gtk xcalc; do
    command -v "$c" >/dev/null 2>&1 && return 0
  done
  return 1
}
has_calculator || "$root/tools/deps.sh" "$root/tools/apt-run-packages.txt"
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
