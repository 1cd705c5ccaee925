// Hydrogen bonds for display.
#include "vok_hbonds.h"

#include "vok_docking_frame.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_model.h"
#include "vok_pairs.h"
#include "vok_transform.h"
#include "vok_vm.h"

#include <cmath>

namespace {

// A donor hydrogen and its acceptor are at most 3.5 A apart; the angle X-H..A
// at the hydrogen is at least 180 - 75 degrees; a trigonal acceptor (codes 4
// and 5: carbonyl and carboxylate oxygens, ring nitrogens) takes the hydrogen
// only near the plane of its bonds, the plane normal within 30 degrees of
// perpendicular to A - H.
const double Cutoff = 3.5;
const double Cutoff2 = Cutoff * Cutoff;
const double MinAngle = (180.0 - 75.0) * M_PI / 180.0;
const double PlaneTolerance = 30.0 * M_PI / 180.0;

// One role of one atom: a donor (code < 0, the polar hydrogen) or an acceptor
// (code > 0). Everything the bond test needs of the atom's neighbours is read
// while the store is placed, so the pair loop touches no globals and the
// ligand's entries can be carried by a pose as a whole.
struct hb_entry {
  int atom, model, code;
  int heavy;         // donor: the one atom X the hydrogen is bonded to
  point3 x;          // donor: X's position
  int plane;         // acceptor: the plane test applies
  vector3 normal;    // acceptor: unit normal of the plane through A, B1, B2
};

// The entries of one molecule, with their positions apart so that the pair
// builders can take them as a point array.
struct hb_side {
  int n;
  hb_entry *e;
  point3 *pt;
};

struct hb_cache {
  int count;         // -1: not computed
  point3 *first, *second;
  int key1, key2;
};

hb_cache Hbonds[HBOND_N_SLOTS] = {
    {-1, nullptr, nullptr, -1, -1}, {-1, nullptr, nullptr, -1, -1}, {-1, nullptr, nullptr, -1, -1}};

bool polar_heavy(int atom) {
  const char *name = mol_atom_iname(atom);
  return name && (name[0] == 'N' || name[0] == 'O' || name[0] == 'S');
}

// Adds the donor entry of hydrogen i. A hydrogen that is not bonded to
// exactly one N, O or S atom can never pass the bond test, so it gets none.
void add_donor(hb_side &s, int i, int code) {
  const int *list = nullptr;
  if (mol_atom_atoms(i, &list) != 1 || !polar_heavy(list[0])) return;
  hb_entry &e = s.e[s.n];
  e = hb_entry{i, mol_atom_model(i), -code, list[0], mol_atom_pt(list[0]), 0, {0, 0, 0}};
  s.pt[s.n++] = mol_atom_pt(i);
}

void add_acceptor(hb_side &s, int i, int code) {
  const int *list = nullptr;
  int nb = mol_atom_atoms(i, &list);
  point3 a = mol_atom_pt(i);
  hb_entry &e = s.e[s.n];
  e = hb_entry{i, mol_atom_model(i), code, -1, a, 0, {0, 0, 0}};
  if ((code == 4 || code == 5) && nb > 1) {
    e.plane = 1;
    e.normal = n_ptptpt(a, mol_atom_pt(list[0]), mol_atom_pt(list[1]));
  }
  s.pt[s.n++] = a;
}

void free_side(hb_side &s) {
  vok_vm_free(s.e);
  vok_vm_free(s.pt);
  s = hb_side{};
}

// Which model's atoms a slot shows: its display model, or record 0 (the whole
// molecule) when it shows them all.
int current_model(const molecule_slot *slot) {
  int k = slot->display_model;
  return k > 0 && k <= slot->n_models ? k : 0;
}

// The entries of model k's atoms (first alternate location only, accessible
// atoms only), placed in the model's docking frame when `docking` is set,
// else after the user transform and vok_model_to_origin alone. False when
// memory runs out.
bool collect(hb_side &s, const molecule_slot *slot, int k, bool docking) {
  s = hb_side{};
  mol_select(slot->store);
  int first, last;
  vok_model_atoms(slot, k, &first, &last);
  if (first < 0 || last < first) return true;
  size_t room = 2 * (size_t)(last - first + 1);
  s.e = (hb_entry *)vok_vm_get(sizeof(hb_entry) * room);
  s.pt = (point3 *)vok_vm_get(sizeof(point3) * room);
  if (!s.e || !s.pt) {
    free_side(s);
    return false;
  }
  rigid_transform user = mol_get_transform();
  if (docking) {
    vok_docking_frame_set(slot, k);
  } else {
    rigid_transform origin;
    vok_model_to_origin(&origin, slot, k);
    mol_transform(tf_tftf(user, origin));
  }
  for (int i = first; i <= last; i++) {
    char alt = mol_atom_altatm(i);
    if ((alt != ' ' && alt != 'A') || !mol_atom_access(i)) continue;
    if (int d = mol_atom_pr(i)) add_donor(s, i, d);
    if (int a = mol_atom_lp(i)) add_acceptor(s, i, a);
  }
  mol_select(slot->store);
  mol_transform(user);
  return true;
}

// Carries a side's entries by a rigid pose: positions, X ends and normals.
void place(hb_side &s, rigid_transform pose) {
  for (int q = 0; q < s.n; q++) {
    s.pt[q] = pt_tfpt(pose, s.pt[q]);
    s.e[q].x = pt_tfpt(pose, s.e[q].x);
    s.e[q].normal = v_tfv(pose, s.e[q].normal);
  }
}

// Keeps only the entries inside box grown by the cut-off: the others are too
// far from everything the box holds to bond with it. Across an interface this
// leaves the two facing surfaces, so the cell grid spans the contact region
// instead of both molecules.
void keep_near(hb_side &s, bounding_box box) {
  box = {box.xmin - Cutoff, box.ymin - Cutoff, box.zmin - Cutoff,
         box.xmax + Cutoff, box.ymax + Cutoff, box.zmax + Cutoff};
  int n = 0;
  for (int q = 0; q < s.n; q++) {
    point3 p = s.pt[q];
    if (p.x < box.xmin || p.x > box.xmax || p.y < box.ymin || p.y > box.ymax || p.z < box.zmin ||
        p.z > box.zmax)
      continue;
    s.e[n] = s.e[q];
    s.pt[n++] = p;
  }
  s.n = n;
}

// The bond test for donor hydrogen h at hp and acceptor a at ap. Within one
// molecule the two must be different atoms and the acceptor must not be the
// hydrogen's own heavy atom; across molecules atom numbers do not compare.
bool is_hbond(const hb_entry &h, point3 hp, const hb_entry &a, point3 ap, bool same) {
  if (same && (h.atom == a.atom || h.heavy == a.atom)) return false;
  if (d2_ptpt(hp, ap) > Cutoff2) return false;
  if (a_ptptpt(h.x, hp, ap) < MinAngle) return false;
  return !a.plane || std::fabs(a_vv(a.normal, v_ptpt(hp, ap)) - 0.5 * M_PI) <= PlaneTolerance;
}

// Bonds found so far; room for one per candidate pair, since a pair gives at
// most one.
struct hb_out {
  int n;
  point3 *first, *second;
};

bool open_out(hb_out &o, int room) {
  o.n = 0;
  o.first = (point3 *)vok_vm_get(sizeof(point3) * (size_t)room);
  o.second = (point3 *)vok_vm_get(sizeof(point3) * (size_t)room);
  return o.first && o.second;
}

void record(hb_out &o, const hb_entry &h, point3 hp, point3 ap, int hmode) {
  o.first[o.n] = hmode ? hp : h.x;
  o.second[o.n++] = ap;
}

// Hands the bonds to the caller, shrunk to the count; none gives null arrays.
int close_out(hb_out &o, point3 **first, point3 **second) {
  if (o.n < 1) {
    vok_vm_free(o.first);
    vok_vm_free(o.second);
    o.first = o.second = nullptr;
  } else {
    o.first = (point3 *)vok_vm_mod(o.first, sizeof(point3) * (size_t)o.n);
    o.second = (point3 *)vok_vm_mod(o.second, sizeof(point3) * (size_t)o.n);
  }
  *first = o.first;
  *second = o.second;
  return o.n;
}

// Tests one candidate pair in whichever direction has a donor and an acceptor.
void try_pair(hb_out &o, const hb_side &p, int i, int pmode, const hb_side &q, int j, int qmode,
              bool same) {
  const hb_entry &a = p.e[i], &b = q.e[j];
  if (a.code < 0 && b.code > 0) {
    if (is_hbond(a, p.pt[i], b, q.pt[j], same)) record(o, a, p.pt[i], q.pt[j], pmode);
  } else if (b.code < 0 && a.code > 0) {
    if (is_hbond(b, q.pt[j], a, p.pt[i], same)) record(o, b, q.pt[j], p.pt[i], qmode);
  }
}

// Runs the pairs of p (first index) with q (second index) through the test.
int scan_pairs(const hb_side &p, int pmode, const hb_side &q, int qmode, bool same, int np,
               const uint32_t (*pairs)[2], point3 **first, point3 **second) {
  hb_out o{};
  if (!open_out(o, np)) {
    close_out(o, first, second);  // frees whichever block was had
    return -1;
  }
  for (int k = 0; k < np; k++) {
    int i = (int)pairs[k][0], j = (int)pairs[k][1];
    if (same && p.e[i].model != q.e[j].model) continue;
    try_pair(o, p, i, pmode, q, j, qmode, same);
  }
  return close_out(o, first, second);
}

int molecule_kind_key(const molecule_slot *slot) {
  return slot->model_kind == 1 ? slot->display_model : 0;
}

int hmode(const molecule_slot *slot) { return slot->style.display_hydrogen != 0; }

bool loaded(const molecule_slot *slot) { return slot && slot->loaded; }

// Where the ligand sits for a solution index, and which models take part.
bool complex_pose(const docking_results *results, const molecule_slot *receptor,
                  const molecule_slot *ligand, int solution, rigid_transform *pose, int *kr,
                  int *kl) {
  double d = d_ptpt(receptor->origin, ligand->origin);
  if (solution < 0) {
    *kr = current_model(receptor);
    *kl = current_model(ligand);
    *pose = tf_v({0.0, 0.0, d});
    return true;
  }
  if (!results || solution >= results->n_solutions) {
    vok_err("Hydrogen bonds: no docking solution %d (%d solutions).\n", solution + 1,
            results ? results->n_solutions : 0);
    return false;
  }
  const docking_solution *s = &results->solutions[solution];
  bool assemblies = receptor->model_kind == 2 && ligand->model_kind == 2;
  *kr = s->receptor_model;
  *kl = s->ligand_model;
  *pose = vok_solution_pose(s, assemblies ? s->r12 : d);
  return true;
}

void compute_slot(int c, const docking_results *results, const molecule_slot *receptor,
                  const molecule_slot *ligand, int solution) {
  hb_cache &h = Hbonds[c];
  int n = c == HBOND_COMPLEX ? vok_complex_hbonds(results, receptor, hmode(receptor), ligand,
                                                  hmode(ligand), solution, &h.first, &h.second)
                             : vok_molecule_hbonds(c == HBOND_RECEPTOR ? receptor : ligand,
                                                   hmode(c == HBOND_RECEPTOR ? receptor : ligand),
                                                   &h.first, &h.second);
  h.count = n < 0 ? -1 : n;
}

}  // namespace

void vok_create_hbonds(const docking_results *results, const molecule_slot *receptor,
                       const molecule_slot *ligand, const molecule_slot *complex, int solution) {
  const molecule_slot *shown[HBOND_N_SLOTS] = {receptor, ligand, complex};
  for (int c = 0; c < HBOND_N_SLOTS; c++) {
    if (!shown[c] || !shown[c]->style.display_hbonds) continue;
    bool ready = c == HBOND_COMPLEX ? loaded(receptor) && loaded(ligand) : loaded(shown[c]);
    int key1 = -1, key2 = -1;
    if (c == HBOND_COMPLEX && ready) {
      key1 = hmode(ligand) | (hmode(receptor) * 2);
      key2 = solution;
    } else if (c != HBOND_COMPLEX && ready) {
      key1 = hmode(shown[c]);
      key2 = molecule_kind_key(shown[c]);
    }
    hb_cache &h = Hbonds[c];
    if (h.key1 != key1 || h.key2 != key2) vok_delete_hbonds(c);
    h.key1 = key1;
    h.key2 = key2;
    if (ready && h.count == -1) compute_slot(c, results, receptor, ligand, solution);
  }
}

void vok_delete_hbonds(int slot) {
  for (int c = 0; c < HBOND_N_SLOTS; c++) {
    if (slot != -1 && slot != c) continue;
    hb_cache &h = Hbonds[c];
    vok_vm_free(h.first);
    vok_vm_free(h.second);
    h.first = h.second = nullptr;
    h.count = -1;
    h.key2 = -1;
  }
}

int vok_get_hbonds(int slot, const point3 **first, const point3 **second) {
  bool some = slot >= 0 && slot < HBOND_N_SLOTS && Hbonds[slot].count > 0;
  *first = some ? Hbonds[slot].first : nullptr;
  *second = some ? Hbonds[slot].second : nullptr;
  return some ? Hbonds[slot].count : 0;
}

int vok_num_hbonds(int slot) {
  return slot >= 0 && slot < HBOND_N_SLOTS ? Hbonds[slot].count : -1;
}

int vok_molecule_hbonds(const molecule_slot *slot, int hmode, point3 **first, point3 **second) {
  *first = *second = nullptr;
  if (!loaded(slot)) return 0;
  hb_side s;
  if (!collect(s, slot, current_model(slot), false)) return -1;
  uint32_t(*pairs)[2] = nullptr;
  int np = s.n < 2 ? 0 : vok_atom_pairs(s.n, s.pt, box_pts(s.n, s.pt), &pairs, Cutoff);
  int n = np > 0 ? scan_pairs(s, hmode, s, hmode, true, np, pairs, first, second) : np;
  vok_vm_free(pairs);
  free_side(s);
  return n;
}

int vok_complex_hbonds(const docking_results *results, const molecule_slot *receptor, int rmode,
                       const molecule_slot *ligand, int lmode, int solution, point3 **first,
                       point3 **second) {
  *first = *second = nullptr;
  if (!loaded(receptor) || !loaded(ligand)) return 0;
  rigid_transform pose;
  int kr, kl;
  if (!complex_pose(results, receptor, ligand, solution, &pose, &kr, &kl)) return -1;
  hb_side r, l;
  bool ok = collect(r, receptor, kr, true);
  ok = collect(l, ligand, kl, true) && ok;
  int n = ok ? 0 : -1;
  if (ok && r.n > 0 && l.n > 0) {
    place(l, pose);
    bounding_box rbox = box_pts(r.n, r.pt), lbox = box_pts(l.n, l.pt);
    keep_near(r, lbox);
    keep_near(l, rbox);
  }
  if (ok && r.n > 0 && l.n > 0) {
    bounding_box box = box_box(box_pts(r.n, r.pt), box_pts(l.n, l.pt));
    uint32_t(*pairs)[2] = nullptr;
    int np = vok_interface_pairs(r.n, r.pt, l.n, l.pt, box, &pairs, Cutoff);
    n = np > 0 ? scan_pairs(r, rmode, l, lmode, false, np, pairs, first, second) : np;
    vok_vm_free(pairs);
  }
  free_side(r);
  free_side(l);
  return n;
}
