#!/usr/bin/python3
"""Writes Vok's chemistry tables (data/*.dat) from published force-field data.

Sources, all read from Debian's python3-pdb2pqr package (BSD-3-Clause), which
is only unpacked, never installed:

    cd /tmp && apt-get download python3-pdb2pqr && dpkg-deb -x python3-pdb2pqr*.deb x
    /usr/bin/python3 tools/make_chem_tables.py /tmp/x/usr/lib/python3/dist-packages/pdb2pqr/dat

- PARSE.DAT: charges and radii of the PARSE parameter set (Sitkoff, Sharp and
  Honig, J. Phys. Chem. 98, 1978-1988, 1994; RNA: Tang, Alexov, Pyle and Honig,
  J. Mol. Biol. 366, 1475-1496, 2007).
- AA.xml, NA.xml: ideal residue coordinates and bonds, from which the hydrogen
  templates take their directions and the bond templates their pairs.
- PARSE.names: the renaming between PDB names and PARSE names.

OPLS-AA Lennard-Jones parameters (Jorgensen, Maxwell and Tirado-Rives, J. Am.
Chem. Soc. 118, 11225-11236, 1996) and 12-10 hydrogen-bond parameters (AutoDock 4,
Huey, Morris, Olson and Goodsell, J. Comput. Chem. 28, 1145-1152, 2007) are
written from the tables below, each row naming its published type.

The program's internal atom names are the PDB version 3 names for proteins
and the older starred names for nucleic acids (C1*, O2*, O1P, HO*2), which the
name table maps from the primed version 3 names (C1', O2', OP1, HO2').
"""

import math
import os
import re
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")

# ---------------------------------------------------------------------------
# OPLS-AA types: code -> (OPLS-AA type, description, sigma A, epsilon kcal/mol)

OPLS = {
    1: ("opls_235", "C amide/carbonyl carbon", 3.750, 0.105),
    2: ("opls_236", "O amide/carbonyl oxygen", 2.960, 0.210),
    3: ("opls_238", "N amide nitrogen (opls_239 proline)", 3.250, 0.170),
    4: ("opls_240", "H on nitrogen", 0.000, 0.000),
    5: ("opls_135", "CT sp3 carbon", 3.500, 0.066),
    6: ("opls_140", "HC hydrogen on sp3 carbon", 2.500, 0.030),
    7: ("opls_145", "CA aromatic carbon", 3.550, 0.070),
    8: ("opls_146", "HA hydrogen on aromatic carbon", 2.420, 0.030),
    9: ("opls_271", "C carboxylate carbon", 3.750, 0.105),
    10: ("opls_272", "O2 carboxylate oxygen", 2.960, 0.210),
    11: ("opls_287", "N3 ammonium nitrogen", 3.250, 0.170),
    12: ("opls_154", "OH alcohol oxygen", 3.120, 0.170),
    13: ("opls_155", "HO alcohol hydrogen", 0.000, 0.000),
    14: ("opls_167", "OH phenol oxygen", 3.070, 0.170),
    15: ("opls_200", "SH thiol sulphur", 3.600, 0.425),
    16: ("opls_204", "HS thiol hydrogen", 0.000, 0.000),
    17: ("opls_202", "S thioether sulphur", 3.600, 0.355),
    18: ("opls_203", "S disulphide sulphur", 3.550, 0.250),
    19: ("opls_503", "NA aromatic N-H (imidazole, indole)", 3.250, 0.170),
    20: ("opls_511", "NB aromatic nitrogen without H", 3.250, 0.170),
    21: ("opls_300", "N2 guanidinium/amide NH2 (opls_237)", 3.250, 0.170),
    22: ("opls_302", "CZ guanidinium carbon", 3.550, 0.050),
    23: ("opls_111", "OW TIP3P water oxygen", 3.15061, 0.1521),
    24: ("opls_112", "HW TIP3P water hydrogen", 0.000, 0.000),
    25: ("opls_440", "P phosphate", 3.740, 0.200),
    26: ("opls_441", "O2 phosphate non-bridging oxygen", 3.150, 0.200),
    27: ("opls_442", "OS phosphate ester oxygen", 3.000, 0.170),
    28: ("opls_180", "OS ether oxygen", 2.900, 0.140),
    30: ("opls_407", "Na+", 3.33045, 0.0027647),
    31: ("opls_408", "K+", 4.93463, 0.000328),
    32: ("opls_401", "Cl-", 4.41724, 0.118),
    33: ("opls_411", "Mg2+", 1.644471, 0.875044),
    34: ("opls_412", "Ca2+", 2.41203, 0.450),
}

# Hydrogen-bond donor types (on the hydrogen) and acceptor types (on the
# heavy atom).
DONOR_N, DONOR_O, DONOR_S = 1, 2, 3
ACC_O2, ACC_O3, ACC_N, ACC_S = 1, 2, 3, 4
# AutoDock 4 acceptor parameters: equilibrium H...A distance and well depth.
HBOND_ACCEPTOR = {
    ACC_O2: ("OA", "sp2 oxygen: carbonyl, carboxylate, phosphate", 1.9, 5.0),
    ACC_O3: ("OA", "sp3 oxygen: hydroxyl, ether, water", 1.9, 5.0),
    ACC_N: ("NA", "aromatic nitrogen without H", 1.9, 5.0),
    ACC_S: ("SA", "sulphur", 2.5, 1.0),
}
HBOND_DONOR = {DONOR_N: "H on N", DONOR_O: "H on O", DONOR_S: "H on S"}

# Standard X-H bond lengths (Angstrom) by parent element and kind.
XH_LENGTH = {"N": 1.01, "O": 0.96, "S": 1.34, "Car": 1.08, "C": 1.09}

# ---------------------------------------------------------------------------
# Reading pdb2pqr's files


def read_parse(dat):
    table = {}
    with open(os.path.join(dat, "PARSE.DAT")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            res, atom, q, r = line.split()[:4]
            table.setdefault(res, {})[atom] = (float(q), float(r))
    return table


def read_xml(dat, name):
    out = {}
    for res in ET.parse(os.path.join(dat, name)).getroot().findall("residue"):
        atoms = {}
        for a in res.findall("atom"):
            xyz = tuple(float(a.find(k).text) for k in "xyz")
            atoms[a.find("name").text] = (xyz, [b.text for b in a.findall("bond")])
        out[res.find("name").text] = atoms
    return out


# PARSE's own hydrogen names for the version 3 names of AA.xml (PARSE.names).
def parse_name(res, atom):
    if atom == "H":
        return "HN"
    rules = [("HA3", "HA1", ()), ("HB3", "HB1", ("ALA",)), ("HG3", "HG1", ("ILE", "VAL")),
             ("HD3", "HD1", ("ILE", "LEU")), ("HE3", "HE1", ("MET", "TRP"))]
    for v3, parse, skip in rules:
        if atom == v3 and res not in skip:
            return parse
    if res == "ILE" and atom == "HG13":
        return "HG11"
    return atom


# ---------------------------------------------------------------------------
# Residue definitions in internal names


class Residue:
    def __init__(self, name):
        self.name = name
        self.atoms = []      # [name, charge, radius, class, opls, donor, acceptor]
        self.xyz = {}        # ideal coordinates of the parent residue
        self.bonds = []      # (a, b, order, kind)

    def atom(self, name):
        for a in self.atoms:
            if a[0] == name:
                return a
        return None

    def neighbours(self, name):
        return [b if a == name else a for a, b, _, _ in self.bonds if name in (a, b)]


BACKBONE_AA = {"N", "CA", "C", "O", "OXT", "H", "H1", "H2", "H3", "HA", "HA2", "HA3"}
AROMATIC = {
    "PHE": {"CG", "CD1", "CD2", "CE1", "CE2", "CZ"},
    "TYR": {"CG", "CD1", "CD2", "CE1", "CE2", "CZ"},
    "TRP": {"CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"},
    "HIS": {"CG", "ND1", "CD2", "CE1", "NE2"},
}
DOUBLE_AA = {
    "ASP": [("CG", "OD1")], "GLU": [("CD", "OE1")], "ASN": [("CG", "OD1")],
    "GLN": [("CD", "OE1")], "ARG": [("CZ", "NH2")],
    "PHE": [("CG", "CD1"), ("CE1", "CZ"), ("CE2", "CD2")],
    "TYR": [("CG", "CD1"), ("CE1", "CZ"), ("CE2", "CD2")],
    "TRP": [("CG", "CD1"), ("CE2", "CD2"), ("CE3", "CZ3"), ("CZ2", "CH2")],
    "HIS": [("CG", "CD2"), ("ND1", "CE1")],
}

# OPLS code, donor and acceptor of protein heavy atoms, by residue (None: any).
HEAVY_AA = [
    (None, "N", 3, 0), (None, "CA", 5, 0), (None, "C", 1, 0), (None, "O", 2, ACC_O2),
    (None, "OXT", 10, ACC_O2),
    ("ASP", "CG", 9, 0), ("ASP", "OD1", 10, ACC_O2), ("ASP", "OD2", 10, ACC_O2),
    ("ASH", "CG", 9, 0), ("ASH", "OD1", 2, ACC_O2), ("ASH", "OD2", 12, ACC_O3),
    ("GLU", "CD", 9, 0), ("GLU", "OE1", 10, ACC_O2), ("GLU", "OE2", 10, ACC_O2),
    ("GLH", "CD", 9, 0), ("GLH", "OE1", 2, ACC_O2), ("GLH", "OE2", 12, ACC_O3),
    ("ASN", "CG", 1, 0), ("ASN", "OD1", 2, ACC_O2), ("ASN", "ND2", 21, 0),
    ("GLN", "CD", 1, 0), ("GLN", "OE1", 2, ACC_O2), ("GLN", "NE2", 21, 0),
    ("SER", "OG", 12, ACC_O3), ("THR", "OG1", 12, ACC_O3), ("TYR", "OH", 14, ACC_O3),
    ("CYS", "SG", 15, ACC_S), ("CYX", "SG", 18, ACC_S), ("MET", "SD", 17, ACC_S),
    ("LYS", "NZ", 11, 0), ("LYN", "NZ", 11, ACC_N),
    ("ARG", "NE", 21, 0), ("ARG", "CZ", 22, 0), ("ARG", "NH1", 21, 0), ("ARG", "NH2", 21, 0),
    ("TRP", "NE1", 19, 0),
]
# Which imidazole nitrogens carry a hydrogen in each histidine form.
HIS_FORMS = {"HIS": ("HE2",), "HIE": ("HE2",), "HID": ("HD1",), "HIP": ("HD1", "HE2")}
PARSE_HIS = {"HIS": "HIS", "HIE": "HIS", "HID": "HID", "HIP": "HI+"}
# Protein residues: internal name -> (PARSE residue, parent in AA.xml).
PROTEIN = {r: (r, r) for r in ["ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "ILE",
                                "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP",
                                "TYR", "VAL"]}
PROTEIN.update({h: (p, "HIS") for h, p in PARSE_HIS.items()})
PROTEIN.update({"CYX": ("CSS", "CYS"), "ASH": ("AS0", "ASP"), "GLH": ("GL0", "GLU"),
                "LYN": ("LY0", "LYS")})
ONE_LETTER = {"ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q",
              "GLU": "E", "GLY": "G", "HIS": "H", "ILE": "I", "LEU": "L", "LYS": "K",
              "MET": "M", "PHE": "F", "PRO": "P", "SER": "S", "THR": "T", "TRP": "W",
              "TYR": "Y", "VAL": "V", "HIE": "H", "HID": "H", "HIP": "H", "CYX": "C",
              "ASH": "D", "GLH": "E", "LYN": "K", "MSE": "M"}


def heavy_types(res, parent, atom):
    """OPLS code and acceptor type of a protein heavy atom."""
    for key in (res, parent, None):
        hit = [(o, c) for r, a, o, c in HEAVY_AA if a == atom and r == key]
        if hit:
            return hit[0]
    if parent == "HIS" and atom in ("ND1", "NE2"):
        has_h = {"ND1": "HD1", "NE2": "HE2"}[atom] in HIS_FORMS[res]
        return (19, 0) if has_h else (20, ACC_N)
    if parent in AROMATIC and atom in AROMATIC[parent]:
        return (7, 0)
    if atom.startswith("C"):
        return (5, 0)
    raise SystemExit("no type for %s %s" % (res, atom))


def hydrogen_types(parent_atom, parent_res, res, aromatic):
    el = parent_atom[0]
    if el == "N":
        return 4, DONOR_N
    if el == "O":
        return (24, DONOR_O) if res == "HOH" else (13, DONOR_O)
    if el == "S":
        return 16, DONOR_S
    return (8, 0) if aromatic else (6, 0)


def protein_residue(name, parse_tab, aa_xml):
    parse_res, parent = PROTEIN[name]
    src = aa_xml[parent]
    res = Residue(name)
    ptab = parse_tab[parse_res]
    for atom, (xyz, bonds) in src.items():
        if parent == "HIS" and atom in ("HD1", "HE2") and atom not in HIS_FORMS[name]:
            continue
        pname = parse_name(parent, atom)
        if pname not in ptab:
            if name == "CYX" and atom == "HG":
                continue
            if name == "LYN" and atom == "HZ3":
                continue
            raise SystemExit("PARSE lacks %s %s (%s)" % (parse_res, atom, pname))
        q, r = ptab[pname]
        res.xyz[atom] = xyz
        res.atoms.append([atom, q, r, None, None, 0, 0])
    # Protonated acid forms: the hydrogen sits on the second oxygen.
    for acid, (ox, h, parent_c) in {"ASH": ("OD2", "HD2", "CG"), "GLH": ("OE2", "HE2", "CD")}.items():
        if name == acid:
            q, r = ptab[h]
            res.atoms.append([h, q, r, None, None, 0, 0])
            res.xyz[h] = place_oh(res.xyz, ox, parent_c)
    # Bonds of the parent restricted to the atoms present, plus OXT.
    seen = set()
    for atom, (xyz, bonds) in src.items():
        for b in bonds:
            if atom in res.xyz and b in res.xyz and (b, atom) not in seen:
                seen.add((atom, b))
                order = 2 if (atom, b) in DOUBLE_AA.get(parent, []) or \
                    (b, atom) in DOUBLE_AA.get(parent, []) or {atom, b} == {"C", "O"} else 1
                kind = "b" if atom in BACKBONE_AA and b in BACKBONE_AA else "s"
                res.bonds.append((atom, b, order, kind))
    if name == "ASH":
        res.bonds.append(("OD2", "HD2", 1, "s"))
    if name == "GLH":
        res.bonds.append(("OE2", "HE2", 1, "s"))
    for extra in (("C", "OXT", 1, "b"), ("N", "H1", 1, "b"), ("N", "H2", 1, "b"),
                  ("N", "H3", 1, "b")):
        if name == "PRO" and extra[1] == "H3":
            continue
        res.bonds.append(extra)
    if name == "CYS":
        # The thiol hydrogen stays implicit, its charge on SG: most cysteines
        # of these structures pair in disulphides, whose sulphurs carry none,
        # and the reader cannot yet tell the two apart when it adds hydrogens.
        sg, hg = res.atom("SG"), res.atom("HG")
        sg[1], hg[1], hg[2] = round(sg[1] + hg[1], 3), 0.0, 0.0
    # The C-terminal oxygen, for a chain of one residue (terminal group types).
    res.atoms.append(["OXT", -0.55, 1.4, None, None, 0, 0])
    # Classes and types.
    for a in res.atoms:
        atom = a[0]
        a[3] = "b" if atom in BACKBONE_AA else "s"
        if atom.startswith("H"):
            parent_atom = res.neighbours(atom)[0]
            arom = parent in AROMATIC and parent_atom in AROMATIC[parent]
            a[4], a[5] = hydrogen_types(parent_atom, parent, name, arom)
        else:
            a[4], a[6] = heavy_types(name, parent, atom)
    return res


def place_oh(xyz, ox, parent_c):
    """The acid hydrogen on ox, syn to the carbonyl oxygen (O=C-O-H 0 degrees),
    the carboxylic acid's preferred form."""
    other = [n for n in xyz if n.startswith("O") and n != ox and n[1:2] == ox[1:2]]
    return build(xyz[ox], xyz[parent_c], xyz[other[0]], 1.0, 108.5, 0.0)


# ---------------------------------------------------------------------------
# Geometry


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def scale(s, a):
    return tuple(s * x for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    m = math.sqrt(dot(a, a))
    return scale(1.0 / m, a)


def build(c, b, a, bond, angle, torsion):
    """Point d with |cd| = bond, angle b-c-d and dihedral a-b-c-d in degrees."""
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    th, ph = math.radians(angle), math.radians(torsion)
    d2 = (-bond * math.cos(th), bond * math.sin(th) * math.cos(ph), bond * math.sin(th) * math.sin(ph))
    return add(c, add(scale(d2[0], bc), add(scale(d2[1], m), scale(d2[2], n))))


def local(h, x, x1, x2):
    """h in the frame that puts x at the origin, x1 on -z and x2 at y = 0, x > 0."""
    ez = unit(sub(x, x1))
    v = sub(x2, x)
    ex = unit(sub(v, scale(dot(v, ez), ez)))
    ey = cross(ez, ex)
    d = sub(h, x)
    return (dot(d, ex), dot(d, ey), dot(d, ez))


# ---------------------------------------------------------------------------
# Hydrogen templates


def xh_length(parent_atom, aromatic):
    el = parent_atom[0]
    if el == "C":
        return XH_LENGTH["Car"] if aromatic else XH_LENGTH["C"]
    return XH_LENGTH[el]


# Sugar methine hydrogens: the reference pair that follows the ring's pucker
# best (checked against the bisector of the three bonds over an NMR DNA
# ensemble, 1LCD: within 10 degrees).
SUGAR_REFERENCES = {"H1*": ("C2*", "O4*"), "H3*": ("C2*", "O3*"), "H4*": ("O4*", "C3*")}


def references(res, h):
    """X, X1, X2 for hydrogen h: its parent, a heavy neighbour of the parent and
    a third atom fixing the turn about X-X1 (another neighbour of X, else one of
    X1)."""
    x = res.neighbours(h)[0]
    if h in SUGAR_REFERENCES:
        return (x,) + SUGAR_REFERENCES[h]
    heavy = [n for n in res.neighbours(x) if not n.startswith("H") and n in res.xyz]
    order = ["CA", "C", "N", "CB", "CG", "CD", "C1*", "C2*", "C3*", "C4*", "C5*"]
    heavy.sort(key=lambda n: order.index(n) if n in order else len(order))
    x1 = heavy[0]
    if len(heavy) > 1:
        return x, x1, heavy[1]
    far = [n for n in res.neighbours(x1) if n != x and not n.startswith("H") and n in res.xyz]
    far.sort(key=lambda n: order.index(n) if n in order else len(order))
    return x, x1, far[0]


def template_row(resname, h, ext, x, x1, x2, hxyz, xyz, length):
    d = local(hxyz, xyz[x], xyz[x1], xyz[x2])
    u = unit(d)
    return (resname, h, ext, x, x1, x2, u, length)


def external_name(h):
    """The name written for a hydrogen: names of four characters start in
    column 13, shorter ones in column 14 (x marks the blank). Starred names
    ending in a digit are written the older way with the digit first (H5*1 as
    1H5*), which the reader turns back into the internal name."""
    if len(h) == 4 and "*" in h and h[3].isdigit():
        return h[3] + h[:3]
    return h if len(h) == 4 else "x" + h


# PDB entries name the amide hydrogen anti to the carbonyl oxygen HD21 (Asn)
# and HE21 (Gln); pdb2pqr's ideal coordinates give those names the other way.
PDB_AMIDE_NAMES = {"ASN": ("HD21", "HD22"), "GLN": ("HE21", "HE22")}


def residue_templates(res, parent_aromatic):
    rows = []
    swap = PDB_AMIDE_NAMES.get(res.name)
    if swap:
        a, b = swap
        res.xyz[a], res.xyz[b] = res.xyz[b], res.xyz[a]
    for a in res.atoms:
        h = a[0]
        if not h.startswith("H") or a[1] == 0.0 or a[3] == "w" or h not in res.xyz:
            continue
        if h == "H":
            continue  # the amide hydrogen, placed from the previous residue's C
        x, x1, x2 = references(res, h)
        arom = x in parent_aromatic
        rows.append(template_row(res.name, h, external_name(h), x, x1, x2, res.xyz[h], res.xyz,
                                 xh_length(x, arom)))
    return rows


def amide_row(resname):
    """The backbone H on N, in the C(-1)-N-CA plane on the bisector's far side."""
    n, ca = (0.0, 0.0, 0.0), (0.0, 0.0, -1.458)
    cp = build(n, ca, (1.0, 0.0, -2.0), 1.329, 121.7, 0.0)
    b = add(unit(sub(ca, n)), unit(sub(cp, n)))
    hpos = scale(-XH_LENGTH["N"], unit(b))
    u = unit(local(hpos, n, ca, cp))
    return (resname, "H", "xH", "N", "CA", "C", u, XH_LENGTH["N"])


def nterm_rows():
    """Three ammonium hydrogens on N, staggered about N-CA."""
    ca, n, c = (0.0, 0.0, 0.0), (0.0, 0.0, 1.458), (1.44, 0.0, -0.45)
    rows = []
    for i, tor in enumerate((60.0, 180.0, 300.0)):
        hpos = build(n, ca, c, XH_LENGTH["N"], 109.5, tor)
        u = unit(local(hpos, n, ca, c))
        rows.append(("NTER", "H%d" % (i + 1), "xH%d" % (i + 1), "N", "CA", "C", u, XH_LENGTH["N"]))
    return rows


def hydroxyl_row(resname, h, o, c, c2, xyz):
    """A hydroxyl hydrogen on o, C-O-H 108.5 degrees, anti to c2 about O-C."""
    hpos = build(xyz[o], xyz[c], xyz[c2], XH_LENGTH["O"], 108.5, 180.0)
    u = unit(local(hpos, xyz[o], xyz[c], xyz[c2]))
    return (resname, h, external_name(h), o, c, c2, u, XH_LENGTH["O"])


# ---------------------------------------------------------------------------
# Nucleic acids

# NA.xml name -> internal name (sugar-phosphate atoms; base atoms keep theirs).
NA_INTERNAL = {"O5'": "O5*", "C5'": "C5*", "H5'": "H5*1", "H5''": "H5*2", "C4'": "C4*",
               "H4'": "H4*", "O4'": "O4*", "C1'": "C1*", "H1'": "H1*", "C3'": "C3*",
               "H3'": "H3*", "C2'": "C2*", "H2'": "H2*1", "O2'": "O2*", "O3'": "O3*"}
# Version 3 names that the name table maps to internal names (all residues).
NA_V3 = [("OP1", "O1P"), ("OP2", "O2P"), ("OP3", "O3P"), ("O5'", "O5*"), ("C5'", "C5*"),
         ("H5'", "H5*1"), ("H5''", "H5*2"), ("C4'", "C4*"), ("H4'", "H4*"), ("O4'", "O4*"),
         ("C3'", "C3*"), ("H3'", "H3*"), ("C2'", "C2*"), ("H2'", "H2*1"), ("H2''", "H2*2"),
         ("O2'", "O2*"), ("HO2'", "HO*2"), ("C1'", "C1*"), ("H1'", "H1*"), ("O3'", "O3*"),
         ("HO3'", "HO*3"), ("HO5'", "HO*5"), ("H5T", "HO*5"), ("H3T", "HO*3")]
NA_BACKBONE = {"P", "O1P", "O2P", "O3P", "O5*", "C5*", "H5*1", "H5*2", "C4*", "H4*", "O4*",
               "C3*", "H3*", "O3*", "C2*", "H2*1", "H2*2", "O2*", "HO*2", "C1*", "H1*",
               "HO*5", "HO*3"}
# PARSE RNA residues; thymine is built from uracil.
NUCLEIC = {"A": "RA", "C": "RC", "G": "RG", "U": "RU", "T": "RU",
           "DA": "RA", "DC": "RC", "DG": "RG", "DT": "RU"}
NA_PARSE_NAME = {"H5*1": "H5'1", "H5*2": "H5'2", "H2*1": "H2'1", "HO*2": "HO'2"}
# Base ring atoms (aromatic carbons) and atoms holding H in each base.
NA_RING = {"N9", "C8", "N7", "C5", "C6", "N1", "C2", "N3", "C4"}
NA_ACCEPTOR_N = {"RA": {"N1", "N3", "N7"}, "RG": {"N3", "N7"}, "RC": {"N3"}, "RU": set()}
NA_NH = {"RA": set(), "RG": {"N1"}, "RC": set(), "RU": {"N3"}}
# Kekule structures of the bases and their carbonyls.
NA_DOUBLE = {"RA": [("N1", "C6"), ("C2", "N3"), ("C4", "C5"), ("C8", "N7")],
             "RG": [("C6", "O6"), ("C2", "N3"), ("C4", "C5"), ("C8", "N7")],
             "RC": [("C2", "O2"), ("N3", "C4"), ("C5", "C6")],
             "RU": [("C2", "O2"), ("C4", "O4"), ("C5", "C6")]}


def na_internal(xml_name, atoms_bonds):
    if xml_name == "H2''":
        # NA.xml names the 2'-hydroxyl hydrogen of RNA H2'' and the second
        # 2'-hydrogen of DNA H2'': the bond tells them apart.
        return "HO*2" if "O2'" in atoms_bonds else "H2*2"
    return NA_INTERNAL.get(xml_name, xml_name)


def nucleic_residue(name, parse_tab, na_xml):
    src_name = NUCLEIC[name]
    thymine = name in ("T", "DT")
    src = na_xml["DT" if thymine else src_name]
    ptab = parse_tab[src_name]
    res = Residue(name)
    for xml_name, (xyz, bonds) in src.items():
        atom = na_internal(xml_name, bonds)
        res.xyz[atom] = xyz
    for xml_name, (xyz, bonds) in src.items():
        a = na_internal(xml_name, bonds)
        for b_xml in bonds:
            b = na_internal(b_xml, src[b_xml][1])
            if (b, a) not in [(x, y) for x, y, _, _ in res.bonds]:
                kind = "b" if a in NA_BACKBONE and b in NA_BACKBONE else "s"
                double = (a, b) in NA_DOUBLE[src_name] or (b, a) in NA_DOUBLE[src_name]
                res.bonds.append((a, b, 2 if double else 1, kind))
    # DNA form: no 2'-hydroxyl; C2* takes its charge (-0.203) so that the
    # nucleotide stays at -1, and the second 2'-hydrogen is an aliphatic H
    # (charge and radius 0, as PARSE lists hydrogens on carbon).
    for atom in res.xyz:
        if atom in ("O2*", "HO*2"):
            continue
        if thymine and atom in ("C7", "H71", "H72", "H73"):
            continue
        pname = NA_PARSE_NAME.get(atom, atom.replace("*", "'"))
        if atom == "H2*2":
            q, r = 0.0, 0.0
        else:
            q, r = ptab[pname]
        if atom == "C2*":
            q = round(q + ptab["O2'"][0] + ptab["HO'2"][0], 3)
        res.atoms.append([atom, q, r, None, None, 0, 0])
    if "H2*2" not in res.xyz:
        res.atoms.append(["H2*2", 0.0, 0.0, None, None, 0, 0])
        res.bonds.append(("C2*", "H2*2", 1, "b"))
    if thymine:
        # Thymine from uracil: the C5 hydrogen becomes the methyl C7, which
        # takes its charge; the methyl hydrogens are aliphatic (0, radius 0).
        h5 = ptab["H5"]
        res.atoms = [a for a in res.atoms if a[0] != "H5"]
        res.atoms.append(["C7", h5[0], 2.0, None, None, 0, 0])
        for h in ("H71", "H72", "H73"):
            res.atoms.append([h, 0.0, 0.0, None, None, 0, 0])
    for extra in (("O5*", "HO*5", 1, "b"), ("O3*", "HO*3", 1, "b"), ("O2*", "HO*2", 1, "b"),
                  ("C2*", "O2*", 1, "b")):
        if extra[:2] not in [b[:2] for b in res.bonds] and extra[1::-1] not in [b[:2] for b in res.bonds]:
            res.bonds.append(extra)
    for a in res.atoms:
        a[3] = "b" if a[0] in NA_BACKBONE else "s"
        a[4], a[5], a[6] = nucleic_types(res, src_name, a[0])
    return res


def nucleic_types(res, base, atom):
    """OPLS code, donor, acceptor of one nucleic-acid atom."""
    if atom.startswith("H"):
        x = res.neighbours(atom)[0]
        o, d = hydrogen_types(x, base, res.name, x in NA_RING)
        return o, d, 0
    if atom == "P":
        return 25, 0, 0
    if atom in ("O1P", "O2P", "O3P"):
        return 26, 0, ACC_O2
    if atom in ("O5*", "O3*"):
        return 27, 0, ACC_O3
    if atom == "O4*":
        return 28, 0, ACC_O3
    if atom == "O2*":
        return 12, 0, ACC_O3
    if atom.startswith("O"):
        return 2, 0, ACC_O2
    if atom.startswith("N"):
        if atom in ("N6", "N4", "N2"):
            return 21, 0, 0
        if atom in NA_NH[base]:
            return 19, 0, 0
        return 20, 0, (ACC_N if atom in NA_ACCEPTOR_N[base] else 0)
    if atom in NA_RING or atom in ("C6", "C5", "C4", "C2"):
        return 7, 0, 0
    return 5, 0, 0


def rnap_entry(parse_tab):
    """Atoms whose RNA values replace the DNA ones in residues with an O2*."""
    p = parse_tab["RA"]
    rows = [["C2*", p["C2'"][0], p["C2'"][1], "b", 5, 0, 0],
            ["H2*1", p["H2'1"][0], p["H2'1"][1], "b", 6, 0, 0],
            ["O2*", p["O2'"][0], p["O2'"][1], "b", 12, 0, ACC_O3],
            ["HO*2", p["HO'2"][0], p["HO'2"][1], "b", 13, DONOR_O, 0]]
    return rows


def terminal_entries(parse_tab):
    bkp, bkm = parse_tab["BK+"], parse_tab["BK-"]
    nter = [["N", bkp["N"][0], bkp["N"][1], "b", 11, 0, 0],
            ["CA", bkp["CA"][0], bkp["CA"][1], "b", 5, 0, 0]]
    for i, h in enumerate(("HN1", "HN2", "HN3")):
        nter.append(["H%d" % (i + 1), bkp[h][0], bkp[h][1], "b", 4, DONOR_N, 0])
    nter.append(["HA", bkp["HA"][0], bkp["HA"][1], "b", 6, 0, 0])
    cter = [["C", bkm["C"][0], bkm["C"][1], "b", 9, 0, 0],
            ["O", bkm["O1"][0], bkm["O1"][1], "b", 10, 0, ACC_O2],
            ["OXT", bkm["O2"][0], bkm["O2"][1], "b", 10, 0, ACC_O2]]
    ra5, ra3 = parse_tab["RA5"], parse_tab["RA3"]
    ter5 = [["O5*", ra5["O5'"][0], ra5["O5'"][1], "b", 12, 0, ACC_O3],
            ["HO*5", ra5["H5T"][0], ra5["H5T"][1], "b", 13, DONOR_O, 0]]
    ter3 = [["O3*", ra3["O3'"][0], ra3["O3'"][1], "b", 12, 0, ACC_O3],
            ["HO*3", ra3["H3T"][0], ra3["H3T"][1], "b", 13, DONOR_O, 0]]
    return nter, cter, ter5, ter3


# ---------------------------------------------------------------------------
# Elements, ions, water, caps

# Element rows: internal symbol, van der Waals radius (Bondi 1964; Mantina et
# al. 2009 for Ca, K, Na radii absent from Bondi; 2.0 for the transition
# metals neither lists), OPLS code of the neutral or ionic form.
ELEMENTS = [("H", 1.20, 6), ("C", 1.70, 5), ("N", 1.55, 3), ("O", 1.52, 12), ("F", 1.47, -1),
            ("P", 1.80, 25), ("S", 1.80, 17), ("Cl", 1.75, 32), ("Br", 1.85, -1),
            ("I", 1.98, -1), ("Se", 1.90, -1), ("Na", 2.27, 30), ("K", 2.75, 31),
            ("Mg", 1.73, 33), ("Ca", 2.31, 34), ("Zn", 1.39, -1), ("Cu", 1.40, -1),
            ("Ni", 1.63, -1), ("Fe", 2.00, -1), ("Mn", 2.00, -1), ("Co", 2.00, -1),
            ("Cd", 1.58, -1), ("Hg", 1.55, -1)]
# Ion residues: residue name, element, formal charge.
IONS = [("NA", "Na", 1), ("K", "K", 1), ("CL", "Cl", -1), ("BR", "Br", -1), ("IOD", "I", -1),
        ("MG", "Mg", 2), ("CA", "Ca", 2), ("ZN", "Zn", 2), ("MN", "Mn", 2), ("FE2", "Fe", 2),
        ("FE", "Fe", 3), ("CU", "Cu", 2), ("CO", "Co", 2), ("NI", "Ni", 2), ("CD", "Cd", 2),
        ("HG", "Hg", 2)]
WATERS = ["HOH", "WAT", "H2O", "DOD", "TIP3", "SOL"]


def element_entry():
    return [[s, 0.0, r, "h", o, 0, 0] for s, r, o in ELEMENTS]


def water_entry(name, parse_tab):
    w = parse_tab["H2O"]
    return [["O", w["OH"][0], w["OH"][1], "w", 23, 0, ACC_O3],
            ["H1", w["HH1"][0], w["HH1"][1], "w", 24, DONOR_O, 0],
            ["H2", w["HH2"][0], w["HH2"][1], "w", 24, DONOR_O, 0]]


def cap_entries(parse_tab):
    ace, nme = parse_tab["ACE"], parse_tab["N-M"]
    a = [["CH3", ace["CA"][0], ace["CA"][1], "b", 5, 0, 0],
         ["C", ace["C"][0], ace["C"][1], "b", 1, 0, 0],
         ["O", ace["O"][0], ace["O"][1], "b", 2, 0, ACC_O2]]
    n = [["N", nme["N"][0], nme["N"][1], "b", 3, 0, 0],
         ["H", nme["HN1"][0], nme["HN1"][1], "b", 4, DONOR_N, 0],
         ["CH3", nme["CA"][0], nme["CA"][1], "b", 5, 0, 0]]
    return a, n


def unknown_entry(parse_tab):
    """Generic amino-acid atoms for residues the tables do not know (PARSE
    backbone, aliphatic side-chain carbons)."""
    p = parse_tab["ALA"]
    rows = [["N", p["N"][0], p["N"][1], "b", 3, 0, 0], ["H", p["HN"][0], p["HN"][1], "b", 4, DONOR_N, 0],
            ["CA", p["CA"][0], p["CA"][1], "b", 5, 0, 0], ["C", p["C"][0], p["C"][1], "b", 1, 0, 0],
            ["O", p["O"][0], p["O"][1], "b", 2, 0, ACC_O2], ["OXT", -0.55, 1.4, "b", 10, 0, ACC_O2]]
    for c in ("CB", "CG", "CD", "CE"):
        rows.append([c, 0.0, 2.0, "s", 5, 0, 0])
    return rows


# ---------------------------------------------------------------------------
# Writing


def header(f, title, lines):
    f.write("# %s\n#\n" % title)
    for line in lines:
        f.write(("# " + line).rstrip() + "\n")
    f.write("#\n")


SOURCE = [
    "Charges and radii: PARSE (Sitkoff, Sharp and Honig, J. Phys. Chem. 98,",
    "1978-1988, 1994); RNA: PARSE (Tang, Alexov, Pyle and Honig, J. Mol. Biol.",
    "366, 1475-1496, 2007); transcribed from PARSE.DAT of pdb2pqr (BSD-3-Clause)",
    "by tools/make_chem_tables.py.",
]


def fmt_q(q):
    q = 0.0 if abs(q) < 5e-7 else q
    return "%.3f" % q


def write_atom_types(path, entries):
    with open(path, "w") as f:
        header(f, "atom_types.dat: radius, charge and types of each residue's atoms", SOURCE + [
            "",
            "Hydrogens on carbon carry charge 0 and radius 0 as in PARSE (united",
            "atoms), except the aromatic ones PARSE charges; a hydrogen with a charge",
            "is a polar hydrogen, added when a structure lacks it. DNA residues",
            "are the RNA ones without the 2'-hydroxyl: C2* takes its charge, so every",
            "nucleotide stays at -1; RNAP holds the RNA values of the 2' atoms.",
            "Thymine is uracil whose C5 hydrogen became the methyl C7 (same charge).",
            "CYS keeps its thiol hydrogen implicit (charge on SG, so not added):",
            "most cysteines pair in disulphides, which have none.",
            "NTER and CTER are PARSE's charged terminal groups (BK+, BK-); 5TER and",
            "3TER its nucleic-acid ends (RA5, RA3). Ions: formal charge and the",
            "element radius; elm: neutral elements, radii from Bondi (J. Phys.",
            "Chem. 68, 441, 1964), Mantina et al. (J. Phys. Chem. A 113, 5806,",
            "2009) for Na, K, Ca, and 2.0 for metals neither lists.",
            "",
            "Columns: residue, atom, radius (A), charge (e), class (b backbone,",
            "s side chain, w water, h hetero), OPLS code (opls_data.dat; -1 none),",
            "H-bond donor type (on polar H), acceptor type (hbond_data.dat).",
        ])
        for res, atoms in entries:
            for name, q, r, cls, opls, donor, acc in atoms:
                f.write("%-5s %-5s %5.2f %7s  %s %3d %2d %2d\n" %
                        (res, name, r, fmt_q(q), cls, opls, donor, acc))


def write_atom_names(path, rows):
    with open(path, "w") as f:
        header(f, "atom_names.dat: internal atom names for names found in files", [
            "Columns: residue, external name (as in the file, leading blank",
            "dropped), internal name. Residue elm maps element symbols written in",
            "upper case to the internal symbol. Nucleic acids: the primed names",
            "of PDB format version 3 (and AMBER's H5T, H3T) map to the starred",
            "names used inside Vok; X-PLOR/CHARMM names (HN, OT1, OT2) and",
            "GROMOS ones (ILE CD, water OW, HW1, HW2, CHARMM water OH2) map to",
            "PDB names.",
        ])
        for r in rows:
            f.write("%-5s %-5s %s\n" % r)


def write_residue_types(path, rows):
    with open(path, "w") as f:
        header(f, "residue_types.dat: residue kinds and one-letter codes", [
            "Columns: kind (AA amino acid, DNA, RNA), residue name, one-letter code.",
            "IUPAC-IUB one-letter codes; HID, HIE, HIP (histidine forms), CYX",
            "(cystine), ASH, GLH, LYN (neutral forms) and MSE (selenomethionine)",
            "take their parent's code. UNK lines are skipped by the reader.",
        ])
        for r in rows:
            f.write("%-3s %-4s %s\n" % r)


def write_bonds(path, entries):
    with open(path, "w") as f:
        header(f, "atom_bonds.dat: bonds inside each residue", [
            "From the residue topologies of pdb2pqr (AA.xml, NA.xml, BSD-3-Clause),",
            "in internal atom names, with the terminal and hydroxyl hydrogens Vok",
            "adds. Columns: residue, atom, atom, order (1 single, 2 double; Kekule",
            "structures for aromatic rings), kind (b backbone, s side chain).",
        ])
        for res, bonds in entries:
            for a, b, order, kind in bonds:
                f.write("%-5s %-5s %-5s %d %s\n" % (res, a, b, order, kind))


def write_templates(path, rows):
    with open(path, "w") as f:
        header(f, "atom_templates.dat: where Vok puts missing hydrogens", [
            "Columns: residue, hydrogen, name written for it (x stands for a",
            "leading blank), X (its heavy atom), X1, X2, direction x y z, length.",
            "The direction is a unit vector in the frame that puts X at the origin,",
            "X1 on the -z axis and X2 in the x-z plane with x > 0.",
            "Directions from the ideal residue coordinates of pdb2pqr (AA.xml,",
            "NA.xml, BSD-3-Clause), with the Asn and Gln amide hydrogens named as",
            "in PDB entries (HD21, HE21 anti to OD1, OE1). The backbone H lies in",
            "the C(-1)-N-CA plane, on the far side of the bisector (X2 is the C of",
            "the previous residue); the three N-terminal hydrogens are staggered",
            "about N-CA at 109.5 degrees; terminal and 2' hydroxyl hydrogens sit at",
            "C-O-H 108.5 degrees, anti. Standard bond lengths (Engh and Huber, Acta",
            "Cryst. A47, 392, 1991; Allen et al., J. Chem. Soc. Perkin Trans. 2,",
            "S1, 1987): N-H 1.01, O-H 0.96,",
            "S-H 1.34, aromatic C-H 1.08, aliphatic C-H 1.09 A.",
        ])
        for r in rows:
            res, h, ext, x, x1, x2, u, length = r
            f.write("%-5s %-5s %-5s %-5s %-5s %-5s %7.4f %7.4f %7.4f %5.3f\n" %
                    (res, h, ext, x, x1, x2, u[0], u[1], u[2], length))


def write_opls(path):
    with open(path, "w") as f:
        header(f, "opls_data.dat: Lennard-Jones parameters by OPLS code", [
            "OPLS-AA: Jorgensen, Maxwell and Tirado-Rives, J. Am. Chem. Soc. 118,",
            "11225-11236 (1996); water TIP3P (Jorgensen et al., J. Chem. Phys. 79,",
            "926, 1983); ions as distributed with OPLS-AA (Aqvist, J. Phys. Chem.",
            "94, 8021, 1990). Carbons keep their all-atom parameters although",
            "Vok leaves most of their hydrogens implicit.",
            "Columns: code (0..99, as used in atom_types.dat), sigma (A),",
            "epsilon (kcal/mol); the comment names the OPLS-AA type.",
        ])
        for code in sorted(OPLS):
            t, desc, s, e = OPLS[code]
            f.write("%3d %8.5f %9.7f   # %s %s\n" % (code, s, e, t, desc))


def write_hbond(path):
    with open(path, "w") as f:
        header(f, "hbond_data.dat: 12-10 hydrogen-bond coefficients", [
            "E(r) = C / r^12 - D / r^10 between a polar hydrogen (donor type) and",
            "an acceptor atom (acceptor type), r in A. From the AutoDock 4",
            "hydrogen-bond parameters (Huey, Morris, Olson and Goodsell,",
            "J. Comput. Chem. 28, 1145-1152, 2007): the well of depth eps at",
            "H...A distance Req gives C = 5 eps Req^12, D = 6 eps Req^10.",
            "Donor types: 1 H on N, 2 H on O, 3 H on S. Acceptor types:",
            "1 sp2 O (OA), 2 sp3 O (OA), 3 aromatic N (NA), 4 S (SA).",
            "Columns: donor, acceptor, C (kcal/mol A^12), D (kcal/mol A^10).",
        ])
        for d in sorted(HBOND_DONOR):
            for a in sorted(HBOND_ACCEPTOR):
                ad, desc, req, eps = HBOND_ACCEPTOR[a]
                c = 5.0 * eps * req ** 12
                dd = 6.0 * eps * req ** 10
                f.write("%d %d %12.3f %12.3f   # %s...%s\n" % (d, a, c, dd, HBOND_DONOR[d], ad))


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_chem_tables.py PDB2PQR_DAT_DIRECTORY")
    dat = sys.argv[1]
    parse_tab = read_parse(dat)
    aa_xml, na_xml = read_xml(dat, "AA.xml"), read_xml(dat, "NA.xml")

    proteins = [protein_residue(n, parse_tab, aa_xml) for n in PROTEIN]
    nucleics = [nucleic_residue(n, parse_tab, na_xml) for n in NUCLEIC]
    nter, cter, ter5, ter3 = terminal_entries(parse_tab)
    ace, nme = cap_entries(parse_tab)

    entries = [(r.name, r.atoms) for r in proteins]
    entries += [("NTER", nter), ("CTER", cter), ("ACE", ace), ("NME", nme)]
    entries += [(r.name, r.atoms) for r in nucleics]
    entries += [("RNAP", rnap_entry(parse_tab)), ("5TER", ter5), ("3TER", ter3)]
    entries += [(w, water_entry(w, parse_tab)) for w in WATERS]
    radius = {s: r for s, r, _ in ELEMENTS}
    opls = {s: o for s, _, o in ELEMENTS}
    entries += [(res, [[el, float(q), radius[el], "h", opls[el], 0, 0]]) for res, el, q in IONS]
    entries += [("elm", element_entry()), ("UNK", unknown_entry(parse_tab))]
    write_atom_types(os.path.join(DATA, "atom_types.dat"), entries)

    names = [("elm", s.upper(), s) for s, _, _ in ELEMENTS if len(s) == 2]
    for r in proteins:
        names += [(r.name, "HN", "H"), (r.name, "OT1", "O"), (r.name, "OT2", "OXT")]
        if r.name == "ILE":
            names.append(("ILE", "CD", "CD1"))
    for r in nucleics:
        names += [(r.name, ext, internal) for ext, internal in NA_V3]
        if r.name in ("T", "DT"):
            names.append((r.name, "C5M", "C7"))
    for w in WATERS:
        names += [(w, "OW", "O"), (w, "HW1", "H1"), (w, "HW2", "H2"), (w, "OH2", "O")]
    write_atom_names(os.path.join(DATA, "atom_names.dat"), names)

    rtypes = [("AA", r, ONE_LETTER[r]) for r in ONE_LETTER]
    for r in ("DA", "DC", "DG", "DT", "T"):
        rtypes.append(("DNA", r, r[-1]))
    for r in ("A", "C", "G", "U"):
        rtypes.append(("RNA", r, r))
    write_residue_types(os.path.join(DATA, "residue_types.dat"), rtypes)

    bonds = [(r.name, r.bonds) for r in proteins + nucleics]
    bonds += [(w, [("O", "H1", 1, "s"), ("O", "H2", 1, "s")]) for w in WATERS]
    bonds += [("ACE", [("CH3", "C", 1, "b"), ("C", "O", 2, "b")]),
              ("NME", [("N", "H", 1, "b"), ("N", "CH3", 1, "b")])]
    write_bonds(os.path.join(DATA, "atom_bonds.dat"), bonds)

    templates = []
    for r in proteins:
        parent = PROTEIN[r.name][1]
        if r.name != "PRO":
            templates.append(amide_row(r.name))
        templates += residue_templates(r, AROMATIC.get(parent, set()))
    templates += nterm_rows()
    # DNA sugars pucker C2'-endo, RNA ones C3'-endo: the DNA residues take
    # their sugar hydrogens from pdb2pqr's DNA (DT) coordinates.
    dna_sugar = {a: xyz for a, xyz in nucleic_residue("DT", parse_tab, na_xml).xyz.items()
                 if a in NA_BACKBONE}
    for r in nucleics:
        if r.name.startswith("D") or r.name == "T":
            r.xyz.update(dna_sugar)
        templates += residue_templates(r, NA_RING)
        xyz = dict(r.xyz)
        if "O2*" not in xyz:
            xyz.update(nucleic_residue("A", parse_tab, na_xml).xyz)
        templates.append(hydroxyl_row(r.name, "HO*2", "O2*", "C2*", "C1*", xyz))
    a = nucleic_residue("A", parse_tab, na_xml).xyz
    templates.append(hydroxyl_row("5TER", "HO*5", "O5*", "C5*", "C4*", a))
    templates.append(hydroxyl_row("3TER", "HO*3", "O3*", "C3*", "C4*", a))
    write_templates(os.path.join(DATA, "atom_templates.dat"), templates)

    write_opls(os.path.join(DATA, "opls_data.dat"))
    write_hbond(os.path.join(DATA, "hbond_data.dat"))


if __name__ == "__main__":
    main()
