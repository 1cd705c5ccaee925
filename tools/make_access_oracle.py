#!/usr/bin/python3
"""Per-atom solvent-accessible areas of a real structure, computed by an
independent Shrake-Rupley implementation (Biopython), as a test fixture for
Vok's point-sampled accessibility.

Writes one line per atom: x y z radius area (Angstrom, Angstrom^2), with the
probe radius and the sample count in a '#' header. Radii are a fixed table by
element, so the test can feed the same spheres to Vok.

Usage: tools/make_access_oracle.py examples/1PPE/1PPE_l_u.pdb \
           tests/surface/data/1PPE_l_u_sasa.txt
"""
import sys

from Bio.PDB import PDBParser
from Bio.PDB.SASA import ShrakeRupley

RADII = {"C": 1.70, "N": 1.55, "O": 1.52, "S": 1.80, "H": 1.10}
PROBE = 1.4
POINTS = 5000  # dense, so the areas stand for the exact ones


def main(pdb, out):
    structure = PDBParser(QUIET=True).get_structure("s", pdb)
    ShrakeRupley(probe_radius=PROBE, n_points=POINTS, radii_dict=RADII).compute(structure, level="A")
    with open(out, "w") as f:
        f.write("# Shrake-Rupley areas (Biopython), probe %.2f, %d points per atom: x y z radius area\n"
                % (PROBE, POINTS))
        for atom in structure.get_atoms():
            x, y, z = atom.coord
            f.write("%.3f %.3f %.3f %.2f %.4f\n" % (x, y, z, RADII[atom.element], atom.sasa))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
