#!/usr/bin/python3
"""Monte Carlo oracle for the volume shared by two spheres.

Random pairs (r1, r2, d) are drawn so that the spheres overlap partly, lie
one inside the other, or miss each other. For each pair, N points are drawn
uniformly in the smaller sphere (numpy: normal directions, radius s u^(1/3));
the fraction that also lies inside the larger sphere, times the smaller
sphere's volume, estimates the shared volume. The estimate shares no formula
with the lens-volume expression under test. Each line holds r1, r2, d, the
estimate and its standard error (the binomial error of the fraction times the
volume).

Run once: /usr/bin/python3 tools/make_sphere_overlap_oracle.py > tests/surface/data/sphere_overlap_mc.txt
"""
import math

import numpy as np

N = 4_000_000
PAIRS = 12


def estimate(rng, r1, r2, d):
    s, big = (r1, r2) if r1 <= r2 else (r2, r1)
    # The smaller sphere sits at the origin, the larger at distance d on x.
    v = rng.standard_normal((N, 3))
    v /= np.linalg.norm(v, axis=1)[:, None]
    v *= (s * rng.random(N) ** (1.0 / 3.0))[:, None]
    v[:, 0] -= d
    inside = np.count_nonzero(np.einsum("ij,ij->i", v, v) <= big * big)
    p = inside / N
    vol = 4.0 / 3.0 * math.pi * s ** 3
    return p * vol, math.sqrt(max(p * (1 - p), 1.0 / N) / N) * vol


def main():
    rng = np.random.default_rng(20261212)
    print("# r1 r2 d volume standard_error (Monte Carlo, %d points a pair)" % N)
    for _ in range(PAIRS):
        r1 = rng.uniform(0.5, 4.0)
        r2 = rng.uniform(0.5, 4.0)
        d = rng.uniform(0.0, 1.1 * (r1 + r2))
        vol, err = estimate(rng, r1, r2, d)
        print("%.6f %.6f %.6f %.8f %.8f" % (r1, r2, d, vol, err))


main()
