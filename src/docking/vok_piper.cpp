// Pair-potential term weights.
#include "vok_piper.h"

#include "vok_log.h"

static double piper_weights[8] = {1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0};

void set_piper_weights(double w0, double w1, double w2, double w3) {
  const double set[4] = {w0, w1, w2, w3};
  // Entries 4 to 7 go back to 1 on every call; only the first four take caller values.
  for (int i = 0; i < 8; i++) piper_weights[i] = i < 4 ? set[i] : 1.0;
  vok_msg("Setting piper_weights[0] = %.3lf\n", w0);
}

const double *vok_piper_weights(void) { return piper_weights; }
