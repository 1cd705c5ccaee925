// The soft molecular-mechanics model of the refinement: tables, atoms, energy.
#include "vok_refine_mm.h"

#include "vok_chem.h"
#include "vok_docking_frame.h"
#include "vok_log.h"
#include "vok_math.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_pairs.h"
#include "vok_rnl.h"
#include "vok_text.h"
#include "vok_vm.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Squared-distance indices trunc(10 d^2) below 810 (d < 9 A) map to bins.
enum { N_INDEX = 810, LJ_BINS = 90, HB_BINS = 50, MIN_TYPES = 100, MIN_CODES = 10 };

// Coulomb's constant in kJ/mol A / e^2 (1389.35) over a distance-dependent
// dielectric of 64 r: the pair term is K q_i q_j / d^2.
const double COULOMB = 21.70869982635704;
// Pairs closer than this (squared) count as main-chain bumps.
const double BUMP_D2 = 2.25;
// The cell edge of the pair grid: every pair within 9 A is listed.
const double PAIR_EDGE = 9.0;

struct mm_side {
  int n;                 // atoms selected
  uint32_t *key;         // chain << 16 | residue, both 1-based
  float *charge, *radius;
  point3 *pos, *moved;   // docking frame; moved as the stage needs
  int16_t *type;         // OPLS type, -1 none
  uint8_t *donor, *acceptor;
  uint8_t *main_chain;   // 1 for class 'b' (get_atom_class)
  double *e_atom, *e_res;
  int worst;             // residue slot of the largest energy at the last evaluation
  double e_worst;
  void *block;           // every array above, carved from one guarded block
};

struct mm_state {
  uint16_t bin[N_INDEX];
  int n_types, n_codes;  // table extents (types and codes 0..n-1)
  uint8_t *lj_flag;      // n_types: the type has a soft Lennard-Jones curve
  double *soft_lj;       // n_types x LJ_BINS
  int16_t *hb_index;     // [acceptor * n_codes + donor]: row of soft_hb, -1 none
  double *soft_hb;       // rows x HB_BINS
  mm_side side[2];
  uint32_t (*pairs)[2];  // (receptor atom, ligand atom)
  int n_pairs;
  uint32_t evaluations;
  bounding_box ligand_box;
};

mm_state mm;

// ---------------------------------------------------------------------------
// Soft curves

// Least-squares fit of fn_gto (width w) through five (r, value) anchors,
// sampled at the midpoints 0.1 k + 0.05 of n bins. false when the fit fails.
bool soft_curve(double *out, int n, double w, const double (*anchor)[2]) {
  double basis[5][3], value[5], weight[5], c[3];
  for (int k = 0; k < 5; k++) {
    hn_all_bar(3, basis[k], anchor[k][0], w);
    value[k] = anchor[k][1];
    weight[k] = 1.0;
  }
  if (!mat_lsq(5, 3, value, &basis[0][0], weight, c)) return false;
  for (int k = 0; k < n; k++) out[k] = fn_gto(c, 0.1 * k + 0.05, w);
  return true;
}

// Lennard-Jones A/r^12 - B/r^6 with A = 2 eps sigma^12, B = 2 eps sigma^6: each
// atom of a like pair carries half of the 4 eps form. Well at
// r_m = (2A/B)^(1/6) of depth E_m = -B^2/4A; the curve crosses zero at sigma,
// anchored half an Angstrom inside it (at 0.5 for tiny sigmas).
bool soft_lj_curve(double *out, double sigma, double eps, double q) {
  double A = 2.0 * eps * std::pow(sigma, 12), B = 2.0 * eps * std::pow(sigma, 6);
  auto lj = [&](double r) { return A / std::pow(r, 12) - B / std::pow(r, 6); };
  double rm = std::pow(2.0 * A / B, 1.0 / 6.0), em = -B * B / (4.0 * A);
  double r1 = sigma < 1.0 ? 0.5 : sigma - 0.5;
  const double anchor[5][2] = {{0.0, -3.0 * q * em}, {r1, 0.0}, {rm, em}, {2 * rm, lj(2 * rm)}, {4 * rm, lj(4 * rm)}};
  return soft_curve(out, LJ_BINS, sigma / 2.0, anchor);
}

// 12-10 hydrogen bond C/r^12 - D/r^10: zero at r_0 = sqrt(C/D), well at
// r_m = sqrt(12 C / 10 D); the fit's width is r_0 / 2.
bool soft_hbond_curve(double *out, double C, double D, double q) {
  auto e = [&](double r) { return C / std::pow(r, 12) - D / std::pow(r, 10); };
  double r0 = std::sqrt(C / D), rm = std::sqrt(12.0 * C / (10.0 * D)), em = e(rm);
  const double anchor[5][2] = {{0.0, -3.0 * q * em}, {r0, 0.0}, {rm, em}, {2 * rm, e(2 * rm)}, {4 * rm, e(4 * rm)}};
  return soft_curve(out, HB_BINS, r0 / 2.0, anchor);
}

void free_tables(void) {
  for (void *p : {(void *)mm.lj_flag, (void *)mm.soft_lj, (void *)mm.hb_index, (void *)mm.soft_hb}) vok_vm_free(p);
  mm.lj_flag = nullptr;
  mm.soft_lj = mm.soft_hb = nullptr;
  mm.hb_index = nullptr;
}

// The largest OPLS type and the largest donor or acceptor code of both sides.
void largest_codes(int *type, int *code) {
  *type = *code = -1;
  for (const mm_side &s : mm.side)
    for (int i = 0; i < s.n; i++) {
      if (s.type[i] > *type) *type = s.type[i];
      if (s.donor[i] > *code) *code = s.donor[i];
      if (s.acceptor[i] > *code) *code = s.acceptor[i];
    }
}

int build_tables(double q) {
  int type, code;
  largest_codes(&type, &code);
  mm.n_types = type + 1 > MIN_TYPES ? type + 1 : MIN_TYPES;
  mm.n_codes = code + 1 > MIN_CODES ? code + 1 : MIN_CODES;
  int nc2 = mm.n_codes * mm.n_codes;
  mm.lj_flag = (uint8_t *)vok_vm_get_0((size_t)mm.n_types);
  mm.soft_lj = (double *)vok_vm_get_0(sizeof(double) * (size_t)mm.n_types * LJ_BINS);
  mm.hb_index = (int16_t *)vok_vm_get(sizeof(int16_t) * (size_t)nc2);
  mm.soft_hb = (double *)vok_vm_get_0(sizeof(double) * (size_t)nc2 * HB_BINS);
  if (!mm.lj_flag || !mm.soft_lj || !mm.hb_index || !mm.soft_hb) return -1;

  for (int i = 0; i < N_INDEX; i++) mm.bin[i] = (uint16_t)(10.0 * std::sqrt(0.1 * i + 0.05));
  for (int t = 0; t < mm.n_types; t++) {
    double sigma, eps;
    if (vok_opls_data(t, &sigma, &eps) && sigma != 0.0 && eps != 0.0)
      mm.lj_flag[t] = soft_lj_curve(mm.soft_lj + (size_t)t * LJ_BINS, sigma, eps, q);
  }
  int rows = 0;
  for (int a = 0; a < mm.n_codes; a++)
    for (int d = 0; d < mm.n_codes; d++) {
      double C, D;
      int16_t *index = &mm.hb_index[a * mm.n_codes + d];
      *index = -1;
      if (vok_hbond_data(d, a, &C, &D) && C != 0.0 && D != 0.0 &&
          soft_hbond_curve(mm.soft_hb + (size_t)rows * HB_BINS, C, D, q))
        *index = (int16_t)rows++;
    }
  return 0;
}

// ---------------------------------------------------------------------------
// Atoms

size_t round16(size_t n) { return (n + 15) & ~(size_t)15; }

// Carves the side's arrays for n atoms out of one guarded block, each
// 16-byte aligned; the sizes follow the fields' order in mm_side.
int alloc_side(mm_side *s, int n) {
  size_t m = (size_t)(n > 0 ? n : 1);
  size_t sizes[] = {m * 4, m * 4, m * 4, m * sizeof(point3), m * sizeof(point3), m * 2, m, m, m, m * 8, m * 8};
  size_t total = 0;
  for (size_t z : sizes) total += round16(z);
  char *p = (char *)vok_vm_get(total);
  if (!p) return -1;
  s->block = p;
  void **fields[] = {(void **)&s->key,   (void **)&s->charge, (void **)&s->radius,   (void **)&s->pos,
                     (void **)&s->moved, (void **)&s->type,   (void **)&s->donor,    (void **)&s->acceptor,
                     (void **)&s->main_chain, (void **)&s->e_atom, (void **)&s->e_res};
  for (size_t k = 0; k < sizeof sizes / sizeof sizes[0]; k++) {
    *fields[k] = p;
    p += round16(sizes[k]);
  }
  s->n = 0;
  return 0;
}

void add_atom(mm_side *s, int i, uint32_t key) {
  int k = s->n++;
  s->key[k] = key;
  s->charge[k] = (float)mol_atom_charge(i);
  s->radius[k] = (float)mol_atom_radius(i);
  s->pos[k] = mol_atom_pt(i);
  s->type[k] = (int16_t)mol_atom_opls(i);
  s->donor[k] = (uint8_t)mol_atom_pr(i);
  s->acceptor[k] = (uint8_t)mol_atom_lp(i);
  s->main_chain[k] = get_atom_class(i) == 'b';
}

bool selected(int i) {
  char alt = mol_atom_altatm(i);
  return mol_atom_access(i) != 0 && (alt == ' ' || alt == 'A');
}

// Walks the chains and residues of the store; residues lying wholly inside
// the model's atom range contribute their selected atoms. Positions are read
// in the model's docking frame.
int read_side(mm_side *s, const molecule_slot *slot, int model) {
  int first, last;
  vok_model_atoms(slot, model, &first, &last);
  if (alloc_side(s, last - first + 1) < 0) return -1;
  if (first < 0) return 0;
  rigid_transform saved = vok_docking_frame_set(slot, model);
  char id[2], name[5], number[6];
  int residues, atoms, bonds;
  for (int c = 1;; c++) {
    mol_chain(c, id, &residues, &atoms, &bonds);
    if (residues <= 0) break;
    for (int r = 1; r <= residues; r++) {
      int f, l;
      mol_resnum_info(c, r, name, number, &f, &l);
      if (f < first || l > last || f > l) continue;
      for (int i = f; i <= l; i++)
        if (selected(i)) add_atom(s, i, (uint32_t)c << 16 | (uint32_t)r);
    }
  }
  vok_docking_frame_restore(slot, saved);
  return 0;
}

// ---------------------------------------------------------------------------
// Energy

// Per-side sum of the atom energies by residue (a residue is a run of equal
// keys), the worst residue forgiven when it is repulsive.
double side_total(mm_side *s) {
  int n = 0;
  for (int i = 0; i < s->n; i++) {
    if (i == 0 || s->key[i] != s->key[i - 1]) s->e_res[n++] = 0.0;
    s->e_res[n - 1] += s->e_atom[i];
  }
  if (n == 0) return 0.0;
  s->worst = find_max(s->e_res, n);
  s->e_worst = s->e_res[s->worst];
  if (s->e_worst > 0.0) s->e_res[s->worst] = 0.0;
  double e = 0.0;
  for (int k = 0; k < n; k++) e += s->e_res[k];
  return e;
}

// The Lennard-Jones halves of pair (i, j) at bin b; false when either half
// is repulsive, which silences the pair's Coulomb term. Repulsion is weighted
// four-fold (eight-fold between main-chain atoms) so that a clash outweighs
// the attraction it buys.
inline bool lj_pair(const mm_side &r, const mm_side &l, int i, int j, int b) {
  if (r.radius[i] == 0.0f || l.radius[j] == 0.0f) return true;
  int ti = r.type[i], tj = l.type[j];
  if (ti < 0 || tj < 0 || !mm.lj_flag[ti] || !mm.lj_flag[tj]) return true;
  double w = r.main_chain[i] && l.main_chain[j] ? 8.0 : 4.0;
  double ei = mm.soft_lj[ti * LJ_BINS + b], ej = mm.soft_lj[tj * LJ_BINS + b];
  bool coulomb = true;
  if (ei > 0.0) ei *= w, coulomb = false;
  if (ej > 0.0) ej *= w, coulomb = false;
  r.e_atom[i] += ei;
  l.e_atom[j] += ej;
  return coulomb;
}

// The attractive part of the soft H-bond of a donor and an acceptor code.
inline double hbond(int donor, int acceptor, int b) {
  if (!donor || !acceptor) return 0.0;
  int row = mm.hb_index[acceptor * mm.n_codes + donor];
  if (row < 0) return 0.0;
  double e = mm.soft_hb[row * HB_BINS + b];
  return e < 0.0 ? e : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions

int mm_setup(const molecule_slot *receptor, const molecule_slot *ligand, int receptor_model, int ligand_model,
             double q, int tables) {
  mm_free();
  if (read_side(&mm.side[0], receptor, receptor_model) < 0 || read_side(&mm.side[1], ligand, ligand_model) < 0 ||
      (tables && build_tables(q) < 0)) {
    mm_free();
    return -1;
  }
  mm.ligand_box = box_pts(mm.side[1].n, mm.side[1].pos);
  return 0;
}

void mm_free(void) {
  free_tables();
  for (mm_side &s : mm.side) vok_vm_free(s.block);
  vok_vm_free(mm.pairs);
  memset(&mm, 0, sizeof mm);
}

int mm_atoms(int side) { return mm.side[side].n; }
const point3 *mm_positions(int side) { return mm.side[side].pos; }
const point3 *mm_moved(int side) { return mm.side[side].moved; }
uint32_t mm_evaluations(void) { return mm.evaluations; }

int mm_pairs(rigid_transform to_ligand) {
  mm_side &r = mm.side[0], &l = mm.side[1];
  for (int i = 0; i < r.n; i++) r.moved[i] = pt_tfpt(to_ligand, r.pos[i]);
  vok_vm_free(mm.pairs);
  mm.pairs = nullptr;
  bounding_box box = box_box(box_pts(r.n, r.moved), mm.ligand_box);
  int n = vok_interface_pairs(r.n, r.moved, l.n, l.pos, box, &mm.pairs, PAIR_EDGE);
  mm.n_pairs = n > 0 ? n : 0;
  return n;
}

void mm_place_ligand(rigid_transform tf) {
  mm_side &l = mm.side[1];
  for (int j = 0; j < l.n; j++) l.moved[j] = pt_tfpt(tf, l.pos[j]);
}

double mm_energy(const point3 *P, const point3 *L) {
  mm.evaluations++;
  mm_side &r = mm.side[0], &l = mm.side[1];
  memset(r.e_atom, 0, sizeof(double) * (size_t)r.n);
  memset(l.e_atom, 0, sizeof(double) * (size_t)l.n);
  for (int k = 0; k < mm.n_pairs; k++) {
    uint32_t i = mm.pairs[k][0], j = mm.pairs[k][1];
    double dx = P[i].x - L[j].x, dy = P[i].y - L[j].y, dz = P[i].z - L[j].z;
    double s = dx * dx + dy * dy + dz * dz, t = 10.0 * s;
    if (t >= N_INDEX) continue;  // trunc(10 s) > 809: 9 A or more
    int b = mm.bin[(int)t];
    if (b >= LJ_BINS) continue;
    if (lj_pair(r, l, (int)i, (int)j, b) && r.charge[i] != 0.0f && l.charge[j] != 0.0f) {
      double e = COULOMB * r.charge[i] * l.charge[j] / (s < 1.0 ? 1.0 : s);
      r.e_atom[i] += e;
      l.e_atom[j] += e;
    }
    if (b < HB_BINS) {
      double e = hbond(r.donor[i], l.acceptor[j], b) + hbond(l.donor[j], r.acceptor[i], b);
      r.e_atom[i] += e;
      l.e_atom[j] += e;
    }
  }
  return side_total(&r) + side_total(&l);
}

int bumps_check(const point3 *P, const point3 *L) {
  const mm_side &r = mm.side[0], &l = mm.side[1];
  int n = 0;
  for (int k = 0; k < mm.n_pairs; k++) {
    uint32_t i = mm.pairs[k][0], j = mm.pairs[k][1];
    if (!r.main_chain[i] || !l.main_chain[j]) continue;
    double dx = P[i].x - L[j].x, dy = P[i].y - L[j].y, dz = P[i].z - L[j].z;
    n += dx * dx + dy * dy + dz * dz < BUMP_D2;
  }
  return n;
}

rigid_transform mm_ligand_tf(const double *p) {
  return tf_tftf(tf_euler(p[0], p[1], p[2]), tf_v(v_make(p[3], p[4], p[5])));
}

double mm_ligand_fn(int, const double *p, int) {
  mm_place_ligand(mm_ligand_tf(p));
  return mm_energy(mm.side[0].moved, mm.side[1].moved);
}

double fn_gto(const double *c, double r, double width) {
  double g[3];
  hn_all_bar(3, g, r, width);
  return c[0] * g[0] + c[1] * g[1] + c[2] * g[2];
}

double fn_gto2(const double *record, double r) { return fn_gto(record + 1, r, record[0]); }

char get_atom_class(int atom) {
  static const char *const main_chain[] = {"O", "CB", "O1P", "O2P"};
  const char *name = mol_atom_iname(atom);
  if (name)
    for (const char *m : main_chain)
      if (strcmp(name, m) == 0) return 'b';
  return mol_atom_class(atom);
}
