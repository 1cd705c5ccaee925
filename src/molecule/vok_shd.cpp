// Spherical-harmonic coefficient sets.
#include "vok_shd.h"

#include "vok_vm.h"

#include <cmath>
#include <cstring>

static bool valid(const shd_set *set, int k) { return set && k >= 0 && k < SHD_COMPONENTS; }

// Degrees 0..order give (order+1)^2 coefficients, and a negative order gives 0, so order 2 gives
// 9.
static size_t n_coeffs(int order) { return order < 0 ? 0 : (size_t)(order + 1) * (size_t)(order + 1); }

// Number of doubles the component's array holds: the full size unless the
// component was set above the set's order.
static size_t array_size(const shd_set *set, int k) {
  // Takes the larger of the component's order and max_order, matching what vok_shd_set allocates.
  // With max_order 4, order 6 gives 49 doubles and order -1 gives 25.
  int n = set->order[k] > set->max_order ? set->order[k] : set->max_order;
  return n_coeffs(n);
}

// Sum of squares of the coefficients of degrees l0..l1 of one array.
static double sum_squares(const double *a, int l0, int l1) {
  double s = 0.0;
  // Degree l0 starts at index l0*l0. For l0 = l1 = 2 this sums indices 4..8, the five coefficients
  // of degree 2.
  for (size_t i = (size_t)l0 * (size_t)l0; i < n_coeffs(l1); i++) s += a[i] * a[i];
  return s;
}

shd_set *vok_shd_make(int N) {
  if (N < 0) return nullptr;
  shd_set *set = (shd_set *)vok_vm_get_0(sizeof(shd_set));
  if (!set) return nullptr;
  set->max_order = N;
  for (int k = 0; k < SHD_COMPONENTS; k++) {
    set->order[k] = N;
    set->alm[k] = (double *)vok_vm_get_0(sizeof(double) * n_coeffs(N));
    if (!set->alm[k]) {
      // Frees the arrays made so far along with the set, so a partly made set is never returned.
      vok_shd_free(set);
      return nullptr;
    }
  }
  return set;
}

void vok_shd_set(shd_set *set, int k, int n, const double *values) {
  if (!valid(set, k)) return;
  vok_vm_free(set->alm[k]);
  set->alm[k] = nullptr;
  set->order[k] = n;
  // The array is at least full size. For n = -1 with max_order 3, it is 16 doubles and nothing is
  // copied.
  size_t size = n_coeffs(n > set->max_order ? n : set->max_order);
  if (size == 0) return;
  set->alm[k] = (double *)vok_vm_get_0(sizeof(double) * size);
  if (!set->alm[k]) {
    // A failed allocation leaves the component absent, with a null array.
    set->order[k] = -1;
    return;
  }
  if (n >= 0 && values) memcpy(set->alm[k], values, sizeof(double) * n_coeffs(n));
}

void vok_shd_reset(shd_set *set, int k) {
  if (!set) return;
  // Any negative k selects all components 0..6.
  int k0 = k < 0 ? 0 : k, k1 = k < 0 ? SHD_COMPONENTS - 1 : k;
  if (k1 >= SHD_COMPONENTS) return;
  for (int j = k0; j <= k1; j++) {
    // Zero the whole array, whatever order the component had.
    if (set->alm[j]) memset(set->alm[j], 0, sizeof(double) * array_size(set, j));
    set->order[j] = -1;
  }
}

void vok_shd_free(shd_set *set) {
  if (!set) return;
  for (int k = 0; k < SHD_COMPONENTS; k++) vok_vm_free(set->alm[k]);
  vok_vm_free(set);
}

int vok_shd_order(const shd_set *set, int k) { return valid(set, k) ? set->order[k] : -1; }

double *vok_shd_alm(const shd_set *set, int k) { return valid(set, k) ? set->alm[k] : nullptr; }

double vok_shd_ri(const shd_set *set, int k, int l) {
  if (!valid(set, k) || !set->alm[k] || l < 0 || l > set->order[k]) return 0.0;
  return std::sqrt(sum_squares(set->alm[k], l, l));
}

double vok_shd_mag(const shd_set *set, int k, int L) {
  if (!valid(set, k) || !set->alm[k]) return 0.0;
  // The sum stops at the lower of L and the order. L = 3 with order 5 sums indices 0..15.
  int top = L < set->order[k] ? L : set->order[k];
  if (top < 0) return 0.0;
  return std::sqrt(sum_squares(set->alm[k], 0, top));
}
