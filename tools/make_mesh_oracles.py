#!/usr/bin/python3
"""Oracle spacings and areas of the icosahedral sphere meshes.

The pole positions are laid independently with numpy (icosahedron vertices,
great-circle steps along its edges, rows across its faces), and the
triangulation comes from scipy's convex hull rather than from Vok's own
stitching. For each order the file holds the mean angle between neighbouring
poles, the mean angle between the cell corners (normalised hull-face
centroids) on either side of each hull edge, and the total flat area of the
hull faces, all on the unit sphere.

Run once: /usr/bin/python3 tools/make_mesh_oracles.py > tests/surface/data/mesh_oracles.txt
"""
import math

import numpy as np
from scipy.spatial import ConvexHull

A = math.acos(0.4472135954999579)
F = math.pi / 5
S = math.pi / 6


def polar(theta, phi):
    return np.array([math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta)])


def turn(p, q, angle):
    """p turned toward q along their great circle by angle."""
    axis = np.cross(p, q)
    axis /= np.linalg.norm(axis)
    return p * math.cos(angle) + np.cross(axis, p) * math.sin(angle) + axis * np.dot(axis, p) * (1 - math.cos(angle))


def icosahedron():
    v = [polar(0, 0)] + [polar(A, k * 2 * math.pi / 5) for k in range(5)]
    v += [polar(math.pi, 0)] + [polar(math.pi - A, math.pi / 5 + k * 2 * math.pi / 5) for k in range(5)]
    v = np.array(v)
    hull = ConvexHull(v)
    edges = sorted({tuple(sorted((int(s[i]), int(s[j])))) for s in hull.simplices for i, j in ((0, 1), (0, 2), (1, 2))})
    faces = sorted(tuple(sorted(int(x) for x in s)) for s in hull.simplices)
    return v, edges, faces


def edge_angles(n):
    if n == 1:
        t = math.sin(A / 2) / (math.cos(F) * math.cos(A / 2) + 2 * math.sin(F) * math.cos(S))
        return [math.atan(t * math.cos(F)) + math.atan(2 * t * math.sin(F) * math.cos(S))]
    return [j * A / (n + 1) for j in range(1, n + 1)]


def poles(order):
    v, edges, faces = icosahedron()
    pts = list(v)
    if order == -1:
        pts += [(v[a] + v[b] + v[c]) / np.linalg.norm(v[a] + v[b] + v[c]) for a, b, c in faces]
    elif order >= 1:
        along = {}
        for a, b in edges:
            along[(a, b)] = [turn(v[a], v[b], t) for t in edge_angles(order)]
            pts += along[(a, b)]
        for a, b, c in faces:
            ab, ac = along[(a, b)], along[(a, c)]
            for r in range(2, order + 1):
                left, right = ab[r - 1], ac[r - 1]
                span = math.acos(max(-1.0, min(1.0, np.dot(left, right))))
                pts += [turn(left, right, span * k / r) for k in range(1, r)]
    return np.array(pts)


def angle(p, q):
    return math.acos(max(-1.0, min(1.0, float(np.dot(p, q)) / (np.linalg.norm(p) * np.linalg.norm(q)))))


def oracle(order):
    p = poles(order)
    hull = ConvexHull(p)
    tris = hull.simplices
    corners = [(p[a] + p[b] + p[c]) / np.linalg.norm(p[a] + p[b] + p[c]) for a, b, c in tris]
    sides = {}
    for t, s in enumerate(tris):
        for i, j in ((0, 1), (0, 2), (1, 2)):
            sides.setdefault(tuple(sorted((int(s[i]), int(s[j])))), []).append(t)
    pole_mean = np.mean([angle(p[a], p[b]) for a, b in sides])
    node_mean = np.mean([angle(corners[t[0]], corners[t[1]]) for t in sides.values()])
    return len(p), len(tris), len(sides), pole_mean, node_mean, hull.area


def main():
    print("# order poles nodes edges pole_spacing node_spacing node_area_sum")
    for order in [0, -1] + list(range(1, 13)):
        n, t, e, ps, ns, area = oracle(order)
        print(f"{order} {n} {t} {e} {ps:.17g} {ns:.17g} {area:.17g}")


if __name__ == "__main__":
    main()
