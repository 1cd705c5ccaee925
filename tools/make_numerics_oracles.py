#!/usr/bin/python3
"""Reference values for the numerical library's tests.

Run once with Debian's python3 (mpmath, sympy, numpy); writes fixture files
into tests/numerics/data/. Exact ratios come from sympy's rationals, special
functions from mpmath at 60 digits (hypergeometric, Bessel, incomplete Gamma
and Beta by mpmath's own algorithms or by quadrature), eigen-decompositions
and least squares from numpy's LAPACK routines, inverses from mpmath's exact
arithmetic. Nothing here uses Vok's code or formulas.

    /usr/bin/python3 tools/make_numerics_oracles.py

Every row is whitespace-separated numbers; '#' lines are comments. Inputs are
written with 17 significant digits, so the double a test reads is the double
the oracle used. A double-double reference value is written as two doubles
hi lo with hi = nearest double and lo = nearest double of the remainder.
"""
import os

import mpmath as mp
import numpy as np
import sympy as sp

from oracle_tables import hilo, write_table

mp.mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "numerics", "data")


def write(name, header, rows):
    write_table(os.path.join(OUT, name), header, rows, __file__)


# ---------------------------------------------------------------------------
# Factorial ledger: sequences of entries and their exact ratio.

FAC, POW, RISE, FALL, RISE2, FALL2 = 1, 2, 3, 4, 5, 6


def entry_value(op, a, b):
    """The exact rational that one ledger entry stands for."""
    half = sp.Rational(1, 2)
    if op == FAC:
        return sp.factorial(a)
    if op == POW:
        return sp.Integer(a) ** b
    if op == RISE:
        return sp.rf(a, b)
    if op == FALL:
        return sp.ff(a, b)
    if op == RISE2:
        return sp.prod([k + half for k in range(a)]) if a > 0 else sp.Integer(1)
    if op == FALL2:
        return sp.prod([a + half - i for i in range(b)]) if b > 0 else sp.Integer(1)
    raise ValueError(op)


LEDGER_CASES = [
    # name, [(op, sign, a, b), ...]
    ("ten_over_8_2", [(FAC, 1, 10, 0), (FAC, -1, 8, 0), (FAC, -1, 2, 0)]),
    ("rise2_3", [(RISE2, 1, 3, 0)]),
    ("fall2_2_2", [(FALL2, 1, 2, 2)]),
    ("pow_12_sq_inv", [(POW, -1, 12, 2)]),
    ("binom_30_15", [(FAC, 1, 30, 0), (FAC, -1, 15, 0), (FAC, -1, 15, 0)]),
    ("binom_100_50", [(FAC, 1, 100, 0), (FAC, -1, 50, 0), (FAC, -1, 50, 0)]),
    ("binom_200_100", [(FAC, 1, 200, 0), (FAC, -1, 100, 0), (FAC, -1, 100, 0)]),
    ("fac_25", [(FAC, 1, 25, 0)]),
    ("fac_30", [(FAC, 1, 30, 0)]),
    ("fac_512_over_510", [(FAC, 1, 512, 0), (FAC, -1, 510, 0)]),
    ("fac_170", [(FAC, 1, 170, 0)]),
    ("inv_fac_60", [(FAC, -1, 60, 0)]),
    ("rise_7_5_over_fall_11_5", [(RISE, 1, 7, 5), (FALL, -1, 11, 5)]),
    ("rise_300_4", [(RISE, 1, 300, 4)]),
    ("fall_509_3", [(FALL, 1, 509, 3)]),
    ("pow_509_2_over_fac_12", [(POW, 1, 509, 2), (FAC, -1, 12, 0)]),
    ("pow_2_100", [(POW, 1, 2, 100)]),
    ("rise2_20_over_fac_20", [(RISE2, 1, 20, 0), (FAC, -1, 20, 0)]),
    ("rise2_256", [(RISE2, 1, 256, 0), (FAC, -1, 100, 0), (FAC, -1, 100, 0)]),
    ("fall2_255_10", [(FALL2, 1, 255, 10), (RISE2, -1, 12, 0)]),
    # falling half-integer products that run below zero
    ("fall2_0_3_negative_factors", [(FALL2, 1, 0, 3)]),
    ("fall2_0_2_negative_sign", [(FALL2, 1, 0, 2)]),
    ("fall2_1_4", [(FALL2, 1, 1, 4)]),
    ("fall2_0_2_divided", [(FALL2, -1, 0, 2)]),
    ("fall2_2_7_over_fac_7", [(FALL2, 1, 2, 7), (FAC, -1, 7, 0)]),
    ("fall2_3_0_empty", [(FALL2, 1, 3, 0)]),
    ("coupling_like", [(FAC, 1, 40, 0), (FAC, 1, 22, 0), (FAC, -1, 31, 0), (FAC, -1, 9, 0),
                       (FAC, -1, 13, 0), (POW, -1, 2, 11), (RISE2, 1, 7, 0)]),
]


def ledger_rows():
    rows = []
    for name, calls in LEDGER_CASES:
        value = sp.Integer(1)
        for op, sign, a, b in calls:
            v = entry_value(op, a, b)
            value = value / v if sign == -1 else value * v
        p, q = (int(v) for v in sp.fraction(value))
        exact = int(q & (q - 1) == 0 and abs(p) < 2 ** 106)
        flat = [len(calls)]
        for c in calls:
            flat += list(c)
        rows.append(flat + [exact] + hilo(mp.mpf(p) / q))
    return rows


def fac_rows():
    return [[n] + hilo(mp.factorial(n)) for n in range(171)]


def rfac2_rows():
    return [[n, float(mp.gamma(n + mp.mpf(1) / 2) / mp.sqrt(mp.pi))] for n in range(133)]


# ---------------------------------------------------------------------------
# Special functions

def gamma_rows():
    """x, Gamma(x)."""
    xs = [0.5, 1.0, 2.5, 5.0, 10.0, 0.1, 0.25, 1.3, 3.7, 7.7, 12.34, 30.2, 57.5, 100.1,
          132.5, 133.5, 140.5, 150.3, 160.0, 169.5, 170.0, 170.5, 171.0, 171.5,
          -0.5, -1.5, -2.3, -3.5, -10.7, -0.001, 1e-3]
    return [[x, float(mp.gamma(x))] for x in xs]


IGAM, JGAM, IBET, JBET, BET, CK, BK, AK = 1, 2, 3, 4, 5, 6, 7, 8


def incomplete_rows():
    """kind a b x value scale: scale is the complete integral (or the value)
    against which a subtraction's rounding is measured."""
    rows = []
    for a, x in [(1, 0.5), (1, 3.0), (0.5, 0.2), (0.5, 2.0), (2.5, 1.0), (2.5, 6.0),
                 (5, 4.0), (5, 8.0), (10, 3.0), (10, 15.0), (30, 25.0), (30, 40.0),
                 (3.3, 0.0), (1.7, 50.0)]:
        a, x = float(a), float(x)
        g = mp.gamma(a)
        rows.append([IGAM, a, 0.0, x, float(mp.gammainc(a, 0, x)), float(g)])
        rows.append([JGAM, a, 0.0, x, float(mp.gammainc(a, x, mp.inf)), float(g)])
    for a, b, x in [(1, 1, 0.3), (2, 3, 0.2), (2, 3, 0.7), (0.5, 0.5, 0.5), (5, 2, 0.9),
                    (2.5, 7.5, 0.1), (10, 10, 0.45), (10, 10, 0.6), (3, 1.5, 1.0), (4, 2, 0.0)]:
        a, b, x = float(a), float(b), float(x)
        B = mp.beta(a, b)
        rows.append([IBET, a, b, x, float(mp.betainc(a, b, 0, x)), float(B)])
        rows.append([JBET, a, b, x, float(mp.betainc(a, b, x, 1)), float(B)])
        rows.append([BET, a, b, 0.0, float(B), float(B)])
    for k, x in [(0, 2.0), (0, 1.0), (1, 0.5), (3, 1.5), (6, 4.0), (10, 2.0), (15, 7.5)]:
        x = float(x)
        f = lambda t: t ** k * mp.exp(-x * t)
        c = mp.quad(f, [0, mp.inf])
        b = mp.quad(f, [1, mp.inf])
        a = mp.quad(f, [0, 1])
        rows.append([CK, float(k), 0.0, x, float(c), float(c)])
        rows.append([BK, float(k), 0.0, x, float(b), float(b)])
        rows.append([AK, float(k), 0.0, x, float(a), float(c)])
    return rows


def h1f1_rows():
    """a b x 1F1(a; b; x): series range and path-integration range."""
    cases = [(1, 2, 0.3), (0.5, 1.5, -0.4), (2.5, 3.5, 0.5), (-2, 1, 0.25),
             (1, 2, 1.0), (1, 2, 5.0), (0.5, 1.5, -2.0), (3, 1.5, 2.5), (2.5, 4, -5.0),
             (-3, 2, 3.0), (1.5, 2.5, 10.0), (4, 7, -8.0), (0.25, 0.75, 0.8)]
    return [[float(a), float(b), float(x), float(mp.hyp1f1(a, b, x))] for a, b, x in cases]


def bessel_rows():
    rows = []
    for l in [0, 1, 2, 3, 5, 8]:
        for x in [0.0, 0.1, 1.0, 2.5, -3.7, 7.0, 10.0]:
            rows.append([l, x, float(mp.besselj(l, x))])
    return rows


def sump_rows():
    rows = []
    for n, x in [(0, 1.5), (2, 1.0), (5, 2.0), (10, -3.0), (30, 4.5), (68, 10.0), (68, 1.0)]:
        rows.append([n, float(x), float(mp.fsum(mp.mpf(x) ** k / mp.factorial(k) for k in range(n + 1)))])
    return rows


def hsqrt_rows():
    return [[n] + hilo(mp.sqrt(n)) for n in [1, 2, 3, 5, 7, 10, 99, 170, 171, 1000]]


# ---------------------------------------------------------------------------
# Linear algebra on random well-conditioned matrices (numpy, fixed seed)

def col_major(M):
    return [float(v) for v in np.asarray(M).flatten(order="F")]


def eigen_rows(rng):
    """n, A (column-major), eigenvalues ascending, eigenvectors as columns."""
    rows = []
    for n in [2, 3, 4, 6, 10]:
        for _ in range(2):
            Q, _r = np.linalg.qr(rng.normal(size=(n, n)))
            lam = np.sort(rng.uniform(-5, 5, n)) + np.arange(n) * 0.5
            A = Q @ np.diag(lam) @ Q.T
            A = (A + A.T) / 2
            w, V = np.linalg.eigh(A)
            rows.append([n] + col_major(A) + [float(v) for v in w] + col_major(V))
    return rows


def inverse_rows(rng):
    """n, A (column-major), inverse (column-major) from exact rationals."""
    rows = []
    for n in [2, 3, 5, 8]:
        A = rng.normal(size=(n, n)) + np.eye(n) * 2.0
        exact = mp.matrix([[mp.mpf(float(A[i, j])) for j in range(n)] for i in range(n)]) ** -1
        inv = [float(exact[i, j]) for j in range(n) for i in range(n)]
        rows.append([n] + col_major(A) + inv)
    return rows


def lsq_rows(rng):
    """m, n, design (observation k's n coefficients contiguous), b, w, x."""
    rows = []
    for m, n in [(5, 3), (12, 4), (40, 6)]:
        A = rng.normal(size=(m, n))
        b = rng.normal(size=m)
        w = rng.uniform(0.2, 2.0, m)
        sw = np.sqrt(w)
        x = np.linalg.lstsq(A * sw[:, None], b * sw, rcond=None)[0]
        rows.append([m, n] + [float(v) for v in A.flatten()] + [float(v) for v in b]
                    + [float(v) for v in w] + [float(v) for v in x])
    return rows


def superposition_rows(rng):
    """n, moving (x y z per point), fixed, best proper rotation R (column-major,
    fixed - cf = R (moving - cm)), RMS after the fit. scipy's align_vectors
    solves the same problem by its own SVD (always a proper rotation)."""
    from scipy.spatial.transform import Rotation
    rows = []
    cases = []
    pts = rng.normal(scale=6.0, size=(30, 3))
    R0 = Rotation.from_euler("zyz", [0.7, 2.1, -1.3]).as_matrix()
    cases.append(("noisy_rotation", pts, pts @ R0.T + [3, -2, 7] + rng.normal(scale=0.3, size=pts.shape)))
    mirror = pts * [-1, 1, 1]
    cases.append(("mirror_image", pts, mirror @ R0.T + [1, 1, 1]))
    flat = rng.normal(scale=5.0, size=(12, 3)) * [1, 1, 0]
    cases.append(("planar_mirror", flat, (flat * [1, -1, 1]) @ R0.T - [4, 0, 2]))
    chiral = rng.normal(scale=3.0, size=(8, 3))
    cases.append(("small_mirror_with_noise", chiral,
                  (chiral * [1, 1, -1]) @ R0.T + rng.normal(scale=0.2, size=chiral.shape)))
    for name, moving, fixed in cases:
        cm, cf = moving.mean(axis=0), fixed.mean(axis=0)
        rot, _ = Rotation.align_vectors(fixed - cf, moving - cm)
        R = rot.as_matrix()
        fitted = (moving - cm) @ R.T + cf
        rms = float(np.sqrt(((fitted - fixed) ** 2).sum(axis=1).mean()))
        rows.append([len(moving)] + [float(v) for v in moving.flatten()] + [float(v) for v in fixed.flatten()]
                    + col_major(R) + [rms])
    return rows, [c[0] for c in cases]


def main():
    rng = np.random.default_rng(20240607)
    write("ledger_ratios.txt",
          ["ncalls, then per call: op sign a b (op 1 fac n, 2 pow k p, 3 rise a m,",
           "4 fall a m, 5 rise2 n, 6 fall2 a m), then exact (1: the ratio is a dyadic",
           "rational that a double-double holds exactly), then the ratio as hi lo",
           "cases: " + ", ".join(name for name, _ in LEDGER_CASES)],
          ledger_rows())
    write("factorials.txt", ["n, n! as hi lo"], fac_rows())
    write("rfac2.txt", ["n, Gamma(n + 1/2) / sqrt(pi)"], rfac2_rows())
    write("gamma.txt", ["x, Gamma(x)"], gamma_rows())
    write("incomplete.txt",
          ["kind a b x value scale; kind 1 igam, 2 jgam, 3 ibet, 4 jbet, 5 bet,",
           "6 ck_beta, 7 bk_beta, 8 ak_beta (a holds k); scale is the complete integral"],
          incomplete_rows())
    write("h1f1.txt", ["a b x 1F1(a; b; x)"], h1f1_rows())
    write("bessel.txt", ["l x J_l(x)"], bessel_rows())
    write("sump.txt", ["n x sum_{k<=n} x^k/k!"], sump_rows())
    write("hsqrt.txt", ["n, sqrt(n) as hi lo"], hsqrt_rows())
    write("eigen.txt", ["n, A column-major, eigenvalues ascending, eigenvectors (columns)"],
          eigen_rows(rng))
    write("inverse.txt", ["n, A column-major, inverse column-major"], inverse_rows(rng))
    write("lsq.txt", ["m n, design m x n by observation, b (m), w (m), solution x (n)"],
          lsq_rows(rng))
    sup, names = superposition_rows(rng)
    write("superposition.txt",
          ["n, moving points, fixed points, best rotation (column-major), RMS after the fit",
           "cases: " + ", ".join(names)], sup)


if __name__ == "__main__":
    main()
