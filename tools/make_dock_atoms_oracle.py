#!/usr/bin/python3
"""Heavy atoms of a structure as an independent reader finds them.

Run from the project root with Debian's Python (python3-biopython installed):

    /usr/bin/python3 tools/make_dock_atoms_oracle.py > tests/surface/data/dock_atoms_1ubq.txt

The docking-atoms writer writes a model's residues with every atom but the
hydrogens, in the model's docking frame; with the frame set to the file's own
(the test puts the slot centre at the origin), a file it writes must read
back with the heavy atoms and coordinates of the input. Biopython reads the
input here; each output line is one heavy atom of the first model:
chain residue-number insertion-code atom-name x y z (insertion code '-'
when blank, Angstrom). Given a file name, the script lists that file
instead, so a file the writer wrote can be compared with the fixture by diff.
"""

import os
import sys

from pdb_oracle_io import biopython_structure

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "molecule", "data", "1ubq.pdb")
    model = next(iter(biopython_structure(path)))
    print("# chain resseq icode name x y z: heavy atoms of 1ubq.pdb read by Biopython")  # noqa
    for chain in model:
        for residue in chain:
            _, resseq, icode = residue.get_id()
            for atom in residue:
                if atom.element == "H":
                    continue
                x, y, z = atom.get_coord()
                print("%s %d %s %s %.3f %.3f %.3f" % (chain.id, resseq, icode.strip() or "-",
                                                      atom.get_name(), x, y, z))


if __name__ == "__main__":
    main()
