#!/usr/bin/python3
"""The probe table data/grid_data.dat: which protein atoms each GRID probe
binds.

A row's probe is the probe that binds the atom:
- "O::" (carbonyl oxygen, the acceptor probe) binds hydrogen-bond donors;
- "N3+" (charged amine, the donor probe) binds hydrogen-bond acceptors;
- "DRY" (the hydrophobic probe) binds apolar atoms.
Atoms that both give and take a hydrogen bond (hydroxyls, histidine ring
nitrogens) are listed under both polar probes.

Atom names are those of the PDB Chemical Component Dictionary for the twenty
standard amino acids (the names Vok uses inside). The donor, acceptor and
apolar classes are the textbook ones (for example Branden and Tooze,
Introduction to Protein Structure, 2nd ed., 1999, chapter 1): backbone N-H
and O=C; Lys NZ, Arg NE/NH1/NH2, Asn ND2, Gln NE2, Trp NE1 donate; Asp and Glu
carboxylates, Asn/Gln carbonyls, Met SD accept; Ser, Thr and Tyr hydroxyls
and His ND1/NE2 do both; side-chain carbons not bonded to N or O are apolar.

Values (kJ/mol) are typical interaction free energies, not fitted ones:
-4.0 for a polar pair, the middle of the 2-6 kJ/mol that one neutral protein
hydrogen bond contributes (Fersht et al., Nature 314, 235-238, 1985); -1.0
for an apolar atom, about 25 cal/mol per A^2 of buried apolar surface
(Chothia, Nature 248, 338-339, 1974) over the 10 A^2 a carbon buries in
contact. No lookup reads them.

    /usr/bin/python3 tools/make_grid_data.py > data/grid_data.dat
"""

RESIDUES = ["ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
            "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]

# Side-chain donors and acceptors: (residue, atom, class).
DONORS = [("LYS", "NZ", "N_pos"), ("ARG", "NE", "N_pos"), ("ARG", "NH1", "N_pos"),
          ("ARG", "NH2", "N_pos"), ("ASN", "ND2", "N_am"), ("GLN", "NE2", "N_am"),
          ("HIS", "ND1", "N_aro"), ("HIS", "NE2", "N_aro"), ("TRP", "NE1", "N_aro"),
          ("SER", "OG", "O_hyd"), ("THR", "OG1", "O_hyd"), ("TYR", "OH", "O_hyd")]
ACCEPTORS = [("ASP", "OD1", "O_cox"), ("ASP", "OD2", "O_cox"), ("GLU", "OE1", "O_cox"),
             ("GLU", "OE2", "O_cox"), ("ASN", "OD1", "O_am"), ("GLN", "OE1", "O_am"),
             ("SER", "OG", "O_hyd"), ("THR", "OG1", "O_hyd"), ("TYR", "OH", "O_hyd"),
             ("HIS", "ND1", "N_aro"), ("HIS", "NE2", "N_aro"), ("MET", "SD", "S_eth")]
# Side-chain carbons bonded to no nitrogen or oxygen.
APOLAR = {
    "ALA": "CB", "ARG": "CB CG", "ASN": "CB", "ASP": "CB", "CYS": "CB", "GLN": "CB CG",
    "GLU": "CB CG", "HIS": "CB CG CD2", "ILE": "CB CG1 CG2 CD1", "LEU": "CB CG CD1 CD2",
    "LYS": "CB CG CD", "MET": "CB CG CE", "PHE": "CB CG CD1 CD2 CE1 CE2 CZ", "PRO": "CB CG",
    "THR": "CG2", "TRP": "CB CG CD2 CE3 CZ2 CZ3 CH2", "TYR": "CB CG CD1 CD2 CE1 CE2",
    "VAL": "CB CG1 CG2",
}
POLAR, DRY = -4.0, -1.0


def rows():
    out = []
    for res in RESIDUES:
        if res != "PRO":  # proline's ring nitrogen carries no hydrogen
            out.append(("N", "N_am", res, "O::", POLAR))
    out += [(atom, cls, res, "O::", POLAR) for res, atom, cls in DONORS]
    for res in RESIDUES:
        out.append(("O", "O_am", res, "N3+", POLAR))
        out.append(("OXT", "O_cox", res, "N3+", POLAR))
    out += [(atom, cls, res, "N3+", POLAR) for res, atom, cls in ACCEPTORS]
    for res in RESIDUES:
        for atom in APOLAR.get(res, "").split():
            cls = "C_aro" if res in ("PHE", "TYR", "TRP", "HIS") and atom != "CB" else "C_ali"
            out.append((atom, cls, res, "DRY", DRY))
    return out


def main():
    print("# grid_data.dat\n#")
    for line in __doc__.strip().splitlines():
        print(("# " + line).rstrip())
    print("#\n# Columns: atom, class, residue, probe, value (kJ/mol).\n#")
    probe_title = {"O::": "donors (bound by the acceptor probe O::)",
                   "N3+": "acceptors (bound by the donor probe N3+)",
                   "DRY": "apolar atoms (bound by the hydrophobic probe DRY)"}
    last = None
    for atom, cls, res, probe, value in rows():
        if probe != last:
            print("\n! " + probe_title[probe])
            last = probe
        print("%-5s %-5s %-5s %-5s %6.1f" % (atom, cls, res, probe, value))


if __name__ == "__main__":
    main()
