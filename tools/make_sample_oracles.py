#!/usr/bin/python3
"""Oracle rotational sample sets: every tabulated point set and its dual,
turned so that the set's first point lies on +z.

The directions are derived here, not read from Vok:
- the three solids from their vertex vectors: tetrahedron (-1,-1,1), (1,1,1),
  (-1,1,-1), (1,-1,-1); octahedron +x, +y, +z, -z, -y, -x; cube (-1,-1,-1),
  (-1,-1,1), (-1,1,1), (-1,1,-1), (1,-1,-1), (1,-1,1), (1,1,1), (1,1,-1);
- the mesh pole sets from the icosahedral construction laid with numpy in
  make_mesh_oracles.py (vertices, great-circle steps along the edges, rows
  across the faces), and the node sets as the normalised centroids of the
  triangles of scipy's convex hull of those poles.
Only the first point of each set is fixed by the numbering: pole 0 is +z;
node 0 is the centroid of the first triangle built, at pole 0 in the face
(0, 1, 2): poles 0, 1, 2 for order 0; pole 0 and the first poles along the
edges to poles 1 and 2 for orders >= 1; pole 0 and the centres of the faces
(0, 1, 2) and (0, 2, 3) for order -1 (the fan round a vertex turns
counter-clockwise seen from outside).

The rotation is Rz(0) Ry(-theta0) Rz(-phi0), built with scipy's
Rotation.from_euler('ZYZ', ...), (theta0, phi0) the polar angles of the
first point. The sample order inside each set is not fixed here: the test
matches samples to these directions as sets, the set's own points first,
then its dual's.

Output: for each size N a line "set N count", then count lines
"beta gamma" (radians; gamma in [0, 2 pi)).

Run once: /usr/bin/python3 tools/make_sample_oracles.py > tests/surface/data/sample_oracles.txt
"""
import math
import os
import sys

import numpy as np
from scipy.spatial import ConvexHull
from scipy.spatial.transform import Rotation

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_mesh_oracles as mesh  # noqa: E402

TETRAHEDRON = [(-1, -1, 1), (1, 1, 1), (-1, 1, -1), (1, -1, -1)]
OCTAHEDRON = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, -1), (0, -1, 0), (-1, 0, 0)]
CUBE = [(-1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, 1, -1), (1, -1, -1), (1, -1, 1), (1, 1, 1), (1, 1, -1)]
ORDERS = [0, -1] + list(range(1, 13))


def unit(v):
    v = np.asarray(v, dtype=float)
    return v / np.linalg.norm(v, axis=-1, keepdims=True)


def first_node(order, poles):
    """Centroid of the first triangle built at pole 0 in face (0, 1, 2)."""
    if order == 0:
        return unit(poles[0] + poles[1] + poles[2])
    if order == -1:
        centre = lambda a, b, c: unit(poles[a] + poles[b] + poles[c])  # noqa: E731
        return unit(poles[0] + centre(0, 1, 2) + centre(0, 2, 3))
    t = mesh.edge_angles(order)[0]
    return unit(poles[0] + mesh.turn(poles[0], poles[1], t) + mesh.turn(poles[0], poles[2], t))


def mesh_sets():
    """{size: (first point, directions)} for the pole and node set of each order."""
    sets = {}
    for order in ORDERS:
        poles = unit(mesh.poles(order))
        hull = ConvexHull(poles)
        nodes = unit(np.array([poles[a] + poles[b] + poles[c] for a, b, c in hull.simplices]))
        n0 = first_node(order, poles)
        assert np.min(np.linalg.norm(nodes - n0, axis=1)) < 1e-12, order
        sets[len(poles)] = (poles[0], poles)
        sets[len(nodes)] = (n0, nodes)
        sets[("dual", len(poles))] = len(nodes)
        sets[("dual", len(nodes))] = len(poles)
    return sets


def main():
    sets = mesh_sets()
    for pts in (TETRAHEDRON, OCTAHEDRON, CUBE):
        u = unit(pts)
        sets[len(u)] = (u[0], u)
    sets[("dual", 4)], sets[("dual", 6)], sets[("dual", 8)] = 4, 8, 6
    sizes = sorted(k for k in sets if isinstance(k, int))
    assert len(sizes) == 31
    for n in sizes:
        first, own = sets[n]
        dual = sets[sets[("dual", n)]][1]
        theta0 = math.acos(max(-1.0, min(1.0, first[2])))
        phi0 = math.atan2(first[1], first[0]) % (2 * math.pi)
        r = Rotation.from_euler("ZYZ", [0.0, -theta0, -phi0])
        assert np.allclose(r.apply(first), [0, 0, 1], atol=1e-12)
        turned = r.apply(np.vstack([own, dual]))
        print(f"set {n} {len(turned)}")
        for x, y, z in turned:
            beta = math.acos(max(-1.0, min(1.0, z)))
            gamma = math.atan2(y, x) % (2 * math.pi) if math.hypot(x, y) > 1e-12 else 0.0
            print(f"{beta:.9f} {gamma:.9f}")


if __name__ == "__main__":
    main()
