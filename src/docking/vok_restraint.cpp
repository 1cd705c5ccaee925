// Scoring of docking solutions against ambiguous interaction restraints.
#include "vok_restraint.h"

#include "vok_docking_frame.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_system.h"
#include "vok_vm.h"

namespace {

enum { AIR_IGNORED = 0, AIR_PARTNER = 1, AIR_ACTIVE = 2 };

// A surface distance below this counts as contact and is read as 1 Angstrom,
// which keeps d^-6 finite for touching and overlapping atoms.
const double Contact = 1e-6;

// One molecule's part in a call: the heavy atoms of its allowed (partner or
// active) residues in residue order, and the runs of them that belong to its
// active residues. Positions are read per model and kept until the model
// changes; `pt` holds the ones scored (the ligand's after the pose).
struct air_side {
  const molecule_slot *slot;
  int n_atoms;
  int *atom;           // store indices
  double *radius;      // van der Waals radii, Angstrom
  point3 *frame;       // in the model's docking frame
  point3 *pt;          // scored positions
  int frame_model;     // model `frame` was read for, -1 none
  int n_groups;
  int (*group)[2];     // first and last entry of each active residue (last < first: none)
};

bool has_active(const molecule_slot *slot) { return slot && slot->loaded && slot->n_active > 0; }

// Residue flags: every residue allowed without a passive list, else only the
// listed passive ones; then the listed active ones marked active. Entries
// outside 0 .. residues-1 are skipped.
void flag_residues(unsigned *flag, int residues, const molecule_slot *slot) {
  for (int r = 0; r < residues; r++) flag[r] = slot->n_passive > 0 ? AIR_IGNORED : AIR_PARTNER;
  for (int k = 0; k < slot->n_passive; k++)
    if (slot->passive[k] >= 0 && slot->passive[k] < residues) flag[slot->passive[k]] = AIR_PARTNER;
  for (int k = 0; k < slot->n_active; k++)
    if (slot->active[k] >= 0 && slot->active[k] < residues) flag[slot->active[k]] = AIR_ACTIVE;
}

// Appends the heavy atoms of every flagged residue, recording one group per
// active residue.
void collect_atoms(air_side &a, const unsigned *flag, int residues) {
  for (int r = 0; r < residues; r++) {
    if (flag[r] == AIR_IGNORED) continue;
    int first, last, start = a.n_atoms;
    mol_residue_atoms(r, &first, &last);
    for (int i = first; i >= 0 && i <= last; i++) {
      if (mol_is_h(i)) continue;
      a.atom[a.n_atoms] = i;
      a.radius[a.n_atoms++] = mol_atom_radius(i);
    }
    if (flag[r] == AIR_ACTIVE) {
      a.group[a.n_groups][0] = start;
      a.group[a.n_groups++][1] = a.n_atoms - 1;
    }
  }
}

// Sizes and fills a side; an unloaded slot gives an empty side. false when
// memory runs out.
bool setup_side(air_side &a, const molecule_slot *slot) {
  a = air_side{};
  a.slot = slot;
  a.frame_model = -1;
  if (!slot || !slot->loaded) return true;
  int residues = 0, atoms = 0;
  mol_select(slot->store);
  mol_structure(nullptr, &residues, &atoms, nullptr);
  size_t na = (size_t)(atoms > 0 ? atoms : 1), nr = (size_t)(residues > 0 ? residues : 1);
  unsigned *flag = (unsigned *)vok_vm_get(sizeof(unsigned) * nr);
  a.atom = (int *)vok_vm_get(sizeof(int) * na);
  a.radius = (double *)vok_vm_get(sizeof(double) * na);
  a.frame = (point3 *)vok_vm_get(sizeof(point3) * na);
  a.pt = (point3 *)vok_vm_get(sizeof(point3) * na);
  a.group = (int(*)[2])vok_vm_get(sizeof(int[2]) * (size_t)(slot->n_active > 0 ? slot->n_active : 1));
  bool ok = flag && a.atom && a.radius && a.frame && a.pt && a.group;
  if (ok) {
    flag_residues(flag, residues, slot);
    collect_atoms(a, flag, residues);
  }
  vok_vm_free(flag);
  return ok;
}

void free_side(air_side &a) {
  vok_vm_free(a.atom);
  vok_vm_free(a.radius);
  vok_vm_free(a.frame);
  vok_vm_free(a.pt);
  vok_vm_free(a.group);
}

// Positions of the side's atoms for a solution: read in the model's docking
// frame (once per run of solutions on the same model), then carried by the
// pose when there is one (the ligand's); the receptor is scored in its frame.
void place_side(air_side &a, int model, const rigid_transform *pose) {
  if (a.n_atoms == 0) return;
  bool fresh = model != a.frame_model;
  if (fresh) {
    rigid_transform saved = vok_docking_frame_set(a.slot, model);
    for (int q = 0; q < a.n_atoms; q++) a.frame[q] = mol_atom_pt(a.atom[q]);
    vok_docking_frame_restore(a.slot, saved);
    a.frame_model = model;
  }
  if (pose)
    for (int q = 0; q < a.n_atoms; q++) a.pt[q] = pt_tfpt(*pose, a.frame[q]);
  else if (fresh)
    for (int q = 0; q < a.n_atoms; q++) a.pt[q] = a.frame[q];
}

// Whether one active group is satisfied by the partner's atoms: the sum of
// d^-6 over the pairs exceeds t = d0^-6 (the effective distance is below
// d0). The sum only grows, so the first pair that crosses t settles it.
bool group_satisfied(const air_side &a, const int g[2], const air_side &b, double t) {
  double S = 0.0;
  for (int i = g[0]; i <= g[1]; i++) {
    point3 p = a.pt[i];
    double ra = a.radius[i];
    for (int j = 0; j < b.n_atoms; j++) {
      double d = d_ptpt(p, b.pt[j]) - ra - b.radius[j];
      if (d < Contact) d = 1.0;
      double d2 = d * d;
      S += 1.0 / (d2 * d2 * d2);
      if (S > t) return true;
    }
  }
  return false;
}

// Active residues of side a satisfied by side b.
int satisfied(const air_side &a, const air_side &b, double t) {
  int c = 0;
  for (int g = 0; g < a.n_groups; g++) c += group_satisfied(a, a.group[g], b, t);
  return c;
}

void score_solutions(docking_results *results, air_side &rec, air_side &lig, double w, double t) {
  for (int s = 0; s < results->n_solutions; s++) {
    docking_solution *sol = &results->solutions[s];
    rigid_transform pose = vok_solution_pose(sol, sol->r12);
    place_side(rec, sol->receptor_model, nullptr);
    place_side(lig, sol->ligand_model, &pose);
    int c = satisfied(rec, lig, t) + satisfied(lig, rec, t);
    sol->e_air = (float)(-c * w);
    sol->e_total = sol->e_shape + sol->e_force + sol->e_air;
  }
}

}  // namespace

void vok_restraint(const search_params *params, docking_results *results, molecule_slot *receptor,
                   molecule_slot *ligand) {
  if (!results || results->n_solutions < 1) return;
  int n = results->n_solutions;
  vok_msg("\n");
  for (int s = 0; s < n; s++) {
    docking_solution *sol = &results->solutions[s];
    sol->e_air = 0.0f;
    sol->e_total = sol->e_shape + sol->e_force;
  }
  if (!params->restraint_enable || (!has_active(receptor) && !has_active(ligand))) {
    vok_msg("No AIRs enabled or defined. Skipping restraint checks.\n");
    return;
  }
  vok_msg("Applying AIRs to %d docking solutions...\n\n", n);
  int timer = note_time();
  double d0 = params->restraint_distance, d03 = d0 * d0 * d0;
  double t = 1.0 / (d03 * d03);
  air_side rec, lig;
  bool ok = setup_side(rec, receptor);
  ok = setup_side(lig, ligand) && ok;
  if (ok) score_solutions(results, rec, lig, params->restraint_energy, t);
  free_side(rec);
  free_side(lig);
  double seconds = timer >= 0 ? delta_time(timer) : 0.0;
  if (ok) vok_msg("Restraints done in %.2lf seconds.\n", seconds);
}
