#!/usr/bin/env bash
# Checks that every include of the tree runs down the floors of ARCHITECTURE.md's table: from a
# folder to itself or to a folder on a lower floor, never up and never across to another folder
# of the same floor. Folders on the top floor (tests, tools, benchmarks) may use any other.
#   bash scripts/check-layers.sh
# An include is resolved as the build finds it: from the tree's top, beside the including file,
# or by the header's name when one header of the tree alone bears it (the meter, USB, engine
# and common folders are on their users' include path). Headers that are not the tree's own
# (the system's, the generated ui_*.h) are passed over. Lists every wrong include and ends with
# status 1 if there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

{
  # The floors: "| 4 | `windowbase/` | ..." rows of the table.
  sed -nE 's/^\| *([0-9]+) *\| *`([^`]+)\/` *\|.*/floor \1 \2/p' ARCHITECTURE.md
  git ls-files | sed 's/^/file /'
  git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' -- '*.cpp' '*.h' '*.inc' |
    sed -E 's/^([^:]+):([0-9]+):.*"([^"]+)".*/include \1 \2 \3/'
} | awk '
  $1 == "floor" { floor[$3] = $2 + 0; if ($2 + 0 > highest) highest = $2 + 0; next }
  $1 == "file" { tracked[$2] = 1; n = split($2, p, "/"); named[p[n]]++; byName[p[n]] = $2; next }
  $1 == "include" { from[++count] = $2; line[count] = $3; target[count] = $4 }
  # The folder of a path: the longest folder of the table it lies in.
  function folderOf(path,    best, f) {
    best = ""
    for (f in floor)
      if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  function resolve(file, inc,    dir, n, p) {
    if (inc in tracked) return inc
    dir = file; sub(/\/[^\/]*$/, "", dir)
    if ((dir "/" inc) in tracked) return dir "/" inc
    n = split(inc, p, "/")
    if (named[p[n]] == 1 && index(inc, "..") == 0) return byName[p[n]]
    return ""
  }
  END {
    bad = 0
    for (i = 1; i <= count; ++i) {
      a = folderOf(from[i])
      if (a == "") continue
      t = resolve(from[i], target[i])
      if (t == "") continue
      b = folderOf(t)
      if (b == a || floor[a] == highest) continue
      if (b == "") why = "a folder the table does not name"
      else if (floor[b] > floor[a]) why = b "/ stands above " a "/"
      else if (floor[b] == floor[a]) why = b "/ stands beside " a "/"
      else continue
      printf "%s:%s: includes %s: %s\n", from[i], line[i], target[i], why
      bad = 1
    }
    exit bad
  }'
