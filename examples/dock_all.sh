#!/usr/bin/env bash
# Docks the bundled bound and unbound pairs of 1PPE, 2SNI and 7CEI at the
# default settings, once by shape alone (correlation type 0) and once with
# electrostatics (type 1), scoring every solution against the complex, and
# prints for each pair and type the best ReferenceRMS among the ten best
# clusters and its rank, the rank of the first cluster within 3 A of the
# complex (from the run's cluster summary; 0 when none is), and the run's
# wall time in seconds.
# Each run goes through examples/vok_dock.sh, that is one batch run of vok.
# Usage: examples/dock_all.sh [build directory [log directory]]
# (default build, and a temporary log directory removed afterwards).
# DOCK_ALL_OPTIONS adds vok_dock.sh options to every run (say, smaller
# orders for a quick look: "-docking_main_search 16", or the refinement:
# "-docking_refine 3"); DOCK_ALL_PAIRS picks the pairs (default "1PPE 2SNI
# 7CEI") and DOCK_ALL_KINDS the forms (default "u b-matched": unbound and
# bound).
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
read -r -a extra <<< "${DOCK_ALL_OPTIONS:-}"

# The best RMS among the first ten clusters of a log and the cluster's rank,
# as "RMS rank", or "- -" when the log holds no clustered table. The table
# after clustering is ordered by cluster: cluster, solution, ..., RMS in the
# last column; a cluster's first row is its best solution.
best_cluster() {
  awk '
    /^Clst Soln/ { table = 1 }
    /^Cluster summary/ { done = 1 }
    table && !done && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && NF >= 10 && $1 != last && clusters < 10 {
      clusters++; last = $1; rms = $NF + 0
      if (best == "" || rms < best) { best = rms; rank = clusters }
    }
    END { if (best == "") print "- -"; else printf "%.2f %d\n", best, rank }' "$1"
}

# The rank of the first cluster within 3 A in a log's cluster summary, or
# "-" when it has none.
first_near_native() {
  awk '/^Cluster rank of 1st top within  3A = / { rank = $9 } END { print (rank == "" ? "-" : rank) }' "$1"
}

printf "%-14s %32s %32s\n" "pair" "shape (type 0)" "electrostatics (type 1)"
printf "%-14s %32s %32s\n" "" "top-10 RMS A, rank; <3A; s" "top-10 RMS A, rank; <3A; s"
for code in ${DOCK_ALL_PAIRS:-1PPE 2SNI 7CEI}; do
  for kind in ${DOCK_ALL_KINDS:-u b-matched}; do
    d=examples/$code
    row=()
    for type in 0 1; do
      log=$out/$code-$kind-type$type.log
      start=$SECONDS
      if VOK_BIN=${VOK_BIN:-$build/vok} examples/vok_dock.sh "$d/${code}_r_$kind.pdb" "$d/${code}_l_$kind.pdb" "$d/${code}_target.pdb" \
        -ncpu -1 -docking_correlation "$type" ${extra[@]+"${extra[@]}"} > "$log" 2>&1; then
        read -r rms rank <<< "$(best_cluster "$log")"
        row+=("$(printf "%6s at %2s; %3s; %4d" "$rms" "$rank" "$(first_near_native "$log")" $((SECONDS - start)))")
      else
        echo "$code $kind type $type: the run failed (see its log)" >&2
        tail -5 "$log" >&2
        row+=("failed")
      fi
    done
    printf "%-14s %32s %32s\n" "$code $kind" "${row[0]}" "${row[1]}"
  done
done
