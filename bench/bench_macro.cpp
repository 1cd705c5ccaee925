// Macro throughput: a file of 10^5 setting lines run through the interpreter
// and the dispatcher, listing included, messages going nowhere.
#include "vok_cmd.h"
#include "vok_log.h"
#include "vok_state.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static int quiet(const char *) { return 0; }

// Lines that store settings, in mixed case with comments, as a lesson or a
// hand-written macro has them.
static std::string make_macro(int lines) {
  const char *t = getenv("TMPDIR");
  std::string path = std::string(t && *t ? t : "/tmp") + "/vok_bench_macro_" +
                     std::to_string(getpid()) + ".mac";
  FILE *f = fopen(path.c_str(), "w");
  static const char *const kLines[] = {"DOCKING_MAIN_SCAN %d", "docking_main_search %d # order",
                                       "MAX_DOCKING_SOLUTIONS %d", "matching_main_scan %d",
                                       "Docking_Refine %d"};
  for (int k = 0; k < lines; k++) {
    fprintf(f, kLines[k % 5], 1 + k % 30);
    fputc('\n', f);
  }
  fclose(f);
  return path;
}

static void BM_MacroLines(benchmark::State &state) {
  const int lines = (int)state.range(0);
  std::string path = make_macro(lines);
  vok_init_state();
  vok_logger_callback(quiet);
  for (auto _ : state) vok_run_macro(path.c_str());
  vok_logger_callback(nullptr);
  unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * (int64_t)lines);
}
BENCHMARK(BM_MacroLines)->Arg(100000)->Unit(benchmark::kMillisecond);
