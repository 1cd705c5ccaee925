#!/usr/bin/python3
"""Oracle coefficients for the harmonic surface expansion (vok_shs).

The sampled function is a polynomial of degree 4 in the unit direction
(x, y, z), so on the sphere it is band-limited to l <= 4. The script writes:

- exact: its projection on the orthonormal real harmonics up to l = 6, by a
  Gauss-Legendre rule in cos(theta) times an even rule in phi (exact for the
  degree involved);
- rotated: the same for g(r) = f(R^-1 r), R = Rz(alpha) Ry(beta) Rz(gamma)
  with the angles below, the function turned by R;
- mesh0, mesh1, mesh12: the mesh quadrature itself on the 12-, 42- and
  1692-pole meshes, computed here independently: poles laid with numpy by
  the icosahedral construction (tools/make_mesh_oracles.py), the cells from
  scipy's convex hull, node values the means of their three poles, weights the
  flat cell areas rescaled to 4 pi; on the 12-pole mesh the poles themselves
  are the points, weighted by the flat triangles (corner, next corner, pole).

Real harmonics from scipy.special.sph_harm (Condon-Shortley phase included):
y_l0 = Y_l^0, y_lm = sqrt(2) Re Y_l^m and y_l,-m = sqrt(2) Im Y_l^m (m > 0).
Rows: set l m value, coefficient (l, m) of the set.

Run once: /usr/bin/python3 tools/make_shs_oracles.py > tests/surface/data/shs_oracles.txt
"""
import math
import os
import sys

import numpy as np
from scipy.spatial import ConvexHull
from scipy.special import sph_harm

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_mesh_oracles import poles  # noqa: E402
from rotations import euler, ry, rz  # noqa: E402,F401

ANGLES = (0.3, 1.1, -0.7)


def f(x, y, z):
    """The sampled function; the C++ test writes the same polynomial."""
    return (2.0 + 0.7 * z - 0.5 * x + 0.3 * x * y + 0.2 * (3 * z * z - 1)
            + 0.25 * x * (x * x - 3 * y * y) - 0.15 * y * z * (7 * z * z - 3) + 0.1 * x * x * y * y)


def real_ylm(l, m, theta, phi):
    c = sph_harm(abs(m), l, phi, theta)
    if m == 0:
        return c.real
    return math.sqrt(2) * (c.real if m > 0 else c.imag)



def directions(p):
    p = np.asarray(p, dtype=float)
    p = p / np.linalg.norm(p, axis=-1)[..., None]
    return np.arccos(np.clip(p[..., 2], -1, 1)), np.mod(np.arctan2(p[..., 1], p[..., 0]), 2 * math.pi)


def project(func, L):
    x, w = np.polynomial.legendre.leggauss(40)
    theta = np.arccos(x)
    phi = np.arange(80) * 2 * math.pi / 80
    T, P = np.meshgrid(theta, phi, indexing="ij")
    W = np.outer(w, np.full(80, 2 * math.pi / 80))
    pts = np.stack([np.sin(T) * np.cos(P), np.sin(T) * np.sin(P), np.cos(T)], axis=-1)
    vals = func(pts)
    return {(l, m): float(np.sum(W * vals * real_ylm(l, m, T, P))) for l in range(L + 1) for m in range(-l, l + 1)}


def quadrature(order, L):
    p = poles(order)
    hull = ConvexHull(p)
    values = f(p[:, 0], p[:, 1], p[:, 2])
    if order == 0:
        points, vals, weights = p, values, []
        corners = {}
        for t in hull.simplices:
            c = p[t].sum(axis=0)
            for v in t:
                corners.setdefault(int(v), []).append(c / np.linalg.norm(c))
        for i in range(len(p)):
            axis = p[i]
            u = np.cross(axis, [1.0, 0.3, 0.2])
            u /= np.linalg.norm(u)
            v = np.cross(axis, u)
            ring = sorted(corners[i], key=lambda c: math.atan2(np.dot(c, v), np.dot(c, u)))
            weights.append(sum(0.5 * np.linalg.norm(np.cross(ring[k] - p[i], ring[(k + 1) % len(ring)] - p[i]))
                               for k in range(len(ring))))
        weights = np.array(weights)
    else:
        t = hull.simplices
        points = p[t].sum(axis=1)
        vals = values[t].mean(axis=1)
        weights = 0.5 * np.linalg.norm(np.cross(p[t[:, 1]] - p[t[:, 0]], p[t[:, 2]] - p[t[:, 0]]), axis=1)
    weights = weights * (4 * math.pi / weights.sum())
    theta, phi = directions(points)
    return {(l, m): float(np.sum(weights * vals * real_ylm(l, m, theta, phi)))
            for l in range(L + 1) for m in range(-l, l + 1)}


def emit(name, coeffs):
    for (l, m), v in sorted(coeffs.items()):
        print(f"{name} {l} {m} {v:.17g}")


def main():
    R = rz(ANGLES[0]) @ ry(ANGLES[1]) @ rz(ANGLES[2])
    print("# set l m value; angles of the rotated set: %.17g %.17g %.17g" % ANGLES)
    emit("exact", project(lambda q: f(q[..., 0], q[..., 1], q[..., 2]), 6))
    emit("rotated", project(lambda q: (lambda r: f(r[..., 0], r[..., 1], r[..., 2]))(q @ R), 6))
    for order, L in ((0, 4), (1, 4), (12, 8)):
        emit(f"mesh{order}", quadrature(order, L))


if __name__ == "__main__":
    main()
