// Accumulating weighted points into an expansion, and its normalisation.
#include "vok_anlm_accum.h"

#include "vok_anlm.h"
#include "vok_log.h"
#include "vok_rnl.h"
#include "vok_vm.h"
#include "vok_ylm.h"

// Within one n the (l, m) entries lie back to back: the block of (n, l)
// starts at anlm_index(n, l, -l) = n(n-1)(2n-1)/6 + l^2, the angular block
// of l at l^2. So one radial factor per (n, l) scales a contiguous run of
// 2l + 1 angular values, which the compiler vectorises.
void anlm_accum_point(int N, double *a, double w, const double *rad, const double *ylm) {
  for (int n = 1; n <= N; n++) {
    const double *rn = rad + rnl_index(n, 0);
    double *an = a + anlm_index(n, 0, 0);
    for (int l = 0; l < n; l++) {
      const double f = w * rn[l];
      const double *y = ylm + l * l;
      double *al = an + l * l;
      for (int j = 0; j <= 2 * l; j++) al[j] += f * y[j];
    }
  }
}

void anlm_accum_normalise(int N, double *a, const double *rnorm, const double *cnorm) {
  for (int n = 1; n <= N; n++) {
    const double *rn = rnorm + rnl_index(n, 0);
    double *an = a + anlm_index(n, 0, 0);
    for (int l = 0; l < n; l++) {
      const double f = rn[l];
      const double *c = cnorm + l * l;
      double *al = an + l * l;
      for (int j = 0; j <= 2 * l; j++) al[j] *= f * c[j];
    }
  }
}

int anlm_work_init(anlm_work *w, int N, anlm_basis basis) {
  *w = anlm_work{N, basis, nullptr, nullptr, nullptr, nullptr};
  size_t nr = (size_t)rnl_size(N), na = (size_t)N * (size_t)N;
  double *block = N > 0 ? (double *)vok_vm_get(sizeof(double) * 2 * (nr + na)) : nullptr;
  if (!block) {
    vok_err("No memory for the expansion work tables (N = %d).\n", N);
    return -1;
  }
  // One block, freed through rad.
  w->rad = block;
  w->rnorm = block + nr;
  w->ylm = block + 2 * nr;
  w->cnorm = block + 2 * nr + na;
  if (basis == ANLM_ETO)
    tnl_all_norm(N, w->rnorm);
  else
    hnl_all_norm(N, w->rnorm);
  ylm_all_norm(N - 1, w->cnorm);
  return 0;
}

void anlm_work_free(anlm_work *w) {
  vok_vm_free(w->rad);
  *w = anlm_work{0, w->basis, nullptr, nullptr, nullptr, nullptr};
}

void anlm_work_point(anlm_work *w, polar_point p) {
  if (w->basis == ANLM_ETO)
    tnl_all_bar(w->N, w->rad, p.r);
  else
    hnl_all_bar(w->N, w->rad, p.r);
  ylm_all_bar(w->N - 1, w->ylm, p.theta, p.phi);
}

void anlm_work_add(anlm_work *w, double *a, double wt, polar_point p) {
  anlm_work_point(w, p);
  anlm_accum_point(w->N, a, wt, w->rad, w->ylm);
}

void anlm_work_normalise(const anlm_work *w, double *a) { anlm_accum_normalise(w->N, a, w->rnorm, w->cnorm); }
