#!/usr/bin/python3
"""Reference tables for the expansion-mathematics tests.

Run once with Debian's python3 (mpmath, sympy):
    /usr/bin/python3 tools/make_expansion_oracles.py
It writes plain text tables into tests/expansion/data/. Every value comes from
an independent route, never from Vok's own code:

  plm.txt    P_l^m(cos theta) with the Condon-Shortley phase, l <= 32, from
             sympy's exact Legendre polynomials differentiated m times and
             evaluated at 60 digits (no cancellation at that precision).
  ylm.txt    orthonormal real harmonics from mpmath's complex spherharm
             (hypergeometric route): sqrt2 Re Y for m > 0, sqrt2 Im Y^|m| for
             m < 0.
  radial.txt unnormalised GTO and ETO radial values, radial_norm.txt their
             normalisation constants, from the explicit power sum of the generalised Laguerre
             polynomials and Gamma at 60 digits.
  laplacian.txt the radial Laplacian matrix elements, computed exactly as
             -integral (R_a' R_b' + l(l+1) R_a R_b / r^2) r^2 dr with sympy's
             Laguerre polynomials and exact Gamma integrals.
  wigner.txt small-d elements d^l_jm(beta) = <j| exp(-i beta J_y) |m> from the
             explicit finite sum at 60 digits; wigner_sympy.txt a sample taken
             from sympy's Rotation.d for l up to 32, which the script checks
             against the finite sum.
"""
import os
import random
from fractions import Fraction

import mpmath
from mpmath import mp, mpf
import sympy as sp
from sympy.physics.quantum.spin import Rotation

mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "expansion", "data")

PI = 3.141592653589793  # the double nearest pi, as the C++ tests use it


def fmt(x):
    return repr(float(x))


# ---------------------------------------------------------------------------
# Associated Legendre functions and real harmonics

X = sp.Symbol("x")


def legendre_polys(L):
    """d^m P_l / dx^m as exact sympy polynomials (coefficient lists)."""
    out = {}
    for l in range(L + 1):
        p = sp.Poly(sp.legendre(l, X), X)
        for m in range(l + 1):
            out[(l, m)] = [sp.Rational(c) for c in p.all_coeffs()]
            p = p.diff(X)
    return out


def poly_eval(coeffs, x):
    v = mpf(0)
    for c in coeffs:
        v = v * x + mpf(c.p) / mpf(c.q)
    return v


def plm_ref(polys, l, m, theta):
    t = mpf(theta)
    x, s = mpmath.cos(t), mpmath.sin(t)
    return (-1) ** m * s ** m * poly_eval(polys[(l, m)], x)


def write_plm(polys):
    thetas = [0.0, 1e-6, 0.001, 0.0099, 0.01, 0.0101, 0.2, 0.7853981633974483,
              1.5707963267948966, 2.3, PI - 0.0101, PI - 0.01, PI - 0.0099,
              PI - 0.001, PI]
    with open(os.path.join(OUT, "plm.txt"), "w") as f:
        f.write("# theta l m P_l^m(cos theta) (Condon-Shortley phase)\n")
        for th in thetas:
            for l in range(33):
                for m in range(l + 1):
                    f.write("%s %d %d %s\n" % (fmt(th), l, m,
                                               fmt(plm_ref(polys, l, m, th))))


def write_ylm():
    points = [(0.005, 1.0), (PI - 0.005, 4.0), (0.0099, 2.0), (1.2, 0.3),
              (2.0, 5.5)]
    sq2 = mpmath.sqrt(2)
    with open(os.path.join(OUT, "ylm.txt"), "w") as f:
        f.write("# theta phi l m y_lm (orthonormal real harmonic)\n")
        for th, ph in points:
            for l in range(33):
                for m in range(-l, l + 1):
                    y = mpmath.spherharm(l, abs(m), mpf(th), mpf(ph))
                    if m > 0:
                        v = sq2 * y.real
                    elif m < 0:
                        v = sq2 * y.imag
                    else:
                        v = y.real
                    f.write("%s %s %d %d %s\n" % (fmt(th), fmt(ph), l, m, fmt(v)))


# ---------------------------------------------------------------------------
# Radial functions

H_FACTOR = mpf(20)


def laguerre(k, a, x):
    """L_k^(a)(x) by its explicit power sum, at 60 digits."""
    a, x = mpf(a), mpf(x)
    return mpmath.fsum((-1) ** i * mpmath.binomial(k + a, k - i) * x ** i / mpmath.factorial(i)
                       for i in range(k + 1))


def gto_bar(n, l, r):
    x = mpf(r) ** 2 / H_FACTOR
    rho = mpf(r) / mpmath.sqrt(H_FACTOR)
    return mpmath.exp(-x / 2) * rho ** l * laguerre(n - l - 1, l + mpf(1) / 2, x)


def gto_norm(n, l):
    h_norm = mpmath.sqrt(2 * H_FACTOR ** (-mpf(3) / 2))
    return h_norm * mpmath.sqrt(mpmath.factorial(n - l - 1) / mpmath.gamma(n + mpf(1) / 2))


def eto_bar(n, l, r, t):
    rho = t * mpf(r)
    return mpmath.exp(-rho / 2) * rho ** l * laguerre(n - l - 1, 2 * l + 2, rho)


def eto_norm(n, l, t):
    return abs(t) ** mpf(1.5) * mpmath.sqrt(mpmath.factorial(n - l - 1) / mpmath.factorial(n + l + 1))


def write_radial():
    with open(os.path.join(OUT, "radial.txt"), "w") as f:
        f.write("# kind(h|t) t_factor r n l bar  (h: t_factor unused)\n")
        for r in [0.0, 2.0, 11.0, 35.0]:
            for n in range(1, 34):
                for l in range(n):
                    f.write("h 0 %s %d %d %s\n" % (fmt(r), n, l, fmt(gto_bar(n, l, r))))
        for t, radii in [(1.0, [0.0, 1.0, 13.0, 70.0]), (0.05, [4.5, 300.0])]:
            for r in radii:
                for n in range(1, 34):
                    for l in range(n):
                        f.write("t %s %s %d %d %s\n" % (fmt(t), fmt(r), n, l,
                                                       fmt(eto_bar(n, l, r, mpf(t)))))
    with open(os.path.join(OUT, "radial_norm.txt"), "w") as f:
        f.write("# kind(h|t) t_factor n l norm\n")
        for n in range(1, 34):
            for l in range(n):
                f.write("h 0 %d %d %s\n" % (n, l, fmt(gto_norm(n, l))))
        for t in [1.0, 0.05]:
            for n in range(1, 34):
                for l in range(n):
                    f.write("t %s %d %d %s\n" % (fmt(t), n, l, fmt(eto_norm(n, l, mpf(t)))))


# Exact radial Laplacian elements. With f(rho) = P(rho) w(rho) the element is
#   -c * integral (f_a' f_b' rho^2 + l(l+1) f_a f_b) d rho,
# GTO: w = exp(-rho^2/2), rho = r / s, c = N_a N_b s;  ETO: w = exp(-rho/2),
# rho = t r, c = T_a T_b / t.
R = sp.Symbol("rho")


def poly_coeffs(expr):
    p = sp.Poly(sp.expand(expr), R)
    d = {}
    for (k,), c in p.terms():
        d[k] = Fraction(int(sp.Rational(c).p), int(sp.Rational(c).q))
    return d


def pmul(a, b):
    out = {}
    for i, x in a.items():
        for j, y in b.items():
            out[i + j] = out.get(i + j, Fraction(0)) + x * y
    return out


def padd(a, b, sb=1):
    out = dict(a)
    for k, v in b.items():
        out[k] = out.get(k, Fraction(0)) + sb * v
    return out


def pderiv(a):
    return {k - 1: k * v for k, v in a.items() if k > 0}


def shift(a, s, scale=Fraction(1)):
    return {k + s: v * scale for k, v in a.items()}


def gto_laplacian(n1, n2, l):
    polys = []
    for n in (n1, n2):
        P = poly_coeffs(R ** l * sp.assoc_laguerre(n - l - 1, sp.Rational(2 * l + 1, 2), R ** 2))
        dP = padd(pderiv(P), shift(P, 1), -1)  # (P' - rho P)
        polys.append((P, dP))
    (Pa, dPa), (Pb, dPb) = polys
    integrand = padd(shift(pmul(dPa, dPb), 2), {k: (l * (l + 1)) * v for k, v in pmul(Pa, Pb).items()})
    # integral rho^p exp(-rho^2) = Gamma((p+1)/2)/2; p is always even here, so
    # each term is a rational times sqrt(pi), and so is each Gamma(n + 1/2).
    total = mpf(0)
    for p, c in integrand.items():
        assert p % 2 == 0
        total += mpf(c.numerator) / c.denominator * mpmath.gamma(mpf(p + 1) / 2) / 2
    s = mpmath.sqrt(H_FACTOR)
    norm = gto_norm(n1, l) * gto_norm(n2, l) * s
    return -norm * total


def eto_laplacian(n1, n2, l, t):
    polys = []
    for n in (n1, n2):
        P = poly_coeffs(R ** l * sp.assoc_laguerre(n - l - 1, 2 * l + 2, R))
        dP = padd(pderiv(P), P, Fraction(-1, 2))  # (P' - P/2)
        polys.append((P, dP))
    (Pa, dPa), (Pb, dPb) = polys
    integrand = padd(shift(pmul(dPa, dPb), 2), {k: (l * (l + 1)) * v for k, v in pmul(Pa, Pb).items()})
    total = Fraction(0)
    for p, c in integrand.items():
        total += c * Fraction(int(mpmath.factorial(p)))  # integral rho^p e^-rho = p!
    norm = eto_norm(n1, l, t) * eto_norm(n2, l, t) / t
    return -norm * mpf(total.numerator) / total.denominator


def write_laplacian():
    triples = [(n1, n2, l) for n1 in range(1, 9) for n2 in range(1, 9)
               for l in range(min(n1, n2))]
    triples += [(33, 33, 0), (33, 31, 0), (33, 33, 16), (33, 32, 31), (25, 25, 0),
                (25, 24, 3), (30, 28, 10), (20, 33, 5), (33, 33, 32), (17, 17, 8)]
    with open(os.path.join(OUT, "laplacian.txt"), "w") as f:
        f.write("# kind(h|t) t_factor n n' l element\n")
        for n1, n2, l in triples:
            f.write("h 0 %d %d %d %s\n" % (n1, n2, l, fmt(gto_laplacian(n1, n2, l))))
        for t in (1.0, 2.0, 0.05):
            for n1, n2, l in triples:
                f.write("t %s %d %d %d %s\n" % (fmt(t), n1, n2, l,
                                                fmt(eto_laplacian(n1, n2, l, mpf(t)))))
    # The values quoted with the radial functions' definition.
    assert abs(gto_laplacian(1, 1, 0) + mpf("0.075")) < 1e-40
    assert abs(gto_laplacian(3, 3, 2) + mpf("0.175")) < 1e-40
    assert abs(eto_laplacian(1, 1, 0, mpf(1)) + mpf("0.25")) < 1e-40
    assert abs(eto_laplacian(3, 3, 2, mpf(2)) + 1) < 1e-40
    assert abs(gto_laplacian(4, 2, 1)) < 1e-40


# ---------------------------------------------------------------------------
# Wigner small-d

def dsmall(l, j, m, beta):
    """<j| exp(-i beta J_y) |m> by the explicit finite sum."""
    b = mpf(beta) / 2
    c, s = mpmath.cos(b), mpmath.sin(b)
    f = mpmath.factorial
    pre = mpmath.sqrt(f(l + j) * f(l - j) * f(l + m) * f(l - m))
    tot = mpf(0)
    for k in range(max(0, m - j), min(l + m, l - j) + 1):
        den = f(l + m - k) * f(k) * f(j - m + k) * f(l - j - k)
        tot += (-1) ** (j - m + k) * c ** (2 * l + m - j - 2 * k) * s ** (j - m + 2 * k) / den
    return pre * tot


def write_wigner():
    rng = random.Random(20240607)
    full = [(1, [0.3, 1.0, 2.5]), (2, [0.7, PI - 0.2]), (5, [0.001, 1.1, PI - 0.001]),
            (12, [0.01, 0.9, 1.5707963267948966, 3.0])]
    sampled = [(24, [0.001, 0.4, 1.7, PI - 0.001]),
               (32, [0.001, 0.002, 0.05, 1.3, 2.2, PI - 0.002, PI - 0.001, PI, 4.0, -0.7])]
    with open(os.path.join(OUT, "wigner.txt"), "w") as f:
        f.write("# beta l j m d^l_jm(beta)\n")
        for l, betas in full:
            for b in betas:
                for j in range(-l, l + 1):
                    for m in range(-l, l + 1):
                        f.write("%s %d %d %d %s\n" % (fmt(b), l, j, m, fmt(dsmall(l, j, m, b))))
        for l, betas in sampled:
            for b in betas:
                picks = {(l, l), (-l, l), (0, 0), (l, -l), (0, l), (l, 0), (-l, -l)}
                while len(picks) < 200:
                    picks.add((rng.randint(-l, l), rng.randint(-l, l)))
                for j, m in sorted(picks):
                    f.write("%s %d %d %d %s\n" % (fmt(b), l, j, m, fmt(dsmall(l, j, m, b))))
    # A sample straight from sympy, checked against the finite sum.
    with open(os.path.join(OUT, "wigner_sympy.txt"), "w") as f:
        f.write("# beta l j m d^l_jm(beta) from sympy Rotation.d\n")
        for l in [1, 3, 8, 16, 25, 32]:
            for _ in range(6):
                j, m = rng.randint(-l, l), rng.randint(-l, l)
                b = rng.choice([0.375, 1.25, 2.75])  # exact in binary and decimal
                v = sp.re(sp.N(Rotation.d(l, j, m, sp.Float(repr(b), 60)).doit(), 40))
                ref = dsmall(l, j, m, b)
                # sympy evaluates the trigonometric factors in double precision
                assert abs(mpf(str(v)) - ref) < mpf(10) ** -14, (l, j, m, b, v, ref)
                f.write("%s %d %d %d %s\n" % (fmt(b), l, j, m, fmt(mpf(str(v)))))


def main():
    os.makedirs(OUT, exist_ok=True)
    polys = legendre_polys(32)
    write_plm(polys)
    write_ylm()
    write_radial()
    write_laplacian()
    write_wigner()


if __name__ == "__main__":
    main()
