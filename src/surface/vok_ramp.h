// Colour ramps: a scalar (a surface property, a polar angle) mapped to a
// colour.
//
// A ramp has one colour at and below its minimum, one inside a middle band
// and one at and above its maximum, blended linearly between the band edges
// and the range ends. It also keeps a copy of the three colours it was made
// with, so a colour editor can be undone. Ramps are plain values with no
// owned memory: copy them whole; the application's ramp tables hold them.
//
// Colours are R, G, B doubles in 0..1 (out-of-range values are clamped when
// a colour is packed). A packed colour is A<<24 | B<<16 | G<<8 | R, each
// channel 255 times its 0..1 value, truncated (vok_rgba_d2i).
//
// After every successful range setting min < max and
// min <= band_low < band_high <= max hold.
#pragma once

struct colour_ramp {
  char name[40];  // label, at most 39 characters, NUL-padded
  double min, max;
  double band_low, band_high;  // edges of the middle band
  double min_colour[3], mid_colour[3], max_colour[3];
  double saved_min_colour[3], saved_mid_colour[3], saved_max_colour[3];
};

// Builds a ramp named `name` (cut to 39 characters; null reads as empty) over
// the range a..b with middle-band fraction `fraction`, coloured and saved with
// the three colours, and copies it whole to *out. Returns 1; 0 after
// vok_err when the range is refused (see vok_ramp_range), *out untouched.
int vok_ramp_make(colour_ramp *out, const char *name, const double min_colour[3],
                  const double mid_colour[3], const double max_colour[3], double a, double b,
                  double fraction);

// Sets the range to a..b in either order and the middle band to `fraction`
// (clamped to 0..1) of it, centred: 1 makes the whole range the band, 0 runs
// the band from the middle to max. Equal ends are widened by 0.001 each way.
// Returns 1; 0 after vok_err, ramp unchanged, when an end or the span is not
// finite or the fraction is not a number.
int vok_ramp_range(colour_ramp *ramp, double a, double b, double fraction);

// Sets the three colours; the saved copies stay.
void vok_ramp_colour(colour_ramp *ramp, const double min_colour[3], const double mid_colour[3],
                     const double max_colour[3]);

// Restores the three colours saved when the ramp was made; range and band
// stay.
void vok_ramp_reset(colour_ramp *ramp);

// Packed RGBA colour of `value` with opacity `alpha` (clamped to 0..1). A
// value that is not a number takes max_colour.
int vok_ramp_value(const colour_ramp *ramp, double alpha, double value);

// ---------------------------------------------------------------------------
// Ramp tables. The application keeps its ramps in small tables whose ramp 0
// ("Classic") colours by polar angle over 0..pi with a middle band of 0.5, and
// whose other ramps colour a property: made over -1..1 with a band of 0.15 and
// refitted to the data before they colour. Every table ramp runs red at the
// low end, light grey in the band and blue at the high end.

// Makes ramps[0] the classic ramp and ramps[k] (k = 1..n-1) property ramps
// titled titles[k - 1].
void vok_ramp_make_table(colour_ramp *ramps, int n, const char *const *titles);

// Copies ramp k of an n-ramp table to *out and returns out. k = -1: the
// current ramp; k = -2: the current ramp after its made colours are restored.
// A current index or any other k outside 0..n-1 stands for ramp 0.
colour_ramp *vok_ramp_table_get(colour_ramp *out, colour_ramp *ramps, int n, int current, int k);

// Fits a table ramp to the data range lo..hi (band 0.15). A ramp whose ends
// both lie within 0.001 of lo and hi already fits and is left alone, so
// drawing the same data again does not disturb a band set by hand. Returns 1
// when the ramp changed, else 0.
int vok_ramp_fit(colour_ramp *ramp, double lo, double hi);
