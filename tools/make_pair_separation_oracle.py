#!/usr/bin/python3
"""The true start separation of the bound example pairs, for tests/app/test_dock.cpp.

Run once with Debian's python3 (numpy):

    /usr/bin/python3 tools/make_pair_separation_oracle.py

For each bound pair (examples/<code>/<code>_r_b-matched.pdb and _l_b-matched.pdb,
cut from the complex, so they sit as they bind) it prints the distance
between the two molecules' centres: the mean of every ATOM and HETATM
coordinate of each file, read straight from the PDB columns. Placed for
docking, the pair lies along z at this distance; a docking that starts
elsewhere must search back to it.
"""
import os

import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def centre(path):
    pts = [[float(l[30:38]), float(l[38:46]), float(l[46:54])]
           for l in open(path) if l.startswith(("ATOM", "HETATM"))]
    return np.mean(np.array(pts), axis=0)


for code in ("1PPE", "2SNI"):
    base = os.path.join(ROOT, "examples", code, code + "_")
    d = np.linalg.norm(centre(base + "l_b-matched.pdb") - centre(base + "r_b-matched.pdb"))
    print("%s %.4f" % (code, d))
