// Progress and abort hook: see vok_progress.h.
#include "vok_progress.h"

static progress_callback progress_cb = nullptr;

// fraction x 100 + 0.5 truncated: 0.994 gives 99 and 0.995 gives 100. The
// clamps come before the conversion, so a huge or undefined fraction never
// reaches an int (a NaN reports 0).
static int percent_of(double fraction) {
  double x = fraction * 100.0 + 0.5;
  if (!(x > 0.0)) return 0;
  if (x >= 100.0) return 100;
  return (int)x;
}

void vok_progress_callback(progress_callback cb) { progress_cb = cb; }

int vok_progress_start(void) { return progress_cb ? progress_cb(-1, 0.0f) : -1; }

int vok_progress_end(void) { return progress_cb ? progress_cb(0, 100.0f) : 0; }

int vok_progress1(int stage, double fraction) {
  if (!progress_cb) return 0;
  return progress_cb(stage, (float)percent_of(fraction));
}

// Nothing left to do is all done: without this a total of 0 would divide
// to infinity or NaN.
int vok_progress2(int stage, double done, double total) {
  return vok_progress1(stage, total == 0.0 ? 1.0 : done / total);
}
