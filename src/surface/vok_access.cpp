// Solvent accessibility by point sampling: the overlap pairs come from the
// cell grid (vok_pairs), and each pair covers the samples of either sphere
// that fall inside the other.
#include "vok_access.h"

#include "vok_log.h"
#include "vok_pairs.h"
#include "vok_platonic.h"
#include "vok_vm.h"

#include <cmath>
#include <cstdint>
#include <cstring>

enum : unsigned char { SAMPLE_COVERED = 1, SAMPLE_EXPOSED = 3 };

// Working storage of one accessibility run.
struct access_work {
  int m;                  // samples per atom
  const float *u;         // m unit directions (x, y, z)
  unsigned char *state;   // atom i's samples at i m .. i m + m - 1
  int16_t *count;         // exposed samples per atom
  float *r;               // grown radii
};

// Covers, among atom a's exposed samples, those whose direction p has
// sign * (v . p) > sign * t; returns at once when none can qualify.
static void cover(access_work *w, int a, const float v[3], float t, float sign) {
  if (sign > 0 ? t >= 1.0f : t <= -1.0f) return;  // |v . p| <= 1
  unsigned char *st = w->state + (size_t)a * w->m;
  const float *u = w->u;
  int left = w->count[a];
  for (int k = 0; k < w->m && left > 0; k++) {
    float dot = v[0] * u[3 * k] + v[1] * u[3 * k + 1] + v[2] * u[3 * k + 2];
    if (st[k] == SAMPLE_EXPOSED && sign * dot > sign * t) {
      st[k] = SAMPLE_COVERED;
      left--;
    }
  }
  w->count[a] = (int16_t)left;
}

static void cover_all(access_work *w, int a) {
  memset(w->state + (size_t)a * w->m, SAMPLE_COVERED, (size_t)w->m);
  w->count[a] = 0;
}

// Spheres i and j (grown radii Ri, Rj) at distance d along unit vector u from
// i to j meet in a circle whose plane lies h = (d^2 + Ri^2 - Rj^2) / (2 d)
// from c_i. Sample c_i + Ri p lies inside sphere j exactly when u.p > h / Ri;
// sample c_j + Rj p lies inside sphere i exactly when u.p < (h - d) / Rj.
// Two atoms at one place have no direction between them: the smaller sphere
// then lies wholly inside the larger, and equal spheres cover nothing.
static void occlude_samples(access_work *w, int i, int j, const float c[3], float d2) {
  float ri = w->r[i], rj = w->r[j], d = std::sqrt(d2);
  if (!(d > 0.0f)) {
    if (ri < rj) cover_all(w, i);
    if (rj < ri) cover_all(w, j);
    return;
  }
  float u[3] = {c[0] / d, c[1] / d, c[2] / d};
  float h = (d2 + ri * ri - rj * rj) / (2.0f * d);
  if (w->count[i] > 0) cover(w, i, u, h / ri, 1.0f);
  if (w->count[j] > 0) cover(w, j, u, (h - d) / rj, -1.0f);
}

static void work_free(access_work *w) {
  vok_vm_free((void *)w->u);
  vok_vm_free(w->state);
  vok_vm_free(w->count);
  vok_vm_free(w->r);
}

static int work_open(access_work *w, int n, int m) {
  *w = {};
  w->m = m;
  w->u = unit_sphere_points(m);
  w->state = (unsigned char *)vok_vm_get((size_t)n * m);
  w->count = (int16_t *)vok_vm_get(sizeof(int16_t) * n);
  w->r = (float *)vok_vm_get(sizeof(float) * n);
  if (w->u && w->state && w->count && w->r) return 0;
  work_free(w);
  return -1;
}

int vok_accessibility(int n, int m, bounding_box box, const float (*positions)[3],
                      const float *radii, unsigned char *flags, double probe) {
  if (n < 1) return 0;
  if (m < 1 || m > INT16_MAX) {
    vok_err("No point set of %d points.\n", m);
    return -1;
  }
  access_work w;
  if (work_open(&w, n, m) < 0) return -1;
  for (int i = 0; i < n; i++) {
    w.r[i] = (float)(radii[i] + probe);
    w.count[i] = (int16_t)(flags[i] ? m : 0);
  }
  memset(w.state, SAMPLE_EXPOSED, (size_t)n * m);
  uint32_t(*pairs)[2];
  float *d2;
  int np = vok_accessible_pairs(n, positions, w.r, box, flags, &pairs, &d2);
  if (np < 0) {
    work_free(&w);
    return -1;
  }
  for (int p = 0; p < np; p++) {
    int i = (int)pairs[p][0], j = (int)pairs[p][1];
    if (w.count[i] == 0 && w.count[j] == 0) continue;
    float c[3] = {positions[j][0] - positions[i][0], positions[j][1] - positions[i][1],
                  positions[j][2] - positions[i][2]};
    occlude_samples(&w, i, j, c, d2[p]);
  }
  int accessible = 0;
  for (int i = 0; i < n; i++) accessible += flags[i] = w.count[i] > 0;
  vok_vm_free(pairs);
  vok_vm_free(d2);
  work_free(&w);
  return accessible;
}
