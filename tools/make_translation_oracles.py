#!/usr/bin/python3
"""Reference tables for the translation-matrix tests.

Run once with Debian's python3 (sympy, mpmath, scipy, numpy):
    /usr/bin/python3 tools/make_translation_oracles.py
It writes plain text tables into tests/expansion/data/, each value from a
route independent of Vok's code:

  cg.txt          Clebsch-Gordan coefficients C(j1 m1, j2 m2; j m) from
                  sympy.physics.wigner.clebsch_gordan (exact surds): every
                  C(j1 m, j2 -m; j 0) with j1, j2 <= 10, and every coefficient
                  of any m1, m2 with j1, j2 <= 3.
  tm_dims.txt     element counts of the packed matrix and of the coupling
                  table, by counting the index sets directly.
  tm_bkj.txt,     the integral tables B(k, j) = x^k j! L_j^(k+1/2)(x^2) (mpmath
  tm_dkjn.txt     Laguerre polynomials) and D(k, q, i) (binomials, reverse
                  Bessel polynomials from their explicit sum), at 50 digits.
  tm_series.txt   packed elements of the exact series, summed in mpmath at 50
                  digits with sympy's Clebsch-Gordan coefficients, for orders
                  up to 4 in both bases.
  tm_overlap.txt  M(a', a) = integral phi_a'(r) phi_a(r - R z) d^3r, the
                  overlap of a basis function moved by +R along z with one at
                  the origin, for orders up to 6: Gauss-Hermite x Gauss-Laguerre
                  quadrature in cylindrical coordinates for the Gauss-Laguerre
                  basis, Gauss-Laguerre x Gauss-Legendre quadrature in prolate
                  spheroidal coordinates for the exponential-Laguerre basis.
                  Both integrands are a polynomial times the rule's weight, so
                  50-point rules leave only rounding error. The basis
                  functions are built here from their definitions with scipy.
  tm_overlap_far.txt  the same quadrature with 80-point rules for a few
                  blocks of order 25 at R = 26.4969 in both bases.
"""
import os
import random
from math import comb, factorial, lgamma, sqrt

import mpmath as mm
import numpy as np
from mpmath import mp, mpf
from scipy.special import eval_genlaguerre, lpmv, roots_hermite, roots_laguerre, roots_legendre
from sympy.physics.wigner import clebsch_gordan

mp.dps = 50
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "expansion", "data")
H_FACTOR = 20.0   # GTO: rho^2 = r^2 / 20
T_FACTOR = 1.0    # ETO: rho = r, so the scale t = t_factor / 2 = 0.5


def g(x):
    return repr(float(x))


# ---------------------------------------------------------------------------
# Clebsch-Gordan coefficients

CG_CACHE = {}


def cg(j1, m1, j2, m2, j, m):
    key = (j1, m1, j2, m2, j, m)
    if key not in CG_CACHE:
        CG_CACHE[key] = mpf(str(clebsch_gordan(j1, j2, j, m1, m2, m).evalf(60)))
    return CG_CACHE[key]


def write_cg():
    rows = []
    for j1 in range(11):
        for j2 in range(11):
            for j in range(abs(j1 - j2), j1 + j2 + 1):
                for m in range(min(j1, j2) + 1):
                    rows.append((j1, m, j2, -m, j, 0))
    for j1 in range(4):
        for j2 in range(4):
            for j in range(abs(j1 - j2), j1 + j2 + 1):
                for m1 in range(-j1, j1 + 1):
                    for m2 in range(-j2, j2 + 1):
                        if abs(m1 + m2) <= j:
                            rows.append((j1, m1, j2, m2, j, m1 + m2))
    rows = sorted(set(rows))
    with open(os.path.join(OUT, "cg.txt"), "w") as f:
        f.write("# j1 j2 j m1 m2 m C(j1 m1, j2 m2; j m)\n")
        for (j1, m1, j2, m2, j, m) in rows:
            f.write("%d %d %d %d %d %d %s\n" % (j1, j2, j, m1, m2, m, g(cg(j1, m1, j2, m2, j, m))))


# ---------------------------------------------------------------------------
# Counts

def blocks(N):
    for n in range(1, N + 1):
        for np_ in range(1, n + 1):
            for l in range(n):
                for lp in range(np_):
                    yield n, l, np_, lp


def write_dims():
    with open(os.path.join(OUT, "tm_dims.txt"), "w") as f:
        f.write("# N tm_dim ljk_dim\n")
        for N in (1, 2, 3, 25, 30, 33):
            tm = sum(min(l, lp) + 1 for (n, l, np_, lp) in blocks(N))
            ljk = sum(1 for L in range(N) for J in range(L + 1) for k in range(L - J, L + J + 1, 2)
                      for m in range(J + 1))
            f.write("%d %d %d\n" % (N, tm, ljk))


# ---------------------------------------------------------------------------
# Integral tables and the series

def rise2(n):
    return mm.gamma(n + mpf(1) / 2) / mm.gamma(mpf(1) / 2)


def bkj(k, j, x):
    return x ** k * factorial(j) * mm.laguerre(j, k + mpf(1) / 2, x * x)


def theta(t, x):
    # reverse Bessel polynomial, explicit sum: sum (t+i)! / ((t-i)! i!) x^(t-i) / 2^i
    return mm.fsum(mpf(factorial(t + i)) / (factorial(t - i) * factorial(i)) * x ** (t - i) / mpf(2) ** i
                   for i in range(t + 1))


def dkqi(k, q, i, x):
    if i + 2 < k + 2 * q:
        return mpf(0)
    return mm.fsum((-1) ** (q + s) * comb(q, s) * x ** k * theta(i - k - s, x) /
                   (mpf(2) ** (i - s + 1) * factorial(i - s + 1)) for s in range(0, min(q, i - k) + 1))


def write_integrals():
    with open(os.path.join(OUT, "tm_bkj.txt"), "w") as f:
        f.write("# N x k j B(k, j)\n")
        for N, x in ((1, 0.0), (1, 0.45), (3, 0.0), (3, 0.7), (4, 2.3)):
            X = mpf(x)
            for k in range(2 * N - 1):
                for j in range(3 * N - 1):
                    f.write("%d %s %d %d %s\n" % (N, g(x), k, j, g(bkj(k, j, X))))
    with open(os.path.join(OUT, "tm_dkjn.txt"), "w") as f:
        f.write("# N x k q i D(k, q, i)\n")
        for N, x in ((1, 0.3), (3, 0.9), (4, 3.1)):
            X = mpf(x)
            for k in range(2 * N + 1):
                for q in range(N):
                    for i in range(2 * N + 1):
                        f.write("%d %s %d %d %d %s\n" % (N, g(x), k, q, i, g(dkqi(k, q, i, X))))


def series(N, x, kind):
    """Packed elements in storage order: the matrix of the move by -R."""
    x = mpf(x)

    def d(n, l):
        if kind == 'h':
            return (-1) ** (n - l - 1) * mm.sqrt(factorial(n - l - 1) / rise2(n))
        return (2 * n + 1) * mm.sqrt(mpf(factorial(n - l - 1)) / factorial(n + l + 1))

    def c(n, l, j):
        if kind == 'h':
            return (-1) ** j * rise2(n) / (factorial(j) * factorial(n - l - 1 - j) * rise2(l + j + 1))
        return (-1) ** j * mpf(factorial(n + l + 1 + j)) / (factorial(j) * factorial(n - l - 1 - j) * rise2(l + j + 2))

    F = mm.exp(-x * x) / 2 if kind == 'h' else mm.exp(-x) / 2
    out = []
    for (n, l, np_, lp) in blocks(N):
        P = [mpf(0)] * (n + np_ - l - lp - 1)
        for i in range(n - l):
            for j in range(np_ - lp):
                P[i + j] += c(n, l, i) * c(np_, lp, j)
        J, L = min(l, lp), max(l, lp)
        acc = [mpf(0)] * (J + 1)
        for k in range(L - J, L + J + 1, 2):
            if kind == 'h':
                S = mm.fsum(P[p] * bkj(k, (l + lp - k) // 2 + p, x) for p in range(len(P)))
            else:
                S = mm.fsum(P[p] * dkqi(k, (l + lp - k) // 2, l + lp + 2 + p, x) for p in range(len(P)))
            for m in range(J + 1):
                A = mm.sqrt((2 * L + 1) * (2 * J + 1)) * cg(L, 0, J, 0, k, 0) * cg(L, m, J, -m, k, 0)
                acc[m] += (-1) ** ((k + l - lp) // 2 + l + lp + m) * A * S
        for m in range(J + 1):
            out.append((n, l, np_, lp, m, acc[m] * d(n, l) * d(np_, lp) * F))
    return out


def write_series():
    with open(os.path.join(OUT, "tm_series.txt"), "w") as f:
        f.write("# kind N x n l n' l' m value (generator orientation: the move by -R)\n")
        for kind, N, x in (('h', 1, 0.3), ('e', 1, 0.3), ('h', 2, 0.3), ('e', 2, 0.3),
                           ('h', 4, 0.3), ('e', 4, 0.3), ('h', 4, 1.7), ('e', 4, 2.9)):
            for (n, l, np_, lp, m, v) in series(N, x, kind):
                f.write("%s %d %s %d %d %d %d %d %s\n" % (kind, N, g(x), n, l, np_, lp, m, g(v)))


# ---------------------------------------------------------------------------
# Quadrature of overlaps

def radial_h(n, l, r):
    rho2 = r * r / H_FACTOR
    k = n - l - 1
    norm = sqrt(2.0 * H_FACTOR ** -1.5) * np.exp(0.5 * (lgamma(k + 1) - lgamma(n + 0.5)))
    return norm * np.exp(-rho2 / 2) * rho2 ** (l / 2.0) * eval_genlaguerre(k, l + 0.5, rho2)


def radial_e(n, l, r):
    rho = T_FACTOR * r
    k = n - l - 1
    norm = T_FACTOR ** 1.5 * np.exp(0.5 * (lgamma(k + 1) - lgamma(n + l + 2)))
    return norm * np.exp(-rho / 2) * rho ** l * eval_genlaguerre(k, 2 * l + 2, rho)


def theta_lm(l, m, c):
    # normalised Legendre function with the Condon-Shortley phase (scipy's lpmv
    # carries it); the azimuthal factors integrate to 1 for any m.
    return sqrt((2 * l + 1) / 2.0 * factorial(l - m) / factorial(l + m)) * lpmv(m, l, c)


def quadrature(R, kind, points):
    """Points and weights over the two centres 0 and R z: W, the cylinder
    coordinates z and rho^2 of each point, and the radial function."""
    if kind == 'h':
        s, ws = roots_hermite(points)
        u, wu = roots_laguerre(points)
        S, U = s[:, None], u[None, :]
        # z = R/2 + sqrt(20) s, rho^2 = 20 u: the two Gaussians' product is
        # exp(-s^2 - u - R^2/80); the rule's weight carries exp(-s^2 - u).
        z = R / 2 + sqrt(H_FACTOR) * S
        rho2 = H_FACTOR * U
        W = ws[:, None] * wu[None, :] * sqrt(H_FACTOR) * (H_FACTOR / 2) * np.exp(S ** 2 + U)
        return W, z, rho2, radial_h
    # xi = (r1 + r2)/R in [1, inf), eta = (r1 - r2)/R in [-1, 1]; the
    # exponentials give exp(-R xi / 2), the volume (R/2)^3 (xi^2 - eta^2).
    t, wt = roots_laguerre(points)
    e, we = roots_legendre(points)
    c = R / 2.0
    XI = 1 + t[:, None] / c
    ETA = e[None, :]
    W = wt[:, None] * we[None, :] / c * np.exp(t[:, None]) * c ** 3 * (XI ** 2 - ETA ** 2)
    z = c * (1 + XI * ETA)
    rho2 = c * c * (XI ** 2 - 1) * (1 - ETA ** 2)
    return W, z, rho2, radial_e


def overlap_rows(N, R, kind, rows, points):
    """M[(n, l, n', l', m)] = integral phi_n'l'm(r) phi_nlm(r - R z) for the
    given rows."""
    W, z, rho2, radial = quadrature(R, kind, points)
    r1 = np.sqrt(rho2 + z ** 2)
    r2 = np.sqrt(rho2 + (z - R) ** 2)
    c1, c2 = z / r1, (z - R) / r2
    f1, f2 = {}, {}
    out = {}
    for (n, l, np_, lp, m) in rows:
        if (np_, lp) not in f1:
            f1[(np_, lp)] = radial(np_, lp, r1)
        if (n, l) not in f2:
            f2[(n, l)] = radial(n, l, r2)
        integrand = f1[(np_, lp)] * theta_lm(lp, m, c1) * f2[(n, l)] * theta_lm(l, m, c2)
        out[(n, l, np_, lp, m)] = float(np.sum(W * integrand))
    return out


def overlap(N, R, kind):
    """Every row of order N, with 50-point rules."""
    nl = [(n, l) for n in range(1, N + 1) for l in range(n)]
    rows = [(n, l, np_, lp, m) for (n, l) in nl for (np_, lp) in nl for m in range(min(l, lp) + 1)]
    return overlap_rows(N, R, kind, rows, 50)


def check_orthonormal():
    # At a tiny distance the overlap matrix is the identity: the basis
    # functions as built here are orthonormal.
    for kind in ('h', 'e'):
        M = overlap(4, 1e-3 if kind == 'h' else 1e-4, kind)
        for (n, l, np_, lp, m), v in M.items():
            want = 1.0 if (n, l) == (np_, lp) else 0.0
            assert abs(v - want) < 1e-3, (kind, n, l, np_, lp, m, v)


def write_overlaps():
    check_orthonormal()
    with open(os.path.join(OUT, "tm_overlap.txt"), "w") as f:
        f.write("# kind N R n l n' l' m M(a', a): input (n, l, m) moved by +R, output (n', l', m)\n")
        for kind, N, R in (('h', 6, 2.0), ('h', 6, 6.5), ('e', 6, 0.8), ('e', 6, 3.7)):
            for key, v in sorted(overlap(N, R, kind).items()):
                f.write("%s %d %s %d %d %d %d %d %s\n" % ((kind, N, g(R)) + key + (g(v),)))


def overlap_far(N, R, kind, rows, points=80):
    """overlap() for a few blocks of a high order, with larger rules: the
    integrands stay polynomials times the rule's weight (degree below 2N + 3
    in each variable), so 80-point rules are still exact but for rounding."""
    return overlap_rows(N, R, kind, rows, points)


def write_overlaps_far():
    # Order 25 at the bound 2SNI separation: the top radial functions, where
    # the series cancels most.
    N, R = 25, 26.4969
    rows = [(n, l, np_, lp, m) for n in (1, 16, 22, 25) for np_ in (1, 16, 22, 25)
            for l in (0, 1, 3) for lp in (0, 2) if l < n and lp < np_ for m in range(min(l, lp) + 1)]
    with open(os.path.join(OUT, "tm_overlap_far.txt"), "w") as f:
        f.write("# kind N R n l n' l' m M(a', a): input (n, l, m) moved by +R, output (n', l', m)\n")
        for kind in ('h', 'e'):
            for key, v in sorted(overlap_far(N, R, kind, rows).items()):
                f.write("%s %d %s %d %d %d %d %d %s\n" % ((kind, N, g(R)) + key + (g(v),)))


if __name__ == "__main__":
    random.seed(7)
    write_dims()
    write_integrals()
    write_cg()
    write_series()
    write_overlaps()
    write_overlaps_far()
