// Pair ids and distance codes: the field layout at its limits, and the
// rounding of separations to the coarse table of hundredths.
#include "vok_pairid.h"

#include <gtest/gtest.h>

#include <cmath>

// The code of whole Angstroms w and fraction index k.
static unsigned did_of(unsigned w, unsigned k) { return w << 4 | k; }

TEST(PairId, DistanceCodes) {
  struct row {
    const char *name;
    double r;
    unsigned did;
  } rows[] = {
      {"zero", 0.0, did_of(0, 0)},
      {"3.1", 3.1, did_of(3, 1)},
      {"negative uses |r|", -3.1, did_of(3, 1)},
      {"midpoint to lower step", 0.05, did_of(0, 0)},
      {"just past midpoint", 0.0501, did_of(0, 1)},
      {"12.95 keeps .90", 12.95, did_of(12, 11)},
      {"12.9501 rounds up", 12.9501, did_of(13, 0)},
      {"quarter", 7.25, did_of(7, 3)},
      {"three quarters", 7.75, did_of(7, 9)},
      {"largest", 63.9, did_of(63, 11)},
      {"clamped", 100.0, did_of(63, 11)},
      {"clamped negative", -100.0, did_of(63, 11)},
  };
  for (const row &c : rows) EXPECT_EQ(vok_did_r12(c.r), c.did) << c.name;
}

// Every thousandth of one Angstrom against the rounding table: the last
// thousandth of each step and the hundredths it stands for.
TEST(PairId, EveryThousandthRoundsToItsStep) {
  struct step {
    int last;       // last thousandth mapped to this step
    int hundredths; // 100 = the next whole Angstrom
  } steps[] = {{50, 0},   {150, 10}, {225, 20}, {275, 25}, {350, 30}, {450, 40}, {550, 50},
               {650, 60}, {725, 70}, {775, 75}, {850, 80}, {950, 90}, {999, 100}};
  int s = 0;
  for (int f = 0; f < 1000; f++) {
    while (f > steps[s].last) s++;
    double r = 5.0 + f / 1000.0;
    double want = 5.0 + steps[s].hundredths / 100.0;
    pair_id id = vok_vid_pack(0, 0, vok_did_r12(r));
    EXPECT_NEAR(vok_r12_vid(id), want, 1e-12) << "r = " << r;
  }
}

TEST(PairId, PackAndUnpackAtTheLimits) {
  pair_id id = vok_vid_pack(2047, 2047, vok_did_r12(63.9));
  EXPECT_EQ(id, 0xFFFFFFFFu & ~(1u << 24));
  unsigned lid = 0, rid = 0;
  double r = 0.0;
  vok_vid_unpack(id, &lid, &rid, &r);
  EXPECT_EQ(lid, 2047u);
  EXPECT_EQ(rid, 2047u);
  EXPECT_DOUBLE_EQ(r, 63.9);
  EXPECT_EQ(vok_lid_vid_max(), 2047u);
  EXPECT_EQ(vok_rid_vid_max(), 2047u);
  EXPECT_DOUBLE_EQ(vok_r12_vid_max(), 63.9);
  EXPECT_DOUBLE_EQ(vok_r12_vid(vok_vid_pack(0, 0, vok_did_r12(100.0))), 63.9);
}

TEST(PairId, FieldsKeepOnlyTheirOwnBits) {
  EXPECT_EQ(vok_vid_pack(2048 + 5, 4096 + 7, 1024 + 3), vok_vid_pack(5, 7, 3));
  pair_id id = vok_vid_pack(1234, 567, 890);
  EXPECT_EQ(vok_lid_vid(id), 1234u);
  EXPECT_EQ(vok_rid_vid(id), 567u);
  EXPECT_EQ(vok_did_vid(id), 890u);
  EXPECT_EQ(vok_did_vid(0xFFFFFFFFu), 1023u);  // a logical shift, no sign
}

// The encoder never writes a fraction index above 11; ids from elsewhere may
// carry 12 to 15, and 15 lies past the table's 15 entries.
TEST(PairId, DistanceField15ReadsAsLastEntry) {
  struct row {
    unsigned k;
    double r;
  } rows[] = {{12, 10.91}, {13, 10.99}, {14, 10.99}, {15, 10.99}};
  for (const row &c : rows)
    EXPECT_NEAR(vok_r12_vid(vok_vid_pack(0, 0, did_of(10, c.k))), c.r, 1e-12) << "k = " << c.k;
}
