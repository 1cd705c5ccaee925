#!/usr/bin/python3
"""Gaussian surface parameters for a few softness values, in 40-digit
arithmetic (mpmath), as a test fixture.

For softness s: lambda = 1.5514 max(s, 0.25); the amplitude
sfactor = (4 pi / 3) / lambda makes an atom's Gaussian
sfactor exp(-pi lambda^(-2/3) d^2 / r^2) integrate to 4/3 pi r^3; the
contour level is its value at d = r. The integral is checked here by
quadrature, independently of the closed form.

Run once: /usr/bin/python3 tools/make_msurface_oracles.py > tests/surface/data/gaussian_params.txt
"""
import mpmath as mp

mp.mp.dps = 40
SOFTNESS = ["0.1", "0.25", "0.5", "1", "1.7", "3"]


def params(s):
    lam = mp.mpf("1.5514") * max(mp.mpf(s), mp.mpf("0.25"))
    factor = 4 * mp.pi / 3 / lam
    level = factor * mp.exp(-mp.pi * lam ** (-mp.mpf(2) / 3))
    # Radial quadrature of the Gaussian of a unit sphere: must be 4/3 pi.
    a = mp.pi * lam ** (-mp.mpf(2) / 3)
    mass = mp.quad(lambda d: 4 * mp.pi * d * d * factor * mp.exp(-a * d * d), [0, mp.inf])
    assert abs(mass - 4 * mp.pi / 3) < mp.mpf(10) ** -30
    return lam, factor, level


print("# softness lambda sfactor slevel")
for s in SOFTNESS:
    lam, factor, level = params(s)
    print(s, mp.nstr(lam, 17), mp.nstr(factor, 17), mp.nstr(level, 17))
