#!/usr/bin/python3
"""Reference tables for the radial special functions and the alternative
translation generators.

Run once with Debian's python3 (mpmath, sympy, scipy):
    /usr/bin/python3 tools/make_alt_translation_oracles.py
It writes plain text tables into tests/expansion/data/. Every value comes from
an independent route, never from Vok's own code:

  sbessel.txt  j_l(x) = sqrt(pi/2x) J_(l+1/2)(x) from mpmath's Bessel function
               at 50 digits, as a double-double pair (hi lo), l = 0..64.
  rnr.txt      reverse Bessel polynomials theta_n(x) and k_n(x) through the
               modified Bessel function: k_n(x) = e^x K_(n+1/2)(x) and
               theta_n(x) = sqrt(2/pi) x^(n+1/2) e^x K_(n+1/2)(x).
  clj.txt      the coefficient table of the Bessel sums, exact rationals from
               sympy, as hi lo pairs.
  jacobi.txt   P_n^(a,b)(x) from mpmath's hypergeometric jacobi(), the
               orthonormalising constant from a quadrature of the weight, and
               the absolute term sum of the series about x = 1.
  pnl.txt      p_nl(q) as the Fourier-Bessel transform of the ETO function:
               sqrt(2/pi) integral of t_nl(r) j_l(q r) r^2 dr (mpmath quad),
               with p_factor = t.
  dnl.txt      the Coulomb potential of p_nl y_lm, by quadrature of the two
               radial Green's-function integrals.
  tm_quad.txt  translation matrix elements as real-space overlaps,
               integral of phi_(n'l'm)(r) phi_(nlm)(r + R z) d^3r, in prolate
               spheroidal coordinates around the two centres (scipy dblquad),
               for both radial bases and orders up to 3.
"""
import os
from fractions import Fraction

import mpmath
from mpmath import mp, mpf
import numpy as np
from scipy import integrate, special

from oracle_tables import hilo, write_table

mp.dps = 50
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "expansion", "data")


def write(name, header, rows):
    write_table(os.path.join(OUT, name), header, rows, __file__)


def rise2(n):
    return mpmath.gamma(n + mpf(1) / 2) / mpmath.gamma(mpf(1) / 2)


# ---------------------------------------------------------------------------
# Spherical Bessel functions

# Both sides of |x| = 10 (series below, recurrence above), arguments where
# only some orders take the series (10 <= x < 64), and negative arguments.
BESSEL_X = [0.0, 0.01, 0.3, 1.0, 2.5, 5.0, 7.5, 9.99, 10.0, 10.5, 12.3, 16.0,
            20.7, 31.5, 40.0, 63.9, 64.0, 100.0, 250.3, -4.2, -12.5]


def sph_j(l, x):
    x = mpf(x)
    if x == 0:
        return mpf(1) if l == 0 else mpf(0)
    if x < 0:
        return (-1) ** l * sph_j(l, -x)
    return mpmath.sqrt(mpmath.pi / (2 * x)) * mpmath.besselj(l + mpf(1) / 2, x)


def bessel_rows():
    return [[l, x] + hilo(sph_j(l, x)) for x in BESSEL_X for l in range(65)]


def rnr_rows():
    rows = []
    for x in [0.05, 0.5, 1.0, 3.7, 12.0]:
        for n in range(0, 21):
            xm = mpf(x)
            k = mpmath.exp(xm) * mpmath.besselk(n + mpf(1) / 2, xm)
            theta = mpmath.sqrt(2 / mpmath.pi) * xm ** (n + mpf(1) / 2) * k
            bar = theta / (2 ** n * mpmath.factorial(n))
            rows.append([n, x] + hilo(theta) + hilo(bar) + [float(k)])
    return rows


def clj_rows(L):
    rows = []
    for l in range(L + 1):
        for j in range(l + 1):
            s = Fraction(0)
            for k in range((l + j + 1) // 2, l + 1):
                sign = -1 if (k + (l + j) // 2) % 2 else 1
                s += sign * Fraction(mpmath_fac(2 * k), 2 ** l * mpmath_fac(2 * k - l - j)
                                     * mpmath_fac(l - k) * mpmath_fac(k))
            v = mpf(s.numerator) / mpf(s.denominator)
            rows.append([l, j] + hilo(v))
    return rows


def mpmath_fac(n):
    out = 1
    for i in range(2, n + 1):
        out *= i
    return out


# ---------------------------------------------------------------------------
# Jacobi polynomials and the rational basis

def jacobi_norm(n, a, b):
    """1/sqrt of the weighted integral of P_n^2, by quadrature."""
    a, b = mpf(a), mpf(b)
    w = mpmath.quad(lambda x: (1 - x) ** a * (1 + x) ** b * mpmath.jacobi(n, a, b, x) ** 2, [-1, 0, 1])
    return 1 / mpmath.sqrt(w)


def jacobi_rows():
    rows = []
    for n, a, b in [(0, 0.5, 0.5), (1, 1.5, 0.5), (3, 2.5, 1.5), (5, 0.0, 0.0), (6, 3.5, 2.5),
                    (8, 1.0, 2.0), (12, 5.5, 4.5), (15, 0.25, 3.75)]:
        norm = jacobi_norm(n, a, b)
        for x in [-1.0, -0.73, -0.2, 0.0, 0.41, 0.9, 1.0]:
            # The series about x = 1 has terms c_s ((x-1)/2)^s; their absolute
            # sum, P_n^(a,b)(2 - x), measures its cancellation.
            scale = mpmath.jacobi(n, a, b, 2 - mpf(x))
            rows.append([n, a, b, x, float(mpmath.jacobi(n, a, b, x, zeroprec=400)), float(norm), float(scale)])
    return rows


def tnl(n, l, r, t):
    """The normalised ETO function with t_factor = 2t, t_norm = (2t)^1.5."""
    rho = 2 * t * r
    lag = mpmath.fsum((-1) ** i * mpmath.binomial(n + l + 1, n - l - 1 - i) * rho ** i / mpmath.factorial(i)
                      for i in range(n - l))
    return (2 * t) ** mpf(1.5) * mpmath.sqrt(mpmath.factorial(n - l - 1) / mpmath.factorial(n + l + 1)) \
        * mpmath.exp(-rho / 2) * rho ** l * lag


def pnl_formula(n, l, q, a):
    """p_nl from mpmath's Jacobi polynomial, used to check the transform."""
    p = mpf(q) / a
    u = (p * p - 1) / (p * p + 1)
    norm = mpmath.sqrt((4 * n + 2) * mpmath.factorial(n - l - 1) * mpmath.factorial(n + l + 1)
                       / (rise2(n + 1) * rise2(n) * a ** 3 * mpmath.pi))
    return norm * p ** l * (p * p + 1) ** (-(l + 2)) * mpmath.jacobi(n - l - 1, l + mpf(3) / 2, l + mpf(1) / 2, u)


def pnl_rows():
    mp.dps = 25
    rows = []
    for a in [mpf('0.5'), mpf('1.25')]:
        for n, l in [(1, 0), (2, 0), (2, 1), (3, 1), (4, 0), (5, 2), (6, 5), (8, 3)]:
            for q in [0.0, 0.07, 0.4, 1.3, 4.0]:
                if q == 0:
                    v = pnl_formula(n, l, q, a) if l == 0 else mpf(0)
                else:
                    f = lambda r: tnl(n, l, r, a) * sph_j(l, q * r) * r * r
                    v = mpmath.sqrt(2 / mpmath.pi) * mpmath.quad(f, [0, 2, 8, 25, 60, 150, mpmath.inf])
                    ref = pnl_formula(n, l, q, a)
                    assert abs(v - ref) < mpf(10) ** -14 * (1 + abs(ref)), (n, l, q, v, ref)
                rows.append([float(a), n, l, q, float(v)])
    mp.dps = 50
    return rows


def dnl_rows():
    mp.dps = 20
    rows = []
    a = mpf('0.5')
    for n, l in [(1, 0), (2, 0), (2, 1), (3, 0), (3, 2), (4, 1), (5, 3), (7, 2)]:
        for r in [0.001, 0.2, 1.0, 3.5, 12.0]:
            rm = mpf(r)
            p = lambda s: pnl_formula(n, l, s, a)
            inner = mpmath.quad(lambda s: p(s) * s ** (l + 2), [0, rm])
            outer = mpmath.quad(lambda s: p(s) * s ** (1 - l), [rm, rm + 5, rm + 50, mpmath.inf])
            v = 4 * mpmath.pi / (2 * l + 1) * (inner / rm ** (l + 1) + outer * rm ** l)
            rows.append([float(a), n, l, r, float(v)])
    mp.dps = 50
    return rows


# ---------------------------------------------------------------------------
# Translation elements by real-space overlap

H_FACTOR = 20.0


def radial_gto(n, l, r):
    rho2 = r * r / H_FACTOR
    norm = np.sqrt(2.0 * H_FACTOR ** -1.5) * np.sqrt(special.factorial(n - l - 1) / special.gamma(n + 0.5))
    return norm * np.exp(-rho2 / 2) * rho2 ** (l / 2.0) * special.eval_genlaguerre(n - l - 1, l + 0.5, rho2)


def radial_eto(n, l, r):
    rho = r  # t_factor = 1, the running system's scale
    norm = np.sqrt(special.factorial(n - l - 1) / special.factorial(n + l + 1))
    return norm * np.exp(-rho / 2) * rho ** l * special.eval_genlaguerre(n - l - 1, 2 * l + 2, rho)


def ylm_theta(l, m, c):
    """The theta part of the real harmonic, normalised so that the product of
    two of one m integrated over phi gives 2 pi times the product of these."""
    norm = np.sqrt((2 * l + 1) / (4 * np.pi) * special.factorial(l - m) / special.factorial(l + m))
    return norm * special.lpmv(m, l, c)


def overlap(radial, R, n, l, n2, l2, m):
    """integral of phi_(n2 l2 m)(r) phi_(n l m)(r + R z) d^3r: the second
    function is centred at -R z. Prolate spheroidal coordinates about the
    centres A = 0 and B = -R z: r_A = R(xi+eta)/2, r_B = R(xi-eta)/2,
    z = -R(1 + xi eta)/2, volume (R/2)^3 (xi^2 - eta^2) dxi deta dphi."""
    h = R / 2.0

    def f(eta, xi):
        ra, rb = h * (xi + eta), h * (xi - eta)
        z = -h * (1.0 + xi * eta)
        ca = z / ra if ra > 0 else 1.0
        cb = (z + R) / rb if rb > 0 else 1.0
        va = radial(n2, l2, ra) * ylm_theta(l2, m, ca)
        vb = radial(n, l, rb) * ylm_theta(l, m, cb)
        return 2 * np.pi * h ** 3 * (xi * xi - eta * eta) * va * vb

    v, err = integrate.dblquad(f, 1.0, np.inf, -1.0, 1.0, epsabs=1e-13, epsrel=1e-12)
    return v


def tm_rows():
    rows = []
    cases = [("h", radial_gto, [2.683281572999748, 7.0, 16.0]), ("e", radial_eto, [0.6, 2.5, 7.0])]
    for kind, radial, dists in cases:
        for R in dists:
            for n in range(1, 4):
                for n2 in range(1, n + 1):
                    for l in range(n):
                        for l2 in range(n2):
                            for m in range(min(l, l2) + 1):
                                rows.append([kind, R, n, l, n2, l2, m, overlap(radial, R, n, l, n2, l2, m)])
    # The GTO series at x = R/(2 sqrt 20) = 0.3: exp(-x^2) for N = 1, and the
    # blocks ((2,0),(2,1)), ((2,1),(2,0)) of N = 2.
    look = {(r[0], r[1], r[2], r[3], r[4], r[5], r[6]): r[7] for r in rows}
    assert abs(look[("h", 2.683281572999748, 1, 0, 1, 0, 0)] - 0.913931185271228) < 1e-9
    assert abs(look[("h", 2.683281572999748, 2, 0, 2, 1, 0)] + 0.288101) < 1e-6
    assert abs(look[("h", 2.683281572999748, 2, 1, 2, 0, 0)] - 0.288101) < 1e-6
    assert abs(look[("e", 0.6, 1, 0, 1, 0, 0)] - 0.985288) < 1e-6
    return rows


def main():
    write("sbessel.txt", ["l x j_l(x) as hi lo"], bessel_rows())
    write("rnr.txt", ["n x theta_n(x) hi lo, theta_n(x)/(2^n n!) hi lo, k_n(x)"], rnr_rows())
    write("clj.txt", ["l j value hi lo"], clj_rows(24))
    write("jacobi.txt", ["n a b x P_n^(a,b)(x) norm sum-of-|terms|"], jacobi_rows())
    write("pnl.txt", ["p_factor n l q p_nl(q)"], pnl_rows())
    write("dnl.txt", ["p_factor n l r d_nl(r)"], dnl_rows())
    write("tm_quad.txt", ["kind(h GTO, e ETO) R n l n' l' m  element of block ((n,l),(n',l')) at m",
                          "= integral of phi_(n'l'm)(r) phi_(nlm)(r + R z) d^3r"], tm_rows())


if __name__ == "__main__":
    main()
