#!/usr/bin/python3
"""Reference energies and bump counts of the soft molecular-mechanics refinement
(tests/docking/data):

- refine_opls.dat, refine_hbond.dat: small Lennard-Jones and 12-10 hydrogen-bond
  tables in the data-directory format (kcal/mol), with a small-sigma type
  (sigma < 1) and the donor and acceptor type 10;
- refine_fixture.txt: a receptor and a ligand of a few residues each, and a
  handful of docking orientations with the interaction energy and the number
  of main-chain bumps of each.

Everything is computed here from the model's definition, independently of
Vok's code:
- each Lennard-Jones type's soft curve is the least-squares fit, in the basis
  exp(-x^2/2) L_k^(1/2)(x^2), x = r / (sigma/2), k = 0..2 (scipy's generalised
  Laguerre polynomials, numpy's lstsq), through five anchors: the capped
  core -3 Q E_m at r = 0, the zero near sigma, the well (r_m, E_m) and the tail
  at 2 r_m and 4 r_m of LJ(r) = A/r^12 - B/r^6, A = 2 eps sigma^12,
  B = 2 eps sigma^6;
- each hydrogen-bond pair's curve is the same fit to E(r) = C/r^12 - D/r^10
  with width r_0/2, r_0 = sqrt(C/D);
- both curves are sampled at the midpoints of 0.1 A bins, and a pair at
  squared distance s reads bin trunc(10 sqrt(0.1 trunc(10 s) + 0.05));
- per pair: the two atoms' Lennard-Jones halves (a repulsive half counts four
  times, eight between two main-chain atoms, and silences the pair's
  Coulomb term), Coulomb 21.70869982635704 q_i q_j / max(s, 1) on both atoms,
  and an attractive hydrogen bond (below 5 A) on both atoms, each way round;
- atom energies summed per residue, the worst residue of each molecule
  forgiven when positive.
Positions follow the docking frame: Euler angles z-y-z, R = Rz(a) Ry(b) Rz(g);
the receptor seen from the ligand is R_lig^T (R_rec p - R12 z), the ligand seen
from the receptor R_rec^T (R_lig l + R12 z). Angles, R12, charges and the table
parameters are rounded to single precision as Vok stores them.

    /usr/bin/python3 tools/make_refine_oracle.py
"""
import math
import os
import sys

import numpy as np
from scipy.special import eval_genlaguerre

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rotations import euler, ry, rz  # noqa: E402,F401

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "docking", "data")
KCAL = 4.184
Q = 11.0
COULOMB = 21.70869982635704
f32 = lambda v: float(np.float32(v))

# code, sigma (A), epsilon (kcal/mol)
OPLS = [(1, 3.75, 0.105), (2, 2.96, 0.21), (3, 3.25, 0.17), (4, 0.0, 0.0), (5, 3.5, 0.066),
        (11, 3.25, 0.17), (12, 3.12, 0.17), (13, 0.0, 0.0), (21, 0.9, 0.05)]
# donor, acceptor, C (kcal/mol A^12), D (kcal/mol A^10)
HBOND = [(1, 1, 55332.873, 18393.199), (1, 2, 55332.873, 18393.199), (2, 1, 55332.873, 18393.199),
         (2, 10, 298023.224, 57220.459), (10, 1, 55332.873, 18393.199), (10, 10, 40000.0, 15000.0)]

# chain, residue number, residue, atom, x, y, z, charge, radius, opls, donor, acceptor,
# class, altloc, access
RECEPTOR = [
    ("A", "1", "ALA", "N", -1.5, 0.0, 1.0, -0.5, 1.65, 3, 0, 0, "b", " ", 1),
    ("A", "1", "ALA", "H", -1.5, 0.9, 1.4, 0.3, 1.0, 4, 1, 0, "b", " ", 1),
    ("A", "1", "ALA", "CA", 0.0, 0.0, 1.2, 0.1, 1.87, 5, 0, 0, "b", " ", 1),
    ("A", "1", "ALA", "CB", 0.5, -1.2, 1.9, 0.0, 1.87, 5, 0, 0, "s", " ", 1),
    ("A", "1", "ALA", "C", 0.6, 1.2, 1.8, 0.5, 1.76, 1, 0, 0, "b", " ", 1),
    ("A", "1", "ALA", "O", 0.2, 2.3, 1.5, -0.5, 1.4, 2, 0, 1, "s", " ", 1),
    ("A", "2", "SER", "OG", 2.0, 0.5, 2.4, -0.6, 1.4, 12, 0, 10, "s", " ", 1),
    ("A", "2", "SER", "HG", 2.6, 0.4, 3.1, 0.4, 1.0, 13, 2, 0, "s", " ", 1),
    ("A", "2", "SER", "CB", 1.5, -0.8, 2.8, 0.0, 1.87, 5, 0, 0, "s", "B", 1),
    ("A", "2", "SER", "CA", 2.5, 1.0, 0.5, 0.1, 1.87, 5, 0, 0, "b", " ", 0),
    ("B", "1", "LYS", "NZ", -2.0, -1.5, 2.5, 0.8, 1.65, 11, 10, 0, "s", " ", 1),
    ("B", "1", "LYS", "CE", -2.5, -2.5, 1.0, 0.1, 1.87, 150, 0, 0, "s", " ", 1),
    ("B", "2", "GLU", "OE1", 3.0, -2.0, 0.5, -0.8, 1.4, 2, 0, 10, "s", "A", 1),
    ("B", "3", "HOH", "O", 0.0, 0.0, 12.0, -0.8, 1.4, 2, 0, 1, "w", " ", 1),
]
LIGAND = [
    ("C", "1", "GLY", "N", 0.0, 0.5, -1.5, -0.5, 1.65, 3, 0, 0, "b", " ", 1),
    ("C", "1", "GLY", "H", 0.3, 1.3, -2.0, 0.3, 1.0, 4, 1, 0, "b", " ", 1),
    ("C", "1", "GLY", "CA", 0.0, -0.7, -2.3, 0.1, 1.87, 5, 0, 0, "b", " ", 1),
    ("C", "1", "GLY", "C", 1.2, -0.5, -3.1, 0.5, 1.76, 1, 0, 0, "b", " ", 1),
    ("C", "1", "GLY", "O", 1.5, 0.5, -3.7, -0.5, 1.4, 2, 0, 1, "b", " ", 1),
    ("C", "2", "THR", "OG1", -1.5, -1.0, -1.8, -0.6, 1.4, 12, 0, 1, "s", " ", 1),
    ("C", "2", "THR", "HG1", -2.0, -0.3, -1.2, 0.4, 1.0, 13, 10, 0, "s", " ", 1),
    ("C", "2", "THR", "CG2", -1.2, -2.3, -1.0, 0.0, 1.87, 21, 0, 0, "s", " ", 1),
]
# ligand alpha, beta, gamma, receptor beta, gamma (radians), R12 (A), Eshape
ORIENTATIONS = [
    (0.0, 0.0, 0.0, 0.0, 0.0, 1.0, -10.0),
    (0.3, 0.5, 1.0, 0.2, 2.0, 3.5, -20.0),
    (1.0, 2.5, 0.5, 1.2, 4.0, 2.0, -5.5),
    (0.0, 0.0, 0.0, 0.0, 0.0, 4.0, 0.0),
    (2.0, 1.0, 3.0, 0.7, 1.0, 8.0, 3.25),
    (0.0, 0.0, 0.0, 0.0, 0.0, 12.0, 1.0),
    (5.5, 0.1, 4.0, 3.0, 5.0, 6.0, -1.0),
]




def soft_fit(width, anchors, nbins):
    """Least-squares coefficients through the anchors, sampled at bin midpoints."""
    def basis(r):
        x2 = (r / width) ** 2
        return [math.exp(-0.5 * x2) * eval_genlaguerre(k, 0.5, x2) for k in range(3)]
    A = np.array([basis(r) for r, _ in anchors])
    b = np.array([v for _, v in anchors])
    c = np.linalg.lstsq(A, b, rcond=None)[0]
    return [float(np.dot(c, basis(0.1 * k + 0.05))) for k in range(nbins)]


def soft_lj():
    table = {}
    for code, sigma, eps in OPLS:
        sigma, eps = f32(sigma), f32(eps) * KCAL
        if sigma == 0.0 or eps == 0.0:
            continue
        A, B = 2 * eps * sigma ** 12, 2 * eps * sigma ** 6
        lj = lambda r: A / r ** 12 - B / r ** 6
        rm, em = (2 * A / B) ** (1 / 6), -B * B / (4 * A)
        r1 = 0.5 if sigma < 1 else sigma - 0.5
        anchors = [(0.0, -3 * Q * em), (r1, 0.0), (rm, em), (2 * rm, lj(2 * rm)), (4 * rm, lj(4 * rm))]
        table[code] = soft_fit(sigma / 2, anchors, 90)
    return table


def soft_hbond():
    table = {}
    for d, a, C, D in HBOND:
        C, D = f32(C) * KCAL, f32(D) * KCAL
        e = lambda r: C / r ** 12 - D / r ** 10
        r0, rm = math.sqrt(C / D), math.sqrt(12 * C / (10 * D))
        anchors = [(0.0, -3 * Q * e(rm)), (r0, 0.0), (rm, e(rm)), (2 * rm, e(2 * rm)), (4 * rm, e(4 * rm))]
        table[(d, a)] = soft_fit(r0 / 2, anchors, 50)
    return table


def selected(atoms):
    out = []
    for a in atoms:
        if a[14] and a[13] in " A":
            cls = "b" if a[3] in ("O", "CB", "O1P", "O2P") else a[12]
            out.append(dict(key=(a[0], a[1]), p=np.array(a[4:7]), q=f32(a[7]), r=a[8], t=a[9], d=a[10],
                            a=a[11], b=cls == "b"))
    return out


def residue_total(atoms, e):
    sums, last = [], None
    for at, v in zip(atoms, e):
        if at["key"] != last:
            sums.append(0.0)
            last = at["key"]
        sums[-1] += v
    k = int(np.argmax(sums))
    if sums[k] > 0:
        sums[k] = 0.0
    return sum(sums), max(sums)


def energy(rec, lig, P, L, lj, hb, note):
    er, el = [0.0] * len(rec), [0.0] * len(lig)
    for i, ri in enumerate(rec):
        for j, lj_ in enumerate(lig):
            d = P[i] - L[j]
            s = float(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
            idx = int(10.0 * s)
            if idx > 809:
                note["far"] += 1
                continue
            b = int(10.0 * math.sqrt(0.1 * idx + 0.05))
            coulomb = True
            if ri["r"] and lj_["r"] and ri["t"] in lj and lj_["t"] in lj:
                for at, ea, k in ((ri, er, i), (lj_, el, j)):
                    e = lj[at["t"]][b]
                    if e > 0:
                        e *= 8 if ri["b"] and lj_["b"] else 4
                        coulomb = False
                        note["clash8" if ri["b"] and lj_["b"] else "clash4"] += 1
                    ea[k] += e
            if coulomb and ri["q"] and lj_["q"]:
                e = COULOMB * ri["q"] * lj_["q"] / max(s, 1.0)
                er[i] += e
                el[j] += e
            if b < 50:
                for don, acc in ((ri, lj_), (lj_, ri)):
                    key = (don["d"], acc["a"])
                    if don["d"] and acc["a"] and key in hb and hb[key][b] < 0:
                        er[i] += hb[key][b]
                        el[j] += hb[key][b]
                        note["hbond%d" % max(key)] += 1
    tr, wr = residue_total(rec, er)
    tl, wl = residue_total(lig, el)
    note["forgiven" if max(wr, wl) > 0 else "negative worst"] += 1
    return tr + tl


def bumps(rec, lig, P, L):
    n = 0
    for i, ri in enumerate(rec):
        for j, lj_ in enumerate(lig):
            d = P[i] - L[j]
            if ri["b"] and lj_["b"] and float(d @ d) < 2.25:
                n += 1
    return n


def write_tables():
    with open(os.path.join(DATA, "refine_opls.dat"), "w") as f:
        f.write("# Lennard-Jones test table: code, sigma (A), epsilon (kcal/mol)\n")
        f.write("# made by tools/make_refine_oracle.py\n")
        for code, sigma, eps in OPLS:
            f.write("%3d %.5f %.7f\n" % (code, sigma, eps))
    with open(os.path.join(DATA, "refine_hbond.dat"), "w") as f:
        f.write("# 12-10 hydrogen-bond test table: donor, acceptor, C, D (kcal/mol)\n")
        f.write("# made by tools/make_refine_oracle.py\n")
        for d, a, C, D in HBOND:
            f.write("%d %d %.3f %.3f\n" % (d, a, C, D))


def main():
    os.makedirs(DATA, exist_ok=True)
    write_tables()
    lj, hb = soft_lj(), soft_hbond()
    rec, lig = selected(RECEPTOR), selected(LIGAND)
    from collections import Counter
    note = Counter()
    lines = ["# Soft molecular-mechanics fixture, made by tools/make_refine_oracle.py.",
             "# atom side chain resnum resname name x y z charge radius opls donor acceptor class altloc access",
             "# orient ligand_alpha ligand_beta ligand_gamma receptor_beta receptor_gamma R12 Eshape"
             " energy bumps"]
    for side, atoms in ((1, RECEPTOR), (2, LIGAND)):
        for a in atoms:
            lines.append("atom %d %s %s %s %s %.3f %.3f %.3f %.3f %.3f %d %d %d %s %s %d" %
                         ((side,) + a[:12] + (a[12], "_" if a[13] == " " else a[13], a[14])))
    for o in ORIENTATIONS:
        la, lb, lg, rb, rg, r12 = (f32(v) for v in o[:6])
        Rr, Rl = euler(0.0, rb, rg), euler(la, lb, lg)
        z = np.array([0.0, 0.0, r12])
        P = [Rl.T @ (Rr @ a["p"] - z) for a in rec]
        L = [a["p"] for a in lig]
        E = energy(rec, lig, P, L, lj, hb, note)
        Lr = [Rr.T @ (Rl @ a["p"] + z) for a in lig]
        Pr = [a["p"] for a in rec]
        nb = bumps(rec, lig, Pr, Lr)
        lines.append("orient %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.17g %d" % (o + (E, nb)))
    with open(os.path.join(DATA, "refine_fixture.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(dict(note))


if __name__ == "__main__":
    main()
