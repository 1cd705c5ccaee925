#!/usr/bin/python3
"""SD files written by Open Babel from real molecules, and their counts.

Run from anywhere with Debian's Python and the openbabel package installed:

    /usr/bin/python3 tools/make_sdf_fixtures.py

It writes, into tests/molecule/data/:

- 1ppe_l_u.sdf: the unbound ligand of examples/1PPE (trypsin inhibitor, a
  29-residue peptide) as one SD record with hydrogens added (`-h`),
  converted by `obabel` from the PDB file. Its counts line, "437442",
  packs 437 atoms and 442 bonds into the fixed three-column fields with no
  blank between them, and its bond lines join atoms past 99 the same way.
- 7ddo_ligands.sdf: the hetero groups of tests/molecule/data/7DDO.pdb.gz (a
  zinc ion and four N-acetylglucosamines), one record per group
  (`--separate`) with hydrogens added (`-h`); the ion's record has no bonds.
- sdf_counts.txt: one line per record, "file record atoms bonds weight",
  as Open Babel reads the written file back (`--append "atoms bonds MW"`), an
  independent reader of the same file; weight is its molecular weight, the
  sum of the weights of the atoms listed, since every hydrogen is explicit.

Open Babel puts the molecule's title on the first header line and leaves the
third blank, so Vok names every such record "UNKNOWN".
"""

import gzip
import os
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DATA = os.path.join(ROOT, "tests", "molecule", "data")


def obabel(*args, cwd=None):
    return subprocess.run(["obabel", *args], check=True, capture_output=True, text=True,
                          cwd=cwd).stdout


def counts(name):
    """(record, atoms, bonds, weight) of every record, as Open Babel reads it."""
    out = obabel(os.path.join(DATA, name), "-otxt", "--append", "atoms bonds MW")
    rows = []
    for k, line in enumerate(out.splitlines(), 1):
        words = line.split()
        rows.append((k, int(words[-3]), int(words[-2]), float(words[-1])))
    return rows


def main():
    obabel("-ipdb", os.path.join(ROOT, "examples", "1PPE", "1PPE_l_u.pdb"), "--title", "1PPE_l_u",
           "-h", "-osdf", "-O", os.path.join(DATA, "1ppe_l_u.sdf"))
    with gzip.open(os.path.join(DATA, "7DDO.pdb.gz"), "rt") as f:
        het = [line for line in f if line.startswith("HETATM") and line[17:20] != "HOH"]
    with tempfile.TemporaryDirectory() as tmp:
        pdb = os.path.join(tmp, "7ddo_ligands.pdb")
        with open(pdb, "w") as f:
            f.writelines(het)
        # Run in the scratch directory so the titles name no scratch path.
        obabel("-ipdb", "7ddo_ligands.pdb", "--separate", "-h", "-osdf", "-O",
               os.path.join(DATA, "7ddo_ligands.sdf"), cwd=tmp)
    with open(os.path.join(DATA, "sdf_counts.txt"), "w") as out:
        out.write("# file record atoms bonds weight, as Open Babel reads the file "
                  "(tools/make_sdf_fixtures.py)\n")
        for name in ("1ppe_l_u.sdf", "7ddo_ligands.sdf"):
            for k, atoms, bonds, weight in counts(name):
                out.write(f"{name} {k} {atoms} {bonds} {weight:.3f}\n")


if __name__ == "__main__":
    main()
