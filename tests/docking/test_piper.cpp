// Pair-potential weights: the start table, what a set stores and what it says.
#include "../runtime/vok_capture.h"
#include "vok_piper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One test, since every set changes the table for the rest of the process:
// the start values are only visible before the first set.
TEST(PiperWeights, StartTableThenEachSetStoresFourAndEchoesTheFirst) {
  const double start[8] = {1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(vok_piper_weights()[i], start[i]) << "start entry " << i;

  struct row {
    double w[4];
    const char *said;
  } rows[] = {
      {{0.25, 2.5, -1.75, 8.0}, "Setting piper_weights[0] = 0.250\n"},
      {{-3.14159, 0.0, 0.0, 0.0}, "Setting piper_weights[0] = -3.142\n"},
      {{1e6, 5.5, 6.5, 7.5}, "Setting piper_weights[0] = 1000000.000\n"},
  };
  for (const row &r : rows) {
    message_capture cap;
    set_piper_weights(r.w[0], r.w[1], r.w[2], r.w[3]);
    EXPECT_EQ(cap.text(), r.said);
    for (int i = 0; i < 4; i++) EXPECT_EQ(vok_piper_weights()[i], r.w[i]) << r.said << " entry " << i;
    for (int i = 4; i < 8; i++) EXPECT_EQ(vok_piper_weights()[i], 1.0) << r.said << " entry " << i;
  }
}

}  // namespace
