#!/usr/bin/python3
"""Reference values of the generalised binomial coefficient C(x, n).

Run once with Debian's python3 (mpmath); writes tests/numerics/data/gbcf.txt.
C(x, n) = x (x-1) ... (x-n+1) / n! is formed exactly in rational arithmetic
from the double x the test reads (inputs are written with 17 digits) and
rounded once; mpmath's gamma-based binomial checks it where it is accurate.
The table holds tiny x on both sides of 0, where forming x + 1 first would
lose the digits of x, as well as integers, half-integers and large n.

    /usr/bin/python3 tools/make_gbcf_oracle.py
"""
import os
from fractions import Fraction

import mpmath as mp

from oracle_tables import write_table

mp.mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "numerics", "data", "gbcf.txt")

XS = [1e-300, 1e-15, -1e-15, 1e-9, 1e-3, -1e-3, 0.0625, 1.0 / 3.0, 0.5,
      -0.5, 0.999, 1.001, 2.5, 6.0, -3.7, 7.75, 30.25, 99.5]
NS = [-2, 0, 1, 2, 3, 6, 10, 16, 25]


def rows():
    out = []
    for x in XS:
        for n in NS:
            want = Fraction(1)
            for k in range(1, n + 1):
                want *= (Fraction(x) - (k - 1)) / k
            if abs(x) > 1e-200:
                check = mp.binomial(mp.mpf(x), n) if n >= 1 else mp.mpf(1)
                assert abs(check - mp.mpf(want.numerator) / want.denominator) \
                    <= mp.mpf(10) ** -40 * (abs(check) + mp.mpf(10) ** -300), (n, x)
            out.append([n, float(x), float(want)])
    return out


if __name__ == "__main__":
    write_table(OUT, ["n x C(x, n) = prod_{k=1..n} (x - k + 1) / k"], rows(), __file__)
