#!/usr/bin/python3
"""Expected texts of the solution reports for tests/app/test_reports.cpp.

The test docks nothing: it fills the results with three made-up solutions
(energies, five angles in radians held as 32-bit floats, and R12) and
clusters them as the post-job step does: solutions 1 and 3 share cluster 1,
solution 2 is cluster 2, and the display order is 1, 3, 2. This script
computes, in plain Python (exact fractions where it counts) and without
Vok's code, what the summary file prints
for the angles (degrees, three decimals) and R12, what the cluster
statistics print, and the distance counts of the separation report, then
prints them for pasting into the test:

    /usr/bin/python3 tools/make_report_oracles.py
"""

import math
import struct
from fractions import Fraction

# e_total, (ligand alpha, beta, gamma, receptor beta, gamma), r12
SOLUTIONS = [
    (-30.0, (0.2, 0.3, 0.1, 0.0, 0.0), 21.0),
    (-20.0, (0.2, 1.87, 0.1, 0.0, 0.0), 22.0),
    (-10.0, (0.2, 0.3, 0.1, 0.0, 0.0), 21.0),
]
CLUSTER_OF = [0, 1, 0]
ORDER = [0, 2, 1]


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def degrees(x):
    return math.degrees(f32(x))


def summary_tail(angles, r12):
    """The summary line from the angles on: '  %7.3f' then ' %7.3f' x4, '%6.2f'."""
    d = [degrees(a) for a in angles]
    text = "  " + " ".join("%7.3f" % float(v) for v in d)
    return text + "%6.2f" % f32(r12)


def cluster_rows():
    rows = []
    i = 0
    while i < len(ORDER):
        c = CLUSTER_OF[ORDER[i]]
        run = []
        while i < len(ORDER) and CLUSTER_OF[ORDER[i]] == c:
            run.append(ORDER[i])
            i += 1
        energies = [Fraction(SOLUTIONS[s][0]) for s in run]
        total = sum(energies)
        weighted = sum(Fraction(SOLUTIONS[s][0]) / (s + 1) for s in run)
        rows.append("%5d   %4d %8.1f%9.1f%9.1f%9.1f" % (c + 1, len(run), energies[0], total,
                                                        total / len(run), weighted))
    return rows


def distances(r12_range, step):
    half = r12_range // 2
    if step <= 0:
        return 1
    # Exact: the step's binary value, as the program holds it.
    return 2 * int(Fraction(half) / Fraction(step)) + 1


def main():
    print("// summary tails, solutions 1..3")
    for e, angles, r12 in SOLUTIONS:
        print('"%s"' % summary_tail(angles, r12))
    print("// cluster statistics rows")
    for row in cluster_rows():
        print('"%s\\n"' % row)
    print("// distance counts: (range, step) -> count")
    for r12_range, step in [(41, 0.75), (41, 0.375), (40, 0.75), (10, 0.25), (41, 0.0), (41, -1.0)]:
        print("%d %s -> %d" % (r12_range, step, distances(r12_range, step)))


if __name__ == "__main__":
    main()
