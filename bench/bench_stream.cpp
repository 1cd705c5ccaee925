// Line reading through the stream layer: a PDB-sized text file of about
// 100,000 lines, plain, gzip and bzip2, read with vok_freadln. The bytes
// counted are the uncompressed text, so the rates compare with zcat and
// bzcat writing the same files to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vok_file.h"
#include "vok_test_util.h"

namespace {

const int kLines = 100000;

// The bundled structure file, else (in a tree without examples/) made-up
// 80-column atom records.
std::string pdb_text() {
  std::string text = slurp(VOK_SOURCE_DIR "/examples/1PPE/1PPE_target.pdb");
  if (!text.empty()) return text;
  char line[96];
  for (int i = 1; i <= 2000; i++) {
    snprintf(line, sizeof line,
             "ATOM  %5d  CA  GLY A%4d    %8.3f%8.3f%8.3f  1.00 20.00           C  \n", i, i / 4,
             i * 0.123, -i * 0.456, i * 0.789);
    text += line;
  }
  return text;
}

// The files live in a scratch directory removed at exit.
struct bench_files {
  scratch_dir dir{"vok_bench_stream"};
  size_t bytes = 0;  // 0 until the files are written
  std::string path(const char *suffix) const { return dir.file(std::string("big.pdb") + suffix); }
};

const char *const kSuffixes[] = {"", ".gz", ".bz2"};

// Built once: the text repeated to kLines lines, written in all three kinds
// through the stream layer itself (its files are ordinary gzip and bzip2).
const bench_files &files() {
  static bench_files f;
  if (f.bytes) return f;
  if (f.dir.path.empty()) abort();
  const std::string one = pdb_text();
  size_t per_copy = 0;
  for (char c : one) per_copy += c == '\n';
  std::string text;
  for (size_t lines = 0; lines < kLines; lines += per_copy) text += one;
  for (const char *suffix : kSuffixes) {
    file_stream *fs = vok_fopen(f.path(suffix).c_str(), "w");
    if (!fs || vok_fwrite(fs, text.data(), (int)text.size()) != (int)text.size()) abort();
    vok_fclose(fs);
  }
  f.bytes = text.size();
  return f;
}

void BM_StreamReadln(benchmark::State &state) {
  const bench_files &f = files();
  const std::string name = f.path(kSuffixes[state.range(0)]);
  char line[256];
  for (auto _ : state) {
    file_stream *fs = vok_fopen(name.c_str(), "r");
    long total = 0;
    int n;
    while ((n = vok_freadln(fs, sizeof line, line)) >= 0) total += n;
    benchmark::DoNotOptimize(total);
    vok_fclose(fs);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.bytes);
  state.SetLabel(std::string("lines ") + std::to_string(kLines) + ", " +
                 (state.range(0) == 0 ? "plain" : state.range(0) == 1 ? "gzip" : "bzip2"));
}
BENCHMARK(BM_StreamReadln)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
