// Correlation factors and the sizes derived from the search settings.
#include "vok_search_params.h"

#include "vok_log.h"
#include "vok_platonic.h"
#include "vok_vm.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

static const double kPi = 3.141592653589793;

// Fields go in struct order t, z, f, e, g, q, p, so 11 is Q and 0 is P. The three scales stay 0
// until rescale fills them.
static const correlation_factors kStartFactors = {1.0, 5.0, 0.6, 0.2, 700.0, 11.0, 0.0, 0, 0, 0};

static correlation_factors factors = kStartFactors;
// Stays false until the first rescale, so vok_correlation computes the scales on first use even
// when no factor was ever set.
static bool scaled = false;

// Electrostatic energy per unit of the charge-potential correlation, and
// kcal to kJ for the pair potentials.
static const double kElecUnit = 6.0302926809374995;
static const double kKcal = 4.184;

// With the start factors: ee_scale = 1 x 6.0303, pp_scale = 5 x 4.184 = 20.92, es_scale = -0.001 x
// 700 = -0.7.
static void rescale(void) {
  factors.ee_scale = factors.t * kElecUnit;
  factors.pp_scale = factors.z * kKcal;
  factors.es_scale = -0.001 * factors.g;
  scaled = true;
}

// Writes the member through the pointer, then recomputes all three scales, so setting F, E, P or Q
// also rescales.
static void set_factor(char letter, double correlation_factors::*field, double v) {
  factors.*field = v;
  rescale();
  vok_msg("Setting Factor %c = %.2lf\n", letter, v);
}

// ---------------------------------------------------------------------------

const correlation_factors *vok_correlation(void) {
  if (!scaled) rescale();
  return &factors;
}

void vok_correlation_rescale(void) { rescale(); }

void vok_correlation_reset(void) {
  factors = kStartFactors;
  rescale();
}

void anlm_cross_t(double v) { set_factor('T', &correlation_factors::t, v); }
void anlm_cross_z(double v) { set_factor('Z', &correlation_factors::z, v); }
void anlm_cross_f(double v) { set_factor('F', &correlation_factors::f, v); }
void anlm_cross_e(double v) { set_factor('E', &correlation_factors::e, v); }
void anlm_cross_g(double v) { set_factor('G', &correlation_factors::g, v); }
void anlm_cross_p(double v) { set_factor('P', &correlation_factors::p, v); }
void anlm_cross_q(double v) { set_factor('Q', &correlation_factors::q, v); }

// ---------------------------------------------------------------------------
// Sizes

// How many buffer rows one side's sample set is worth: close to 5.5 sqrt(n)
// for the tabulated sets. Past the last row the factor keeps growing as
// sqrt(n), so a finer set never gets a smaller buffer than a coarser one.
static int side_factor(int n) {
  static const struct {
    int max_samples, k;
  } rows[] = {{642, 141}, {812, 158}, {1002, 173}, {1442, 200}};
  // The first row whose limit is at least n wins, so n = 900 gives 173.
  for (const auto &r : rows)
    if (n <= r.max_samples) return r.k;
  // Past 1442 samples, n = 2562 gives 200 x sqrt(1.777) = 266.6, truncated to 266.
  return (int)(200.0 * std::sqrt((double)n / 1442.0));
}

static int64_t side_share(const float *samples, int n, double range) {
  if (n < 1 || !samples) return 0;
  // Multiplies before it divides, in 64 bits, to keep integer precision: n = 642 with 321 in range
  // gives 141 x 321 / 642 = 70.
  return (int64_t)side_factor(n) * vok_samples_in_range(samples, n, range) / n;
}

int vok_search_samples(int n, float **samples, int32_t **flags) {
  *flags = nullptr;
  setup_platonic();
  int handed = platonic_samples(n, samples);
  if (handed > 0) *flags = (int32_t *)vok_vm_get_0(sizeof(int32_t) * (size_t)handed);
  // Also taken when no samples were handed out, and the sample block is freed either way. The
  // caller therefore never holds samples without flags.
  if (!*flags) {
    vok_vm_free(*samples);
    *samples = nullptr;
    return 0;
  }
  // An n below 1 searches one sample. Otherwise it searches n, capped at the count handed out.
  return n < 1 ? 1 : n < handed ? n : handed;
}

int vok_samples_in_range(const float *samples, int n, double range) {
  int c = 0;
  // Beta is the first float of each (beta, gamma) pair.
  for (int i = 0; samples && i < n; i++) c += samples[2 * i] <= range;
  return c;
}

int vok_docker_range(const float *ar_samples, int nr, const float *al_samples, int nl,
                     double receptor_range, double ligand_range) {
  // Two sides of 70 give 4900, which rounds to 5000 and is raised to 10000. Two full sides of 141
  // give 19881, which rounds to 20000.
  int64_t v = side_share(ar_samples, nr, receptor_range) * side_share(al_samples, nl, ligand_range);
  v = (v + 999) / 1000 * 1000;
  if (v < 10000) v = 10000;
  if (v > 30000) v = 30000;
  return (int)v;
}

int vok_fft_bandlimit(double step) {
  static const struct {
    double degrees;
    int size;
  } rows[] = {{5.5, 32}, {6.0, 30},  {6.5, 27},  {7.0, 26},  {7.5, 24},
              {8.0, 22}, {9.0, 20}, {10.0, 18}, {12.0, 16}, {15.0, 12}};
  const double rad = kPi / 180.0;
  // Starts from the 7.5 degree entry, and only a strictly nearer entry replaces the best, so on a
  // tie the earlier one stays.
  double best = (step - 7.5 * rad) * (step - 7.5 * rad);
  int size = 24;
  for (const auto &r : rows) {
    double d = (step - r.degrees * rad) * (step - r.degrees * rad);
    if (d < best) {
      best = d;
      size = r.size;
    }
  }
  return size;
}

int lumv_make(int L, int32_t **table) {
  *table = nullptr;
  if (L < 0) {
    vok_err("lumv_make: bad order %d.\n", L);
    return -1;
  }
  int64_t total = 0;
  // Counts in 64 bits so that an oversized order is caught before the int return: L = 1 gives 1 +
  // 27 = 28.
  for (int64_t l = 0; l <= L; l++) total += (2 * l + 1) * (2 * l + 1) * (2 * l + 1);
  if (total > INT_MAX) {
    vok_err("lumv_make: order %d is too large.\n", L);
    return -1;
  }
  int32_t *t = (int32_t *)vok_vm_get(sizeof(int32_t) * (size_t)(L + 1) * (size_t)(L + 1));
  if (!t) return -1;
  int32_t offset = 0;
  for (int l = 0; l <= L; l++) {
    int32_t block = (2 * l + 1) * (2 * l + 1);
    // For L = 1: (0,0) sits at 0, then (1,-1) at 1, (1,0) at 10 and (1,1) at 19, each l = 1 block
    // 9 long, for a total of 28.
    for (int m = -l; m <= l; m++, offset += block) t[l * l + l + m] = offset;
  }
  *table = t;
  return (int)total;
}
