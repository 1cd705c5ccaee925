// Colour ramps: range and band setting, colour lookup, names and colour
// editing. Expected colours are derived by hand from the blend formula.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "../runtime/vok_capture.h"
#include "vok_colours.h"
#include "vok_ramp.h"

namespace {

const double BLUE[3] = {0, 0, 1}, GREEN[3] = {0, 1, 0}, RED[3] = {1, 0, 0};
const double NAN_D = std::nan("");

struct rgba_bytes {
  int r, g, b, a;
};

rgba_bytes unpack(int packed) {
  unsigned char b[4];
  vok_rgba_i2b(packed, b);
  return {b[0], b[1], b[2], b[3]};
}

// Blue at the minimum, green in the band, red at the maximum.
colour_ramp traffic_ramp(double a, double b, double fraction) {
  colour_ramp r;
  EXPECT_EQ(vok_ramp_make(&r, "test", BLUE, GREEN, RED, a, b, fraction), 1);
  return r;
}

void expect_ordered(const colour_ramp &r, const char *label) {
  EXPECT_LT(r.min, r.max) << label;
  EXPECT_LE(r.min, r.band_low) << label;
  EXPECT_LT(r.band_low, r.band_high) << label;
  EXPECT_LE(r.band_high, r.max) << label;
}

void expect_rgb(const double got[3], const double want[3], const char *label) {
  for (int k = 0; k < 3; k++) EXPECT_EQ(got[k], want[k]) << label << " channel " << k;
}

}  // namespace

TEST(RampRange, EndsAndBandByHand) {
  struct {
    const char *name;
    double a, b, fraction, min, max, band_low, band_high;
  } cases[] = {
      {"spread ends", 0, 10, 0.15, 0, 10, 4.25, 5.75},
      {"ends in reverse order", 10, 0, 0.15, 0, 10, 4.25, 5.75},
      {"equal ends widened", 5, 5, 0.15, 4.999, 5.001, 4.99985, 5.00015},
      {"fraction 1 is the whole range", 0, 10, 1, 0, 10, 0, 10},
      {"fraction 0 runs middle to max", 0, 10, 0, 0, 10, 5, 10},
      {"fraction below 0 clamps to 0", 0, 10, -2, 0, 10, 5, 10},
      {"fraction above 1 clamps to 1", 0, 10, 3, 0, 10, 0, 10},
      {"negative range", -4, -2, 0.5, -4, -2, -3.5, -2.5},
      {"fraction 0 with inexact middle", 0.1, 0.7, 0, 0.1, 0.7, 0.4, 0.7},
      {"Classic polar angle ramp", 0, M_PI, 0.5, 0, M_PI, 0.25 * M_PI, 0.75 * M_PI},
  };
  for (auto c : cases) {
    colour_ramp r = traffic_ramp(c.a, c.b, c.fraction);
    EXPECT_NEAR(r.min, c.min, 1e-12) << c.name;
    EXPECT_NEAR(r.max, c.max, 1e-12) << c.name;
    EXPECT_NEAR(r.band_low, c.band_low, 1e-12) << c.name;
    EXPECT_NEAR(r.band_high, c.band_high, 1e-12) << c.name;
    expect_ordered(r, c.name);
  }
}

// A range narrower than 0.002 (a charge density in e/A^3, say) once had its
// band edges placed 0.001-based offsets from the ends, so they crossed: band
// 0.00085 .. 0.00065 on 0 .. 0.0005. The band is centred on the span itself.
TEST(RampRange, NarrowRangeKeepsBandInsideRange) {
  colour_ramp r = traffic_ramp(0, 0.0005, 0.15);
  EXPECT_NEAR(r.band_low, 0.0002125, 1e-15);
  EXPECT_NEAR(r.band_high, 0.0002875, 1e-15);
  expect_ordered(r, "narrow");
  // Its middle is in the band, not a blend toward the minimum colour.
  rgba_bytes got = unpack(vok_ramp_value(&r, 1.0, 0.00025));
  EXPECT_EQ(got.g, 255);
  EXPECT_EQ(got.b, 0);
}

// Where the 0.001 widening vanishes in rounding, or the span is a single
// double, the ends and band must still come out ordered.
TEST(RampRange, OrderedAtTheLimitsOfPrecision) {
  const double one_up = std::nextafter(1.0, 2.0);
  struct {
    const char *name;
    double a, b, fraction;
  } cases[] = {
      {"equal ends at 1e20", 1e20, 1e20, 0.15},
      {"equal ends at 1e20, fraction 0", 1e20, 1e20, 0},
      {"one-double span, fraction 0", 1.0, one_up, 0},
      {"one-double span, fraction 0.5", 1.0, one_up, 0.5},
      {"equal tiny ends", DBL_MIN, DBL_MIN, 0.15},
      {"very wide finite range", -1e300, 1e300, 0.15},
  };
  for (auto c : cases) {
    colour_ramp r = traffic_ramp(c.a, c.b, c.fraction);
    expect_ordered(r, c.name);
  }
}

TEST(RampRange, RefusesNonFiniteInputAndKeepsTheRamp) {
  struct {
    const char *name;
    double a, b, fraction;
  } cases[] = {
      {"NaN end", NAN_D, 1, 0.5},           {"infinite end", 0, HUGE_VAL, 0.5},
      {"both ends infinite", -HUGE_VAL, HUGE_VAL, 0.5},
      {"NaN fraction", 0, 1, NAN_D},        {"span overflows", -DBL_MAX, DBL_MAX, 0.5},
      {"widening overflows", DBL_MAX, DBL_MAX, 0.5},
  };
  for (auto c : cases) {
    colour_ramp r = traffic_ramp(0, 10, 0.15), before = r;
    message_capture log;
    EXPECT_EQ(vok_ramp_range(&r, c.a, c.b, c.fraction), 0) << c.name;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << c.name;
    EXPECT_NE(log.text().find("*Error*"), std::string::npos) << c.name;

    colour_ramp out = before;
    EXPECT_EQ(vok_ramp_make(&out, "other", RED, RED, RED, c.a, c.b, c.fraction), 0) << c.name;
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << c.name;
  }
}

TEST(RampValue, ColoursAcrossTheRange) {
  // Range 0..10, fraction 0.15: band 4.25..5.75, so 255 / 4.25 = 60 bytes per
  // unit in both blends. 2.01: t = 2.24 / 4.25 toward blue, blue 134.4, green
  // 120.6. 8.01: t = 2.26 / 4.25 toward red, red 135.6, green 119.4.
  colour_ramp r = traffic_ramp(0, 10, 0.15);
  struct {
    const char *name;
    double value;
    rgba_bytes want;
  } cases[] = {
      {"below minimum", -1, {0, 0, 255, 255}},  {"minimum", 0, {0, 0, 255, 255}},
      {"lower blend", 2.01, {0, 120, 134, 255}}, {"band low edge", 4.25, {0, 255, 0, 255}},
      {"middle band", 5, {0, 255, 0, 255}},       {"band high edge", 5.75, {0, 255, 0, 255}},
      {"upper blend", 8.01, {135, 119, 0, 255}},  {"maximum", 10, {255, 0, 0, 255}},
      {"above maximum", 11, {255, 0, 0, 255}},    {"not a number", NAN_D, {255, 0, 0, 255}},
  };
  for (auto c : cases) {
    rgba_bytes got = unpack(vok_ramp_value(&r, 1.0, c.value));
    EXPECT_EQ(got.r, c.want.r) << c.name;
    EXPECT_EQ(got.g, c.want.g) << c.name;
    EXPECT_EQ(got.b, c.want.b) << c.name;
    EXPECT_EQ(got.a, c.want.a) << c.name;
  }
}

TEST(RampValue, BandFractionsAtTheirLimits) {
  // Fraction 1: the band is the whole open range. Fraction 0: band 5..10, so
  // 4.9 blends t = 0.1 / 5 = 0.02 toward blue (blue 5.1, green 249.9).
  struct {
    const char *name;
    double fraction, value;
    rgba_bytes want;
  } cases[] = {
      {"f1 minimum", 1, 0, {0, 0, 255, 0}},         {"f1 just inside min", 1, 0.001, {0, 255, 0, 0}},
      {"f1 just inside max", 1, 9.999, {0, 255, 0, 0}}, {"f1 maximum", 1, 10, {255, 0, 0, 0}},
      {"f0 below band", 0, 4.9, {0, 249, 5, 0}},    {"f0 band start", 0, 5, {0, 255, 0, 0}},
      {"f0 just below max", 0, 9.999, {0, 255, 0, 0}}, {"f0 maximum", 0, 10, {255, 0, 0, 0}},
  };
  for (auto c : cases) {
    colour_ramp r = traffic_ramp(0, 10, c.fraction);
    rgba_bytes got = unpack(vok_ramp_value(&r, 0.0, c.value));
    EXPECT_EQ(got.r, c.want.r) << c.name;
    EXPECT_EQ(got.g, c.want.g) << c.name;
    EXPECT_EQ(got.b, c.want.b) << c.name;
    EXPECT_EQ(got.a, 0) << c.name;
  }
}

// The packing masks each channel to a byte, so an alpha or colour past 1
// used to wrap round (alpha 1.5 packed as 126) and one below 0 to a large
// byte; a NaN reached an undefined conversion. All are clamped first.
TEST(RampValue, OutOfRangeChannelsSaturateInsteadOfWrapping) {
  const double wild[3] = {-0.5, 1.5, NAN_D};
  colour_ramp r;
  ASSERT_EQ(vok_ramp_make(&r, "wild", wild, wild, wild, 0, 1, 0.5), 1);
  struct {
    double alpha;
    int a;
  } cases[] = {{1.5, 255}, {1.0, 255}, {0.5, 127}, {-0.2, 0}, {NAN_D, 0}};
  for (auto c : cases) {
    rgba_bytes got = unpack(vok_ramp_value(&r, c.alpha, -1));
    EXPECT_EQ(got.r, 0) << c.alpha;
    EXPECT_EQ(got.g, 255) << c.alpha;
    EXPECT_EQ(got.b, 0) << c.alpha;
    EXPECT_EQ(got.a, c.a) << c.alpha;
  }
}

TEST(RampMake, NameIsCutTo39AndPadded) {
  const std::string long_name(60, 'x');
  struct {
    const char *name;
    const char *given;
    size_t length;
  } cases[] = {
      {"short", "Classic", 7},
      {"exactly 39", long_name.c_str() + 21, 39},
      {"40 characters", long_name.c_str() + 20, 39},
      {"60 characters", long_name.c_str(), 39},
      {"empty", "", 0},
      {"null", nullptr, 0},
  };
  for (auto c : cases) {
    colour_ramp r;
    std::memset(&r, 0x55, sizeof r);  // no byte of an earlier ramp survives
    ASSERT_EQ(vok_ramp_make(&r, c.given, BLUE, GREEN, RED, 0, 1, 0.5), 1);
    EXPECT_EQ(std::strlen(r.name), c.length) << c.name;
    for (size_t k = c.length; k < sizeof r.name; k++) EXPECT_EQ(r.name[k], '\0') << c.name << " byte " << k;
    if (c.given) {
      EXPECT_EQ(std::strncmp(r.name, c.given, c.length), 0) << c.name;
    }
  }
}

TEST(RampColour, EditKeepsSavedColoursAndResetRestoresThem) {
  colour_ramp r = traffic_ramp(0, 10, 0.15);
  expect_rgb(r.saved_min_colour, BLUE, "saved min");
  expect_rgb(r.saved_mid_colour, GREEN, "saved mid");
  expect_rgb(r.saved_max_colour, RED, "saved max");

  vok_ramp_colour(&r, RED, BLUE, GREEN);
  expect_rgb(r.min_colour, RED, "edited min");
  expect_rgb(r.saved_min_colour, BLUE, "saved min after edit");
  EXPECT_EQ(unpack(vok_ramp_value(&r, 1.0, 5)).b, 255);

  ASSERT_EQ(vok_ramp_range(&r, 2, 4, 0.5), 1);
  expect_rgb(r.mid_colour, BLUE, "range leaves colours");

  vok_ramp_reset(&r);
  expect_rgb(r.min_colour, BLUE, "reset min");
  expect_rgb(r.mid_colour, GREEN, "reset mid");
  expect_rgb(r.max_colour, RED, "reset max");
  EXPECT_EQ(r.min, 2);
  EXPECT_EQ(r.max, 4);
  EXPECT_EQ(r.band_low, 2.5);
  EXPECT_EQ(r.band_high, 3.5);
}
