#!/usr/bin/python3
"""Exact coefficient tables of the associated Legendre functions.

Run once with Debian's python3 (sympy, mpmath); writes
tests/expansion/data/legendre_coeffs.txt. Two kinds of row:

  c l m j value   the coefficient of x^j in P_l^m(x) / (1 - x^2)^(m/2),
                  l <= 32, 0 <= m <= l, 0 <= j <= l - m (zeros included),
                  from sympy's exact Legendre polynomial differentiated m
                  times, with the Condon-Shortley sign (-1)^m; for l <= 8 the
                  script checks the product against sympy's assoc_legendre.
  b l i value     the coefficient of x^i in the binomial series of
                  (1 - x)^(l/2), l <= 32, i <= 15, from sympy's series
                  expansion.

Values are exact rationals rounded once to the nearest double, written with
17 digits.

    /usr/bin/python3 tools/make_legendre_coeff_oracle.py
"""
import os

import sympy as sp

from oracle_tables import write_table

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "expansion", "data", "legendre_coeffs.txt")
L_MAX, BINOMIAL_TERMS = 32, 16
x = sp.Symbol("x")


def as_double(q):
    return float(sp.Float(sp.Rational(q), 40))


def coefficient_rows():
    rows = []
    for l in range(L_MAX + 1):
        p = sp.legendre(l, x)
        for m in range(l + 1):
            poly = sp.Poly((-1) ** m * sp.diff(p, x, m), x)
            if l <= 8:
                full = sp.assoc_legendre(l, m, x)
                assert sp.simplify(full - poly.as_expr() * (1 - x**2) ** sp.Rational(m, 2)) == 0, (l, m)
            for j in range(l - m + 1):
                rows.append(["c", l, m, j, as_double(poly.coeff_monomial(x**j))])
    return rows


def binomial_rows():
    rows = []
    for l in range(L_MAX + 1):
        s = sp.series((1 - x) ** sp.Rational(l, 2), x, 0, BINOMIAL_TERMS).removeO()
        for i in range(BINOMIAL_TERMS):
            rows.append(["b", l, i, as_double(s.coeff(x, i))])
    return rows


if __name__ == "__main__":
    write_table(OUT, ["c l m j: coefficient of x^j in P_l^m(x) / (1-x^2)^(m/2) (Condon-Shortley phase)",
                      "b l i: coefficient of x^i in (1-x)^(l/2)"],
                coefficient_rows() + binomial_rows(), __file__)
