#!/usr/bin/python3
"""Residue, atom and model counts of PDB files as Vok should report them.

Run from the project root with Debian's Python (python3-biopython installed):

    /usr/bin/python3 tools/make_pdb_count_oracle.py > tests/molecule/data/pdb_counts.txt

Biopython's PDB parser, an independent reader, counts the models, residues
and atoms of each file (every alternate location an atom of its own, as Vok
stores them). The
script then adds what Vok's own conventions add, each written out in the
output line:

- TER: every TER record becomes a residue "ter" holding one pseudo-atom;
- H: the hydrogens Vok adds. Vok adds the polar hydrogens of its force field
  (PARSE: hydrogens on N and O and on aromatic rings; cysteine's thiol
  hydrogen stays implicit) that a residue lacks and whose heavy atom is
  present: the backbone H of every amino acid but proline and a chain's first
  residue, whose N takes H1, H2, H3 instead (unless it has an H already); the
  side-chain hydrogens listed below. A chain starts at a change of chain id
  and after a TER record. Histidine takes the form its hydrogens name: HD1
  and HE2 (HIP), HD1 only (HID), else HE2 (HIE, the neutral default).

Output lines: file models residues atoms (as Vok stores them), then the
residues and atoms the "Loaded PDB file" line reports: the molecule's own,
without the TER pseudo-residues and their pseudo-atoms (Biopython's residues;
its atoms plus the added hydrogens); then the breakdown as a comment;
then "seq file chain sequence" for each protein chain of the examples: the
one-letter codes of every residue of the chain letter, whatever TER records
split it (a TER inside a chain marks missing residues), leaving out the
hetero groups that are not amino acids after a TER (waters, ligands).
"""

import os
import sys

from Bio.PDB.Polypeptide import index_to_one, three_to_index

from pdb_oracle_io import biopython_structure, open_text

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

FILES = [
    "examples/1PPE/1PPE_r_u.pdb", "examples/1PPE/1PPE_l_u.pdb", "examples/1PPE/1PPE_r_b-matched.pdb",
    "examples/1PPE/1PPE_l_b-matched.pdb", "examples/1PPE/1PPE_target.pdb",
    "examples/2SNI/2SNI_r_u.pdb", "examples/2SNI/2SNI_l_u.pdb", "examples/2SNI/2SNI_r_b-matched.pdb",
    "examples/2SNI/2SNI_l_b-matched.pdb", "examples/2SNI/2SNI_target.pdb",
    "examples/7CEI/7CEI_r_u.pdb", "examples/7CEI/7CEI_l_u.pdb", "examples/7CEI/7CEI_r_b-matched.pdb",
    "examples/7CEI/7CEI_l_b-matched.pdb", "examples/7CEI/7CEI_target.pdb",
    "tests/molecule/data/1ubq.pdb", "tests/molecule/data/1d3z.pdb.bz2",
    "tests/molecule/data/7DDO.pdb.gz",
]

# Side-chain polar hydrogens and the heavy atom each sits on.
SIDE = {
    "ARG": {"HE": "NE", "HH11": "NH1", "HH12": "NH1", "HH21": "NH2", "HH22": "NH2"},
    "ASN": {"HD21": "ND2", "HD22": "ND2"},
    "GLN": {"HE21": "NE2", "HE22": "NE2"},
    "LYS": {"HZ1": "NZ", "HZ2": "NZ", "HZ3": "NZ"},
    "SER": {"HG": "OG"},
    "THR": {"HG1": "OG1"},
    "PHE": {"HD1": "CD1", "HD2": "CD2", "HE1": "CE1", "HE2": "CE2", "HZ": "CZ"},
    "TYR": {"HD1": "CD1", "HD2": "CD2", "HE1": "CE1", "HE2": "CE2", "HH": "OH"},
    "TRP": {"HD1": "CD1", "HE1": "NE1", "HE3": "CE3", "HZ2": "CZ2", "HZ3": "CZ3", "HH2": "CH2"},
}
HIS_FORMS = {
    "HIP": {"HD1": "ND1", "HD2": "CD2", "HE1": "CE1", "HE2": "NE2"},
    "HID": {"HD1": "ND1", "HD2": "CD2", "HE1": "CE1"},
    "HIE": {"HD2": "CD2", "HE1": "CE1", "HE2": "NE2"},
}
AMINO = set(SIDE) | {"ALA", "ASP", "CYS", "GLU", "GLY", "HIS", "ILE", "LEU", "MET", "PRO", "VAL"}


def ter_starts(path):
    """(model number, chain, residue id) of the residues right after a TER,
    and the number of TER records."""
    starts, n_ter, model, after_ter = set(), 0, 0, False
    with open_text(path) as f:
        for line in f:
            rec = line[:6]
            if rec.startswith("MODEL"):
                model += 1
            elif rec.startswith("TER"):
                n_ter += 1
                after_ter = True
            elif rec in ("ATOM  ", "HETATM") and after_ter:
                starts.add((max(model, 1), line[21], line[22:27].strip()))
                after_ter = False
    return starts, n_ter


def side_hydrogens(name, names):
    if name == "HIS":
        form = ("HIP" if "HD1" in names and "HE2" in names else
                "HID" if "HD1" in names else "HIE")
        return HIS_FORMS[form]
    return SIDE.get(name, {})


def added_hydrogens(st, starts):
    added = 0
    for index, model in enumerate(st):
        number = index + 1
        for chain in model:
            previous = None
            for k, res in enumerate(chain):
                names = {a.get_name() for a in res.get_unpacked_list()}
                name = res.get_resname()
                if name not in AMINO:
                    previous = None
                    continue
                _, num, icode = res.get_id()
                rid = (str(num) + icode).strip()
                nterm = k == 0 or (number, chain.id, rid) in starts
                if nterm and "N" in names and "CA" in names and "C" in names:
                    if "H" not in names:
                        added += len({"H1", "H2", "H3"} - names)
                elif not nterm and name != "PRO" and "H" not in names:
                    if {"N", "CA"} <= names and previous is not None and "C" in previous:
                        added += 1
                for h, parent in side_hydrogens(name, names).items():
                    if h not in names and parent in names:
                        added += 1
                previous = names
    return added


def one_letter(name):
    try:
        return index_to_one(three_to_index(name))
    except (KeyError, ValueError):
        return None


def sequences(st, starts):
    """(chain id, sequence) of each protein chain of the first model."""
    out = []
    for chain in next(iter(st)):
        codes, after_ter = [], False
        for k, res in enumerate(chain):
            hetfield, num, icode = res.get_id()
            if k > 0 and (1, chain.id, (str(num) + icode).strip()) in starts:
                after_ter = True
            code = one_letter(res.get_resname())
            if after_ter and code is None and hetfield != " ":
                continue
            codes.append(code or "X")
        out.append((chain.id, "".join(codes)))
    return out


def main():
    seqs = []
    for rel in FILES:
        path = os.path.join(ROOT, rel)
        st = biopython_structure(path)
        residues = sum(1 for _ in st.get_residues())
        atoms = sum(len(res.get_unpacked_list()) for res in st.get_residues())
        starts, n_ter = ter_starts(path)
        h = added_hydrogens(st, starts)
        print("%s %d %d %d %d %d  # Biopython: %d residues, %d atoms; + %d TER; + %d H" %
              (rel, len(st), residues + n_ter, atoms + n_ter + h, residues, atoms + h,
               residues, atoms, n_ter, h))
        if rel.startswith("examples/"):
            seqs += [(rel, c, q) for c, q in sequences(st, starts)]
    for rel, c, q in seqs:
        print("seq %s %s %s" % (rel, c, q))


if __name__ == "__main__":
    sys.exit(main())
