#!/usr/bin/python3
"""Counts of the PDB files Vok writes, as independent readers find them.

The writer test (tests/molecule/test_pdb_write.cpp) opens each bundled
example, writes it back with Vok's PDB writer into the build tree, and reads
it back through Vok's own reader. Run this script afterwards with Debian's
Python (python3-biopython, python3-gemmi and openbabel installed), giving
that directory:

    /usr/bin/python3 tools/make_pdb_write_oracle.py build/tests/molecule/written \\
        > tests/molecule/data/pdb_write_counts.txt

Each line: name, Biopython's models, residues and atoms, gemmi's models,
residues and atoms, and Open Babel's atoms, all summed over every model;
then, as a comment, the TER records of the file and Biopython's counts of the
original file. Every alternate location counts as an atom of its own (as Vok
stores them, the second and later ones disabled).

How these relate to Vok's store, which the test checks: Vok keeps each TER
record as a residue "ter" holding one pseudo-atom; the readers here count
neither, so they find Vok's residues and atoms less one each per TER record.
Against the original file (the comment), the written one holds the hydrogens
Vok added (see tools/make_pdb_count_oracle.py) and lacks the records Vok's
reader skipped as broken.
"""

import os
import subprocess
import sys

import gemmi

from pdb_oracle_io import biopython_structure

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

ORIGINALS = {
    "1PPE_l_u.pdb": "examples/1PPE/1PPE_l_u.pdb",
    "1PPE_target.pdb": "examples/1PPE/1PPE_target.pdb",
    "1ubq.pdb": "tests/molecule/data/1ubq.pdb",
    "1d3z.pdb": "tests/molecule/data/1d3z.pdb.bz2",
    "7DDO.pdb": "tests/molecule/data/7DDO.pdb.gz",
}


def biopython(path):
    models = list(biopython_structure(path))
    residues = sum(1 for m in models for c in m for r in c)
    atoms = sum(1 for m in models for c in m for r in c for a in r.get_unpacked_list())
    return len(models), residues, atoms


def gemmi_counts(path):
    s = gemmi.read_structure(path, merge_chain_parts=False)
    s.setup_entities()
    models = len(s)
    residues = sum(len(ch) for m in s for ch in m)
    atoms = sum(len(r) for m in s for ch in m for r in ch)
    return models, residues, atoms


def obabel_atoms(path):
    out = subprocess.run(["obabel", "-ipdb", path, "-otxt", "--append", "atoms"], check=True,
                         capture_output=True, text=True).stdout
    return sum(int(line.split()[-1]) for line in out.splitlines() if line.strip())


def ter_records(path):
    with open(path) as f:
        return sum(1 for line in f if line.startswith("TER"))


def main():
    written = sys.argv[1]
    print("# name  Biopython: models residues atoms  gemmi: models residues atoms  Open Babel: atoms")
    print("# (tools/make_pdb_write_oracle.py on the files test_pdb_write writes)")
    for name, original in ORIGINALS.items():
        path = os.path.join(written, name)
        b, g, o = biopython(path), gemmi_counts(path), obabel_atoms(path)
        ob = biopython(os.path.join(ROOT, original))
        print(f"{name} {b[0]} {b[1]} {b[2]} {g[0]} {g[1]} {g[2]} {o}"
              f"  # {ter_records(path)} TER records; original {original}: "
              f"{ob[0]} models, {ob[1]} residues, {ob[2]} atoms")


if __name__ == "__main__":
    main()
