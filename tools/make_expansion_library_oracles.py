#!/usr/bin/python3
"""Reference tables for the library members of the expansion mathematics:
Legendre derivatives and band integrals, the shell potential, small-d values
at pi/2, the Laguerre coefficient tables, single and double-double Laguerre
values, the cube-radius basis and the radial Coulomb potentials.

Run once with Debian's python3 (mpmath, sympy, scipy):
    /usr/bin/python3 tools/make_expansion_library_oracles.py
It writes plain text tables into tests/expansion/data/. Every value comes from
an independent route, never from Vok's own code:

  legendre_calc.txt  d plm/d theta and d plm/d cos theta of the normalised
               Legendre functions from sympy's exact polynomials
               d^m P_l/dx^m, and the band integrals of plm and of plm plm by
               mpmath quadrature of the same polynomials.
  shell_potential.txt the potential of a charge sum a_lm y_lm per steradian
               on a sphere, by two-dimensional quadrature of q(r')/|r - r'|
               over that sphere (scipy dblquad).
  delta.txt    d^l_jm(pi/2) from the explicit finite sum at exact pi/2.
  nlk.txt      the Laguerre coefficients hnlk, tnlk, knlk and the binomials
               bcf as exact rationals (fractions), written as the nearest
               double.
  lna.txt      L_n^(a)(x) from mpmath's hypergeometric laguerre(), and the
               normalised value with sqrt(n!/Gamma(n+a+1)).
  hgto.txt     GTO radial values and constants to 32 digits (hi lo pairs),
               from the explicit power sum at 80 digits.
  cube.txt     the cube-radius functions r_nl and their r-derivatives
               (mpmath laguerre and diff); eto_slope.txt the r-derivatives
               of the normalised ETO functions (mpmath diff).
  coulomb.txt  the Coulomb potential phi, its slope and the inner moment of
               the normalised GTO, ETO and cube-radius functions, by
               quadrature of the two Green's-function integrals.
"""
import os
from fractions import Fraction
from math import comb, factorial

import mpmath
from mpmath import mp, mpf
import sympy as sp
from scipy import integrate
import numpy as np

import make_expansion_oracles as base
from oracle_tables import hilo, write_table

mp.dps = 40
OUT = base.OUT
PI = base.PI


def write(name, header, rows):
    write_table(os.path.join(OUT, name), header, rows, __file__)


# ---------------------------------------------------------------------------
# Legendre derivatives and band integrals

def plm_norm(l, m):
    return mpmath.sqrt(mpf(2 * l + 1) / 2 * mpmath.factorial(l - m) / mpmath.factorial(l + m))


def plm_slopes(polys, l, m, theta):
    """d/dtheta and d/dcos theta of the normalised plm: with Q = d^m P_l/dx^m,
    P_l^m = (-1)^m sin^m Q(cos), so
    dP/dtheta = (-1)^m (m sin^(m-1) cos Q - sin^(m+1) Q') and
    dP/dx = -(dP/dtheta) / sin."""
    t = mpf(theta)
    x, s = mpmath.cos(t), mpmath.sin(t)
    q = base.poly_eval(polys[(l, m)], x)
    dq = base.poly_eval(polys[(l, m + 1)], x) if m < l else mpf(0)
    first = m * s ** (m - 1) * x * q if m > 0 else mpf(0)
    dth = plm_norm(l, m) * (-1) ** m * (first - s ** (m + 1) * dq)
    return dth, -dth / s


def legendre_rows():
    polys = base.legendre_polys(32)
    rows = []
    thetas = [0.004, 0.3, 1.1, 1.5707963267948966, 2.6, PI - 0.004]
    for th in thetas:
        for l in [1, 2, 3, 7, 16, 32]:
            for m in sorted({0, 1, 2, 3, l // 2, l - 1, l}):
                if m > l:
                    continue
                dth, dx = plm_slopes(polys, l, m, th)
                rows.append(["d", th, 0.0, l, m, 0, float(dth), float(dx)])
    bands = [(0.0, PI), (0.2, 1.0), (1.0, 2.9), (0.0, 0.05), (2.5, PI), (1.3, 0.4)]
    for t1, t2 in bands:
        for l, m in [(0, 0), (1, 0), (1, 1), (2, 1), (3, 2), (6, 3), (11, 4), (20, 7), (32, 0), (32, 17), (32, 32)]:
            f = lambda t: base.plm_ref(polys, l, m, t) * plm_norm(l, m) * mpmath.sin(t)
            rows.append(["i", t1, t2, l, m, 0, float(mpmath.quad(f, [t1, t2])), 0.0])
        for k, l, m in [(0, 0, 0), (2, 4, 0), (3, 5, 1), (4, 4, 2), (7, 9, 3), (12, 15, 6), (20, 25, 11),
                        (31, 32, 5), (32, 32, 16), (32, 32, 0)]:
            f = lambda t: (base.plm_ref(polys, k, m, t) * base.plm_ref(polys, l, m, t) * plm_norm(k, m) *
                           plm_norm(l, m) * mpmath.sin(t))
            rows.append(["p", t1, t2, l, m, k, float(mpmath.quad(f, [t1, (t1 + t2) / 2, t2])), 0.0])
    return rows


# ---------------------------------------------------------------------------
# Potential of a charged shell

def ylm_real(l, m, theta, phi):
    y = mpmath.spherharm(l, abs(m), theta, phi)
    if m > 0:
        return float(mpmath.sqrt(2) * y.real)
    if m < 0:
        return float(mpmath.sqrt(2) * y.imag)
    return float(y.real)


def shell_rows():
    # a sparse charge pattern of order 3, per steradian
    coeffs = {(0, 0): 0.8, (1, -1): 0.3, (1, 1): -0.5, (2, 0): 0.7, (2, 2): 0.25, (3, -2): -0.4, (3, 3): 0.6}
    rows = []
    for r1, r2, th, ph in [(2.0, 5.0, 0.7, 1.2), (5.0, 2.0, 2.2, 4.0), (3.0, 4.5, 0.0, 0.0), (4.0, 1.0, 1.4, 5.5)]:
        p = np.array([r2 * np.sin(th) * np.cos(ph), r2 * np.sin(th) * np.sin(ph), r2 * np.cos(th)])

        def f(phi1, theta1):
            q = sum(a * ylm_real(l, m, theta1, phi1) for (l, m), a in coeffs.items())
            s = np.array([r1 * np.sin(theta1) * np.cos(phi1), r1 * np.sin(theta1) * np.sin(phi1),
                          r1 * np.cos(theta1)])
            return q * np.sin(theta1) / np.linalg.norm(p - s)

        v, err = integrate.dblquad(f, 0.0, np.pi, 0.0, 2 * np.pi, epsabs=1e-12, epsrel=1e-12)
        rows.append([r1, r2, th, ph, v])
    return coeffs, rows


# ---------------------------------------------------------------------------
# Small-d at pi/2

def delta_rows():
    rows = []
    for l in [0, 1, 2, 5, 12, 25, 32]:
        for j in range(-l, l + 1):
            for m in range(-l, l + 1):
                if l > 12 and (j - m) % 7 != 0 and abs(j) != l and m != 0:
                    continue
                rows.append([l, j, m, float(base.dsmall(l, j, m, mpmath.pi / 2))])
    return rows


# ---------------------------------------------------------------------------
# Laguerre coefficients, exactly

def nlk_rows():
    half = Fraction(1, 2)
    rows = []
    for n in list(range(1, 13)) + [20, 25, 30, 33]:
        for l in range(n):
            for k in range(n - l):
                d = n - l - 1 - k
                h = Fraction(1)
                for i in range(d):
                    h *= n - half - i
                h = h / (factorial(d) * factorial(k))
                t = Fraction(factorial(n + l + 1), factorial(d) * factorial(2 * l + 2 + k) * factorial(k))
                c = Fraction(factorial(n + l - 1), factorial(d) * factorial(2 * l + k) * factorial(k))
                s = (-1) ** k
                rows.append(["h", n, l, k, float(s * h)])
                rows.append(["t", n, l, k, float(s * t)])
                rows.append(["k", n, l, k, float(s * c)])
    for n in range(68):
        for k in range(n + 1):
            rows.append(["b", n, 0, k, float(comb(n, k))])
    return rows


# ---------------------------------------------------------------------------
# Single Laguerre values and the double-double GTO functions

def lna_rows():
    rows = []
    for a in [0.5, 2.0, -0.4, 3.7]:
        for n in [0, 1, 2, 5, 17, 40, 135]:
            for x in [0.0, 0.3, 2.5, 30.0, 100.0]:
                v = mpmath.laguerre(n, a, x)
                norm = mpmath.sqrt(mpmath.factorial(n) / mpmath.gamma(n + a + 1))
                rows.append([a, n, x, float(v), float(norm * v)])
    return rows


def hgto_rows():
    mp.dps = 80
    rows = []
    for r in [0.0, 2.0, 11.0, 35.0]:
        for n in range(1, 34):
            for l in range(n):
                if n > 8 and (n + l) % 5 != 0 and l != 0 and l != n - 1:
                    continue
                rows.append([r, n, l] + hilo(base.gto_bar(n, l, r)) + hilo(base.gto_norm(n, l)))
    mp.dps = 40
    return rows


# ---------------------------------------------------------------------------
# Cube-radius basis and Coulomb potentials

R_FACTOR = mpf("0.2")


def cube_fn(n, l, r):
    rho = (mpf(r) * R_FACTOR) ** 3 / 3
    norm = R_FACTOR ** mpf(1.5) * mpmath.sqrt(mpmath.factorial(n - l - 1) / mpmath.factorial(n + l - 1))
    return norm * rho ** l * mpmath.exp(-rho / 2) * mpmath.laguerre(n - l - 1, 2 * l, rho)


def gto_fn(n, l, r):
    return base.gto_norm(n, l) * base.gto_bar(n, l, r)


def eto_fn(n, l, r):
    return base.eto_norm(n, l, mpf(1)) * base.eto_bar(n, l, r, mpf(1))


def cube_rows():
    rows = []
    for n, l in [(1, 0), (2, 0), (2, 1), (3, 1), (5, 0), (6, 4), (9, 2), (15, 7), (20, 0), (33, 5), (33, 32)]:
        for r in [0.0, 0.7, 4.0, 9.5, 17.0, 26.0]:
            v = cube_fn(n, l, r)
            # d rho/dr = r_factor^3 r^2 vanishes at r = 0, and so does the slope
            dv = mpmath.diff(lambda s: cube_fn(n, l, s), r) if r > 0 else mpf(0)
            rows.append([n, l, r, float(v), float(dv)])
    return rows


def eto_slope_rows():
    rows = []
    for n, l in [(1, 0), (2, 1), (4, 0), (6, 3), (9, 4), (12, 0), (15, 7)]:
        for r in [0.3, 2.0, 7.5, 16.0, 30.0]:
            rows.append([n, l, r, float(mpmath.diff(lambda s: eto_fn(n, l, s), r))])
    return rows


def coulomb_rows():
    mp.dps = 30
    rows = []
    bases = [("q", gto_fn, 40.0), ("t", eto_fn, 40.0), ("r", cube_fn, 20.0)]
    pairs = [(1, 0), (2, 0), (2, 1), (3, 2), (4, 1), (5, 0), (6, 3), (8, 5), (10, 4), (15, 3), (20, 6)]
    for kind, fn, span in bases:
        for n, l in pairs:
            for r in [0.0, 0.5, 3.0, 9.0, 20.0]:
                rm = mpf(r)
                f = lambda s: fn(n, l, s)
                cut = [rm, rm + span / 4, rm + span, rm + 4 * span, mpmath.inf]
                inner = mpmath.quad(lambda s: f(s) * s ** (l + 2), [0, rm]) if r > 0 else mpf(0)
                outer = mpmath.quad(lambda s: f(s) * s ** (1 - l), cut)
                w = 4 * mpmath.pi / (2 * l + 1)
                if r > 0:
                    phi = w * (inner / rm ** (l + 1) + outer * rm ** l)
                    dphi = w * (-(l + 1) * inner / rm ** (l + 2) + l * outer * rm ** (l - 1))
                else:
                    phi = w * outer if l == 0 else mpf(0)
                    dphi = w * outer if l == 1 else mpf(0)
                rows.append([kind, n, l, r, float(phi), float(dphi), float(inner)])
    mp.dps = 40
    return rows


def main():
    write("legendre_calc.txt", ["kind theta1 theta2 l m k value [value2]",
                                "d: dplm_dtheta, dplm at theta1; i: iplm(l, m, theta1, theta2);",
                                "p: ipklm(k, l, m, theta1, theta2)"], legendre_rows())
    coeffs, rows = shell_rows()
    write("shell_potential.txt", ["a_lm: " + " ".join("%d,%d=%r" % (l, m, a) for (l, m), a in coeffs.items()),
                                  "r1 r2 theta phi potential"], rows)
    write("delta.txt", ["l j m d^l_jm(pi/2)"], delta_rows())
    write("nlk.txt", ["kind(h hnlk, t tnlk, k knlk, b bcf(n, k)) n l k value"], nlk_rows())
    write("lna.txt", ["a n x L_n^(a)(x) normalised"], lna_rows())
    write("hgto.txt", ["r n l bar(hi lo) norm(hi lo)"], hgto_rows())
    write("cube.txt", ["n l r r_nl(r) dr_nl/dr (r_factor 0.2)"], cube_rows())
    write("eto_slope.txt", ["n l r dt_nl/dr (t_factor 1)"], eto_slope_rows())
    write("coulomb.txt", ["kind(q GTO, t ETO t_factor 1, r cube r_factor 0.2) n l r phi dphi/dr I_in"],
          coulomb_rows())


if __name__ == "__main__":
    main()
