// Packed pair ids and distance codes.
#include "vok_pairid.h"

#include <cmath>
#include <cstdlib>

// Hundredths of an Angstrom for each value of the 4-bit fraction field. The
// entries 91 and 99 only steer the rounding: a nearest step at 91 is taken as
// 90, at 99 as the next whole Angstrom.
static const int mr_tab[15] = {0, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90, 91, 99, 99};
static const int mr_last = 14;

static const unsigned id_mask = 2047;   // 11 bits of a sample id
static const unsigned did_mask = 1023;  // 10 bits of a distance code
static const double r12_max = 63.9;

unsigned vok_did_r12(double r) {
  double a = std::fabs(r);
  if (a > r12_max) a = r12_max;
  // Thousandths of an Angstrom, counted up once a value lies a tenth of a
  // thousandth past one: 0.0501 gives 51 while 0.05 stays 50, so an exact
  // midpoint between two steps goes to the lower step and anything past it
  // to the upper one.
  int m = (int)((a + 0.0009) * 1000.0);
  unsigned whole = (unsigned)(m / 1000);
  int f = m % 1000;

  int best = 1000, k_best = 0;
  for (int k = 0; k <= mr_last; k++) {
    int d = std::abs(f - 10 * mr_tab[k]);
    if (d >= best) continue;  // the first of equal distances wins
    best = d;
    k_best = k;
    if (k >= 13) return (whole + 1) << 4;  // .951 and above: next whole
  }
  if (k_best == 12) k_best = 11;
  return ((whole & 63) << 4) | (unsigned)k_best;
}

pair_id vok_vid_pack(unsigned lid, unsigned rid, unsigned did) {
  return (pair_id)((did & did_mask) << 22 | (rid & id_mask) << 11 | (lid & id_mask));
}

unsigned vok_lid_vid(pair_id id) { return id & id_mask; }

unsigned vok_rid_vid(pair_id id) { return (id >> 11) & id_mask; }

unsigned vok_did_vid(pair_id id) { return id >> 22; }

double vok_r12_vid(pair_id id) {
  unsigned whole = id >> 26;
  unsigned k = (id >> 22) & 15;
  if (k > (unsigned)mr_last) k = mr_last;  // 15 is never written; stay in the table
  return (whole * 100 + mr_tab[k]) * 0.01;
}

void vok_vid_unpack(pair_id id, unsigned *lid, unsigned *rid, double *r) {
  *lid = vok_lid_vid(id);
  *rid = vok_rid_vid(id);
  *r = vok_r12_vid(id);
}

unsigned vok_lid_vid_max(void) { return id_mask; }

unsigned vok_rid_vid_max(void) { return id_mask; }

double vok_r12_vid_max(void) { return r12_max; }
