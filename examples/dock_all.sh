#!/usr/bin/env bash
# Docks the bundled bound and unbound pairs of 1PPE, 2SNI and 7CEI at the
# default settings, scoring every solution against the complex, and prints
# for each run the best ReferenceRMS among the ten best clusters and its
# rank. Usage: examples/dock_all.sh [build directory [log directory]]
# (default build, and a temporary log directory removed afterwards).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ $# -ge 2 ]; then
  out=$2
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
for code in 1PPE 2SNI 7CEI; do
  for kind in u b-matched; do
    d=examples/$code
    log=$out/$code-$kind.log
    "$build/vok_dock" "$d/${code}_r_$kind.pdb" "$d/${code}_l_$kind.pdb" "$d/${code}_target.pdb" \
      -ncpu -1 > "$log" 2>&1 || { echo "$code $kind: vok_dock failed (see its log)"; cat "$log" | tail -5; continue; }
    # The solution table after clustering is ordered by cluster: cluster,
    # solution, ..., RMS in the last column; a cluster's first row is its
    # best solution.
    awk -v run="$code $kind" '
      /^Clst Soln/ { table = 1 }
      /^Cluster summary/ { done = 1 }
      table && !done && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && NF >= 10 && $1 != last && clusters < 10 {
        clusters++; last = $1; rms = $NF + 0
        if (best == "" || rms < best) { best = rms; rank = clusters }
      }
      END { printf "%-14s best top-10 RMS %6.2f A at rank %s\n", run, best, rank }' "$log"
  done
done
