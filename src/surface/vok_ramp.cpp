// Colour ramps: range and band setting, colour editing and colour lookup.
#include "vok_ramp.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "vok_colours.h"
#include "vok_log.h"

// Half-width given to a ramp whose two ends are equal, so a single value
// still has a span to blend over.
static const double RAMP_MIN_HALF = 0.001;

static void copy3(double out[3], const double in[3]) { std::memcpy(out, in, 3 * sizeof(double)); }

// 0..1, with a NaN read as 0: a NaN would otherwise reach the float to int
// conversion of the packing, which is undefined.
static double unit_clamp(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

// Widens equal ends by RAMP_MIN_HALF each way. Far from zero that step is
// lost in rounding, so the ends then move to their neighbouring doubles.
static void widen_equal_ends(double *lo, double *hi) {
  *lo -= RAMP_MIN_HALF;
  *hi += RAMP_MIN_HALF;
  if (!(*lo < *hi)) {
    *lo = std::nextafter(*lo, -HUGE_VAL);
    *hi = std::nextafter(*hi, HUGE_VAL);
  }
}

// Middle band of fraction f of lo..hi, centred on the middle. The band's
// half-width is f h, h being half the span; a band too narrow to tell from
// rounding (fraction 0) runs from the middle to hi instead.
static void centred_band(double lo, double hi, double f, double *band_lo, double *band_hi) {
  double h = 0.5 * (hi - lo);
  double noise = 4.0 * DBL_EPSILON * std::fmax(std::fabs(lo), std::fabs(hi));
  *band_lo = lo + (1.0 - f) * h;
  *band_hi = hi - (1.0 - f) * h;
  if (!(*band_hi - *band_lo > noise)) *band_hi = hi;
  // A span of one or two doubles can round the middle onto hi.
  if (!(*band_lo < *band_hi)) *band_lo = lo;
}

// Colour of a value on the ramp before clamping, by the tests of the lookup
// in order: above max, upper blend, below min, band, lower blend.
static void ramp_rgb(const colour_ramp *r, double v, double rgb[3]) {
  if (!(v < r->max)) {  // also a NaN
    copy3(rgb, r->max_colour);
  } else if (v >= r->band_high) {
    // band_high <= v < max, so the denominator is positive
    double t = (v - r->band_high) / (r->max - r->band_high);
    vok_rgb_blend_d(r->max_colour, r->mid_colour, rgb, t);
  } else if (v <= r->min) {
    copy3(rgb, r->min_colour);
  } else if (v > r->band_low) {
    copy3(rgb, r->mid_colour);
  } else {
    // min < v <= band_low, so the denominator is negative
    double t = (v - r->band_low) / (r->min - r->band_low);
    vok_rgb_blend_d(r->min_colour, r->mid_colour, rgb, t);
  }
}

int vok_ramp_make(colour_ramp *out, const char *name, const double min_colour[3],
                  const double mid_colour[3], const double max_colour[3], double a, double b,
                  double fraction) {
  colour_ramp r;
  std::memset(&r, 0, sizeof r);
  if (name) std::strncpy(r.name, name, sizeof r.name - 1);
  if (!vok_ramp_range(&r, a, b, fraction)) return 0;
  vok_ramp_colour(&r, min_colour, mid_colour, max_colour);
  copy3(r.saved_min_colour, min_colour);
  copy3(r.saved_mid_colour, mid_colour);
  copy3(r.saved_max_colour, max_colour);
  *out = r;
  return 1;
}

int vok_ramp_range(colour_ramp *ramp, double a, double b, double fraction) {
  double lo = std::fmin(a, b), hi = std::fmax(a, b);
  if (std::isnan(a) || std::isnan(b) || std::isnan(fraction)) {
    vok_err("Colour ramp range %g .. %g, band fraction %g: not a number.\n", a, b, fraction);
    return 0;
  }
  if (!(lo < hi)) widen_equal_ends(&lo, &hi);
  if (!std::isfinite(hi - lo)) {
    vok_err("Colour ramp range %g .. %g has no finite span.\n", a, b);
    return 0;
  }
  double f = unit_clamp(fraction);
  ramp->min = lo;
  ramp->max = hi;
  centred_band(lo, hi, f, &ramp->band_low, &ramp->band_high);
  return 1;
}

void vok_ramp_colour(colour_ramp *ramp, const double min_colour[3], const double mid_colour[3],
                     const double max_colour[3]) {
  copy3(ramp->min_colour, min_colour);
  copy3(ramp->mid_colour, mid_colour);
  copy3(ramp->max_colour, max_colour);
}

void vok_ramp_reset(colour_ramp *ramp) {
  copy3(ramp->min_colour, ramp->saved_min_colour);
  copy3(ramp->mid_colour, ramp->saved_mid_colour);
  copy3(ramp->max_colour, ramp->saved_max_colour);
}

int vok_ramp_value(const colour_ramp *ramp, double alpha, double value) {
  double rgba[4];
  ramp_rgb(ramp, value, rgba);
  rgba[3] = alpha;
  // Clamped, alpha too: the packing masks each channel to a byte, so 1.5
  // would wrap round to a dim 127 instead of saturating.
  for (double &c : rgba) c = unit_clamp(c);
  return vok_rgba_d2i(rgba);
}

// ===========================================================================
// Ramp tables

static const double kTableLow[3] = {1.0, 0.0, 0.0};
static const double kTableMid[3] = {0.9, 0.9, 0.9};
static const double kTableHigh[3] = {0.0, 0.0, 1.0};
static const double kTablePi = 3.14159265358979323846;

void vok_ramp_make_table(colour_ramp *ramps, int n, const char *const *titles) {
  for (int k = 0; k < n; k++) {
    bool classic = k == 0;
    vok_ramp_make(&ramps[k], classic ? "Classic" : titles[k - 1], kTableLow, kTableMid, kTableHigh,
                  classic ? 0.0 : -1.0, classic ? kTablePi : 1.0, classic ? 0.5 : 0.15);
  }
}

colour_ramp *vok_ramp_table_get(colour_ramp *out, colour_ramp *ramps, int n, int current, int k) {
  if (current < 0 || current >= n) current = 0;
  if (k == -2) vok_ramp_reset(&ramps[current]);
  if (k < 0) k = current;
  if (k >= n) k = 0;
  *out = ramps[k];
  return out;
}

int vok_ramp_fit(colour_ramp *ramp, double lo, double hi) {
  if (std::fabs(ramp->min - lo) <= 0.001 && std::fabs(ramp->max - hi) <= 0.001) return 0;
  return vok_ramp_range(ramp, lo, hi, 0.15);
}
