// Probe-energy and probe-density coefficients of a model.
#include "vok_probe_coeffs.h"

#include "vok_anlm_accum.h"
#include "vok_docking_frame.h"
#include "vok_grid_data.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_model.h"
#include "vok_system.h"

namespace {

enum { kProbes = 3, kEnergy = 0, kDensity = 4 };

// The probe vectors of model k, or null after a message when any of the six
// that are filled is missing.
double **probe_vectors(molecule_slot *slot, int k) {
  double **v = slot->models && k >= 0 && k <= slot->n_models ? slot->models[k].coeffs.probe : nullptr;
  for (int i = 0; v && i < kProbes; i++)
    if (!v[kEnergy + i] || !v[kDensity + i]) v = nullptr;
  if (!v) vok_err("No probe vectors allocated for model %d of %s.\n", k, vok_model_name(slot, k));
  return v;
}

// The partner's probe names (the stored strings of vok_grid_data.h); their
// count P, 0 for an unloaded partner.
int partner_probes(const molecule_slot *partner, const char *names[kProbes]) {
  if (!partner || !partner->loaded) return 0;
  mol_select(partner->store);
  int P = mol_num_probes();
  if (P > kProbes) P = kProbes;
  for (int i = 0; i < P; i++) names[i] = mol_probe_name(i + 1);
  return P;
}

// One atom that the table matches with at least one of the partner's probes:
// which ones in hit[i].
struct probe_match {
  int atom;
  const char *number, *residue, *name;
  bool hit[kProbes];
};

typedef void (*match_visit)(const probe_match &m, void *context);

// Walks the slot's molecule by chains, residues and atoms, keeping the atoms
// of model k's range in their first alternate location, and visits each one
// the table lists under the opposite of one of the P probes. The slot's
// store must be current.
void walk_matches(const molecule_slot *slot, int k, int P, const char *const names[],
                  match_visit visit, void *context) {
  int first, last, residues, atoms, bonds;
  vok_model_atoms(slot, k, &first, &last);
  char id[2], residue[5], number[6];
  for (int c = 1; mol_chain(c, id, &residues, &atoms, &bonds), residues > 0; c++)
    for (int r = 1; r <= residues; r++) {
      int a0, a1;
      mol_resnum_info(c, r, residue, number, &a0, &a1);
      for (int a = a0; a >= 0 && a <= a1; a++) {
        char alt = mol_atom_altatm(a);
        if (a < first || a > last || (alt != ' ' && alt != 'A')) continue;
        probe_match m = {a, number, residue, mol_atom_iname(a), {false, false, false}};
        bool any = false;
        for (int i = 0; i < P; i++)
          any |= m.hit[i] = vok_grid_data(residue, m.name, probe_name_to_opposite(names[i])) != 0;
        if (any) visit(m, context);
      }
    }
}

struct density_sums {
  anlm_work *w;
  double **vectors;  // the density vectors 1..3
  int count;
};

// Adds h_nl y_lm at the atom to each density whose probe matched; the
// tables are made once per atom.
void add_density(const probe_match &m, void *context) {
  density_sums *d = (density_sums *)context;
  anlm_work_point(d->w, pp_pt(mol_atom_pt(m.atom)));
  for (int i = 0; i < kProbes; i++)
    if (m.hit[i]) anlm_accum_point(d->w->N, d->vectors[i], 1.0, d->w->rad, d->w->ylm);
  d->count++;
}

struct match_names {
  const char *const *probe;
};

void print_match(const probe_match &m, void *context) {
  const char *const *names = ((match_names *)context)->probe;
  for (int i = 0; i < kProbes; i++)
    if (m.hit[i])
      vok_msg("%s %s %s %s (energy probe = %s)\n", m.number, m.residue, m.name,
              probe_name_to_opposite(names[i]), names[i]);
}

}  // namespace

int vok_ge_calc3(molecule_slot *slot, int k, int N, double g, double R) {
  if (!slot->loaded) return 0;
  mol_select(slot->store);
  const int points = mol_energies();
  if (points == 0) {
    vok_msg("No grid energies found for molecule %s.\n", vok_model_name(slot, k));
    return 0;
  }
  vok_msg("Calculating grid energies for molecule %s.\n", vok_model_name(slot, k));
  double **v = probe_vectors(slot, k);
  anlm_work w;
  if (!v || anlm_work_init(&w, N, ANLM_GTO) < 0) return -1;
  int timer = note_time(), used = 0;
  const double cube = g * g * g;
  rigid_transform saved = vok_docking_frame_set(slot, k);
  for (int i = 0; i < points; i++) {
    polar_point p = pp_pt(mol_energy_pt(i));
    if (p.r > 2.0 * R || p.r < 1.0) continue;
    used++;
    // A point of an unknown slot counts but adds nothing.
    int c = mol_energy_code(i);
    if (c >= 0 && c < kProbes) anlm_work_add(&w, v[kEnergy + c], mol_energy_value(i) * cube, p);
  }
  vok_docking_frame_restore(slot, saved);
  for (int i = 0; i < kProbes; i++) anlm_work_normalise(&w, v[kEnergy + i]);
  vok_msg("Grid energies to N = %d (%d/%d samples) done in %.2lf seconds.\n\n", N, used, points,
          delta_time(timer));
  anlm_work_free(&w);
  return 0;
}

int vok_gtau_calc3(molecule_slot *slot, int k, molecule_slot *partner, int N) {
  if (!slot->loaded) return 0;
  vok_msg("Calculating probe-specific densities for molecule %s.\n", vok_model_name(slot, k));
  const char *names[kProbes];
  const int P = partner_probes(partner, names);
  double **v = probe_vectors(slot, k);
  anlm_work w;
  if (!v || anlm_work_init(&w, N, ANLM_GTO) < 0) return -1;
  int timer = note_time();
  density_sums sums = {&w, v + kDensity, 0};
  rigid_transform saved = vok_docking_frame_set(slot, k);
  walk_matches(slot, k, P, names, add_density, &sums);
  vok_docking_frame_restore(slot, saved);
  for (int i = 0; i < kProbes; i++) anlm_work_normalise(&w, v[kDensity + i]);
  vok_msg("Grid-specific densities to N = %d (%d samples) done in %.2lf seconds.\n\n", N, sums.count,
          delta_time(timer));
  anlm_work_free(&w);
  return 0;
}

void vok_test_grid_data(molecule_slot *slot, molecule_slot *partner) {
  if (!slot->loaded) return;
  const char *names[kProbes];
  const int P = partner_probes(partner, names);
  match_names context = {names};
  mol_select(slot->store);
  walk_matches(slot, 1, P, names, print_match, &context);
}
