// Electrostatic coefficients of a model: charge density and potential.
#include "vok_electro.h"

#include "vok_anlm.h"
#include "vok_anlm_accum.h"
#include "vok_docking_frame.h"
#include "vok_log.h"
#include "vok_math.h"
#include "vok_mol.h"
#include "vok_model.h"
#include "vok_rnl.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <cmath>

const double VOK_COULOMB_VOLTS = 14.399765301595345;

namespace {

// -4 pi: Poisson's equation in Gaussian form, laplacian(phi) = -4 pi rho.
const double kMinusFourPi = -12.566370614359172;
// The receptor-ligand energy of the direct check: the Coulomb constant in
// kJ mol^-1 Angstrom e^-2 over a dielectric of 8.
const double kPairEnergy = 173.66959861085633;

// Atoms that take part in an electrostatic sum: the first alternate
// location only, switched on, and charged.
bool charged_atom(int i) {
  char alt = mol_atom_altatm(i);
  return (alt == ' ' || alt == 'A') && mol_atom_access(i) && mol_atom_charge(i) != 0.0;
}

// The density of model k: sum over its atoms of q t_nl(r) y_lm. Returns the
// atoms taken.
int es_density(const molecule_slot *slot, int k, double R, anlm_work *w, double *density) {
  int first, last, used = 0;
  vok_model_atoms(slot, k, &first, &last);
  for (int i = first; i >= 0 && i <= last; i++) {
    if (!charged_atom(i)) continue;
    polar_point p = pp_pt(mol_atom_pt(i));
    if (p.r > 2.0 * R) continue;
    if (p.r < 1.0) {
      vok_msg("Small R=%10.3e for atom %d %s\n", p.r, i, mol_atom_name(i));
      continue;
    }
    anlm_work_add(w, density, mol_atom_charge(i), p);
    used++;
  }
  anlm_work_normalise(w, density);
  return used;
}

// The potential from the density, l by l. With phi = sum x_n t_nl y_lm, the
// Galerkin form of laplacian(phi) = -4 pi rho in the orthonormal basis is
// T x = -4 pi d, T[n][n'] = <t_nl | laplacian | t_n'l> (tnjl) and d the
// density coefficients of the same (l, m). T depends on l alone, so it is
// inverted once per l and applied to each of the 2l + 1 right-hand sides.
// work holds 2 N^2 + 2 N doubles.
void es_potential(int N, const double *density, double *potential, double *work) {
  double *T = work, *Tinv = work + N * N, *b = work + 2 * N * N, *x = b + N;
  for (int l = 0; l < N; l++) {
    const int K = N - l;
    for (int i = 0; i < K; i++)
      for (int j = 0; j < K; j++) T[i * K + j] = tnjl(l + 1 + i, l + 1 + j, l);
    mat_inverse(K, T, Tinv);  // a singular T leaves Tinv zeroed, after a message
    for (int m = -l; m <= l; m++) {
      for (int i = 0; i < K; i++) b[i] = kMinusFourPi * density[anlm_index(l + 1 + i, l, m)];
      mat_x_col(K, Tinv, b, x);
      for (int i = 0; i < K; i++) potential[anlm_index(l + 1 + i, l, m)] = x[i];
    }
  }
  anlm_scale(N, potential, potential, VOK_COULOMB_VOLTS);
}

}  // namespace

int vok_es_calc(molecule_slot *slot, int k, int N, double R) {
  if (!slot->loaded) return 0;
  const char *name = vok_model_name(slot, k);
  vok_msg("Calculating electrostatics for molecule %s.\n", name);
  model_coeffs *c = slot->models && k >= 0 && k <= slot->n_models ? &slot->models[k].coeffs : nullptr;
  if (!c || !c->elec[0] || !c->elec[1]) {
    vok_err("No electrostatic vectors allocated for model %d of %s.\n", k, name);
    return -1;
  }
  anlm_work w;
  double *work = (double *)vok_vm_get(sizeof(double) * (2 * N * N + 2 * N));
  if (!work || anlm_work_init(&w, N, ANLM_ETO) < 0) {
    if (!work) vok_err("No memory for the electrostatics of %s (N = %d).\n", name, N);
    vok_vm_free(work);
    return -1;
  }
  int timer = note_time();
  rigid_transform saved = vok_docking_frame_set(slot, k);
  int used = es_density(slot, k, R, &w, c->elec[1]);
  vok_docking_frame_restore(slot, saved);
  vok_msg("Charge density for molecule %s to N = %d:  %d atoms done in %.2lf seconds.\n",
          vok_model_name(slot, k), N, used, delta_time(timer));
  timer = note_time();
  es_potential(N, c->elec[1], c->elec[0], work);
  vok_msg("Potential for molecule %s to N = %d done in %.2lf seconds.\n", vok_model_name(slot, k), N,
          delta_time(timer));
  anlm_work_free(&w);
  vok_vm_free(work);
  return 0;
}

// ---------------------------------------------------------------------------
// Direct checks

int vok_get_mol_pts(molecule_slot *slot, double **points) {
  *points = nullptr;
  if (!slot->loaded) return 0;
  rigid_transform saved = vok_docking_frame_set(slot, 0);
  int chains, residues, atoms, bonds;
  mol_structure(&chains, &residues, &atoms, &bonds);
  double *p = atoms > 0 ? (double *)vok_vm_get(sizeof(double) * 3 * (size_t)atoms) : nullptr;
  for (int i = 0; p && i < atoms; i++) {
    point3 q = mol_atom_pt(i);
    p[3 * i] = q.x, p[3 * i + 1] = q.y, p[3 * i + 2] = q.z;
  }
  vok_docking_frame_restore(slot, saved);
  *points = p;
  return p ? atoms : 0;
}

void vok_es_exact_potential(molecule_slot *slot) {
  double *p;
  int n = vok_get_mol_pts(slot, &p);
  int timer = note_time();
  vok_msg("Exact potentials along +z axis (Volts, Kr=1)...\n\n");
  mol_select(slot->store);
  for (int i = 0; i <= 80; i++) {
    const double z = 0.5 * i;
    double v = 0.0;
    for (int a = 0; a < n; a++) {
      double dx = p[3 * a], dy = p[3 * a + 1], dz = p[3 * a + 2] - z;
      v += mol_atom_charge(a) / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    vok_msg("%6.2lf, %.4lf.\n", z, VOK_COULOMB_VOLTS * v);
  }
  vok_msg("Calculated exact potentials over %d atoms in %.2lf s.\n", n, delta_time(timer));
  vok_vm_free(p);
}

namespace {

// The charged atoms of a slot in model 0's docking frame: positions (3
// doubles) and charges, packed; the count.
int charged_points(molecule_slot *slot, double **points, double **charges) {
  double *p;
  int n = vok_get_mol_pts(slot, &p), kept = 0;
  *charges = n > 0 ? (double *)vok_vm_get(sizeof(double) * (size_t)n) : nullptr;
  if (!*charges) {
    vok_vm_free(p);
    *points = nullptr;
    return 0;
  }
  mol_select(slot->store);
  for (int i = 0; i < n; i++) {
    if (!charged_atom(i)) continue;
    for (int a = 0; a < 3; a++) p[3 * kept + a] = p[3 * i + a];
    (*charges)[kept++] = mol_atom_charge(i);
  }
  *points = p;
  return kept;
}

}  // namespace

void vok_es_exact_energy(molecule_slot *receptor, molecule_slot *ligand, double d) {
  double *rp, *rq, *lp, *lq;
  int nr = charged_points(receptor, &rp, &rq), nl = charged_points(ligand, &lp, &lq);
  for (int deg = -180; deg < 180; deg++) {
    const double a = deg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double e = 0.0;
    for (int j = 0; j < nl; j++) {
      // The ligand atom turned by a about z, then moved d along +z.
      const double x = c * lp[3 * j] - s * lp[3 * j + 1], y = s * lp[3 * j] + c * lp[3 * j + 1];
      const double z = lp[3 * j + 2] + d;
      for (int i = 0; i < nr; i++) {
        double dx = rp[3 * i] - x, dy = rp[3 * i + 1] - y, dz = rp[3 * i + 2] - z;
        double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (r >= 3.0 && r <= 40.0) e += rq[i] * lq[j] / r;
      }
    }
    vok_msg("%d  %.2lf\n", deg, kPairEnergy * e);
  }
  vok_vm_free(rp), vok_vm_free(rq), vok_vm_free(lp), vok_vm_free(lq);
}
