#!/usr/bin/python3
"""Reference values for the reference-complex tests (tests/docking/test_complex.cpp).

Run once with Debian's python3 (numpy, scipy); writes tests/docking/data/complex_oracles.txt.
Structures are read straight from the PDB columns here, superpositions are
Kabsch fits through numpy's SVD and rotations come from scipy, so nothing
depends on Vok's own code.

    /usr/bin/python3 tools/make_complex_oracles.py

Sections of the output (one value set per line, '#' lines are comments):
  deviations CHAIN NUMBER NAME BB SC SCFIT
      per-residue RMS deviations of the unbound inhibitor (with its polar
      hydrogens, tests/docking/data/1PPE_l_u_polar_h.pdb) from the bound one
      (1PPE_l_b_polar_h.pdb): backbone, side chain, and side chain after the
      bound residue's backbone is fitted onto the unbound one's.
  receptor N RMS
      CA atoms that unbound trypsin (1PPE_r_u) shares with the complex
      (1PPE_target), and their RMS after the best superposition.
  rms A_R B_R G_R TX_R TY_R TZ_R A_L B_L G_L TX_L TY_L TZ_L R BETA_R GAMMA_R ALPHA BETA_L GAMMA_L N RMS
      the RMS between the complex's inhibitor CA atoms (1PPE_target chain B)
      and the unbound inhibitor's (1PPE_l_u) for one docking solution: the
      complex's atoms go through Lr (Euler angles then shift), the turn
      Rz(0) Ry(beta_r) Rz(gamma_r), a shift of -R along z, the inverse of the
      turn Rz(alpha) Ry(beta_l) Rz(gamma_l) and the inverse of Ll.
"""
import os
import numpy as np
from scipy.spatial.transform import Rotation

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
DATA = os.path.join(ROOT, "tests", "docking", "data")
EXAMPLES = os.path.join(ROOT, "examples", "1PPE")

AMINO = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
         "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"}
BACKBONE = {"N", "CA", "C", "O", "OXT", "H"}
# The N-terminal hydrogens are main chain on a chain's first residue only; a
# residue after a gap that still carries them is read as if they were unknown
# atoms, which belong to neither class.
TERMINAL_H = {"H1", "H2", "H3"}


def read_pdb(path):
    """Residues in file order: (chain, number, name) -> list of (atom, xyz)."""
    residues = {}
    for line in open(path):
        if not line.startswith(("ATOM", "HETATM")):
            continue
        key = (line[21], line[22:27].strip(), line[17:20].strip())
        xyz = np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])])
        residues.setdefault(key, []).append((line[12:16].strip(), xyz))
    return residues


def atom_class(name, first_residue):
    if name in BACKBONE or (first_residue and name in TERMINAL_H):
        return "b"
    if name in TERMINAL_H:
        return None
    return "s"


def kabsch(moving, fixed):
    """R, t with R proper, minimising sum |R m + t - f|^2."""
    cm, cf = moving.mean(axis=0), fixed.mean(axis=0)
    H = (moving - cm).T @ (fixed - cf)
    U, S, Vt = np.linalg.svd(H)
    d = np.sign(np.linalg.det(Vt.T @ U.T))
    R = Vt.T @ np.diag([1.0, 1.0, d]) @ U.T
    return R, cf - R @ cm


def rms(a, b):
    return float(np.sqrt(np.mean(np.sum((a - b) ** 2, axis=1)))) if len(a) else 0.0


def deviations():
    mol = read_pdb(os.path.join(DATA, "1PPE_l_u_polar_h.pdb"))
    cpx = read_pdb(os.path.join(DATA, "1PPE_l_b_polar_h.pdb"))
    by_number = {(k[0], k[1]): v for k, v in cpx.items()}
    firsts = {}
    for k in list(mol) + list(cpx):
        firsts.setdefault(k[0], k[1])
    rows = []
    for (chain, number, name), atoms in mol.items():
        partner = by_number.get((chain, number))
        if name == "GLY" or partner is None:
            continue
        pnames = {}
        for a, xyz in partner:
            pnames.setdefault(a, xyz)
        first = firsts[chain] == number
        pairs = {"b": [], "s": []}
        for a, xyz in atoms:
            cls = atom_class(a, first)
            if cls and a in pnames:
                pairs[cls].append((xyz, pnames[a]))
        m = {c: np.array([p[0] for p in v]).reshape(-1, 3) for c, v in pairs.items()}
        x = {c: np.array([p[1] for p in v]).reshape(-1, 3) for c, v in pairs.items()}
        scfit = 0.0
        if len(m["b"]) >= 3:
            R, t = kabsch(x["b"], m["b"])
            scfit = rms(m["s"], x["s"] @ R.T + t)
        rows.append("deviations %s %s %s %.12f %.12f %.12f"
                    % (chain, number, name, rms(m["b"], x["b"]), rms(m["s"], x["s"]), scfit))
    return rows


def ca_pairs(first_path, first_chain, second_path, second_chain):
    """CA positions of the second structure's amino acids and of the same
    numbered residues of the first."""
    a = {k[1]: v for k, v in read_pdb(first_path).items() if k[0] == first_chain}
    pa, pb = [], []
    for (chain, number, name), atoms in read_pdb(second_path).items():
        if chain != second_chain or name not in AMINO or number not in a:
            continue
        cb = dict(atoms).get("CA")
        ca = dict(a[number]).get("CA")
        if cb is not None and ca is not None:
            pa.append(ca)
            pb.append(cb)
    return np.array(pa), np.array(pb)


def receptor():
    fixed, moving = ca_pairs(os.path.join(EXAMPLES, "1PPE_r_u.pdb"), "A",
                             os.path.join(EXAMPLES, "1PPE_target.pdb"), "A")
    R, t = kabsch(moving, fixed)
    return ["receptor %d %.12f" % (len(fixed), rms(moving @ R.T + t, fixed))]


def euler(a, b, g):
    # scipy's upper-case ZYZ is the intrinsic sequence: Rz(a) Ry(b) Rz(g).
    return Rotation.from_euler("ZYZ", [a, b, g]).as_matrix()


def apply(R, t, pts):
    return pts @ R.T + t


def solution_rms():
    cpx, lig = ca_pairs(os.path.join(EXAMPLES, "1PPE_target.pdb"), "B",
                        os.path.join(EXAMPLES, "1PPE_l_u.pdb"), "B")
    cases = [
        # Lr (angles, shift), Ll (angles, shift), R, beta_r, gamma_r, alpha, beta_l, gamma_l
        ((0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), 0.0, 0, 0, 0, 0, 0),
        ((0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), 25.0, 0, 0, 0, 0, 0),
        ((0, 0, 0), (0, 0, 0), (0.4, 1.1, 2.0), (0, 0, 0), 0.0, 0, 0, 0, 0, 0),
        ((0.3, 0.7, 1.9), (3, -4, 5), (2.2, 0.5, 0.1), (-1, 2, 0.5), 31.5, 1.2, 0.3, 4.0, 2.5, 5.9),
        ((5.0, 2.9, 0.2), (0, 0, 12), (1.0, 1.0, 1.0), (7, 0, -3), 18.0, 0.2, 6.1, 0.9, 0.05, 3.3),
    ]
    rows = []
    for ar, tr, al, tl, R, br, gr, alpha, bl, gl in cases:
        p = apply(euler(*ar), np.array(tr, float), cpx)
        p = apply(euler(0, br, gr), np.zeros(3), p)
        p = p - np.array([0, 0, R])
        p = apply(euler(alpha, bl, gl).T, np.zeros(3), p)
        Rl = euler(*al)
        p = (p - np.array(tl, float)) @ Rl  # inverse of x -> Rl x + t
        vals = list(ar) + list(tr) + list(al) + list(tl) + [R, br, gr, alpha, bl, gl]
        rows.append("rms " + " ".join("%.17g" % v for v in vals) + " %d %.12f" % (len(cpx), rms(p, lig)))
    return rows


def main():
    rows = deviations() + receptor() + solution_rms()
    with open(os.path.join(DATA, "complex_oracles.txt"), "w") as f:
        f.write("# generated by tools/make_complex_oracles.py\n")
        for r in rows:
            f.write(r + "\n")


if __name__ == "__main__":
    main()
