// Spherical-harmonic coefficient sets of a surface and its properties.
//
// A shd_set holds the real spherical-harmonic expansions of one model's
// surface shape and of properties on that surface: component 0 the surface,
// 1 MEP, 2 IEL, 3 EA or EAL, 4 ALPHA(L) (read from SD data items), 5 and 6
// computed by the surface code. Each component has its own order, -1 when
// absent; coefficient (l, m), l = 0..order, m = -l..l, sits at l*l + l + m,
// so a component of order n uses (n+1)^2 doubles.
//
// The set owns its seven arrays. It is made at a maximum order N that fixes
// the size of a full array, (N+1)^2; a component set at a higher order gets
// an array of its own size. The store (or whoever made the set) frees it with
// vok_shd_free. Component numbers outside 0..6 are ignored by every call.
#pragma once

enum { SHD_COMPONENTS = 7 };

struct shd_set {
  int max_order;                 // N, the order the set was made at
  int order[SHD_COMPONENTS];     // order of each component; -1 when absent
  double *alm[SHD_COMPONENTS];   // component arrays, owned
};

// A new set: every order N, every array (N+1)^2 zeroed doubles; null when
// memory runs out or N < 0.
shd_set *vok_shd_make(int N);
// Replaces component k by the first (n+1)^2 values (a zeroed full-size array
// when n < N, so the set's full size stays readable); n < 0 leaves a zeroed
// full-size array and copies nothing.
void vok_shd_set(shd_set *set, int k, int n, const double *values);
// Zeroes component k (k = -1: all) and sets its order to -1.
void vok_shd_reset(shd_set *set, int k);
// Frees the seven arrays and the set; null is allowed.
void vok_shd_free(shd_set *set);
// The component's order (-1 for a missing set or component).
int vok_shd_order(const shd_set *set, int k);
// The component's array (null for a missing set or component).
double *vok_shd_alm(const shd_set *set, int k);
// sqrt of the sum of squares of the 2l+1 coefficients of degree l; 0 when l
// is negative or above the component's order.
double vok_shd_ri(const shd_set *set, int k, int l);
// sqrt of the sum of squares of every coefficient of degree up to
// min(L, order).
double vok_shd_mag(const shd_set *set, int k, int L);
