#!/usr/bin/python3
"""Oracle for the docking score of whole poses, computed in real space.

For the bound 2SNI and 7CEI pairs (examples/), a native pose and a few decoy
poses are scored directly from the atoms, with no expansion:

Atoms. The heavy atoms of each *_b-matched.pdb file (altloc blank or A),
with radius and charge from data/atom_types.dat: the residue's own row,
NTER rows first for a chain's first amino acid and CTER rows for its last,
then the "elm" rows by the name's letters. Each molecule's frame is its own
coordinates less the centroid of those atoms (written to the fixture, so the
test places the molecule the same way). Hydrogens are left out; the test
switches off the polar hydrogens that reading a file adds.

Skins, on the lattice of 0.6 A cells centred on the frame origin:
  interior  every atom marks a ball of its radius r with the ball marker:
            samples 0.2 (ix, iy, iz) around the centre, each index from -s/2
            to s/2, s = trunc(5 (r + 0.2)), kept when strictly inside r;
            the cell holding a sample is marked;
  exterior  the Gaussian surface: every atom a Gaussian of volume
            4/3 pi (r + 1.4)^3 (softness 1), summed on a 0.5 A grid and
            cut at the one-atom level; the surface points are the level
            crossings on the grid edges between inside points and the
            outside region that reaches the box (cavities left out), each
            with the outward normal from the density's gradient; a ball of
            radius b = 0.7 A (half the probe) centred b inside each point is
            marked as above; a cell also in the interior is interior.
The surface is sampled at edge crossings, not at the centres of a
triangulation, so the exterior cells agree with any contouring of the same
density only to the layer's edge: the cell counts are written so the test
can show how close the two layers are.

Pose (angles in radians, R in A): a ligand point x goes to the receptor
frame as Rr^T (Rl x + R z), Rr = Rz(0) Ry(rbeta) Rz(rgamma),
Rl = Rz(alpha) Ry(beta) Rz(gamma). The native pose is the complex itself.
Decoys, all at the native separation (one translation serves every pose):
the native ligand turned about its centre, and the three best-scoring of
150 random faces of both molecules whose ligand lies more than 45 degrees
from its native direction.

Scores of a pose:
  shape     es (V(ext_r, int_l) + V(int_r, ext_l) - Q V(int_r, int_l)
            - P V(ext_r, ext_l)), es = -0.001 x 700, Q = 11, P = 0, with
            V(a, b) the volume (A^3) common to skin a of the receptor and
            skin b of the placed ligand, integrated on 4 x 4 x 4 points in
            each receptor cell;
  coulomb   2 x 6.0302926809374995 x 14.399765301595345 x the sum over
            charged receptor-ligand pairs of q_i q_j / r_ij (atoms less
            than 1 A from their frame's origin left out, as the charge
            expansion leaves them out).

Run once:
  /usr/bin/python3 tools/make_realspace_oracle.py > tests/docking/data/realspace_scores.txt
"""
import math
import os
import sys

import numpy as np
from scipy import ndimage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rotations import euler, ry, rz  # noqa: E402,F401

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
H = 0.6  # skin cell
SURF_H = 0.5  # Gaussian grid
PROBE = 1.4
B = PROBE / 2
ES = -0.001 * 700.0
Q = 11.0
P = 0.0
COULOMB = 2 * 6.0302926809374995 * 14.399765301595345
LAMBDA = 1.5514
SUB = 4  # overlap points per cell edge
PAIRS = ["2SNI", "7CEI"]
AMINO = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS",
         "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"}


# ---------------------------------------------------------------------------
# Atoms

def data_rows(name):
    with open(os.path.join(ROOT, "data", name)) as f:
        for line in f:
            if not line.startswith("#") and line.strip():
                yield line.split()


def atom_table():
    t = {}
    for w in data_rows("atom_types.dat"):
        t.setdefault((w[0], w[1]), (float(w[2]), float(w[3])))
    return t


def hydrogen_owners():
    """Each group's charged hydrogens and the heavy atom that carries each:
    {group: [(hydrogen, heavy atom)]}."""
    charged = {(k[0], k[1]) for k, v in atom_table().items() if k[1].startswith("H") and v[1] != 0.0}
    owners = {}
    for w in data_rows("atom_templates.dat"):
        if (w[0], w[1]) in charged:
            owners.setdefault(w[0], []).append((w[1], w[3]))
    return owners


def read_pdb(path):
    rows = []
    segment = 0
    with open(path) as f:
        for line in f:
            if line.startswith("TER"):
                segment += 1
            if not line.startswith(("ATOM", "HETATM")):
                continue
            name = line[12:16].strip()
            if line[16] not in " A" or name.startswith("H"):
                continue
            rows.append({"name": name, "res": line[17:20].strip(), "chain": (line[21], segment),
                         "num": line[22:27], "p": [float(line[30:38]), float(line[38:46]), float(line[46:54])]})
    return rows


def type_atoms(rows, table, owners):
    # First and last amino-acid residue of each chain; a TER record ends a
    # chain, so the residues on either side of it are terminal too.
    ends = {}
    for i, a in enumerate(rows):
        if a["res"] in AMINO:
            key = (a["chain"], a["num"])
            e = ends.setdefault(a["chain"], [key, key])
            e[1] = key
    out = []
    for a in rows:
        key = (a["chain"], a["num"])
        sources = []
        if a["res"] in AMINO:
            if key == ends[a["chain"]][0]:
                sources.append("NTER")
            elif key == ends[a["chain"]][1]:
                sources.append("CTER")
        sources += [a["res"], "elm"]
        letters = "".join(c for c in a["name"] if c.isalpha())
        found = None
        for s in sources:
            found = table.get((s, a["name"]))
            if found:
                break
        if not found:
            found = table.get(("elm", letters)) or table.get(("elm", letters[:1])) or (1.5, 0.0)
        out.append([a["p"], found[0], found[1], a["name"][0] in "NOS", key, a["name"]])
    # The charged hydrogens are united with their heavy atoms: a chain's first
    # amino acid takes the three terminal hydrogens in place of the amide one.
    index = {(o[4], o[5]): i for i, o in enumerate(out)}
    for key in dict.fromkeys(o[4] for o in out):
        res = next(a["res"] for a in rows if (a["chain"], a["num"]) == key)
        groups = [res]
        if res in AMINO and key == ends[key[0]][0]:
            groups = ["NTER", res]
        for g in groups:
            for hyd, heavy in owners.get(g, []):
                if g != "NTER" and key == ends.get(key[0], [None])[0] and hyd == "H":
                    continue
                i = index.get((key, heavy))
                if i is not None:
                    out[i][2] += table[(g, hyd)][1]
    p = np.array([o[0] for o in out])
    r = np.array([o[1] for o in out])
    q = np.array([o[2] for o in out])
    polar = np.array([o[3] for o in out])
    return p, r, q, polar


# ---------------------------------------------------------------------------
# Skins

def ball_offsets(r):
    half = int((r + 0.2) * 5.0) // 2
    i = np.arange(-half, half + 1)
    x, y, z = np.meshgrid(i, i, i, indexing="ij")
    d = 0.2 * np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)
    return d[(d * d).sum(axis=1) < r * r]


def mark(centres, radii, cells):
    """Adds the cell indices of every ball sample to the set `cells`."""
    for r in np.unique(radii):
        d = ball_offsets(r)
        c = centres[radii == r]
        pts = (c[:, None, :] + d[None, :, :]).reshape(-1, 3)
        k = np.floor(pts / H + 0.5).astype(np.int64)
        cells.update(map(tuple, np.unique(k, axis=0)))


def gaussian_density(p, radii):
    q = LAMBDA ** (-2.0 / 3.0)
    sfactor = 4.1887902047863905 / LAMBDA
    level = sfactor * math.exp(-math.pi * q)
    big = radii.max()
    lo = np.minimum(p.min(axis=0), 0.0) - SURF_H - 2 * big
    hi = np.maximum(p.max(axis=0), 0.0) + SURF_H + 2 * big
    n = np.ceil((hi - lo) / SURF_H).astype(int) + 1
    grid = np.zeros(n)
    for c, r in zip(p, radii):
        alpha = -math.pi * q / float(np.float32(r * r))
        g = np.floor((c - lo + SURF_H / 2) / SURF_H).astype(int)
        reach = int((1.5 * r + SURF_H) / SURF_H)
        a = np.maximum(g - reach, 0)
        b = np.minimum(g + reach + 1, n)
        axes = [lo[k] + SURF_H * np.arange(a[k], b[k]) - c[k] for k in range(3)]
        d2 = axes[0][:, None, None] ** 2 + axes[1][None, :, None] ** 2 + axes[2][None, None, :] ** 2
        grid[a[0]:b[0], a[1]:b[1], a[2]:b[2]] += sfactor * np.exp(alpha * d2)
    return grid, lo, level


def surface_points(grid, lo, level):
    """Level crossings on grid edges between the inside and the outside that
    reaches the box, with outward unit normals."""
    inside = grid >= level
    labels, _ = ndimage.label(~inside)
    border = set(np.unique(np.concatenate([labels[0].ravel(), labels[-1].ravel(), labels[:, 0].ravel(),
                                           labels[:, -1].ravel(), labels[:, :, 0].ravel(),
                                           labels[:, :, -1].ravel()]))) - {0}
    outside = np.isin(labels, list(border))
    grad = np.stack(np.gradient(grid, SURF_H), axis=-1)
    pts, normals = [], []
    for axis in range(3):
        s0 = [slice(None)] * 3
        s1 = [slice(None)] * 3
        s0[axis] = slice(0, -1)
        s1[axis] = slice(1, None)
        s0, s1 = tuple(s0), tuple(s1)
        cross = (inside[s0] & outside[s1]) | (outside[s0] & inside[s1])
        idx = np.argwhere(cross)
        v0 = grid[s0][cross]
        v1 = grid[s1][cross]
        t = (level - v0) / (v1 - v0)
        step = np.zeros(3)
        step[axis] = 1.0
        pts.append(lo + SURF_H * (idx + t[:, None] * step))
        g0 = grad[s0][cross]
        g1 = grad[s1][cross]
        normals.append(g0 + t[:, None] * (g1 - g0))
    pts = np.concatenate(pts)
    g = np.concatenate(normals)
    u = -g / np.linalg.norm(g, axis=1)[:, None]
    return pts, u


def skins(p, radii, polar):
    interior = set()
    mark(p, radii.astype(np.float32).astype(float), interior)
    grid, lo, level = gaussian_density(p, radii + PROBE)
    c, u = surface_points(grid, lo, level)
    exterior = set()
    mark(c - B * u, np.full(len(c), B), exterior)
    exterior -= interior
    return exterior, interior


# ---------------------------------------------------------------------------
# Poses



def zyz(m):
    """Angles (a, b, g) with euler(a, b, g) = m."""
    b = math.acos(max(-1.0, min(1.0, m[2, 2])))
    if abs(math.sin(b)) < 1e-9:
        return math.atan2(m[1, 0], m[0, 0]), b, 0.0
    return math.atan2(m[1, 2], m[0, 2]), b, math.atan2(m[2, 1], -m[2, 0])


class Skin:
    """A molecule's two cell sets as a flag box (1 exterior, 2 interior)."""

    def __init__(self, exterior, interior):
        e = np.array(sorted(exterior))
        i = np.array(sorted(interior))
        self.n_ext, self.n_int = len(e), len(i)
        allc = np.concatenate([e, i])
        self.lo = allc.min(axis=0) - 1
        size = allc.max(axis=0) - self.lo + 2
        self.box = np.zeros(size, dtype=np.uint8)
        self.box[tuple((e - self.lo).T)] = 1
        self.box[tuple((i - self.lo).T)] = 2
        self.cells = {1: e, 2: i}

    def flags(self, x):
        k = np.floor(x / H + 0.5).astype(np.int64) - self.lo
        ok = np.all((k >= 0) & (k < np.array(self.box.shape)), axis=1)
        out = np.zeros(len(x), dtype=np.uint8)
        out[ok] = self.box[tuple(k[ok].T)]
        return out


def sub_points(cells, sub):
    f = (np.arange(sub) + 0.5) / sub - 0.5
    x, y, z = np.meshgrid(f, f, f, indexing="ij")
    d = H * np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)
    return (H * cells[:, None, :] + d[None, :, :]).reshape(-1, 3)


def volumes(rec, lig, pose, sub=SUB):
    """V[(receptor flag, ligand flag)] in A^3 for the pose."""
    a, b, g, rb, rg, R = pose
    Rr = euler(0.0, rb, rg)
    Rl = euler(a, b, g)
    v = {}
    w = (H / sub) ** 3
    for rf in (1, 2):
        y = sub_points(rec.cells[rf], sub)
        x = (y @ Rr.T - np.array([0, 0, R])) @ Rl  # Rl^T (Rr y - R z)
        lf = lig.flags(x)
        for f in (1, 2):
            v[(rf, f)] = w * np.count_nonzero(lf == f)
    return v


def shape_score(v):
    return ES * (v[(1, 2)] + v[(2, 1)] - Q * v[(2, 2)] - P * v[(1, 1)])


def coulomb(rec_atoms, lig_atoms, pose):
    a, b, g, rb, rg, R = pose
    Rr = euler(0.0, rb, rg)
    Rl = euler(a, b, g)
    pr, qr = rec_atoms
    pl, ql = lig_atoms
    xl = (pl @ Rl.T + np.array([0, 0, R])) @ Rr  # Rr^T (Rl x + R z)
    d = np.linalg.norm(pr[:, None, :] - xl[None, :, :], axis=2)
    return COULOMB * float(np.sum(qr[:, None] * ql[None, :] / d))


def charged(p, q):
    keep = (q != 0.0) & (np.linalg.norm(p, axis=1) >= 1.0)
    return p[keep], q[keep]


def best_faces(rec, lig, R, native_dir, rng, tries=150, keep=3):
    """The `keep` lowest-scoring of `tries` random poses at separation R whose
    ligand sits more than 45 degrees from the native direction."""
    found = []
    for _ in range(tries):
        rb, rg = math.acos(rng.uniform(-1, 1)), rng.uniform(-math.pi, math.pi)
        a, b, g = rng.uniform(-math.pi, math.pi), math.acos(rng.uniform(-1, 1)), rng.uniform(-math.pi, math.pi)
        where = euler(0.0, rb, rg).T @ np.array([0.0, 0.0, 1.0])
        if where @ native_dir > math.cos(math.radians(45.0)):
            continue
        pose = (a, b, g, rb, rg, R)
        found.append((shape_score(volumes(rec, lig, pose, sub=2)), pose))
    found.sort(key=lambda f: f[0])
    return [f[1] for f in found[:keep]]


def main():
    table = atom_table()
    owners = hydrogen_owners()
    rng = np.random.default_rng(22)
    print("# Real-space shape and Coulomb scores of the bound 2SNI and 7CEI poses")
    print("# generated by tools/make_realspace_oracle.py")
    print("# molecule: file atoms sum(q) sum(r) centre(x y z) exterior-cells interior-cells")
    print("# pose: name alpha beta gamma rbeta rgamma R V(ext,int) V(int,ext) V(int,int) V(ext,ext) shape coulomb")
    for pair in PAIRS:
        mols = []
        for side in ("r", "l"):
            name = "%s_%s_b-matched.pdb" % (pair, side)
            p, r, q, polar = type_atoms(read_pdb(os.path.join(ROOT, "examples", pair, name)), table, owners)
            c = p.mean(axis=0)
            ext, inn = skins(p - c, r, polar)
            mols.append((name, p - c, r, q, c, Skin(ext, inn)))
            print("molecule %s %d %.6f %.6f %.6f %.6f %.6f %d %d" % (name, len(p), q.sum(), r.sum(), c[0], c[1], c[2],
                                                                   len(ext), len(inn)))
            sys.stdout.flush()
        rec, lig = mols
        d = lig[4] - rec[4]
        R0 = float(np.linalg.norm(d))
        theta = math.acos(d[2] / R0)
        phi = math.atan2(d[1], d[0])
        E = euler(0.0, -theta, -phi)
        poses = [("native", (0.0, -theta, -phi, -theta, -phi, R0))]
        # The native turned about the ligand's centre, then random faces.
        turns = [(0.4, 0.0, 0.0), (0.0, 0.5, 0.0), (1.2, 0.9, -0.7)]
        for k, t in enumerate(turns):
            a, b, g = zyz(E @ euler(*t))
            poses.append(("turned%d" % (k + 1), (a, b, g, -theta, -phi, R0)))
        for k, pose in enumerate(best_faces(rec[5], lig[5], R0, d / R0, rng)):
            poses.append(("face%d" % (k + 1), pose))
        for name, pose in poses:
            v = volumes(rec[5], lig[5], pose)
            e = coulomb(charged(rec[1], rec[3]), charged(lig[1], lig[3]), pose)
            print("pose %s %s %.10f %.10f %.10f %.10f %.10f %.4f %.4f %.4f %.4f %.4f %.4f %.6f" %
                  (pair, name, *pose, v[(1, 2)], v[(2, 1)], v[(2, 2)], v[(1, 1)], shape_score(v), e))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
