#!/usr/bin/python3
"""A water-culling fixture: the squash inhibitor of examples/1PPE
(1PPE_l_u.pdb) with waters added as HETATM HOH records of chain W, and the
outcome of the culling rule written into REMARK 250 lines.

The rule: each cycle finds, with 92 sample directions per atom (the poles of
the order-1 icosahedral mesh, laid here by make_mesh_oracles.py) and a 1.4
Angstrom probe, the atoms switched on that keep at least one sample point
(centre + (radius + probe) u) outside every other switched-on atom's grown
sphere; the accessible waters are switched off; the cycles stop at the first
that switches nothing off.

The waters:
- W 1-3: buried in crevices of the inhibitor, 2.4-2.6 Angstrom from the
  nearest heavy atom (found by a scan of a 0.25 Angstrom grid);
- W 4-6: lone waters about 25 Angstrom out in the solvent;
- W 7-13: an octahedral cluster in the solvent: W 7 at the centre, W 8-13
  2.8 Angstrom from it along the axes. The shell covers every direction of
  the centre (a sample u of the centre lies inside the shell water along e
  when u.e > a / (2 R), and max_e u.e >= 1/sqrt(3) > 2.8 / (2 R) for grown
  radii R >= 2.43), so the shell goes in the first cycle and the centre in
  the second.

The outcome must not hang on details the oracle does not share with Vok: it
is computed with the protein's heavy atoms only (polar hydrogens that a
reader adds only cover more samples; the buried waters are buried by heavy
atoms alone, the culled ones lie far from every protein atom) and checked
to be the same for heavy-atom radii shifted by -0.2 .. +0.2 Angstrom from
Bondi's and for water radii from 1.3 to 1.6 Angstrom, with the 92 sample
directions and with 3000 Fibonacci directions.

Run once: /usr/bin/python3 tools/make_cull_fixture.py examples/1PPE/1PPE_l_u.pdb \\
              tests/surface/data/1PPE_l_waters.pdb
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_mesh_oracles as mesh  # noqa: E402

PROBE = 1.4
BONDI = {"C": 1.70, "N": 1.55, "O": 1.52, "S": 1.80}
BURIED = [(-1.913, 9.633, 2.007), (0.837, 10.633, 9.007), (0.087, 5.133, 1.257)]
LONE = [(25, 0, 0), (0, -25, 0), (0, 0, 25)]  # from the protein's centroid
CLUSTER = (-25, 0, 0)
SHELL = 2.8


def fibonacci(n):
    i = np.arange(n) + 0.5
    z = 1 - 2 * i / n
    r = np.sqrt(1 - z * z)
    phi = i * math.pi * (3 - math.sqrt(5))
    return np.c_[r * np.cos(phi), r * np.sin(phi), z]


def read_protein(path):
    lines, xyz, elements = [], [], []
    for line in open(path):
        if line.startswith("END"):
            continue
        lines.append(line.rstrip("\n"))
        if line.startswith(("ATOM", "HETATM")):
            xyz.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
            elements.append(line[76:78].strip())
    return lines, np.array(xyz), elements


def waters(protein):
    c = protein.mean(axis=0)
    w = [np.array(p) for p in BURIED] + [c + np.array(d) for d in LONE]
    centre = c + np.array(CLUSTER)
    w.append(centre)
    for axis in range(3):
        for sign in (1, -1):
            w.append(centre + sign * SHELL * np.eye(3)[axis])
    return np.round(np.array(w), 3)


def accessible(xyz, radii, on, dirs):
    """Per atom: switched on and some sample outside every other grown sphere."""
    grown = radii + PROBE
    out = np.zeros(len(xyz), dtype=bool)
    for i in np.nonzero(on)[0]:
        others = on.copy()
        others[i] = False
        d = np.linalg.norm(xyz - xyz[i], axis=1)
        near = np.nonzero(others & (d < grown + grown[i]))[0]
        pts = xyz[i] + grown[i] * dirs
        d2 = ((pts[:, None, :] - xyz[near][None]) ** 2).sum(-1)
        out[i] = not (d2 < grown[near][None] ** 2).any(axis=1).all()
    return out


def cull(xyz, radii, is_water, dirs):
    """The culling rule: returns (culled waters, cycles, waters kept)."""
    on = np.ones(len(xyz), dtype=bool)
    cycles = 0
    while True:
        cycles += 1
        hit = accessible(xyz, radii, on, dirs) & is_water
        if not hit.any():
            break
        on &= ~hit
    kept = [k + 1 for k, i in enumerate(np.nonzero(is_water)[0]) if on[i]]
    return int(is_water.sum()) - len(kept), cycles, kept


def main(src, dst):
    lines, protein, elements = read_protein(src)
    w = waters(protein)
    xyz = np.vstack([protein, w])
    is_water = np.r_[np.zeros(len(protein), dtype=bool), np.ones(len(w), dtype=bool)]
    outcomes = set()
    for dirs in (mesh.poles(1), fibonacci(3000)):
        for shift in (-0.2, -0.1, 0.0, 0.1, 0.2):
            for rw in (1.3, 1.4, 1.52, 1.6):
                radii = np.r_[[BONDI[e] + shift for e in elements], [rw] * len(w)]
                culled, cycles, kept = cull(xyz, radii, is_water, dirs)
                outcomes.add((culled, cycles, tuple(kept)))
    assert len(outcomes) == 1, outcomes
    culled, cycles, kept = outcomes.pop()
    # No hydrogen (within 1.1 Angstrom of its heavy atom) can reach a culled
    # water's grown sphere: 8 > 1.1 + (1.1 + 1.4) + (1.6 + 1.4).
    for k in range(len(w)):
        if k + 1 not in kept:
            assert np.linalg.norm(protein - w[k], axis=1).min() > 8.0, k + 1
    with open(dst, "w") as f:
        f.write("REMARK 250 WATER CULLING FIXTURE: 1PPE_l_u.pdb WITH HOH ADDED BY\n")
        f.write("REMARK 250 TOOLS/MAKE_CULL_FIXTURE.PY; EXPECTED OUTCOME OF CULLING:\n")
        f.write("REMARK 250 CULLED %d OF %d IN %d CYCLES\n" % (culled, len(w), cycles))
        f.write("REMARK 250 KEPT %s\n" % " ".join(str(k) for k in kept))
        serial = max(int(l[6:11]) for l in lines if l.startswith(("ATOM", "HETATM", "TER")))
        for line in lines:
            f.write(line + "\n")
        for k, (x, y, z) in enumerate(w):
            serial += 1
            f.write("HETATM%5d  O   HOH W%4d    %8.3f%8.3f%8.3f  1.00 20.00           O  \n"
                    % (serial, k + 1, x, y, z))
        f.write("END\n")
    print("culled %d of %d in %d cycles, kept %s" % (culled, len(w), cycles, kept))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
