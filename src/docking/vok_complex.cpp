// The reference complex: superposition onto it and RMS scores against it.
#include "vok_complex.h"

#include "vok_chem.h"
#include "vok_colours.h"
#include "vok_docking_frame.h"
#include "vok_fit.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_vm.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// Module state

// Matched pairs: pts1[i], an atom of the first molecule of a matching, and
// pts2[i], its partner in the second; k_pts is the room in both.
point3 *pts1, *pts2;
int n_pts, k_pts;
const int kPtsStep = 1000;

// Reference points: n_ref_pts of the complex, and n_ref_models consecutive
// sets of n_ref_pts of the ligand, set k - 1 for ligand model k.
int n_ref_pts, n_ref_models;
point3 *complex_ref_pts, *ligand_ref_pts;

// Room of the per-residue scratch of the deviation report.
const int kScratchStep = 100;

// ---------------------------------------------------------------------------
// Memory

// p resized to n points (a new block when p is null); null when memory runs
// out, p then being left as it was.
point3 *resize_points(point3 *p, int n) {
  size_t bytes = sizeof(point3) * (size_t)n;
  if (!p) return (point3 *)vok_vm_get(bytes);
  void *q = vok_vm_mod(p, bytes);
  return q == p ? nullptr : (point3 *)q;
}

void free_pts() {
  vok_vm_free(pts1);
  vok_vm_free(pts2);
  pts1 = pts2 = nullptr;
  n_pts = k_pts = 0;
}

// Appends the pair (a, b), growing both lists by one step when full.
bool add_pts(point3 a, point3 b) {
  if (n_pts == k_pts) {
    point3 *grown1 = resize_points(pts1, k_pts + kPtsStep);
    if (grown1) pts1 = grown1;
    point3 *grown2 = grown1 ? resize_points(pts2, k_pts + kPtsStep) : nullptr;
    if (!grown2) {
      vok_err("No memory for %d matched atom pairs.\n", k_pts + kPtsStep);
      return false;
    }
    pts2 = grown2;
    k_pts += kPtsStep;
  }
  pts1[n_pts] = a;
  pts2[n_pts] = b;
  n_pts++;
  return true;
}

void drop_reference() {
  vok_vm_free(complex_ref_pts);
  vok_vm_free(ligand_ref_pts);
  complex_ref_pts = ligand_ref_pts = nullptr;
  n_ref_pts = n_ref_models = 0;
}

// Room for n reference points of the complex and `models` sets of the ligand.
bool allocate_reference(int n, int models) {
  complex_ref_pts = (point3 *)vok_vm_get(sizeof(point3) * (size_t)n);
  ligand_ref_pts = complex_ref_pts ? (point3 *)vok_vm_get(sizeof(point3) * (size_t)n * (size_t)models) : nullptr;
  if (!ligand_ref_pts) {
    vok_err("No memory for %d reference points of %d ligand models.\n", n, models);
    drop_reference();
    return false;
  }
  n_ref_pts = n;
  n_ref_models = models;
  return true;
}

// ---------------------------------------------------------------------------
// Docking frames

// Each molecule is read with model 1 brought to the docking origin after its
// user transform, and without any model's own docking transform; the frame
// helper gives exactly that for a model number outside the records (the
// origin transform then falls back to model 1).
const int kModelOneFrame = -1;

struct frames {
  const molecule_slot *slot[2];
  rigid_transform saved[2];
};

frames enter_frames(const molecule_slot *a, const molecule_slot *b) {
  frames f = {{a, b}, {}};
  for (int i = 0; i < 2; i++) f.saved[i] = vok_docking_frame_set(f.slot[i], kModelOneFrame);
  return f;
}

// In reverse order, so that two slots sharing a store get back the first
// transform saved.
void leave_frames(const frames &f) {
  for (int i = 1; i >= 0; i--) vok_docking_frame_restore(f.slot[i], f.saved[i]);
}

// ---------------------------------------------------------------------------
// Matching atoms

// One molecule of a matching: its store and the atom range of the model.
struct side {
  int store, first, last;
};

struct residue {
  char name[5], number[6];
  int first, last;
};

side side_of(const molecule_slot *slot, int k) {
  side s = {slot->store, -1, -1};
  vok_model_atoms(slot, k, &s.first, &s.last);
  return s;
}

bool within(const residue &r, const side &s) { return r.first >= 0 && r.first >= s.first && r.last <= s.last; }

// Residue k of chain c of the current store.
residue residue_at(int c, int k) {
  residue r;
  mol_resnum_info(c, k, r.name, r.number, &r.first, &r.last);
  return r;
}

point3 atom_pt(int store, int i) {
  mol_select(store);
  return mol_atom_pt(i);
}

// The residue of chain c of side s numbered `number`, inside the model.
bool residue_by_number(const side &s, int c, const char *number, residue *out) {
  mol_select(s.store);
  int k = mol_lookup_resnum(c, number);
  if (k < 0) return false;
  *out = residue_at(c, k);
  return within(*out, s);
}

// The one residue of chain c of side s, inside the model, named `name`; a
// name found twice identifies nothing.
bool residue_by_name(const side &s, int c, const char *name, residue *out) {
  mol_select(s.store);
  char id[2];
  int residues = 0, found = 0;
  mol_chain(c, id, &residues, nullptr, nullptr);
  for (int k = 1; k <= residues && found < 2; k++) {
    residue r = residue_at(c, k);
    if (within(r, s) && strcmp(r.name, name) == 0) *out = r, found++;
  }
  return found == 1;
}

// An amino acid or nucleotide pairs through its one reference atom. False
// only when memory runs out.
bool pair_reference_atom(const side &a, int ca, const side &b, const residue &rb) {
  static const char *const names[] = {"CA", "C1*"};
  mol_select(b.store);
  const char *name = nullptr;
  int ib = -1;
  for (const char *n : names)
    if ((ib = mol_match_atom(n, rb.first, rb.last)) >= 0) {
      name = n;
      break;
    }
  residue ra;
  if (!name || !residue_by_number(a, ca, rb.number, &ra)) return true;
  int ia = mol_match_atom(name, ra.first, ra.last);
  return ia < 0 || add_pts(atom_pt(a.store, ia), atom_pt(b.store, ib));
}

// Any other residue pairs all its accessible heavy atoms of class 'b' or
// 's'. A ligand's hetero group is often numbered differently in the complex
// file, so for the ligand slot a residue of the same name stands in when the
// number finds none. False only when memory runs out.
bool pair_hetero(const side &a, int ca, const side &b, const residue &rb, bool ligand) {
  residue ra;
  if (!residue_by_number(a, ca, rb.number, &ra) && !(ligand && residue_by_name(a, ca, rb.name, &ra)))
    return true;
  for (int i = ra.first; i <= ra.last; i++) {
    mol_select(a.store);
    char cls = mol_atom_class(i);
    const char *name = mol_atom_iname(i);
    if ((cls != 'b' && cls != 's') || !mol_atom_access(i) || !name || name[0] == 'H') continue;
    mol_select(b.store);
    int j = mol_match_atom(name, rb.first, rb.last);
    if (j < 0) continue;
    vok_msg("Fitting ligand atom: %s:%s(%s) to %s:%s(%s) \n", rb.number, rb.name, name, ra.number, ra.name,
            name);
    if (!add_pts(atom_pt(a.store, i), atom_pt(b.store, j))) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The complex's placement

// What vok_complex_receptor changes in the complex, to put back on failure.
struct placement {
  rigid_transform user, whole, model1;
  point3 centre, origin;
};

placement placement_of(const molecule_slot *slot) {
  mol_select(slot->store);
  return {mol_get_transform(), slot->models[0].model_tf, slot->models[1].model_tf, slot->centre,
          slot->origin};
}

void place(molecule_slot *slot, const placement &p) {
  mol_select(slot->store);
  mol_transform(p.user);
  slot->models[0].model_tf = p.whole;
  slot->models[1].model_tf = p.model1;
  slot->centre = p.centre;
  slot->origin = p.origin;
}

bool has_model_one(const molecule_slot *slot) {
  return slot && slot->loaded && slot->models && slot->n_models >= 1;
}

// ---------------------------------------------------------------------------
// Reference points

rigid_transform shift_z(double dz) { return tf_v(v_make(0.0, 0.0, dz)); }

// Ligand model k's reference points from the pair lists (which must hold
// as many pairs as model 1's), with its printed RMS; the first line of the
// report is set apart by a blank line.
float take_ligand_set(int k, double R) {
  point3 *set = ligand_ref_pts + (size_t)(k - 1) * (size_t)n_ref_pts;
  memcpy(set, pts2, sizeof(point3) * (size_t)n_ref_pts);
  float rms = (float)rms_tf_pts(n_ref_pts, shift_z(-R), complex_ref_pts, set);
  vok_msg("%sLigand model-%d backbone reference RMS = %.2f (%d atoms).\n", k == 1 ? "\n" : "", k, rms,
          n_ref_pts);
  return rms;
}

// The reference points, read in the docking frames; the last RMS printed,
// or -1 when there are none.
double collect_reference(const molecule_slot *complex, const molecule_slot *ligand, double R) {
  int n = collect_matching_atoms(complex, 1, ligand, 1);
  if (n == 0) vok_wrn("No Ligand atoms matched Complex => No docking RMS scores.\n");
  int models = vok_n_models(ligand) > 1 ? vok_n_models(ligand) : 1;
  if (n <= 0 || !allocate_reference(n, models)) return -1.0;
  memcpy(complex_ref_pts, pts1, sizeof(point3) * (size_t)n);
  float rms = take_ligand_set(1, R);
  for (int k = 2; k <= models; k++) {
    int m = collect_matching_atoms(complex, 1, ligand, k);
    if (m < 0) {
      drop_reference();
      return -1.0;
    }
    if (m == n) {
      rms = take_ligand_set(k, R);
      continue;
    }
    memcpy(ligand_ref_pts + (size_t)(k - 1) * (size_t)n, ligand_ref_pts, sizeof(point3) * (size_t)n);
    vok_wrn("Ligand model-%d has inconsistent no. backbone reference atoms (%d).\n", k, m);
  }
  return rms;
}

// ---------------------------------------------------------------------------
// Deviations

// One atom of the molecule's residue: its position (moved by T), name and
// class, and the same-named atom of the complex residue when there is one.
struct residue_atom {
  point3 p, partner;
  char name[5];
  char cls;
  bool matched;
};

struct scratch {
  residue_atom *atoms;
  int n, capacity;
};

bool scratch_room(scratch *s) {
  if (s->n < s->capacity) return true;
  size_t bytes = sizeof(residue_atom) * (size_t)(s->capacity + kScratchStep);
  void *grown = s->atoms ? vok_vm_mod(s->atoms, bytes) : vok_vm_get(bytes);
  if (!grown || grown == s->atoms) {
    vok_err("No memory for %d residue atoms.\n", s->capacity + kScratchStep);
    return false;
  }
  s->atoms = (residue_atom *)grown;
  s->capacity += kScratchStep;
  return true;
}

// The residue's atoms of class 'b' and 's' in the current store (the
// molecule's). False only when memory runs out.
bool store_residue(scratch *s, const residue &r, rigid_transform T) {
  s->n = 0;
  for (int i = r.first; i <= r.last; i++) {
    char cls = mol_atom_class(i);
    if (cls != 'b' && cls != 's') continue;
    if (!scratch_room(s)) return false;
    residue_atom *a = &s->atoms[s->n++];
    a->p = pt_tfpt(T, mol_atom_pt(i));
    snprintf(a->name, sizeof a->name, "%s", mol_atom_iname(i));
    a->cls = cls;
    a->matched = false;
  }
  return true;
}

struct deviation {
  double bb, sc, scfit;
};

double rms(double sum2, int n) { return n > 0 ? std::sqrt(sum2 / n) : 0.0; }

// Pairs the stored atoms with the complex residue's (current store: the
// complex) and measures them. The backbone pairs go to the pair lists, the
// complex's atom first, for the backbone fit F that moves the complex
// residue's backbone onto the molecule's: what is left of a side chain's
// deviation after F is its own movement, not the residue's.
bool measure_residue(scratch *s, const residue &cr, deviation *d) {
  double sum2[2] = {0.0, 0.0};
  int n[2] = {0, 0};
  n_pts = 0;
  for (int i = 0; i < s->n; i++) {
    residue_atom *a = &s->atoms[i];
    int j = mol_match_atom(a->name, cr.first, cr.last);
    if (j < 0) continue;
    a->partner = mol_atom_pt(j);
    a->matched = true;
    int side_chain = a->cls == 's';
    sum2[side_chain] += d2_ptpt(a->p, a->partner);
    n[side_chain]++;
    if (!side_chain && !add_pts(a->partner, a->p)) return false;
  }
  d->bb = rms(sum2[0], n[0]);
  d->sc = rms(sum2[1], n[1]);
  d->scfit = 0.0;
  if (n_pts < 3) return true;
  rigid_transform F = tf_fitpts(nullptr, n_pts, pts1, pts2);
  double fit2 = 0.0;
  for (int i = 0; i < s->n; i++)
    if (s->atoms[i].matched && s->atoms[i].cls == 's') fit2 += d2_ptpt(s->atoms[i].p, pt_tfpt(F, s->atoms[i].partner));
  d->scfit = rms(fit2, n[1]);
  return true;
}

void colour_side_chain(int store, const residue &r, int colour) {
  mol_select(store);
  for (int i = r.first; i <= r.last; i++)
    if (mol_atom_class(i) == 's') mol_atom_set_colour(i, colour);
}

// What the deviation report compares and how it shows it.
struct report {
  int store, complex_store;
  rigid_transform T;
  double threshold;
  int white, pink;
  bool headed;
};

// The report on one residue: its row, under the heading before the first,
// when a deviation is over the threshold; its side chains coloured when the
// side chain itself moved.
void report_residue(report *rp, char chain, const residue &r, const residue &cr, const deviation &d) {
  double t = rp->threshold;
  if (d.bb <= t && d.sc <= t && d.scfit <= t) return;
  if (!rp->headed)
    vok_msg("Backbone & Sidechain RMS deviations wrt complex (threshold=%4.2lf).\n"
            "              BB    SC    SC(backbone fit)\n",
            t);
  rp->headed = true;
  vok_msg("%c %5s:%-4s %5.2lf %5.2lf %5.2lf\n", chain, r.number, r.name, d.bb, d.sc, d.scfit);
  if (d.scfit <= t) return;
  colour_side_chain(rp->store, r, rp->white);
  colour_side_chain(rp->complex_store, cr, rp->pink);
}

// Walks the molecule's chains that the complex also has. False only when
// memory runs out.
bool deviations_by_residue(report *rp, scratch *s) {
  char id[2];
  int residues = 0;
  for (int c = 1;; c++) {
    mol_select(rp->store);
    mol_chain(c, id, &residues, nullptr, nullptr);
    if (residues <= 0) return true;
    mol_select(rp->complex_store);
    int cc = mol_lookup_chain(id[0]);
    for (int k = 1; cc >= 0 && k <= residues; k++) {
      mol_select(rp->store);
      residue r = residue_at(c, k);
      if (strcmp(r.name, "GLY") == 0 || r.first < 0) continue;
      if (!store_residue(s, r, rp->T)) return false;
      mol_select(rp->complex_store);
      int ck = mol_lookup_resnum(cc, r.number);
      if (s->n == 0 || ck < 0) continue;
      residue cr = residue_at(cc, ck);
      deviation d;
      if (!measure_residue(s, cr, &d)) return false;
      report_residue(rp, id[0], r, cr, d);
    }
  }
}

bool loaded(const molecule_slot *slot) { return slot && slot->loaded; }

}  // namespace

// ---------------------------------------------------------------------------
// Public functions

int collect_matching_atoms(const molecule_slot *A, int a, const molecule_slot *B, int b) {
  n_pts = 0;
  side sa = side_of(A, a), sb = side_of(B, b);
  bool ligand = B->role == 1;
  char id[2];
  int residues = 0;
  for (int c = 1;; c++) {
    mol_select(sb.store);
    mol_chain(c, id, &residues, nullptr, nullptr);
    if (residues <= 0) return n_pts;
    mol_select(sa.store);
    int ca = mol_lookup_chain(id[0]);
    for (int k = 1; ca >= 0 && k <= residues; k++) {
      mol_select(sb.store);
      residue rb = residue_at(c, k);
      if (!within(rb, sb)) continue;
      bool ok = vok_is_aa(rb.name) || vok_is_dna(rb.name) ? pair_reference_atom(sa, ca, sb, rb)
                                                           : pair_hetero(sa, ca, sb, rb, ligand);
      if (!ok) {
        free_pts();
        return -1;
      }
    }
  }
}

void vok_complex_receptor(molecule_slot *complex, molecule_slot *receptor) {
  if (!has_model_one(complex) || !loaded(receptor)) return;
  drop_reference();
  placement saved = placement_of(complex);
  // The complex is measured in the receptor's placement: the receptor's
  // centre and origin, and the receptor's model-1 transform standing for
  // the whole complex, so that the fit below is the only difference left.
  placement onto = {tf_identity(), tf_identity(), tf_identity(), receptor->centre, receptor->origin};
  vok_model_transform(&onto.whole, receptor, 1);
  place(complex, onto);
  int n = collect_matching_atoms(receptor, 1, complex, 1);
  if (n > 0) {
    rigid_transform T = tf_fitpts(nullptr, n, pts2, pts1);
    mol_select(complex->store);
    mol_transform(T);
    vok_msg("Complex fitted to Receptor model-1 with RMS = %.2f (%d atoms).\n", rms_tf_pts(n, T, pts2, pts1), n);
  } else {
    if (n == 0) vok_wrn("No Receptor atoms matched Complex. Couldn't superpose...\n");
    place(complex, saved);
  }
  free_pts();
}

double vok_complex_ligand(molecule_slot *complex, molecule_slot *ligand, double R) {
  if (!loaded(complex) || !loaded(ligand)) return -1.0;
  drop_reference();
  frames f = enter_frames(complex, ligand);
  double rms = collect_reference(complex, ligand, R);
  leave_frames(f);
  free_pts();
  return rms;
}

double vok_complex_rms(rigid_transform Lr, rigid_transform Ll, int k, double R, double beta_r,
                       double gamma_r, double alpha, double beta_l, double gamma_l) {
  if (n_ref_pts <= 0) return -1.0;
  // The complex's points go through the receptor's placement and docking
  // turn, across the separation, and back through the ligand's turn and
  // placement: where the solution's ligand would have to be for them to
  // coincide with the ligand's own points.
  rigid_transform M = tf_tftf(Lr, tf_euler(0.0, beta_r, gamma_r));
  M = tf_tftf(M, shift_z(-R));
  M = tf_tftf(M, tf_transpose(tf_euler(alpha, beta_l, gamma_l)));
  M = tf_tftf(M, tf_inverse(Ll));
  int set = k >= 1 && k <= n_ref_models ? k - 1 : 0;
  return (float)rms_tf_pts(n_ref_pts, M, complex_ref_pts, ligand_ref_pts + (size_t)set * (size_t)n_ref_pts);
}

void vok_complex_model_frame(rigid_transform *out, const molecule_slot *slot, int k) {
  rigid_transform reference, model;
  vok_docking_frame(&reference, slot, kModelOneFrame);
  vok_docking_frame(&model, slot, k);
  *out = tf_tftf(tf_inverse(reference), model);
}

double vok_complex_orientation_rms(const molecule_slot *receptor, const molecule_slot *ligand, int rm, int lm,
                                   double r12, const float *angles) {
  if (n_ref_pts <= 0) return -1.0;
  rigid_transform Lr, Ll;
  vok_complex_model_frame(&Lr, receptor, rm);
  vok_complex_model_frame(&Ll, ligand, lm);
  return vok_complex_rms(Lr, Ll, lm, r12, angles[3], angles[4], angles[0], angles[1], angles[2]);
}

void vok_complex_close(void) {
  drop_reference();
  free_pts();
}

rigid_transform tf_fit_ligand_complex(rigid_transform *out, molecule_slot *complex, molecule_slot *ligand,
                                      double shift) {
  rigid_transform T = tf_identity();
  if (loaded(complex) && loaded(ligand)) {
    drop_reference();
    frames f = enter_frames(complex, ligand);
    int n = collect_matching_atoms(complex, 1, ligand, 1);
    if (n == 0) vok_wrn("No Ligand atoms matched Complex. Couldn't superpose...\n");
    for (int i = 0; i < n; i++) pts1[i].z -= shift;
    if (n > 0) T = tf_fitpts(nullptr, n, pts2, pts1);
    free_pts();
    leave_frames(f);
  }
  if (out) *out = T;
  return T;
}

void vok_deviations(molecule_slot *complex, molecule_slot *slot, rigid_transform T, double threshold) {
  if (!loaded(complex) || !loaded(slot)) return;
  report rp = {slot->store, complex->store, T, threshold, vok_rgb_s2n("white"), vok_rgb_s2n("pink1"), false};
  frames f = enter_frames(complex, slot);
  scratch s = {nullptr, 0, 0};
  deviations_by_residue(&rp, &s);
  vok_vm_free(s.atoms);
  free_pts();
  leave_frames(f);
}
