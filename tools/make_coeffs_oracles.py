#!/usr/bin/python3
"""Reference values for the point expansions of a model (tests/surface):

- coeffs_energy.txt: probe-energy vectors of a few GRID energy points, the
  direct sum over the points within 1..2R of the origin of
  E g^3 h_nl(r) y_lm(theta, phi), one vector per probe slot 0..2;
- coeffs_charges.txt: for a few point charges, the charge-density vector
  (sum of q t_nl(r) y_lm), the potential vector that solves the Poisson
  equation in the same basis (Galerkin form, l by l), and the exact Coulomb
  potential 14.399765301595345 sum q / |P - z e_z| on the +z axis.

Everything is built here from the definitions, not from Vok's formulas:
- h_nl(r) = N exp(-rho^2/2) rho^l L_(n-l-1)^(l+1/2)(rho^2), rho^2 = r^2/20,
  and t_nl(r) = T exp(-r/2) r^l L_(n-l-1)^(2l+2)(r), each normalised so that
  the integral of R^2 r^2 dr over [0, oo) is 1, the integral taken exactly
  (sympy polynomials against the Gaussian and exponential weights);
- y_lm: the orthonormal real harmonics from Rodrigues' formula, the
  Condon-Shortley phase inside P_l^m, cos(m phi) for m > 0, sin(|m| phi) for
  m < 0 (checked against mpmath's complex spherharm);
- the Laplacian matrix of the ETO basis, <t_nl | laplacian | t_n'l> =
  -integral of (r^2 t_nl' t_n'l' + l(l+1) t_nl t_n'l) dr, exactly.

    /usr/bin/python3 tools/make_coeffs_oracles.py
"""
import os
import sys

import mpmath
import sympy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_tables import g17  # noqa: E402

mpmath.mp.dps = 40
r, x = sympy.symbols("r x", positive=True)
COULOMB = mpmath.mpf("14.399765301595345")
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "surface", "data")


def laguerre(k, a, v):
    return sympy.assoc_laguerre(k, a, v).expand()


def gauss_moment(k):
    """Integral of r^k exp(-r^2/20) over [0, oo)."""
    return sympy.Rational(1, 2) * sympy.Integer(20) ** sympy.Rational(k + 1, 2) * sympy.gamma(sympy.Rational(k + 1, 2))


def exp_integral(poly):
    """Integral of exp(-r) poly(r) over [0, oo), poly a sympy polynomial in r."""
    p = sympy.Poly(poly, r)
    return sum(c * sympy.factorial(m[0]) for m, c in zip(p.monoms(), p.coeffs()))


def gto(n, l):
    """h_nl as (normalisation, polynomial part P) with h = N exp(-r^2/40) P(r)."""
    rho2 = r**2 / 20
    P = (r / sympy.sqrt(20)) ** l * laguerre(n - l - 1, sympy.Rational(2 * l + 1, 2), rho2)
    p = sympy.Poly(sympy.expand(P * P * r**2), r)
    norm2 = sum(c * gauss_moment(m[0]) for m, c in zip(p.monoms(), p.coeffs()))
    return 1 / sympy.sqrt(norm2), P


def eto(n, l):
    """t_nl as (normalisation, polynomial part P) with t = T exp(-r/2) P(r)."""
    P = r**l * laguerre(n - l - 1, 2 * l + 2, r)
    return 1 / sympy.sqrt(exp_integral(sympy.expand(P * P * r**2))), P


def legendre_lm(l, m):
    """P_l^m(x) / (1 - x^2)^(m/2), Condon-Shortley phase included."""
    pl = sympy.diff((x**2 - 1) ** l, x, l) / (2**l * sympy.factorial(l))
    return sympy.expand((-1) ** m * sympy.diff(pl, x, m))


LEG = {}


def ylm(l, m, theta, phi):
    am = abs(m)
    if (l, am) not in LEG:
        LEG[(l, am)] = sympy.lambdify(x, legendre_lm(l, am), "mpmath")
    c = mpmath.cos(theta)
    p = LEG[(l, am)](c) * mpmath.sin(theta) ** am
    k = mpmath.sqrt((2 * l + 1) / (4 * mpmath.pi) * mpmath.factorial(l - am) / mpmath.factorial(l + am))
    if m == 0:
        return k * p
    return mpmath.sqrt(2) * k * p * (mpmath.cos(m * phi) if m > 0 else mpmath.sin(am * phi))


def check_ylm():
    """The real harmonics against mpmath's complex ones: y_lm = sqrt 2 Re Y_l^m
    (m > 0), sqrt 2 Im Y_l^|m| (m < 0)."""
    th, ph = mpmath.mpf("0.7"), mpmath.mpf("2.3")
    for l in range(6):
        for m in range(-l, l + 1):
            Y = mpmath.spherharm(l, abs(m), th, ph)
            want = Y.real if m == 0 else mpmath.sqrt(2) * (Y.real if m > 0 else Y.imag)
            assert abs(ylm(l, m, th, ph) - want) < mpmath.mpf(10) ** -30, (l, m)


def radial_values(table, N, rr):
    out = {}
    for n in range(1, N + 1):
        for l in range(n):
            norm, P = table[(n, l)]
            w = mpmath.exp(-rr**2 / 40) if table is GTO else mpmath.exp(-rr / 2)
            out[(n, l)] = mpmath.mpf(sympy.N(norm, 50)) * w * sympy.lambdify(r, P, "mpmath")(rr)
    return out


def polar(p):
    px, py, pz = (mpmath.mpf(v) for v in p)
    rr = mpmath.sqrt(px * px + py * py + pz * pz)
    return rr, mpmath.acos(pz / rr), mpmath.atan2(py, px) % (2 * mpmath.pi)


def expand(table, N, points):
    """Sum over (position, weight) of w R_nl y_lm, as {(n, l, m): value}."""
    a = {}
    for pos, w in points:
        rr, th, ph = polar(pos)
        rad = radial_values(table, N, rr)
        for n in range(1, N + 1):
            for l in range(n):
                for m in range(-l, l + 1):
                    a[(n, l, m)] = a.get((n, l, m), 0) + w * rad[(n, l)] * ylm(l, m, th, ph)
    return a


GTO, ETO = {}, {}


def tables(N):
    for n in range(1, N + 1):
        for l in range(n):
            GTO[(n, l)] = gto(n, l)
            ETO[(n, l)] = eto(n, l)


def laplacian(n, n2, l):
    """<t_nl | laplacian | t_n2,l>, exactly."""
    (a, P), (b, Q) = ETO[(n, l)], ETO[(n2, l)]
    dP = sympy.diff(P, r) - P / 2   # d/dr of exp(-r/2) P, less the exponential
    dQ = sympy.diff(Q, r) - Q / 2
    poly = sympy.expand(r**2 * dP * dQ + l * (l + 1) * P * Q)
    return -a * b * exp_integral(poly)


def potential(N, density):
    u = {}
    for l in range(N):
        K = N - l
        T = mpmath.matrix(K, K)
        for i in range(K):
            for j in range(K):
                T[i, j] = mpmath.mpf(sympy.N(laplacian(l + 1 + i, l + 1 + j, l), 50))
        for m in range(-l, l + 1):
            b = mpmath.matrix([-4 * mpmath.pi * density[(l + 1 + i, l, m)] for i in range(K)])
            xs = mpmath.lu_solve(T, b)
            for i in range(K):
                u[(l + 1 + i, l, m)] = COULOMB * xs[i]
    return u


def coeff_rows(tag, N, a, lead=()):
    return [[tag] + list(lead) + [n, l, m, float(a[(n, l, m)])]
            for n in range(1, N + 1) for l in range(n) for m in range(-l, l + 1)]


def write(name, header, rows):
    with open(os.path.join(DATA, name), "w") as f:
        for line in header:
            f.write("# " + line + "\n")
        f.write("# generated by tools/%s\n" % os.path.basename(__file__))
        for row in rows:
            f.write(" ".join(g17(v) if isinstance(v, float) else str(v) for v in row) + "\n")


# GRID energy points: x y z, probe slot, value (kJ/mol). The point 0.5 A from
# the origin and the one beyond 2R are left out of the sums.
ENERGY_N, ENERGY_G, ENERGY_R = 6, 0.8, 5.0
ENERGY_POINTS = [
    ((2.0, 1.0, 0.5), 0, -3.25), ((-1.5, 2.5, 1.0), 0, 1.75), ((0.5, -2.0, -2.5), 1, -0.75),
    ((3.0, 0.2, -1.0), 2, -2.5), ((-2.2, -1.1, 2.0), 2, 0.875), ((0.0, 0.3, 0.4), 0, -5.0),
    ((0.0, 3.0, 9.8), 1, -1.0),
]
# Point charges: x y z, charge (e), all between 1 and 2R of the origin. Values
# and charges are exact in single precision, as the store keeps them.
CHARGE_N = 8
CHARGES = [((1.2, 0.4, 0.9), 0.625), ((-0.8, 1.3, -0.6), -0.4375), ((0.3, -1.5, 1.4), 0.375),
           ((1.0, 1.0, -1.2), -0.5), ((-1.1, -0.7, 0.2), 0.25)]
Z_AXIS = [4.0, 5.0, 6.0, 8.0, 10.0, 12.0, 15.0, 20.0]


def main():
    check_ylm()
    tables(CHARGE_N)
    g3 = mpmath.mpf(ENERGY_G) ** 3
    rows = [["p", float(p[0]), float(p[1]), float(p[2]), c, float(v)] for p, c, v in ENERGY_POINTS]
    for slot in range(3):
        kept = [(p, mpmath.mpf(v) * g3) for p, c, v in ENERGY_POINTS
                if c == slot and 1.0 <= polar(p)[0] <= 2 * ENERGY_R]
        rows += coeff_rows("v", ENERGY_N, expand(GTO, ENERGY_N, kept), (slot,))
    write("coeffs_energy.txt",
          ["probe energies of GRID points: g = %g A, R = %g A, N = %d" % (ENERGY_G, ENERGY_R, ENERGY_N),
           "p x y z slot value: the points; v slot n l m coefficient: the vectors of slots 0..2"], rows)

    pts = [(p, mpmath.mpf(q)) for p, q in CHARGES]
    density = expand(ETO, CHARGE_N, pts)
    pot = potential(CHARGE_N, density)
    rows = [["q", float(p[0]), float(p[1]), float(p[2]), float(q)] for p, q in CHARGES]
    rows += coeff_rows("d", CHARGE_N, density) + coeff_rows("u", CHARGE_N, pot)
    for z in Z_AXIS:
        v = sum(q / mpmath.sqrt(p[0] ** 2 + p[1] ** 2 + (p[2] - z) ** 2) for p, q in pts)
        rows.append(["z", float(z), float(COULOMB * v)])
    write("coeffs_charges.txt",
          ["point charges in the ETO basis (scale 1/A), N = %d" % CHARGE_N,
           "q x y z charge; d n l m: density; u n l m: potential (V); z z V: Coulomb on +z"], rows)


if __name__ == "__main__":
    main()
