#!/usr/bin/python3
"""Writes data/torsion_types.dat and data/torsion_data.dat.

The rotamers are those of the penultimate rotamer library (Lovell, Word,
Richardson & Richardson, "The penultimate rotamer library", Proteins 40:389-408,
2000): modal chi angles in degrees and overall frequencies, rounded to whole
per cent; rotamers below 1 % are left out. Proline (a closed ring, which the
torsion driver cannot turn) and the residues without side-chain torsions are
not listed. Torsion atoms follow the IUPAC chi definitions with PDB names.
"""
import os

TYPES = [
    ("ARG", "N CA CB CG CD NE CZ"), ("ASN", "N CA CB CG OD1"), ("ASP", "N CA CB CG OD1"),
    ("CYS", "N CA CB SG"), ("GLN", "N CA CB CG CD OE1"), ("GLU", "N CA CB CG CD OE1"),
    ("HIS", "N CA CB CG ND1"), ("ILE", "N CA CB CG1 CD1"), ("LEU", "N CA CB CG CD1"),
    ("LYS", "N CA CB CG CD CE NZ"), ("MET", "N CA CB CG SD CE"), ("PHE", "N CA CB CG CD1"),
    ("SER", "N CA CB OG"), ("THR", "N CA CB OG1"), ("TRP", "N CA CB CG CD1"),
    ("TYR", "N CA CB CG CD1"), ("VAL", "N CA CB CG1"),
]

# residue: (per cent, chi1, chi2, chi3, chi4)
ROTAMERS = {
    "SER": [(48, 62), (29, -65), (22, -177)],
    "THR": [(49, 62), (43, -65), (7, -175)],
    "CYS": [(55, -65), (29, -177), (16, 62)],
    "VAL": [(73, 175), (20, -60), (6, 63)],
    "LEU": [(59, -65, 175), (29, -177, 65), (2, -172, 145), (2, -85, 65), (1, 62, 80)],
    "ILE": [(60, -65, 170), (15, -57, -60), (13, 62, 170), (8, -177, 165), (2, -177, 66),
            (1, 62, 100), (1, -65, 100)],
    "PHE": [(44, -65, -85), (33, -177, 80), (13, 62, 90), (9, -65, -30)],
    "TYR": [(43, -65, -85), (34, -177, 80), (13, 62, 90), (9, -65, -30)],
    "TRP": [(33, -65, 95), (18, -177, 90), (16, -177, -105), (13, -65, -5), (9, 62, -90),
            (6, -65, -90), (5, 62, 90)],
    "HIS": [(29, -65, -70), (16, -177, 60), (13, -65, 80), (11, -177, -80), (9, 62, -75),
            (7, -65, 165), (5, -177, -165), (4, 62, 80)],
    "ASN": [(36, -65, -20), (17, -65, -75), (15, -177, 30), (12, -174, -20), (9, 62, 30),
            (7, 62, -10), (4, -65, 120)],
    "ASP": [(51, -70, -15), (21, -177, 0), (10, 62, -10), (9, 62, 30), (4, -177, 65)],
    "GLN": [(36, -67, 180, -25), (16, -177, 180, 0), (16, -65, -65, -40), (9, -177, 65, 60),
            (4, 62, 180, 20), (4, -65, -65, 100), (3, -65, 85, 0), (2, 70, -75, 0),
            (2, -177, 65, -100)],
    "GLU": [(33, -67, 180, -10), (24, -177, 180, 0), (13, -65, -65, -40), (8, -177, 65, 10),
            (6, -65, 85, 0), (5, 62, 180, -20), (1, 70, -80, 0), (1, -177, -80, -25)],
    "MET": [(19, -65, -65, -70), (17, -67, 180, 75), (11, -67, 180, -75), (8, -67, 180, 180),
            (7, -177, 180, 75), (7, -177, 180, -75), (5, 62, 180, -75), (5, -177, 65, 75),
            (3, 62, 180, 75), (3, -177, 180, 180), (3, -65, -65, 180), (2, -177, 65, 180),
            (2, -65, -65, 103)],
    "LYS": [(20, -67, 180, 180, 180), (13, -177, 180, 180, 180), (6, -62, -68, 180, 180),
            (4, 62, 180, 180, 180), (4, -177, 68, 180, 180), (4, -177, 180, 180, 65),
            (4, -67, 180, 180, -65), (3, -177, 180, 180, -65), (3, -67, 180, 180, 65),
            (3, -67, 180, -68, 180), (2, -177, 180, -68, 180), (2, -62, -68, 180, 65),
            (1, 62, 180, 68, 180), (1, 62, 180, 180, 65), (1, 62, 180, 180, -65),
            (1, -177, 68, 180, 65), (1, -177, 68, 180, -65), (1, -177, 180, 68, 180),
            (1, -67, 180, -68, -65), (1, -62, -68, 180, -65), (1, -62, -68, -68, 180)],
    "ARG": [(9, -67, 180, 180, 180), (4, -67, 180, 65, -175), (4, -67, 180, 180, 85),
            (4, -67, 180, 180, -85), (3, 62, 180, 180, 180), (3, -177, 180, 65, -175),
            (3, -177, 180, 180, 180), (3, -67, 180, -65, -85), (2, 62, 180, 180, 85),
            (2, 62, 180, 180, -85), (2, -177, 65, 180, 85), (2, -177, 180, 65, 85),
            (2, -177, 180, 180, 85), (2, -177, 180, 180, -85), (2, -67, 180, 65, 85),
            (2, -67, 180, -65, 175), (2, -62, -68, 180, 180), (1, 62, 180, 65, 85),
            (1, 62, 180, 65, -175), (1, 62, 180, -65, 175), (1, 62, 180, -65, -85),
            (1, -177, 65, 65, 85), (1, -177, 65, 65, -175), (1, -177, 65, 180, 180),
            (1, -177, 180, 65, -105), (1, -177, 180, -65, 105), (1, -177, 180, -65, 175),
            (1, -177, 180, -65, -85), (1, -67, 180, 65, -105), (1, -67, 180, -65, 105),
            (1, -62, -68, 180, 85), (1, -62, -68, 180, -85), (1, -62, -68, -65, -175),
            (1, -62, -68, -65, -85)],
}

HEAD = """# Side-chain rotamers of the penultimate rotamer library:
#   S. C. Lovell, J. M. Word, J. S. Richardson and D. C. Richardson,
#   "The penultimate rotamer library", Proteins 40:389-408 (2000).
# Modal chi angles in degrees and overall frequencies, rounded to whole per
# cent (given here as fractions); rotamers below 1 % are left out. Proline
# (a closed ring) and residues without side-chain torsions are not listed.
# The many small Lys and Arg frequencies are given to the nearest per cent
# and are the least certain figures here.
"""


def chi_bin(chi):
    """1 near +60 (p), 2 near 180 (t), 3 near -60 (m)."""
    if 0 < chi < 120:
        return 1
    return 2 if abs(chi) >= 120 else 3


def main():
    data_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    with open(os.path.join(data_dir, "torsion_types.dat"), "w") as f:
        f.write(HEAD)
        f.write("# residue, then the atoms whose successive quadruples define chi1..chi4\n")
        for name, atoms in TYPES:
            f.write("%-4s %s\n" % (name, "  ".join("%-4s" % a for a in atoms.split())))
    with open(os.path.join(data_dir, "torsion_data.dat"), "w") as f:
        f.write(HEAD)
        f.write("# residue  r1 r2 r3 r4  nchi rank  frequency  0 0 0"
                "  chi1 0  chi2 0  chi3 0  chi4 0\n"
                "# r1..r4: the chi's bin, 1 near +60 (p), 2 near 180 (t), 3 near -60 (m),"
                " 0 none; the zero columns hold no data.\n")
        for name, _ in TYPES:
            for rank, (pc, *chis) in enumerate(ROTAMERS[name], 1):
                bins = [chi_bin(c) for c in chis] + [0] * (4 - len(chis))
                angles = list(chis) + [0.0] * (4 - len(chis))
                f.write("%-4s %d %d %d %d %d %2d  %.2f 0 0 0 " % (name, *bins, len(chis), rank, pc / 100.0))
                f.write(" ".join("%7.1f 0" % a for a in angles) + "\n")


if __name__ == "__main__":
    main()
